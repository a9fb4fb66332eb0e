// The tactical location action point: its captured building, the upgraded
// building that replaces its look, the panel and the network form
// (apTacticalLocation.h).
#include "stormgild/battle/apTacticalLocation.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/squad/squad.h"

#include <cmath>
#include <string>

namespace Thaumarchs
{
// Runs a captured building and the upgraded building that stands in for it. Capture sets the
// owner, the aura and the datablock name with which the first upgrade creates its
// ProtectionLocation; later upgrades show that building again. APUpgradeable::upgradeStatus calls
// the upgrade hooks while mCurrentUpgrade still holds the former level, and the hooks change
// buildings on the host alone, though ghosts also mark the panel and play the finishing sound.
// Ghosts receive health, owner and two flags through packUpdate, and unpackUpdate copies them to
// the mirror target.
IMPLEMENT_CO_NETOBJECT_V1(APTacticalLocation);

using GameServer::StrategicLocationUpgrade;

namespace
{
// The upgraded building's datablock of a race word.
std::string capturedData(const char* race)
{
   // Copied into a string so that == compares letters and not pointers. race must not be null;
   // locationCaptured passes an empty word when there is no owner.
   const std::string word = race;
   if (word == "thul")
      return "ThulCapturedLocation";
   if (word == "nihilim")
      return "NihilimCapturedLocation";
   if (word == "covenant")
      return "CovenantCapturedLocation";
   return "";
}

void clearWaiting(GameServer::ActionPoint* record)
{
   if (record)
      record->mWaitingForServer = false;
}
} // namespace

APTacticalLocation::APTacticalLocation(bool ghostable) : APUpgradeable(ghostable)
{
   mPanelKind = TacticalPanel;
}

TacticalLocation* APTacticalLocation::getCapturedBuilding() const
{
   // Null when nothing is linked or the link is another kind of building, so callers test the
   // result.
   return dynamic_cast<TacticalLocation*>(mLinkedBuilding.getObject());
}

ProtectionLocation* APTacticalLocation::getUpgradedBuilding() const
{
   return mUpgradedBuilding;
}

void APTacticalLocation::setRecord(GameServer::ActionPoint* record)
{
   Parent::setRecord(record);
   // Both parts must be finite; if one is not, the former offset stays whole.
   if (record && std::isfinite(record->mRallyOffsetX) && std::isfinite(record->mRallyOffsetY))
      setRallyOffset(record->mRallyOffsetX, record->mRallyOffsetY);
}

void APTacticalLocation::setLinkedBuilding(Building* building)
{
   if (isGhost())
      return;
   // The old building is fetched before the parent call replaces the link. Later it could not be
   // reached through mLinkedBuilding and would go on calling this location.
   if (TacticalLocation* old = getCapturedBuilding(); old && old != building)
      old->removeListener(this);
   if (auto* captured = dynamic_cast<TacticalLocation*>(building))
      captured->addListener(this);
   Parent::setLinkedBuilding(building);
}

void APTacticalLocation::onRemove()
{
   if (TacticalLocation* captured = getCapturedBuilding())
      captured->removeListener(this);
   if (ProtectionLocation* upgraded = mUpgradedBuilding)
   {
      // The listener is cleared before the deletion, so the building cannot call back into a
      // location that is being removed.
      upgraded->setListener(nullptr);
      upgraded->deleteObject();
   }
   mUpgradedBuilding = nullptr;
   Parent::onRemove();
}

// --- the captured building
// ------------------------------------------------------------------------------

void APTacticalLocation::locationCaptured(Squad* squad)
{
   SimObjectPtr<APTacticalLocation> alive(this);
   report(GameServer::StrategicLocationStateMessage(
       U32(getActionPointId()), GameServer::StrategicLocationStateMessage::Captured,
       squad ? squad->getSquadId() : GameServer::NoSquad));
   if (!alive)
      return;
   clearWaiting(mRecord);
   const S32 team = squadTeam(squad);
   TacticalLocation* captured = getCapturedBuilding();
   // An aura left from an earlier capture was merely switched off by locationLost, so it changes
   // team and is switched on again. Without one, a new aura is spawned and handed to the captured
   // building.
   if (ModifierAura* aura = mAura)
   {
      aura->setTeam(team);
      aura->setEnabled(true);
   }
   else
   {
      replaceAura(spawnLocationAura(ModifierAura::SameTeam, team, true));
      if (captured && mAura)
         captured->setModifierAura(mAura);
   }
   if (captured)
   {
      GameServer::MatchPlayer* owner = captured->getOwner();
      // The race is settled at capture: onUpgradeStarted uses this name when it creates the
      // upgraded building.
      mUpgradedData = capturedData(owner ? owner->getRaceName() : "");
      mOwnerId = captured->getOwnerId();
      captured->setOwner(owner);
   }
   mCanAct = true;
   markDirty(LinkedMask);
}

void APTacticalLocation::locationLost()
{
   // The aura goes off before the report, because a script run by the report may delete this
   // location.
   if (ModifierAura* aura = mAura)
   {
      aura->setTeam(-1);
      aura->setEnabled(false);
   }
   SimObjectPtr<APTacticalLocation> alive(this);
   report(GameServer::StrategicLocationStateMessage(U32(getActionPointId()),
                                                    GameServer::StrategicLocationStateMessage::Lost,
                                                    GameServer::NoSquad));
   if (!alive)
      return;
   clearWaiting(mRecord);
   // The rates are cleared with the points; a gain left standing would let advanceFrame build
   // points up again.
   mTacticalPoints = mPointDrain = mPointGain = 0.0f;
   mCanAct = false;
   mOwnerId = -1;
   mPanelChanged = true;
   markDirty(LinkedMask);
}

void APTacticalLocation::stateChanged()
{
   mPanelChanged = true;
   markDirty(LinkedMask);
}

void APTacticalLocation::showCapturedBuilding()
{
   if (TacticalLocation* captured = getCapturedBuilding())
   {
      // Reverses the clearScopeAlways and setHidden calls of onUpgradeStarted; a change to one
      // side needs the same change here.
      captured->setScopeAlways();
      captured->setHidden(false);
      captured->setActionThreadByName("Taken01", false, true, false);
   }
}

// --- upgrades
// ------------------------------------------------------------------------------------------------

void APTacticalLocation::onUpgradeStarted(const StrategicLocationUpgrade& upgrade)
{
   // Set ahead of the ghost test, so that a client's panel refreshes too.
   mPanelChanged = true;
   TacticalLocation* captured = getCapturedBuilding();
   if (isGhost() || !captured)
      return;
   captured->clearScopeAlways();
   captured->setHidden(true);
   // A building kept from a canceled first upgrade is still there at level 0; it is then shown
   // again below and no second one is made.
   if (mCurrentUpgrade.mLevel == 0 && !mUpgradedBuilding)
   {
      const S32 owner = captured->getOwnerId();
      ProtectionLocation* made =
          ProtectionLocation::create(captured->getPosition(), owner < 0 ? -1 : owner,
                                     mUpgradedData.c_str(), Point3F(0.0f, 0.0f, 0.0f), false);
      if (made)
      {
         // create was given a position and no rotation; the full transform turns the new building
         // like the captured one.
         made->setTransform(captured->getTransform());
         if (ModifierAura* aura = captured->getModifierAura())
            made->setModifierAura(aura);
         made->setListener(this);
         made->setScopeAlways();
         made->setActionPointId(getActionPointId());
         mUpgradedBuilding = made;
         made->setAttackable(true);
      }
      markDirty(LinkedMask);
   }
   ProtectionLocation* upgraded = mUpgradedBuilding;
   if (!upgraded)
      return;
   // These calls undo what onUpgradeCanceled does to a building it keeps.
   upgraded->setHidden(false);
   upgraded->setScopeAlways();
   upgraded->setAttackable(true);
   mUpgrading = true;
   mBuildingUpgrade = upgrade;
   mBuildTicks = buildTicksOf(upgrade);
   // The number is one above the level held: going from level 1 to 2 plays "Build2". The speed
   // falls as the build time grows, 256 ticks giving 128 / 256 = 0.5 and 512 giving 0.25; zero
   // ticks use 1 and avoid the division.
   playBuildingAnimation(upgraded, "Build%d", mCurrentUpgrade.mLevel + 1,
                         mBuildTicks > 0 ? 128.0f / mBuildTicks : 1.0f);
   // During the work the maximum stays that of the level held; onUpgradeCompleted applies the new
   // one.
   upgraded->setMaxDamage(F32(mCurrentUpgrade.mMaxHealth));
   upgraded->markDirty(ShapeBase::DamageMask);
}

void APTacticalLocation::onUpgradeCompleted(const StrategicLocationUpgrade& upgrade)
{
   mPanelChanged = true;
   if (upgrade.mLevel > 0 && isOwnedByLocalPlayer())
   {
      stopBuildSound();
      // The finishing sound takes over mBuildSound, so the next stopBuildSound ends it as well.
      mBuildSound = playRaceSound(mOwnerId, "tacticalupgraded", getTransform());
   }
   ProtectionLocation* upgraded = mUpgradedBuilding;
   if (isGhost() || !upgraded)
      return;
   mUpgrading = false;
   // mCurrentUpgrade is replaced after this hook returns, so the number comes from the argument:
   // finishing level 2 plays "Idle2".
   playBuildingAnimation(upgraded, "Idle%d", upgrade.mLevel, 1.0f);
   applyUpgradeToBuilding(upgraded, upgrade);
}

void APTacticalLocation::onUpgradeCanceled(const StrategicLocationUpgrade&)
{
   mPanelChanged = true;
   ProtectionLocation* upgraded = mUpgradedBuilding;
   if (isGhost() || !upgraded)
      return;
   // No level was finished yet, so the captured building returns. The upgraded one is hidden and
   // not deleted, ready for the next attempt.
   if (mCurrentUpgrade.mLevel == 0)
   {
      showCapturedBuilding();
      upgraded->setHidden(true);
      upgraded->clearScopeAlways();
      upgraded->setAttackable(false);
      return;
   }
   // Back to the level held: canceling the step from 1 to 2 restores level 1's values and plays
   // "Idle1".
   applyUpgradeToBuilding(upgraded, mCurrentUpgrade);
   playBuildingAnimation(upgraded, "Idle%d", mCurrentUpgrade.mLevel, 1.0f);
}

void APTacticalLocation::buildingDestroyed(Squad* squad)
{
   mPanelChanged = true;
   clearWaiting(mRecord);
   SimObjectPtr<APTacticalLocation> alive(this);
   report(GameServer::BuildingStateChangedMessage(
       U32(getActionPointId()), squad ? squad->getSquadId() : GameServer::NoSquad,
       GameServer::BuildingStateChangedMessage::Destroyed));
   if (!alive)
      return;
   if (!isGhost())
   {
      showCapturedBuilding();
      markDirty(LinkedMask);
   }
   stopBuildSound();
   mBuildSound = playRaceSound(mOwnerId, "destroybuilding", getTransform());
}

void APTacticalLocation::playDestroyAnimation()
{
   ProtectionLocation* upgraded = mUpgradedBuilding;
   if (!upgraded)
      return;
   Con::errorf("********** PLAY DESTROY ANIM %s", upgraded->getClassName());
   playBuildingAnimation(upgraded, "Destroy%d", mCurrentUpgrade.mLevel + 1, 0.2f);
}

// --- the panel
// ---------------------------------------------------------------------------------------------

F32 APTacticalLocation::getMaxHealth() const
{
   return mPanelHealth.maxHealth(mUpgradedBuilding);
}

F32 APTacticalLocation::getHealth() const
{
   return mPanelHealth.health(mUpgradedBuilding);
}

std::pair<F32, F32> APTacticalLocation::getArmourAndHealth() const
{
   if (mCurrentUpgrade.mLevel == -1)
      return {-1.0f, -1.0f};
   // Level 0 at rest has no upgraded building to show. While the first upgrade runs the level is
   // still 0, but the last line then gives that building's health.
   if (mCurrentUpgrade.mLevel == 0 && !mUpgrading)
      return {0.0f, 0.0f};
   return {F32(mCurrentUpgrade.mArmour), getHealth()};
}

bool APTacticalLocation::takePanelChanged()
{
   if (ActionPointLocation* mirror = mirrorTarget(); mirror && mirror != this)
   {
      // The mirror target holds the pending change, since unpackUpdate merges it there; the local
      // flag is dropped so that it is not reported a second time.
      mPanelChanged = false;
      return mirror->takePanelChanged();
   }
   return Parent::takePanelChanged();
}

// --- network form
// --------------------------------------------------------------------------------------------

U32 APTacticalLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   TacticalLocation* captured = getCapturedBuilding();
   GameServer::MatchPlayer* owner = captured ? captured->getOwner() : nullptr;
   // These fields are written whatever the mask says, because unpackUpdate reads them
   // unconditionally in the same order and widths.
   BuildingPanelHealth::write(stream, mUpgradedBuilding);
   writeOwnerPanel(stream, owner);
   stream->writeInt(captured && captured->getState() == StrategicLocation::Owned ? 1 : 0, 8);
   stream->writeInt(mPanelChanged ? 1 : 0, 8);
   // Without an owner the flag stays set and goes out again with the next update.
   if (owner)
      mPanelChanged = false;
   return left;
}

void APTacticalLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // Kept from before the parent's read, so that the test below can tell whether this update
   // changed the owner.
   const S32 ownerBefore = mOwnerId;
   Parent::unpackUpdate(connection, stream);
   mPanelHealth.read(stream);
   readOwnerPanel(stream, mOwnerName, mOwnerColour);
   mCanAct = stream->readInt(8) != 0;
   mPanelChanged = stream->readInt(8) != 0;
   auto* own = dynamic_cast<APTacticalLocation*>(mirrorTarget());
   if (own && own != this)
   {
      own->mPanelHealth = mPanelHealth;
      own->mOwnerName = mOwnerName;
      own->mOwnerColour = mOwnerColour;
      own->mCanAct = mCanAct;
      // A change the panel has not shown yet (an action the match reported)
      // stays pending until the panel takes it.
      own->mPanelChanged = own->mPanelChanged || mPanelChanged;
   }
   if (ownerBefore == mOwnerId)
      return;
   // Offers are rebuilt on the object that the panel asks: the mirror target if there is one, else
   // this ghost.
   APTacticalLocation* shown = own ? own : this;
   shown->mPanelActions.clear();
   GameServer::Match* match = Battle::currentMatch();
   if (const GameServer::MatchPlayer* local =
           match ? match->findPlayer(match->mLocalPlayerId) : nullptr)
   {
      shown->rebuildUpgradeOffers(local);
      shown->rebuildSpawnOffers(local);
   }
}
} // namespace Thaumarchs
