// GuiSliderCtrl: a number in a range, chosen by dragging a raised thumb
// along a track with evenly spaced ticks. The track lies horizontally, or
// vertically when the control is taller than wide (the value then grows
// downward); a horizontal slider tall enough for a line of text under its
// thumb prints the value there ("%0.3f").
//
// Dragging runs AltCommand at every step (Shift snaps to the ticks when
// there are more than two); releasing runs Command with $ThisControl set.
// Waking takes the value from the bound variable (0 without one), clamped
// to the range, and every change writes it back. Both scripts may delete
// the slider. Main thread only.
#pragma once

#include "gui/core/guiControl.h"

class GuiSliderCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiSliderCtrl();
   DECLARE_CONOBJECT(GuiSliderCtrl);
   static void registerFields();

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void setScriptValue(const char* value) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;

   // The one way the value changes: clamped to the range, the thumb placed,
   // the variable written; unless quiet, AltCommand runs (and may delete
   // the slider).
   void setValue(F32 value, bool quiet);

   // The value held within a range (x, y) of the controls' fields: below x
   // it becomes x, then above y it becomes y.
   static F32 clampToRange(F32 value, const Point2F& range)
   {
      if (value < range.x)
         value = range.x;
      if (value > range.y)
         value = range.y;
      return value;
   }

   F32 getValue() const { return mValue; }
   const Point2F& getRange() const { return mRange; }
   // Relative to the track origin (the control's left edge + mShiftPoint).
   const RectI& getThumb() const { return mThumb; }
   bool displaysValue() const { return mDisplayValue; }
   bool isVertical() const { return mBounds.extent.x < mBounds.extent.y; }

protected:
   // The value under a screen point, not clamped.
   F32 valueAt(const Point2I& screenPoint) const;
   // The value at the nearest tick (ends included).
   F32 snapToTick(F32 value) const;
   bool takesMouse() const { return mActive && mAwake && mVisible; }
   void renderTrack(const Point2I& offset);
   void renderValueText(const Point2I& offset);

   Point2F mRange{0.0f, 1.0f};
   S32 mTicks = 10; // between the two end ticks
   F32 mValue = 0.5f;
   RectI mThumb;
   Point2I mThumbSize{6, 14}; // along the track, across it
   S32 mShiftPoint = 5;       // the track's start from the left edge
   S32 mShiftExtent = 10;     // how much shorter than the control the track is
   bool mDisplayValue = false;
};
