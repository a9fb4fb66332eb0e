/*
 * Turns a precaution's values into the cost and the chances of success that the screen shows. For
 * a target, targetChance takes the rule value from targetRuleValue, asks the precaution for its
 * effect chances and combines them; chancePercent then makes the whole number to display. A unit
 * type can suffer four effects, taken in the order kill, disable, debuff1, debuff2, while
 * abilities and items can only be disabled. The functions keep no state: the rule's values are
 * read from the frame once and passed along.
 */
#include "stormgild/gui/precautions/precautionChances.h"

#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gui/precautions/precautionsFrameLink.h"
#include "stormgild/unit/unitType.h"

#include <cmath>
#include <limits>

namespace Thaumarchs
{
using GameServer::AbilityPrecaution;
using GameServer::ArmyPrecaution;
using GameServer::EquipmentPrecaution;
using GameServer::Precaution;

U32 precautionCost(const Precaution& precaution, U32 maxPoints)
{
   F32 cost = precaution.mCost;
   // A percent cost of 15 with 50 maximum points gives 7.5, rounded to 8. A flat cost of 7.5 is
   // not rounded and is cut to 7 by the cast at the end.
   if (precaution.mPercentCost)
      cost = std::round(cost * F32(maxPoints) / 100.0f);
   // Converting a float outside the range of U32 is undefined, so these values are caught before
   // the cast, and negative ones in the return below.
   if (std::isnan(cost) || cost >= 4294967296.0f)
      return std::numeric_limits<U32>::max();
   return cost <= 0.0f ? 0 : U32(cost);
}

std::optional<ChanceRule> currentChanceRule()
{
   const PrecautionsFrameLink* frame = findPrecautionsFrame();
   if (!frame)
      return std::nullopt;
   return ChanceRule{frame->getPowerFactor(), frame->getCapPercent() * 0.01f};
}

ArmyChances armyChances(const ArmyPrecaution& precaution, const ChanceRule& rule, F32 c)
{
   return {precaution.killChance(rule.a, rule.b, c), precaution.disableChance(rule.a, rule.b, c),
           precaution.debuff1Chance(rule.a, rule.b, c),
           precaution.debuff2Chance(rule.a, rule.b, c)};
}

F32 overallChance(const ArmyChances& chances)
{
   // Multiplies the chances that each effect fails. With kill 0.5, disable 0.5 and no debuffs,
   // 0.25 is missed and the result is 0.75.
   F32 missed = 1.0f - chances.debuff2;
   missed *= 1.0f - chances.debuff1;
   missed *= 1.0f - chances.disable;
   missed *= 1.0f - chances.kill;
   return 1.0f - missed;
}

ArmyChances effectShares(const ArmyChances& chances)
{
   // Each line is the chance that no effect so far has happened. Kill 0.5, disable 0.5 and debuff1
   // 0.5 give shares of 0.5, 0.25 and 0.125, whose sum, 0.875, is what overallChance returns for
   // the same input.
   const F32 notKilled = 1.0f - chances.kill;
   const F32 notDisabled = (1.0f - chances.disable) * notKilled;
   const F32 notDebuffed = (1.0f - chances.debuff1) * notDisabled;
   return {chances.kill, chances.disable * notKilled, chances.debuff1 * notDisabled,
           chances.debuff2 * notDebuffed};
}

F32 targetRuleValue(const SimObject* target, S32 kind, S32 value)
{
   switch (kind)
   {
   case TargetUnitType:
      return dynamic_cast<const UnitType*>(target) ? F32(value) : 0.0f;
   case TargetAbility:
      if (const auto* ability = dynamic_cast<const GameServer::Ability*>(target))
         return F32(ability->getValue());
      return 0.0f;
   case TargetItem:
      if (const auto* item = dynamic_cast<const GameServer::EquippedItem*>(target))
         return F32(item->getValue());
      return 0.0f;
   default:
      return 0.0f;
   }
}

namespace
{
// The disable chance of an ability or equipment precaution P against a
// record of class R, as the chance that the precaution succeeds.
template <class P, class R>
F32 disablingChance(const Precaution* precaution, const SimObject* target, F32 c,
                    const ChanceRule& rule)
{
   const auto* disabling = dynamic_cast<const P*>(precaution);
   // A precaution of the wrong class or a target of the wrong record type gives 0, the same as no
   // chance at all.
   if (!disabling || !dynamic_cast<const R*>(target))
      return 0.0f;
   return 1.0f - (1.0f - disabling->disableChance(rule.a, rule.b, c));
}
} // namespace

F32 targetChance(const Precaution* precaution, const SimObject* target, S32 kind, S32 value,
                 const ChanceRule& rule)
{
   if (!precaution || !target)
      return 0.0f;
   const F32 c = targetRuleValue(target, kind, value);
   switch (kind)
   {
   case TargetUnitType:
   {
      const auto* army = dynamic_cast<const ArmyPrecaution*>(precaution);
      return army && dynamic_cast<const UnitType*>(target)
                 ? overallChance(armyChances(*army, rule, c))
                 : 0.0f;
   }
   case TargetAbility:
      return disablingChance<AbilityPrecaution, GameServer::Ability>(precaution, target, c, rule);
   case TargetItem:
      return disablingChance<EquipmentPrecaution, GameServer::EquippedItem>(precaution, target, c,
                                                                            rule);
   default:
      return 0.0f;
   }
}

S32 chancePercent(F32 chance)
{
   // The negated comparison also catches a value that is not a number, which would otherwise reach
   // the cast. 0.126 becomes 12, and anything from 1 up becomes 100.
   if (!(chance > 0.0f))
      return 0;
   const F32 percent = chance * 100.0f;
   return percent >= 100.0f ? 100 : S32(percent);
}

std::string chancePercentText(F32 chance)
{
   return std::to_string(chancePercent(chance)) + " %";
}

std::optional<std::string> findDebuffName(U32 debuffId)
{
   const GameServer::LegacyDataLookupInterface* lookup = GameServer::getCurrentLookup();
   if (!lookup)
      return std::nullopt;
   // The shared pointer keeps the modifier alive until its name has been copied into the result.
   std::shared_ptr<GameServer::Modifier> debuff = lookup->findModifier(S32(debuffId));
   if (!debuff)
      return std::nullopt;
   return debuff->getName();
}
} // namespace Thaumarchs
