// The response curve and its editing control, and the strip chart: curve
// values at points, the values' text both ways (lists longer than any fixed
// buffer), the control-point count, dragging points with the mouse, the
// drawing; samples, plot checks, scales, automatic sampling on a clock the
// test drives, and the plots' geometry.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/editor/guiFilterCtrl.h"
#include "gui/editor/guiGraphCtrl.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One draw of loose geometry (untextured, with the builder's vertex format).
struct PrimDraw
{
   U32 type;
   std::vector<Point2F> points;
   ColorI color;
};

// Keeps only the draws whose format code is GFXVertexPCT's and that have no texture, in recording
// order, so tests can address them by index. The record's a field becomes the primitive type. The
// colour of a draw is read from its first vertex alone; a draw shaded from vertex to vertex would
// be reported with that one colour.
std::vector<PrimDraw> primDraws(const GFXRecordingDevice& device)
{
   std::vector<PrimDraw> draws;
   for (const GFXRecord& draw : device.recordsOf(GFXRecord::Draw))
   {
      if (draw.d != GFXVertexPCT::FormatCode || draw.texture)
         continue;
      // The recorder stores vertices as raw bytes. The cast relies on the format check above, and
      // dividing the byte count by the vertex size gives the number of points. Only x and y are
      // kept.
      const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
      PrimDraw prim{draw.a, {}, v[0].color.getColor()};
      for (size_t i = 0; i < draw.vertices.size() / sizeof(GFXVertexPCT); ++i)
         prim.points.push_back(Point2F(v[i].point.x, v[i].point.y));
      draws.push_back(prim);
   }
   return draws;
}

// Appends the values in order. An empty list gives an empty filter, which the curve test uses as a
// case of its own.
Filter filterOf(std::vector<F32> values)
{
   Filter filter;
   for (F32 value : values)
      filter.push_back(value);
   return filter;
}

class GuiFilterGraphTest : public GuiTest
{
protected:
   // The profiles come before the first control. Page is made the canvas content so that controls
   // added to it later can be found by mouse events at canvas coordinates.
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; canKeyFocus = true; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
   }

   // Adds the control expression to Page through script and looks the new control up. The name
   // argument must be the name written in the expression, because the lookup knows nothing else
   // about the control.
   template <class T>
   T* add(const std::string& control, const char* name)
   {
      eval("Page.add(" + control + ");");
      return find<T>(name);
   }
};
} // namespace

// --- the curve -----------------------------------------------------------------------------------

TEST(FilterCurve, ValuesAtPointsFollowTheSplineWithMirroredEnds)
{
   const F32 nan = std::nanf("");
   // The inner values follow a Catmull-Rom segment. For {0, 1, 0} at t = 0.25 the place within the
   // first segment is 0.5, with p0 = 2 * 0 - 1 = -1, p1 = 0, p2 = 1 and p3 = 0: half of (1 + 0.5 -
   // 0.25) is 0.625. With two values both ends are mirrored, which makes the segment a straight
   // line; {0.5, 3} at 0.9 reaches 2.75 on it before the limit to 1 applies.
   struct Case
   {
      std::vector<F32> values;
      F32 t, expected;
   } cases[] = {
      {{0.7f}, 0.0f, 0.0f},              // one value: 0 everywhere
      {{0.7f}, 0.5f, 0.0f},
      {{}, 0.5f, 0.0f},
      {{0, 1}, 0.25f, 0.25f},            // two values: the straight line
      {{0, 1}, 0.8f, 0.8f},
      {{0, 1}, 1.0f, 1.0f},
      {{0, 1}, -3.0f, 0.0f},             // t below 0 and not a number read as 0
      {{0.3f, 1}, nan, 0.3f},
      {{0, 1, 0}, 0.25f, 0.625f},        // p0 mirrored to -1, p3 the third value
      {{0, 1, 0}, 0.5f, 1.0f},
      {{0.2f, 0.9f, 0.4f}, 1.0f, 0.4f},  // at the far end the last value
      {{0.2f, 0.9f, 0.4f}, 7.0f, 0.4f},
      {{0.2f, 0.9f, 0.4f}, 0.0f, 0.2f},  // at 0 the first value exactly
      {{0.5f, 3.0f}, 0.9f, 1.0f},        // results limited to 0..1
      {{0.5f, -2.0f}, 0.9f, 0.0f},
   };
   for (const Case& c : cases)
   {
      const Filter filter = filterOf(c.values);
      EXPECT_NEAR(c.expected, filter.getValue(c.t), 1e-6f)
         << c.values.size() << " values at t = " << c.t;
   }
}

