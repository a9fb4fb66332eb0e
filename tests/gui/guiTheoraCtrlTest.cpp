// The video control on the machine's OpenGL driver: the stand-in decoder's
// colour bars drawn stretched over the control and read back, and the
// script methods and fields that start, stop and loop the video.
#include "../audio/theoraTestSupport.h"
#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "../gfx/glTestSupport.h"

#include "../core/consoleCapture.h"
#include "console/sim.h"
#include "gui/controls/guiTheoraCtrl.h"
#include "gui/core/guiCanvas.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace
{
// Ticks that move as the decoder thread sleeps, up to a limit the test
// sets: a sleep that reaches it waits until the test opens the gate, so
// the test knows where the thread stands.
class GateClock : public TheoraTexture::Clock
{
public:
   U32 ticks() override
   {
      std::lock_guard<std::mutex> guard(mLock);
      return mTicks;
   }
   void sleep(U32 ms) override
   {
      std::unique_lock<std::mutex> guard(mLock);
      mTicks += ms;
      mChanged.notify_all();
      mChanged.wait(guard, [this] { return mTicks < mLimit; });
   }
   void setLimit(U32 limit)
   {
      std::lock_guard<std::mutex> guard(mLock);
      mLimit = limit;
      mChanged.notify_all();
   }
   void open() { setLimit(std::numeric_limits<U32>::max()); }
   // Waits until the thread has reached the limit.
   void waitAtGate()
   {
      std::unique_lock<std::mutex> guard(mLock);
      mChanged.wait(guard, [this] { return mTicks >= mLimit; });
   }

private:
   std::mutex mLock;
   std::condition_variable mChanged;
   U32 mTicks = 0;
   U32 mLimit = std::numeric_limits<U32>::max();
};

constexpr S32 kWidth = 160, kHeight = 128; // the control: the 80 x 64 texture doubled
const ColorI kGrey(90, 90, 90, 255);

class GuiTheoraCtrlTest : public DataRoot
{
protected:
   void SetUp() override
   {
      DataRoot::SetUp();
      std::filesystem::create_directories(mRoot / "video");
      ASSERT_EQ(0, std::system((std::string("python3 '") + THAUM_FIXTURES +
                                "/../audio/makeTheoraFiles.py' '" + (mRoot / "video") +
                                "' >/dev/null 2>&1")
                                   .c_str()));
      const char* paths[] = {"video"};
      ResourceManager->setModPaths(1, paths);
      GFXTextureManager::init();
      mDevice = openGLDevice();
      mTarget = makeGLTarget(kWidth, kHeight);
      StandInVideo::reset();
      TheoraTexture::setDecoderFactory(&StandInVideo::create);
      mCtrl = new GuiTheoraCtrl;
      ASSERT_TRUE(mCtrl->registerObject());
      mCtrl->setExtent(Point2I(kWidth, kHeight));
      mCtrl->getTheoraTexture().setClock(&mClock);
   }
   void TearDown() override
   {
      mClock.open();
      if (mCtrl)
         mCtrl->deleteObject();
      TheoraTexture::setDecoderFactory(nullptr);
      mTarget = nullptr;
      GFXDevice::destroyAll();
      DataRoot::TearDown();
   }

   // Draws the control into the target cleared grey; the pixels.
   std::unique_ptr<GBitmap> render()
   {
      useGLTarget(mDevice, mTarget, kGrey);
      mCtrl->onRender(Point2I(0, 0), RectI(0, 0, kWidth, kHeight));
      return readGLTarget(mTarget);
   }

   GateClock mClock;
   GFXGLDevice* mDevice = nullptr;
   GFXTexHandle mTarget;
   GuiTheoraCtrl* mCtrl = nullptr;
};

TEST_F(GuiTheoraCtrlTest, TheFrameShownIsTheStandInsFourColourBars)
{
   mClock.setLimit(150); // frame 0 (0.1 s) is shown, frame 1 waits
   EXPECT_EQ("1", callMethod(mCtrl, {"setFile", "video/bars.ogv"}));
   mClock.waitAtGate();
   EXPECT_EQ("0.15", callMethod(mCtrl, {"getCurrentTime"}));
   const std::unique_ptr<GBitmap> shot = render();
   // The picture's columns 0..63 are the bars, 16 texels (32 pixels) each;
   // the rows below the picture and the frame's right border are black.
   const struct
   {
      S32 x, y;
      ColorI colour;
   } probes[] = {{16, 48, ColorI(254, 0, 0)}, {48, 48, ColorI(0, 255, 1)},
                 {80, 48, ColorI(0, 0, 255)}, {112, 48, ColorI(254, 254, 254)},
                 {16, 5, ColorI(254, 0, 0)},  {112, 90, ColorI(254, 254, 254)},
                 {60, 120, ColorI(0, 0, 0)},  {150, 40, ColorI(0, 0, 0)}};
   for (const auto& p : probes)
      EXPECT_TRUE(closeTo(glPixel(*shot, U32(p.x), U32(p.y)), p.colour, 3))
          << p.x << "," << p.y << ": " << glPixel(*shot, U32(p.x), U32(p.y));
}

TEST_F(GuiTheoraCtrlTest, StopEndsTheVideoAndLoopStartsItAgain)
{
   EXPECT_EQ("0", callMethod(mCtrl, {"setFile", ""}));
   EXPECT_FALSE(mCtrl->getTheoraTexture().isPlaying());
   EXPECT_STREQ("0", mCtrl->getDataField(StringTable::insert("done"), nullptr));

   mCtrl->setDataField(StringTable::insert("loop"), nullptr, "0");
   mClock.setLimit(150);
   EXPECT_EQ("1", callMethod(mCtrl, {"setFile", "video/bars.ogv"}));
   mClock.waitAtGate();
   EXPECT_TRUE(closeTo(glPixel(*render(), 16, 48), ColorI(254, 0, 0), 3)); // uploads frame 0
   mClock.open();
   callMethod(mCtrl, {"stop"});
   EXPECT_FALSE(mCtrl->getTheoraTexture().isPlaying());
   EXPECT_STREQ("1", mCtrl->getDataField(StringTable::insert("done"), nullptr));
   // Without loop a stopped video draws nothing.
   EXPECT_TRUE(closeTo(glPixel(*render(), 16, 48), kGrey, 0));
   EXPECT_FALSE(mCtrl->getTheoraTexture().isPlaying());

   // With loop the next draw shows the frame uploaded last and starts the
   // file over.
   mCtrl->setDataField(StringTable::insert("loop"), nullptr, "1");
   // The file played again holds at a gate, so that it still plays when
   // asked (with the gate open its thread may run through it at once).
   mClock.setLimit(mClock.ticks() + 150);
   const std::unique_ptr<GBitmap> shot = render();
   EXPECT_TRUE(closeTo(glPixel(*shot, 16, 48), ColorI(254, 0, 0), 3));
   EXPECT_TRUE(mCtrl->getTheoraTexture().isPlaying());
}
} // namespace

