// The squad's tick (Squad::simulateTick), once per 32-ms tick on the host
// and on every client. Every client keeps the commander, plays the
// footsteps and shows the attack-range ring (ALT) and the waypoint marker
// (SHIFT) of a selected squad. The host keeps the centre, the combat timer,
// regeneration, the waypoints and the order queue, a pending cast, the
// target (a bonus objective, a squad to chase or to give up, a scan for a
// new one), the modifiers and the automatic abilities.
//
// The slow work runs at reduced rates: re-paths every 32 ticks, scans every
// 12 (128 after a chase was given up), regeneration once a second.
// Everything a step calls may run scripts that delete this squad: the tick
// holds itself by a safe pointer and stops when it is gone.
#include "stormgild/unit/squad/squad.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/body/unitRing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Thaumarchs
{
namespace
{
constexpr F32 TickSeconds = 0.032f;
// In combat until this long after the last blow.
constexpr F32 CombatSeconds = 2.0f;
// Chases and pending casts re-path every this many ticks.
constexpr S32 RepathTicks = 32;
// Idle squads scan for targets every this many ticks, or this many after
// giving up a chase.
constexpr S32 ScanTicks = 12;
// At 0.032 s a tick, 12 ticks are 0.384 s and 128 are 4.096 s.
constexpr S32 DelayedScanTicks = 128;
// A protection location is joined from within this squared distance.
constexpr F32 ProtectionDistanceSquared = 196.0f;
constexpr S32 StepSoundTicks = 12;

// The named modifiers of the match data the tick applies.
constexpr const char* RoutModifierName = "RoutModifierId";
constexpr const char* ChargeModifierName = "ChargeModifierId";

// The share of the maximum morale a broken squad must win back: the first
// tuning value of the match settings.
F32 moraleRecoveryShare(const GameServer::MatchSettings& settings)
{
   return settings.mTuning[0];
}

// Tells whether a return point is set: a component counts as zero within 0.01, so (0.005, 0, 0)
// passes and (0.02, 0, 0), whose square is 0.0004, does not.
bool zeroVector(const Point3F& v)
{
   return v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f;
}

bool heldKey(U8 bits)
{
   return (Input::getHeldModifiers() & bits) != 0;
}

// Null and objects that are no ShapeBase fail the cast and count as not living.
bool livingShape(SimObject* object)
{
   auto* shape = dynamic_cast<ShapeBase*>(object);
   return shape && shape->getDamageState() == ShapeBase::Enabled;
}
} // namespace

void Squad::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   SimObjectPtr<Squad> self(this);
   if (isGhost())
      joinPendingUnits();

   // 1. An empty squad leaves the battle view once and then idles.
   if (!hasUnits())
   {
      if (mRemoved)
         return;
      if (mLocationTarget)
         stopCapture();
      mCommander = nullptr;
      // A squad still waiting for its first units is empty too. It must not be marked removed, or
      // the early return above would hold for it from then on.
      if (mHadUnits)
      {
         if (isGhost())
         {
            // Either script call may delete the squad, hence a check after both before a member is
            // written.
            Con::evaluatef("PlayGui.removeSquad( %d );", getId());
            if (!self)
               return;
            Con::evaluatef("GroupManager::removeSquad( %d );", getId());
            if (!self)
               return;
         }
         mRemoved = true;
      }
      if (isGhost())
         if (UnitRing* ring = mAttackRangeRing)
         {
            ring->deleteObject();
            mAttackRangeRing = nullptr;
         }
      return;
   }

   // 2. - 4. Commander, unit indices, whether any unit fights.
   updateCommander();
   // Dead units still take an index, so the numbering has no gaps, but a dead unit left in the
   // attack state does not count as fighting.
   bool anyAttacking = false;
   S32 index = 0;
   forEachUnit(
      [&](Unit* unit)
      {
         unit->setSquadIndex(index++);
         anyAttacking = anyAttacking || (!unit->isDead() && unit->getState() == UnitStateAttack);
      });

   // 5. A client only shows.
   if (isGhost())
   {
      // tickClient uses the commander without a null check, so this test is its precondition.
      if (getCommander())
         tickClient();
      return;
   }

   // 6. - 10.
   calcCenter();
   tickCombatTimer();
   tickRegeneration(anyAttacking);
   if (!self)
      return;
   tickWaypoints();
   tickOrderQueue();
   if (!self)
      return;

   // 11. - 12. A pending cast holds the target step back; one that can no
   // longer be cast ends the tick.
   const PendingCastStep casting = tickPendingCast();
   // A result other than None and EndTick skips just the targets; modifiers still tick, and
   // tickAutocast makes its own test for a pending cast.
   if (!self || casting == PendingCastStep::EndTick)
      return;
   if (casting == PendingCastStep::None)
   {
      tickTargets();
      if (!self)
         return;
   }

   // 13. - 14.
   mStats.tickModifiers();
   if (!self)
      return;
   tickAutocast();
}

