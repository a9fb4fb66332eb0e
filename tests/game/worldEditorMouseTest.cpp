// The world editor's mouse: modes, the axis gizmo, clicks and drags.
#include "worldEditorTestSupport.h"

#include "editor/editorFlag.h"

#include <cmath>

namespace
{
// The mode table below also expects 0x20 to act as alt and 0x08 as control, so these constants are
// not the only bits for those keys.
constexpr U8 kShift = 0x01, kControl = 0x04, kAlt = 0x10;

// A ray from the eye through the target.
Gui3DMouseEvent rayThrough(const Point3F& eye, const Point3F& target, U8 modifier, S32 x, S32 y)
{
   // The ray and the screen point are independent. The target gives only a direction and must
   // differ from the eye for the vector to be normalized, while x and y are what the pixel-based
   // drags below change.
   Gui3DMouseEvent event;
   event.pos = eye;
   event.vec = target - eye;
   event.vec.normalize();
   event.modifier = modifier;
   event.mousePoint.set(x, y);
   event.mouseClickCount = 1;
   return event;
}
} // namespace

// Puts one selected marker under the axis gizmo. selectAtOrigin has to run first, since alongAxis
// reads the centre, axes and length the gizmo has at the time of the call.
class WorldEditorGizmoTest : public WorldEditorTest
{
protected:
   // A selected marker at the origin, the camera at eye, the gizmo updated.
   Marker* selectAtOrigin(const Point3F& eye)
   {
      Marker* marker = addMarker("Gizmoed", Point3F(0, 0, 0));
      placeCamera(eye, 0.0f);
      call("EWorldEditor.selectObject(Gizmoed);");
      // No frame is drawn here, so the gizmo is updated by hand for the new camera and selection.
      mEditor->updateGizmo();
      return marker;
   }
   // The point halfway along the gizmo's axis.
   Point3F alongAxis(U32 axis) const
   {
      return mEditor->getGizmoCentre() + mEditor->getGizmoAxis(axis) * (mEditor->getGizmoLength() * 0.5f);
   }
};

// Only the modifier varies while the mouse stays over the same spot. Without alt the mode is move,
// alt gives rotate, and control added to alt gives scale; shift changes nothing.
TEST_F(WorldEditorTest, TheModifiersChooseTheMode)
{
   const struct
   {
      U8 modifier;
      const char* mode;
   } cases[] = {{0, "move"},           {kShift, "move"}, {kControl, "move"}, {kAlt, "rotate"},
                {kAlt | 0x20, "rotate"}, {kShift | kAlt, "rotate"}, {kAlt | kControl, "scale"},
                {0x20 | 0x08, "scale"}};
   for (const auto& c : cases)
   {
      mEditor->on3DMouseMove(rayDown(50, 50, c.modifier));
      EXPECT_EQ(c.mode, call("return EWorldEditor.getMode();")) << int(c.modifier);
   }
}

// A mode chosen by script (the toolbar's buttons) outlasts the mouse: plain
// moves keep it, alt and ctrl-alt still pick rotate and scale while held.
TEST_F(WorldEditorTest, AChosenModeIsThePlainMouseModeUntilAnotherIsChosen)
{
   const struct
   {
      const char* chosen;
      U8 modifier;
      const char* mode;
   } cases[] = {{"rotate", 0, "rotate"}, {"rotate", kShift, "rotate"},    {"rotate", kAlt | kControl, "scale"},
                {"scale", 0, "scale"},   {"scale", kAlt, "rotate"},      {"Move", kControl, "move"},
                {"spin", 0, "move"}};
   // One editor serves all rows, so a chosen mode carries over until the next row sets its own.
   // The capital in Move is accepted, and the unknown name spin has to end in move.
   for (const auto& c : cases)
   {
      ConsoleCapture quiet;
      call(std::string("EWorldEditor.setMode(") + c.chosen + ");");
      // The second identical move shows that the first did not use up or overwrite the chosen
      // mode.
      for (U32 i = 0; i < 2; ++i)
      {
         mEditor->on3DMouseMove(rayDown(50, 50, c.modifier));
         EXPECT_EQ(c.mode, call("return EWorldEditor.getMode();")) << c.chosen << " " << int(c.modifier);
      }
   }
   // Letting go of alt goes back to the chosen mode.
   call("EWorldEditor.setMode(scale);");
   mEditor->on3DMouseMove(rayDown(50, 50, kAlt));
   EXPECT_EQ("rotate", call("return EWorldEditor.getMode();"));
   // Here a plain press and release, not a move, bring the mode back from rotate to scale.
   mEditor->on3DMouseDown(rayDown(50, 50, 0));
   mEditor->on3DMouseUp(rayDown(50, 50, 0));
   EXPECT_EQ("scale", call("return EWorldEditor.getMode();"));
}