// The number of texts selects the reading: one text is split at white space into a list, while
// several texts give one number each. Each call replaces the earlier contents, so the size drops
// from 4 to 2 here.
TEST(FilterCurve, SetReadsOneListOrOneNumberPerText)
{
   Filter filter;
   // The double space must not produce an empty fifth value, and the exponent form must be read as
   // 0.2.
   const char* list[] = {"0.25  1 x 2e-1"};
   filter.set(1, list);
   ASSERT_EQ(4u, filter.size());
   EXPECT_FLOAT_EQ(0.25f, filter[0]);
   EXPECT_FLOAT_EQ(1.0f, filter[1]);
   EXPECT_FLOAT_EQ(0.0f, filter[2]); // not a number: 0
   EXPECT_FLOAT_EQ(0.2f, filter[3]);
   const char* several[] = {"0.5", "0.75"};
   filter.set(2, several);
   ASSERT_EQ(2u, filter.size());
   EXPECT_FLOAT_EQ(0.75f, filter[1]);
   // setIdentity keeps the size and overwrites every value with index / (size - 1), here quarters.
   // Quarters are exact in binary, so the vectors can be compared without a tolerance.
   filter.setSize(5);
   filter.setIdentity();
   EXPECT_EQ((std::vector<F32>{0, 0.25f, 0.5f, 0.75f, 1}), std::vector<F32>(filter.begin(), filter.end()));
}

// --- the filter control --------------------------------------------------------------------------

TEST_F(GuiFilterGraphTest, ValuesAsTextBothWaysAndTheIdentity)
{
   // A control created without a point count starts with seven points on the identity, spaced 1/6
   // apart. The text form has five decimals and a space after each value, including the last.
   add<GuiFilterCtrl>("new GuiFilterCtrl(F) { Extent = \"104 54\"; }", "F");
   EXPECT_EQ("0.00000 0.16667 0.33333 0.50000 0.66667 0.83333 1.00000 ", eval("return F.getValue();"));
   // Values outside 0..1 are stored and returned as given; the limit belongs to the curve's
   // getValue(t), not to its control points. The point count follows the length of the list.
   eval("F.setValue(\"0.1 1.5 -0.25\");");
   EXPECT_EQ("0.10000 1.50000 -0.25000 ", eval("return F.getValue();"));
   EXPECT_EQ("3", eval("return F.controlPoints;"));
   eval("F.setValue(0.5, 0.25);");
   EXPECT_EQ("0.50000 0.25000 ", eval("return F.getValue();"));
   // The identity is laid over the current two points, not over the seven the control started
   // with.
   eval("F.identity();");
   EXPECT_EQ("0.00000 1.00000 ", eval("return F.getValue();"));
}

TEST_F(GuiFilterGraphTest, LongListsPassWhole)
{
   add<GuiFilterCtrl>("new GuiFilterCtrl(F) { Extent = \"104 54\"; }", "F");
   // 300 values: a list of 2,400 characters in and out.
   std::string list, expected;
   for (int i = 0; i < 300; ++i)
   {
      // A piece is 7 characters and a space, so 9 bytes with the terminator fit. The values differ
      // from one another, from 0.00000 to 0.00897, so a lost or swapped entry would show in the
      // comparison.
      char piece[16];
      std::snprintf(piece, sizeof(piece), "0.%05d ", i * 3);
      list += piece;
      expected += piece;
   }
   eval("F.setValue(\"" + list + "\");");
   EXPECT_EQ("300", eval("return F.controlPoints;"));
   EXPECT_EQ(expected, eval("return F.getValue();"));
}

