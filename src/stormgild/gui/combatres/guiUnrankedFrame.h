// GuiUnrankedFrame: the one frame of the combat result screen after an
// unranked battle: the heading ("Victory" or "Defeat"), a text saying that
// the battle was not ranked, and the next button, which finishes the screen.
// No rows, no column headings. Main thread only.
#pragma once

#include "stormgild/gui/combatres/guiCResFrame.h"

namespace Thaumarchs
{
class GuiUnrankedFrame : public GuiCResFrame
{
public:
   typedef GuiCResFrame Parent;

   explicit GuiUnrankedFrame(S32 defeated = 0) : GuiCResFrame(defeated) {}
   DECLARE_CONOBJECT(GuiUnrankedFrame);

   bool onAdd() override;
   void onRemove() override;
   void setResolution(const GameServer::CombatResolutionInit* resolution,
                      GameServer::MatchPlayer* player) override;

   GuiMLTextCtrl* getUnrankedText() const { return mUnrankedText; }

private:
   SimObjectPtr<GuiMLTextCtrl> mUnrankedText;
};
} // namespace Thaumarchs
