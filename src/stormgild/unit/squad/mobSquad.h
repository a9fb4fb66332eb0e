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
// The behaviours beyond threat (orders, flight, calls for help, roaming
// sounds) belong to the mob AI; this class keeps what the squads, their
// units and abilities ask of a mob. Host only: a ghost only mirrors the
// squad. Main thread only; every step that can run a script holds the
// squad by a safe pointer.
#pragma once

#include "stormgild/unit/squad/squad.h"

#include <array>
#include <functional>

namespace Thaumarchs
{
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

   MobSquad() : MobSquad("", 0, 0) {}
   MobSquad(const std::string& unitName, S32 initialUnitCount, S32 spawnTemplateId);

   // The squad's tick, then on the host (with units, AI active) the threat
   // list's update, the walk home and the threat scan every 12th tick.
   void simulateTick(const MoveRecord* move) override;
   // The mob's targets come from its threat list: the squad's own scan runs
   // only while a player controls it.
   void scanForTargets() override;

   // --- the threat list ------------------------------------------------------------------------
   // Adds threat for source (the rules above).
   void addThreat(Squad* source, F32 damage, F32 threat);
   // A hit from attacker: the current target's hits keep the attention up.
   void hitBy(Squad* attacker);
   // The per-tick update: drops a target turned friendly, without threat or
   // without units, and the target whose attention ran out.
   void updateThreats();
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

   // Calls visit once for each mob squad with a unit in the battle.
   static void forEachMobInBattle(const std::function<void(MobSquad&)>& visit);
   // Every mob squad whose list holds held gains amount for source.
   static void threatenFromMobsHolding(Squad& held, Squad& source, F32 amount);

private:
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
};
} // namespace Thaumarchs
