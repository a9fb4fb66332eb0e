#include "stormgild/unit/damageReduction.h"

#include "stormgild/gameserver/armyHq.h"

#include <cmath>

namespace Thaumarchs
{
DefenceCurve defenceCurveOf(const ArmyHq::ArmyHqInterface& armyHq)
{
   return DefenceCurve{armyHq.getDefenceCurveA(), armyHq.getDefenceCurveB(),
                       armyHq.getDefenceCurveC(), armyHq.getDefenceCurveD()};
}

F32 computeDamageReduction(F32 x, const DefenceCurve& curve)
{
   F32 t = x - 0.5f * curve.a;
   F32 power = std::pow(t, curve.b);
   if (std::isnan(power) && t < 0.0f)
      power = -std::pow(-t, curve.b);
   return curve.d * 0.5f * (1.0f + std::tanh(curve.c * power));
}
} // namespace Thaumarchs
