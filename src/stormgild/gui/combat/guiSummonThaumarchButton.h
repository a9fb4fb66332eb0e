// GuiSummonThaumarchButton ("GUI_C_SummonThaumarch"): the hero panel's
// summon button, a cooldown button in one of three summon states:
//
//   0 CannotSummon  inactive; a countdown may run, at its end the state is 1
//   1 MaySummon     a click asks the game server to summon the hero
//   2 HeroOnField   a click selects the hero's squad and centres the camera
//
// The game server's spawn status (applySpawnStatus) sets 2 when the hero is
// available, else 0 with a countdown of the cooldown it gives. The match is
// looked up at each use (it may be deleted at any time), never kept.
// Pictures: the bitmap set "vexa/client/gui/combat/images/thpanel/
// thpanel_summon" (the panel sets it), the event icon "vexa/client/gui/
// combat/images/portrait_buttons/Thaumarch". Main thread only.
#pragma once

#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"

#include <vector>

namespace Thaumarchs
{
class Squad;

class GuiSummonThaumarchButton : public GuiCDButton, public GameServer::SummonScreen
{
public:
   typedef GuiCDButton Parent;

   enum SummonState : S32
   {
      CannotSummon = 0,
      MaySummon = 1,
      HeroOnField = 2,
   };
   // The summon disc's colour over the part of the countdown still to wait.
   static const ColorI SweepColor;

   GuiSummonThaumarchButton() = default;

   void applySpawnStatus(bool available, S32 cooldownMs);
   void updateSpawnStatus(const GameServer::ThaumarchSpawnStatus& status) override;
   void requestSummon();
   void selectThaumarchSquad();
   void setSummonState(S32 state) { mSummonState = state; }
   S32 getSummonState() const { return mSummonState; }
   // The hero's squad among the client scene's squads: the first with units,
   // owned by the local player, whose commander is the hero (a unit of a hero
   // model's type); null when none.
   static Squad* findThaumarchSquad(const std::vector<Squad*>& squads);

   bool onWake() override;
   void onAction() override;
   void renderCooldown(Point2I offset, const RectI& updateRect) override;
   void onCooldownFinished() override;

private:
   S32 mSummonState = CannotSummon;
};

// The summon button registered as "GUI_C_SummonThaumarch", or null.
GuiSummonThaumarchButton* findSummonThaumarchButton();
} // namespace Thaumarchs
