// The requests the army screens send in the army headquarters message and
// the results and errors the game server answers with (the initialisation
// is legacyArmyHqInit.h). Every field is big-endian; a result's i32 fields
// are read as they come, its u8 fields as signed bytes.
//
//  kind  entry                 body
//     3  ArmyHqEquipRequest    u32 unit type id (0: the hero), u32 item type
//                              id, u32 stockpile position, u8 owner kind
//     5  ArmyHqUnequipRequest  u32 unit type id (0: the hero), u32 item type
//                              id, u8 owner kind
//     7  ArmyHqTrainRequest    u32 unit type id
//     9  ArmyHqDisbandRequest  u32 unit type id
//    11  ArmyHqPurchaseRequest u32 item type id, u32 0
//    13  ArmyHqDissolveRequest u32 mode, u32 stockpile position, u32 item
//                              type id, u32 amount (1)
//    15  ArmyHqRepairRequest   u32 item type id, u32 stockpile position,
//                              u32 mode (0 durability, 1 duration), u32 amount
//     2  ArmyHqError           u8 code, string message
//     4  ArmyHqEquipResult     i32 first, i32 second, i32 status (1 equipped),
//                              i32 position A, i32 position B, i32 sixth,
//                              u8 owner kind
//     6  ArmyHqUnequipResult   i32 first, i32 second, i32 status (1
//                              unequipped), i32 fourth, u8 owner kind
//     8  ArmyHqTrainResult     i32 unit type id, i32 status (1 trained),
//                              i32 train funds, i32 train reserve, f32 train
//                              supply, i32 squad count
//    10  ArmyHqDisbandResult   i32 unit type id, i32 status (1 or 2
//                              disbanded), i32 train funds, i32 train
//                              reserve, i32 squad count
//    12  ArmyHqPurchaseResult  i32 item type id, i32 price option, i32
//                              status, i32 stockpile position, bool soulbound
//    14  ArmyHqDissolveResult  i32 first, i32 stockpile position, f32
//                              fraction, i32 status (2 or 3 dissolved, 4 the
//                              stockpile handles the fraction), i32 soul
//                              shards, f32 gnosis
//    16  ArmyHqRepairResult    i32 first, i32 second, i32 amount, i32 mode,
//                              i32 status (1 repaired, 0 and 2 too little
//                              tribute)
#pragma once

#include "stormgild/gameserver/army/armyHqMessageData.h"

#include <string>

namespace Thaumarchs::ArmyHq
{
template <S32 Kind>
class ArmyHqRequest : public ArmyHqMessageData
{
public:
   S32 getKind() const override { return Kind; }
   void unpack(GameServer::NetworkStream&) override {}
};

template <S32 Kind>
class ArmyHqResult : public ArmyHqMessageData
{
public:
   S32 getKind() const override { return Kind; }
   void pack(GameServer::BufferStream&) const override {}
};

// --- requests ------------------------------------------------------------------------------

class ArmyHqEquipRequest : public ArmyHqRequest<EntryEquipRequest>
{
public:
   ArmyHqEquipRequest(U32 unitTypeId, U32 itemTypeId, U32 position, U8 ownerKind)
      : mUnitTypeId(unitTypeId), mItemTypeId(itemTypeId), mPosition(position),
        mOwnerKind(ownerKind)
   {
   }
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mUnitTypeId, mItemTypeId, mPosition;
   U8 mOwnerKind;
};

class ArmyHqUnequipRequest : public ArmyHqRequest<EntryUnequipRequest>
{
public:
   ArmyHqUnequipRequest(U32 unitTypeId, U32 itemTypeId, U8 ownerKind)
      : mUnitTypeId(unitTypeId), mItemTypeId(itemTypeId), mOwnerKind(ownerKind)
   {
   }
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mUnitTypeId, mItemTypeId;
   U8 mOwnerKind;
};

class ArmyHqTrainRequest : public ArmyHqRequest<EntryTrainRequest>
{
public:
   explicit ArmyHqTrainRequest(U32 unitTypeId) : mUnitTypeId(unitTypeId) {}
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mUnitTypeId;
};

class ArmyHqDisbandRequest : public ArmyHqRequest<EntryDisbandRequest>
{
public:
   explicit ArmyHqDisbandRequest(U32 unitTypeId) : mUnitTypeId(unitTypeId) {}
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mUnitTypeId;
};

class ArmyHqPurchaseRequest : public ArmyHqRequest<EntryPurchaseRequest>
{
public:
   explicit ArmyHqPurchaseRequest(U32 itemTypeId, U32 secondValue = 0)
      : mItemTypeId(itemTypeId), mSecondValue(secondValue)
   {
   }
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mItemTypeId, mSecondValue;
};

class ArmyHqDissolveRequest : public ArmyHqRequest<EntryDissolveRequest>
{
public:
   // Modes: 0 confirmed in the box that names gnosis, 1 in the box that
   // names soul shards, 2 from the gnosis button.
   ArmyHqDissolveRequest(U32 mode, U32 position, U32 itemTypeId, U32 amount = 1)
      : mMode(mode), mPosition(position), mItemTypeId(itemTypeId), mAmount(amount)
   {
   }
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mMode, mPosition, mItemTypeId, mAmount;
};

class ArmyHqRepairRequest : public ArmyHqRequest<EntryRepairRequest>
{
public:
   enum Mode : U32
   {
      Durability = 0,
      Duration = 1,
   };
   ArmyHqRepairRequest(U32 itemTypeId, U32 position, U32 mode, U32 amount)
      : mItemTypeId(itemTypeId), mPosition(position), mMode(mode), mAmount(amount)
   {
   }
   void pack(GameServer::BufferStream& body) const override;

private:
   U32 mItemTypeId, mPosition, mMode, mAmount;
};

// --- answers --------------------------------------------------------------------------------

class ArmyHqError : public ArmyHqResult<EntryError>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getCode() const { return mCode; }
   const std::string& getMessage() const { return mMessage; }

private:
   S32 mCode = 0;
   std::string mMessage;
};

