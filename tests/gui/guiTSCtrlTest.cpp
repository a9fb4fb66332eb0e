// GuiTSCtrl: the camera a subclass supplies becomes the viewport, frustum
// and world matrix of the part of the view being drawn; without a camera
// nothing is drawn; picking uses the last frame's state.
#include "guiTestSupport.h"

#include "core/fileStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiTSCtrl.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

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

namespace
{
// A view with pictures over it: "art/solid" (every texel opaque) and
// "art/glass" (half transparent), each 8 x 8.
class TSCtrlCoverTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      // Written before the data root is read.
      std::filesystem::create_directories(std::filesystem::path(mRoot.path()) / "art");
      writePicture("solid", 255);
      writePicture("glass", 128);
      GuiDataTest::SetUp();
      ConsoleCapture quiet;
      eval("new GuiControlProfile(GuiDefaultProfile) {};"
           "new GuiControl(Screen) { new GuiTestViewCtrl(CoveredView) { position = \"100 50\";"
           "extent = \"400 300\"; }; }; Canvas.setContent(Screen);");
      mView = find<GuiTestViewCtrl>("CoveredView");
      mView->mCamera.nearPlane = 1.0f;
      mView->mCamera.farPlane = 100.0f;
      mView->mCamera.fov = kPi / 2;
   }
   void writePicture(const char* name, U8 alpha)
   {
      GBitmap bitmap(8, 8, false, GFXFormatR8G8B8A8);
      U8* bits = bitmap.getWritableBits();
      for (U32 i = 0; i < 8 * 8; ++i)
      {
         bits[i * 4 + 0] = 200;
         bits[i * 4 + 1] = 100;
         bits[i * 4 + 2] = 50;
         bits[i * 4 + 3] = alpha;
      }
      FileStream stream;
      const std::string path =
          (std::filesystem::path(mRoot.path()) / "art" / (std::string(name) + ".png")).string();
      ASSERT_TRUE(stream.open(path.c_str(), FileStream::Write));
      ASSERT_TRUE(bitmap.writePNG(stream));
   }
   GuiTestViewCtrl* mView = nullptr;
};
} // namespace

// The rows at the bottom and top of the view that opaque pictures cover
// from edge to edge, through children drawn plainly, are left out of the
// world's part; nothing else is.
TEST_F(TSCtrlCoverTest, TheWorldIsDrawnOnlyWhereNoOpaquePictureCoversItFromEdgeToEdge)
{
   const RectI whole(100, 50, 400, 300);
   // A picture's script: its file, place and size in its parent.
   const auto picture = [](const char* file, S32 x, S32 y, S32 w, S32 h, const char* more = "")
   {
      char text[200];
      std::snprintf(text, sizeof text,
                    "new GuiBitmapCtrl() { position = \"%d %d\"; extent = \"%d %d\"; "
                    "bitmap = \"art/%s\"; %s };",
                    x, y, w, h, file, more);
      return std::string(text);
   };
   const auto holding = [](const char* kind, S32 y, S32 h, const std::string& inside)
   {
      return std::string("new ") + kind + "() { position = \"0 " + std::to_string(y) +
             "\"; extent = \"400 " + std::to_string(h) + "\"; " + inside + " };";
   };
   const struct
   {
      const char* what;
      std::string children; // inside the view, in its coordinates
      RectI world;          // the world's part, on screen
   } cases[] = {
       {"no picture", "", whole},
       {"an opaque band at the bottom", picture("solid", 0, 220, 400, 80),
        RectI(100, 50, 400, 220)},
       {"a band reaching past the view", picture("solid", -20, 250, 500, 90),
        RectI(100, 50, 400, 250)},
       // Only the rows both cover.
       {"two pictures side by side, one taller",
        picture("solid", 0, 240, 150, 60) + picture("solid", 150, 200, 250, 100),
        RectI(100, 50, 400, 240)},
       {"a band at the top", picture("solid", 0, 0, 400, 30), RectI(100, 80, 400, 270)},
       {"a gap of one column",
        picture("solid", 0, 220, 200, 80) + picture("solid", 201, 220, 199, 80), whole},
       {"a band above the bottom", picture("solid", 0, 200, 400, 50), whole},
       {"a translucent band", picture("glass", 0, 220, 400, 80), whole},
       {"a hidden band", picture("solid", 0, 220, 400, 80, "visible = false;"), whole},
       {"a band in a plain control",
        holding("GuiControl", 200, 100, picture("solid", 0, 40, 400, 60)),
        RectI(100, 50, 400, 240)},
       {"a band cut by its parent",
        holding("GuiControl", 260, 40, picture("solid", 0, -100, 400, 140)),
        RectI(100, 50, 400, 260)},
       {"a band in a control that draws its children its own way",
        holding("GuiTextCtrl", 200, 100, picture("solid", 0, 40, 400, 60)), whole},
   };
   // Without a cover, a point ahead and below lands here.
   const Point3F ahead(2, 10, -3);
   mView->onRender(Point2I(100, 50), whole);
   Point3F expected;
   ASSERT_TRUE(mView->project(ahead, expected));
   for (const auto& c : cases)
   {
      eval(std::string("new GuiControl(Covers) { extent = \"400 300\"; ") + c.children +
           " };"
           "CoveredView.add(Covers);");
      mView->mWorldDraws.clear();
      mView->onRender(Point2I(100, 50), whole);
      ASSERT_EQ(1u, mView->mWorldDraws.size()) << c.what;
      EXPECT_EQ(c.world, mView->mWorldDraws[0]) << c.what;
      EXPECT_EQ(c.world, mView->getSavedViewport()) << c.what;
      // Picking and projecting are those of the whole view still.
      Point3F screen;
      ASSERT_TRUE(mView->project(ahead, screen)) << c.what;
      EXPECT_NEAR(expected.x, screen.x, 0.01f) << c.what;
      EXPECT_NEAR(expected.y, screen.y, 0.01f) << c.what;
      eval("Covers.delete();");
   }
}

// A view covered all over draws no world, but its children still.
TEST_F(TSCtrlCoverTest, AViewCoveredAllOverDrawsOnlyItsChildren)
{
   eval("new GuiBitmapCtrl(Cover) { extent = \"400 300\"; bitmap = \"art/solid\"; };"
        "CoveredView.add(Cover);");
   mDevice->clearLog();
   mView->onRender(Point2I(100, 50), RectI(100, 50, 400, 300));
   EXPECT_TRUE(mView->mWorldDraws.empty());
   EXPECT_FALSE(drawnShapes(*mDevice).empty());
   EXPECT_EQ(RectI(100, 50, 400, 300), mView->getSavedViewport());
}
