// The stronghold action point and what it shares with the tactical
// location: the panel's health of the building and its race sounds
// (apStronghold.h).
#include "stormgild/battle/apStronghold.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/squad/squad.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(APStronghold);

using GameServer::StrategicLocationUpgrade;

// --- shared with the tactical location
// --------------------------------------------------------------

void BuildingPanelHealth::write(BitStream* stream, const ProtectionLocation* building)
{
   // Two words go out in either case, so a reader can take two values without knowing whether a
   // building was bound.
   if (!building)
   {
      stream->write(NoBuilding);
      stream->write(NoBuilding);
      return;
   }
   stream->write(building->getMaxDamage());
   stream->write(building->getDamageLevel());
}

void BuildingPanelHealth::read(BitStream* stream)
{
   // Both values are read before either is judged, which keeps the stream in step for the fields
   // that follow. One bad value discards the pair, so a maximum is never shown with a damage that
   // doesn't belong to it.
   stream->read(&mMaxHealth);
   stream->read(&mDamage);
   // The all-ones words of a location without building (and anything else
   // not finite) are the panel's "none".
   if (!std::isfinite(mMaxHealth) || !std::isfinite(mDamage))
      mMaxHealth = mDamage = -1.0f;
}

// A bound building answers directly; the values received through read() count only without one, as
// on a ghost.
F32 BuildingPanelHealth::maxHealth(const ProtectionLocation* building) const
{
   return building ? building->getMaxDamage() : mMaxHealth;
}

F32 BuildingPanelHealth::health(const ProtectionLocation* building) const
{
   if (building)
      return building->getMaxDamage() - building->getDamageLevel();
   // A negative maximum means no building and must be caught before the subtraction: -1 minus -1
   // would show 0, a building with no health left. With a maximum of 500 and a damage of 120 the
   // result is 380.
   return mMaxHealth < 0.0f ? -1.0f : mMaxHealth - mDamage;
}

// Plays the sound named race, underscore, suffix at the given transform. An unknown player or an
// empty race name gives the null handle and plays nothing.
AUDIOHANDLE playRaceSound(S32 playerId, const char* suffix, const MatrixF& at)
{
   const GameServer::MatchPlayer* player = Battle::playerOf(playerId);
   const char* race = player ? player->getRaceName() : "";
   if (!*race)
      return NULL_AUDIOHANDLE;
   return SoundManager::getInstance()->play(std::string(race) + "_" + suffix, &at);
}

// The format must take exactly one integer: "Build%d" with 2 plays "Build2". The name is cut at 31
// characters. The building must not be null; callers check it first.
void playBuildingAnimation(ProtectionLocation* building, const char* format, S32 number, F32 speed)
{
   char name[32];
   std::snprintf(name, sizeof(name), format, number);
   building->setTimeScale(speed);
   building->setActionThreadByName(name, false, true, false);
}

S32 buildTicksOf(const StrategicLocationUpgrade& upgrade)
{
   // The integer division comes first and drops a started thousand: 2500 gives 2 * 32 = 64 ticks,
   // and anything below 1000 gives 0, which callers must not divide by.
   return S32(upgrade.mBuildTime / 1000u) * 32;
}

// Sets the limits only and does not itself touch the damage level. Since health is maximum minus
// damage, a building with damage 200 goes from 800 to 1300 when its maximum rises from 1000 to
// 1500.
void applyUpgradeToBuilding(ProtectionLocation* building, const StrategicLocationUpgrade& upgrade)
{
   building->setMaxDamage(F32(upgrade.mMaxHealth));
   building->markDirty(ShapeBase::DamageMask);
   building->setDefence(F32(upgrade.mArmour));
}

// --- the stronghold
// --------------------------------------------------------------------------------------

// A stronghold acts for its owner from the start; a tactical location only
// once captured.
APStronghold::APStronghold(bool ghostable) : APUpgradeable(ghostable)
{
   mPanelKind = StrongholdPanel;
   mCanAct = true;
}

// Null when nothing is bound, when the bound object is gone, or when it is another kind of
// building, so each caller has to test the result.
ProtectionLocation* APStronghold::getStronghold() const
{
   return dynamic_cast<ProtectionLocation*>(mLinkedBuilding.getObject());
}