TEST_F(GuiFilterGraphTest, ANewPointCountResetsTheCurveOnTheNextFrame)
{
   auto* filter = add<GuiFilterCtrl>("new GuiFilterCtrl(F) { Extent = \"104 54\"; }", "F");
   // setValue also sets the point count to 3, which is why the onPreRender below finds nothing to
   // reset.
   eval("F.setValue(\"0.9 0.1 0.9\");");
   filter->onPreRender();
   EXPECT_EQ("0.90000 0.10000 0.90000 ", eval("return F.getValue();")); // count matches: kept
   // Assigning the field changes the count alone. The curve is rebuilt when onPreRender sees that
   // count and curve size differ, and the old values are then lost to the identity.
   eval("F.controlPoints = 5;");
   filter->onPreRender();
   EXPECT_EQ("0.00000 0.25000 0.50000 0.75000 1.00000 ", eval("return F.getValue();"));
   // Fewer than two points leave no spacing between them: two at least.
   eval("F.controlPoints = 0;");
   filter->onPreRender();
   EXPECT_EQ("0.00000 1.00000 ", eval("return F.getValue();"));
   // The raised count is written back to the control, so script reading controlPoints afterwards
   // sees 2 and not the 0 it assigned.
   EXPECT_EQ(2, filter->getControlPoints());
}

TEST_F(GuiFilterGraphTest, TheMouseDragsTheNearestPointAndReleasingRunsTheCommand)
{
   // 5 points over 104 - 4 = 100 pixels: 25 apart; height 50.
   add<GuiFilterCtrl>("new GuiFilterCtrl(F) { Position = \"100 100\"; Extent = \"104 50\";"
                      " controlPoints = 5; Command = \"$released = $ThisControl;\"; }", "F");
   eval("$released = \"\";");
   moveTo(100 + 37, 100 + 10); // nearest point: trunc((12.5 + 37) / 25) = 1
   // The press alone sets the value, without any motion: 10 pixels down in a height of 50 gives 1
   // - 10 / 50 = 0.8.
   mouseButton(KEY_BUTTON0, true);
   EXPECT_EQ("0.00000 0.80000 0.50000 0.75000 1.00000 ", eval("return F.getValue();"));
   // The point is chosen at the press and kept for the whole drag. Chosen anew at x = 90 it would
   // be trunc((12.5 + 90) / 25) = 4. The height gives 1 - 80 / 50 = -0.6, which is limited to 0.
   moveTo(100 + 90, 100 + 80); // the dragged point stays, below the control: 0
   EXPECT_EQ("0.00000 0.00000 0.50000 0.75000 1.00000 ", eval("return F.getValue();"));
   moveTo(100 + 90, 100 - 5); // above: 1
   EXPECT_EQ("0.00000 1.00000 0.50000 0.75000 1.00000 ", eval("return F.getValue();"));
   // Neither the press nor the drag may run the command; it runs once the button is released.
   EXPECT_EQ("", eval("return $released;"));
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ(eval("return F.getId();"), eval("return $released;"));
   // trunc((12.5 + 103) / 25) = 4, so the half spacing added before truncating does not run past
   // the last index. Halfway down the control the value is 0.5.
   moveTo(100 + 103, 100 + 25); // the last point from its right half
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_EQ("0.00000 1.00000 0.50000 0.75000 0.50000 ", eval("return F.getValue();"));
}

