// Battlefield markers: the waypoint marker's flags stand on the client's
// ground at its points and are drawn there once per pass, only while it is
// shown; a move marker plays its first sequence once and hides at its end;
// a protection location's rally display takes its owner's point and shows
// only while the building is selected.
#include "stormgild/battleview/waypointMarker.h"

#include "../battle/protectionWorld.h"
#include "../clientSceneSupport.h"
#include "../screenTestSupport.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battleview/selection.h"

#include <filesystem>
#include <memory>

using namespace Thaumarchs;

namespace
{
// Fixture for the markers: a small window to draw with, flat ground at a known height, and helpers
// that read from the render bins where meshes were filed, so no pixels are compared.
class MarkerTest : public ProtectionWorld
{
protected:
   static void SetUpTestSuite()
   {
      ProtectionWorld::SetUpTestSuite();
      namespace fs = std::filesystem;
      // One shape has a sequence and the other none, which the move marker test needs. Both are
      // copied before the mod paths are set, so they are there when the resource manager takes the
      // paths.
      fs::copy_file(THAUM_FIXTURES "/game/shapeBaseTest.dts", root->path() + "/common/shapes/markerOnce.dts");
      fs::copy_file(THAUM_FIXTURES "/game/statics/staticLone.dts", root->path() + "/common/shapes/markerStill.dts");
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
   }
   void SetUp() override
   {
      ProtectionWorld::SetUp();
      ConsoleCapture quiet;
      window = std::make_unique<screenTest::ScreenWindow>(Point2I(64, 64));
      gRenderInstManager.init();
      // Ground at height 3 from -50 to 50 on both axes; a point beyond that has no ground under
      // it.
      keep(GroundSlab::make(-50, -50, 50, 50, 3.0f));
   }
   void TearDown() override
   {
      // The window goes last, so that the objects the base class deletes still have a device while
      // they release what they hold.
      Selection::setActive(nullptr);
      ProtectionWorld::TearDown();
      window.reset();
   }
   WaypointMarker* makeMarker()
   {
      auto* marker = new WaypointMarker;
      // Has to come before registering: a marker that is not client only is refused.
      marker->makeClientOnly();
      EXPECT_TRUE(marker->registerObject());
      return keep(marker);
   }
   // The world positions of the meshes filed for drawing since the last
   // call (the render bins emptied).
   static std::vector<Point3F> drawnAt()
   {
      std::vector<Point3F> at;
      for (U32 bin = 0; bin < RenderInstManager::NumBins; ++bin)
         if (RenderElemMgr* elements = gRenderInstManager.getBin(bin))
            for (const auto& element : elements->getElements())
               if (element.inst->worldXform)
                  at.push_back(element.inst->worldXform->getPosition());
      gRenderInstManager.clear();
      return at;
   }
   // Order counts as well as position. The size is asserted first, so the loop cannot read past
   // the shorter list.
   static void expectPoints(const std::vector<Point3F>& expected, const std::vector<Point3F>& actual)
   {
      ASSERT_EQ(expected.size(), actual.size());
      for (size_t i = 0; i < expected.size(); ++i)
         EXPECT_LT((expected[i] - actual[i]).len(), 1e-4f)
             << i << ": " << actual[i].x << " " << actual[i].y << " " << actual[i].z;
   }

