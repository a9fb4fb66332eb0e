// The squad folder (stormgild/unit/squad/): the unit of command of a battle
// and what hangs on it: Squad (orders, tick, ghost update, images and rings
// on its units), its stats block (squadStats.h), mob squads with their threat
// lists, summoned squads, the image and ring events the host sends for it
// (unitEvents.h) and the hooks it asks its neighbours through (squadHooks.h).
// On the host a squad files itself in MissionCleanup; it holds its units by
// safe pointers. Main thread only. A newcomer starts with this header, then
// squadTick.cpp.
//
// Thaumarchs::Squad: the unit of command in a battle, a group of battle
// units that the player selects and orders as one. It moves them in a
// two-rank formation (squadOrders.cpp), attacks other squads, keeps the
// enable counters that stuns and charges drive, carries the stats block
// whose modified stats it pushes to its units, and tells the combat display
// when its last unit has died.
//
// Files: squad.cpp (fields, membership, commander, enable counters, team
// changes, closest squads, the death notice, the script methods of the
// squad itself), squadOrders.cpp (formation, move orders, waypoints, the
// order queue and their script methods), squadNet.cpp (the ghost update),
// stormgild/unit/abilities/abilityList.h (the squad's abilities),
// squadTick.cpp (the tick: targets, scans, regeneration, morale, charge),
// squadStats.cpp (modifiers), squadVisuals.cpp (images and rings on the
// units: ability images with their time-outs, modifier visuals),
// stormgild/unit/abilities/squadAutocast.cpp (automatic abilities offered
// to the autocast decision), mobSquad.* (a mob's threat list), squadHooks.h
// (what they ask of the mob AI, the battle view and the objectives).
//
// Main thread only.
#pragma once

#include "game/gameBase.h"
#include "math/mRandom.h"
#include "stormgild/battleview/waypointMarker.h"
#include "stormgild/gameserver/match/squadIdentity.h"
#include "stormgild/unit/abilities/abilityList.h"
#include "stormgild/unit/squad/squadStats.h"
#include "stormgild/unit/body/unitResources.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ThaumarchsConnection;

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
class Match;
class Modifier;
}
class Unit;
class UnitRing;

// One point of a squad's path: the destination, or a corner of the map's
// boundary with the direction that leads away from it (a unit vector).
struct SquadWaypoint
{
   Point3F position{0.0f, 0.0f, 0.0f};
   Point3F offset{0.0f, 0.0f, 0.0f};
};