// --- the client's part -------------------------------------------------------------------------------

void Squad::tickClient()
{
   Unit* commander = getCommander();
   const S32 state = commander->getState();
   const bool moving = state == UnitStateAttackMove || state == UnitStateMove;
   if (mStepSoundCountdown > 0)
      --mStepSoundCountdown;
   // A new step needs both the countdown at 0 and the previous sound finished, so long sounds do
   // not overlap. The countdown also runs while the squad stands, so a squad that sets off after a
   // pause is heard at once.
   if (mStepSoundCountdown == 0 && moving && (mStepSoundHandle == 0 || !alxIsPlaying(mStepSoundHandle)))
   {
      std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
      mStepSoundHandle = sounds ? sounds->playLinkSound(mUnitName, "step", &commander->getTransform()) : 0;
      mStepSoundCountdown = StepSoundTicks;
   }

   SquadHooks& hooks = SquadHooks::get();
   const bool viewShown = hooks.isBattleViewShown();
   const bool selected = viewShown && hooks.isSelected(*this);
   if (UnitRing* ring = mAttackRangeRing)
   {
      std::shared_ptr<GameServer::Modifier> aura = mStats.getAuraModifier();
      if (aura && selected && heldKey(SI_ALT))
      {
         // A client leaves simulateTick before the host's calcCenter, so the centre is worked out
         // here, when the ring needs it.
         calcCenter(true);
         ring->setPosition(mCenter);
         ring->setOwnerRadius(aura->getAuraRadius());
         ring->setVisible(true);
      }
      else
         ring->setVisible(false);
   }
   // The marker shows the path: the last destination, then the queue.
   const bool shift = heldKey(SI_SHIFT);
   // The + 1 below counts the last destination: one queued point makes 2, enough for a path, while
   // an empty queue makes 1 and falls through to hiding the marker.
   if (viewShown && moving)
      mWaypointMarkerVisible = selected && shift;
   else if (mQueuedDestinations.size() + 1 >= 2 && shift)
      mWaypointMarkerVisible = true;
   else
   {
      if (state == UnitStateAttack)
         mQueuedDestinations.clear();
      if (state == UnitStateAttack && mWaypointMarker)
         mWaypointMarker->clearFlags();
      mWaypointMarkerVisible = false;
   }
   if (mWaypointMarker)
      mWaypointMarker->setVisible(mWaypointMarkerVisible);
}

// --- the host's steps ------------------------------------------------------------------------------------

void Squad::tickCombatTimer()
{
   // The timer keeps rising after combat has ended, because tickRegeneration compares it with a
   // delay that may be longer than 2 s. Counted from 0, combat ends on the 63rd tick (2.016 s),
   // and clearing mInCombat makes the mask go out once per fight.
   mTimeSinceCombat += TickSeconds;
   if (mInCombat && mTimeSinceCombat > CombatSeconds)
   {
      mInCombat = false;
      markHost(CombatClearedMask);
   }
}

void Squad::tickRegeneration(bool anyAttacking)
{
   GameServer::Match* match = currentMatch();
   if (!match)
      return;
   // Single player asks for no fighting unit and no mob in battle with threat on this squad.
   // Otherwise a positive mRegenDelay asks for that many seconds since combat and ignores
   // anyAttacking; a delay of 0 or less falls back to anyAttacking.
   bool allowed;
   if (match->isSinglePlayer())
   {
      allowed = !anyAttacking;
      if (allowed)
         MobSquad::forEachMobInBattle([&](MobSquad& mob) { allowed = allowed && !mob.hasThreat(this); });
   }
   else if (match->mRegenDelay > 0.0f)
      allowed = mTimeSinceCombat >= match->mRegenDelay;
   else
      allowed = !anyAttacking;
   if (!allowed || isMob())
      return;
   // The morale step can end or start a rout, whose modifier work may delete the squad before the
   // health step. Both steps count their own timers, which therefore stand still in ticks where
   // regeneration is not allowed.
   SimObjectPtr<Squad> self(this);
   regenerateMorale();
   if (self)
      regenerateHealth(match->mRegenRate);
}

