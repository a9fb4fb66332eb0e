// Thaumarchs::ThreatInterface: how a mob squad's threat list behaves. Every
// mob squad holds one of three shared implementations:
//   - NoThreatImplementation: gains nothing, drops nothing;
//   - SimpleThreatImplementation: a mob without a target attacks the first
//     squad that threatens it, and keeps no list;
//   - SortedThreatImplementation (the default): the threat list with its
//     120 % take-over and attention span (mobSquad.h describes its rules).
// The state they work on lives in the mob squad. Main thread only.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
class MobSquad;
class Squad;

class ThreatInterface
{
public:
   virtual ~ThreatInterface() = default;
   // Threat for source: the given threat, else the damage, else the
   // source's own threat.
   virtual bool addThreat(MobSquad& self, Squad* source, F32 damage, F32 threat) = 0;
   // A hit on self from attacker.
   virtual bool hitBy(MobSquad& self, Squad* attacker, F32 damage, F32 threat) = 0;
   // Once a tick while self is not passive.
   virtual bool update(MobSquad& self) = 0;

   // The shared implementation a script number names: 1 simple, 2 sorted,
   // anything else none.
   static ThreatInterface& byNumber(S32 number);
   static ThreatInterface& sorted();
};

class NoThreatImplementation : public ThreatInterface
{
public:
   bool addThreat(MobSquad&, Squad*, F32, F32) override { return false; }
   bool hitBy(MobSquad&, Squad*, F32, F32) override { return false; }
   bool update(MobSquad&) override { return false; }
};

class SimpleThreatImplementation : public ThreatInterface
{
public:
   bool addThreat(MobSquad& self, Squad* source, F32 damage, F32 threat) override;
   bool hitBy(MobSquad&, Squad*, F32, F32) override { return false; }
   bool update(MobSquad&) override { return false; }
};

class SortedThreatImplementation : public ThreatInterface
{
public:
   bool addThreat(MobSquad& self, Squad* source, F32 damage, F32 threat) override;
   bool hitBy(MobSquad& self, Squad* attacker, F32 damage, F32 threat) override;
   bool update(MobSquad& self) override;
};
} // namespace Thaumarchs
