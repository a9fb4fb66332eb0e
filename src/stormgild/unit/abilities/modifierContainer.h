// ModifierContainer: one modifier applied to one squad, an entry of the
// modifier list of the squad's stats block (SquadStats), always held by a
// shared pointer. To the stats calculator it answers the modifier's stat
// changes: an amount for a stat the modifier adds to, a factor for one it
// multiplies, and the neutral value (0 or 1) for the other mode.
//
// On the host the entry counts down in 32-ms ticks (tick): its time left,
// its interval effects (morale and health every interval), and once a
// second a pulse that spreads the modifier's aura to squads in range and,
// for an entry an aura gave, looks whether an aura source is still near.
// The timers are seconds. Clients keep entries without ticking them.
//
// Every damage dealt in a tick may run "onDeath" and any script with it:
// the owner and source squads are held by safe pointers and checked after
// each call that can run one. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifierStatsInterface.h"

#include <memory>

namespace Thaumarchs
{
namespace GameServer
{
class Modifier;
}
class SquadStats;
class Squad;

class ModifierContainer : public GameServer::ModifierStatsInterface
{
public:
   // One tick of the host, in seconds.
   static constexpr F32 TickSeconds = 0.032f;
   // An aura pulses once a second.
   static constexpr F32 PulseSeconds = 1.0f;

   ModifierContainer(const std::shared_ptr<GameServer::Modifier>& modifier,
                     GameServer::Ability* ability, SquadStats* stats, Squad* owner, Squad* source,
                     bool passive, F32 timeLeft);

#define THAUM_CONTAINER_GETTER(name) F32 get##name(S32 mode) const override;
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_CONTAINER_GETTER)
#undef THAUM_CONTAINER_GETTER

   // One 32-ms step (unitCount is the block's): the time, the interval
   // effects, the aura pulse. Nothing without an owner with units.
   void tick(S32 unitCount);
   // False once an aura's gift has no aura source in range, or once a
   // timed modifier's time is used up.
   bool isActive() const;

   const std::shared_ptr<GameServer::Modifier>& getModifier() const { return mModifier; }
   GameServer::Ability* getAbility() const { return mAbility; }
   SquadStats* getStats() const { return mStats; }
   Squad* getOwner() const;
   Squad* getSource() const;
   bool isPassive() const { return mPassive; }
   bool isSustained() const { return mSustained; }
   F32 getTimeLeft() const { return mTimeLeft; }
   void setTimeLeft(F32 seconds) { mTimeLeft = seconds; }
   F32 getIntervalTimer() const { return mIntervalTimer; }
   F32 getPulseTimer() const { return mPulseTimer; }

private:
   // The morale and health changes of one interval.
   void runIntervalEffects(S32 unitCount);
   void healUnits(F32 amount);
   void damageUnits(F32 amount);
   // The pulse's two aura duties.
   void emitAura();
   bool findAuraSource() const;

   F32 mTimeLeft;
   F32 mIntervalTimer = 0.0f; // to the next interval effect
   F32 mPulseTimer = 0.0f;    // since the last aura pulse
   SimObjectPtr<GameServer::Ability> mAbility; // the ability that gave it, or null
   std::shared_ptr<GameServer::Modifier> mModifier;
   SquadStats* mStats;           // the block whose list holds this entry
   SimObjectPtr<SimObject> mOwner;  // the squad that carries it
   SimObjectPtr<SimObject> mSource; // the squad that gave it, or null
   bool mPassive;                // interval effects run without time
   bool mSustained;              // while set the time does not run
};
} // namespace Thaumarchs