void Squad::tickWaypoints()
{
   if (mWaypoints.empty())
      return;
   const std::vector<Unit*> units = getUnits();
   // The next waypoint waits for the whole squad to be idle, unlike the order queue, which one
   // idle unit sets going.
   if (allUnitsInState(UnitStateIdle))
   {
      advanceWaypoint();
      return;
   }
   const Point3F destination = mWaypoints.front().position;
   // One unit whose straight line to the waypoint meets the boundary keeps the whole squad on its
   // present path. Without a boundary graph nothing is tested and the squad goes direct.
   if (const MapBoundary* graph = MapBoundary::get())
      for (Unit* unit : units)
         if (graph->intersectsMap(unit->getPosition(), destination))
            return;
   Con::errorf("Clear way to target");
   moveDirect(destination, mAttackMove);
}

void Squad::tickOrderQueue()
{
   if (mQueuedDestinations.empty() || !hasUnitInState(UnitStateIdle))
      return;
   const Point3F point = mQueuedDestinations.front();
   mQueuedDestinations.erase(mQueuedDestinations.begin());
   // A point where the squad is already going is done: dropped, so that it
   // does not hold back the points queued behind it.
   if (point == mLastDestination)
   {
      // One point is handled per tick: with A, A, B queued and A the last destination, two ticks
      // drop the As and the third moves to B, given an idle unit in each.
      markHost(PathMask);
      return;
   }
   // moveTo clears the queue when asked: keep it.
   std::vector<Point3F> rest = mQueuedDestinations;
   moveTo(point, true, false);
   mQueuedDestinations = rest;
}

void Squad::tickAutocast()
{
   if (hasPendingCast())
      return;
   // The old value is compared, then raised: with an interval of 10 the values 0 to 10 fail and 11
   // passes, so abilities are offered on the 12th tick. Ticks with a pending cast do not count.
   if (mAutocastCounter++ > mAutocastInterval)
   {
      mAutocastCounter = 0;
      offerAutomaticAbilities();
   }
}

void Squad::tickTargets()
{
   // One kind of target is handled per tick, and a bonus objective goes before a target squad. The
   // scan for new targets runs only when neither is set.
   if (mBonusObjective)
      tickBonusObjective();
   else if (mTargetSquad)
      tickTargetSquad();
   else if (getCommander())
      tickCommanderOnly();
}

void Squad::tickBonusObjective()
{
   SimObject* objective = mBonusObjective;
   // A deleted objective reads as null here and ends the same way as one that is no longer
   // enabled.
   if (!livingShape(objective))
   {
      Con::errorf("Bo Target is Null");
      setBonusObjectiveTarget(nullptr);
      if (zeroVector(mReturnPoint))
         moveTo(mCenter + Point3F(1.0f, 1.0f, 0.0f), false, true);
      else
         resumeAttackMove();
      return;
   }
   const std::vector<Unit*> units = getUnits();
   // The middle entry stands for the squad: index 2 of 5 units. The list must not be empty;
   // simulateTick turns empty squads away. The distance is compared squared, so 196 means nearer
   // than 14 units. A refused join is tried again next tick.
   const Point3F middle = units[units.size() / 2]->getPosition();
   const Point3F at = static_cast<SceneObject*>(objective)->getPosition();
   if ((at - middle).lenSquared() < ProtectionDistanceSquared &&
       SquadHooks::get().joinProtection(objective, units.front()->getTeam(), *this))
      setBonusObjectiveTarget(nullptr);
}

