/*
 * Unpacks the precaution messages by reading their fields in wire order. Lists are read count
 * first, and entries that carry nothing usable are consumed but not stored.
 */
#include "stormgild/gameserver/precautionParts.h"

namespace Thaumarchs::GameServer
{
void PrecautionInitMessage::unpack(NetworkStream& stream)
{
   mFlag = stream.readBool();
   mPoints = stream.readU32();
   mPointsMaximum = stream.readU32();
   mFirstTime = stream.readF32();
   mSecondTime = stream.readF32();
   // An id of 0 is read and skipped, so the list may end up shorter than the count.
   for (U32 n = stream.readCount(4); n > 0; --n)
      if (U32 id = stream.readU32())
         mPrecautionIds.push_back(id);
}

void PrecautionTurnInitMessage::unpack(NetworkStream& stream)
{
   // The minimum is 1 because an entry of unknown kind is a lone byte.
   for (U32 n = stream.readCount(1); n > 0; --n)
      readTarget(stream);
   mTurnTime = stream.readU32();
   for (U32 n = stream.readSignedByteCount(4); n > 0; --n)
      mChances.push_back(stream.readF32());
}

void PrecautionTurnInitMessage::readTarget(NetworkStream& stream)
{
   U8 kind = stream.readU8();
   // Such an entry has no further fields, so reading on would eat into the next one.
   if (kind < PrecautionTarget::UnitType || kind > PrecautionTarget::MetaTarget)
      return;
   PrecautionTarget target;
   target.mKind = kind;
   target.mTargetId = stream.readU32();
   target.mSecondValue = stream.readU32();
   target.mValue = stream.readU32();
   mTargets.push_back(target);
}

void PrecautionStatusMessage::unpack(NetworkStream& stream)
{
   mStatus = stream.readU8();
   mArgument = stream.readString();
   mValue = stream.readU32();
}
} // namespace Thaumarchs::GameServer
