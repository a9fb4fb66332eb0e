// The numbers the precautions screen shows for a precaution: what it costs,
// and its chance of success against an enemy target, overall and effect by
// effect. The effect chances come from the precaution's own rule
// (Precaution::chanceOfSuccess); this file combines them the way every pane
// shows them, so that the target buttons' bars and tooltips and the target
// information pane always agree. Every result is finite: a chance lies in
// 0..1, a percentage in 0..100.
//
// Cost: a precaution costs its cost truncated toward zero. A precaution with
// a percent cost costs that percentage of the player's maximum points,
// rounded to the nearest point (halves away from zero). This one rule
// decides whether a button is affordable, what the points bar previews and
// what performing spends.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

class SimObject;

namespace Thaumarchs::GameServer
{
class Precaution;
class ArmyPrecaution;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs
{
// Kinds of enemy target.
enum PrecautionTargetKind : S32
{
   TargetUnitType = 1,
   TargetAbility = 2,
   TargetItem = 3,
};

// The precaution's cost in points, given the player's maximum points. A cost
// that is not a number, or beyond the points' range, costs more than any
// player has; a negative cost costs nothing.
U32 precautionCost(const GameServer::Precaution& precaution, U32 maxPoints);

// The chance rule's values as the frame gives them: a, and the cap b as a
// fraction (the cap percentage times 0.01).
struct ChanceRule
{
   F32 a = 0.0f;
   F32 b = 0.0f;
};
// The frame's values, or nothing without a precautions frame.
std::optional<ChanceRule> currentChanceRule();

// The four effect chances of an army precaution against a target of value c.
struct ArmyChances
{
   F32 kill = 0.0f;
   F32 disable = 0.0f;
   F32 debuff1 = 0.0f;
   F32 debuff2 = 0.0f;
};
ArmyChances armyChances(const GameServer::ArmyPrecaution& precaution, const ChanceRule& rule,
                        F32 c);
// That any effect happens: 1 - (1 - B2)(1 - B1)(1 - D)(1 - K), in that order.
F32 overallChance(const ArmyChances& chances);
// The chance that each effect is the one that happens, each applying only
// when the earlier ones did not: K, D(1 - K), B1(1 - D)(1 - K),
// B2(1 - B1)(1 - D)(1 - K).
ArmyChances effectShares(const ArmyChances& chances);

// The value the chance rule uses for a target: the turn's value for a unit
// type, the record's own value for an ability or an item.
F32 targetRuleValue(const SimObject* target, S32 kind, S32 value);

// The overall chance of success of the precaution against the target of the
// kind; 0 when the precaution does not fit the kind or either is missing.
F32 targetChance(const GameServer::Precaution* precaution, const SimObject* target, S32 kind,
                 S32 value, const ChanceRule& rule);

// A chance as a whole percentage, truncated toward zero, in 0..100 (0 for
// a chance that is not a number).
S32 chancePercent(F32 chance);
// "<percent> %".
std::string chancePercentText(F32 chance);

// The name of the debuff (a modifier) with the id in the current match's
// records, or nothing.
std::optional<std::string> findDebuffName(U32 debuffId);
} // namespace Thaumarchs
