#include "stormgild/gui/combat/guiVictoryBar.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "stormgild/gui/combat/guiVictoryBarCtrl.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiVictoryBar);

namespace
{
constexpr const char* kBackground = "vexa/client/gui/combat/images/victorybar_main";
constexpr const char* kDivider = "vexa/client/gui/combat/images/victorybar_divider";
constexpr const char* kTextProfile = "gui_profile_small_ml_text";
const Point2I kTextExtent(100, 20);
const Point2I kDividerExtent(4, 17);

// The match sets the numbers every 32 ms: a text is laid out again only when
// its number changed.
void showNumber(GuiMLTextCtrl* text, S32 number)
{
   const std::string shown = std::to_string(number);
   const char* current = text->getText();
   if (!current || shown != current)
      text->setText(shown.c_str(), U32(shown.size()));
}

GuiMLTextCtrl* makeText(GuiControl* bar, const char* initial)
{
   auto* text = buildScreenChild(bar, new GuiMLTextCtrl, nullptr, {{"profile", kTextProfile}});
   if (!text)
      return nullptr;
   text->setExtent(kTextExtent);
   text->setText(initial, U32(std::strlen(initial)));
   return text;
}

GuiBitmapCtrl* makePicture(GuiControl* bar, const char* bitmap, const Point2I& extent)
{
   auto* picture = new GuiBitmapCtrl;
   setScreenField(picture, "profile", "gui_profile_default");
   // The divider is narrower than a control's usual smallest width.
   setScreenField(picture, "MinExtent", std::to_string(extent.x) + " " + std::to_string(extent.y));
   picture->setExtent(extent);
   picture->setBitmap(bitmap);
   return buildScreenChild(bar, picture, nullptr);
}
} // namespace

// --- parts -----------------------------------------------------------------------------------------

bool GuiVictoryBar::onAdd()
{
   // The onAdd script and every child's registration may delete the bar.
   SimObjectPtr<GuiVictoryBar> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mBackground = makePicture(this, kBackground, getExtent());
   if (self)
      mLeftText = makeText(this, "P1");
   if (self)
      mRightText = makeText(this, "P2");
   if (self)
      mTotalText = makeText(this, "");
   if (self)
      mDivider = makePicture(this, kDivider, kDividerExtent);
   if (!self)
      return true;
   mDividerWidth = mDivider ? mDivider->getExtent().x : 0;
   auto* cover = new GuiControl;
   cover->setExtent(getExtent());
   mCover = buildScreenChild(this, cover, nullptr, {{"profile", "gui_profile_default"}});
   if (!self)
      return true;
   setPointsToWin(PlaceholderPointsToWin);
   setPoints(PlaceholderLocalPoints, PlaceholderEnemyPoints);
   return true;
}

void GuiVictoryBar::onRemove()
{
   deleteParts(mLeftText, mRightText, mTotalText, mDivider, mCover);
   Parent::onRemove();
}

// --- what it shows ---------------------------------------------------------------------------------

void GuiVictoryBar::setColors(const ColorF& left, const ColorF& right)
{
   mLeftColor = left;
   mRightColor = right;
}

void GuiVictoryBar::setPointsToWin(S32 points)
{
   mPointsToWin = points;
   GuiMLTextCtrl* total = mTotalText;
   if (!total)
      return;
   showNumber(total, points);
   const S32 width = textWidthInFont(total, std::to_string(points));
   total->setPosition(Point2I(getExtent().x / 2 - width / 2, 4));
}

// Centred on the point: half the text's width to the left, and half the
// height of a tall lower-case letter (+1) up.
void GuiVictoryBar::placeSideText(GuiMLTextCtrl* text, const Point2I& centre)
{
   const char* shown = text->getText();
   const S32 width = textWidthInFont(text, shown ? shown : "");
   GFont* font = controlFont(text);
   const S32 glyphHeight = font ? S32(font->getCharInfo(UTF16('l')).height) : 0;
   text->setPosition(Point2I(centre.x - width / 2, centre.y - (glyphHeight + 1) / 2));
}

void GuiVictoryBar::setPoints(S32 local, S32 enemy)
{
   if (GuiMLTextCtrl* left = mLeftText)
   {
      showNumber(left, local);
      placeSideText(left, mLeftCenter);
   }
   if (GuiMLTextCtrl* right = mRightText)
   {
      showNumber(right, enemy);
      placeSideText(right, mRightCenter);
   }
   // In doubles: the points are whole numbers, so the sum is exact and a
   // zero denominator is caught before the division.
   const F64 enemyGap = F64(mPointsToWin) - F64(enemy);
   const F64 localGap = F64(mPointsToWin) - F64(local);
   const F64 both = enemyGap + localGap;
   if (both == 0.0)
      return; // no split to work out: the bar keeps the one it has
   mFraction = F32(std::clamp(enemyGap / both, 0.0, 1.0));
}

// --- drawing ---------------------------------------------------------------------------------------

void GuiVictoryBar::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiVictoryBar> self = this;
   drawChildren(offset, updateRect);
   if (self)
      drawFills(offset);
}

// The left fill ends half a divider before the split, the right one starts
// half a divider after it; the divider is moved onto the split for the
// next frame.
void GuiVictoryBar::drawFills(const Point2I& offset)
{
   const F32 x0 = F32(offset.x + mBarRect.point.x);
   const F32 y0 = F32(offset.y + mBarRect.point.y);
   const F32 w = F32(mBarRect.extent.x);
   const F32 h = F32(mBarRect.extent.y);
   const F32 split = w * mFraction;
   const S32 halfDivider = mDividerWidth / 2;
   GFXDevice::getActive()->setTexture(0, nullptr);
   setAlphaBlend(true);
   if (split > 0.0f)
      drawColorQuad(x0, y0, x0 + split - F32(halfDivider), y0 + h,
                    ColorF(mLeftColor.red, mLeftColor.green, mLeftColor.blue, 1.0f));
   if (w - split > 0.0f)
      drawColorQuad(x0 + split + F32(halfDivider), y0, x0 + w, y0 + h,
                    ColorF(mRightColor.red, mRightColor.green, mRightColor.blue, 1.0f));
   setAlphaBlend(false);
   if (GuiBitmapCtrl* divider = mDivider)
      divider->setPosition(Point2I(S32(F32(mBarRect.point.x) + split - F32(halfDivider)), mBarRect.point.y));
}

// --- script methods --------------------------------------------------------------------------------

ConsoleMethod(GuiVictoryBar, setTeamColors, void, 4, 4, "(\"red green blue\", \"red green blue\")")
{
   object->setColors(readBarColor(argv[2], object->getLeftColor().alpha),
                     readBarColor(argv[3], object->getRightColor().alpha));
}

ConsoleMethod(GuiVictoryBar, setTotalPointsToWin, void, 3, 3, "(points)")
{
   object->setPointsToWin(strToInt(argv[2]));
}
} // namespace Thaumarchs
