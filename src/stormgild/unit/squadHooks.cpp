/*
 * Holds one static pointer to the installed hooks, with a static default object answering while it
 * is null.
 */
#include "stormgild/unit/squadHooks.h"

namespace Thaumarchs
{
namespace
{
SquadHooks sDefaults;
SquadHooks* sInstalled = nullptr;
} // namespace

SquadHooks& SquadHooks::get()
{
   return sInstalled ? *sInstalled : sDefaults;
}

void SquadHooks::install(SquadHooks* hooks)
{
   sInstalled = hooks;
}
} // namespace Thaumarchs
