// The destructable, loot and hospital kinds of action point
// (actionPointBuildingKinds.h). Every verdict and report may run a script
// that deletes the location or its building: each caller holds them by
// safe pointer and stops when one is gone.
#include "stormgild/battle/actionPointBuildingKinds.h"

#include "console/console.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/lootPickup.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/unit/abilities/modifierAura.h"

#include <algorithm>
#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(APDestructablePoint);
IMPLEMENT_CO_NETOBJECT_V1(APLootObjectPoint);
IMPLEMENT_CO_NETOBJECT_V1(APHospitalLocation);

// --- APDestructablePoint -------------------------------------------------------------------------

void APDestructablePoint::setLinkedBuilding(Building* building)
{
   // Applies to a building bound before activation or after the point has ended; activate opens it
   // to attack later. A null building, which unbinds, passes straight to the parent.
   if (building && mState != Active)
      building->setAttackable(false);
   Parent::setLinkedBuilding(building);
}

void APDestructablePoint::activate()
{
   // The parent's activation may run a script that deletes this point, so no member is touched
   // before the safe pointer is checked.
   SimObjectPtr<APDestructablePoint> alive(this);
   Parent::activate();
   if (!alive)
      return;
   // Starts from zero on each activation, so a point activated again gets its full time limit.
   mLimitTimer = 0.0f;
   Building* building = getLinkedBuilding();
   if (!building || !mRecord)
      return;
   building->setAttackable(true);
   const S32 applyOn = mRecord->mType == GameServer::ActionPoint::FriendlyDestructablePoint ? 1 : 2;
   building->setModifierAura(spawnLocationAura(applyOn, 0, true));
}

void APDestructablePoint::tick()
{
   if (!tickBase() || mState != Active || !mRecord)
      return;
   // The time limit is judged before the building. If the building falls in the same tick in which
   // the time runs out, the timeout is what gets reported.
   if (stepTimeLimit(mLimitTimer, mRecord->mTimeLimit))
   {
      Con::printf("Actionpoint has exeded the timelimit.");
      report(GameServer::TimeHasExceededMessage(getActionPointId()));
      // Nothing may follow the report: its script may have deleted this point.
      return;
   }
   Building* building = getLinkedBuilding();
   // A building still Enabled has nothing to report, and neither has a point whose building is
   // gone.
   if (!building || building->getDamageState() == ShapeBase::Enabled)
      return;
   auto* protection = dynamic_cast<ProtectionLocation*>(building);
   if (!protection)
   {
      Con::errorf("Error, ationpointlocation building was not found");
      return;
   }
   // The destroyer's squad is named by the id kept at the destruction: the
   // unit and its squad may be gone by now.
   if (protection->hasDestroyer())
      report(GameServer::BuildingStateChangedMessage(getActionPointId(),
                                                     std::max(protection->getDestroyerSquadId(), 0),
                                                     GameServer::BuildingStateChangedMessage::Destroyed));
}

std::string APDestructablePoint::getTimerText() const
{
   if (mState != Active || !mRecord)
      return Parent::getTimerText();
   char text[TimerTextSize];
   // With a limit of 120 and a timer at 45.5 the text reads "Time Left: 74.500000".
   std::snprintf(text, sizeof(text), "Time Left: %f", F32(mRecord->mTimeLimit) - mLimitTimer);
   return text;
}

void APDestructablePoint::dropBuildingAura()
{
   if (Building* building = getLinkedBuilding())
   {
      // The aura is disabled while the building still leads to it; once detached it could no
      // longer be reached from here.
      if (ModifierAura* aura = building->getModifierAura())
         aura->setEnabled(false);
      building->setModifierAura(nullptr);
   }
   clearTimeLeft();
}

void APDestructablePoint::complete()
{
   SimObjectPtr<APDestructablePoint> alive(this);
   Parent::complete();
   // A hostile building's aura goes when the point is completed, a friendly one's when it fails:
   // the outcomes that belong to the building's fall. In the opposite outcomes the aura stays. The
   // type is read after the parent's call, hence the check that the point is still there.
   if (alive && mRecord && mRecord->mType == GameServer::ActionPoint::HostileDestructablePoint)
      dropBuildingAura();
}

