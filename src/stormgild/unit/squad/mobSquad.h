// Thaumarchs::MobSquad: a squad of the battle's hostile neutral creatures,
// which chooses whom to fight through its threat list. Every enemy squad
// that hurts it, heals or helps its enemies, or comes within its scan
// radius gains threat; the squad fights the one with the most, sticks to it
// for an attention span, and forgets it when the span runs out away from
// its post, when it turns friendly or when it is wiped out. With nothing
// left on the list it walks back home.
//
// Threat rules (the sorted threat list):
//   - a gain is the threat given, else the damage, else the source's own
//     threat, times threat factor 0; a squad not yet listed enters only
//     with a positive gain; the list keeps each squad once, by squad id;
//   - another squad takes over at 120 % of the current target's threat;
//   - the attention span is 7 seconds (times factor 5, or factor 6 when
//     the mob is faster than its target); it runs down 0.032 a tick while
//     the target stands at least the scan radius from the post (always
//     without a target), and each hit from the target buys a second back,
//     up to the span;
//   - a deleted squad leaves the list by itself (its safe pointer empties).
//
// The list's rules are pluggable (threatInterface.h): the sorted list above
// is the default, MobSquad::setThreatInterface swaps every mob's.
//
// Behaviours (setBehaviours, by type): 1 fleeing on, 2 help radius, 3 alarm
// radius, 4 kite hits, 5 kite recovery, 6 hits forgotten a second, 7 flee
// health, 8 flee duration, 9 a threat factor by index, 10 help health, 11
// and 12 threat factors 5 and 6. A ranged mob with fleeing on that takes
// melee hits in quick succession runs off at the kite-hits-th hit and
// ignores hits for the recovery time; one whose health fraction falls under
// the flee health runs for the flee duration; under the help health it
// calls the mob squads within the help radius, once until its health
// recovers. The orders the game server gives live in mobSquadOrder.h.
//
// Host only, but for the ghost's roaming sound. Main thread only; every
// step that can run a script holds the squad by a safe pointer.
#pragma once

#include "stormgild/unit/squad/squad.h"

#include "stormgild/unit/squad/threatInterface.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>

namespace Thaumarchs
{
namespace GameServer
{
struct MobBehaviour;
struct MobOrderRecord;
}
class MobSquadOrder;

class MobSquad : public Squad
{
public:
   typedef Squad Parent;
   DECLARE_CONOBJECT(MobSquad);

   // Mob squads offer their automatic abilities every 33rd tick.
   static constexpr S32 AutocastTicks = 32;
   static constexpr F32 BaseAttention = 7.0f;
   static constexpr U32 ThreatFactorCount = 7;
   // A squad of this team takes every other team, its own too, for hostile.
   static constexpr S32 EveryoneHostileTeam = 100;
   static constexpr F32 TickSeconds = 0.032f;

   // Small answers the mob's parts share: an object's name ("" without
   // one), the team of a squad's commander (-1 without one), whether a
   // squad has units.
   static const char* nameOf(const SimObject* object);
   static S32 teamOf(const Squad* squad);
   static bool hasUnits(const Squad* squad);

   MobSquad() : MobSquad("", 0, 0) {}
   MobSquad(const std::string& unitName, S32 initialUnitCount, S32 spawnTemplateId);
   ~MobSquad() override;

   // The host makes the ability set and asks "<script name>::isActivated".
   bool onAdd() override;
   void onRemove() override;
   // The squad's tick; a ghost counts down to its roaming sound. On the
   // host (with units, AI active): the current order, the threat list's
   // update, the walk home and the threat scan every 12th tick, the timed
   // states (passive, fleeing, the call for help) and the hit count's decay.
   void simulateTick(const MoveRecord* move) override;
   // A player's attack order reaches the mob only while a player controls it.
   void attackSquad(Squad* target) override;
   void mindControl(S32 team) override;
   void mindControlExpired() override;
   // The mob's targets come from its threat list: the squad's own scan runs
   // only while a player controls it.
   void scanForTargets() override;

