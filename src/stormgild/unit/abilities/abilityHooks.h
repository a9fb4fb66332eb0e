// AbilityHooks: what a squad's ability resolution asks of the match flow:
// the resurrection of a squad's units and a summon at a point. Both answer
// "nothing happens" until the match flow installs its own (tests install
// probes). Main thread only.
#pragma once

#include "math/mPoint.h"

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
}
class Squad;

class AbilityHooks
{
public:
   virtual ~AbilityHooks() = default;
   // The match's resurrection of units of target by caster for ability.
   virtual void resurrect(Squad& target, Squad* caster, GameServer::Ability& ability)
   {
      (void)target;
      (void)caster;
      (void)ability;
   }
   // The match's summon for caster and ability at point.
   virtual void summon(Squad* caster, GameServer::Ability& ability, const Point3F& point)
   {
      (void)caster;
      (void)ability;
      (void)point;
   }
   // The installed hooks (the defaults when none is).
   static AbilityHooks& get();
   // Installs hooks (null: the defaults again); the caller keeps them.
   static void install(AbilityHooks* hooks);
};
} // namespace Thaumarchs
