// ModifierContainer: one modifier applied to one squad, an entry of the
// modifier list of the squad's stats block (SquadStats), always held by a
// shared pointer. To the stats calculator it answers the modifier's stat
// changes: an amount for a stat the modifier adds to, a factor for one it
// multiplies, and the neutral value (0 or 1) for the other mode.
//
// The timers are seconds. What the entry does in battle (ticking, interval
// effects, aura pulses, its owner and source squads) comes with the squads.
#pragma once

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

class ModifierContainer : public GameServer::ModifierStatsInterface
{
public:
   ModifierContainer(const std::shared_ptr<GameServer::Modifier>& modifier,
                     GameServer::Ability* ability, SquadStats* stats, bool passive,
                     F32 timeLeft);

#define THAUM_CONTAINER_GETTER(name) F32 get##name(S32 mode) const override;
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_CONTAINER_GETTER)
#undef THAUM_CONTAINER_GETTER

   const std::shared_ptr<GameServer::Modifier>& getModifier() const { return mModifier; }
   GameServer::Ability* getAbility() const { return mAbility; }
   SquadStats* getStats() const { return mStats; }
   bool isPassive() const { return mPassive; }
   bool isSustained() const { return mSustained; }
   F32 getTimeLeft() const { return mTimeLeft; }
   F32 getIntervalTimer() const { return mIntervalTimer; }
   F32 getPulseTimer() const { return mPulseTimer; }

private:
   F32 mTimeLeft;
   F32 mIntervalTimer = 0.0f; // to the next interval effect
   F32 mPulseTimer = 0.0f;    // since the last aura pulse
   SimObjectPtr<GameServer::Ability> mAbility; // the ability that gave it, or null
   std::shared_ptr<GameServer::Modifier> mModifier;
   SquadStats* mStats;       // the block whose list holds this entry
   bool mPassive;            // interval effects run without time
   bool mSustained = false;  // while set the time does not run
};
} // namespace Thaumarchs
