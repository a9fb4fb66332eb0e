/*
 * Translates the army headquarters' requests into bytes and its results back from them. Each pack
 * writes, and each unpack reads, its members one after another without names or tags, so the order
 * and width of the calls are the message format itself. Two results also interpret what they read,
 * as a whole-number supply and as a status text.
 */
#include "stormgild/gameserver/army/armyHqEntries.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/numberConversion.h"

#include <iterator>

namespace Thaumarchs::ArmyHq
{
using GameServer::BufferStream;
using GameServer::NetworkStream;

namespace
{
// Reinterprets the byte as signed, so 255 becomes -1 and 127 stays 127.
S32 readSignedByte(NetworkStream& stream)
{
   return S8(stream.readU8());
}
} // namespace

void ArmyHqEquipRequest::pack(BufferStream& body) const
{
   body.writeU32(mUnitTypeId);
   body.writeU32(mItemTypeId);
   body.writeU32(mPosition);
   body.writeU8(mOwnerKind);
}

// Unlike the equip request, this one carries no position between the item type and the owner kind.
void ArmyHqUnequipRequest::pack(BufferStream& body) const
{
   body.writeU32(mUnitTypeId);
   body.writeU32(mItemTypeId);
   body.writeU8(mOwnerKind);
}

void ArmyHqTrainRequest::pack(BufferStream& body) const
{
   body.writeU32(mUnitTypeId);
}

void ArmyHqDisbandRequest::pack(BufferStream& body) const
{
   body.writeU32(mUnitTypeId);
}

void ArmyHqPurchaseRequest::pack(BufferStream& body) const
{
   body.writeU32(mItemTypeId);
   body.writeU32(mSecondValue);
}

// The mode leads here, while the repair request puts it third, after the position; the two layouts
// are not interchangeable.
void ArmyHqDissolveRequest::pack(BufferStream& body) const
{
   body.writeU32(mMode);
   body.writeU32(mPosition);
   body.writeU32(mItemTypeId);
   body.writeU32(mAmount);
}

void ArmyHqRepairRequest::pack(BufferStream& body) const
{
   body.writeU32(mItemTypeId);
   body.writeU32(mPosition);
   body.writeU32(mMode);
   body.writeU32(mAmount);
}

// The code is a single signed byte, so negative codes survive the widening to S32.
void ArmyHqError::unpack(NetworkStream& stream)
{
   mCode = readSignedByte(stream);
   mMessage = stream.readString();
}

// Six full 32-bit values come before the owner kind, which takes just one byte.
void ArmyHqEquipResult::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readS32();
   mSecondValue = stream.readS32();
   mStatus = stream.readS32();
   mPositionA = stream.readS32();
   mPositionB = stream.readS32();
   mSixthValue = stream.readS32();
   mOwnerKind = readSignedByte(stream);
}

void ArmyHqUnequipResult::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readS32();
   mSecondValue = stream.readS32();
   mStatus = stream.readS32();
   mFourthValue = stream.readS32();
   mOwnerKind = readSignedByte(stream);
}

void ArmyHqTrainResult::unpack(NetworkStream& stream)
{
   mUnitTypeId = stream.readS32();
   mStatus = stream.readS32();
   mTrainFunds = stream.readS32();
   mTrainReserve = stream.readS32();
   // The supply travels as a float between whole numbers and is stored unrounded; getTrainSupply
   // truncates it on request, so 12.9 reads as 12.
   mTrainSupply = stream.readF32();
   mSquadCount = stream.readS32();
}

S32 ArmyHqTrainResult::getTrainSupply() const
{
   return truncateToS32(mTrainSupply);
}

// Same start as the train result but without the supply, so the squad count directly follows the
// reserve.
void ArmyHqDisbandResult::unpack(NetworkStream& stream)
{
   mUnitTypeId = stream.readS32();
   mStatus = stream.readS32();
   mTrainFunds = stream.readS32();
   mTrainReserve = stream.readS32();
   mSquadCount = stream.readS32();
}

void ArmyHqPurchaseResult::unpack(NetworkStream& stream)
{
   mItemTypeId = stream.readS32();
   mPriceOption = stream.readS32();
   mStatus = stream.readS32();
   mPosition = stream.readS32();
   mSoulbound = stream.readBool();
}

const char* ArmyHqPurchaseResult::getStatusText() const
{
   // The status is the index into this table, so the order of the texts matters: 1 is PURCHASE_OK
   // and 4 is OUT_OF_STOCK.
   static const char* const kTexts[] = {
      "Purchase UNDEFINED",
      "Purchase PURCHASE_OK",
      "Purchase NOT ENOUGH TRIBUTE POINTS",
      "Purchase NOT ENABLED",
      "Purchase OUT_OF_STOCK",
      "Purchase INVALID ITEM",
      "Purchase NOT_ENOUGH_SOUL_SHARDS",
      "Purchase ILLEGAL_METHOD",
   };
   // Statuses outside 0 to 7 give null, so callers must check before using the text as a string.
   return mStatus >= 0 && mStatus < S32(std::size(kTexts)) ? kTexts[mStatus] : nullptr;
}

// The fraction and the gnosis are floats among the integers, so their reads must keep their type
// as well as their place.
void ArmyHqDissolveResult::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readS32();
   mPosition = stream.readS32();
   mFraction = stream.readF32();
   mStatus = stream.readS32();
   mSoulShards = stream.readS32();
   mGnosis = stream.readF32();
}

void ArmyHqRepairResult::unpack(NetworkStream& stream)
{
   mFirstValue = stream.readS32();
   mSecondValue = stream.readS32();
   mAmount = stream.readS32();
   mMode = stream.readS32();
   mStatus = stream.readS32();
}
} // namespace Thaumarchs::ArmyHq
