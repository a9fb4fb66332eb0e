// The terrain editor's per-point, selection and height-drag actions through
// processAction and mouse strokes, attaching and detaching.
#include "gui/core/guiCanvas.h"
#include "terrainEditorTestSupport.h"

#include "platform/event.h"

#include <cmath>
#include <functional>

namespace
{
// A corner point with its neighbour in x and its neighbour in y, so an action has to reach points
// along both axes.
const Point2I kPoints[] = {{100, 100}, {101, 100}, {100, 101}};
} // namespace

// Each table row runs one action on the same three points, then compares fresh grid records with
// those taken beforehand. The undo at the end of a row puts the terrain back, so the next row
// starts from the same ground.
TEST_F(TerrainEditorTest, PointActionsChangeEachSelectedPointAndUndo)
{
   const struct
   {
      const char* action;
      // Script run before the points are selected. It sets the editor field the action reads, or
      // is empty when the action needs none.
      const char* setup;
      // Gets the record from before the action and the one read back after it. The scaleHeight row
      // allows 1/32 of difference because heights are stored in steps of that size.
      std::function<bool(const GridInfo& before, const GridInfo& after)> changed;
      bool missionDirty;
   } cases[] = {
       {"setEmpty", "", [](const GridInfo&, const GridInfo& a) { return (a.material & 0x08) != 0; }, true},
       {"setModified", "", [](const GridInfo&, const GridInfo& a) { return (a.material & 0x80) != 0; }, false},
       {"scaleHeight", "ETerrainEditor.scaleVal = 0.5;",
        [](const GridInfo& b, const GridInfo& a) { return std::fabs(a.height - b.height * 0.5f) <= 1.0f / 32; },
        false},
       {"setMaterialGroup", "ETerrainEditor.materialGroup = 259;",
        [](const GridInfo& b, const GridInfo& a) {
           // The point is flagged as modified although its group reads back unchanged, so the flag
           // alone shows that the action ran.
           return (a.material & 0x80) && a.materialGroup == b.materialGroup; // the block keeps its map
        },
        false},
       {"setHeight", "ETerrainEditor.setHeightVal = 77;",
        [](const GridInfo&, const GridInfo& a) { return a.height == 77.0f; }, false},
   };
   for (const auto& c : cases)
   {
      // Reset for each row: setEmpty comes first and sets the flag, which would otherwise still be
      // set for the rows that expect false.
      mEditor->mIsMissionDirty = false;
      eval(std::string("ETerrainEditor.clearSelection();") + c.setup);
      GridInfo before[3];
      for (U32 i = 0; i < 3; ++i)
      {
         // The record is copied into the selection and also kept here as the reference for both
         // the change and the undo.
         mEditor->getGridInfo(kPoints[i], before[i]);
         mEditor->getCurrentSelection()->add(before[i]);
      }
      // Counted relative to the state before the action, so the check does not depend on what
      // earlier rows left on the undo stack.
      const U32 steps = mEditor->getUndoCount();
      eval(std::string("ETerrainEditor.processAction(") + c.action + ");");
      EXPECT_EQ(steps + 1, mEditor->getUndoCount()) << c.action;
      EXPECT_EQ(c.missionDirty, mEditor->mIsMissionDirty) << c.action;
      for (U32 i = 0; i < 3; ++i)
      {
         GridInfo after;
         mEditor->getGridInfo(kPoints[i], after);
         EXPECT_TRUE(c.changed(before[i], after)) << c.action << " " << i;
      }
      eval("ETerrainEditor.undo();");
      for (U32 i = 0; i < 3; ++i)
      {
         GridInfo after;
         mEditor->getGridInfo(kPoints[i], after);
         EXPECT_EQ(before[i].height, after.height) << c.action;
         EXPECT_EQ(before[i].material, after.material) << c.action;
      }
   }
}

// Follows a hole from the selected points to the two places that hold it in the block: the run
// list and the flags of the finest pyramid level. Both actions work on the same selection, which
// stays filled between them.
TEST_F(TerrainEditorTest, SetEmptyReachesTheBlocksHoleRunsAndClearEmptyTakesThemBack)
{
   for (const Point2I& p : kPoints)
   {
      GridInfo info;
      mEditor->getGridInfo(p, info);
      mEditor->getCurrentSelection()->add(info);
   }
   eval("ETerrainEditor.processAction(setEmpty);");
   EXPECT_FALSE(mBlock->getEmptyRuns().empty());
   EXPECT_TRUE(mBlock->getFile()->findSquare(0, 100, 100).flags & PyramidSquare::AllEmpty);
   eval("ETerrainEditor.processAction(clearEmpty);");
   EXPECT_TRUE(mBlock->getEmptyRuns().empty());
   // Taking the holes back does not take back the mission's dirty flag.
   EXPECT_EQ("1", eval("return ETerrainEditor.isMissionDirty;"));
}