TEST_F(GuiFilterGraphTest, TheCurveIsDrawnThroughItsPointsOverTheIdentityLine)
{
   auto* filter = add<GuiFilterCtrl>("new GuiFilterCtrl(F) { Position = \"10 20\"; Extent = \"104 54\";"
                                     " controlPoints = 3; }", "F");
   eval("F.setValue(\"0 1 0.5\");");
   // Setting up the control may already have drawn something; the checks below index from the
   // start of the log.
   mDevice->clearLog();
   filter->onRender(Point2I(10, 20), RectI(0, 0, 800, 600));
   const std::vector<std::string> shapes = drawnShapes(*mDevice);
   ASSERT_GE(shapes.size(), 2u + 2u + 3u);
   EXPECT_EQ("fill 10,20-113,73 255,255,255", shapes[0]);
   EXPECT_EQ("outline 10,20-113,73 0,0,0", shapes[1]);
   // Points 50 apart, at heights of 50 - 50 * value.
   const std::vector<std::string> squares(shapes.end() - 3, shapes.end());
   EXPECT_EQ((std::vector<std::string>{"fill 10,70-14,74 255,0,0", "fill 60,20-64,24 255,0,0",
                                       "fill 110,45-114,49 255,0,0"}),
             squares);
   const std::vector<PrimDraw> prims = primDraws(*mDevice);
   // Order matters here: the identity line comes first so that the curve covers it where they
   // cross.
   ASSERT_EQ(2u, prims.size());
   EXPECT_EQ(U32(GFXLineList), prims[0].type);
   ASSERT_EQ(2u, prims[0].points.size());
   EXPECT_EQ(Point2F(12, 72), prims[0].points[0]);
   EXPECT_EQ(Point2F(112, 22), prims[0].points[1]);
   EXPECT_EQ(ColorI(230, 230, 230, 255), prims[0].color); // 0.9 of 255, rounded
   EXPECT_EQ(U32(GFXLineStrip), prims[1].type);
   // One point per pixel column of the inner width, 104 - 4 = 100.
   ASSERT_EQ(100u, prims[1].points.size());
   EXPECT_EQ(ColorI(102, 102, 102, 255), prims[1].color);
   // Column 0 at value 0 (bottom), column 50 at the top, column 75 on the
   // spline between 1 and 0.5 (p0 = 0, p3 mirrored to 0): 0.84375.
   EXPECT_EQ(Point2F(12, 72), prims[1].points[0]);
   EXPECT_EQ(Point2F(62, 22), prims[1].points[50]);
   // The row is 72 - 50 * 0.84375 = 29.8, cut to 29 and not rounded to 30.
   EXPECT_EQ(Point2F(87, 29), prims[1].points[75]);
}

// --- the graph -----------------------------------------------------------------------------------

TEST_F(GuiFilterGraphTest, PlotsKeepTheNewest200SamplesAndTheirMaximum)
{
   auto* graph = add<GuiGraphCtrl>("new GuiGraphCtrl(G) { Extent = \"100 50\"; }", "G");
   // A new plot already holds 200 zeros, so its oldest index can be read before any sample was
   // added.
   EXPECT_EQ("0", eval("return G.getDatum(2, 199);"));
   // Samples are indexed from the newest, and each one added pushes the oldest out. After 250 of
   // them index 0 holds 250 and index 199 holds 250 - 199 = 51.
   for (int i = 1; i <= 250; ++i)
      eval("G.addDatum(2, " + std::to_string(i) + ");");
   EXPECT_EQ(200u, graph->getPlot(2).data.size());
   EXPECT_EQ("250", eval("return G.getDatum(2, 0);"));
   EXPECT_EQ("51", eval("return G.getDatum(2, 199);"));
   EXPECT_FLOAT_EQ(250.0f, graph->getPlot(2).max);
   eval("G.addDatum(2, 3);");
   EXPECT_FLOAT_EQ(250.0f, graph->getPlot(2).max); // never shrinks
   // A plot without samples has a maximum of 1, and adding to plot 2 leaves it alone.
   EXPECT_FLOAT_EQ(1.0f, graph->getPlot(0).max);
}

