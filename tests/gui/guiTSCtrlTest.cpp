// GuiTSCtrl: the camera a subclass supplies becomes the viewport, frustum
// and world matrix of the part of the view being drawn; without a camera
// nothing is drawn; picking uses the last frame's state.
#include "guiTestSupport.h"

#include "gui/core/guiTSCtrl.h"

#include <cmath>

namespace
{
constexpr F32 kPi = 3.14159265358979f;

// A view whose camera the test sets; it records the world draws.
class GuiTestViewCtrl : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(GuiTestViewCtrl);
   bool queryCamera(CameraSetup& query) override
   {
      query = mCamera;
      return mHasCamera;
   }
   void drawWorld(const RectI& updateRect) override { mWorldDraws.push_back(updateRect); }

   bool mHasCamera = true;
   CameraSetup mCamera;
   std::vector<RectI> mWorldDraws;
};
IMPLEMENT_CONOBJECT(GuiTestViewCtrl);

class TSCtrlTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) {};"
           "new GuiControlProfile(Filled) { opaque = true; fillColor = \"9 9 9\"; };"
           "new GuiControl(Screen) { new GuiTestViewCtrl(View) { position = \"100 50\";"
           "extent = \"400 300\"; new GuiControl(Child) { profile = Filled; position = \"250 0\"; extent = \"10 10\"; };"
           "}; }; Canvas.setContent(Screen);");
      mView = find<GuiTestViewCtrl>("View");
      mView->mCamera.nearPlane = 1.0f;
      mView->mCamera.farPlane = 100.0f;
      mView->mCamera.fov = kPi / 2; // a = near plane
   }
   GuiTestViewCtrl* mView = nullptr;
};
} // namespace

TEST_F(TSCtrlTest, WithoutACameraNothingIsDrawnNotEvenTheChildren)
{
   mView->mHasCamera = false;
   const S32 frames = GuiTSCtrl::getFrameCount();
   mDevice->clearLog();
   mView->onRender(Point2I(100, 50), RectI(100, 50, 400, 300));
   EXPECT_TRUE(mView->mWorldDraws.empty());
   EXPECT_TRUE(drawnShapes(*mDevice).empty());
   EXPECT_EQ(frames, GuiTSCtrl::getFrameCount());
}

TEST_F(TSCtrlTest, TheFrustumCoversOnlyTheUpdatedPartOfTheView)
{
   const S32 frames = GuiTSCtrl::getFrameCount();
   mDevice->clearLog();
   // The right half of the view: left 0, right a (= near plane = 1).
   const RectI right(300, 50, 200, 300);
   mView->onRender(Point2I(100, 50), right);
   F32 l, r, b, t, n, f;
   mDevice->getFrustum(&l, &r, &b, &t, &n, &f);
   EXPECT_NEAR(0.0f, l, 1e-5f);
   EXPECT_NEAR(1.0f, r, 1e-5f);
   EXPECT_NEAR(0.75f, t, 1e-5f); // c = a x 300 / 400
   EXPECT_NEAR(-0.75f, b, 1e-5f);
   EXPECT_EQ(1.0f, n);
   EXPECT_EQ(100.0f, f);
   EXPECT_EQ(right, mView->getSavedViewport());
   ASSERT_EQ(1u, mView->mWorldDraws.size());
   EXPECT_EQ(right, mView->mWorldDraws[0]);
   // The children are drawn over the world.
   EXPECT_EQ(std::vector<std::string>{"fill 350,50-359,59 9,9,9"}, drawnShapes(*mDevice));
   EXPECT_EQ(frames + 1, GuiTSCtrl::getFrameCount());
   EXPECT_EQ(std::to_string(frames + 1), eval("return $TSControl::frameCount;"));

   // The top quarter: top c, bottom c / 2.
   F32 top, bottom;
   GuiTSCtrl::frustumFor(mView->mCamera, Point2I(400, 300), Point2I(100, 50),
                         RectI(100, 50, 400, 75), l, r, bottom, top);
   EXPECT_NEAR(-1.0f, l, 1e-5f);
   EXPECT_NEAR(0.75f, top, 1e-5f);
   EXPECT_NEAR(0.375f, bottom, 1e-5f);
}

TEST_F(TSCtrlTest, ForcedFieldOfViewAndZRotationChangeTheCamera)
{
   mView->mCamera.fov = 0.3f;
   eval("View.forceFOV = 90; View.cameraZRot = 90;");
   mView->onRender(Point2I(100, 50), RectI(100, 50, 400, 300));
   EXPECT_NEAR(kPi / 2, mView->getLastCameraQuery().fov, 1e-6f);
   // The camera's x axis now points along world y.
   Point3F x;
   mView->getLastCameraQuery().cameraMatrix.mulVector(Point3F(1, 0, 0), x);
   EXPECT_NEAR(0.0f, x.x, 1e-5f);
   EXPECT_NEAR(1.0f, std::fabs(x.y), 1e-5f);
}

TEST_F(TSCtrlTest, PickingUsesTheLastFrame)
{
   EXPECT_EQ(RectI(0, 0, 4096, 3072), mView->getSavedViewport());
   mView->onRender(Point2I(100, 50), RectI(100, 50, 400, 300));
   // The camera looks along +y (the engine's forward): a point ahead lands
   // in the middle of the view, one behind it does not project.
   Point3F screen;
   EXPECT_TRUE(mView->project(Point3F(0, 10, 0), screen));
   EXPECT_NEAR(300.0f, screen.x, 0.5f);
   EXPECT_NEAR(200.0f, screen.y, 0.5f);
   EXPECT_FALSE(mView->project(Point3F(0, -10, 0), screen));
   Point3F back;
   EXPECT_TRUE(mView->screenToWorld(screen, back));
}
