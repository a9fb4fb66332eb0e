/*
 * Turns a defence value into the share of a hit it removes and applies that share to damage. The
 * coefficients come from the current match's settings, else from the army headquarters, else they
 * are all zero, which reduces nothing. applyDefence looks the curve up on each call, so its result
 * follows the match.
 */
#include "stormgild/unit/damageReduction.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <cmath>
#include <sstream>

namespace Thaumarchs
{
DefenceCurve defenceCurveOf(const ArmyHq::ArmyHqInterface& armyHq)
{
   return DefenceCurve{armyHq.getDefenceCurveA(), armyHq.getDefenceCurveB(),
                       armyHq.getDefenceCurveC(), armyHq.getDefenceCurveD()};
}

DefenceCurve defenceCurveOf(const GameServer::MatchSettings& settings)
{
   // The curve starts at index 1; entry 0 is not part of it.
   const F32* tuning = settings.mTuning;
   return DefenceCurve{tuning[1], tuning[2], tuning[3], tuning[4]};
}

DefenceCurve currentDefenceCurve()
{
   if (GameServer::Match* match = Squad::currentMatch())
      if (GameServer::MatchSettings* settings = match->getSettings())
         return defenceCurveOf(*settings);
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   if (coupling && coupling->getArmyHq())
      return defenceCurveOf(*coupling->getArmyHq());
   return DefenceCurve{};
}

F32 applyDefence(F32 amount, F32 defence, F32 armourPiercing)
{
   // Past 1, the factor below would turn negative and raise the damage.
   if (armourPiercing >= 1.0f)
      return amount;
   const F32 reduction = computeDamageReduction(defence, currentDefenceCurve());
   // Piercing shrinks the reduction, not the damage: 100 at reduction 0.4 and piercing 0.5 leaves
   // 80.
   return amount * (1.0f - reduction * (1.0f - armourPiercing));
}

std::string defencePercentText(F32 reduction)
{
   const F64 f = 100.0 * F64(reduction);
   std::ostringstream text;
   // Adding 0.05 before cutting rounds halves up: 12.36 becomes 12.41, then 12.4.
   text << std::trunc(10.0 * (f + 0.5 * 0.1)) * 0.1;
   return text.str();
}

F32 computeDamageReduction(F32 x, const DefenceCurve& curve)
{
   F32 t = x - 0.5f * curve.a;
   F32 power = std::pow(t, curve.b);
   // With t = -4 and b = 0.5, pow gives NaN and this yields -2.
   if (std::isnan(power) && t < 0.0f)
      power = -std::pow(-t, curve.b);
   return curve.d * 0.5f * (1.0f + std::tanh(curve.c * power));
}
} // namespace Thaumarchs
