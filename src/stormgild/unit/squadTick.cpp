// The squad's tick (Squad::simulateTick) and what it runs: the commander,
// the centre, morale.
#include "stormgild/unit/squad.h"

#include "console/console.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/unit/unit.h"

namespace Thaumarchs
{
namespace
{
// The named modifiers of the match data the tick applies.
constexpr const char* RoutModifierName = "RoutModifierId";

// The share of the maximum morale a broken squad must win back: the first
// tuning value of the match settings.
F32 moraleRecoveryShare(const GameServer::MatchSettings& settings)
{
   return settings.mTuning[0];
}
} // namespace

void Squad::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   updateCommander();
   if (!isGhost())
      calcCenter();
}

// --- morale ----------------------------------------------------------------------------------------

void Squad::addMoraleLoss(F32 amount)
{
   if (!mMoraleEnabled)
      return;
   mMoraleLoss += amount;
   updateMoraleState();
   markHost(MoraleMask);
}

void Squad::updateMoraleState()
{
   GameServer::Match* match = currentMatch();
   if (!mMoraleEnabled || !match || !match->getSettings())
      return;
   std::shared_ptr<GameServer::Modifier> rout = match->getModifierByName(RoutModifierName);
   if (mMaxMorale <= mMoraleLoss)
   {
      mMoraleLoss = mMaxMorale;
      if (mMoraleBroken)
         return;
      mMoraleBroken = true;
      if (rout)
      {
         SimObjectPtr<Squad> self(this);
         mStats.addModifier(rout, nullptr, nullptr, false);
         if (!self)
            return;
         markHost(ModifiersMask);
      }
   }
   else if (mMoraleLoss <= mMaxMorale * (1.0f - moraleRecoveryShare(*match->getSettings())))
   {
      if (mMoraleLoss < 0.0f)
         mMoraleLoss = 0.0f;
      if (!mMoraleBroken)
         return;
      mMoraleBroken = false;
      if (rout)
      {
         // The rout's lasting effects (its disables) go with it.
         mStats.removeModifierWithEffects(rout);
         markHost(ModifiersMask);
      }
   }
}
} // namespace Thaumarchs