TEST_F(GuiFilterGraphTest, BadPlotsAndSamplesAreRefused)
{
   auto* graph = add<GuiGraphCtrl>("new GuiGraphCtrl(G) { Extent = \"100 50\"; }", "G");
   // Gives plot 1 a sample and a maximum of 4, so that the checks after the table can tell whether
   // a refused call changed anything.
   eval("G.addDatum(1, 4);");
   // Plot numbers run from 0 to 5 and sample numbers from 0 to 199, and the table steps just past
   // both ends. A refused getDatum answers -1, while the other methods return nothing and only
   // report the error.
   struct Case
   {
      const char* script;
      const char* result;
      const char* error;
   } cases[] = {
      {"return G.getDatum(6, 0);", "-1", "Invalid plotID."},
      {"return G.getDatum(-1, 0);", "-1", "Invalid plotID."},
      {"return G.getDatum(1, 200);", "-1", "Invalid sample."},
      {"return G.getDatum(1, -1);", "-1", "Invalid sample."},
      {"G.addDatum(6, 9);", "", "Invalid plotID."},
      {"G.setGraphType(7, \"Bar\");", "", "Invalid plotID."},
      {"G.addAutoPlot(-2, \"$x\", 5);", "", "Invalid plotID."},
      {"G.removeAutoPlot(6);", "", "Invalid plotID."},
      {"G.matchScale(1, 0, 9);", "", "Invalid plotID."},
   };
   for (const Case& c : cases)
   {
      // A fresh capture for each case makes the comparison demand exactly one error from that
      // script alone.
      ConsoleCapture capture;
      EXPECT_EQ(c.result, eval(c.script)) << c.script;
      EXPECT_EQ(std::vector<std::string>{c.error}, capture.errors()) << c.script;
   }
   // matchScale(1, 0, 9) names two good plots before the bad one. All numbers have to be checked
   // before the first write, or plot 0 would have taken over the maximum of 4.
   EXPECT_FLOAT_EQ(4.0f, graph->getPlot(1).max); // the refused matchScale changed nothing
   EXPECT_FLOAT_EQ(1.0f, graph->getPlot(0).max);
   EXPECT_EQ("4", eval("return G.getDatum(1, 0);"));
}

TEST_F(GuiFilterGraphTest, TypesByNameAndSharedScales)
{
   auto* graph = add<GuiGraphCtrl>("new GuiGraphCtrl(G) { Extent = \"100 50\"; }", "G");
   // Names match in any case. "column" is no type name and ends as Point.
   struct Case
   {
      const char* name;
      GuiGraphCtrl::GraphType type;
   } cases[] = {{"bar", GuiGraphCtrl::Bar},   {"FILLED", GuiGraphCtrl::Filled},
                {"Point", GuiGraphCtrl::Point}, {"column", GuiGraphCtrl::Point},
                {"polyLine", GuiGraphCtrl::Polyline}};
   for (const Case& c : cases)
   {
      eval(std::string("G.setGraphType(3, \"") + c.name + "\");");
      EXPECT_EQ(c.type, graph->getPlot(3).type) << c.name;
   }
   eval("G.addDatum(0, 7); G.addDatum(4, 3);");
   // All named plots get the largest of their maxima: here 3 against the untouched plot's 1, and
   // in the next call 7 against 3 and 3.
   eval("G.matchScale(4, 5);");
   EXPECT_FLOAT_EQ(3.0f, graph->getPlot(5).max);
   eval("G.matchScale(0, 4, 5);");
   for (int plot : {0, 4, 5})
      EXPECT_FLOAT_EQ(7.0f, graph->getPlot(plot).max) << plot;
   EXPECT_FLOAT_EQ(1.0f, graph->getPlot(1).max);
}

