// The lobby's orbit camera: the script overrides and their clamps, inertia,
// the azimuth's wrap, zoom smoothing and the wheel, edge panning with its
// cursor bits, the field of view for the screen's shape and the start state;
// edge panning in the lobby (no battle view) logs nothing and keeps the pivot
// on the island's ground; a right drag turns the camera.
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"

#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"

#include <cmath>

using Thaumarchs::LobbyRenderWindow;

namespace
{
class LobbyCameraTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      window = std::make_unique<LobbyRenderWindow>();
      window->resetCamera();
   }
   std::unique_ptr<LobbyRenderWindow> window;
};
} // namespace

TEST_F(LobbyCameraTest, DeclinationOverridesAreClamped)
{
   struct Case
   {
      const char* degrees;
      F32 declination;
   };
   const Case cases[] = {{"80", 1.1f}, {"10", 0.5f}, {"45", 45 * LobbyRenderWindow::DegToRad}};
   for (const Case& c : cases)
   {
      Con::setVariable("$advCamera::declination", c.degrees);
      Con::setVariable("$advCamera::zoomDistance", "99");
      window->advanceCamera(0.0f);
      EXPECT_NEAR(c.declination, window->mDeclination, 1e-6) << c.degrees;
      EXPECT_STREQ("", Con::getVariable("$advCamera::declination"));
      EXPECT_STREQ("", Con::getVariable("$advCamera::zoomDistance"));
      // The offset follows the angles at the current zoom.
      const F32 d = window->mDeclination, a = window->mAzimuth;
      EXPECT_NEAR(std::cos(d) * 200.0f, window->mOrbitOffset.z, 1e-3) << c.degrees;
      EXPECT_NEAR(std::sin(d) * std::cos(a) * 200.0f, window->mOrbitOffset.x, 1e-3) << c.degrees;
   }
}

TEST_F(LobbyCameraTest, YawInputTurnsWithInertiaAndWraps)
{
   Con::setVariable("$advCamera::azimuth", "350");
   Con::setVariable("$advCamera::Yaw", "200");
   window->advanceCamera(0.1f); // velocity 20 degrees: 370 wraps to 10
   EXPECT_NEAR(10.0f, window->mAzimuth * LobbyRenderWindow::RadToDeg, 1e-3);
   EXPECT_NEAR(20.0f * 0.35f, window->mYawVelocity, 1e-4);
   EXPECT_STREQ("0", Con::getVariable("$advCamera::Yaw"));
   window->mYawVelocity = -15.0f;
   window->advanceCamera(0.0f); // -5 wraps to 355
   EXPECT_NEAR(355.0f, window->mAzimuth * LobbyRenderWindow::RadToDeg, 1e-3);
}

TEST_F(LobbyCameraTest, ZoomSnapsWithinFourHundredthsAndTheWheelStaysInBounds)
{
   window->mZoom = 200.03f;
   window->tick();
   EXPECT_FLOAT_EQ(200.0f, window->mZoom);
   window->mZoom = 100.0f;
   window->tick();
   EXPECT_FLOAT_EQ(110.0f, window->mZoom);

   GuiEventInfo event;
   window->mTargetZoom = window->mMinZoom;
   EXPECT_TRUE(window->onMouseWheelUp(event));
   EXPECT_FLOAT_EQ(window->mMinZoom, window->mTargetZoom);
   EXPECT_TRUE(window->onMouseWheelDown(event));
   EXPECT_FLOAT_EQ(window->mMinZoom + 12.5f, window->mTargetZoom);
   window->mTargetZoom = window->mMaxZoom - 1.0f;
   window->onMouseWheelDown(event);
   EXPECT_FLOAT_EQ(window->mMaxZoom, window->mTargetZoom);
   window->setMaxZoom(100.0f);
   EXPECT_FLOAT_EQ(100.0f, window->mTargetZoom);
   EXPECT_FLOAT_EQ(100.0f, window->mZoom);
}

TEST_F(LobbyCameraTest, EdgePanningSetsCursorBitsAndKeepsToThePanLimit)
{
   struct Case
   {
      Point2I cursor;
      U32 bits;
   };
   const Point2I extent(800, 600);
   const Case cases[] = {{{0, 0}, 5}, {{799, 0}, 6}, {{0, 599}, 9}, {{799, 599}, 10}, {{400, 300}, 0}, {{1, 1}, 5}};
   for (const Case& c : cases)
   {
      window->mPivot.set(0.0f, 0.0f, 0.0f);
      EXPECT_EQ(c.bits, window->panAtCursor(c.cursor, extent)) << c.cursor.x << "," << c.cursor.y;
      const F32 moved = std::sqrt(window->mPivot.x * window->mPivot.x + window->mPivot.y * window->mPivot.y);
      const U32 axes = (c.bits & 3 ? 1 : 0) + (c.bits & 12 ? 1 : 0);
      EXPECT_NEAR(0.032f * 75.0f * std::sqrt(F32(axes)), moved, 1e-4) << c.cursor.x << "," << c.cursor.y;
   }
   window->mPivot.set(119.5f, -119.5f, 0.0f);
   for (int i = 0; i < 10; i++)
      window->panAtCursor(Point2I(0, 0), extent);
   EXPECT_LE(std::fabs(window->mPivot.x), 120.0f);
   EXPECT_LE(std::fabs(window->mPivot.y), 120.0f);
}

TEST_F(LobbyCameraTest, FieldOfViewKeepsTheVerticalAngle)
{
   EXPECT_NEAR(0.8975714f, LobbyRenderWindow::fieldOfView(0.8975714f, 800, 600), 1e-6);
   EXPECT_NEAR(0.8975714f, LobbyRenderWindow::fieldOfView(0.8975714f, 1024, 768), 1e-6);
   const F32 wide = LobbyRenderWindow::fieldOfView(0.8975714f, 1920, 1080);
   EXPECT_NEAR(2.0f * std::atan(std::tan(0.8975714f * 0.5f) * (16.0f / 9.0f * 0.75f)), wide, 1e-6);
   EXPECT_GT(wide, 0.8975714f);
}

