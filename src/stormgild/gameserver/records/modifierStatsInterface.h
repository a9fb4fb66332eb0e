// ModifierStatsInterface: what one modifier, or one item, does to the stats
// of a squad, asked operation by operation. Each operation takes a mode:
// Amount asks for the change added to the stat (0 = none), Factor for the
// factor it is multiplied by (1 = none). Applied modifiers and item stat
// blocks implement it; ModifierStatsCalculator folds any number of them.
#pragma once

#include "platform/types.h"

namespace Thaumarchs::GameServer
{
// The operations in slot order.
#define THAUM_MODIFIER_STAT_OPERATIONS(X)                                                          \
   X(RangedDamage)                                                                                 \
   X(RangedSpeed)                                                                                  \
   X(RangedDistance)                                                                               \
   X(MeleeDamage)                                                                                  \
   X(MeleeSpeed)                                                                                   \
   X(MeleeDistance)                                                                                \
   X(MaxHitPoints)                                                                                 \
   X(Speed)                                                                                        \
   X(Defence)                                                                                      \
   X(MaxMorale)                                                                                    \
   X(MoraleRegen)                                                                                  \
   X(Threat)                                                                                       \
   X(LifeSteal)                                                                                    \
   X(Critical)                                                                                     \
   X(Dodge)

class ModifierStatsInterface
{
public:
   enum Operation : U32
   {
#define THAUM_OPERATION_ENUM(name) name##Operation,
      THAUM_MODIFIER_STAT_OPERATIONS(THAUM_OPERATION_ENUM)
#undef THAUM_OPERATION_ENUM
      OperationCount
   };
   enum Mode : S32
   {
      Amount = 0,
      Factor = 1,
   };

   virtual ~ModifierStatsInterface() = default;
#define THAUM_OPERATION_GETTER(name) virtual F32 get##name(S32 mode) const = 0;
   THAUM_MODIFIER_STAT_OPERATIONS(THAUM_OPERATION_GETTER)
#undef THAUM_OPERATION_GETTER

   // The operation of that slot.
   F32 get(Operation operation, S32 mode) const;
};
} // namespace Thaumarchs::GameServer
