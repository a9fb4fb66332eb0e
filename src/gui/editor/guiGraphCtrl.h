// GuiGraphCtrl: a strip chart of six plots (0..5), each the newest 200
// samples (newest first), fed by addDatum or sampled on every draw from a
// script variable at most once per interval. A plot's maximum, which only
// grows (matchScale aside), sets its vertical scale.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "gui/core/guiControl.h"

class GuiGraphCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiGraphCtrl);

   static constexpr S32 MaxPlots = 6;
   static constexpr U32 MaxSamples = 200;

   enum GraphType : U32
   {
      Point = 0,
      Polyline = 1,
      Filled = 2,
      Bar = 3,
   };

   struct PlotInfo
   {
      StringTableEntry autoPlot = nullptr; // the sampled variable, null for none
      U32 autoPlotDelta = 0;               // milliseconds between automatic samples
      U32 autoPlotLastDisplay = 0;         // simulation time of the last one
      ColorF color;
      Vector<F32> data; // newest first, always MaxSamples entries
      F32 max = 1.0f;
      GraphType type = Polyline;
   };

   GuiGraphCtrl();

   // Each of these reports "Invalid plotID." and changes nothing for a plot
   // outside 0..5.
   void addDatum(S32 plot, F32 value);
   F32 getDatum(S32 plot, S32 sample) const; // -1 after an error
   void addAutoPlot(S32 plot, const char* variable, S32 interval);
   void removeAutoPlot(S32 plot);
   void setGraphType(S32 plot, const char* typeName);
   void matchScale(S32 count, const S32* plots);
   const PlotInfo& getPlot(S32 plot) const { return mPlots[plot]; }

   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   static bool validPlot(S32 plot);
   void sampleAutoPlot(PlotInfo& plot);
   void renderPlot(const PlotInfo& plot, const Point2I& offset);

   PlotInfo mPlots[MaxPlots];
};
