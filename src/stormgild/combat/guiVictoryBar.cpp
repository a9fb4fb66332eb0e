/*
 * Registers the victory bar class with the console; both setters ignore their values.
 */
#include "stormgild/combat/guiVictoryBar.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiVictoryBar);

void GuiVictoryBar::setMaximum(F32) {}

void GuiVictoryBar::setValues(F32, F32) {}
} // namespace Thaumarchs