class ArmyHqEquipResult : public ArmyHqResult<EntryEquipResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getFirstValue() const { return mFirstValue; }
   S32 getSecondValue() const { return mSecondValue; }
   S32 getStatus() const { return mStatus; }
   S32 getPositionA() const { return mPositionA; }
   S32 getPositionB() const { return mPositionB; }
   S32 getSixthValue() const { return mSixthValue; }
   S32 getOwnerKind() const { return mOwnerKind; }

private:
   S32 mFirstValue = 0, mSecondValue = 0, mStatus = 0, mPositionA = 0, mPositionB = 0,
       mSixthValue = 0, mOwnerKind = 0;
};

class ArmyHqUnequipResult : public ArmyHqResult<EntryUnequipResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getFirstValue() const { return mFirstValue; }
   S32 getSecondValue() const { return mSecondValue; }
   S32 getStatus() const { return mStatus; }
   S32 getFourthValue() const { return mFourthValue; }
   S32 getOwnerKind() const { return mOwnerKind; }

private:
   S32 mFirstValue = 0, mSecondValue = 0, mStatus = 0, mFourthValue = 0, mOwnerKind = 0;
};

class ArmyHqTrainResult : public ArmyHqResult<EntryTrainResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getUnitTypeId() const { return mUnitTypeId; }
   S32 getStatus() const { return mStatus; }
   S32 getTrainReserve() const { return mTrainReserve; }
   S32 getTrainFunds() const { return mTrainFunds; }
   // Truncated toward zero.
   S32 getTrainSupply() const;
   S32 getSquadCount() const { return mSquadCount; }

private:
   S32 mUnitTypeId = 0, mStatus = 0, mTrainFunds = 0, mTrainReserve = 0;
   F32 mTrainSupply = 0.0f;
   S32 mSquadCount = 0;
};

class ArmyHqDisbandResult : public ArmyHqResult<EntryDisbandResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getUnitTypeId() const { return mUnitTypeId; }
   S32 getStatus() const { return mStatus; }
   S32 getSquadCount() const { return mSquadCount; }
   S32 getTrainReserve() const { return mTrainReserve; }
   S32 getTrainFunds() const { return mTrainFunds; }

private:
   S32 mUnitTypeId = 0, mStatus = 0, mTrainFunds = 0, mTrainReserve = 0, mSquadCount = 0;
};

class ArmyHqPurchaseResult : public ArmyHqResult<EntryPurchaseResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getItemTypeId() const { return mItemTypeId; }
   S32 getStatus() const { return mStatus; }
   S32 getPosition() const { return mPosition; }
   S32 getPriceOption() const { return mPriceOption; }
   bool isSoulbound() const { return mSoulbound; }
   // The text logged for the status, "Purchase PURCHASE_OK" and its siblings;
   // null for a status without one.
   const char* getStatusText() const;

private:
   S32 mItemTypeId = 0, mPriceOption = 0, mStatus = 0, mPosition = 0;
   bool mSoulbound = false;
};

class ArmyHqDissolveResult : public ArmyHqResult<EntryDissolveResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getFirstValue() const { return mFirstValue; }
   S32 getPosition() const { return mPosition; }
   F32 getFraction() const { return mFraction; }
   S32 getStatus() const { return mStatus; }
   S32 getSoulShards() const { return mSoulShards; }
   F32 getGnosis() const { return mGnosis; }
   // Statuses 2 and 3.
   bool isDissolved() const { return mStatus == 2 || mStatus == 3; }

private:
   S32 mFirstValue = 0, mPosition = 0;
   F32 mFraction = 0.0f;
   S32 mStatus = 0, mSoulShards = 0;
   F32 mGnosis = 0.0f;
};

class ArmyHqRepairResult : public ArmyHqResult<EntryRepairResult>
{
public:
   void unpack(GameServer::NetworkStream& stream) override;
   S32 getFirstValue() const { return mFirstValue; }
   S32 getSecondValue() const { return mSecondValue; }
   S32 getStatus() const { return mStatus; }
   S32 getMode() const { return mMode; }
   S32 getAmount() const { return mAmount; }

private:
   S32 mFirstValue = 0, mSecondValue = 0, mAmount = 0, mMode = 0, mStatus = 0;
};
} // namespace Thaumarchs::ArmyHq
