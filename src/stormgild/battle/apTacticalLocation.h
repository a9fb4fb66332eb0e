// APTacticalLocation (record type 9): the upgradeable action point of a
// capturable TacticalLocation. Whoever captures the location may develop
// it: the first upgrade puts a ProtectionLocation of the capturer's race
// ("ThulCapturedLocation", "NihilimCapturedLocation",
// "CovenantCapturedLocation") in place of the captured building's look,
// later upgrades reuse it; canceling the first upgrade or losing the
// upgraded building brings the captured building back.
//
// Ghost update: as the stronghold's (apStronghold.h), the health from the
// upgraded building and the owner from the captured one, then
//   8 the location may act (the captured building is owned)
//   8 the panel changed
//
// Main thread only; every call that can run a script is followed by a
// check that the location still exists.
#pragma once

#include "stormgild/battle/apStronghold.h"
#include "stormgild/battle/strategicLocation.h"

namespace Thaumarchs
{
class APTacticalLocation : public APUpgradeable,
                           public StrategicLocationListener,
                           public ProtectionLocationListener
{
public:
   typedef APUpgradeable Parent;
   DECLARE_CONOBJECT(APTacticalLocation);

   explicit APTacticalLocation(bool ghostable = true);

   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Takes the rally offset from the record's last two type values.
   void setRecord(GameServer::ActionPoint* record) override;
   void setLinkedBuilding(Building* building) override;
   // It follows its building, never the game server's verdicts.
   void activate() override {}
   void complete() override {}
   void fail() override {}

   void onUpgradeStarted(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void onUpgradeCompleted(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void onUpgradeCanceled(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void playDestroyAnimation() override;

   // --- the captured building's listener -----------------------------------------------------
   void locationCaptured(Squad* squad) override;
   void locationLost() override;
   void stateChanged() override;
   // --- the upgraded building's listener -----------------------------------------------------
   void buildingDestroyed(Squad* squad) override;

   TacticalLocation* getCapturedBuilding() const;
   ProtectionLocation* getUpgradedBuilding() const;
   const std::string& getUpgradedData() const { return mUpgradedData; }

   // --- the building panel -----------------------------------------------------------------
   std::string getTypeName() const override { return "Tactical"; }
   std::string getOwnerName() const override { return mOwnerName; }
   S32 getLevel() const override { return mCurrentUpgrade.mLevel; }
   F32 getMaxHealth() const override;
   F32 getHealth() const override;
   std::pair<F32, F32> getArmourAndHealth() const override;
   bool takePanelChanged() override;

private:
   // The captured building back in view (its owner's look), the upgraded
   // one out of it.
   void showCapturedBuilding();

   SimObjectPtr<ProtectionLocation> mUpgradedBuilding;
   std::string mUpgradedData;
   BuildingPanelHealth mPanelHealth;
};
} // namespace Thaumarchs
