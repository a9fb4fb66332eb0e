// The army folder (stormgild/gameserver/army/): the army headquarters as the
// army screens see it: its message (armyHqMessage.h) and results
// (armyHqResults.h), units, items and their tooltips, the stockpile, the
// market's offers, the Thaumarch and the hero panel's records. The
// controller owns the one ArmyHq; everything here runs on the main thread
// once read. A newcomer starts with this header, then itemInterface.h.
//
// ArmyHq: the client's copy of the player's army headquarters, what every
// army screen reads: the units, the stockpile, the hero, the market's offers
// and the money and resources. The connection controller makes one and
// keeps it for its whole life; each initialisation from the game server
// replaces its whole content, and a few results change single numbers
// (armyHqResults.h). Everything else changes inside the built objects.
//
// The objects in the lists and behind the pointers are shared with the
// initialisation they came from and with every screen holding a copy; a
// screen's copy stays valid after the next initialisation. Main thread only.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"

namespace Thaumarchs::ArmyHq
{
class ArmyHqInterface
{
public:
   virtual ~ArmyHqInterface() = default;

   // Replaces the whole content with the initialisation's; null changes
   // nothing.
   virtual void initialize(const std::shared_ptr<ArmyHqInitInterface>& init) = 0;
   virtual const UnitList& getUnits() const = 0;
   virtual std::shared_ptr<StockpileInterface> getStockpile() const = 0;
   virtual std::shared_ptr<ThaumarchInterface> getThaumarch() const = 0;
   virtual const MarketList& getMarket() const = 0;
#define THAUM_ARMY_HQ_GETTER(type, name) virtual type get##name() const = 0;
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_GETTER)
#undef THAUM_ARMY_HQ_GETTER
   // The train supply as a whole number (truncated toward zero).
   virtual S32 getTrainSupply() const = 0;
   virtual void setTrainFunds(S32 value) = 0;
   virtual void setTrainReserve(S32 value) = 0;
   virtual void setTrainSupply(S32 value) = 0;
   virtual void setSoulShards(S32 value) = 0;
   virtual void setGnosis(F32 value) = 0;
};

class ArmyHq : public ArmyHqInterface
{
public:
   void initialize(const std::shared_ptr<ArmyHqInitInterface>& init) override;
   const UnitList& getUnits() const override { return mUnits; }
   std::shared_ptr<StockpileInterface> getStockpile() const override { return mStockpile; }
   std::shared_ptr<ThaumarchInterface> getThaumarch() const override { return mThaumarch; }
   const MarketList& getMarket() const override { return mMarket; }
#define THAUM_ARMY_HQ_GETTER(type, name)                                                           \
   type get##name() const override { return mNumbers.name; }
   THAUM_ARMY_HQ_NUMBERS(THAUM_ARMY_HQ_GETTER)
#undef THAUM_ARMY_HQ_GETTER
   S32 getTrainSupply() const override { return mTrainSupply; }
   void setTrainFunds(S32 value) override { mNumbers.TrainFunds = value; }
   void setTrainReserve(S32 value) override { mNumbers.TrainReserve = value; }
   void setTrainSupply(S32 value) override { mTrainSupply = value; }
   void setSoulShards(S32 value) override { mNumbers.SoulShards = value; }
   void setGnosis(F32 value) override { mNumbers.Gnosis = value; }

   // The unit of a unit type, or null.
   std::shared_ptr<ArmyUnitInterface> findUnit(S32 unitTypeId) const;

private:
   UnitList mUnits;
   std::shared_ptr<StockpileInterface> mStockpile;
   std::shared_ptr<ThaumarchInterface> mThaumarch;
   MarketList mMarket;
   ArmyHqNumbers mNumbers;
   S32 mTrainSupply = 0;
};
} // namespace Thaumarchs::ArmyHq
