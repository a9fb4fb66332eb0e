// Thaumarchs::MobSquad: the threat list and the mob's part of the tick.
// The mob's "position" is its centre, which the squad's tick keeps on the
// host; its post is the centre of its first tick with units.
#include "stormgild/unit/squad/mobSquad.h"

#include "console/console.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"
#include "stormgild/unit/squad/mobSquadOrder.h"
#include "stormgild/utility/fileLogging.h"
#include "stormgild/utility/settingsManager.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(MobSquad);

const char* MobSquad::nameOf(const SimObject* object)
{
   const char* name = object ? object->getName() : nullptr;
   return name ? name : "";
}

S32 MobSquad::teamOf(const Squad* squad)
{
   const Unit* commander = squad ? squad->getCommander() : nullptr;
   return commander ? commander->getTeam() : -1;
}

bool MobSquad::hasUnits(const Squad* squad)
{
   return squad && squad->getUnitCount() > 0;
}
namespace
{
// The threat scan runs when the counter was above this (every 12th tick).
constexpr S32 ScanEvery = 10;
// Home is reached within this squared distance.
constexpr F32 HomeReachedSquared = 25.0f;
constexpr U32 FasterFactor = 6;
constexpr U32 SlowerFactor = 5;
constexpr const char* AntiKiteModifierName = "AntiKiteModifierId";

// The format must take a name and an id for each of the two squads, in that order. A null other
// prints as an empty name and 0.
void aggroLine(const char* format, const MobSquad& self, const Squad* other)
{
   Con::errorfWithCategory(S32(TraceCategory::Aggro), format, MobSquad::nameOf(&self), self.getId(), MobSquad::nameOf(other),
                           other ? other->getId() : 0);
}
} // namespace

MobSquad::MobSquad(const std::string& unitName, S32 initialUnitCount, S32 spawnTemplateId)
   : Squad(unitName, initialUnitCount, spawnTemplateId)
{
   mTypeMask |= MobObjectType;
   // A factor of 1 leaves the value it multiplies unchanged until a behaviour or script sets
   // another.
   mThreatFactors.fill(1.0f);
   setAutocastInterval(AutocastTicks);
   restartRoamTimer();
}

MobSquad::~MobSquad()
{
   clearOrders();
   mThreats.clear();
   mThreatTarget = nullptr;
}

bool MobSquad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isGhost())
      return true;
   if (!mAbilitySet)
   {
      // The set is kept only once registered; on failure it is freed and mAbilitySet stays null.
      auto* set = new SimSet;
      if (set->registerObject())
         mAbilitySet = set;
      else
         delete set;
   }
   runIsActivated();
   return true;
}

void MobSquad::onRemove()
{
   // The ability set's members go with it: the scripts put them there for
   // this squad. A member's own removal script may delete the set too.
   SimObjectPtr<SimSet> set = isGhost() ? nullptr : mAbilitySet.getObject();
   // Cleared before anything is deleted, so a script run by the deletions gets null from
   // getAbilitySet instead of a set being torn down.
   mAbilitySet = nullptr;
   // Deleting a member takes it out of the set, which would upset a loop over the set itself. The
   // safe pointers also cover a member whose script deletes another.
   std::vector<SimObjectPtr<SimObject>> members;
   if (set)
      for (SimObject* member : *set)
         members.emplace_back(member);
   for (SimObjectPtr<SimObject>& member : members)
      if (member)
         member->deleteObject();
   if (set)
      set->deleteObject();
   Parent::onRemove();
}

// --- tick ---------------------------------------------------------------------------------------------------

