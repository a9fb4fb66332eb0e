// The hero-panel records that the game server sends during a match (inside
// the match updates): the hero's summon state, the consumables it carries
// and the answer to each use or purchase of one. Read on the connection
// thread, used on the main thread.
//
// Bodies (integers big-endian, bool one byte, true only when 1):
//   ThaumarchSpawnStatus (type 2): bool first flag   bool summon available
//                                  u32 summon cooldown in milliseconds
//   ThaumarchPanelInit (type 1):   a ThaumarchSpawnStatus body
//                                  a lookup section (legacyDataLookup.h)
//                                  i32 n (n <= 0: none), then n consumables
//                                    of four u32: type id, count, cost,
//                                    panel position
//                                  bool flag   u32 value
//   ConsumableUseResult (type 3):  u8 result code   u32 consumable type id
//                                  u32 second value
// A consumable whose type the section does not know is dropped with a log
// line.
#pragma once

#include "platform/types.h"

#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class BufferStream;
class ConsumableInterface;
class LegacyConsumable;
class NetworkStream;

class ThaumarchPanelMessageData
{
public:
   virtual ~ThaumarchPanelMessageData() = default;
   // The client never sends these records.
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream& stream) = 0;
};

class ThaumarchSpawnStatus : public ThaumarchPanelMessageData
{
public:
   static constexpr S32 Type = 2;

   void unpack(NetworkStream& stream) override;

   bool getFirstFlag() const { return mFirstFlag; }
   // The summon button is active while this holds; otherwise a positive
   // cooldown (milliseconds) runs on it.
   bool isSummonAvailable() const { return mSummonAvailable; }
   S32 getSummonCooldown() const { return mSummonCooldown; }

private:
   bool mFirstFlag = false;
   bool mSummonAvailable = false;
   S32 mSummonCooldown = 0;
};

class ThaumarchPanelInit : public ThaumarchPanelMessageData
{
public:
   static constexpr S32 Type = 1;

   void unpack(NetworkStream& stream) override;

   S32 getValue() const { return mValue; }
   const std::shared_ptr<ThaumarchSpawnStatus>& getSpawnStatus() const { return mSpawnStatus; }
   const std::vector<std::shared_ptr<LegacyConsumable>>& getConsumables() const
   {
      return mConsumables;
   }
   bool getFlag() const { return mFlag; }

private:
   S32 mValue = 0;
   std::shared_ptr<ThaumarchSpawnStatus> mSpawnStatus = std::make_shared<ThaumarchSpawnStatus>();
   std::vector<std::shared_ptr<LegacyConsumable>> mConsumables;
   bool mFlag = false;
};

class ConsumableUseResult : public ThaumarchPanelMessageData
{
public:
   static constexpr S32 Type = 3;

   // What a result code does to the consumable of its type id: codes 0 and
   // 3 to 7 nothing, 1 and every code above 8 a use (one charge spent,
   // cooldown), 2 a use without spending a charge, 8 a purchase (one more,
   // the cost paid).
   enum Effect
   {
      NoEffect,
      Used,
      UsedWithoutCharge,
      Bought,
   };

   void unpack(NetworkStream& stream) override;

   U8 getResultCode() const { return mResultCode; }
   S32 getConsumableTypeId() const { return mConsumableTypeId; }
   S32 getSecondValue() const { return mSecondValue; }
   Effect getEffect() const;
   // Changes the consumable's count as the effect says; the cooldown, the
   // money shown and the highlight are the panel's.
   void applyCount(ConsumableInterface& consumable) const;

private:
   U8 mResultCode = 0;
   S32 mConsumableTypeId = 0;
   S32 mSecondValue = 0;
};
} // namespace Thaumarchs::GameServer
