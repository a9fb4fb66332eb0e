/*
 * Reads the bodies of the precautions phase and manages the lifetime of a turn's results. Three of
 * the parts are plain data once read. The results pass through two owners: unpack collects them in
 * mPending, and completeOnMainThread moves them into a simulation set. From there either
 * takeResultSet gives the set away or the destructor deletes it.
 */
#include "stormgild/gameserver/matchTraffic/precautionParts.h"

#include "stormgild/utility/exception.h"

#include <string>

namespace Thaumarchs::GameServer
{
void PrecautionInitMessage::unpack(NetworkStream& stream)
{
   mFlag = stream.readBool();
   mPoints = stream.readU32();
   mPointsMaximum = stream.readU32();
   mFirstTime = stream.readF32();
   mSecondTime = stream.readF32();
   // The id is read inside the condition, so an id of 0 is dropped but its four bytes are still
   // consumed: 5, 0, 9 leaves 5 and 9.
   for (U32 n = stream.readCount(4); n > 0; --n)
      if (U32 id = stream.readU32())
         mPrecautionIds.push_back(id);
}

void PrecautionTurnInitMessage::unpack(NetworkStream& stream)
{
   for (U32 n = stream.readCount(1); n > 0; --n)
      readTarget(stream);
   mTurnTime = stream.readU32();
   for (U32 n = stream.readSignedByteCount(4); n > 0; --n)
      mChances.push_back(stream.readF32());
}

void PrecautionTurnInitMessage::readTarget(NetworkStream& stream)
{
   U8 kind = stream.readU8();
   // Returning before the three u32 reads keeps the stream aligned: an entry of kind 0 takes 1
   // byte, one of kind 2 takes 13.
   if (kind < PrecautionTarget::UnitType || kind > PrecautionTarget::MetaTarget)
      return;
   PrecautionTarget target;
   target.mKind = kind;
   target.mTargetId = stream.readU32();
   target.mSecondValue = stream.readU32();
   target.mValue = stream.readU32();
   mTargets.push_back(target);
}

namespace
{
// The shortest result record: a type byte and an ability or equipment
// result.
constexpr U32 MinResultBytes = 1 + 9;

void deleteWithMembers(SimSet* set)
{
   // Deleting a set does not delete its members, so they go first. The loop relies on each deleted
   // object leaving the set, which is what shrinks size().
   while (set->size() > 0)
      set->at(set->size() - 1)->deleteObject();
   set->deleteObject();
}
} // namespace

PrecautionResultMessage::~PrecautionResultMessage()
{
   if (SimSet* set = mResultSet)
      deleteWithMembers(set);
}

void PrecautionResultMessage::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readU32();
   mSecondValue = stream.readU32();
   mFlag = stream.readBool();
   for (U32 n = stream.readCount(MinResultBytes); n > 0; --n)
   {
      U8 type = stream.readU8();
      std::unique_ptr<PrecautionResult> result = PrecautionResult::create(type);
      // The throw gives up the whole part, including the results already in mPending.
      if (!result)
         throw MessageFormatException("precaution result of unknown type " + std::to_string(type));
      result->read(stream);
      mPending.push_back(std::move(result));
   }
}

void PrecautionResultMessage::completeOnMainThread(const Match*)
{
   // Held in a local, whatever is not handed to the simulation below is deleted on every way out,
   // the early return included.
   std::vector<std::unique_ptr<PrecautionResult>> pending = std::move(mPending);
   auto set = std::make_unique<SimSet>();
   if (!set->registerObject())
      return;
   mResultSet = set.release();
   // A result is released only once registered; a refused one stays with its unique_ptr.
   for (std::unique_ptr<PrecautionResult>& result : pending)
      if (result->registerObject())
         mResultSet->addObject(result.release());
}

SimSet* PrecautionResultMessage::takeResultSet()
{
   SimSet* set = mResultSet;
   // Cleared so that the destructor no longer deletes the set; a second call returns null.
   mResultSet = nullptr;
   return set;
}

void PrecautionStatusMessage::unpack(NetworkStream& stream)
{
   mStatus = stream.readU8();
   mArgument = stream.readString();
   mValue = stream.readU32();
}
} // namespace Thaumarchs::GameServer
