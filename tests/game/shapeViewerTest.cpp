// The shape viewer: loading runs the shape's compiled scripts first and
// orbits the new shape; thread indexes out of range change nothing; the
// detail slider's value picks the detail and its fraction; the colour
// sliders give the lighting colours; sequence files reach the shape
// constructor as field values, never as script text.
#include "../fileTestSupport.h"
#include "gameViewTestSupport.h"

#include "console/simObjects/simSet.h"
#include "editor/shapeViewer.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
const std::string kShip = std::string(THAUM_FIXTURES) + "/editor/ship.dts";

// The 3D view tests' world (a recording device and both scenes) with a data
// root of its own holding common/test/ship.dts and its compiled scripts.
class ShapeViewerTest : public GameViewTest
{
protected:
   // The order matters: the mod path "common" and the script names are relative, so the working
   // directory must change before the resource manager and the compile calls use them.
   static void SetUpTestSuite()
   {
      GameViewTest::SetUpTestSuite();
      TSShape::initStatics();
      root = new TempDir;
      const std::filesystem::path folder = std::filesystem::path(root->path()) / "common" / "test";
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(kShip, folder / "ship.dts");
      // Each script appends its own name and a space to $loadOrder, so the string shows which
      // scripts ran, how often and in what order.
      std::ofstream(folder / "ship.cs") << "$loadOrder = $loadOrder @ \"ship \";\n";
      std::ofstream(folder / "materials.cs") << "$loadOrder = $loadOrder @ \"materials \";\n";
      saved = std::filesystem::current_path();
      std::filesystem::current_path(root->path());
      ResManager::create();
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
      // Only the compiled scripts are left: loading must run those.
      ASSERT_EQ("1", eval("return compile(\"common/test/ship.cs\") && "
                          "compile(\"common/test/materials.cs\");"));
      std::filesystem::remove(folder / "ship.cs");
      std::filesystem::remove(folder / "materials.cs");
      // Set again because the folder has changed since the first call: two compiled files are new
      // and two sources are gone.
      ResourceManager->setModPaths(1, paths);
   }
   // The resource manager goes first, while its relative mod path still resolves, and the process
   // leaves the temporary directory before its owner is deleted.
   static void TearDownTestSuite()
   {
      ResManager::destroy();
      std::filesystem::current_path(saved);
      delete root;
      GameViewTest::TearDownTestSuite();
   }
   void SetUp() override
   {
      GameViewTest::SetUp();
      registerShapeViewerFunctions();
      // Reset for each test, so the order read later holds only scripts run by that test's own
      // loads.
      eval("$loadOrder = \"\";");
   }
   void TearDown() override
   {
      // Removes object 0 until the set is empty, since a deleted object leaves the set and the
      // rest move down. The isObject guard covers a test that ends with no showSet.
      eval("if (isObject(showSet)) while (showSet.getCount()) showSet.getObject(0).delete();");
      // Tests create different subsets of these controls, so names that aren't found are skipped.
      // Those left over would be found by name in the next test.
      for (const char* name : {"threadList", "sequenceList", "showDetailSlider", "ambH", "ambS",
                               "ambV", "diffH", "diffS", "diffV"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      GameViewTest::TearDown();
   }

   static ShapeViewer::State& viewer() { return ShapeViewer::state(); }

   // Loads through the console function, as a script would. A failed load leaves the current shape
   // as it was, so callers load once and check the result for null before using it.
   ShowTSShape* load()
   {
      eval("showShapeLoad(\"common/test/ship.dts\");");
      return viewer().current;
   }

   // A plain static pointer because the suite hooks are static: made in SetUpTestSuite, deleted in
   // TearDownTestSuite.
   static TempDir* root;
   static std::filesystem::path saved;
};
TempDir* ShapeViewerTest::root = nullptr;
std::filesystem::path ShapeViewerTest::saved;

TEST_F(ShapeViewerTest, LoadingRunsTheCompiledScriptsFirstAndOrbitsTheShape)
{
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   EXPECT_EQ("ship materials ", eval("return $loadOrder;"));
   EXPECT_EQ("1", eval("return showSet.getCount();"));
   // 20 units in front of the camera (at 10 10 10, looking along +y).
   EXPECT_NEAR(30.0f, shape->getCentre().y, 1e-4f);
   EXPECT_NEAR(30.0f, shape->getRenderTransform().getPosition().y, 1e-4f); // drawn there too
   // Compared by address: the viewer keeps a pointer to the shape's own centre, not a copy, so the
   // orbit follows the shape when it moves.
   EXPECT_EQ(&shape->getCentre(), viewer().orbitPoint);
   const F32 radius = shape->getRadius();
   EXPECT_GT(radius, 4.0f);
   EXPECT_FLOAT_EQ(radius, viewer().minOrbitDist);
   EXPECT_NEAR(20.0f, viewer().orbitDist, 1e-4f);
   // Zooming in all the way stops at the radius.
   viewer().forward = 1.0f;
   // Enough steps for the distance to come to rest on its lower limit, so the exact comparison
   // below holds.
   for (int frame = 0; frame < 100; ++frame)
      ShapeViewer::advance(100);
   EXPECT_FLOAT_EQ(radius, viewer().orbitDist);
   // The distance above is only a stored number; this measures that the camera really stands
   // there.
   EXPECT_NEAR(radius, (viewer().cameraPos - shape->getCentre()).len(), 1e-3f);
   // A file that gives no shape makes no object.
   ConsoleCapture capture;
   eval("showShapeLoad(\"common/test/none.dts\");");
   EXPECT_EQ("1", eval("return showSet.getCount();"));
   EXPECT_EQ(shape, viewer().current);
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ("showShapeLoad: unable to load shape common/test/none.dts.", capture.errors()[0]);
}

TEST_F(ShapeViewerTest, ThreadIndexesOutOfRangeDoNothing)
{
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   eval("showNewThread();");
   // One thread comes from the load and one from showNewThread, so the valid indexes are 0 and 1.
   ASSERT_EQ(2u, shape->threadCount());
   // Stops both threads, so a bad index that started either one would show.
   eval("showStop();");
   // Just below the range, equal to the thread count, and well past it.
   for (const char* index : {"-1", "2", "7"})
   {
      SCOPED_TRACE(index);
      const std::string i = index;
      eval("showPlay(" + i + "); showSetScale(" + i + ", 3); showSetPos(" + i +
           ", 0.5); showDeleteThread(" + i + ");");
      EXPECT_EQ(2u, shape->threadCount());
      for (S32 t = 0; t < 2; ++t)
      {
         EXPECT_FALSE(shape->isPlaying(t));
         EXPECT_FLOAT_EQ(1.0f, shape->getTimeScale(t));
         EXPECT_FLOAT_EQ(0.0f, shape->getInstance()->getPos(shape->getThread(t)));
      }
   }
   // In range they act.
   eval("showPlay(1); showSetScale(1, 3); showSetPos(0, 0.5);");
   // The commands were split between the two threads, so a call that reached the wrong one fails
   // here.
   EXPECT_FALSE(shape->isPlaying(0));
   EXPECT_TRUE(shape->isPlaying(1));
   EXPECT_FLOAT_EQ(3.0f, shape->getTimeScale(1));
   EXPECT_FLOAT_EQ(0.5f, shape->getInstance()->getPos(shape->getThread(0)));
   eval("showDeleteThread(0);");
   EXPECT_EQ(1u, shape->threadCount());
   // Deleting thread 0 moves the other down: the old thread 1 is now 0 and brings its scale of 3
   // along.
   EXPECT_FLOAT_EQ(3.0f, shape->getTimeScale(0));
   // The remaining thread was already playing, so it is stopped first; otherwise the check would
   // pass without showPlay doing anything.
   eval("showStop(); showPlay();");
   EXPECT_TRUE(shape->isPlaying(0));
}

TEST_F(ShapeViewerTest, TheListsFollowTheThreadsAndSequences)
{
   // Made before the load, which fills them; the test adds no rows itself.
   eval("new GuiTextListCtrl(threadList) { extent = \"120 200\"; };"
        "new GuiTextListCtrl(sequenceList) { extent = \"150 200\"; };");
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   EXPECT_EQ("1", eval("return threadList.rowCount();"));
   EXPECT_EQ("0", eval("return threadList.getSelectedId();"));
   EXPECT_EQ("spin", eval("return sequenceList.getRowText(0);"));
   EXPECT_EQ("still", eval("return sequenceList.getRowText(1);"));
   EXPECT_EQ("0", eval("return sequenceList.getSelectedId();"));
   // Selecting a row only marks it; showSelectSequence then gives that sequence to the selected
   // thread, here thread 0.
   eval("sequenceList.setSelectedById(1); showSelectSequence();");
   EXPECT_EQ(1u, shape->getInstance()->getSequence(shape->getThread(0)));
   eval("showNewThread();");
   EXPECT_EQ("2", eval("return threadList.rowCount();"));
   eval("showSet.getObject(0).delete();");
   // Row counts can't be negative, so a sum of 0 means both lists are empty.
   EXPECT_EQ("0", eval("return threadList.rowCount() + sequenceList.rowCount();"));
}

TEST_F(ShapeViewerTest, TheDetailSliderPicksTheDetailAndItsFraction)
{
   eval("new GuiSliderCtrl(showDetailSlider) { extent = \"100 20\"; };");
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   // The top stays below 2, so the whole part of the slider's value is 0 or 1.
   EXPECT_EQ("0 1.99", eval("return showDetailSlider.range;"));
   EXPECT_EQ("2", eval("return showDetailSlider.ticks;"));
   // Automatic detail is switched off so that the slider's value decides.
   eval("$showAutoDetail = false; showDetailSlider.setValue(1.25);");
   eval("new ShowTSCtrl(ShowView) { position = \"0 0\"; extent = \"800 600\"; };");
   auto* view = dynamic_cast<ShowTSCtrl*>(Sim::findObject("ShowView"));
   ASSERT_TRUE(view);
   // Cleared so that the draws checked below come from this one render.
   mDevice->clearLog();
   view->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   // The bar's twelve triangles are drawn.
   EXPECT_FALSE(mDevice->recordsOf(GFXRecord::DrawIndexed).empty() &&
                mDevice->recordsOf(GFXRecord::Draw).empty());
   // The value 1.25 splits into detail 1 and a remainder of 0.25; the fraction within the detail
   // runs the other way, 1 - 0.25 = 0.75.
   EXPECT_EQ(1, shape->getInstance()->getCurrentDetail());
   EXPECT_FLOAT_EQ(0.75f, shape->getInstance()->getCurrentIntraDetail());
   // Slightly less than half of pi (1.570796), and the tolerance is tighter than that gap, so the
   // exact half would fail.
   EXPECT_NEAR(1.57075f, view->getLastCameraQuery().fov, 1e-6f);
   EXPECT_FLOAT_EQ(2100.0f, view->getLastCameraQuery().farPlane);
   // Deleted here because TearDown's list doesn't name it.
   view->deleteObject();
}

TEST_F(ShapeViewerTest, TheColourSlidersGiveTheLightingColours)
{
   // "diffV" is left out on purpose: the last check in the loop below depends on its absence. The
   // range is wide enough for hues in degrees.
   for (const char* name : {"ambH", "ambS", "ambV", "diffH", "diffS"})
      eval(std::string("new GuiSliderCtrl(") + name + ") { range = \"0 360\"; };");
   // Runs before any slider is set, because this frame writes the colours into the sliders; later
   // frames read them back.
   ShapeViewer::advance(10);
   // The first frame shows the colours: grey ambient has no hue or saturation.
   EXPECT_EQ("0.2", eval("return mFloatLength(ambV.getValue(), 1);"));
   EXPECT_EQ("0", eval("return ambS.getValue();"));
   // Value gives the largest channel and value * (1 - saturation) the smallest. For "300 0.5 1"
   // these are 1 and 0.5, and that hue has green lowest, giving (1, 0.5, 1). With saturation 0 all
   // three channels equal the value.
   const struct
   {
      const char* hsv;
      Point3F rgb;
   } cases[] = {
       {"120 1 1", {0, 1, 0}},   {"0 1 1", {1, 0, 0}},       {"240 1 0.5", {0, 0, 0.5f}},
       {"60 1 1", {1, 1, 0}},    {"300 0.5 1", {1, 0.5f, 1}}, {"0 0 0.4", {0.4f, 0.4f, 0.4f}},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.hsv);
      eval(std::string("$c = \"") + c.hsv +
           "\"; ambH.setValue(getWord($c, 0)); ambS.setValue(getWord($c, 1)); "
           "ambV.setValue(getWord($c, 2));");
      ShapeViewer::advance(10);
      EXPECT_NEAR(c.rgb.x, viewer().ambientColour.x, 1e-5f);
      EXPECT_NEAR(c.rgb.y, viewer().ambientColour.y, 1e-5f);
      EXPECT_NEAR(c.rgb.z, viewer().ambientColour.z, 1e-5f);
      // Without "diffV" the light keeps its colour.
      EXPECT_FLOAT_EQ(0.9f, viewer().lightColour.y);
   }
}

TEST_F(ShapeViewerTest, SequenceNamesReachTheConstructorAsFieldValues)
{
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   ConsoleCapture capture;
   // After unescaping, both arguments hold a quote followed by an assignment. Pasted into script
   // text, the quote would end the string and the assignment would run.
   eval("showSequenceLoad(\"common/test/x\\\";$injected=1;//.dsq\", \"run\\\"};$injected=2;\");");
   // Either assignment having run would leave 1 or 2 here.
   EXPECT_EQ("", eval("return $injected;"));
   ASSERT_EQ(1u, capture.errors().size());
   // The error repeats both arguments unbroken, file then name with a space between, so they
   // arrived whole as one value.
   EXPECT_NE(std::string::npos, capture.errors()[0].find("x\";$injected=1;//.dsq run\"};$injected=2;"))
       << capture.errors()[0];
}

TEST_F(ShapeViewerTest, TheCameraModeFollowsTheFirstLetter)
{
   eval("showSetCamera(\"T\");");
   EXPECT_EQ(nullptr, viewer().orbitPoint); // no shape to orbit
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   for (const char* mode : {"false", "x", ""})
   {
      // Orbiting is switched back on before each mode, so every one of them has to switch it off
      // itself.
      eval("showSetCamera(\"true\");");
      EXPECT_EQ(&shape->getCentre(), viewer().orbitPoint);
      eval(std::string("showSetCamera(\"") + mode + "\");");
      EXPECT_EQ(nullptr, viewer().orbitPoint) << mode;
   }
   // Free flight with keyboard mode: the camera moves by the shape's move
   // and by its own.
   eval("showSetKeyboard(\"t\"); $showForwardAction = 1; $showMovementSpeed = 2;");
   // Both positions are copied before the step; a reference to the centre would move with the
   // shape. The loop above has left the viewer in free flight.
   const Point3F camera = viewer().cameraPos;
   const Point3F centre = shape->getCentre();
   ShapeViewer::advance(100); // a step of 5 units
   EXPECT_NEAR(centre.y + 5.0f, shape->getCentre().y, 1e-4f);
   // 10 is the shape's 5 units plus the camera's own 5.
   EXPECT_NEAR(camera.y + 10.0f, viewer().cameraPos.y, 1e-4f);
}
} // namespace
