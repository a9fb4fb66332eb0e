// GuiCloudLayer: a bitmap layer of the lobby's sky that drifts with its
// wind (windX, windY: pixels per second). The picture spans the control's
// height once and repeats across its width; every frame it moves by the
// time since the last one on the monotonic millisecond clock, scaled by the
// control's shorter side, and the offsets wrap into 0..1. Waking restarts
// the clock only, so time asleep does not move the clouds. A layer with a
// side of 0 (or a wind that is not a finite number) stands still.
//
// GuiGridDrawer: the world map's zones as a grid over the control, with an
// icon for every player in the player's zone (own, same convergence, other)
// at the spot the world map gave them inside the zone's cell. It reads the
// world map registered as "BattleMap"; without it, or without a current
// zone, it draws nothing. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"

namespace Thaumarchs
{
class GuiCloudLayer : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiCloudLayer);
   static void registerFields();

   // The millisecond clock the layers drift by (null: the system's tick
   // count). Tests install their own.
   using TickClock = U32 (*)();
   static void setTickClock(TickClock clock);

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // Moves the offsets by the time since the last advance for a layer of
   // that size.
   void advance(const Point2I& size);

   U32 mLastTick = 0;
   F32 mOffsetU = 0.0f;
   F32 mOffsetV = 0.0f;
   F32 mWindX = 0.0f;
   F32 mWindY = 0.0f;
};

class GuiGridDrawer : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiGridDrawer);

   enum Icon
   {
      OwnIcon,
      ConvergenceIcon,
      EnemyIcon,
      IconCount,
   };

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The top left of zone n's cell in a control of that size (column and
   // row from 0); false for a grid without columns or rows and zone ids
   // below 1.
   static bool cellOf(S32 zoneId, S32 columns, S32 rows, const Point2I& size, Point2I& cell,
                      Point2I& columnRow);
   GFXTextureObject* getIcon(Icon icon) const { return mIcons[icon]; }

private:
   GFXTexHandle mIcons[IconCount];
};

// The texture operations by name, in the order of GFXTextureOp.
extern const char* const gTextureOpNames[21];
} // namespace Thaumarchs