   // --- the threat list ------------------------------------------------------------------------
   // Adds threat for source through the installed threat list.
   void addThreat(Squad* source, F32 damage, F32 threat);
   // A hit from attacker: the current target's hits keep the attention up.
   void hitBy(Squad* attacker);
   // The installed list's per-tick update.
   void updateThreats();
   void setThreatInterface(ThreatInterface& list) { mThreatInterface = &list; }
   ThreatInterface& getThreatInterface() const { return *mThreatInterface; }
   // Every mob squad of the battle forgets its threats and takes the list
   // the number names (1 simple, 2 sorted, else none).
   static void installThreatInterface(S32 number);
   // Makes squad the target with threat value.
   void changeThreat(Squad* squad, F32 value);
   // Takes squad off the list (and off the target).
   void removeThreat(Squad* squad);
   // The target becomes the listed squad with the most threat.
   void pickTopThreat();
   // Nothing left to fight: targets dropped, back to the home point.
   void loseThreat();
   void resetThreats();
   // Every enemy unit within the scan radius gives its squad's threat.
   void scanForThreats();

   // --- what squads, units and abilities tell a mob ----------------------------------------------
   // Threat for source; an amount of 0 counts as 1. Nothing while passive.
   void addThreatFrom(Squad* source, F32 amount);
   // A hit that dealt damage from attacker's squad (threat = damage scaled
   // by the attacker's threat multiplier plus its threat bonus).
   void onDamaged(Squad* attacker, F32 damage);
   void refreshAttention(Squad* attacker);
   bool hasThreat(const Squad* squad) const;
   // Threat listed for squad, 0 when it is not listed.
   F32 getThreatOf(const Squad* squad) const;
   U32 getThreatCount() const;
   Squad* getThreatTarget() const { return mThreatTarget; }
   F32 getThreatValue() const { return mThreatValue; }
   F32 getAttention() const { return mAttention; }

   bool isAiActive() const { return mAiActive; }
   void setAiActive(bool on) { mAiActive = on; }
   bool isPassive() const { return mPassive; }
   // Passive: no threat, no scans; going passive forgets every threat.
   void setPassive(bool on, F32 seconds);
   void setThreatFactor(U32 index, F32 value);
   const Point3F& getPost() const { return mPost; }
   void setPost(const Point3F& post)
   {
      mPost = post;
      mPostRecorded = true;
   }
   const Point3F& getHome() const { return mHome; }
   bool isReturningHome() const { return mReturningHome; }

   // The match's abilities of the ids: passive ones buff the squad, active
   // ones join its list, every one set for automatic use.
   void setAbilities(const std::vector<S32>& abilityIds);

   // --- behaviours ---------------------------------------------------------------------------------------
   void setBehaviours(const std::vector<GameServer::MobBehaviour>& behaviours);
   // The sum of the units' health over the commander's maximum health times
   // the starting unit count; 0 without a commander.
   F32 getHealthFraction() const;
   // The mob squads of the commander's team within radius that are not all
   // fighting help this squad against its attack target.
   void callForHelp(F32 radius);
   // aiding takes caller's attack target on.
   static void helpSquad(MobSquad& aiding, MobSquad& caller);
   // The localised phrase of key with the squad's name, to the log and the
   // match's event log.
   void postMessage(const char* key);
   // The squad's team change; controllable hands it to a player.
   void changeTeam(S32 team, bool controllable);
   // Kills every living unit; silently: no death animation, sound or event.
   void killUnits(bool silently);
   bool isFleeing() const { return mFleeing; }
   bool isFleeEnabled() const { return mFleeEnabled; }
   F32 getHitCounter() const { return mHitCounter; }
   F32 getFleeTime() const { return mFleeTime; }
   bool hasCalledForHelp() const { return mHelpCalled; }
   bool hasSwappedTeam() const { return mTeamSwapped; }
   void setSwappedTeam(bool on) { mTeamSwapped = on; }
   F32 getThreatFactor(U32 index) const { return index < ThreatFactorCount ? mThreatFactors[index] : 0.0f; }
   // A behaviour's value (type 1: 1 when fleeing is on).
   F32 getBehaviourValue(U32 type, U32 index = 0);
   void setRegenRate(F32 rate) { mRegenRate = rate; }
   const std::string& getScriptName() const { return mScriptName; }
   void setScriptName(const std::string& name) { mScriptName = name; }
   SimSet* getAbilitySet() const { return mAbilitySet; }
   // The ghost's roaming sound: ticks left, and its random source.
   S32 getRoamTimer() const { return mRoamTimer; }
   MRandomLCG& getRoamRandom() { return mRoamRandom; }
   void restartRoamTimer();

