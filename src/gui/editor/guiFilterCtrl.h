// Filter: a response curve as a row of control points (values meant to lie
// in 0..1, point k at curve parameter k / (count - 1)), evaluated as a
// uniform Catmull-Rom spline with mirrored end points. The terrain editor's
// brushes and actions and the terraformer shape their work with it.
//
// GuiFilterCtrl: edits a Filter; the user drags control points up and down
// and the curve is drawn through them. Releasing the mouse runs Command
// with $ThisControl set.
#pragma once

#include "core/vector.h"
#include "gui/core/guiControl.h"

class Filter : public Vector<F32>
{
public:
   // Empties the filter; one text is split at blanks, several texts give
   // one value each (each read with strToFloat).
   void set(S32 argc, const char** argv);
   // The curve at t (limited to 0..1, NaN as 0), limited to 0..1; 0 with
   // fewer than two values, the last value at t >= 1.
   F32 getValue(F32 t) const;
   // Value k = k / (count - 1); a single value becomes 0.
   void setIdentity();
};

class GuiFilterCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFilterCtrl);

   GuiFilterCtrl();
   static void registerFields();

   Filter& getFilter() { return mFilter; }
   S32 getControlPoints() const { return mControlPoints; }
   // Replaces the values (Filter::set); controlPoints becomes their count.
   void setFilterValues(S32 argc, const char** argv);
   void identity();

   bool onWake() override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;

private:
   // A wanted count other than the values' own resets them to the identity
   // ramp of that many points (at least two); true when it did.
   bool matchControlPoints();
   // Horizontal distance between control points.
   F32 step() const;
   // The dragged point takes the value of the pointer's height.
   void dragTo(const Point2I& local);

   S32 mControlPoints = 7;
   Filter mFilter;
   S32 mCurKnot = 0;
};
