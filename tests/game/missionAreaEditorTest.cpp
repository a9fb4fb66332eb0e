// The mission area editor on a host terrain and mission area: snapping of
// the areas it applies, the script methods and their errors, the hit test
// and cursors, dragging the rectangle's edges, camera clicks, re-centring
// the world (objects moved, terrain rolled) and the cursors it needs.
#include "terrainViewTestSupport.h"

#include "../core/consoleCapture.h"
#include "editor/missionAreaEditor.h"
#include "game/objects/missionArea.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"

#include <algorithm>
#include <vector>

namespace
{
// Builds the world each editor test starts from: the cursors, a terrain, a mission area of 1024
// units centred on the origin and a 256 pixel editor named MAE. Tests drive the editor through
// script or by calling its mouse handlers directly, then compare the area, the callbacks' texts
// and the captured errors.
class MissionAreaEditorTest : public TerrainViewTest
{
protected:
   // The order matters. The editor cannot be added without its cursors, and findObjects needs the
   // terrain and the area to be there already.
   void SetUp() override
   {
      TerrainViewTest::SetUp();
      for (const char* name : {"DefaultCursor", "EditorHandCursor", "EditorMoveCursor", "EditorUpDownCursor",
                               "EditorLeftRightCursor", "EditorDiagRightCursor", "EditorDiagLeftCursor"})
         mMade.emplace_back(Sim::findObject(eval(std::string("return new GuiCursor(") + name + ");").c_str()));
      mTerrain = makeTerrain();
      ASSERT_TRUE(mTerrain);
      eval("new MissionArea(Area) { area = \"-512 -512 1024 1024\"; };");
      mMade.emplace_back(Sim::findObject("Area"));
      ASSERT_TRUE(MissionArea::getServerObject());
      // Both callbacks append their argument in brackets, so a test sees how often they ran, in
      // which order and with what: two updates read "[a][b]".
      eval("function MAE::onUpdate(%this, %area) { $updates = $updates @ \"[\" @ %area @ \"]\"; }"
           "function MAE::onWorldOffset(%this, %offset) { $offsets = $offsets @ \"[\" @ %offset @ \"]\"; }"
           "$updates = \"\"; $offsets = \"\";");
      eval("new MissionAreaEditor(MAE) { position = \"0 0\"; extent = \"256 256\"; };");
      mEditor = dynamic_cast<MissionAreaEditor*>(Sim::findObject("MAE"));
      ASSERT_TRUE(mEditor);
      mMade.emplace_back(mEditor);
      // The editor is not woken here, so it is told to look up its terrain and area directly.
      ASSERT_TRUE(mEditor->findObjects());
   }

   // Only the mouse point matters to these tests; the rest of the event keeps its defaults.
   GuiEventInfo at(S32 x, S32 y) const
   {
      GuiEventInfo event;
      event.mousePoint = Point2I(x, y);
      return event;
   }