// The 3 x 3 brush around (30, 30) covers columns 29 to 31. With control held around (31, 30) it
// covers 30 to 32, so the overlap of two columns leaves the selection and three points remain.
TEST_F(TerrainEditorTest, SelectAddsTheBrushAndControlTakesItAway)
{
   eval("ETerrainEditor.setBrushSize(3, 3);");
   stroke(Point2I(30, 30));
   EXPECT_EQ(9u, mEditor->getCurrentSelection()->size());
   EXPECT_EQ(0u, mEditor->getUndoCount()); // the terrain did not change

   Gui3DMouseEvent event = rayDownAt(31, 30);
   event.modifier = SI_LCTRL;
   // The move has to come before the button: it places the brush that the press then applies.
   mEditor->on3DMouseMove(event);
   mEditor->on3DMouseDown(event);
   mEditor->on3DMouseUp(event);
   // Columns 30 and 31 went; column 29 stays.
   EXPECT_EQ(3u, mEditor->getCurrentSelection()->size());
   for (const GridInfo& info : *mEditor->getCurrentSelection())
      EXPECT_EQ(29, info.gridPos.x);

   // outlineSelect starts afresh unless shift is held.
   useAction("outlineSelect");
   // Press and release at one spot outline no area, so what remains afterwards shows just whether
   // the old selection was kept.
   event.modifier = SI_LSHIFT;
   mEditor->on3DMouseDown(event);
   mEditor->on3DMouseUp(event);
   EXPECT_EQ(3u, mEditor->getCurrentSelection()->size());
   event.modifier = 0;
   mEditor->on3DMouseDown(event);
   mEditor->on3DMouseUp(event);
   EXPECT_TRUE(mEditor->getCurrentSelection()->empty());
}

TEST_F(TerrainEditorTest, SoftSelectSpreadsWeightsWithinItsRadius)
{
   // Radius 4 world units = 2 squares; the default curve falls from 1 to 0.
   eval("ETerrainEditor.softSelectRadius = 4;");
   GridInfo centre;
   mEditor->getGridInfo(Point2I(50, 50), centre);
   mEditor->getCurrentSelection()->add(centre);
   eval("ETerrainEditor.processAction(softSelect);");
   // A reference to the live selection, so the size checked after resetSelWeights below is the new
   // one.
   const Selection& sel = *mEditor->getCurrentSelection();
   // The centre, 4 direct neighbours, 4 diagonal ones and 4 points exactly two squares away make
   // 13. Points on the radius itself are included, with weight 0.
   EXPECT_EQ(13u, sel.size());
   const struct
   {
      Point2I at;
      F32 weight;
      bool primary;
   } cases[] = {{{50, 50}, 1.0f, true},
                {{51, 50}, 0.5f, false},
                {{50, 48}, 0.0f, false},
                {{51, 51}, 1.0f - std::sqrt(8.0f) / 4, false}};
   // The weight is 1 - distance / radius in world units. One square away is 2 / 4, giving 0.5; the
   // diagonal neighbour is sqrt(8), about 2.83, away and gets about 0.29.
   for (const auto& c : cases)
   {
      GridInfo info;
      ASSERT_TRUE(sel.getInfo(c.at, info)) << c.at.x << " " << c.at.y;
      EXPECT_NEAR(c.weight, info.weight, 1e-5f) << c.at.x << " " << c.at.y;
      EXPECT_EQ(c.primary, info.primarySelect);
   }
   EXPECT_EQ(-1, sel.lookup(Point2I(52, 51))); // sqrt(5) squares lie beyond the radius

   // Only the primary points stay on a reset with true; false keeps all as
   // soft points of weight 1.
   eval("ETerrainEditor.resetSelWeights(true);");
   ASSERT_EQ(1u, sel.size());
   EXPECT_EQ(Point2I(50, 50), sel[0].gridPos);
}

// With nothing selected, processAction changes no height and records no undo step, even though a
// brush is in place. Once processUsesBrush is set, the same call works on the brush, out to its
// corner at (121, 121).
TEST_F(TerrainEditorTest, ProcessActionUsesTheBrushOnlyWhenAsked)
{
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.setBrushPos(120, 120);"
        "ETerrainEditor.setHeightVal = 42;");
   const U16 before = storedHeight(120, 120);
   eval("ETerrainEditor.processAction(setHeight);"); // empty selection
   EXPECT_EQ(before, storedHeight(120, 120));
   EXPECT_EQ(0u, mEditor->getUndoCount());
   eval("ETerrainEditor.processUsesBrush = true; ETerrainEditor.processAction(setHeight);");
   EXPECT_EQ(42u * 32u, storedHeight(120, 120));
   EXPECT_EQ(42u * 32u, storedHeight(121, 121));
   EXPECT_EQ(1u, mEditor->getUndoCount());
}