class Squad : public GameBase, public GameServer::SquadIdentity
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Squad);

   static constexpr U32 SquadObjectType = 0x80000000;
   // Update mask bits.
   static constexpr U32 ModifiersMask = 0x80;
   static constexpr U32 AbilitiesMask = 0x100;
   static constexpr U32 SquadValuesMask = 0x200;
   static constexpr U32 MoraleMask = 0x400;
   static constexpr U32 EnableMask = 0x800;
   static constexpr U32 UnitsMask = 0x1000;
   static constexpr U32 TargetMask = 0x2000;
   static constexpr U32 BonusObjectiveMask = 0x4000;
   static constexpr U32 ControllableMask = 0x8000;
   static constexpr U32 CombatClearedMask = 0x10000;
   static constexpr U32 HoldPositionMask = 0x20000;
   static constexpr U32 PathMask = 0x40000;
   // A squad's units fit the 4-bit count of its update.
   static constexpr U32 MaxUnits = 15;
   // The order queue keeps at most this many destinations.
   static constexpr U32 MaxQueuedDestinations = 10;
   // The closest-squad searches start from this distance.
   static constexpr F32 FarAway = 6000000.0f;

   Squad() : Squad("", 0, 0) {}
   Squad(const std::string& unitName, S32 initialUnitCount, S32 spawnTemplateId);
   ~Squad() override;

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   // Every unit takes the velocity.
   void setVelocity(const Point3F& velocity) override;
   // The first step of every tick: a missing or dead commander gives way,
   // and the host keeps the centre. The squad's own tick builds on it.
   void simulateTick(const MoveRecord* move) override;
   // The game server's id of the squad: the spawn template's.
   S32 getSquadId() const override { return mSpawnTemplateId; }
   void setSpawnTemplateId(S32 id) { mSpawnTemplateId = id; }

   // --- units and commander -------------------------------------------------------------------
   // Adds a unit once (null ignored); takes its owning connection.
   void addUnit(Unit* unit);
   virtual void removeUnit(Unit* unit);
   // The live units, in order.
   std::vector<Unit*> getUnits() const;
   // The first live unit, in order, for which test holds, or null: a walk
   // of the units without the copy getUnits makes (the tick asks this of
   // every unit, every tick). test must not add or remove units.
   template <class Test> Unit* findUnit(Test test) const
   {
      for (const SimObjectPtr<Unit>& held : mUnits)
         if (Unit* unit = held.getObject(); unit && test(unit))
            return unit;
      return nullptr;
   }
   // visit(unit) for each live unit, in order (the same terms).
   template <class Visit> void forEachUnit(Visit visit) const
   {
      for (const SimObjectPtr<Unit>& held : mUnits)
         if (Unit* unit = held.getObject())
            visit(unit);
   }
   U32 getUnitCount() const;
   bool hasUnits() const;
   bool holdsUnit(const Unit* unit) const;
   // The commander: the one set, else the first unit; null without units.
   Unit* getCommander() const;
   void setCommander(Unit* unit) { mCommander = unit; }
   // A missing or dead commander gives way to the first unit (the tick's
   // first step, on host and client).
   void updateCommander();
   bool hasLivingUnit() const;
   bool hasUnitInState(S32 state) const;
   // True for an empty squad.
   bool allUnitsInState(S32 state) const;
   F32 getTotalMaxHealth() const;
   F32 getTotalHealth() const;
   bool isLocalPlayerSquad() const;
   bool isTeamSwapped() const;
   // The mean unit position ((0,0,0) without units); a client asking
   // without force gets the old centre and an error line.
   const Point3F& calcCenter(bool force = false);
   const Point3F& getCenter() const { return mCenter; }
   void setCenter(const Point3F& center) { mCenter = center; }

   // --- orders and targets ------------------------------------------------------------------------
   virtual void attackSquad(Squad* target);
   // Automatic target choice: the nearest enemy squad in scan range, else
   // the nearest bonus objective (squadTick.cpp).
   virtual void scanForTargets();
   virtual bool swapTeam(S32 team, bool remember);
   virtual void mindControl(S32 team);
   virtual void mindControlExpired();
   void setTarget(Squad* target);
   Squad* getTargetSquad() const { return mTargetSquad; }
   void setTargetSquad(Squad* squad) { setTarget(squad); }
   const Point3F& getTargetPosition() const { return mTargetPosition; }
   // The closest squad of a unit of the commander's team (friendly) or of
   // another team, within the scan range; 0 when none.
   S32 findClosestSquad(bool friendly) const;
   // "%d\n%d\n%d\n%d\n%.1f sec\n%d\n%.1f sec" of the first unit's values.
   std::string getStatsValueText() const;
   // The loss of the last unit for the combat display's event queue.
   void postDeathNotice(const char* imageFolder);

   // --- formation and movement (squadOrders.cpp) ----------------------------------------------------
   Point3F getFormationSlot(S32 index, S32 count, F32 spacing) const;
   F32 getFormationSpacing() const;
   F32 getOffset() const;
   void moveTo(const Point3F& point, bool attackMove, bool clearQueue);
   void attackMoveTo(const Point3F& point);
   void resumeAttackMove();
   void moveDirect(const Point3F& point, bool attackMove);
   void queueMoveDestination(const Point3F& point);
   void stop();
   void setHoldPosition(bool hold);
   void advanceWaypoint();
   void placeUnitsInFormation(const Point3F& point);
   void teleportToPosition(const Point3F& point);
   // The spawn move of the index-th squad placed at point.
   void initMove(const Point3F& point, S32 index);
   void clearWaypoints() { mWaypoints.clear(); }
   const std::deque<SquadWaypoint>& getWaypoints() const { return mWaypoints; }
   U32 getWaypointCount() const { return U32(mWaypoints.size()); }
   const std::vector<Point3F>& getQueuedDestinations() const { return mQueuedDestinations; }
   const Point3F& getFacing() const { return mFacing; }
   void setFacing(const Point3F& facing) { mFacing = facing; }
   bool isMirrored() const { return mMirrored; }
   bool isAttackMove() const { return mAttackMove; }
   const Point3F& getLastDestination() const { return mLastDestination; }
   const Point3F& getAttackMoveDestination() const { return mAttackMoveDestination; }
   void setReturnPoint(const Point3F& point) { mReturnPoint = point; }
   bool isAggroDelayed() const { return mAggroDelay; }
   F32 getFormationSpacingFactor() const { return mFormationSpacingFactor; }
   void setFormationSpacingFactor(F32 factor) { mFormationSpacingFactor = factor; }

   // --- enable counters -------------------------------------------------------------------------------
   void enableAttack(bool on);
   void enableAbilities(bool on);
   void enableMovement(bool on);
   void setInvulnerable(bool on);
   void setImmuneCounted(bool on);
   bool isAttackEnabled() const { return mAttackEnabled; }
   bool isAbilitiesEnabled() const { return mAbilitiesEnabled; }
   bool isMovementEnabled() const { return mMovementEnabled; }
   bool isInvulnerable() const { return mInvulnerable; }
   bool isImmune() const { return mImmune; }
   S32 getAttackDisableCounter() const { return mAttackDisableCounter; }
   // Direct settings for tests and the match flow (no counting).
   void setAttackEnabled(bool on) { mAttackEnabled = on; }
   void setMovementEnabled(bool on) { mMovementEnabled = on; }
   void setImmune(bool on) { mImmune = on; }

   // --- combat values -----------------------------------------------------------------------------------
   SquadStats& getStats() { return mStats; }
   F32 getDodge() const { return mDodge; }
   F32 getCritical() const { return mCritical; }
   F32 getLifeSteal() const { return mLifeSteal; }
   F32 getThreat() const { return mThreat; }
   F32 getMaxMorale() const { return mMaxMorale; }
   F32 getMoraleRegen() const { return mMoraleRegen; }
   F32 getMoraleLoss() const { return mMoraleLoss; }
   void setMoraleLoss(F32 loss) { mMoraleLoss = loss; }
   // The stats block's push: each marks 0x200 on the host.
   void setMaxMorale(F32 value);
   void setMoraleRegen(F32 value);
   void setThreat(F32 value);
   void setLifeSteal(F32 value);
   void setCritical(F32 value);
   void setDodge(F32 value);
   // Armour piercing of attack kind 0 (melee) or 1 (ranged).
   F32 getArmourPiercing(S32 kind) const { return kind == 1 ? mArmourPiercingRanged : mArmourPiercingMelee; }
   void addArmourPiercing(S32 kind, F32 amount);
   bool hasMorale() const { return mMoraleEnabled; }
   void setMoraleEnabled(bool on) { mMoraleEnabled = on; }
   // The morale state follows the loss: broken at the maximum, recovered
   // at the match's recovery share below it (squadTick.cpp).
   virtual void updateMoraleState();
   // The modifiers applied to the squad.
   S32 getBuffCount() const { return S32(mStats.getModifierList().size()); }
   void resetCombatTimer() { mTimeSinceCombat = 0.0f; }
   F32 getTimeSinceCombat() const { return mTimeSinceCombat; }
   void setInCombat() { mInCombat = true; }
   bool isInCombat() const { return mInCombat; }

   // --- what units read ----------------------------------------------------------------------------------
   bool isHoldingPosition() const { return mHoldPosition; }
   bool isRanged() const { return mRanged; }
   void setRanged(bool on) { mRanged = on; }
   bool isCapturing() const { return mCapturing; }
   void setCapturing(bool on) { mCapturing = on; }
   bool isCharging() const { return mCharging; }
   // Ends a charge: attack and abilities back, the charge modifier off.
   void disableCharging();
   void setCharging(bool on) { mCharging = on; }
   bool isControllable() const { return mControllable; }
   bool isRemoved() const { return mRemoved; }
   bool hadUnits() const { return mHadUnits; }
   S32 getPlayerId() const { return mPlayerId; }
   void setPlayerId(S32 id) { mPlayerId = id; }
   S32 getRememberedTeam() const { return mRememberedTeam; }
   void setRememberedTeam(S32 team) { mRememberedTeam = team; }
   F32 getScanRange() const { return mScanRange; }
   void setScanRange(F32 range) { mScanRange = range; }
   F32 getLeashFactor() const { return mLeashFactor; }
   void setLeashFactor(F32 factor) { mLeashFactor = factor; }
   S32 getInitialUnitCount() const { return mInitialUnitCount; }
   S32 getSpawnTemplateId() const { return mSpawnTemplateId; }
   S32 getAutocastInterval() const { return mAutocastInterval; }
   const std::string& getUnitName() const { return mUnitName; }
   void setUnitName(const std::string& name) { mUnitName = name; }
   const std::string& getPortraitName() const { return mPortraitName; }
   void setPortraitName(const std::string& name) { mPortraitName = name; }
   S32 getUnitValue() const { return mUnitValue; }
   void setUnitValue(S32 value) { mUnitValue = value; }
   S32 getUnitTypeId() const { return mUnitTypeId; }
   void setUnitTypeId(S32 id) { mUnitTypeId = id; }
   MRandomLCG& getRandom() { return mRandom; }
   UnitRing* getAttackRangeRing() const;
   ThaumarchsConnection* getOwningConnection() const;

   // --- images and rings on every unit (squadVisuals.cpp) -------------------------------------------
   // Every unit mounts the image in slot; when one fails, the slot is
   // unmounted from all again and the answer is false. The host then tells
   // every client (retrying for a client that lacks the squad's ghost).
   bool mountImageOnUnits(S32 slot, UnitImageData* data);
   // Every unit unmounts the slot; true when each held an image there, and
   // then the host tells every client.
   bool unmountImageFromUnits(S32 slot);
   // Clients only: the ring entry of that name under every unit, or off.
   void mountRingOnUnits(const std::string& name);
   void unmountRingFromUnits(const std::string& name);
   // The ability's caster (target) image on every unit, in the lowest slot
   // 1..31 free on the first unit, taken off again after the image's time-out.
   void mountCasterImage(GameServer::Ability* ability);
   void mountTargetImage(GameServer::Ability* ability);
   void expireCasterImage(S32 slot);
   void expireTargetImage(S32 slot);
   // What a modifier shows on the units while the squad carries it: its
   // effect name as a unit image and/or a unit ring.
   void applyModifierVisuals(const std::shared_ptr<GameServer::Modifier>& modifier);
   void removeModifierVisuals(const std::shared_ptr<GameServer::Modifier>& modifier);
   // The lowest image slot 1..31 free on the first unit; -1 when none is or
   // without units.
   S32 findFreeImageSlot() const;
   // Whether the first unit shows the image of that name in slot (what a
   // delayed mount for a client must still find to be sent).
   bool showsImage(S32 slot, const std::string& name) const;
   // An image slot of the squad and the id of its pending time-out event
   // (0 without time-out).
   using ImageSlots = std::map<S32, U32>;
   struct ModifierVisual
   {
      S32 slot = 0;
      U32 timeout = 0;
   };
   const ImageSlots& getCasterImageSlots() const { return mCasterImageSlots; }
   const ImageSlots& getTargetImageSlots() const { return mTargetImageSlots; }
   // By modifier id.
   const std::map<S32, ModifierVisual>& getModifierVisuals() const { return mModifierVisuals; }
   // Ring mounts waiting for a client to receive the squad's ghost; at most
   // MaxRingResends at a time.
   static constexpr U32 MaxRingResends = 32;
   U32 getPendingRingResends() const { return mPendingRingResends; }
   void endRingResend();

   // The match of the battle (the game-server link's), or null.
   static GameServer::Match* currentMatch();

   // --- network form and abilities (squadNet.cpp, stormgild/unit/abilities/squadAbilities.cpp) ---
   AbilityList& getAbilityList() { return mAbilityList; }
   const AbilityList& getAbilityList() const { return mAbilityList; }
   // The index of the ability with that id in the list, -1 when none.
   S32 getAbilityIndex(S32 abilityId) const { return mAbilityList.indexOf(abilityId); }
   // Marks 0x8000 on the host.
   void setControllable(bool on);
   const std::string& getDisplayName() const { return mDisplayName; }
   void setDisplayName(const std::string& name) { mDisplayName = name; }
   S32 getDisplayOrder() const { return mDisplayOrder; }
   void setDisplayOrder(S32 order) { mDisplayOrder = order; }
   S32 getSpawnId() const { return mSpawnId; }
   void setSpawnId(S32 id) { mSpawnId = id; }
   S32 getModifierCount() const { return mModifierCount; }
   void setModifierCount(S32 count) { mModifierCount = count; }
   // Client: the path the update shows (the current destination, then
   // the queued ones), which the waypoint marker draws.
   const std::vector<Point3F>& getPathDisplay() const { return mPathDisplay; }

   // --- ability use (stormgild/unit/abilities/squadAbilities.cpp) --------------------------------
   // A use that the squad walks into range to complete; the tick casts it.
   struct PendingCast
   {
      SimObjectPtr<SceneObject> target;
      SimObjectPtr<GameServer::Ability> ability;
      SimObjectPtr<Squad> followUp;
      Point3F point{0.0f, 0.0f, 0.0f};
      SimObjectPtr<SimObject> connection; // who ordered it; kept, never read
   };
   void setPendingCast(GameServer::Ability* ability, SceneObject* target, const Point3F& point,
                       SimObject* connection);
   const PendingCast* getPendingCast() const { return mPendingCast.get(); }
   void dropPendingCast() { mPendingCast.reset(); }
   // The cast of a pending ability at targetSquad / point (the tick's step).
   void castPendingAbility(Squad* targetSquad, const Point3F& point);
   // The caster's side of a use: the trace, the ability projectile, images
   // and the ability sound.
   void onAbilityActivated(GameServer::Ability* ability, Unit* unit);
   // The resolution of a use on this (the target) squad.
   void handleAbility(GameServer::Ability* ability, SceneObject* target, const Point3F& point, Squad* caster);
   // Whether some unit stands, in the horizontal plane, within the ability's
   // range of point (a charge also needs a way that stays inside the map).
   bool abilityInRange(const GameServer::Ability& ability, const Point3F& point) const;
   // Records a use of ability (ready bit cleared, 0x100) and announces it:
   // "onAbilityActivate" on listener, "abilityReady" scheduled on this squad
   // after the reuse time. False when a script deleted this squad or the
   // ability.
   bool recordAbilityUse(GameServer::Ability& ability, Squad* listener);
   bool isTargetedByAbility() const { return mTargetedByAbility; }
   void setTargetedByAbility(bool on) { mTargetedByAbility = on; }
   // The match flow's spawn: modifiers and abilities of the spawn template.
   void applySpawnModifiers(const std::vector<S32>& modifierIds);
   void addAbilities(const std::vector<S32>& abilityIds);

   // --- modifiers and morale (squadStats.cpp, squadTick.cpp) ------------------------------------
   // Mob squads and mob units carry this type bit.
   static constexpr U32 MobObjectType = 0x2000000;
   bool isMob() const { return (getType() & MobObjectType) != 0; }
   // Marks update bits on the host (a client's copy marks nothing).
   void markUpdate(U32 bits) { markHost(bits); }
   // Adds to the morale loss when the squad has morale, then re-tests the
   // morale state.
   void addMoraleLoss(F32 amount);
   bool isMoraleBroken() const { return mMoraleBroken; }
   void regenerateHealth(F32 rate);
   void regenerateMorale();
   // The squad of the nearest living enemy unit strictly within max
   // distance of the commander, or null.
   Squad* findEnemySquadInRange(F32 maxDistance) const;
   // The nearest active bonus objective of another team within max distance.
   SimObject* findClosestBonusObjective(F32 maxDistance) const;
   // Drops the location target (releasing a capture in progress).
   void stopCapture();
   SimObject* getLocationTarget() const { return mLocationTarget; }
   void setLocationTarget(SimObject* location) { mLocationTarget = location; }
   SimObject* getBonusObjectiveTarget() const { return mBonusObjective; }
   void setBonusObjectiveTarget(SimObject* objective);
   const Point3F& getReturnPoint() const { return mReturnPoint; }
   S32 getAggroCounter() const { return mAggroCounter; }
   void setAggroDelay(bool on) { mAggroDelay = on; }
   void setChargeAbility(GameServer::Ability* ability);
   GameServer::Ability* getChargeAbility() const;
   // The ability code's part of the tick: a pending cast (while one is
   // pending the target step is skipped; one whose ability is gone or not
   // castable from the list ends the tick) and the automatic abilities
   // offered every autocast interval + 2 ticks without a pending cast.
   enum class PendingCastStep
   {
      None,    // no pending cast: the target step runs
      Holding, // the target step is skipped, modifiers and autocast follow
      EndTick, // nothing more happens this tick
   };
   bool hasPendingCast() const;
   PendingCastStep tickPendingCast();
   // Offers each ready automatic ability among the first ten, in list
   // order, to autocastAbility; stops at the first one cast.
   void offerAutomaticAbilities();
   // The automatic use of one ability: the casting decision (SquadHooks)
   // picks a target (a teleport a point, where the squad goes at once) and
   // the use is posted as a SquadCastAbility, 500 ms later for a
   // resurrection, 1 ms otherwise. True when a use was started.
   bool autocastAbility(GameServer::Ability& ability);
   void setAutocastInterval(S32 ticks) { mAutocastInterval = ticks; }
   S32 getAutocastCounter() const { return mAutocastCounter; }
   // The data id of the record that spawned a mob squad, -1 without one.
   S32 getSpawnDataId() const { return mSpawnDataId; }
   void setSpawnDataId(S32 id) { mSpawnDataId = id; }
   // Whether the path marker shows (a selected squad with SHIFT held).
   bool isWaypointMarkerVisible() const { return mWaypointMarkerVisible; }
   // Client: the marker that draws the path (none without its flag shape).
   WaypointMarker* getWaypointMarker() const { return mWaypointMarker; }

