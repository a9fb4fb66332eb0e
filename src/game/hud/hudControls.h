// The heads-up display controls that sit over the game's 3D view.
//
// GuiClockHud: "mm:ss" of a clock that scripts set (setTime) and that runs
// on with the virtual time; hours are not shown.
// GuiCrossHairHud: the cross-hair bitmap and, in first person, a damage bar
// of the named shape the camera looks at.
// GuiHealthBarHud: the control object's health (or energy) as a bar, with
// an optional pulse below a threshold.
// GuiShapeNameHud: the names of the named shapes in view above their heads,
// fading out towards the visible distance; it must sit in a 3D view.
//
// All but the clock read the connection to the server and its control
// object and draw nothing without one. Drawing runs no script. Main thread
// only.
#pragma once

#include "core/color.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <string>
#include <vector>

class ShapeBase;

class GuiClockHud : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiClockHud);
   GuiClockHud();
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;

   // The clock reads seconds from now on.
   void setTime(F32 seconds);
   // Seconds on the clock.
   F32 getTime() const;
   // "mm:ss" of whole seconds, hours dropped.
   static std::string formatTime(U32 seconds);

protected:
   bool mShowFill = true;
   bool mShowFrame = true;
   ColorF mFillColor{0, 0, 0, 0.5f};
   ColorF mFrameColor{0, 1, 0, 1};
   ColorF mTextColor{0, 1, 0, 1};
   S32 mTimeOffset = 0; // milliseconds added to the virtual time
};

class GuiCrossHairHud : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiCrossHairHud);
   GuiCrossHairHud();
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;

   // The fill of a damage bar (its outline rectangle) at value 0..1: one
   // pixel in, the inner width scaled and widened from 1 to 2 so that a
   // sliver stays visible. An empty extent when nothing is filled.
   static RectI damageFillRect(const RectI& bar, F32 value);

protected:
   // The bar with its top middle at the point.
   void drawDamage(const Point2I& topMiddle, F32 damagePercent, F32 opacity);
   // The named shape ahead of the camera, or null.
   ShapeBase* aimedShape(ShapeBase* control, const MatrixF& camera) const;

   ColorF mDamageFillColor{0, 1, 0, 1};
   ColorF mDamageFrameColor{1, 0.6f, 0, 1};
   Point2I mDamageRect{50, 4};
   Point2I mDamageOffset{0, 32};
};

class GuiHealthBarHud : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiHealthBarHud);
   GuiHealthBarHud();
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;

   // The filled part of the bar over rect at value 0..1: from the left when
   // wider than high, else from the bottom up.
   static RectI barRect(const RectI& rect, F32 value);
   // The fill's alpha: 1 at or above the threshold, else a triangle wave of
   // the period pulseRate (milliseconds) at time.
   static F32 pulseAlpha(F32 value, S32 pulseRate, F32 threshold, U32 time);
   F32 getLastValue() const { return mValue; }

protected:
   ColorF mFillColor{0, 0, 0, 0.5f};
   ColorF mFrameColor{0, 1, 0, 1};
   ColorF mDamageFillColor{0, 1, 0, 1};
   S32 mPulseRate = 0;
   F32 mPulseThreshold = 0.3f;
   bool mShowFill = true;
   bool mShowFrame = true;
   bool mDisplayEnergy = false;
   F32 mValue = 0.2f; // the last value drawn
};

class GuiShapeNameHud : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiShapeNameHud);
   GuiShapeNameHud();
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;

   // What the camera sees of a point: its range and cone.
   struct View
   {
      Point3F position;
      Point3F forward;    // unit length
      F32 halfFov = 0.0f; // radians
      F32 visibleDistance = 0.0f;
      F32 fadeDistance = 0.0f;
   };
   // The name's opacity for a shape at point, or a negative value when the
   // point is at the camera, at or beyond the visible distance, or outside
   // the cone of half the field of view around the forward axis.
   static F32 nameOpacity(const View& view, const Point3F& point);
   // The names drawn by the last render with their screen points and
   // opacities, in drawing order (for tests and debugging).
   struct DrawnName
   {
      std::string name;
      Point2I point;
      F32 opacity;
   };
   const std::vector<DrawnName>& getDrawnNames() const { return mDrawn; }

protected:
   void drawName(Point2I point, const char* name, F32 opacity);
   // Draws the name of each named shape among the set's objects (nested sets
   // included) that the camera sees unhidden.
   void drawNamesIn(SimSet* set, const View& view, ShapeBase* control);
   void drawShapeName(ShapeBase* shape, const View& view);

   ColorF mFillColor{0.25f, 0.25f, 0.25f, 0.25f};
   ColorF mFrameColor{0, 1, 0, 1};
   ColorF mTextColor{0, 1, 0, 1};
   bool mShowFill = true;
   bool mShowFrame = true;
   F32 mVerticalOffset = 0.5f;
   F32 mDistanceFade = 0.1f;
   std::vector<DrawnName> mDrawn;
};