void Squad::tickTargetSquad()
{
   Squad* target = mTargetSquad;
   Unit* commander = getCommander();
   Unit* theirCommander = target->getCommander();
   // Teams can be compared only through both commanders; if one is missing, the target still
   // counts as hostile.
   const bool friendly = commander && theirCommander && commander->getTeam() == theirCommander->getTeam();
   SimObjectPtr<Squad> self(this);

   if (!target->hasLivingUnit() || friendly)
   {
      // A squad without a return point is ordered to a spot just beside its centre. One with a
      // return point takes another enemy only if that enemy is also near the return point: with
      // scan range 20 and leash factor 2, less than 40 away. Otherwise it resumes its path, so a
      // chain of targets cannot draw it ever further off.
      if (zeroVector(mReturnPoint))
         moveTo(mCenter + Point3F(1.0f, 1.0f, 0.0f), false, true);
      else if (Squad* other = findEnemySquadInRange(mScanRange);
               other && (other->getCenter() - mReturnPoint).len() < mLeashFactor * mScanRange)
      {
         setTarget(other);
         moveDirect(other->getCenter(), true);
      }
      else
      {
         Con::errorf("Return to path");
         resumeAttackMove();
      }
      // The orders above may run scripts that delete the squad, and disableCharging writes its
      // members.
      if (self)
         disableCharging();
      return;
   }

   // The chase re-paths every 32 ticks while no unit fights.
   if (!hasUnitInState(UnitStateAttack) && ++mRepathCounter >= RepathTicks)
   {
      // The && skips the increment while a unit fights, so the 32 ticks (about 1 s) count chasing
      // ticks only, not elapsed time.
      mRepathCounter = 0;
      Point3F destination = target->getCenter();
      if (!zeroVector(mReturnPoint))
      {
         // The leash holds only for a chase with a return point. It is measured from the squad to
         // its target: with scan range 20 and factor 2, a target more than 40 away is given up.
         if ((mCenter - target->getCenter()).len() > mLeashFactor * mScanRange)
         {
            resumeAttackMove();
            return;
         }
         // A holding squad drops the chase at its first re-path. Waypoints and queue must go too:
         // the units are set idle here, and tickWaypoints or tickOrderQueue would send idle units
         // off again on the next tick.
         if (mHoldPosition)
         {
            clearWaypoints();
            setTarget(nullptr);
            for (Unit* unit : getUnits())
            {
               unit->clearTargets();
               unit->setState(UnitStateIdle);
            }
            mAttackMove = false;
            mQueuedDestinations.clear();
            return;
         }
      }
      moveDirect(destination, true);
      // The melee turn below clears mRanged; the next re-path sets it again from the commander's
      // ranged distance.
      mRanged = commander && commander->getRangedDistance() > 0.0f;
      return;
   }

   if (!mRanged)
      return;
   // A ranged squad turns on the melee squad that attacks it.
   Squad* previous = nullptr;
   // Neighbouring roster entries of one squad are tested once, by its first unit. A squad whose
   // units lie apart in the roster is just tested again, which changes nothing.
   for (Unit* unit : BattleRoster::get(false).getUnits())
   {
      Squad* squad = unit->getSquad();
      if (!squad || squad == previous)
      {
         previous = squad;
         continue;
      }
      previous = squad;
      Unit* theirs = squad->getCommander();
      if (squad->getTargetSquad() == this && !squad->isRanged() && theirs && theirs->getState() == UnitStateAttack)
      {
         if (mTargetSquad != squad)
            attackSquad(squad);
         mRanged = false;
         break;
      }
   }
   // attackSquad may have deleted this squad or changed its target, so both are read again. What
   // remains is a duel of two ranged squads aiming at each other.
   if (!self || !(target = mTargetSquad) || target->getTargetSquad() != this || !target->isRanged())
      return;
   // One pair close enough turns the whole squad to melee: with a scaled radius of 1 and a melee
   // distance of 2, positions less than 3 apart.
   for (Unit* theirs : target->getUnits())
      for (Unit* mine : getUnits())
         if ((theirs->getPosition() - mine->getPosition()).len() < mine->getScaledRadius() + mine->getMeleeDistance())
         {
            moveDirect(target->getCenter(), true);
            mRanged = false;
            return;
         }
}

void Squad::tickCommanderOnly()
{
   disableCharging();
   Unit* commander = getCommander();
   if (!commander)
      return;
   mRanged = commander->getRangedDistance() > 0.0f;
   const S32 state = commander->getState();
   // A squad on a plain move does not look for enemies, and its scan counter stands still
   // meanwhile.
   if (!((mWaypoints.empty() && state == UnitStateIdle) || state == UnitStateAttackMove))
      return;
   if (++mAggroCounter < (mAggroDelay ? DelayedScanTicks : ScanTicks))
      return;
   // The long wait applies once: after it the scans return to the 12-tick rate.
   if (mAggroDelay)
   {
      mAggroDelay = false;
      Con::errorf("Aggro delay off");
   }
   mAggroCounter = 0;
   scanForTargets();
}

