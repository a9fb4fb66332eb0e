#include "stormgild/unit/damageReduction.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/match/matchSettings.h"

#include <cmath>

namespace Thaumarchs
{
DefenceCurve defenceCurveOf(const ArmyHq::ArmyHqInterface& armyHq)
{
   return DefenceCurve{armyHq.getDefenceCurveA(), armyHq.getDefenceCurveB(),
                       armyHq.getDefenceCurveC(), armyHq.getDefenceCurveD()};
}

DefenceCurve defenceCurveOf(const GameServer::MatchSettings& settings)
{
   const F32* tuning = settings.mTuning;
   return DefenceCurve{tuning[1], tuning[2], tuning[3], tuning[4]};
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
