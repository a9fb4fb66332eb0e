// The game's 3D view: it draws the client scene from the server
// connection's camera with the control object's field of view and the far
// plane of the sky (1000 without one), and nothing without a connection or
// under a full black-out; the zoom's steps in virtual time; the field of
// view functions' clamps.
#include "gameViewTestSupport.h"

#include "game/gameFunctions.h"
#include "game/gameTSCtrl.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>

namespace
{
constexpr F32 kPi = 3.14159265358979f;

class GameTSCtrlTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      eval("new GameTSCtrl(PlayGui) { position = \"0 0\"; extent = \"800 600\"; };");
      mView = dynamic_cast<GameTSCtrl*>(Sim::findObject("PlayGui"));
      ASSERT_TRUE(mView);
      mMade.emplace_back(mView);
      placeCamera(Point3F(0, -50, 10), 0.0f);
      mBox = addBox(Point3F(0, 0, 10), 2.0f);
   }
   void draw() { mView->onRender(Point2I(0, 0), RectI(0, 0, 800, 600)); }

   GameTSCtrl* mView = nullptr;
   ViewProbeBox* mBox = nullptr;
};

TEST_F(GameTSCtrlTest, PlayGuiDrawsTheClientSceneFromTheControlObjectsCamera)
{
   ASSERT_TRUE(mClient->getControlShape()) << "the camera's ghost controls the client";
   draw();
   EXPECT_EQ(1u, mBox->prepared);

   F32 left, right, bottom, top, nearPlane, farPlane;
   mDevice->getFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
   EXPECT_FLOAT_EQ(0.1f, nearPlane);
   EXPECT_FLOAT_EQ(DefaultGameVisibleDistance, farPlane);
   // 90 degrees across: right = near plane.
   EXPECT_NEAR(0.1f, right, 1e-5f);
   EXPECT_NEAR(kPi / 2, mView->getLastCameraQuery().fov, 1e-5f);
   EXPECT_EQ(mClient->getControlObject(), mView->getLastCameraQuery().object);
   // The world matrix takes the camera's position to the origin.
   Point3F eye;
   mView->getSavedWorldMatrix().mulPoint(Point3F(0, -50, 10), eye);
   EXPECT_NEAR(0.0f, eye.len(), 1e-3f);
   // The depth test is off again once the world is drawn.
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSZEnable));
}

TEST_F(GameTSCtrlTest, ABoxBehindTheCameraIsNotPrepared)
{
   ViewProbeBox* behind = addBox(Point3F(0, -80, 10), 2.0f);
   draw();
   EXPECT_EQ(1u, mBox->prepared);
   EXPECT_EQ(0u, behind->prepared);
}

TEST_F(GameTSCtrlTest, NothingIsDrawnWithoutAConnectionOrUnderAFullBlackOut)
{
   mHost->setBlackOut(true, 0);
   exchange();
   mClient->setBlackOut(true, 0);
   ASSERT_GE(mClient->getBlackOut(), 1.0f);
   draw();
   EXPECT_EQ(0u, mBox->prepared);
   mClient->setBlackOut(false, 0);
   draw();
   EXPECT_EQ(1u, mBox->prepared);

   mClient->deleteObject();
   ASSERT_FALSE(GameConnection::getConnectionToServer());
   draw();
   EXPECT_EQ(1u, mBox->prepared);
}

TEST_F(GameTSCtrlTest, TheSkysVisibleDistanceIsTheFarPlane)
{
   setSkyVisibleDistanceFn([](SceneObject*) { return 333.0f; });
   // No sky in the scene: the default.
   EXPECT_FLOAT_EQ(DefaultGameVisibleDistance, getGameVisibleDistance());
   setSkyVisibleDistanceFn(nullptr);
}

// With zoomSpeed 500 a change of 90 degrees takes 500 ms: 90 to 45 takes 250.
TEST_F(GameTSCtrlTest, TheZoomFollowsTheTargetInVirtualTime)
{
   eval("setZoomSpeed(500); setFov(90);");
   setCameraFovNow(90.0f);
   updateCameraFov();
   eval("setFov(45);");
   Platform::advanceTime(125);
   updateCameraFov();
   EXPECT_FLOAT_EQ(67.5f, getCameraFov());
   EXPECT_EQ("67.5", eval("return $cameraFov;"));
   Platform::advanceTime(125);
   updateCameraFov();
   EXPECT_FLOAT_EQ(45.0f, getCameraFov());
   Platform::advanceTime(500);
   updateCameraFov();
   EXPECT_FLOAT_EQ(45.0f, getCameraFov()) << "stops at the target";
   // The control object took it.
   F32 taken = 0.0f;
   ASSERT_TRUE(mClient->getControlCameraFov(&taken));
   EXPECT_FLOAT_EQ(45.0f, taken);

   // Speed 0 jumps.
   eval("setZoomSpeed(0); setFov(80);");
   Platform::advanceTime(1);
   updateCameraFov();
   EXPECT_FLOAT_EQ(80.0f, getCameraFov());
   eval("setZoomSpeed(500);");
}

TEST_F(GameTSCtrlTest, AFieldOfViewTheCameraRefusesIsCorrectedFromIt)
{
   // The camera's datablock allows 5..120: 150 is clamped by the object,
   // which then becomes both current and target.
   eval("setZoomSpeed(0); setFov(150);");
   Platform::advanceTime(1);
   updateCameraFov();
   EXPECT_FLOAT_EQ(120.0f, getCameraFov());
   EXPECT_FLOAT_EQ(120.0f, getTargetCameraFov());
   eval("setZoomSpeed(500);");
}

TEST_F(GameTSCtrlTest, FieldOfViewSettingsAreClamped)
{
   const struct
   {
      const char* call;
      F32 target;
   } cases[] = {{"setFov(200);", 179.0f}, {"setFov(0);", 1.0f}, {"setFov(1.5);", 1.5f}, {"setFov(-3);", 1.0f}};
   for (const auto& c : cases)
   {
      eval(c.call);
      EXPECT_FLOAT_EQ(c.target, getTargetCameraFov()) << c.call;
   }
   // A new default becomes the target only while the view is not zooming.
   setCameraFovNow(70.0f);
   eval("setDefaultFov(300);");
   EXPECT_FLOAT_EQ(179.0f, getTargetCameraFov());
   eval("setFov(60); setDefaultFov(100);");
   EXPECT_FLOAT_EQ(60.0f, getTargetCameraFov());
}
} // namespace

namespace
{
// The connection sets the view's field of view at once: from a camera
// object's default when the client gets one, and from the host's packets.
TEST_F(GameTSCtrlTest, TheConnectionSetsTheViewsFieldOfView)
{
   setCameraFovNow(90.0f);
   ASSERT_TRUE(mHost->setControlCameraFov(60.0f));
   exchange();
   EXPECT_FLOAT_EQ(60.0f, getCameraFov());
   EXPECT_FLOAT_EQ(60.0f, getTargetCameraFov());

   eval("datablock CameraData(WideCameraData) { category = \"test\"; cameraDefaultFov = 110; };");
   mClient->setCameraObject(mClient->getControlShape());
   EXPECT_FLOAT_EQ(90.0f, getCameraFov()) << "the test camera's default";
   auto* wide = new Camera;
   wide->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("WideCameraData")));
   ASSERT_TRUE(wide->registerObject());
   mMade.emplace_back(wide);
   mClient->setCameraObject(wide);
   EXPECT_FLOAT_EQ(110.0f, getCameraFov());
   EXPECT_FLOAT_EQ(110.0f, getTargetCameraFov());
}
} // namespace