void Squad::scanForTargets()
{
   if (Squad* enemy = findEnemySquadInRange(mScanRange))
   {
      setTarget(enemy);
      moveDirect(enemy->getCenter(), true);
      // The place where the squad turned off becomes its return point, which puts the chase under
      // the leash and hold rules of tickTargetSquad. Enemies go before objectives, which are
      // searched only when no enemy is in range.
      mReturnPoint = mCenter;
      return;
   }
   if (SimObject* objective = findClosestBonusObjective(mScanRange))
   {
      Con::errorf("Bonus Objective Scanned and Found");
      moveDirect(static_cast<SceneObject*>(objective)->getPosition(), false);
      mReturnPoint = mCenter;
      setBonusObjectiveTarget(objective);
   }
}

// --- searches ----------------------------------------------------------------------------------------------

Squad* Squad::findEnemySquadInRange(F32 maxDistance) const
{
   Unit* commander = getCommander();
   if (!commander)
      return nullptr;
   const Point3F from = commander->getPosition();
   const S32 team = commander->getTeam();
   // Starting from the limit with a strict comparison leaves out a unit exactly at maxDistance and
   // keeps the first of two equally near. The nearest living unit decides, not the nearest squad
   // centre.
   F32 best = maxDistance;
   Unit* nearest = nullptr;
   for (Unit* unit : BattleRoster::get(false).getUnits())
   {
      if (unit->getTeam() == team || unit->isDead())
         continue;
      const F32 distance = (unit->getPosition() - from).len();
      if (distance < best)
      {
         best = distance;
         nearest = unit;
      }
   }
   return nearest ? nearest->getSquad() : nullptr;
}

SimObject* Squad::findClosestBonusObjective(F32 maxDistance) const
{
   Unit* commander = getCommander();
   if (!commander)
      return nullptr;
   SquadHooks& hooks = SquadHooks::get();
   const Point3F from = commander->getPosition();
   F32 best = maxDistance;
   SimObject* nearest = nullptr;
   for (SimObject* objective : hooks.getBonusObjectives())
   {
      auto* placed = dynamic_cast<SceneObject*>(objective);
      // An objective of no team passes as well; just those of the commander's own team are left
      // out.
      if (!placed || !hooks.isObjectiveActive(objective) || hooks.getObjectiveTeam(objective) == commander->getTeam())
         continue;
      const F32 distance = (placed->getPosition() - from).len();
      if (distance < best)
      {
         best = distance;
         nearest = objective;
      }
   }
   return nearest;
}

// --- orders of the tick's own ------------------------------------------------------------------------------

void Squad::setBonusObjectiveTarget(SimObject* objective)
{
   mBonusObjective = objective;
   markHost(BonusObjectiveMask);
}

void Squad::stopCapture()
{
   if (!mLocationTarget)
      return;
   // The flag is cleared before the hook runs, so a nested call does not report the stop twice.
   // The location is cleared last because the hook needs it. A squad that was only on its way
   // there simply forgets it.
   if (mCapturing)
   {
      mCapturing = false;
      SquadHooks::get().stopCapture(mLocationTarget, *this);
   }
   mLocationTarget = nullptr;
}

void Squad::setChargeAbility(GameServer::Ability* ability)
{
   mChargeAbility = ability;
}

GameServer::Ability* Squad::getChargeAbility() const
{
   // The cast relies on setChargeAbility, which accepts nothing but an Ability.
   return static_cast<GameServer::Ability*>(mChargeAbility.getObject());
}

void Squad::disableCharging()
{
   // tickCommanderOnly calls this in each tick without a target; the early return keeps it from
   // switching attack and abilities on again every time.
   if (!mCharging && !mChargeAbility)
      return;
   Con::printf("disableCharging()");
   enableAttack(true);
   mCharging = false;
   enableAbilities(true);
   if (GameServer::Match* match = currentMatch())
   {
      // The charge is taken away together with its effects; a plain removeModifier would leave its
      // counters and scale in place.
      if (std::shared_ptr<GameServer::Modifier> charge = match->getModifierByName(ChargeModifierName))
         mStats.removeModifierWithEffects(charge);
      markHost(ModifiersMask);
   }
   mChargeAbility = nullptr;
}

// --- regeneration and morale -------------------------------------------------------------------------------

void Squad::regenerateHealth(F32 rate)
{
   mHealthRegenTimer -= TickSeconds;
   if (mHealthRegenTimer > 0.0f)
      return;
   // Whole points only: a rate of 0.05 on 250 base hit points gives 12.5, cut to 12, and a product
   // below 1 heals nothing. A damage level of 30.7 is cut to 30 and becomes 18.
   const S32 heal = S32(rate * mStats.getBaseStats().getHitPoints());
   for (Unit* unit : getUnits())
      if (!unit->isDead() && unit->getDamageLevel() > 0.0f)
         unit->setDamageLevel(F32(S32(unit->getDamageLevel()) - heal));
   // From 1.0 the timer passes zero on the 32nd allowed tick, so a step comes about every 1.02 s.
   mHealthRegenTimer = 1.0f;
}