private:
   void markHost(U32 bits);
   void countEnable(bool on, S32& counter, bool& flag);
   void setSquadValue(F32& field, F32 value);
   // The units' part of a team change: team, connection, targets, Idle.
   void moveUnitsToTeam(S32 team, ThaumarchsConnection* connection);
   void removeFromSelections();
   // The path to point (round the map's boundary when the straight way
   // leaves it), then the walk to its first waypoint.
   void startPath(const Point3F& point, bool attackMove);

   SimObjectPtr<Squad> mTargetSquad;
   Point3F mTargetPosition{0.0f, 0.0f, 0.0f};
   SimObjectPtr<Unit> mCommander;
   bool mControllable = true;
   S32 mAggroCounter = 0;
   SquadStats mStats;
   S32 mPlayerId = -1;
   std::vector<SimObjectPtr<Unit>> mUnits;
   S32 mInitialUnitCount = 0;
   Point3F mCenter{0.0f, 0.0f, 0.0f};
   Point3F mFacing{0.0f, 1.0f, 0.0f};
   bool mMirrored = true;
   bool mCapturing = false;
   bool mRanged = false;
   bool mAttackMove = false;
   SimObjectPtr<SimObject> mOwningConnection;
   bool mAttackEnabled = true;
   bool mAbilitiesEnabled = true;
   bool mMovementEnabled = true;
   bool mInvulnerable = false;
   bool mImmune = false;
   bool mMoraleEnabled = true;
   bool mRemoved = false;
   bool mCharging = false;
   S32 mSpawnId = 0;
   S32 mAutocastCounter = 0;
   S32 mAutocastInterval = 7;
   MRandomLCG mRandom{0};
   S32 mImmunityCounter = 0;
   S32 mAttackDisableCounter = 0;
   S32 mAbilitiesDisableCounter = 0;
   S32 mInvulnerabilityCounter = 0;
   S32 mMovementDisableCounter = 0;
   F32 mHealthRegenTimer = 1.0f;
   F32 mMoraleRegenTimer = 1.0f;
   S32 mRepathCounter = 0;
   S32 mRememberedTeam = 0;
   std::deque<SquadWaypoint> mWaypoints;
   Point3F mAttackMoveDestination{0.0f, 0.0f, 0.0f};
   Point3F mReturnPoint{0.0f, 0.0f, 0.0f};
   F32 mLeashFactor = 0.0f;
   F32 mFormationSpacingFactor = 0.0f;
   F32 mTimeSinceCombat = 100000.0f;
   bool mInCombat = false;
   bool mAggroDelay = false;
   F32 mThreat = 0.0f;
   F32 mLifeSteal = 0.0f;
   F32 mCritical = 0.0f;
   F32 mDodge = 0.0f;
   F32 mMaxMorale = 0.0f;
   F32 mMoraleRegen = 0.0f;
   F32 mMoraleLoss = 0.0f;
   F32 mArmourPiercingMelee = 0.0f;
   F32 mArmourPiercingRanged = 0.0f;
   std::vector<Point3F> mQueuedDestinations;
   S32 mSpawnTemplateId = 0;
   bool mHadUnits = false;
   std::vector<S32> mPendingUnitIndices;
   SimObjectPtr<NetConnection> mPendingConnection;
   std::string mUnitName;
   std::string mDisplayName;
   std::string mPortraitName;
   F32 mScanRange = 0.0f;
   S32 mUnitValue = 0;
   S32 mDisplayOrder = 0;
   S32 mUnitTypeId = 0;
   bool mHoldPosition = false;
   SimObjectPtr<UnitRing> mAttackRangeRing;
   SimObjectPtr<WaypointMarker> mWaypointMarker;
   Point3F mLastDestination{0.0f, 0.0f, 0.0f};

   // --- network form and abilities -----------------------------------------------------------------
   // The parts of the update that only the initial update carries.
   void packInitial(BitStream* stream);
   void unpackInitial(BitStream* stream);
   void packUnitSet(NetConnection* connection, BitStream* stream, U32* remaining);
   void unpackUnitSet(NetConnection* connection, BitStream* stream);
   // Client: members of the last unit set whose ghosts had not arrived when
   // it was read (a ghost-always squad is read before its units), joined as
   // their ghosts come.
   void joinPendingUnits();
   // Client: takes in a unit of the set read (its ghost names this squad).
   void joinUnit(Unit* unit);
   void packPath(BitStream* stream) const;
   void unpackPath(BitStream* stream);
   AbilityList mAbilityList{this};
   S32 mModifierCount = 0;
   std::vector<Point3F> mPathDisplay;
   std::unique_ptr<PendingCast> mPendingCast;
   bool mTargetedByAbility = false;
   // handleAbility's effects by kind; true when the final step (the
   // modifiers on the target unit's squad) is to be skipped.
   bool resolveAbilityKind(GameServer::Ability& ability, SceneObject* target, const Point3F& point,
                           Squad* caster);
   void dispelOne(const GameServer::Ability& ability);
   void giveAbilityThreat(GameServer::Ability& ability, Squad* caster);
   // An automatic teleport: the squad goes to point at once and the use is
   // recorded and announced.
   void teleportAutocast(GameServer::Ability& ability, const Point3F& point, Unit* unit);
   bool applyAreaAbility(GameServer::Ability& ability, const Point3F& point, Squad* caster);
   void applyAuraAbility(GameServer::Ability& ability, Squad* caster);
   void startCharge(GameServer::Ability& ability, Unit* unit);

   // --- images and rings ---
   // Mounts the image in a free slot and, when it has a time-out, schedules
   // its expiry; the slot, or -1 when nothing was mounted.
   S32 mountTimedImage(UnitImageData* data, bool targetImage, U32* timeout);
   void mountAbilityImage(const std::string& name, bool targetImage);
   void expireImage(S32 slot, bool targetImage);
   // Host: the ring mount for every client, a resend for those that lack
   // the squad's ghost.
   void sendModifierRing(const std::shared_ptr<GameServer::Modifier>& modifier);
   ImageSlots mCasterImageSlots;
   ImageSlots mTargetImageSlots;
   std::map<S32, ModifierVisual> mModifierVisuals;
   U32 mPendingRingResends = 0;

   // --- modifiers, morale and the tick ---
   bool mMoraleBroken = false;
   SimObjectPtr<SimObject> mLocationTarget;
   SimObjectPtr<SimObject> mBonusObjective;
   SimObjectPtr<SimObject> mChargeAbility;
   S32 mStepSoundCountdown = 0;
   bool mWaypointMarkerVisible = false;
   S32 mSpawnDataId = -1;
   U32 mStepSoundHandle = 0;
   // The tick's steps.
   void tickClient();
   void tickCombatTimer();
   void tickRegeneration(bool anyAttacking);
   void tickWaypoints();
   void tickOrderQueue();
   void tickTargets();
   void tickAutocast();
   void tickBonusObjective();
   void tickTargetSquad();
   void tickCommanderOnly();
};
} // namespace Thaumarchs
