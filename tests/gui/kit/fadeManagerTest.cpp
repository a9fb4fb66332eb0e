// The screen cross-fade on the real OpenGL device (llvmpipe offscreen): the
// old screen's picture taken from the back buffer lies over the new screen,
// opaque, then half faded, then gone, and the manager deletes itself.
#include "../guiTestSupport.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "platform/iTickable.h"
#include "stormgild/gui/fadeManager.h"

#include <cstdlib>

using namespace Thaumarchs;

namespace
{
class FadeManagerTest : public ::testing::Test
{
protected:
   static constexpr S32 Width = 64, Height = 48;

   void SetUp() override
   {
      mDevice = new GFXGLDevice(0);
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      GFXVideoMode mode;
      mode.width = Width;
      mode.height = Height;
      {
         ConsoleCapture quiet;
         mDevice->init(mode);
      }
      auto* canvas = new GuiCanvas;
      ASSERT_TRUE(canvas->registerObject("Canvas"));
      Canvas = canvas;
      Canvas->showCursor(false);
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                    "new GuiControlProfile(RedProfile) { opaque = true; fillColor = \"255 0 0 255\"; };"
                    "new GuiControlProfile(BlueProfile) { opaque = true; fillColor = \"0 0 255 255\"; };"
                    "new GuiControl(OldScreen) { Profile = RedProfile; Extent = \"64 48\"; };"
                    "new GuiControl(NewScreen) { Profile = BlueProfile; Extent = \"64 48\"; };");
   }
   void TearDown() override
   {
      ConsoleCapture quiet;
      if (Canvas)
         Canvas->deleteObject();
      for (const char* name : {"OldScreen", "NewScreen", "RedProfile", "BlueProfile",
                               "GuiDefaultProfile"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      GFXDevice::destroyAll();
   }

   // Draws a frame and reads the back buffer's pixel at the centre.
   ColorI frame()
   {
      Canvas->drawFrame(false);
      GBitmap bitmap(Width, Height, false, GFXFormatR8G8B8A8);
      EXPECT_TRUE(mDevice->readBackBuffer(&bitmap));
      ColorI c;
      bitmap.getColor(Width / 2, Height / 2, c);
      return c;
   }
   static void ticks(U32 count)
   {
      for (U32 i = 0; i < count; ++i)
         ITickable::advanceTime(ITickable::TickMs);
   }
   static bool near(const ColorI& a, const ColorI& b)
   {
      return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
             std::abs(a.blue - b.blue) <= 2;
   }

   GFXGLDevice* mDevice = nullptr;
};
} // namespace

TEST_F(FadeManagerTest, TheOldScreenCoversTheNewOneThenFadesAwayAndTheManagerGoes)
{
   Con::evaluate("Canvas.setContent(OldScreen);");
   ASSERT_TRUE(near(ColorI(255, 0, 0), frame()));

   FadeManager::getInstance()->captureScreen();
   std::shared_ptr<FadeManager> manager = FadeManager::getInstance();
   ASSERT_NE(nullptr, manager->getTexture());
   EXPECT_EQ(Point2I(Width, Height), manager->getExtent());
   const U32 id = manager->getId();

   Con::evaluate("Canvas.setContent(NewScreen);");
   FadeManager::getInstance()->startFade();
   const ColorI red(255, 0, 0), blue(0, 0, 255);
   EXPECT_TRUE(near(red, frame())) << "start";
   ticks(32); // 1024 ms: still opaque
   EXPECT_TRUE(near(red, frame())) << "opaque to tick 32";
   ticks(8); // tick 40: fade 0.5, alpha 127
   EXPECT_EQ(0.5f, FadeManager::getInstance()->mFade);
   const ColorI middle = frame();
   EXPECT_TRUE(near(ColorI(127, 0, 128), middle))
       << int(middle.red) << " " << int(middle.green) << " " << int(middle.blue);
   ticks(8); // tick 48: faded out
   EXPECT_TRUE(near(blue, frame())) << "end";
   manager.reset();

   // The manager deletes itself about 100 ms after the fade ended.
   ASSERT_NE(nullptr, Sim::findObject(id));
   Sim::advanceToTime(Sim::getCurrentTime() + FadeManager::DeleteDelayMs);
   EXPECT_EQ(nullptr, Sim::findObject(id));
   EXPECT_TRUE(near(blue, frame()));

   // A later screen change makes a new one.
   std::shared_ptr<FadeManager> next = FadeManager::getInstance();
   ASSERT_NE(nullptr, next);
   EXPECT_NE(id, next->getId());
   next->deleteObject();
}

TEST_F(FadeManagerTest, TheCapturedPictureKeepsItsTopRowOnTop)
{
   // The top half green, the bottom half red: the picture must not flip.
   Con::evaluate("new GuiControlProfile(GreenProfile) { opaque = true; fillColor = \"0 255 0 255\"; };"
                 "OldScreen.add(new GuiControl(TopHalf) { Profile = GreenProfile; Extent = \"64 24\"; });"
                 "Canvas.setContent(OldScreen);");
   frame();
   std::shared_ptr<FadeManager> manager = FadeManager::getInstance();
   manager->captureScreen();
   ASSERT_NE(nullptr, manager->getTexture());
   Con::evaluate("Canvas.setContent(NewScreen);");
   manager->startFade();
   Canvas->drawFrame(false);
   GBitmap bitmap(Width, Height, false, GFXFormatR8G8B8A8);
   ASSERT_TRUE(mDevice->readBackBuffer(&bitmap));
   ColorI top, bottom;
   bitmap.getColor(Width / 2, 4, top);
   bitmap.getColor(Width / 2, Height - 4, bottom);
   EXPECT_TRUE(near(ColorI(0, 255, 0), top));
   EXPECT_TRUE(near(ColorI(255, 0, 0), bottom));
   manager->deleteObject();
   Sim::findObject("GreenProfile")->deleteObject();
}

// A script whose onAdd deletes the manager being made: no manager is handed
// out (it is gone), and the next request makes one that lives.
TEST_F(FadeManagerTest, AManagerDeletedByItsOwnOnAddIsNotHandedOut)
{
   Con::evaluate("function GuiControl::onAdd(%this) { if ($deleteOnAdd) %this.delete(); }");
   Con::setBoolVariable("$deleteOnAdd", true);
   EXPECT_EQ(nullptr, FadeManager::getInstance());
   EXPECT_EQ(nullptr, FadeManager::getInstance()) << "nothing kept from the first try";

   Con::setBoolVariable("$deleteOnAdd", false);
   std::shared_ptr<FadeManager> manager = FadeManager::getInstance();
   ASSERT_NE(nullptr, manager);
   EXPECT_EQ(manager.get(), Sim::findObject(manager->getId()));
   manager->deleteObject();
   Con::evaluate("function GuiControl::onAdd(%this) {}");
}
