// UnitStats: the eighteen combat stats of a unit type or a squad.
//
// The game server sends the first twelve with every unit type; a squad starts
// from its type's stats (its base stats) and derives its modified stats from
// them and its modifiers (ModifierStatsCalculator). Readers go through the
// getters of UnitStatsInterface, whose order is the contract between the two.
//
// Stream form (UnitStats::read): twelve IEEE single floats, big-endian, in
// storage order defence .. extraValue. The last six stats never travel; in
// base stats they keep their defaults.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
namespace GameServer
{
class NetworkStream;
}

// The stats in storage order, each with its default. Every stat is 0 but the
// threat multiplier, which starts at 1.
#define THAUM_UNIT_STATS(X)                                                                        \
   X(Defence, 0.0f)                                                                                \
   X(HitPoints, 0.0f)      /* of the whole squad */                                                \
   X(MeleeDamage, 0.0f)    /* of the whole squad */                                                \
   X(MeleeSpeed, 0.0f)     /* milliseconds between attacks */                                      \
   X(MeleeDistance, 0.0f)                                                                          \
   X(MaxMorale, 0.0f)                                                                              \
   X(MoraleRegen, 0.0f)                                                                            \
   X(RangedDamage, 0.0f)   /* of the whole squad */                                                \
   X(RangedSpeed, 0.0f)    /* milliseconds between attacks */                                      \
   X(RangedDistance, 0.0f)                                                                         \
   X(Speed, 0.0f)                                                                                  \
   X(ExtraValue, 0.0f)     /* carried through unchanged */                                         \
   X(ThreatMultiplier, 1.0f)                                                                       \
   X(ThreatBonus, 0.0f)                                                                            \
   X(Threat, 0.0f)                                                                                 \
   X(Dodge, 0.0f)                                                                                  \
   X(Critical, 0.0f)                                                                               \
   X(LifeSteal, 0.0f)

// The getters in slot order: the interface every stat reader relies on.
#define THAUM_UNIT_STAT_SLOTS(X)                                                                   \
   X(Defence)                                                                                      \
   X(HitPoints)                                                                                    \
   X(MeleeDamage)                                                                                  \
   X(MeleeSpeed)                                                                                   \
   X(MeleeDistance)                                                                                \
   X(MaxMorale)                                                                                    \
   X(MoraleRegen)                                                                                  \
   X(RangedDamage)                                                                                 \
   X(RangedSpeed)                                                                                  \
   X(RangedDistance)                                                                               \
   X(Speed)                                                                                        \
   X(ExtraValue)                                                                                   \
   X(Threat)                                                                                       \
   X(Dodge)                                                                                        \
   X(Critical)                                                                                     \
   X(LifeSteal)                                                                                    \
   X(ThreatMultiplier)                                                                             \
   X(ThreatBonus)

class UnitStatsInterface
{
public:
   virtual ~UnitStatsInterface() = default;
#define THAUM_STAT_GETTER(name) virtual F32 get##name() const = 0;
   THAUM_UNIT_STAT_SLOTS(THAUM_STAT_GETTER)
#undef THAUM_STAT_GETTER
};

class UnitStats : public UnitStatsInterface
{
public:
   enum Stat : U32
   {
#define THAUM_STAT_ENUM(name, initial) name,
      THAUM_UNIT_STATS(THAUM_STAT_ENUM)
#undef THAUM_STAT_ENUM
      StatCount
   };
   // The stats the stream carries: the first twelve.
   static constexpr U32 StreamedStats = ExtraValue + 1;

   UnitStats();

   // A copy of any stats, read through its getters.
   static UnitStats fromInterface(const UnitStatsInterface& source);
   // a minus b for every stat but the threat multiplier (1) and bonus (0): a
   // unit type's bonuses as the assembly screen shows them.
   static UnitStats difference(const UnitStatsInterface& a, const UnitStatsInterface& b);
   void assign(const UnitStats& source) { *this = source; }

   // Reads the twelve streamed stats; the others keep their values.
   void read(GameServer::NetworkStream& stream);

   F32 get(Stat stat) const { return mValues[stat]; }
   void set(Stat stat, F32 value) { mValues[stat] = value; }

#define THAUM_STAT_ACCESS(name)                                                                    \
   F32 get##name() const override { return mValues[name]; }                                        \
   void set##name(F32 value) { mValues[name] = value; }
   THAUM_UNIT_STAT_SLOTS(THAUM_STAT_ACCESS)
#undef THAUM_STAT_ACCESS

private:
   F32 mValues[StatCount];
};
} // namespace Thaumarchs