void APStronghold::setRecord(GameServer::ActionPoint* record)
{
   Parent::setRecord(record);
   if (!record)
      return;
   // An id above the 16-bit range stands for no owner and becomes -1. With a null record the owner
   // held so far stays.
   mOwnerId = record->mPlayerId <= U16_MAX ? S32(record->mPlayerId) : -1;
   // Both offsets must be finite, otherwise the rally offset is left as it was.
   if (std::isfinite(record->mRallyOffsetX) && std::isfinite(record->mRallyOffsetY))
      setRallyOffset(record->mRallyOffsetX, record->mRallyOffsetY);
}

void APStronghold::setLinkedBuilding(Building* building)
{
   if (isGhost())
      return;
   // The old building must be released before the parent call, which deletes it and rebinds;
   // afterwards getStronghold() would return the new one. A listener that is no longer this
   // location is left alone.
   if (ProtectionLocation* old = getStronghold();
       old && old != building && old->getListener() == this)
      old->setListener(nullptr);
   if (auto* stronghold = dynamic_cast<ProtectionLocation*>(building))
      stronghold->setListener(this);
   Parent::setLinkedBuilding(building);
}

void APStronghold::onRemove()
{
   // Unhooked while the building can still be reached, so that it doesn't keep a pointer to a
   // location that is going away.
   if (ProtectionLocation* stronghold = getStronghold();
       stronghold && stronghold->getListener() == this)
      stronghold->setListener(nullptr);
   Parent::onRemove();
}

void APStronghold::activate()
{
   // The parent's activation can run scripts that delete this location, so members are read only
   // after the safe pointer has been tested.
   SimObjectPtr<APStronghold> alive(this);
   Parent::activate();
   GameServer::Match* match = Battle::currentMatch();
   ProtectionLocation* stronghold = alive ? getStronghold() : nullptr;
   if (!match || !stronghold)
      return;
   // Same team and owner are only defaults; the record's own values win unless its apply-on is 0.
   // The result may be null, hence the test of mAura before the building gets it.
   replaceAura(spawnLocationAura(ModifierAura::SameTeam, mOwnerId, true));
   if (ModifierAura* aura = mAura)
      stronghold->setModifierAura(aura);
   Con::errorf("**********************************Spawn location player ID: %d", mOwnerId);
   // Only the owner's own machine moves its camera, and only in a match with several players.
   if (mOwnerId != S32(match->mLocalPlayerId) || match->isSinglePlayer())
      return;
   ThaumarchsConnection* connection = getBattleConnection();
   // The cast of null is null, so this one test covers a missing connection as well as a control
   // object that is not this camera.
   if (auto* camera =
           dynamic_cast<AdvancedCamera*>(connection ? connection->getControlObject() : nullptr))
   {
      Con::errorf("*****************************Move camera to stronghold");
      camera->setTargetPosition(getPosition());
   }
}

void APStronghold::onUpgradeStarted(const StrategicLocationUpgrade& upgrade)
{
   mPanelChanged = true;
   ProtectionLocation* stronghold = getStronghold();
   // A stronghold has two levels to build beyond its first.
   if (isGhost() || !stronghold || upgrade.mLevel > 2)
      return;
   mUpgrading = true;
   mBuildingUpgrade = upgrade;
   mBuildTicks = buildTicksOf(upgrade);
   // The longer the build, the slower the animation: 320 ticks give a speed of 0.4, 64 ticks give
   // 2. Zero ticks fall back to 1 instead of dividing by zero. Names count from 1, so level 1
   // plays "Build2".
   playBuildingAnimation(stronghold, "Build%d", upgrade.mLevel + 1,
                         mBuildTicks > 0 ? 128.0f / mBuildTicks : 1.0f);
   // Even stages mean building, and onUpgradeCompleted moves on to the odd one: level 1 goes 2 to
   // 3, level 2 goes 4 to 5.
   if (upgrade.mLevel == 1)
      mStage = 2;
   else if (upgrade.mLevel == 2)
      mStage = 4;
}