namespace
{
TEST_F(GuiTheoraCtrlTest, ScriptsSeeThePlaybackFieldsWithTheirDefaults)
{
   const struct
   {
      const char* field;
      const char* value;
   } fields[] = {{"theoraFile", ""},
                 {"done", "0"},
                 {"stopOnSleep", "0"},
                 {"loop", "1"},
                 {"backgroundColor", "0 0 0 255"}};
   for (const auto& f : fields)
      EXPECT_STREQ(f.value, mCtrl->getDataField(StringTable::insert(f.field), nullptr)) << f.field;
   EXPECT_EQ("0", callMethod(mCtrl, {"getCurrentTime"}));
   EXPECT_FALSE(mCtrl->getTheoraTexture().isLoaded());
}
} // namespace

namespace
{
// How many times the control's texture loaded its file.
size_t loadsIn(const ConsoleCapture& capture)
{
   size_t loads = 0;
   for (const auto& line : capture.all())
      loads += line.second.rfind("TheoraTexture - Loading file", 0) == 0;
   return loads;
}

TEST_F(GuiTheoraCtrlTest, WakingLoadsTheFileOnceAndSleepStopsItWhenAsked)
{
   Con::evaluate("new GuiControlProfile(TheoraTestProfile);");
   GuiControlProfile* profile = nullptr;
   ASSERT_TRUE(Sim::findObject("TheoraTestProfile", profile));
   GuiCanvas* canvas = new GuiCanvas;
   ASSERT_TRUE(canvas->registerObject());
   GuiControl* page = new GuiControl;
   GuiControl* other = new GuiControl;
   for (GuiControl* control : {page, other, static_cast<GuiControl*>(mCtrl)})
      control->setProfile(profile);
   ASSERT_TRUE(page->registerObject() && other->registerObject());
   mCtrl->setDataField(StringTable::insert("theoraFile"), nullptr, "video/bars.ogv");
   mCtrl->setDataField(StringTable::insert("stopOnSleep"), nullptr, "1");
   page->addObject(mCtrl);

   ConsoleCapture capture;
   canvas->setContent(page); // wakes the control: it loads and plays
   EXPECT_TRUE(mCtrl->getTheoraTexture().isLoaded());
   EXPECT_EQ(1u, loadsIn(capture));
   canvas->setContent(other); // sleeps: stopOnSleep stops it
   EXPECT_FALSE(mCtrl->getTheoraTexture().isPlaying());
   EXPECT_STREQ("1", mCtrl->getDataField(StringTable::insert("done"), nullptr));
   canvas->setContent(page); // the texture is still loaded: no second load
   EXPECT_EQ(1u, loadsIn(capture));

   page->removeObject(mCtrl);
   // The canvas deletes the controls it holds with it.
   SimObjectPtr<GuiControl> pageLeft = page, otherLeft = other;
   canvas->deleteObject();
   for (GuiControl* left : {pageLeft.getObject(), otherLeft.getObject()})
      if (left)
         left->deleteObject();
   profile->deleteObject();
}
} // namespace