   TerrainBlock* mTerrain = nullptr;
   MissionAreaEditor* mEditor = nullptr;
};

TEST_F(MissionAreaEditorTest, AreasSnapToTheGridAndTellOnUpdate)
{
   struct Case
   {
      const char* call;
      const char* area;
   };
   // Positions snap to 8 units and sizes to 16: 10 becomes 8 and 100 becomes 96, while a height of
   // 23 falls to 16 and a width of 24, exactly halfway, rises to 32. The cases run in order on one
   // area, so the two refused calls must still show the third case's result.
   const Case cases[] = {
      {"MAE.setArea(10, 10, 100, 100);", "8 8 96 96"},
      {"MAE.setArea(\"-13 3 24 23\");", "-16 0 32 16"},
      {"MAE.setArea(12, -12, 8, 40);", "16 -16 16 48"}, // halves away from zero
      {"MAE.setArea(1, 2, 3);", "16 -16 16 48"},
      {"MAE.setArea(1, 2);", "16 -16 16 48"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      // Recognises the calls with three and two arguments by how they end. The quoted area ending
      // in 23 does not match, because a quote stands before its bracket.
      const bool bad = std::string(c.call).find("3)") != std::string::npos ||
                       std::string(c.call).find("2)") != std::string::npos;
      eval("$updates = \"\";");
      eval(c.call);
      EXPECT_EQ(c.area, eval("return MAE.getArea();")) << c.call;
      // The callback gets the snapped area, not the one passed in, and a refused call does not
      // reach it.
      EXPECT_EQ(bad ? "" : std::string("[") + c.area + "]", eval("return $updates;")) << c.call;
      EXPECT_EQ(bad ? std::vector<std::string>{"MissionAreaEditor::cSetArea: invalid number of arguments!"}
                    : std::vector<std::string>{},
                capture.errors())
         << c.call;
   }
   // Reads the mission area itself, to show that the snapped values were stored there and not just
   // reported by the editor.
   const RectI stored = MissionArea::getServerObject()->getArea();
   EXPECT_EQ(RectI(16, -16, 16, 48), stored);
   // Without a mission area: empty text and errors.
   Sim::findObject("Area")->deleteObject();
   ConsoleCapture capture;
   EXPECT_EQ("", eval("return MAE.getArea();"));
   eval("MAE.setArea(1, 2, 3, 4);");
   EXPECT_EQ((std::vector<std::string>{"MissionAreaEditor::cGetArea: no MissionArea obj!",
                                       "MissionAreaEditor::cSetArea: no MissionArea obj!"}),
             capture.errors());
}

TEST_F(MissionAreaEditorTest, HugeAreasSaturateInsteadOfOverflowing)
{
   // The x position and the width would both round up to 2147483648, one more than an S32 holds,
   // so they stay at the limit. The height of 5 is nearer to 0 than to 16.
   eval("MAE.setArea(\"2147483647 -2147483648 2147483647 5\");");
   EXPECT_EQ("2147483647 -2147483648 2147483647 0", eval("return MAE.getArea();"));
   const RectI pixels = mEditor->getAreaPixels();
   EXPECT_LE(pixels.point.x, 16777216);
   EXPECT_EQ(0u, mEditor->hitTest(Point2I(10, 10)));
   // Nothing is hit at this point, but press, drag and drawing must still get through their
   // arithmetic with such an area.
   mEditor->onMouseDown(at(10, 10));
   mEditor->onMouseDragged(at(30, 30));
   mDevice->clearLog();
   mEditor->onRender(Point2I(0, 0), RectI(0, 0, 256, 256));
   EXPECT_FALSE(mDevice->recordsOf(GFXRecord::Draw).empty());
   // Negative sizes and centring at the far end of the range: only an answer is required, not a
   // particular one. centerWorld needs the mission group to get that far.
   eval("MAE.setArea(\"-2147483648 0 -2147483648 16\"); new SimGroup(missionGroup); MAE.centerWorld();");
   mMade.emplace_back(Sim::findObject("missionGroup"));
   EXPECT_NE("", eval("return MAE.getArea();"));
}

TEST_F(MissionAreaEditorTest, HitTestAndCursorsFollowTheHandles)
{
   // 2048 world units on 256 pixels, the origin at the centre: the area
   // -512..512 covers pixels 64..191.
   EXPECT_EQ(RectI(64, 64, 128, 128), mEditor->getAreaPixels());
   struct Case
   {
      S32 x, y;
      U32 hit;
      MissionAreaEditor::Cursor cursor;
   };
   using C = MissionAreaEditor;
   // The flags add up: 1 left, 2 right, 4 top, 8 bottom, so the top left corner is 5; 16 is the
   // inside. Handles sit on pixels 64, 127 and 191 and reach 3 pixels each way: (61, 67) still
   // hits the corner, while (68, 64) counts as inside and (195, 64) as outside.
   const Case cases[] = {
      {64, 64, 5, C::DiagLeftCursor},     {61, 67, 5, C::DiagLeftCursor},    {127, 64, 4, C::UpDownCursor},
      {191, 64, 6, C::DiagRightCursor},   {64, 191, 9, C::DiagRightCursor},  {127, 194, 8, C::UpDownCursor},
      {191, 191, 10, C::DiagLeftCursor},  {64, 127, 1, C::LeftRightCursor},  {188, 124, 2, C::LeftRightCursor},
      {68, 64, 16, C::HandCursor},        {100, 150, 16, C::HandCursor},     {60, 100, 0, C::DefaultCursor},
      {195, 64, 0, C::DefaultCursor},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.hit, mEditor->hitTest(Point2I(c.x, c.y))) << c.x << " " << c.y;
      mEditor->onMouseMove(at(c.x, c.y));
      EXPECT_EQ(c.hit, mEditor->getHitFlags());
      EXPECT_EQ(c.cursor, mEditor->getCurrentCursor()) << c.x << " " << c.y;
   }
   mEditor->onMouseLeave(at(0, 0));
   EXPECT_EQ(C::DefaultCursor, mEditor->getCurrentCursor());
   // Pressing inside the rectangle turns the hand into the move cursor.
   mEditor->onMouseDown(at(100, 100));
   EXPECT_EQ(C::MoveCursor, mEditor->getCurrentCursor());
   // With editing off or mirroring on nothing is hit.
   for (const char* field : {"MAE.enableEditing = false;", "MAE.enableEditing = true; MAE.enableMirroring = true;"})
   {
      // The second text switches editing back on first, so that mirroring alone is what prevents
      // the hit.
      eval(field);
      // This is the top left corner, which gave 5 in the table above.
      EXPECT_EQ(0u, mEditor->hitTest(Point2I(64, 64))) << field;
   }
}

TEST_F(MissionAreaEditorTest, DraggingEdgesResizesTheArea)
{
   struct Case
   {
      Point2I down, to;
      const char* area;
   };
   // One pixel is 8 units. In the second case the left edge stops at pixel 191, which is (191 -
   // 128) * 8 = 504, and the remaining pixel's 8 units snap up to a width of 16. In the last case
   // -20 and 10 pixels shift the corner by -160 and 80 units, and the size stays.
   const Case cases[] = {
      {{191, 127}, {231, 127}, "-512 -512 1344 1024"}, // right handle 40 pixels: 320 units
      {{64, 127}, {500, 127}, "504 -512 16 1024"},     // beyond the width: one pixel is left
      {{127, 64}, {127, 60}, "-512 -544 1024 1056"},   // top edge up
      {{127, 110}, {107, 120}, "-672 -432 1024 1024"}, // inside: the whole rectangle moves
   };
   for (const Case& c : cases)
   {
      // The first case uses the fixture's own area; later ones put it back. The last result is
      // left in place for the check after the loop.
      if (&c != cases)
         eval("MAE.setArea(-512, -512, 1024, 1024);");
      mEditor->onMouseDown(at(c.down.x, c.down.y));
      mEditor->onMouseDragged(at(c.to.x, c.to.y));
      mEditor->onMouseUp(at(c.to.x, c.to.y));
      EXPECT_EQ(c.area, eval("return MAE.getArea();")) << c.down.x << "," << c.down.y;
   }
   // Outside the rectangle a drag changes nothing.
   mEditor->onMouseDown(at(5, 5));
   mEditor->onMouseDragged(at(40, 40));
   EXPECT_EQ("-672 -432 1024 1024", eval("return MAE.getArea();"));
}

// A slow drag (one pixel a mouse move) lands where one jump lands, and
// dragging back returns to the start: the snapping does not add up per move.
TEST_F(MissionAreaEditorTest, ASlowDragFollowsTheMouse)
{
   // Each move is 8 units, half a size step. Snapping the already snapped width on every move
   // would add 16 each time, 640 in all, where the 40 pixels are worth 320.
   mEditor->onMouseDown(at(191, 127));
   for (S32 x = 192; x <= 231; ++x)
      mEditor->onMouseDragged(at(x, 127));
   EXPECT_EQ("-512 -512 1344 1024", eval("return MAE.getArea();"));
   // The button is still down, so this is the same drag going back to where it began.
   for (S32 x = 230; x >= 191; --x)
      mEditor->onMouseDragged(at(x, 127));
   EXPECT_EQ("-512 -512 1024 1024", eval("return MAE.getArea();"));
   mEditor->onMouseUp(at(191, 127));
}

TEST_F(MissionAreaEditorTest, ClicksMoveTheCameraWhenEditingIsOff)
{
   // The camera starts below the terrain, so the click has to lift it.
   placeCamera(Point3F(0, 0, -100), 0.0f);
   eval("MAE.enableEditing = false;");
   mEditor->onMouseDown(at(160, 96)); // world (256, -256)
   F32 ground = 0.0f;
   // getHeight takes a point in the terrain's own space, so the world point is transformed before
   // the expected ground height is read.
   Point3F inBlock(256, -256, 0);
   mTerrain->getWorldTransform().mulPointInPlace(inBlock);
   ASSERT_TRUE(mTerrain->getHeight(Point2F(inBlock.x, inBlock.y), &ground));
   EXPECT_EQ(Point3F(256, -256, ground + 10.0f), mCamera->getTransform().getPosition());
   // A camera already higher than the ground keeps its height; the click at the centre moves it to
   // world (0, 0).
   placeCamera(Point3F(0, 0, 5000), 0.0f);
   mEditor->onMouseDown(at(128, 128));
   EXPECT_EQ(Point3F(0, 0, 5000), mCamera->getTransform().getPosition()); // above ground: kept
   mHost->setControlObject(nullptr);
   ConsoleCapture capture;
   mEditor->onMouseDown(at(10, 10));
   EXPECT_EQ(std::vector<std::string>{"MissionAreaEditor::setControlObjPos: could not get a control object!"},
             capture.errors());
}

TEST_F(MissionAreaEditorTest, CenterWorldRollsTheTerrainAndMovesObjects)
{
   eval("new SimGroup(missionGroup);");
   mMade.emplace_back(Sim::findObject("missionGroup"));
   // The box stands for the mission's objects, which centring must shift along with the terrain.
   ViewProbeBox* box = addBox(Point3F(1100, 40, 7), 1.0f);
   eval("missionGroup.add(Terrain); missionGroup.add(" + std::to_string(box->getId()) + ");");
   // A copy of all 256 by 256 heights, since centring changes the terrain's own array.
   const std::vector<U16> before(mTerrain->getFile()->mHeightMap, mTerrain->getFile()->mHeightMap + 65536);
   // Already centred: nothing moves and no offset is told.
   eval("MAE.setArea(-64, -64, 128, 128); MAE.centerWorld();");
   EXPECT_EQ("", eval("return $offsets;"));
   EXPECT_EQ(Point3F(1100, 40, 7), box->getTransform().getPosition());
   // The area's centre is at 960 + 64 = 1024, so the world moves by -1024. Clearing $updates after
   // setArea's callback would hide it; it is cleared between the two calls, so
   eval("MAE.setArea(960, -64, 128, 128); $updates = \"\"; MAE.centerWorld();");
   EXPECT_EQ("[-1024 0 0]", eval("return $offsets;"));
   EXPECT_EQ("-64 -64 128 128", eval("return MAE.getArea();"));
   EXPECT_EQ("[960 -64 128 128][-64 -64 128 128]", eval("return $updates;"));
   // 1100 - 1024 = 76; the other coordinates stay.
   EXPECT_EQ(Point3F(76, 40, 7), box->getTransform().getPosition());
   const TerrainFile& file = *mTerrain->getFile();
   // 1024 units are 128 height columns, so column x now holds what column x + 128 held. Columns
   // 128 and 255 reach past the last one and check the wrap.
   for (const auto& [x, y] : {std::pair{0, 0}, std::pair{127, 9}, std::pair{128, 200}, std::pair{255, 255}})
      EXPECT_EQ(before[TerrainGrid::index(x + 128, y)], file.getHeight(x, y)) << x << " " << y;
   // Errors: no mission group, no mission area.
   Sim::findObject("missionGroup")->deleteObject();
   ConsoleCapture capture;
   eval("MAE.centerWorld();");
   Sim::findObject("Area")->deleteObject();
   // The group is gone here as well, yet only the missing area is reported: the area is checked
   // first.
   eval("MAE.centerWorld();");
   EXPECT_EQ((std::vector<std::string>{"MissionAreaEditor::cCenterWorld: no mission group found!",
                                       "MissionAreaEditor::cCenterWorld: no MissionArea obj!"}),
             capture.errors());
}

TEST_F(MissionAreaEditorTest, AddingNeedsEveryCursor)
{
   Sim::findObject("EditorMoveCursor")->deleteObject();
   // The name now belongs to an object of the wrong class; after the second deletion it belongs to
   // nothing. Each gives its own error, and neither editor is registered.
   eval("new SimObject(EditorMoveCursor);");
   mMade.emplace_back(Sim::findObject("EditorMoveCursor"));
   ConsoleCapture capture;
   EXPECT_EQ("0", eval("return isObject(new MissionAreaEditor());"));
   Sim::findObject("EditorMoveCursor")->deleteObject();
   EXPECT_EQ("0", eval("return isObject(new MissionAreaEditor());"));
   const std::vector<std::string> errors = capture.errors();
   // The messages are searched for rather than compared as a whole list, so other errors from the
   // failed creation do not matter.
   ASSERT_GE(errors.size(), 2u);
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     "MissionAreaEditor::grabCursors: object is not a cursor 'EditorMoveCursor'."));
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                     "MissionAreaEditor::grabCursors: failed to find cursor 'EditorMoveCursor'."));
}
TEST_F(MissionAreaEditorTest, TheMapShowsTheTerrainsGreysAndTheAreaOrACross)
{
   mEditor->updateTerrainBitmap();
   const GBitmap* map = mEditor->getTerrainBitmap();
   ASSERT_TRUE(map);
   const TerrainFile& file = *mTerrain->getFile();
   const auto [lo, hi] = std::minmax_element(file.mHeightMap, file.mHeightMap + 65536);
   // Equal heights would make the grey scale below divide by zero.
   ASSERT_LT(*lo, *hi);
   U8 darkest = 255, brightest = 0;
   for (S32 y = 0; y < 256; y += 5)
      for (S32 x = 0; x < 256; x += 3)
      {
         const U8* pixel = map->getAddress(U32(x), U32(y));
         // The lowest height maps to 0 and the highest to 255. The comparison allows a difference
         // of 1 for rounding.
         const S32 grey = S32(F64(file.getHeight(x, y) - *lo) / F64(*hi - *lo) * 255.0);
         EXPECT_NEAR(grey, pixel[0], 1) << x << " " << y;
         EXPECT_EQ(pixel[0], pixel[2]);
         darkest = std::min(darkest, pixel[0]);
         brightest = std::max(brightest, pixel[0]);
      }
   // Rules out a map of one flat grey.
   EXPECT_LT(darkest, brightest);
   // The map, then the rectangle and its eight handles in plain colours.
   mDevice->clearLog();
   mEditor->onRender(Point2I(0, 0), RectI(0, 0, 256, 256));
   std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
   ASSERT_FALSE(draws.empty());
   // The map is told from the plain shapes by its vertex format together with a bound texture.
   auto textured = [](const GFXRecord& d) { return d.d == GFXVertexPCT::FormatCode && d.texture; };
   EXPECT_TRUE(textured(draws.front()));
   EXPECT_EQ(1, std::count_if(draws.begin(), draws.end(), textured));
   // One draw for the map, at least one for the rectangle and two for each of the eight handles,
   // 18 or more in all.
   EXPECT_GE(draws.size(), 1u + 1u + 8u * 2u);
   // Without the terrain: only a cross of two lines.
   Sim::findObject("Terrain")->deleteObject();
   mDevice->clearLog();
   mEditor->onRender(Point2I(0, 0), RectI(0, 0, 256, 256));
   draws = mDevice->recordsOf(GFXRecord::Draw);
   EXPECT_EQ(2u, draws.size());
   for (const GFXRecord& draw : draws)
      EXPECT_FALSE(textured(draw));
   ConsoleCapture capture;
   // updateTerrain reports the missing terrain, while setArea does nothing without an error.
   eval("MAE.updateTerrain(); MAE.setArea(0, 0, 64, 64);");
   EXPECT_EQ(std::vector<std::string>{"MissionAreaEditor::cUpdateTerrain: no terrain found!"}, capture.errors());
   EXPECT_EQ("-512 -512 1024 1024", eval("return MAE.getArea();")); // no terrain: nothing applied
}