TEST_F(TerrainEditorTest, AHeightDragFollowsTheMouseOnAPlaneFacingTheCamera)
{
   flatten(20.0f);
   Point3F ground;
   mEditor->gridToWorld(Point2I(90, 90), ground);
   // A quarter unit off the grid point, so the hit still belongs to (90, 90) after its pixel has
   // been rounded.
   const Point3F hit = ground + Point3F(0.25f, 0.25f, 0.0f);
   placeCamera(hit + Point3F(0.0f, -50.0f, 30.0f), 0.0f); // looking along +y
   // A frame is drawn before the first project call, as the events below take their pixels from
   // this view.
   mEditor->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   // The GUI event at the pixel where a world point appears.
   auto at = [&](const Point3F& world) {
      Point3F screen;
      // An EXPECT, because the ASSERT macros only work in functions that return void and this
      // lambda returns the event.
      EXPECT_TRUE(mEditor->project(world, screen));
      GuiEventInfo event;
      event.mousePoint.set(S32(std::lround(screen.x)), S32(std::lround(screen.y)));
      return event;
   };
   eval("ETerrainEditor.setBrushSize(3, 3); ETerrainEditor.setAction(brushAdjustHeight);");
   mEditor->onMouseMove(at(hit));
   mEditor->onMouseDown(at(hit));
   ASSERT_TRUE(mEditor->isHeightDragLocked());
   ASSERT_EQ(Point2I(90, 90), mEditor->getMouseBrush()->getPosition());

   // The mouse rises by 10 on the plane: the brush stays, the ground follows
   // at the next repeat (a pixel is about 0.1 units there).
   mEditor->onMouseDragged(at(hit + Point3F(0, 0, 10)));
   EXPECT_EQ(Point2I(90, 90), mEditor->getMouseBrush()->getPosition());
   // Dragging alone leaves the terrain as it was; the height changes when the repeat interval has
   // passed.
   EXPECT_EQ(20u * 32u, storedHeight(90, 90));
   Sim::advanceTime(TerrainEditor::ProcessInterval);
   EXPECT_NEAR(30.0f, mEditor->getGridHeight(Point2I(90, 90)), 0.3f);
   EXPECT_EQ(storedHeight(90, 90), storedHeight(91, 89)); // a hard brush moves as one
   // Far upward it stops at 2047.
   mEditor->onMouseDragged(at(hit + Point3F(0, 0, 3000)));
   Sim::advanceTime(TerrainEditor::ProcessInterval);
   // 20 + 3000 would be 3020, or 96640 in 1/32 steps, which a U16 cannot hold. The ceiling gives
   // 2047 * 32 = 65504.
   EXPECT_EQ(2047u * 32u, storedHeight(90, 90));
   // Moves the cursor away first, so that finding it at the start of the drag proves the release
   // put it there.
   mCanvas->setCursorPos(Point2F(1, 1));
   mEditor->onMouseUp(at(hit + Point3F(0, 0, 3000)));
   // The cursor goes back to where the drag began.
   const Point2I began = at(hit).mousePoint;
   EXPECT_EQ(Point2F(F32(began.x), F32(began.y)), mCanvas->getCursorPos());
   // Both repeats belong to one drag and make a single undo step, which returns straight to 20.
   EXPECT_EQ(1u, mEditor->getUndoCount());
   eval("ETerrainEditor.undo();");
   EXPECT_EQ(20u * 32u, storedHeight(90, 90));
}

TEST_F(TerrainEditorTest, AttachingNeedsAHostBlockOfTheMission)
{
   ConsoleCapture capture;
   // The client's ghost is a terrain block too, but attaching to it is refused and leaves the
   // editor with no block.
   const S32 ghost = mEditor->getClientTerrain() ? S32(mEditor->getClientTerrain()->getId()) : 0;
   ASSERT_NE(0, ghost);
   eval("ETerrainEditor.attachTerrain(" + std::to_string(ghost) + ");");
   EXPECT_FALSE(mEditor->getTerrainBlock());
   eval("ETerrainEditor.attachTerrain(EditTerrain);");
   EXPECT_EQ(mBlock, mEditor->getTerrainBlock());
   // Without an argument the block is looked up in MissionGroup. When none is found there, the
   // editor ends up detached.
   eval("MissionGroup.remove(EditTerrain); ETerrainEditor.attachTerrain();");
   EXPECT_FALSE(mEditor->getTerrainBlock());
   eval("MissionGroup.add(new SimGroup(Inner) { new ScriptObject(); }); Inner.add(EditTerrain);"
        "ETerrainEditor.attachTerrain();");
   EXPECT_EQ(mBlock, mEditor->getTerrainBlock()); // found in a nested group
   // Without a mission group the search cannot start. Unlike the failures above, this one leaves
   // the attached block in place.
   eval("MissionGroup.setName(\"\"); ETerrainEditor.attachTerrain();");
   EXPECT_EQ(mBlock, mEditor->getTerrainBlock()); // kept
   // One entry for each failed call, in call order; the successful attachments add nothing.
   const std::vector<std::string> expected = {
       "TerrainEditor::attach: cannot attach to client TerrainBlock",
       "TerrainEditor::attach: no TerrainBlock objects found!",
       "TerrainEditor::attach: no mission group found",
   };
   EXPECT_EQ(expected, capture.errors());

   // A deleted block is forgotten; the mouse is then ignored.
   mBlock->deleteObject();
   EXPECT_FALSE(mEditor->getTerrainBlock());
   mEditor->on3DMouseMove(Gui3DMouseEvent());
   mEditor->on3DMouseDown(Gui3DMouseEvent());
   EXPECT_EQ(0u, mEditor->getProcessSequence());
}