void MobSquad::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<MobSquad> self(this);
   Parent::simulateTick(move);
   if (!self)
      return;
   if (isGhost())
   {
      tickGhost();
      return;
   }
   // Leaving here also stops the timed states, so passive and flee times stand still while the AI
   // is off or the squad is empty.
   if (getUnits().empty() || !mAiActive)
      return;
   if (!mPostRecorded)
      setPost(getCenter());
   if (std::shared_ptr<MobSquadOrder> order = mCurrentOrder)
   {
      order->update();
      if (!self)
         return;
   }
   if (!mPassive)
   {
      updateThreats();
      if (!self)
         return;
   }
   if (mReturningHome)
   {
      // The squared distance saves a root: 25 means 5 units. A centre (3,4,0) away gives exactly
      // 25 and keeps walking, while (3,3,0) gives 18 and has arrived. Clearing mHomeRecorded lets
      // the next fight record a new home.
      if ((getCenter() - mHome).lenSquared() < HomeReachedSquared && !getThreatTarget())
      {
         mReturningHome = false;
         mHomeRecorded = false;
         mThreats.clear();
         if (std::shared_ptr<MobSquadOrder> order = mCurrentOrder)
            order->lostThreat();
      }
   }
   else if (!mFleeing)
      tickThreatScan();
   if (!self)
      return;
   // Health returns only to a squad wholly at rest: no attack or threat target, an empty list, and
   // every unit idle.
   if (mRegenRate > 0.0f && !getTargetSquad() && !getThreatTarget() && mThreats.empty() && !mPassive && !mFleeing &&
       allUnitsInState(UnitStateIdle))
      regenerateHealth(mRegenRate);
   tickTimedStates();
}

void MobSquad::tickTimedStates()
{
   // The time runs down only while passive, thanks to the order of the test. One second takes 32
   // ticks, since 31 ticks make only 0.992.
   if (mPassive && (mPassiveTime -= TickSeconds) <= 0.0f)
   {
      Con::printf("Ignore player time has dropped to zero");
      mPassive = false;
   }
   // The health check runs about once a second, the first time on the first tick that gets here.
   // Recovery above mHelpHealth allows another call for help.
   if ((mHelpCheckTimer -= TickSeconds) < 0.0f)
   {
      if (mHelpCalled && getHealthFraction() > mHelpHealth)
         mHelpCalled = false;
      mHelpCheckTimer = 1.0f;
   }
   if (!mFleeing)
   {
      // With the default decay of 0.5 a tick removes 0.016, so one hit is forgotten in about two
      // seconds.
      mHitCounter = std::max(mHitCounter - mHitDecay * TickSeconds, 0.0f);
      return;
   }
   // A flight from melee hits counts its time in the hit counter.
   if (mFleeTime <= 0.0f)
   {
      // Here the counter holds seconds and falls at full speed, without mHitDecay: 2.0 ends the
      // flight after about 63 ticks.
      if ((mHitCounter -= TickSeconds) <= 0.0f)
      {
         mHitCounter = 0.0f;
         mFleeing = false;
      }
      return;
   }
   if ((mFleeTime -= TickSeconds) <= 0.0f)
   {
      mFleeTime = 0.0f;
      mFleeing = false;
      Con::errorf("Disable fleeing for mob %d", getId());
   }
}

void MobSquad::tickGhost()
{
   // One unit in another state, such as fighting, holds the countdown where it is; it resumes when
   // all are idle or moving.
   for (Unit* unit : getUnits())
      if (unit->getState() != UnitStateIdle && unit->getState() != UnitStateMove)
         return;
   if (--mRoamTimer > 0)
      return;
   playRoamingSound();
   restartRoamTimer();
}

void MobSquad::restartRoamTimer()
{
   // The remainder is 0 to 469, so the wait is 156 to 625 ticks, about 5 to 20 seconds at 0.032 a
   // tick.
   mRoamTimer = S32(mRoamRandom.nextRaw() % 470) + 156;
}

void MobSquad::playRoamingSound()
{
   if (Unit* commander = getCommander())
      SoundManager::getInstance()->playLinkSound(getUnitName(), "roaming", &commander->getTransform());
}

void MobSquad::tickThreatScan()
{
   // The test sees the value before the increment: calls 1 to 11 see 0 to 10 and leave, the 12th
   // sees 11 and scans.
   if (mScanCounter++ <= ScanEvery)
      return;
   mScanCounter = 0;
   // Pruning comes first so that entries of deleted squads do not make the list look occupied and
   // hold back the scan.
   pruneThreats();
   // A squad's attack target is always a squad, never a building.
   if (mThreats.empty())
      scanForThreats();
}

