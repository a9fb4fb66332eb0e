// The world editor's frame: path arrows of selected paths and the
// rubber-band selection collected while drawing.
#include "worldEditorTestSupport.h"

#include "console/simObjects/simSet.h"
#include "gfx/gfxVertexTypes.h"

#include <algorithm>
#include <vector>

class WorldEditorDrawTest : public WorldEditorTest
{
protected:
   // "MissionGroup" with a path of two markers 20 units apart.
   void makePath(bool looping)
   {
      eval(std::string("new SimGroup(MissionGroup) { new Path(DrawnPath) { isLooping = ") + (looping ? "1" : "0") +
           "; new Marker(KnotA) { position = \"0 0 0\"; seqNum = 0; };"
           " new Marker(KnotB) { position = \"20 0 0\"; seqNum = 1; }; }; };");
      mMade.emplace_back(Sim::findObject("MissionGroup"));
      exchange();
   }
   void frame() { mEditor->renderScene(RectI(0, 0, 800, 600)); }
};

TEST_F(WorldEditorDrawTest, ALoopingTwoMarkerPathIsWalkedThroughFourKnotsFromOne)
{
   makePath(true);
   frame();
   EXPECT_EQ(0u, mEditor->getLastPathWalk().knots) << "no marker selected";
   call("EWorldEditor.selectObject(KnotB);");
   frame();
   EXPECT_EQ(4u, mEditor->getLastPathWalk().knots);
   EXPECT_FLOAT_EQ(1.0f, mEditor->getLastPathWalk().start);
   // Arrows every 4 units over the loop's closing leg and the way back.
   EXPECT_GE(mEditor->getLastPathWalk().arrows, 5u);
}

TEST_F(WorldEditorDrawTest, AnOpenPathIsWalkedThroughItsOwnKnotsFromZero)
{
   makePath(false);
   call("EWorldEditor.selectObject(KnotA);");
   frame();
   EXPECT_EQ(2u, mEditor->getLastPathWalk().knots);
   EXPECT_FLOAT_EQ(0.0f, mEditor->getLastPathWalk().start);
   // 20 units at one arrow per 4 units.
   EXPECT_EQ(5u, mEditor->getLastPathWalk().arrows);
}

namespace
{
// The colour of each immediate-mode draw's first vertex with its type and
// vertex count.
struct WorldEditorDraw
{
   GFXPrimitiveType type;
   U32 vertices;
   ColorI colour;
};

std::vector<WorldEditorDraw> worldEditorDraws(const GFXRecordingDevice& device)
{
   std::vector<WorldEditorDraw> out;
   for (const GFXRecord& r : device.recordsOf(GFXRecord::Draw))
      if (r.d == GFXVertexPCT::FormatCode && !r.vertices.empty())
      {
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(r.vertices.data());
         out.push_back({GFXPrimitiveType(r.a), U32(r.vertices.size() / sizeof(GFXVertexPCT)), v->color.getColor()});
      }
   return out;
}

size_t countDraws(const std::vector<WorldEditorDraw>& draws, GFXPrimitiveType type, const ColorI& colour)
{
   return size_t(std::count_if(draws.begin(), draws.end(), [&](const WorldEditorDraw& d) {
      return d.type == type && d.colour == colour;
   }));
}
} // namespace

TEST_F(WorldEditorDrawTest, TheSelectionGetsItsBoxTheGizmoAndTheSelectionBounds)
{
   addMarker("Boxed", Point3F(0, 0, 0));
   placeCamera(Point3F(-20, 0, 4), 0.0f);
   call("EWorldEditor.selectObject(Boxed);");
   mDevice->clearLog();
   frame();
   std::vector<WorldEditorDraw> draws = worldEditorDraws(*mDevice);
   EXPECT_EQ(6u, countDraws(draws, GFXLineStrip, ColorI(255, 0, 0, 255))) << "the object's wire box";
   EXPECT_EQ(6u, countDraws(draws, GFXLineStrip, ColorI(255, 255, 0, 255))) << "the selection's box";
   EXPECT_EQ(3u, countDraws(draws, GFXLineList, ColorI(0, 128, 128, 255))) << "the gizmo's axes";
   EXPECT_EQ(1u, countDraws(draws, GFXTriangleFan, ColorI(255, 255, 255, 20))) << "the grid plane";

   // The y axis under the mouse is drawn bright.
   const Point3F target = mEditor->getGizmoCentre() + mEditor->getGizmoAxis(1) * (mEditor->getGizmoLength() * 0.5f);
   Gui3DMouseEvent event;
   event.pos = Point3F(-20, 0, 4);
   event.vec = target - event.pos;
   event.vec.normalize();
   ASSERT_TRUE(mEditor->hitGizmo(event));
   mDevice->clearLog();
   frame();
   draws = worldEditorDraws(*mDevice);
   EXPECT_EQ(2u, countDraws(draws, GFXLineList, ColorI(0, 128, 128, 255)));
   EXPECT_EQ(1u, countDraws(draws, GFXLineList, ColorI(0, 255, 255, 255)));
}

// A rubber band around one anchor's screen point (the view's projection
// before its first render, from its camera 10 units away: the other anchor
// stands 20 pixels to the right) and not the other's.
TEST_F(WorldEditorDrawTest, ARubberBandSelectsTheObjectsWhoseAnchorsItHolds)
{
   Marker* inside = addMarker("Inside", Point3F(0, 0, 0.5f));
   addMarker("Outside", Point3F(0.5f, 0, 0.5f));
   placeCamera(Point3F(0, -10, 0.5f), 0.0f);
   Point3F screen;
   ASSERT_TRUE(mEditor->project(WorldEditor::getBoxCenter(inside), screen));
   eval("function EWorldEditor::onSelect(%this, %id) { $selectedByBand = $selectedByBand SPC %id.getName(); }"
        "$selectedByBand = \"\";");
   Gui3DMouseEvent press;
   press.pos.set(50, 50, 100);
   press.vec.set(0, 0, -1); // over nothing
   press.mousePoint.set(S32(screen.x) + 10, S32(screen.y) + 10);
   mEditor->on3DMouseDown(press);
   Gui3DMouseEvent drag = press;
   drag.mousePoint.set(S32(screen.x) - 10, S32(screen.y) - 10);
   mEditor->on3DMouseDragged(drag);
   frame();
   EXPECT_EQ(1u, mEditor->getDragSelection().size());
   mEditor->on3DMouseUp(drag);
   ASSERT_EQ(1u, mEditor->getSelection().size());
   EXPECT_EQ(inside, mEditor->getSelection()[0]);
   EXPECT_STREQ(" Inside", Con::getVariable("$selectedByBand"));
   eval("function EWorldEditor::onSelect(%this, %id) {}");
}
