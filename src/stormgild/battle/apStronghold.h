// The two upgradeable kinds that stand for a building of their owner:
// APStronghold (record type 11), bound to the owner's base, a
// ProtectionLocation, and APTacticalLocation (apTacticalLocation.h). Both
// show the building's health and armour, its owner's name and colour in
// the building panel, play the race's sounds and the building's "Build%d",
// "Idle%d" and "Destroy%d" animations as upgrades start, end and the
// building falls.
//
// Ghost update, after APUpgradeable's fields:
//   32 maximum health (f32)   32 damage (f32)   -- both all ones: no building
//   owner's name (stream string, at most 30 characters; empty: no owner)
//   8 x 4 owner's colour (red, green, blue, alpha, each x 255; grey: none)
// A reader takes a health or damage that is not finite (the all-ones words
// included) as "none": the panel shows -1.
//
// Main thread only; every call that can run a script is followed by a
// check that the location still exists.
#pragma once

#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battle/protectionLocation.h"

#include <string>

namespace Thaumarchs
{
// What the panel shows of a location's building: its own values where the
// building is at hand, else those the host sent.
struct BuildingPanelHealth
{
   static constexpr U32 NoBuilding = 0xFFFFFFFFu;

   // Maximum health and damage, or the two all-ones words.
   static void write(BitStream* stream, const ProtectionLocation* building);
   void read(BitStream* stream);
   // Maximum health; -1 without a building.
   F32 maxHealth(const ProtectionLocation* building) const;
   // Maximum health less damage; -1 without a building.
   F32 health(const ProtectionLocation* building) const;

   F32 mMaxHealth = -1.0f;
   F32 mDamage = -1.0f;
};

// The sound "<race>_<suffix>" of the player's race ("thul", "nihilim",
// "covenant") started at a place; none for a player without race.
AUDIOHANDLE playRaceSound(S32 playerId, const char* suffix, const MatrixF& at);
// The building plays the action format names with number at speed.
void playBuildingAnimation(ProtectionLocation* building, const char* format, S32 number, F32 speed);
// An upgrade's build time in 32 ms ticks of whole seconds.
S32 buildTicksOf(const GameServer::StrategicLocationUpgrade& upgrade);
// The building takes the upgrade's maximum health and armour.
void applyUpgradeToBuilding(ProtectionLocation* building,
                            const GameServer::StrategicLocationUpgrade& upgrade);

class APStronghold : public APUpgradeable, public ProtectionLocationListener
{
public:
   typedef APUpgradeable Parent;
   DECLARE_CONOBJECT(APStronghold);

   explicit APStronghold(bool ghostable = true);

   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Takes the owner from the record's first type value and the rally
   // offset from its last two.
   void setRecord(GameServer::ActionPoint* record) override;
   void setLinkedBuilding(Building* building) override;
   // Spreads the owner's aura; the owner's camera (outside a single-player
   // mission) moves to the stronghold.
   void activate() override;
   void complete() override {}
   void fail() override {}

   bool isStronghold() const override { return true; }
   void onUpgradeStarted(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void onUpgradeCompleted(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void onUpgradeCanceled(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void onUpgradeQueued(const GameServer::StrategicLocationUpgrade& upgrade) override;
   void buildingDestroyed(Squad* squad) override;
   void playDestroyAnimation() override;

   ProtectionLocation* getStronghold() const;

   // --- the building panel -----------------------------------------------------------------
   std::string getTypeName() const override { return "Stronghold"; }
   std::string getOwnerName() const override { return mOwnerName; }
   S32 getLevel() const override { return mCurrentUpgrade.mLevel + 1; }
   F32 getMaxHealth() const override;
   F32 getHealth() const override;
   std::pair<F32, F32> getArmourAndHealth() const override;
   bool takePanelChanged() override;

private:
   BuildingPanelHealth mPanelHealth;
};
} // namespace Thaumarchs