TEST_F(LobbyCameraTest, ResetPutsTheCameraInItsStartState)
{
   window->mPivot.set(5, 5, 5);
   window->mYawVelocity = 12.0f;
   window->mZoom = 320.0f;
   Con::setVariable("$advCamera::azimuth", "90");
   window->resetCamera();
   EXPECT_STREQ("", Con::getVariable("$advCamera::azimuth"));
   EXPECT_FLOAT_EQ(0.0f, window->mYawVelocity);
   EXPECT_FLOAT_EQ(200.0f, window->mZoom);
   EXPECT_FLOAT_EQ(0.0f, window->mPivot.len());
   EXPECT_NEAR(std::sin(1.0f) * std::cos(4.0f) * 200.0f, window->mOrbitOffset.x, 1e-3);
   EXPECT_NEAR(std::sin(4.0f) * std::sin(1.0f) * 200.0f, window->mOrbitOffset.y, 1e-3);
   EXPECT_NEAR(std::cos(1.0f) * 200.0f, window->mOrbitOffset.z, 1e-3);
   // The camera looks from pivot plus offset at the pivot.
   const MatrixF view = LobbyRenderWindow::lookAt(window->mOrbitOffset, window->mPivot);
   Point3F forward;
   view.getColumn(1, forward);
   Point3F expected = -window->mOrbitOffset;
   expected.normalize();
   EXPECT_NEAR(expected.x, forward.x, 1e-5);
   EXPECT_NEAR(expected.z, forward.z, 1e-5);
}

// Ten seconds of frames (a frame a 32 ms tick) with the cursor in a corner:
// without the battle view nothing is logged and the pivot stays within the
// island's ground, which the pan limit alone would let it leave.
TEST_F(LobbyCameraTest, EdgePanningInTheLobbyLogsNothingAndKeepsToTheIsland)
{
   const Point2I extent(1024, 768);
   const Box3F island(Point3F(-60.0f, -40.0f, -1.0f), Point3F(60.0f, 40.0f, 1.0f));
   struct Case
   {
      Point2I cursor;
      bool area;
      F32 reach; // the largest |x| and |y| the pivot may take
   };
   const Case cases[] = {{{0, 0}, true, 60.0f},      {{1023, 767}, true, 60.0f},
                         {{0, 767}, true, 60.0f},    {{1023, 0}, true, 60.0f},
                         {{0, 0}, false, 120.0f}};
   for (const Case& c : cases)
   {
      window->resetCamera();
      if (c.area)
         window->setPanArea(island);
      ConsoleCapture console;
      for (int frame = 0; frame < 10000 / 32; frame++)
      {
         window->advanceCamera(0.032f);
         window->edgePan(c.cursor, extent);
      }
      EXPECT_TRUE(console.all().empty()) << console.all().front().second;
      const Point3F& pivot = window->mPivot;
      if (c.area)
      {
         EXPECT_TRUE(pivot.x >= -60.0f && pivot.x <= 60.0f) << pivot.x;
         EXPECT_TRUE(pivot.y >= -40.0f && pivot.y <= 40.0f) << pivot.y;
         // It went as far as the ground lets it on one axis at least.
         EXPECT_TRUE(std::fabs(pivot.x) == 60.0f || std::fabs(pivot.y) == 40.0f)
             << pivot.x << " " << pivot.y;
      }
      else
         EXPECT_FLOAT_EQ(c.reach, std::max(std::fabs(pivot.x), std::fabs(pivot.y)));
   }
   // With the battle view the edge's cursor is asked for.
   Con::evaluate("new ScriptObject(PlayGui);"
                 "function PlayGui::overrideMouseCursor(%this, %bits) { $edgeBits = %bits; }");
   window->resetCamera();
   window->edgePan(Point2I(0, 0), extent);
   EXPECT_STREQ("5", Con::getVariable("$edgeBits"));
   Con::evaluate("PlayGui.delete();");
}

TEST_F(LobbyCameraTest, ARightDragTurnsTheCamera)
{
   struct Case
   {
      Point2I from, to;
      F32 azimuthDegrees, declinationDegrees; // after, from a start of 10 and 40
   };
   const Case cases[] = {
       {{100, 100}, {140, 100}, 30.0f, 40.0f},
       {{100, 100}, {60, 130}, 350.0f, 50.0f},
       {{100, 100}, {100, 0}, 10.0f, LobbyRenderWindow::MinDeclination * LobbyRenderWindow::RadToDeg},
   };
   for (const Case& c : cases)
   {
      window->mAzimuth = 10.0f * LobbyRenderWindow::DegToRad;
      window->mDeclination = 40.0f * LobbyRenderWindow::DegToRad;
      Gui3DMouseEvent event;
      event.mousePoint = c.from;
      window->on3DRightMouseDown(event);
      // Two steps of the drag add up.
      event.mousePoint = Point2I((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
      window->on3DRightMouseDragged(event);
      event.mousePoint = c.to;
      window->on3DRightMouseDragged(event);
      EXPECT_NEAR(c.azimuthDegrees, window->mAzimuth * LobbyRenderWindow::RadToDeg, 1e-3);
      EXPECT_NEAR(c.declinationDegrees, window->mDeclination * LobbyRenderWindow::RadToDeg, 1e-3);
      const F32 d = window->mDeclination;
      EXPECT_NEAR(std::cos(d) * window->mZoom, window->mOrbitOffset.z, 1e-3);
   }
}
