/*
 * Builds a small terrain-editing world in a temporary directory and turns grid points into the
 * mouse rays that drive the editor. Setup goes from files to resource manager to scripted objects
 * and attaches the editor to the block last; teardown ends by restoring the working directory. The
 * flattening and stroke helpers use the block and editor found during setup, so they need it to
 * have succeeded.
 */
#include "terrainEditorTestSupport.h"

#include "gui/core/guiCanvas.h"

void TerrainEditorTest::SetUp()
{
   GameViewTest::SetUp();
   mOldDir = std::filesystem::current_path();
   std::filesystem::create_directories(mRoot / "game/terrains");
   std::filesystem::copy_file(terrainFixtures() + "/twoMaterials.ter", mRoot / "game/terrains/edit.ter");
   // The mod path and the script's terrain file are relative, so the directory changes before
   // either is used.
   std::filesystem::current_path(mRoot.path());
   ResManager::create();
   ResourceManager->registerExtension(".ter", constructTerrainFile);
   const char* paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   {
      ConsoleCapture quiet; // the material pictures do not exist
      eval("new SimGroup(MissionGroup) { new TerrainBlock(EditTerrain) {"
           " terrainFile = \"game/terrains/edit.ter\"; squareSize = 2; }; };"
           "new GuiCursor(EditorArrowCursor);"
           "new GuiControlProfile(TerrainEditorProfile);"
           "new TerrainEditor(ETerrainEditor) { profile = TerrainEditorProfile;"
           " position = \"0 0\"; extent = \"800 600\"; };"
           "new GuiCanvas(TerrainEditCanvas); TerrainEditCanvas.setContent(ETerrainEditor);");
      exchange();
   }
   for (const char* name : {"MissionGroup", "EditorArrowCursor", "TerrainEditCanvas", "TerrainEditorProfile"})
      mMade.emplace_back(Sim::findObject(name));
   mBlock = dynamic_cast<TerrainBlock*>(Sim::findObject("EditTerrain"));
   mEditor = dynamic_cast<TerrainEditor*>(Sim::findObject("ETerrainEditor"));
   mCanvas = dynamic_cast<GuiCanvas*>(Sim::findObject("TerrainEditCanvas"));
   ASSERT_TRUE(mBlock && mEditor && mCanvas);
   eval("ETerrainEditor.attachTerrain();");
   ASSERT_EQ(mBlock, mEditor->getTerrainBlock());
}

void TerrainEditorTest::TearDown()
{
   // The base class is torn down while the resource manager still exists.
   GameViewTest::TearDown();
   ResManager::destroy();
   std::filesystem::current_path(mOldDir);
}

void TerrainEditorTest::flatten(F32 h)
{
   TerrainFile* file = mBlock->getFile();
   // Heights are stored in steps of 1/32 with the rest cut off: 2.5 becomes 80. The U16 limits h
   // to the range from 0 to just under 2048.
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
      file->mHeightMap[i] = U16(h * 32.0f);
   mBlock->rebuildPyramid();
}

Gui3DMouseEvent TerrainEditorTest::rayDownAt(S32 x, S32 y) const
{
   Point3F ground;
   mEditor->gridToWorld(Point2I(x, y), ground);
   Gui3DMouseEvent event;
   // A touch off the grid point, so that the hit lies inside its square.
   event.pos = Point3F(ground.x + 0.25f, ground.y + 0.25f, 1000.0f);
   // The ray starts at height 1000 and points down, so it can only meet ground below that.
   event.vec = Point3F(0, 0, -1);
   return event;
}

void TerrainEditorTest::stroke(const Point2I& p)
{
   const Gui3DMouseEvent event = rayDownAt(p.x, p.y);
   mEditor->on3DMouseMove(event);
   mEditor->on3DMouseDown(event);
   mEditor->on3DMouseUp(event);
}
