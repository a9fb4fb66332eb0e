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

// A view that has drawn no frame since it was woken, shown or resized picks
// with its camera and bounds of now; one that has drawn keeps its frame's.
// The camera moves 5 units right after each frame: the point 10 ahead of
// the old place then stands 5 units left of the middle, which at depth 10
// with a 90 degree view is a quarter of the view's width.
TEST_F(TSCtrlTest, AViewNotDrawnSinceWokenShownOrResizedPicksWithItsCameraOfNow)
{
   eval("new GuiControl(Elsewhere) {};");
   const Point3F ahead(0, 10, 0);
   Point3F screen;
   // Before the first frame: the middle of the view, not the identity's pick.
   EXPECT_FALSE(mView->isViewDrawn());
   ASSERT_TRUE(mView->project(ahead, screen));
   EXPECT_NEAR(300.0f, screen.x, 0.5f);
   EXPECT_NEAR(200.0f, screen.y, 0.5f);
   EXPECT_EQ(RectI(100, 50, 400, 300), mView->getSavedViewport());
   Point3F far;
   mView->screenToWorld(Point3F(300, 200, 1), far);
   EXPECT_NEAR(100.0f, far.y, 0.01f);
   EXPECT_NEAR(0.0f, far.x, 0.01f);

   const struct
   {
      const char* what;
      const char* script;
      F32 x, y; // where the point ahead lands afterwards
   } cases[] = {
       {"nothing", "", 300, 200},
       {"a wake", "Canvas.setContent(Elsewhere); Canvas.setContent(Screen);", 200, 200},
       {"being shown", "View.setVisible(false); View.setVisible(true);", 200, 200},
       {"a hide alone", "View.setVisible(false);", 300, 200},
       {"a move", "View.resize(140, 50, 400, 300);", 240, 200},
       {"a resize", "View.resize(100, 50, 200, 300);", 150, 200},
   };
   for (const auto& c : cases)
   {
      eval("View.setVisible(true); View.resize(100, 50, 400, 300);");
      mView->mCamera.cameraMatrix.setIdentity();
      mView->onRender(Point2I(100, 50), RectI(100, 50, 400, 300));
      EXPECT_TRUE(mView->isViewDrawn()) << c.what;
      mView->mCamera.cameraMatrix.setPosition(Point3F(5, 0, 0));
      eval(c.script);
      ASSERT_TRUE(mView->project(ahead, screen)) << c.what;
      EXPECT_NEAR(c.x, screen.x, 0.5f) << c.what;
      EXPECT_NEAR(c.y, screen.y, 0.5f) << c.what;
   }

   // Without a camera a stale view keeps what it had.
   eval("View.setVisible(false); View.setVisible(true);");
   mView->mHasCamera = false;
   ASSERT_TRUE(mView->project(ahead, screen));
   EXPECT_NEAR(150.0f, screen.x, 0.5f);
}