TEST_F(GuiFilterGraphTest, AutoPlotsSampleTheirVariableOncePerInterval)
{
   auto* graph = add<GuiGraphCtrl>("new GuiGraphCtrl(G) { Extent = \"100 50\"; }", "G");
   // Registering the variable sets it to 0 at once, so whatever it held before, here 12, never
   // appears as a sample.
   eval("$load = 12; G.addAutoPlot(1, \"$load\", 100);");
   EXPECT_EQ("0", eval("return $load;"));
   Sim::advanceTime(101);
   eval("$load = 5;");
   // Sampling happens while drawing, not when time advances. The sample is taken and the variable
   // is set back to 0, so a script that adds to it gets a total per interval.
   graph->onRender(Point2I(0, 0), RectI(0, 0, 100, 50));
   EXPECT_EQ("5", eval("return G.getDatum(1, 0);"));
   EXPECT_EQ("0", eval("return $load;"));
   eval("$load = 6;");
   Sim::advanceTime(100); // not more than the interval: no sample
   graph->onRender(Point2I(0, 0), RectI(0, 0, 100, 50));
   EXPECT_EQ("5", eval("return G.getDatum(1, 0);"));
   // The refused draw did not restart the interval: 100 + 1 = 101 ms since the last sample are now
   // enough.
   Sim::advanceTime(1);
   graph->onRender(Point2I(0, 0), RectI(0, 0, 100, 50));
   EXPECT_EQ("6", eval("return G.getDatum(1, 0);"));
   eval("G.removeAutoPlot(1); $load = 8;");
   // Well past the interval, so only the removal can explain why neither the plot nor the variable
   // changes.
   Sim::advanceTime(500);
   graph->onRender(Point2I(0, 0), RectI(0, 0, 100, 50));
   EXPECT_EQ("6", eval("return G.getDatum(1, 0);"));
   EXPECT_EQ("8", eval("return $load;"));
}

TEST_F(GuiFilterGraphTest, PlotsAreDrawnAtTheirColumnsAndScaledRows)
{
   // 400 wide: fewer samples than columns, two columns apart; 105 high with
   // maximum 10: 10 pixels a unit.
   auto* graph = add<GuiGraphCtrl>("new GuiGraphCtrl(G) { Position = \"0 0\"; Extent = \"400 105\"; }", "G");
   // Added from oldest to newest, so 2.5 becomes sample 0 and is drawn at the left edge. The
   // maximum of 10 takes 100 of the 105 rows.
   eval("G.addDatum(1, 10); G.addDatum(1, 4); G.addDatum(1, 2.5);"
        "G.setGraphType(1, \"Bar\");");
   mDevice->clearLog();
   // The offset differs from the control's own position, so the coordinates below show that
   // drawing follows the offset passed in.
   graph->onRender(Point2I(20, 30), RectI(20, 30, 400, 105));
   const std::vector<PrimDraw> prims = primDraws(*mDevice);
   // The half-white wash, plots 0 and 2..5 as line strips, plot 1 as 200 bars.
   ASSERT_EQ(1u + 5u + 200u, prims.size());
   EXPECT_EQ(ColorI(255, 255, 255, 128), prims[0].color); // half alpha, rounded
   EXPECT_EQ(U32(GFXLineStrip), prims[1].type);
   ASSERT_EQ(200u, prims[1].points.size());
   // An empty plot runs along the bottom edge at 30 + 105 = 135, and its last sample stands at
   // column 2 * 199.
   EXPECT_EQ(Point2F(20 + 2 * 199, 135), prims[1].points[199]);
   // Skips the wash and the strip of plot 0; the bars of plot 1 follow because plots are drawn in
   // the order of their numbers.
   const auto bar = [&](size_t j) { return prims[2 + j].points; };
   EXPECT_EQ(ColorI(255, 0, 0, 255), prims[2].color);
   EXPECT_EQ((std::vector<Point2F>{{20, 110}, {20, 110}, {20, 135}, {20, 135}}), bar(0)); // 2.5: 25 up
   // Bar j reaches from the column of the sample before it to its own, here 20 to 22. The first
   // bar has no sample before it and is therefore zero wide. The corners come in the order top
   // left, top right, bottom left, bottom right.
   EXPECT_EQ((std::vector<Point2F>{{20, 95}, {22, 95}, {20, 135}, {22, 135}}), bar(1));   // 4: 40 up
   EXPECT_EQ((std::vector<Point2F>{{22, 35}, {24, 35}, {22, 135}, {24, 135}}), bar(2));   // 10: 100 up
   // Sample 3 was never added and is still 0, so its bar has no height but is drawn all the same.
   EXPECT_EQ((std::vector<Point2F>{{24, 135}, {26, 135}, {24, 135}, {26, 135}}), bar(3));
}