TEST_F(WorldEditorGizmoTest, AnAxisSeenEndOnEndsTheHitTest)
{
   const Point3F eye(-20, 0, 4);
   selectAtOrigin(eye);
   ASSERT_GT(mEditor->getGizmoLength(), 0.0f);
   // From above the x axis the y axis is hit where it is.
   EXPECT_TRUE(mEditor->hitGizmo(rayThrough(eye, alongAxis(1), 0, 0, 0)));
   EXPECT_EQ(1, mEditor->getSelectedAxis());

   // Looking straight along x, neither x nor the later axes can be grabbed.
   const Point3F level(-20, 0, 0);
   placeCamera(level, 0.0f);
   // The ray still aims at the middle of the y axis, the same kind of aim that hit above. The miss
   // therefore comes from the x axis being seen end-on, and -1 stands for no axis.
   EXPECT_FALSE(mEditor->hitGizmo(rayThrough(level, alongAxis(1), 0, 0, 0)));
   EXPECT_EQ(-1, mEditor->getSelectedAxis());
}

TEST_F(WorldEditorGizmoTest, AGizmoScaleDragReachesTheGhostInTheSameFrameAndSkipsAZeroScale)
{
   const Point3F eye(-20, 0, 4);
   Marker* marker = selectAtOrigin(eye);
   SceneObject* ghost = WorldEditor::findGhost(marker);
   ASSERT_TRUE(ghost);
   const Gui3DMouseEvent press = rayThrough(eye, alongAxis(1), kAlt | kControl, 400, 300);
   mEditor->on3DMouseDown(press);
   ASSERT_EQ(1, mEditor->getSelectedAxis());
   Gui3DMouseEvent drag = press;
   drag.mousePoint.x -= 10; // right to left grows
   mEditor->on3DMouseDragged(drag);
   mEditor->on3DMouseUp(drag);
   // Ten pixels at 0.01 each make the factor 1.1, which applies to y alone.
   EXPECT_FLOAT_EQ(1.1f, marker->getScale().y);
   EXPECT_FLOAT_EQ(1.0f, marker->getScale().x);
   // The test runs no exchange between the drag and this check, so the drag itself has to bring
   // the ghost up to date.
   EXPECT_EQ(marker->getScale(), ghost->getScale());

   // A zero scale component gives no factor: the step is skipped.
   marker->setScale(Point3F(1, 0, 1));
   mEditor->on3DMouseDown(press);
   drag = press;
   drag.mousePoint.x -= 10;
   mEditor->on3DMouseDragged(drag);
   mEditor->on3DMouseUp(drag);
   EXPECT_EQ(Point3F(1, 0, 1), marker->getScale());
   // A division by the zero scale would show up here as an infinite or undefined number in the
   // transform.
   EXPECT_TRUE(marker->getTransform().isFinite());
}

TEST_F(WorldEditorTest, ARotateDragTurnsTheSelectionAndItsGhostAtOnce)
{
   Marker* marker = addMarker("Turned", Point3F(5, 5, 0));
   SceneObject* ghost = WorldEditor::findGhost(marker);
   placeCamera(Point3F(0, -30, 20), 0.0f);
   call("EWorldEditor.selectObject(Turned);");
   Gui3DMouseEvent press = rayDown(5, 5, kAlt);
   mEditor->on3DMouseDown(press);
   Gui3DMouseEvent drag = press;
   drag.mousePoint.x += 50; // 0.5 radians at 0.01 per pixel
   mEditor->on3DMouseDragged(drag);
   mEditor->on3DMouseUp(drag);
   // Column 0 is the marker's own x axis, so its angle in the ground plane is the turn; fabs
   // leaves the direction open. After 0.5 radians it is about (0.88, 0.48) or (0.88, -0.48).
   const Point3F x = marker->getTransform().getColumn(0);
   EXPECT_NEAR(0.5f, std::fabs(std::atan2(x.y, x.x)), 1e-4f);
   EXPECT_TRUE(marker->getTransform() == ghost->getTransform());
   // The marker has to turn in place: a turn about the world origin would move x from 5 to about
   // 1.99 or 6.79.
   EXPECT_NEAR(5.0f, marker->getPosition().x, 1e-4f);
}