   std::unique_ptr<screenTest::ScreenWindow> window;
};

TEST_F(MarkerTest, FlagsStandOnTheGroundAtTheirPointsAndFollowThem)
{
   WaypointMarker* marker = makeMarker();
   EXPECT_FALSE(marker->isVisible());
   // On the ground (height 3) a flag is raised by the point's z; off it the
   // point's z counts twice, as ground and as raise.
   marker->addFlag(Point3F(10, 10, 0));
   marker->addFlag(Point3F(-20, 5, 0.5f));
   marker->addFlag(Point3F(200, 200, 1));
   // Inside the slab 3 + 0 = 3 and 3 + 0.5 = 3.5; at (200, 200), outside it, 1 + 1 = 2.
   const std::vector<Point3F> three = {{10, 10, 3}, {-20, 5, 3.5f}, {200, 200, 2}};
   expectPoints(three, marker->getFlagPoints());
   // Throws away whatever was filed before, so the next reading holds this call's flags alone.
   drawnAt();
   marker->renderFlags(false);
   expectPoints(three, drawnAt());

   marker->clearFlags();
   marker->addFlag(Point3F(1, 2, 0));
   drawnAt();
   // The other value of the argument is passed here; the flags are filed in both cases.
   marker->renderFlags(true);
   expectPoints({{1, 2, 3}}, drawnAt());
}

TEST_F(MarkerTest, FlagsAreDrawnUnderTheCamerasViewNotInItsPlace)
{
   WaypointMarker* marker = makeMarker();
   marker->addFlag(Point3F(10, 10, 0));
   // The scene is drawn with the camera's view in the device's world
   // matrix: a camera 50 above looking down shifts every flag by -50.
   GFXDevice* device = GFXDevice::getActive();
   ASSERT_TRUE(device);
   MatrixF view;
   view.setPosition(Point3F(0, 0, -50));
   device->pushWorldMatrix();
   device->setWorldMatrix(view);
   drawnAt();
   marker->renderFlags(false);
   const std::vector<Point3F> drawn = drawnAt();
   // Read before the pop, which would restore the matrix and hide a change made by renderFlags.
   const MatrixF after = device->getWorldMatrix();
   device->popWorldMatrix();
   // Ground height 3 under a view shifted by -50 gives -47. A flag that replaced the view with its
   // own transform would come out at 3.
   expectPoints({{10, 10, -47}}, drawn);
   EXPECT_EQ(Point3F(0, 0, -50), after.getPosition()) << "the view is left as it was";
}

TEST_F(MarkerTest, AHiddenMarkerDrawsNothingAndAShownOneDrawsOncePerPass)
{
   auto scene = std::make_unique<ClientSceneForTest>();
   SceneState& state = scene->state;
   WaypointMarker* marker = makeMarker();
   marker->addFlag(Point3F(10, 10, 0));
   // Checked so that an empty first pass can be put down to the marker being hidden and not to its
   // lying out of view.
   const bool seen = state.isObjectVisible(marker);

   marker->prepareRender(&state, 1, 0, false);
   const std::vector<Point3F> hidden = drawnAt();
   marker->setVisible(true);
   // The second argument tells passes apart: two calls with the same number file the flag once,
   // while the change from 1 to 2 lets it be drawn again.
   marker->prepareRender(&state, 2, 0, false);
   marker->prepareRender(&state, 2, 0, false);
   const std::vector<Point3F> shown = drawnAt();

   // The marker is deleted while the scene still stands, and the checks wait until after the
   // cleanup, because a failed ASSERT would return early and skip it.
   marker->deleteObject();
   scene.reset();

   ASSERT_TRUE(seen);
   EXPECT_TRUE(hidden.empty());
   expectPoints({{10, 10, 3}}, shown);
}

TEST_F(MarkerTest, AMarkerOfTheHostIsRefused)
{
   auto* marker = new WaypointMarker;
   ConsoleCapture capture;
   EXPECT_FALSE(marker->registerObject());
   // Registration failed, so the object was never handed over and is freed with a plain delete
   // instead of deleteObject.
   delete marker;
   EXPECT_TRUE(logged(capture, "client only"));
}

TEST_F(MarkerTest, AMoveMarkerPlaysOnceAndHidesAtTheEnd)
{
   eval("new MoveMarker(OnceMarker) { shapeName = \"common/shapes/markerOnce.dts\"; };"
        "new MoveMarker(StillMarker) { shapeName = \"common/shapes/markerStill.dts\"; };");
   auto* once = dynamic_cast<MoveMarker*>(Sim::findObject("OnceMarker"));
   auto* still = dynamic_cast<MoveMarker*>(Sim::findObject("StillMarker"));
   ASSERT_TRUE(once && still);
   keep(once);
   keep(still);
   // The thread comes from the shape's first sequence; a shape without sequences gets none.
   ASSERT_TRUE(once->getThread());
   ASSERT_FALSE(still->getThread());
   EXPECT_TRUE(still->getShape()->sequences.empty());

   // The second round shows that playing again unhides the marker and starts from position 0, not
   // from where it ended.
   for (S32 round = 0; round < 2; ++round)
   {
      eval("OnceMarker.playAnimation(); StillMarker.playAnimation();");
      EXPECT_FALSE(once->isHidden());
      EXPECT_FLOAT_EQ(0.0f, once->getShapeInstance()->getPos(once->getThread()));
      // 0.6 of the second is still inside the sequence; the next step brings it to 1.2, past the
      // end, and hides the marker.
      once->advanceFrame(0.6f); // of a one-second sequence
      EXPECT_FALSE(once->isHidden()) << round;
      once->advanceFrame(0.6f);
      EXPECT_TRUE(once->isHidden()) << round;
      // With no sequence there is no end to reach, so it stays in view however long it runs.
      still->advanceFrame(5.0f);
      EXPECT_FALSE(still->isHidden());
   }
}

TEST_F(MarkerTest, TheRallyDisplayShowsItsOwnersPointWhileSelected)
{
   // Player 1 is the match's local player.
   match->mLocalPlayerId = 1;
   // One building on the host and two ghosts, one of the local player and one of player 2, so that
   // side and owner are tested apart.
   ProtectionProbe* own = makeStronghold(1);
   ProtectionProbe* ownGhost = makeStronghold(1, true, true);
   ProtectionProbe* otherGhost = makeStronghold(2, true, true);
   ASSERT_TRUE(own && ownGhost && otherGhost);
   ASSERT_TRUE(ownGhost->getRallyDisplay());
   EXPECT_FALSE(own->getRallyDisplay()) << "the host shows nothing";

   ownGhost->setRallyPoint(Point3F(20, 20, 0));
   otherGhost->setRallyPoint(Point3F(20, 20, 0));
   expectPoints({{20, 20, 3}}, ownGhost->getRallyDisplay()->getFlagPoints());
   // Player 2's point is not given away: the ghost was told of it, but its display has no flag.
   EXPECT_TRUE(otherGhost->getRallyDisplay()->getFlagPoints().empty());

   // The display's visibility is settled in the tick, so each change of selection below is
   // followed by one.
   ownGhost->simulateTick(nullptr);
   EXPECT_FALSE(ownGhost->getRallyDisplay()->isVisible()) << "no battle view selects";
   Selection selection;
   Selection::setActive(&selection);
   ownGhost->simulateTick(nullptr);
   EXPECT_FALSE(ownGhost->getRallyDisplay()->isVisible()) << "nothing is selected";
   selection.selectBuilding(otherGhost);
   ownGhost->simulateTick(nullptr);
   EXPECT_FALSE(ownGhost->getRallyDisplay()->isVisible()) << "another building is selected";
   selection.selectBuilding(ownGhost);
   ownGhost->simulateTick(nullptr);
   EXPECT_TRUE(ownGhost->getRallyDisplay()->isVisible());
   // Besides testing the hidden state, this drops the pointer to a selection that is local to the
   // test.
   Selection::setActive(nullptr);
   ownGhost->simulateTick(nullptr);
   EXPECT_FALSE(ownGhost->getRallyDisplay()->isVisible());

   // The display goes with its building.
   SimObjectPtr<WaypointMarker> display = ownGhost->getRallyDisplay();
   // The display is never deleted by the test; the pointer turning null shows that the building
   // took it along.
   ownGhost->deleteObject();
   EXPECT_FALSE(display);
}
} // namespace
