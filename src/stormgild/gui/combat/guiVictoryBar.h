// GuiVictoryBar: the race to victory of a multiplayer battle, the control
// named "GUI_C_VictoryBar" at the top of the battle screen. A background
// picture, the two sides' points (each centred on its own point), the
// points that win (centred above the bar) and a fill area split by a
// divider: the left part, in the local side's colour, grows as the local
// side comes closer to the points that win than the enemy does.
//
// The match feeds the bar (setPointsToWin, setPoints) every 32 ms; the root
// combat frame gives it the two sides' colours (setColors); scripts use
// "setTeamColors" and "setTotalPointsToWin". The children are the bar's
// own, made in onAdd and deleted in onRemove.
//
// The split is worked out in setPoints only: fraction = (T - R) / ((T - R)
// + (T - L)), clamped to 0..1. When the denominator is 0 (both sides as far
// from T in opposite directions) the bar keeps the split it had.
#pragma once

#include "core/color.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"

namespace Thaumarchs
{
class GuiVictoryBar : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiVictoryBar);

   // Placeholders shown from onAdd until the match sends its own numbers.
   static constexpr S32 PlaceholderPointsToWin = 666;
   static constexpr S32 PlaceholderLocalPoints = 80;
   static constexpr S32 PlaceholderEnemyPoints = 50;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The fills' red, green and blue (the alpha is kept but not drawn).
   void setColors(const ColorF& left, const ColorF& right);
   // The points that win, shown centred above the bar. The split follows at
   // the next setPoints.
   void setPointsToWin(S32 points);
   // The local side's points and the enemy's; works out the split.
   void setPoints(S32 local, S32 enemy);

   // What the bar shows, for the match's tests and the screen's checks.
   F32 getFraction() const { return mFraction; }
   S32 getPointsToWin() const { return mPointsToWin; }
   const ColorF& getLeftColor() const { return mLeftColor; }
   const ColorF& getRightColor() const { return mRightColor; }
   GuiMLTextCtrl* getLeftText() const { return mLeftText; }
   GuiMLTextCtrl* getRightText() const { return mRightText; }
   GuiMLTextCtrl* getTotalText() const { return mTotalText; }
   GuiBitmapCtrl* getDivider() const { return mDivider; }
   S32 getDividerWidth() const { return mDividerWidth; }
   // The fill area inside the control: x, y, width, height.
   const RectI& getBarRect() const { return mBarRect; }

private:
   void drawFills(const Point2I& offset);
   void placeSideText(GuiMLTextCtrl* text, const Point2I& centre);

   SimObjectPtr<GuiMLTextCtrl> mLeftText;
   SimObjectPtr<GuiMLTextCtrl> mRightText;
   SimObjectPtr<GuiMLTextCtrl> mTotalText;
   SimObjectPtr<GuiControl> mCover; // empty, over the whole bar, added last
   SimObjectPtr<GuiBitmapCtrl> mBackground;
   Point2I mLeftCenter{25, 28};
   Point2I mRightCenter{268, 28};
   ColorF mLeftColor{1.0f, 0.0f, 0.0f, 1.0f};
   ColorF mRightColor{0.0f, 0.0f, 1.0f, 1.0f};
   RectI mBarRect{52, 22, 190, 17};
   F32 mFraction = 0.0f;
   S32 mDividerWidth = 0;
   SimObjectPtr<GuiBitmapCtrl> mDivider;
   // The number totalText shows (T of the split).
   S32 mPointsToWin = 0;
};
} // namespace Thaumarchs