TEST_F(WorldEditorTest, AFaceScaleDragSkipsAZeroScaleOnTheDraggedAxis)
{
   Marker* marker = addMarker("Flat", Point3F(0, 0, 0));
   placeCamera(Point3F(0, -30, 20), 0.0f);
   call("EWorldEditor.selectObject(Flat);");
   // The ray runs along -x from x = 10, so it meets the marker on its +x side and the drag works
   // on the x scale.
   const Gui3DMouseEvent press = rayThrough(Point3F(10, 0, 0.1f), Point3F(0, 0, 0.1f), kAlt | kControl, 400, 300);
   mEditor->on3DMouseMove(press);
   mEditor->on3DMouseDown(press);
   // A script flattened the object since the press.
   marker->setScale(Point3F(0, 1, 1));
   // The drag moves both the aim and the screen point, so an unchanged scale cannot come from a
   // mouse that stood still.
   Gui3DMouseEvent drag = rayThrough(Point3F(10, 0, 0.1f), Point3F(0, 0.5f, 0.1f), kAlt | kControl, 420, 300);
   mEditor->on3DMouseDragged(drag);
   mEditor->on3DMouseUp(drag);
   EXPECT_EQ(Point3F(0, 1, 1), marker->getScale());
   EXPECT_TRUE(marker->getTransform().isFinite());
}

// The first press only selects, so its drag moves nothing and leaves no undo entry. The second
// press finds the marker already selected, and the same drag moves it 2 units along x and records
// one entry.
TEST_F(WorldEditorTest, APressThatChangedTheSelectionDoesNotDragButTheNextPressDoes)
{
   Marker* marker = addMarker("Clicked", Point3F(5, 5, 0));
   placeCamera(Point3F(0, -30, 20), 0.0f);
   mEditor->on3DMouseDown(rayDown(5, 5));
   EXPECT_EQ(1u, mEditor->getSelection().size());
   mEditor->on3DMouseDragged(rayDown(7, 5));
   mEditor->on3DMouseUp(rayDown(7, 5));
   EXPECT_EQ(Point3F(5, 5, 0), marker->getPosition());
   EXPECT_TRUE(mEditor->getUndoList().empty());

   mEditor->on3DMouseDown(rayDown(5, 5));
   mEditor->on3DMouseDragged(rayDown(7, 5));
   mEditor->on3DMouseUp(rayDown(7, 5));
   EXPECT_EQ(Point3F(7, 5, 0), marker->getPosition());
   EXPECT_EQ(1u, mEditor->getUndoList().size());
}

TEST_F(WorldEditorTest, ALockedObjectInTheSelectionBlocksEveryDrag)
{
   Marker* marker = addMarker("Locked", Point3F(5, 5, 0));
   placeCamera(Point3F(0, -30, 20), 0.0f);
   call("EWorldEditor.selectObject(Locked); EWorldEditor.lockSelection(true);");
   // One modifier for each mode: move, rotate and scale. The marker is shared by the passes, so a
   // change let through in one would also fail the next.
   for (U8 modifier : {U8(0), kAlt, U8(kAlt | kControl)})
   {
      mEditor->on3DMouseDown(rayDown(5, 5, modifier));
      Gui3DMouseEvent drag = rayDown(7, 6, modifier);
      mEditor->on3DMouseDragged(drag);
      mEditor->on3DMouseUp(drag);
      EXPECT_EQ(Point3F(5, 5, 0), marker->getPosition()) << int(modifier);
      EXPECT_EQ(Point3F(1, 1, 1), marker->getScale()) << int(modifier);
      // Position and scale alone would not reveal a rotation, so the whole transform is compared
      // with an unturned one.
      EXPECT_TRUE(marker->getTransform() == MatrixF(EulerF(0, 0, 0), Point3F(5, 5, 0)));
   }
}