void APStronghold::onUpgradeCompleted(const StrategicLocationUpgrade& upgrade)
{
   mPanelChanged = true;
   // Tested before the stage advances below, so a finished level 1 is still seen here as stage 2.
   if (mStage > 1 && isOwnedByLocalPlayer())
      playRaceSound(mOwnerId, "strongholdupgraded", getTransform());
   ProtectionLocation* stronghold = getStronghold();
   if (isGhost() || !stronghold)
      return;
   mUpgrading = false;
   playBuildingAnimation(stronghold, "Idle%d", upgrade.mLevel + 1, 1.0f);
   applyUpgradeToBuilding(stronghold, upgrade);
   if (upgrade.mLevel == 1)
      mStage = 3;
   else if (upgrade.mLevel == 2)
      mStage = 5;
}

void APStronghold::onUpgradeCanceled(const StrategicLocationUpgrade&)
{
   mPanelChanged = true;
   ProtectionLocation* stronghold = getStronghold();
   if (isGhost() || !stronghold)
      return;
   // The cancelled upgrade is ignored: limits and idle animation come from mCurrentUpgrade, the
   // level the building already had.
   applyUpgradeToBuilding(stronghold, mCurrentUpgrade);
   playBuildingAnimation(stronghold, "Idle%d", mCurrentUpgrade.mLevel + 1, 1.0f);
}

void APStronghold::onUpgradeQueued(const StrategicLocationUpgrade&)
{
   mPanelChanged = true;
}

void APStronghold::buildingDestroyed(Squad* squad)
{
   mPanelChanged = true;
   SimObjectPtr<APStronghold> alive(this);
   report(GameServer::BuildingStateChangedMessage(
       U32(getActionPointId()), squad ? squad->getSquadId() : GameServer::NoSquad,
       GameServer::BuildingStateChangedMessage::Destroyed));
   // Sending the report may have removed this location, so nothing of it is touched before this
   // test.
   if (!alive)
      return;
   if (ModifierAura* aura = mAura)
   {
      aura->setTeam(-1);
      aura->setEnabled(false);
   }
   // The handle is about to be overwritten, so the build sound is stopped while it can still be
   // reached.
   stopBuildSound();
   mBuildSound = playRaceSound(mOwnerId, "destroybuilding", getTransform());
}

void APStronghold::playDestroyAnimation()
{
   ProtectionLocation* stronghold = getStronghold();
   if (!stronghold)
      return;
   Con::errorf("********** PLAY DESTROY ANIM %s", stronghold->getClassName());
   playBuildingAnimation(stronghold, "Destroy%d", mCurrentUpgrade.mLevel + 1, 0.2f);
}

F32 APStronghold::getMaxHealth() const
{
   return mPanelHealth.maxHealth(getStronghold());
}

F32 APStronghold::getHealth() const
{
   return mPanelHealth.health(getStronghold());
}

std::pair<F32, F32> APStronghold::getArmourAndHealth() const
{
   return {F32(mCurrentUpgrade.mArmour), getHealth()};
}

bool APStronghold::takePanelChanged()
{
   // A ghost passes the question to the match's location, where unpackUpdate collects the flag.
   // Excluding itself prevents endless recursion when the mirror id leads back here.
   if (ActionPointLocation* mirror = mirrorTarget(); mirror && mirror != this)
      return mirror->takePanelChanged();
   return Parent::takePanelChanged();
}

U32 APStronghold::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Parent fields, health, then owner: unpackUpdate must read in this same order. The
   // stronghold's part is written whatever the mask.
   const U32 left = Parent::packUpdate(connection, mask, stream);
   ProtectionLocation* stronghold = getStronghold();
   BuildingPanelHealth::write(stream, stronghold);
   writeOwnerPanel(stream, stronghold ? stronghold->getOwner() : nullptr);
   return left;
}

void APStronghold::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   mPanelHealth.read(stream);
   readOwnerPanel(stream, mOwnerName, mOwnerColour);
   // The match's own location receives the host's values too, so a panel attached to it shows
   // them. A mirror of another kind fails the cast and is left unchanged.
   if (auto* own = dynamic_cast<APStronghold*>(mirrorTarget()); own && own != this)
   {
      own->mPanelHealth = mPanelHealth;
      own->mOwnerName = mOwnerName;
      own->mOwnerColour = mOwnerColour;
      // A change the panel has not shown yet (an action the match reported)
      // stays pending until the panel takes it.
      own->mPanelChanged = own->mPanelChanged || mPanelChanged;
   }
}
} // namespace Thaumarchs
