// The precautions screen's points bar ("GUI_P_PointsProgress"): a red bar
// for the points left and a blue bar over it for the points that would be
// left after the selected precaution, framed, with "points/maximum" centred
// over it. A maximum of 0 (or below) gives empty bars, never a division by
// zero. It also holds the current and maximum points the frame and pages
// read. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiProgressBar.h"

namespace Thaumarchs
{
class GuiPrecautionsPointsProgress : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiPrecautionsPointsProgress);

   bool onAdd() override;
   void onRemove() override;

   // Maximum first: both bars at points / maximum, the text rebuilt.
   void setPoints(S32 maxPoints, S32 points);
   void spendPoints(S32 amount);
   void previewCost(S32 cost);
   void clearPreview();
   void centreText();

   S32 getPoints() const { return mPoints; }
   S32 getMaxPoints() const { return mMaxPoints; }
   GuiProgressBar* getPointsBar() const { return mPointsBar; }
   GuiProgressBar* getPreviewBar() const { return mPreviewBar; }
   GuiMLTextCtrl* getText() const { return mText; }

private:
   // (points - less) / maximum; 0 when the maximum is not above 0.
   F32 fraction(S32 less) const;
   void updateText();

   SimObjectPtr<GuiMLTextCtrl> mText;
   SimObjectPtr<GuiProgressBar> mPointsBar;
   SimObjectPtr<GuiProgressBar> mPreviewBar;
   S32 mPoints = 0;
   S32 mMaxPoints = 0;
   SimObjectPtr<GuiBitmapCtrl> mLeftImage;
   SimObjectPtr<GuiBitmapCtrl> mMiddleImage;
   SimObjectPtr<GuiBitmapCtrl> mRightImage;
};

// The points bar named "GUI_P_PointsProgress", or null.
GuiPrecautionsPointsProgress* findPointsProgress();
// Its maximum points (0 without a bar or for a maximum below 0).
U32 currentMaxPoints();
} // namespace Thaumarchs