void MobSquad::scanForTargets()
{
   if (!mAiActive)
      Parent::scanForTargets();
}

void MobSquad::scanForThreats()
{
   if (mPassive)
      return;
   const S32 team = teamOf(this);
   UnitRangeQuery query(getCenter(), getScanRange());
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   // The squads found, once per unit in range, so that a squad with more
   // units near weighs more.
   std::vector<SimObjectPtr<Squad>> sources;
   while (SceneObject* found = query.next())
   {
      auto* unit = (found->getType() & Unit::UnitObjectType) ? dynamic_cast<Unit*>(found) : nullptr;
      Squad* squad = unit ? unit->getSquad() : nullptr;
      // A mob of EveryoneHostileTeam also counts squads of its own team, but never itself.
      if (squad && squad != this && (unit->getTeam() != team || team == EveryoneHostileTeam))
         sources.emplace_back(squad);
   }
   // Threat is added only after the search is done, since adding it can run scripts that delete
   // this squad or a source. A squad with three units in range appears three times and gains its
   // threat three times.
   SimObjectPtr<MobSquad> self(this);
   for (SimObjectPtr<Squad>& source : sources)
   {
      if (!self)
         return;
      if (source)
         addThreat(source, 0.0f, source->getThreat());
   }
}

// --- the threat list ----------------------------------------------------------------------------------------

void MobSquad::pruneThreats()
{
   mThreats.erase(std::remove_if(mThreats.begin(), mThreats.end(), [](const Threat& t) { return !t.squad; }),
                  mThreats.end());
   // A deleted target leaves no threat value behind: any new squad takes
   // over, as without a target.
   if (!mThreatTarget)
   {
      mThreatValue = 0.0f;
      if (mThreats.empty())
         mAttention = 0.0f;
   }
}

MobSquad::Threat* MobSquad::findThreat(const Squad* squad)
{
   // Emptied entries are passed over, so a null squad matches nothing.
   auto found = std::find_if(mThreats.begin(), mThreats.end(),
                             [&](const Threat& t) { return t.squad && t.squad.getObject() == squad; });
   return found == mThreats.end() ? nullptr : &*found;
}

const MobSquad::Threat* MobSquad::findThreat(const Squad* squad) const
{
   // The cast shares one search between both versions; the search itself changes nothing.
   return const_cast<MobSquad*>(this)->findThreat(squad);
}

bool MobSquad::hasThreat(const Squad* squad) const
{
   return squad && findThreat(squad) != nullptr;
}

F32 MobSquad::getThreatOf(const Squad* squad) const
{
   const Threat* threat = squad ? findThreat(squad) : nullptr;
   return threat ? threat->amount : 0.0f;
}

U32 MobSquad::getThreatCount() const
{
   // Counts live entries only, so the result can be below the list's size until the next prune.
   return U32(std::count_if(mThreats.begin(), mThreats.end(), [](const Threat& t) { return bool(t.squad); }));
}

void MobSquad::logThreat(Squad& source, F32 added, F32 total) const
{
   std::shared_ptr<SettingsManager> settings = SettingsManager::getInstance();
   if (!settings || !settings->getBool("debug::logthreat"))
      return;
   std::ostringstream highlight;
   highlight << added << " [" << total << "]";
   showDebugChatLine(std::string("Threat: ") + nameOf(&source) + "->" + nameOf(this), highlight.str());
}

void MobSquad::addThreat(Squad* source, F32 damage, F32 threat)
{
   if (source)
      mThreatInterface->addThreat(*this, source, damage, threat);
}

void MobSquad::hitBy(Squad* attacker)
{
   mThreatInterface->hitBy(*this, attacker, 0.0f, 0.0f);
}

void MobSquad::updateThreats()
{
   mThreatInterface->update(*this);
}