TEST_F(MissionAreaEditorTest, ResizesKeepTheDistanceToTheParentsCorner)
{
   eval("new GuiControl(MapParent) { extent = \"400 300\"; }; MapParent.add(MAE);");
   mMade.emplace_back(Sim::findObject("MapParent"));
   mEditor->resize(Point2I(10, 20), Point2I(256, 256));
   // The parent grows by 100 and 50, and the editor's extent with it, from 256 by 256 to 356 by
   // 306. Its position stays.
   mEditor->onParentResized(Point2I(400, 300), Point2I(500, 350));
   EXPECT_EQ(RectI(10, 20, 356, 306), mEditor->getBounds());
   // Shrinking by 200 and 60 works from the size just reached: 356 - 200 = 156 and 306 - 60 = 246.
   mEditor->onParentResized(Point2I(500, 350), Point2I(300, 290));
   EXPECT_EQ(RectI(10, 20, 156, 246), mEditor->getBounds());
}
TEST_F(MissionAreaEditorTest, WakingFindsTheAreaAndTerrainAndSnapsTheArea)
{
   // Set on the object directly, past the editor, so the area is still unsnapped when the editor
   // wakes.
   MissionArea::getServerObject()->setArea(RectI(10, 10, 100, 100));
   // Switched off first, so that being active afterwards is the wake's doing.
   mEditor->setActive(false);
   ASSERT_TRUE(mEditor->onWake());
   EXPECT_EQ("[8 8 96 96]", eval("return $updates;"));
   EXPECT_EQ(RectI(8, 8, 96, 96), MissionArea::getServerObject()->getArea());
   EXPECT_TRUE(mEditor->getTerrainBitmap());
   EXPECT_TRUE(mEditor->isActive());
   // Sleeping lets go of both objects; the next wake looks them up again.
   mEditor->onSleep();
   EXPECT_FALSE(mEditor->getMissionArea());
   EXPECT_FALSE(mEditor->getTerrain());
   // Without a terrain the wake succeeds and says so; without an area it fails.
   Sim::findObject("Terrain")->deleteObject();
   ConsoleCapture capture;
   EXPECT_TRUE(mEditor->onWake());
   mEditor->onSleep();
   Sim::findObject("Area")->deleteObject();
   // The terrain is still missing, but only the area's error is added: a wake that finds no area
   // gives up without reporting the terrain.
   EXPECT_FALSE(mEditor->onWake());
   EXPECT_EQ((std::vector<std::string>{"MissionAreaEditor::onWake: no TerrainBlock object.",
                                       "MissionAreaEditor::onWake: no MissionArea object."}),
             capture.errors());
}
} // namespace
