#include "stormgild/gui/combatres/guiFrameCombatRes.h"

#include "console/sim.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFrameCombatRes);

bool GuiFrameCombatRes::onAdd()
{
   return Parent::onAdd();
}
void GuiFrameCombatRes::onRemove()
{
   Parent::onRemove();
}
bool GuiFrameCombatRes::onWake()
{
   return Parent::onWake();
}
void GuiFrameCombatRes::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
}
void GuiFrameCombatRes::initResults(const GameServer::CombatResolutionInit*,
                                    GameServer::MatchPlayer*)
{
}
bool GuiFrameCombatRes::showNextFrame()
{
   return false;
}
bool GuiFrameCombatRes::showPreviousFrame()
{
   return false;
}
void GuiFrameCombatRes::collectChoices() {}
void GuiFrameCombatRes::finish() {}
void GuiFrameCombatRes::addTimerTime(S32 milliseconds)
{
   if (mTimer)
      mTimer->addTotal(milliseconds);
}
void GuiFrameCombatRes::checkExpiry() {}
void GuiFrameCombatRes::deleteResults() {}
void GuiFrameCombatRes::addFrame(GuiCResFrame*) {}
S32 GuiFrameCombatRes::currentIndex() const
{
   return -1;
}
void GuiFrameCombatRes::showFrame(S32) {}

bool findCombatResFrame(GuiFrameCombatRes*& frame)
{
   frame = dynamic_cast<GuiFrameCombatRes*>(Sim::findObject("GUI_CombatRes"));
   return frame != nullptr;
}
void onCombatResNext() {}
void onCombatResBack() {}
} // namespace Thaumarchs