void MobSquad::pickTopThreat()
{
   // After this the list holds live squads only, so front() below is a real candidate whenever the
   // list is not empty.
   pruneThreats();
   if (mThreats.empty())
   {
      loseThreat();
      return;
   }
   const S32 team = teamOf(this);
   const Threat* best = &mThreats.front();
   // The strict comparison keeps the earlier entry on a tie: with eligible squads at 5, 9 and 9
   // the second one wins.
   for (const Threat& threat : mThreats)
      if (threat.amount > best->amount && hasUnits(threat.squad) && teamOf(threat.squad) != team)
         best = &threat;
   // Both arguments are passed by value, which matters because changeThreat can erase entries from
   // the list that best points into.
   changeThreat(best->squad, best->amount);
}

void MobSquad::changeThreat(Squad* squad, F32 value)
{
   if (!squad || mPassive)
      return;
   SimObjectPtr<MobSquad> self(this);
   SimObjectPtr<Squad> chosen(squad);
   // Home is where the squad stood when it took its first target. Later targets do not move it, so
   // a long chase still ends at the starting point.
   if (!mHomeRecorded)
   {
      mHome = getCenter();
      mHomeRecorded = true;
   }
   if (Squad* previous = mThreatTarget)
   {
      // The squad chosen again keeps its place on the list.
      if (previous != squad)
         removeThreat(previous);
      GameServer::Match* match = currentMatch();
      // Applied whenever a target already existed, even if the same squad is chosen again. Without
      // a running match there is no modifier to look up and the step is skipped.
      if (std::shared_ptr<GameServer::Modifier> antiKite =
              match ? match->getModifierByName(AntiKiteModifierName) : nullptr)
         getStats().addModifier(antiKite, nullptr, this, false);
      if (!self || !chosen)
         return;
   }
   mThreatTarget = squad;
   mThreatValue = value;
   // The speeds compared include modifiers. With the base of 7 seconds and a factor of 0.5 for the
   // case chosen, the span is 3.5 seconds.
   const bool faster = getStats().getLastModifiedStats().getSpeed() >
                       squad->getStats().getLastModifiedStats().getSpeed();
   mAttention = mBaseAttention * mThreatFactors[faster ? FasterFactor : SlowerFactor];
   if (hasUnits(this) && hasUnits(squad))
   {
      // The base version is named on purpose: MobSquad's own attackSquad lets orders through only
      // while a player controls the mob.
      Squad::attackSquad(squad);
      if (!self || !chosen)
         return;
   }
   aggroLine("[UNITAGGRO] %s(%d) is changing threat to %s(%d)", *this, squad);
}

void MobSquad::removeThreat(Squad* squad)
{
   aggroLine("[UNITAGGRO] %s(%d) is removing threat %s(%d)", *this, squad);
   if (squad && getTargetSquad() == squad)
      setTarget(nullptr);
   // Erasing invalidates pointers from findThreat, so callers must not hold one across this call.
   // Emptied entries go as well.
   mThreats.erase(std::remove_if(mThreats.begin(), mThreats.end(),
                                 [&](const Threat& t) { return !t.squad || t.squad.getObject() == squad; }),
                  mThreats.end());
   if (squad && squad == getThreatTarget())
   {
      mThreatTarget = nullptr;
      mThreatValue = 0.0f;
      mAttention = 0.0f;
   }
}

void MobSquad::loseThreat()
{
   Con::printf("MobSquad::loseThreat()");
   Con::printf("%d lost threat, it is %s", getId(), mTeamSwapped ? "friendly" : "not friendly");
   dropTargets();
   mReturningHome = true;
   // Without a recorded home no walk is ordered. Otherwise the order start moves home too, so
   // returnToOrderStart leads to the same point.
   if (mHomeRecorded)
   {
      mOrderStart = mHome;
      moveTo(mHome, false, true);
   }
}

void MobSquad::dropTargets()
{
   setTarget(nullptr);
   for (Unit* unit : getUnits())
      unit->clearTargets();
}