   // --- orders (mobSquadOrder.h) -----------------------------------------------------------------------
   // A spawn's order list: every order of codes 0 to 12, each tagged with
   // actionPointId; an empty list patrols within 5 of the post.
   void setInitialOrders(const std::vector<GameServer::MobOrderRecord>& orders, S32 actionPointId);
   // A match update's order list: replaces the queue (intro and waypoint
   // patrol orders are left out) and starts its first order.
   void applyOrderUpdate(const std::vector<GameServer::MobOrderRecord>& orders, S32 actionPointId);
   void clearOrders();
   void queueOrder(std::shared_ptr<MobSquadOrder> order);
   // The front of the queue becomes current and starts; an empty queue
   // gives an Idle order that is not started.
   void startNextOrder();
   MobSquadOrder* getCurrentOrder() const { return mCurrentOrder.get(); }
   U32 getQueuedOrderCount() const { return U32(mOrders.size()); }
   // The current order's kind name for scripts.
   const char* getCurrentOrderName() const;
   const Point3F& getOrderStart() const { return mOrderStart; }
   // Targets and threats dropped, back to where the current order started.
   void returnToOrderStart();

   // Calls visit once for each mob squad with a unit in the battle.
   static void forEachMobInBattle(const std::function<void(MobSquad&)>& visit);
   // Every mob squad whose list holds held gains amount for source.
   static void threatenFromMobsHolding(Squad& held, Squad& source, F32 amount);

protected:
   // The ghost's idle sound at the commander.
   virtual void playRoamingSound();

private:
   friend class SortedThreatImplementation;
   struct Threat
   {
      SimObjectPtr<Squad> squad;
      S32 id = 0;
      F32 amount = 0.0f;
   };
   // Drops the entries of deleted squads.
   void pruneThreats();
   Threat* findThreat(const Squad* squad);
   const Threat* findThreat(const Squad* squad) const;
   void logThreat(Squad& source, F32 added, F32 total) const;
   void tickThreatScan();
   // No attack target, no unit targets.
   void dropTargets();
   // No threat target, value, attention or list.
   void forgetThreats();
   void tickGhost();
   void tickTimedStates();
   // Runs from the attacker, resets the threats; false when no flight.
   void fleeFrom(Squad& attacker);
   bool tryKite(Squad& attacker);
   bool tryFleeOnLowHealth(Squad& attacker);
   void runIsActivated();
   // The member a behaviour type (and index) sets; null for an unknown one.
   F32* behaviourField(U32 type, U32 index);

   std::vector<Threat> mThreats; // ordered by squad id
   SimObjectPtr<Squad> mThreatTarget;
   F32 mThreatValue = 0.0f;
   F32 mAttention = 0.0f;
   F32 mBaseAttention = BaseAttention;
   std::array<F32, ThreatFactorCount> mThreatFactors;
   bool mAiActive = true;
   bool mPassive = false;
   F32 mPassiveTime = 0.0f;
   Point3F mPost{0.0f, 0.0f, 0.0f};
   bool mPostRecorded = false;
   Point3F mHome{0.0f, 0.0f, 0.0f};
   bool mHomeRecorded = false;
   bool mReturningHome = false;
   S32 mScanCounter = 0;
   ThreatInterface* mThreatInterface = &ThreatInterface::sorted();

   SimObjectPtr<SimSet> mAbilitySet;
   std::string mScriptName;
   MRandomLCG mRoamRandom;
   S32 mRoamTimer = 0;
   F32 mHelpCheckTimer = 0.0f;
   bool mTeamSwapped = false;
   bool mFleeing = false;
   F32 mHitCounter = 0.0f;
   F32 mFleeTime = 0.0f;
   bool mFleeEnabled = false;
   F32 mHelpRadius = 70.0f;
   F32 mHelpHealth = 0.1f;
   F32 mAlarmRadius = 15.0f;
   F32 mKiteHits = 6.0f;
   F32 mKiteRecovery = 2.0f;
   F32 mHitDecay = 0.5f;
   F32 mFleeHealth = 0.1f;
   F32 mFleeDuration = 5.0f;
   bool mHelpCalled = false;
   F32 mRegenRate = 0.0f;
   // Shared so that an order whose own step replaces it, or whose script
   // deletes the squad, lives to the end of that step.
   std::shared_ptr<MobSquadOrder> mCurrentOrder;
   std::deque<std::shared_ptr<MobSquadOrder>> mOrders;
   Point3F mOrderStart{0.0f, 0.0f, 0.0f};
};
} // namespace Thaumarchs