void APDestructablePoint::fail()
{
   SimObjectPtr<APDestructablePoint> alive(this);
   Parent::fail();
   if (alive && mRecord && mRecord->mType == GameServer::ActionPoint::FriendlyDestructablePoint)
      dropBuildingAura();
}

// --- APLootObjectPoint ---------------------------------------------------------------------------

LootPickup* APLootObjectPoint::getLoot() const
{
   // Null before activation, when creation failed and once the pickup has been deleted.
   return dynamic_cast<LootPickup*>(mLoot.getObject());
}

void APLootObjectPoint::activate()
{
   SimObjectPtr<APLootObjectPoint> alive(this);
   Parent::activate();
   if (!alive || !mRecord)
      return;
   // The datablock comes from one of two places: a record that names a shape gets a block of its
   // own for this point, any other record uses the shared "StandardLootPickup".
   RTSUnitData* data = nullptr;
   if (!mRecord->mShape.empty())
   {
      char name[32];
      // The id keeps the blocks of different points apart: point 12 uses "LootObject12". A second
      // activation finds that block by name and does not register another.
      std::snprintf(name, sizeof(name), "LootObject%d", getActionPointId());
      data = dynamic_cast<RTSUnitData*>(Sim::findObject(name));
      if (!data)
      {
         auto* made = new LootPickupData;
         made->boxSize.set(0.0f, 0.0f, 0.0f);
         data = dynamic_cast<RTSUnitData*>(registerServerShapeData(made, name, mRecord->mShape));
      }
   }
   else
      data = dynamic_cast<RTSUnitData*>(Sim::findObject("StandardLootPickup"));
   // Reached when the standard block is missing or the new one could not be registered. The point
   // then stays without loot and without a new aura.
   if (!data)
   {
      Con::errorf("Error, could not spawn loot.");
      return;
   }
   mLoot = LootPickup::create(data, getPosition(), mRecord->mScale);
   if (!mLoot)
      Con::errorf("Error, could not create loot object");
   // The aura is placed even if the pickup could not be created; what matters is that the point
   // itself outlived the creation.
   if (alive)
      replaceAura(spawnLocationAura(1, 0, true));
}

void APLootObjectPoint::tick()
{
   if (!tickBase() || mState != Active)
      return;
   LootPickup* loot = getLoot();
   // A pickup that has vanished without being taken reports nothing.
   if (!loot || !loot->isTaken())
      return;
   Con::printf("You have picked up a loot object bound to a actionpoint location");
   report(GameServer::LootPickedUpMessage(getActionPointId(), loot->getTakerSquadId()));
}

void APLootObjectPoint::complete()
{
   SimObjectPtr<APLootObjectPoint> alive(this);
   Parent::complete();
   if (alive)
      disableAura();
}

// --- APHospitalLocation --------------------------------------------------------------------------

void APHospitalLocation::activate()
{
   SimObjectPtr<APHospitalLocation> alive(this);
   Parent::activate();
   Building* building = alive ? getLinkedBuilding() : nullptr;
   if (!building || !mRecord)
      return;
   building->setModifierAura(spawnLocationAura(3, S32(mRecord->mHospitalTeam), true));
   // The link is read again instead of reusing the pointer, as the building may have gone while
   // the aura was being set.
   if ((building = getLinkedBuilding()))
      building->setAttackable(true);
}

void APHospitalLocation::complete()
{
   SimObjectPtr<APHospitalLocation> alive(this);
   Parent::complete();
   // A completed hospital stays in use.
   if (Building* building = alive ? getLinkedBuilding() : nullptr)
      building->setAttackable(true);
}

void APHospitalLocation::fail()
{
   SimObjectPtr<APHospitalLocation> alive(this);
   Parent::fail();
   // Takes back what activate allowed: after a failure the hospital can no longer be attacked. The
   // aura is not touched here.
   if (Building* building = alive ? getLinkedBuilding() : nullptr)
      building->setAttackable(false);
}
} // namespace Thaumarchs
