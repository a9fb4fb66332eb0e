// GuiVictoryBar: the combat display's victory bar, the control named
// "GUI_C_VictoryBar", showing the local player's and the opponent's points
// against the points that win. The match sets it every 32 ms. For now this
// is only the entry point the match calls; the drawing comes with the combat
// display.
#pragma once

#include "console/simObjects/simObject.h"

namespace Thaumarchs
{
class GuiVictoryBar : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(GuiVictoryBar);

   virtual void setMaximum(F32 maximum);
   // The local player's points and the opponent's.
   virtual void setValues(F32 local, F32 opponent);
};
} // namespace Thaumarchs
