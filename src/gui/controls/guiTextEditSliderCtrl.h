// GuiTextEditSliderCtrl: a text edit holding a number. Its text is always
// the value printed with `format` and kept within `range`; the rightmost 14
// pixels show an up arrow over a down arrow.
//
// Clicking an arrow steps the value by `increment` at once; held, the arrow
// steps again from 750 ms of simulation time on, at a rate that grows every
// further 750 ms until it steps every frame. Dragging above or below the
// control changes the value every frame at a speed that grows with the
// distance (full speed 100 pixels away). The repeats are counted where the
// control is drawn, once a frame. Releasing outside the control runs
// Command (which may delete it).
//
// The format must hold exactly one floating-point conversion (%f, %e, %g,
// %a and their capitals, with flags, width, precision and an optional 'l');
// any other format prints as "%g". Main thread only.
#pragma once

#include "gui/controls/guiTextEditCtrl.h"

class GuiTextEditSliderCtrl : public GuiTextEditCtrl
{
public:
   typedef GuiTextEditCtrl Parent;

   // What the mouse is doing to the value.
   enum SpinMode
   {
      SpinIdle = 0,
      SpinDrag = 1, // dragging outside the control
      SpinUp = 2,   // the up arrow held
      SpinDown = 3, // the down arrow held
   };
   // The arrows' width at the right edge.
   static constexpr S32 ArrowWidth = 14;

   GuiTextEditSliderCtrl();
   DECLARE_CONOBJECT(GuiTextEditSliderCtrl);
   static void registerFields();

   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   // The text read as a number (0 when it is none), clamped and printed.
   void setText(const char* text) override;

   F32 getValue() const { return mValue; }
   S32 getSpinMode() const { return mSpinMode; }
   F32 getRepeatRate() const { return mRepeatRate; }

   // Whether a format holds exactly one floating-point conversion and no
   // other ("%%" prints a percent sign and counts as none).
   static bool isSingleFloatFormat(const char* format);

protected:
   // Prints the value with the format into the edit's own text.
   void showValue();
   // One frame of a held arrow or an outside drag.
   void repeatStep();
   void setRepeatRate(F32 rate);
   void renderArrows(const Point2I& offset);

   Point2F mRange{0.0f, 1.0f};
   F32 mIncrement = 1.0f;
   F32 mValue = 0.0f;
   F32 mRepeatAccum = 0.0f;
   F32 mRepeatRate = 0.0f; // steps a frame, -1 .. 1
   StringTableEntry mFormat;
   U32 mPressTime = 0; // simulation time of the last press
   S32 mSpinMode = SpinIdle;
};
