// GuiVictoryBarCtrl: the balance of victory points between the two sides
// of a battle. A left-to-right gradient from the left side's colour to the
// right side's, with a black marker 4 pixels wide that sits in the middle
// when both sides have as many points and reaches an end when one side
// leads by mMaxPoints. Scripts set the colours and points; the bar shows
// them at the next frame.
#pragma once

#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiVictoryBarCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiVictoryBarCtrl);

   void onRender(Point2I offset, const RectI& updateRect) override;

   // The marker's centre on screen for a bar drawn at x: it moves with the
   // lead of the right side (not clamped to the bar). A maximum of 0 has
   // no scale, so the marker stays in the middle.
   S32 markerX(S32 x) const;

   // Black until a script sets them.
   ColorF mColorLeft{0.0f, 0.0f, 0.0f, 1.0f};
   ColorF mColorRight{0.0f, 0.0f, 0.0f, 1.0f};
   S32 mPointsLeft = 0;
   S32 mPointsRight = 0;
   S32 mMaxPoints = 100;
};

// A bar colour as scripts give it, "red green blue" (each 0..1, read with
// "%f %f %f"); the numbers the text does not give are 0.
ColorF readBarColor(const char* text, F32 alpha = 1.0f);
} // namespace Thaumarchs
