/*
 * Shows a points budget as two bars behind a three-piece frame, with a "points/maximum" text on
 * top. setPoints and spendPoints change the stored numbers, and fraction turns them into bar
 * values. previewCost and clearPreview move the preview bar alone, so a preview never alters the
 * stored points or the text. The free functions find the control by its object name for callers
 * that hold no pointer to it.
 */
#include "stormgild/gui/precautions/guiPrecautionsPointsProgress.h"

#include "console/sim.h"
#include "stormgild/gui/precautions/precautionsInfoParts.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsPointsProgress);

namespace
{
const ColorI kPointsColour(234, 63, 63, 255);
const ColorI kPreviewColour(0, 78, 255, 255);
// One pixel less than kEndWidth, so the bars reach slightly under the end pieces, which are added
// after them.
constexpr S32 kBarInset = 45;
constexpr S32 kEndWidth = 46;

GuiProgressBar* newBar(S32 width, F32 value, const ColorI& colour)
{
   auto* bar = new GuiProgressBar;
   bar->setPosition(Point2I(kBarInset, 8));
   bar->setExtent(Point2I(width - 2 * kBarInset, 15));
   bar->mValue = value;
   // Both colours are the same, so the bar looks alike whichever of them it uses.
   bar->mFillColor = colour;
   bar->mLowColor = colour;
   return bar;
}

GuiBitmapCtrl* newPiece(const Point2I& position, const Point2I& extent, const char* picture)
{
   auto* piece = new GuiBitmapCtrl;
   piece->setPosition(position);
   piece->setExtent(extent);
   piece->setBitmap(picture);
   return piece;
}
} // namespace

GuiPrecautionsPointsProgress* findPointsProgress()
{
   return dynamic_cast<GuiPrecautionsPointsProgress*>(Sim::findObject("GUI_P_PointsProgress"));
}

// Gives 0 when there is no bar or its maximum is not positive; a plain cast would turn -1 into
// 4294967295.
U32 currentMaxPoints()
{
   const GuiPrecautionsPointsProgress* bar = findPointsProgress();
   return bar && bar->getMaxPoints() > 0 ? U32(bar->getMaxPoints()) : 0;
}

bool GuiPrecautionsPointsProgress::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiPrecautionsPointsProgress> self = this;
   // The layout is worked out from the width at this moment, so the extent has to be set before
   // the control is added.
   const S32 width = getExtent().x;
   mPointsBar = buildScreenChild(this, newBar(width, 1.0f, kPointsColour), nullptr);
   // Added after the points bar and so drawn over it. With 60 of 100 points and a cost of 15, blue
   // covers 0.45 and the red still showing up to 0.6 is the cost.
   if (self)
      mPreviewBar = buildScreenChild(this, newBar(width, 0.0f, kPreviewColour), nullptr);
   if (self)
      mLeftImage = buildScreenChild(
          this, newPiece(Point2I(0, 0), Point2I(kEndWidth, 32), "vexa/client/gui/lobby/images/ranking_left"),
          nullptr);
   if (self)
      mMiddleImage = buildScreenChild(this,
                                      newPiece(Point2I(kEndWidth, 0), Point2I(width - 2 * kEndWidth, 32),
                                               "vexa/client/gui/lobby/images/ranking_middle"),
                                      nullptr);
   if (self)
      mRightImage = buildScreenChild(this,
                                     newPiece(Point2I(width - kEndWidth, 0), Point2I(kEndWidth, 32),
                                              "vexa/client/gui/lobby/images/ranking_right"),
                                     nullptr);
   if (!self)
      return false;
   auto* text = new GuiMLTextCtrl;
   text->setExtent(Point2I(100, 29));
   mText = buildScreenChild(this, text, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   setPaneMarkup(mText, "0/0");
   centreText();
   return bool(self);
}

void GuiPrecautionsPointsProgress::onRemove()
{
   deleteParts(mText, mPointsBar, mPreviewBar, mLeftImage, mMiddleImage, mRightImage);
   Parent::onRemove();
}

// The share left after taking off less. The subtraction is done in 64 bits so that it cannot
// overflow, and a maximum of 0 or below gives 0 instead of a division by zero. The result is not
// clamped: 10 points less 25 of 100 gives -0.15.
F32 GuiPrecautionsPointsProgress::fraction(S32 less) const
{
   if (mMaxPoints <= 0)
      return 0.0f;
   return F32(S64(mPoints) - S64(less)) / F32(mMaxPoints);
}

void GuiPrecautionsPointsProgress::updateText()
{
   setPaneMarkup(mText, std::to_string(mPoints) + "/" + std::to_string(mMaxPoints));
   centreText();
}

// Sets both bars to the same share, which also ends any preview.
void GuiPrecautionsPointsProgress::setPoints(S32 maxPoints, S32 points)
{
   mMaxPoints = maxPoints;
   mPoints = points;
   if (mPointsBar)
      mPointsBar->mValue = fraction(0);
   if (mPreviewBar)
      mPreviewBar->mValue = fraction(0);
   updateText();
}

// Leaves the preview bar where it is. After previewing and then spending 15 of 60 points, both
// bars stand at 0.45.
void GuiPrecautionsPointsProgress::spendPoints(S32 amount)
{
   mPoints = S32(S64(mPoints) - S64(amount));
   if (mPointsBar)
      mPointsBar->mValue = fraction(0);
   updateText();
}

void GuiPrecautionsPointsProgress::previewCost(S32 cost)
{
   if (mPreviewBar)
      mPreviewBar->mValue = fraction(cost);
}

// Puts the preview bar level with the points bar, the same as previewing a cost of 0.
void GuiPrecautionsPointsProgress::clearPreview()
{
   if (mPreviewBar)
      mPreviewBar->mValue = fraction(0);
}

void GuiPrecautionsPointsProgress::centreText()
{
   GuiMLTextCtrl* text = mText;
   if (!text)
      return;
   // Depends on the current text's width, so it follows each markup change. A control 300 wide
   // with a text of 40 gives x = 130.
   text->setPosition(Point2I(getExtent().x / 2 - measuredTextWidth(text, 64) / 2, 9));
}
} // namespace Thaumarchs