void Squad::regenerateMorale()
{
   mMoraleRegenTimer -= TickSeconds;
   if (mMoraleRegenTimer > 0.0f)
      return;
   mMoraleRegenTimer = 1.0f;
   if (!mMoraleEnabled || mMoraleLoss <= 0.0f)
      return;
   const F32 before = mMoraleLoss;
   // mMoraleRegen is a share of the maximum: with a maximum of 100 and 0.05, a loss of 40 falls to
   // 35. The comparison below saves an update when nothing changed, as with a share of 0.
   mMoraleLoss = std::clamp(mMoraleLoss - mMaxMorale * mMoraleRegen, 0.0f, mMaxMorale);
   updateMoraleState();
   if (std::fabs(mMoraleLoss - before) > 1e-6f)
      markHost(MoraleMask);
}

void Squad::addMoraleLoss(F32 amount)
{
   if (!mMoraleEnabled)
      return;
   mMoraleLoss += amount;
   updateMoraleState();
   markHost(MoraleMask);
}

void Squad::updateMoraleState()
{
   GameServer::Match* match = currentMatch();
   if (!mMoraleEnabled || !match || !match->getSettings())
      return;
   std::shared_ptr<GameServer::Modifier> rout = match->getModifierByName(RoutModifierName);
   // Breaking and recovering have separate limits, so the state does not flicker. With a maximum
   // of 100 and a recovery share of 0.3 the squad breaks at a loss of 100 and recovers at 70; in
   // between it keeps its state. A maximum of 0 breaks at once.
   if (mMaxMorale <= mMoraleLoss)
   {
      mMoraleLoss = mMaxMorale;
      if (mMoraleBroken)
         return;
      // Set before addModifier, whose effects can change morale and lead back here; the nested
      // call then returns instead of adding the rout again.
      mMoraleBroken = true;
      if (rout)
      {
         SimObjectPtr<Squad> self(this);
         mStats.addModifier(rout, nullptr, nullptr, false);
         if (!self)
            return;
         markHost(ModifiersMask);
      }
   }
   else if (mMoraleLoss <= mMaxMorale * (1.0f - moraleRecoveryShare(*match->getSettings())))
   {
      // This stands before the test for a broken squad so that an unbroken one is also kept from a
      // negative loss.
      if (mMoraleLoss < 0.0f)
         mMoraleLoss = 0.0f;
      if (!mMoraleBroken)
         return;
      mMoraleBroken = false;
      if (rout)
      {
         // The rout's lasting effects (its disables) go with it.
         mStats.removeModifierWithEffects(rout);
         markHost(ModifiersMask);
      }
   }
}

// --- script ---------------------------------------------------------------------------------------------------

ConsoleMethod(Squad, setSLTarget, void, 3, 3, "")
{
   SquadHooks& hooks = SquadHooks::get();
   // argv[0] is the method name and argv[1] the object, so argv[2] is the first script argument.
   auto* location = dynamic_cast<SceneObject*>(hooks.findStrategicLocation(argv[2]));
   if (!location || location == object->getLocationTarget() || object->getUnits().empty())
      return;
   if (hooks.isCapturedBySameTeam(location, *object))
   {
      Con::errorf("Object is already being captured by this team");
      return;
   }
   // The move order may run scripts that delete the location, so it is stored as target only if it
   // still exists.
   SimObjectPtr<SceneObject> held(location);
   object->moveTo(location->getPosition(), false, true);
   if (held)
      object->setLocationTarget(held);
}

ConsoleMethod(Squad, stopCapture, void, 2, 2, "")
{
   object->stopCapture();
}

ConsoleMethod(Squad, setBOTarget, void, 3, 3, "")
{
   // atoi turns text that is no number into 0, which is then looked up like another id.
   auto* objective = dynamic_cast<SceneObject*>(SquadHooks::get().findBonusObjective(std::atoi(argv[2])));
   if (!objective)
      return;
   SimObjectPtr<SceneObject> held(objective);
   object->moveTo(objective->getPosition(), false, true);
   if (held)
      object->setBonusObjectiveTarget(held);
}
} // namespace Thaumarchs
