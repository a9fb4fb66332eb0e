/*
 * Answers stat queries for one modifier applied to one squad. The getters are generated from a
 * shared macro list and forward to the modifier under the matching name.
 */
#include "stormgild/unit/modifierContainer.h"

#include "stormgild/gameserver/records/modifier.h"

namespace Thaumarchs
{
using GameServer::Modifier;

// The stats block is held as a plain pointer, so it must outlive any use of getStats.
ModifierContainer::ModifierContainer(const std::shared_ptr<Modifier>& modifier,
                                     GameServer::Ability* ability, SquadStats* stats,
                                     bool passive, F32 timeLeft)
   : mTimeLeft(timeLeft), mAbility(ability), mModifier(modifier), mStats(stats),
     mPassive(passive)
{
}

// Each operation answers the modifier's stat of the same name; without a
// modifier, the neutral change.
#define THAUM_CONTAINER_GETTER(name)                                                               \
   F32 ModifierContainer::get##name(S32 mode) const                                                \
   {                                                                                               \
      if (mModifier)                                                                               \
         return mModifier->getStatComponent(Modifier::name, mode);                                 \
      return mode == Factor ? 1.0f : 0.0f;                                                         \
   }
// The header expands the same list for the declarations, so a new operation gains both at once,
// but Modifier needs an enumerator of that name.
THAUM_MODIFIER_STAT_OPERATIONS(THAUM_CONTAINER_GETTER)
#undef THAUM_CONTAINER_GETTER
} // namespace Thaumarchs