TEST_F(WorldEditorTest, ShiftClicksToggleAndCallbacksMayDeleteTheEditor)
{
   addMarker("First", Point3F(5, 5, 0));
   addMarker("Second", Point3F(-5, 5, 0));
   placeCamera(Point3F(0, -30, 20), 0.0f);
   mEditor->on3DMouseDown(rayDown(5, 5));
   mEditor->on3DMouseUp(rayDown(5, 5));
   mEditor->on3DMouseDown(rayDown(-5, 5, kShift));
   mEditor->on3DMouseUp(rayDown(-5, 5, kShift));
   EXPECT_EQ(2u, mEditor->getSelection().size());
   // First is already selected, so this shift click takes it out again and leaves Second alone.
   mEditor->on3DMouseDown(rayDown(5, 5, kShift));
   mEditor->on3DMouseUp(rayDown(5, 5, kShift));
   ASSERT_EQ(1u, mEditor->getSelection().size());
   EXPECT_EQ(Sim::findObject("Second"), mEditor->getSelection()[0]);

   // A press on empty ground without shift empties the selection at once.
   mEditor->on3DMouseDown(rayDown(50, 50));
   EXPECT_EQ(0u, mEditor->getSelection().size());
   mEditor->on3DMouseUp(rayDown(50, 50));

   eval("function EWorldEditor::onClick(%this, %id) { %this.delete(); }");
   // The callback deletes the editor while its own press handler is still running. Nothing after
   // this line goes through mEditor; the check looks the editor up by name, and no release is
   // sent.
   mEditor->on3DMouseDown(rayDown(5, 5));
   EXPECT_FALSE(Sim::findObject("EWorldEditor"));
   // The empty body replaces the deleting one, which would otherwise act on a later editor of the
   // same name in this console.
   eval("function EWorldEditor::onClick(%this, %id) {}");
}

TEST_F(WorldEditorGizmoTest, AShiftedGizmoMoveChangesOnlyThatAxisSnappedToTheGrid)
{
   const Point3F eye(0, -20, 4);
   Marker* marker = selectAtOrigin(eye);
   CameraSetup setup;
   // With the view along +y, right on the screen is +x, so positive pixel steps raise x.
   ASSERT_TRUE(mEditor->queryCamera(setup)); // the editor camera looks along +y
   call("EWorldEditor.snapToGrid = 1; EWorldEditor.gridSize = \"10 10 10\";");
   const Gui3DMouseEvent press = rayThrough(eye, alongAxis(0), kShift, 400, 300);
   mEditor->on3DMouseDown(press);
   ASSERT_EQ(0, mEditor->getSelectedAxis());
   // Each step counts from the press, not from the step before, and the result goes to the nearest
   // multiple of 10: 20 pixels are 4 units and give 0, 30 are 6 and give 10, 70 are 14 and give
   // 10, 80 are 16 and give 20, and -30 are -6 and give -10.
   const struct
   {
      S32 pixels; // to the right of the press, at 0.2 units each
      F32 x;
   } steps[] = {{20, 0}, {30, 10}, {70, 10}, {80, 20}, {-30, -10}};
   for (const auto& step : steps)
   {
      Gui3DMouseEvent drag = press;
      drag.mousePoint.x += step.pixels;
      mEditor->on3DMouseDragged(drag);
      EXPECT_FLOAT_EQ(step.x, marker->getPosition().x) << step.pixels;
      EXPECT_FLOAT_EQ(0.0f, marker->getPosition().y) << step.pixels;
      EXPECT_FLOAT_EQ(0.0f, marker->getPosition().z) << step.pixels;
   }
   mEditor->on3DMouseUp(press);
}

TEST_F(WorldEditorTest, HidingLeavesAnObjectWithoutAGhostAsItIs)
{
   // The flag must be off while the marker is made and on again before the hide, so that only the
   // absent ghost sets this case apart.
   setEditingMission(false); // markers made now are not ghosted
   Marker* marker = addMarker("Unghosted", Point3F(0, 0, 0));
   setEditingMission(true);
   ASSERT_FALSE(WorldEditor::findGhost(marker));
   // The marker goes straight into the selection, without the script's selectObject.
   mEditor->getSelection().add(marker);
   call("EWorldEditor.hideSelection(true);");
   EXPECT_FALSE(marker->isHidden());
}
