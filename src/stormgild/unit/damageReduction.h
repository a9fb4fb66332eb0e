// The damage-reduction curve of the battle code: how much of a hit a
// defence value x takes away,
//    reduction(x) = D x 0.5 x (1 + tanh(C x (x - 0.5 x A)^B))
// with the four coefficients of the army headquarters outside a match and
// the match's own during one. For x below 0.5 x A and an exponent that is
// not a whole number the power is taken as odd, -(|x - 0.5 x A|^B), so the
// curve stays defined (a plain power gives no number there).
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs
{
namespace ArmyHq
{
class ArmyHqInterface;
}
namespace GameServer
{
class MatchSettings;
}

struct DefenceCurve
{
   F32 a = 0.0f;
   F32 b = 0.0f;
   F32 c = 0.0f;
   F32 d = 0.0f;
};

// The curve outside a match.
DefenceCurve defenceCurveOf(const ArmyHq::ArmyHqInterface& armyHq);
// The curve during a match: the last four tuning values of its settings.
DefenceCurve defenceCurveOf(const GameServer::MatchSettings& settings);
F32 computeDamageReduction(F32 x, const DefenceCurve& curve);
// The curve of the current match, else the army headquarters' defaults.
DefenceCurve currentDefenceCurve();
// What is left of amount after a defence value (armour piercing of 1 or
// more pierces it all) on the current curve.
F32 applyDefence(F32 amount, F32 defence, F32 armourPiercing);
// How the stat panels show a reduction: per cent to one decimal place,
// halves upwards, as a stream writes it ("12.3", "40").
std::string defencePercentText(F32 reduction);
} // namespace Thaumarchs