void MobSquad::forgetThreats()
{
   // This clears only the threat side; the squad's attack target and the units' targets need
   // dropTargets.
   mThreatTarget = nullptr;
   mThreatValue = 0.0f;
   mAttention = 0.0f;
   mThreats.clear();
}

void MobSquad::returnToOrderStart()
{
   // Unlike loseThreat this leaves mReturningHome alone, so the threat scan is not held back on
   // the way.
   dropTargets();
   forgetThreats();
   moveTo(mOrderStart, false, true);
}

void MobSquad::resetThreats()
{
   forgetThreats();
   loseThreat();
}

void MobSquad::setPassive(bool on, F32 seconds)
{
   // Turning it on again while passive restarts the time. Turning it off restores none of the
   // dropped targets or threats.
   if (on)
   {
      dropTargets();
      forgetThreats();
      mPassiveTime = seconds;
   }
   mPassive = on;
}

void MobSquad::setThreatFactor(U32 index, F32 value)
{
   if (index < ThreatFactorCount)
      mThreatFactors[index] = value;
}

// --- what squads, units and abilities tell a mob ------------------------------------------------------------

void MobSquad::addThreatFrom(Squad* source, F32 amount)
{
   if (!mPassive)
      addThreat(source, 0.0f, amount == 0.0f ? 1.0f : amount);
}

void MobSquad::onDamaged(Squad* attacker, F32 damage)
{
   if (!attacker || !getCommander() || !mAiActive || mPassive || mFleeing)
      return;
   SimObjectPtr<MobSquad> self(this);
   SimObjectPtr<Squad> source(attacker);
   // Kiting is tried before the low-health flight. Once either succeeds the hit is dealt with: no
   // call for help and no threat.
   if (tryKite(*attacker) || tryFleeOnLowHealth(*attacker))
      return;
   if (!mHelpCalled && mHelpHealth > 0.001f && getHealthFraction() < mHelpHealth)
   {
      callForHelp(mHelpRadius);
      if (!self)
         return;
      // Set after the call and kept until tickTimedStates sees the health recover, so further hits
      // do not repeat the call.
      mHelpCalled = true;
      postMessage("mob_behave_3");
      if (!self || !source)
         return;
   }
   const UnitStats& stats = source->getStats().getLastModifiedStats();
   // A hit breaks off the walk home, which also lets the threat scan run again.
   mReturningHome = false;
   // With a multiplier of 1.5 and a bonus of 10, 50 damage gives 85. It goes in as damage with a
   // threat of 0, so the list uses it as the gain.
   addThreat(source, stats.getThreatMultiplier() * damage + stats.getThreatBonus(), 0.0f);
}

void MobSquad::refreshAttention(Squad* attacker)
{
   if (!mPassive && !mFleeing)
      hitBy(attacker);
}

void MobSquad::forEachMobInBattle(const std::function<void(MobSquad&)>& visit)
{
   // Mobs are gathered before any visit, because a visit may change the roster or delete a mob.
   // The none_of test keeps a squad with many units from being visited more than once.
   std::vector<SimObjectPtr<MobSquad>> mobs;
   for (Unit* unit : BattleRoster::get(false).getUnits())
      if (auto* mob = dynamic_cast<MobSquad*>(unit->getSquad()))
         if (std::none_of(mobs.begin(), mobs.end(), [&](const SimObjectPtr<MobSquad>& m) { return m == mob; }))
            mobs.emplace_back(mob);
   for (SimObjectPtr<MobSquad>& mob : mobs)
      if (mob)
         visit(*mob);
}

void MobSquad::threatenFromMobsHolding(Squad& held, Squad& source, F32 amount)
{
   // Adding threat to one mob can run a script that deletes either squad, so both are checked
   // again for each mob.
   SimObjectPtr<Squad> heldSquad(&held);
   SimObjectPtr<Squad> sourceSquad(&source);
   forEachMobInBattle([&](MobSquad& mob) {
      if (heldSquad && sourceSquad && mob.hasThreat(heldSquad))
         mob.addThreatFrom(sourceSquad, amount);
   });
}

} // namespace Thaumarchs
