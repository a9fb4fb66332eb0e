#include "sdlTestSupport.h"

#include "console/console.h"
#include "core/color.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformAssert.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"

#include "../allocatorTestSupport.h"

#include <cstring>
#include <string>

namespace
{
// An assertion handler that records the report and lets the program go on.
class RecordingAssert : public PlatformAssert
{
public:
   bool process(Type type, const char*, U32, const char* message) override
   {
      types.push_back(type);
      messages.push_back(message);
      return false;
   }
   std::vector<Type> types;
   std::vector<std::string> messages;
};

// A window opened through createCanvas, in a 640x480 window (not full
// screen), active as if the user had clicked it.
class WindowTest : public PlatformFixture
{
protected:
   void SetUp() override
   {
      PlatformFixture::SetUp();
      Con::setVariable("$pref::Video::resolution", "640 480 32");
      Con::setBoolVariable("$pref::Video::fullScreen", false);
      ASSERT_TRUE(createCanvas("Thaumarchs"));
      ASSERT_TRUE(Platform::hasWindow());
      push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
      Platform::process();
      Platform::process(); // activation put the cursor back where the canvas saw it
      mGame.moves.clear();
   }
   void TearDown() override
   {
      Platform::lockMouse(false);
      Canvas->deleteObject();
      PlatformFixture::TearDown();
   }

   void pumpKey(bool down, SDL_Scancode scan, SDL_Keycode sym, Uint16 mod = 0)
   {
      push(keyEvent(down, scan, sym, mod));
      Platform::process();
   }

   static void centre(S32* x, S32* y)
   {
      SDL_GetWindowSize(gSDLPlatform.window, x, y);
      *x /= 2;
      *y /= 2;
   }
};

TEST_F(WindowTest, CreateCanvasOpensTheWindowOnceAndASecondCallIsFatal)
{
   EXPECT_NE(nullptr, Canvas);
   EXPECT_STREQ("Thaumarchs", SDL_GetWindowTitle(gSDLPlatform.window));
   S32 width = 0, height = 0;
   SDL_GetWindowSize(gSDLPlatform.window, &width, &height);
   EXPECT_EQ(640, width);
   EXPECT_EQ(480, height);
   EXPECT_EQ(0u, SDL_GetWindowFlags(gSDLPlatform.window) & SDL_WINDOW_RESIZABLE);

   GuiCanvas* first = Canvas;
   SDL_Window* window = gSDLPlatform.window;
   auto* handler = new RecordingAssert;
   PlatformAssert::destroy();
   PlatformAssert::create(handler);
   createCanvas("again");
   ASSERT_EQ(1u, handler->messages.size());
   EXPECT_EQ(PlatformAssert::FatalISV, handler->types[0]);
   EXPECT_EQ("cCreateCanvas: canvas has already been instantiated", handler->messages[0]);
   EXPECT_EQ(first, Canvas);
   EXPECT_EQ(window, gSDLPlatform.window);
   PlatformAssert::destroy();
}

// Every pixel of the device's back buffer has the colour.
static ::testing::AssertionResult backBufferIs(GFXGLDevice& device, const ColorI& colour)
{
   GBitmap frame(640, 480, false, GFXFormatR8G8B8A8);
   if (!device.readBackBuffer(&frame))
      return ::testing::AssertionFailure() << "the back buffer cannot be read";
   for (U32 y = 0; y < 480; ++y)
      for (U32 x = 0; x < 640; ++x)
      {
         ColorI pixel;
         frame.getColor(x, y, pixel);
         if (pixel.red != colour.red || pixel.green != colour.green || pixel.blue != colour.blue)
            return ::testing::AssertionFailure()
                   << "pixel " << x << "," << y << " is " << U32(pixel.red) << " "
                   << U32(pixel.green) << " " << U32(pixel.blue);
      }
   return ::testing::AssertionSuccess();
}

TEST_F(WindowTest, TheCanvasWindowDrawsThroughAnOpenGLDeviceThatClearsAndPresentsEachFrame)
{
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   ASSERT_NE(nullptr, device);
   EXPECT_EQ(Point2I(640, 480), device->getTargetSize());
   device->clear(GFXDevice::ClearTarget, ColorI(255, 0, 0, 255), 1.0f, 0);
   const U32 presented = device->getPresentedFrames();
   // No cursor: without a cursor image the canvas marks the mouse point with
   // a red square, which would hide whether the frame was cleared there.
   Canvas->showCursor(false);

   Canvas->drawFrame(true); // the pre-render pass draws nothing
   EXPECT_EQ(presented, device->getPresentedFrames());
   EXPECT_TRUE(backBufferIs(*device, ColorI(255, 0, 0)));

   Canvas->drawFrame(false);
   EXPECT_EQ(presented + 1, device->getPresentedFrames());
   EXPECT_TRUE(backBufferIs(*device, ColorI(0, 0, 0)));
   EXPECT_FALSE(device->canCurrentlyRender());
   EXPECT_EQ(RectI(0, 0, 640, 480), device->getClipRect());

   // A video-mode change draws the next frame at the new size.
   GFXVideoMode mode = device->getCurrentVideoMode();
   mode.width = 320;
   mode.height = 200;
   device->setVideoMode(mode);
   EXPECT_EQ(Point2I(320, 200), device->getTargetSize());
   Canvas->drawFrame(false);
   EXPECT_EQ(presented + 2, device->getPresentedFrames());
   EXPECT_EQ(RectI(0, 0, 320, 200), device->getClipRect());
   EXPECT_TRUE(device->drawsToWindow());
}

// One frame as an idle interface screen draws it: pictures over the whole
// window, each its own blended draw from the volatile buffer, then shown.
// Filling is what the renderer is slow at, so it falls behind the frames.
static void drawPictureFrame(GFXGLDevice& device, GFXTextureObject* picture)
{
   device.beginScene();
   device.setClipRect(RectI(0, 0, 640, 480));
   device.clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   for (S32 i = 0; i < 30; ++i)
      device.drawBitmapSubRect(picture, RectI(0, 0, 640, 480), RectI(0, 0, 64, 64));
   device.endScene();
   device.swapBuffers();
}

// A 64 x 64 mid-grey picture to fill the window with.
static GFXTexHandle greyPicture()
{
   auto* bitmap = new GBitmap(64, 64, false, GFXFormatR8G8B8A8);
   std::memset(bitmap->getWritableBits(), 0x80, 64 * 64 * 4);
   return GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
}

// The device does not queue frames without end: a renderer that is never
// waited for holds what every queued frame draws with, so the same frames
// drawn over and over would grow the process without bound.
TEST_F(WindowTest, DrawingTheSameFramesOverAndOverKeepsTheHeapAtItsSize)
{
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   ASSERT_NE(nullptr, device);
   GFXTexHandle picture = greyPicture();
   ASSERT_NE(nullptr, picture.get());

   for (U32 i = 0; i < 100; ++i) // the driver's pipelines and pools are made
      drawPictureFrame(*device, picture);
   const size_t settled = liveHeapBytes();
   constexpr U32 Frames = 600;
   for (U32 i = 0; i < Frames; ++i)
      drawPictureFrame(*device, picture);
   const size_t after = liveHeapBytes();
   const size_t grown = after > settled ? after - settled : 0;
   // A few frames' worth of the driver's blocks may still be out; growth with
   // the frames drawn is not.
   EXPECT_LT(grown, size_t(4) << 20) << "the heap grew by " << grown << " bytes over " << Frames
                                     << " frames";
   EXPECT_TRUE(device->checkGLErrors("the test's frames"));
}

// A repaint that waits for an idle renderer is drawn at once while the
// renderer has finished the frames shown, and not at all while it still
// draws them: it never queues a frame behind theirs.
TEST_F(WindowTest, ARepaintForAnIdleRendererIsDrawnOnlyOnceTheFramesShownAreDone)
{
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   ASSERT_NE(nullptr, device);
   GFXTexHandle picture = greyPicture();
   ASSERT_NE(nullptr, picture.get());
   Canvas->showCursor(false);

   glFinish();
   EXPECT_FALSE(device->isDrawingShownFrames());
   U32 presented = device->getPresentedFrames();
   EXPECT_TRUE(Canvas->repaintIfRendererIdle());
   EXPECT_EQ(presented + 1, device->getPresentedFrames());

   // Each of these frames fills the window hundreds of times: the renderer
   // is still at them long after the last one's swap returns. A renderer
   // that has caught up all the same (a fast one) gets frames twice as
   // heavy, until it is seen at them.
   for (S32 fills = 300; fills <= 300 * 64 && (fills == 300 || !device->isDrawingShownFrames());
        fills *= 2)
      for (U32 frame = 0; frame < 3; ++frame)
      {
         device->beginScene();
         device->setClipRect(RectI(0, 0, 640, 480));
         for (S32 i = 0; i < fills; ++i)
            device->drawBitmapSubRect(picture, RectI(0, 0, 640, 480), RectI(0, 0, 64, 64));
         device->endScene();
         device->swapBuffers();
      }
   presented = device->getPresentedFrames();
   EXPECT_TRUE(device->isDrawingShownFrames());
   EXPECT_FALSE(Canvas->repaintIfRendererIdle());
   EXPECT_EQ(presented, device->getPresentedFrames());

   glFinish();
   EXPECT_FALSE(device->isDrawingShownFrames());
   EXPECT_TRUE(Canvas->repaintIfRendererIdle());
   EXPECT_EQ(presented + 1, device->getPresentedFrames());
   EXPECT_TRUE(backBufferIs(*device, ColorI(0, 0, 0)));
   EXPECT_TRUE(device->checkGLErrors("the test's frames"));
}

// A window that no longer has the video mode's size (as a window manager
// may make it) gets the frames scaled from a back buffer of the device's own.
TEST_F(WindowTest, AWindowResizedBehindTheDevicesBackGetsItsFramesFromABackBuffer)
{
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   ASSERT_NE(nullptr, device);
   ASSERT_TRUE(device->drawsToWindow());
   const U32 presented = device->getPresentedFrames();
   Canvas->showCursor(false);
   SDL_SetWindowSize(gSDLPlatform.window, 400, 300);
   Canvas->drawFrame(false);
   EXPECT_FALSE(device->drawsToWindow());
   Canvas->drawFrame(false);
   EXPECT_EQ(presented + 2, device->getPresentedFrames());
   EXPECT_EQ(Point2I(640, 480), device->getTargetSize());
   EXPECT_TRUE(device->checkGLErrors("the test's frames"));
   EXPECT_TRUE(backBufferIs(*device, ColorI(0, 0, 0)));
}

// Triangles in the window's pixel space (y down) at depth z, colour only.
static void drawTriangles(GFXDevice& device, const std::vector<Point3F>& corners,
                          const ColorI& colour)
{
   device.setRenderState(GFXRSLighting, 0);
   device.setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device.setTexture(0, nullptr);
   const U32 count = U32(corners.size());
   GFXVertexBufferHandle buffer;
   buffer.set(&device, count, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
              GFXBufferTypeVolatile);
   auto* out = static_cast<GFXVertexPCT*>(buffer.lock(0, count));
   ASSERT_NE(nullptr, out);
   for (U32 i = 0; i < count; ++i)
      out[i] = {corners[i], colour, {0, 0}};
   buffer.unlock();
   device.setCurrentVertexBuffer(buffer);
   device.drawPrimitive(GFXTriangleList, 0, count / 3);
}

// A quad over pixels x..x+w-1, y..y+h-1, clockwise on the screen.
static void drawQuad(GFXDevice& device, S32 x, S32 y, S32 w, S32 h, const ColorI& colour, F32 z)
{
   const F32 o = device.getFillConventionOffset();
   const F32 l = F32(x) - o, t = F32(y) - o, r = F32(x + w) - o, b = F32(y + h) - o;
   drawTriangles(device, {{l, t, z}, {r, t, z}, {l, b, z}, {r, t, z}, {r, b, z}, {l, b, z}},
                 colour);
}

// The first half of a frame: clears (one of a viewport away from the
// corner), quads that hide each other by depth, one that marks the stencil,
// and a triangle of each winding (the anticlockwise one culled).
static void drawFirstHalf(GFXDevice& device)
{
   const RectI screen(0, 0, 640, 480);
   device.setClipRect(screen);
   device.clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                ColorI(40, 40, 40, 255), 1.0f, 0);
   device.setViewport(RectI(300, 20, 200, 100));
   device.clear(GFXDevice::ClearTarget, ColorI(255, 0, 0, 255), 1.0f, 0);
   device.setClipRect(screen);
   device.setRenderState(GFXRSCullMode, GFXCullCCW);
   device.setRenderState(GFXRSZFunc, GFXCmpLessEqual);
   drawQuad(device, 20, 30, 100, 40, ColorI(0, 255, 0), 0.5f);
   drawQuad(device, 60, 50, 100, 60, ColorI(0, 0, 255), 0.7f);
   device.setRenderState(GFXRSStencilEnable, 1);
   device.setRenderState(GFXRSStencilFunc, GFXCmpAlways);
   device.setRenderState(GFXRSStencilRef, 1);
   device.setRenderState(GFXRSStencilPass, GFXStencilOpReplace);
   drawQuad(device, 20, 300, 50, 50, ColorI(255, 0, 255), 0.9f);
   device.setRenderState(GFXRSStencilEnable, 0);
   drawTriangles(device, {{400, 300, 0.2f}, {500, 300, 0.2f}, {400, 400, 0.2f}},
                 ColorI(0, 255, 255));
   drawTriangles(device, {{400, 200, 0.2f}, {400, 280, 0.2f}, {500, 200, 0.2f}},
                 ColorI(255, 255, 0));
}

// The second half: a full-screen quad at 0.6 where the stencil is not 1.
static void drawSecondHalf(GFXDevice& device)
{
   device.setRenderState(GFXRSStencilEnable, 1);
   device.setRenderState(GFXRSStencilFunc, GFXCmpNotEqual);
   device.setRenderState(GFXRSStencilPass, GFXStencilOpKeep);
   device.setRenderState(GFXRSZFunc, GFXCmpLess);
   drawQuad(device, 0, 240, 640, 240, ColorI(255, 255, 255), 0.6f);
   device.setRenderState(GFXRSStencilEnable, 0);
   device.setRenderState(GFXRSZFunc, GFXCmpLessEqual);
}

static std::unique_ptr<GBitmap> readFrame(GFXGLDevice& device)
{
   auto frame = std::make_unique<GBitmap>(640, 480, false, GFXFormatR8G8B8);
   EXPECT_TRUE(device.readBackBuffer(frame.get()));
   return frame;
}

static ColorI pixelAt(const GBitmap& frame, U32 x, U32 y)
{
   ColorI pixel;
   frame.getColor(x, y, pixel);
   return ColorI(pixel.red, pixel.green, pixel.blue, 255);
}

static U32 differingPixels(const GBitmap& a, const GBitmap& b)
{
   U32 count = 0;
   for (U32 y = 0; y < 480; ++y)
      for (U32 x = 0; x < 640; ++x)
         count += pixelAt(a, x, y) != pixelAt(b, x, y);
   return count;
}

// The window is what the device's own back buffer would be, so the device
// draws into it; a texture target with the back buffer's depth-stencil makes
// it take a back buffer of its own, carrying over the colour, depth and
// stencil drawn so far. Frames come out the same either way.
TEST_F(WindowTest, TheDeviceDrawsStraightIntoTheWindowUntilItNeedsABackBufferOfItsOwn)
{
   auto* device = dynamic_cast<GFXGLDevice*>(GFXDevice::getActive());
   ASSERT_NE(nullptr, device);
   ASSERT_TRUE(device->drawsToWindow());

   device->beginScene();
   drawFirstHalf(*device);
   drawSecondHalf(*device);
   const std::unique_ptr<GBitmap> direct = readFrame(*device);
   EXPECT_TRUE(device->drawsToWindow());
   const struct
   {
      U32 x, y;
      ColorI colour;
   } expected[] = {
       {5, 5, ColorI(40, 40, 40)},      {310, 25, ColorI(255, 0, 0)},
       {499, 119, ColorI(255, 0, 0)},   {500, 119, ColorI(40, 40, 40)},
       {20, 30, ColorI(0, 255, 0)},     {119, 69, ColorI(0, 255, 0)},
       {100, 60, ColorI(0, 255, 0)},    {130, 90, ColorI(0, 0, 255)},
       {30, 310, ColorI(255, 0, 255)},  {100, 310, ColorI(255, 255, 255)},
       {5, 475, ColorI(255, 255, 255)}, {405, 305, ColorI(0, 255, 255)},
       {405, 205, ColorI(40, 40, 40)},  {5, 239, ColorI(40, 40, 40)},
   };
   for (const auto& point : expected)
      EXPECT_EQ(point.colour, pixelAt(*direct, point.x, point.y))
          << "at " << point.x << "," << point.y;
   const U32 presented = device->getPresentedFrames();
   device->endScene();
   device->swapBuffers();
   EXPECT_EQ(presented + 1, device->getPresentedFrames());

   // Half a frame in the window, then a texture target.
   device->beginScene();
   drawFirstHalf(*device);
   GFXTexHandle target(64, 64, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   device->pushActiveRenderTarget();
   device->setRenderTarget(target);
   device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
   EXPECT_FALSE(device->drawsToWindow());
   device->popActiveRenderTarget();
   drawSecondHalf(*device);
   EXPECT_EQ(0u, differingPixels(*direct, *readFrame(*device)));
   device->endScene();
   device->swapBuffers();

   // Whole frames in the device's own back buffer.
   device->beginScene();
   drawFirstHalf(*device);
   drawSecondHalf(*device);
   EXPECT_EQ(0u, differingPixels(*direct, *readFrame(*device)));
   device->endScene();
   device->swapBuffers();
   EXPECT_EQ(presented + 3, device->getPresentedFrames());
   EXPECT_FALSE(device->drawsToWindow());
}

TEST_F(WindowTest, ClosingTheWindowPostsQuitAsAConsoleEvent)
{
   push(windowEvent(SDL_WINDOWEVENT_CLOSE));
   Platform::process();
   ASSERT_EQ(1u, mGame.consoleTexts.size());
   EXPECT_EQ("quit();", mGame.consoleTexts[0]);
   EXPECT_EQ(12, mGame.consoleSizes[0]);
   EXPECT_EQ(0, mGame.quits);
}

TEST_F(WindowTest, AltF4PostsQuitAsAConsoleEventAndNoKey)
{
   pumpKey(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
   ASSERT_EQ(1u, mGame.consoleTexts.size());
   EXPECT_EQ("quit();", mGame.consoleTexts[0]);
   EXPECT_TRUE(mGame.inputs.empty());
   EXPECT_EQ(0, mGame.quits);
}

TEST_F(WindowTest, SdlQuitAndPostQuitMessagePostAQuitEvent)
{
   SDL_Event quit = {};
   quit.type = SDL_QUIT;
   push(quit);
   Platform::process();
   EXPECT_EQ(1, mGame.quits);
   Platform::postQuitMessage(0);
   Platform::process();
   EXPECT_EQ(2, mGame.quits);
   Platform::process();
   EXPECT_EQ(2, mGame.quits);
}

TEST_F(WindowTest, WheelPostsOnlyWholeNotches)
{
   struct Case
   {
      F32 notches;
      S32 events;
      F32 value;
   } cases[] = {{0.5f, 0, 0.0f}, {-1.0f, 1, -120.0f}, {1.0f, 1, 120.0f}, {2.0f, 1, 240.0f}};
   for (const Case& c : cases)
   {
      mGame.inputs.clear();
      SDL_Event wheel = {};
      wheel.type = SDL_MOUSEWHEEL;
      wheel.wheel.preciseY = c.notches;
      wheel.wheel.y = S32(c.notches);
      push(wheel);
      Platform::process();
      ASSERT_EQ(size_t(c.events), mGame.inputs.size()) << c.notches;
      if (c.events == 0)
         continue;
      const InputEvent& e = mGame.inputs[0];
      EXPECT_EQ(MouseDeviceType, e.deviceType);
      EXPECT_EQ(SI_ZAXIS, e.objType);
      EXPECT_EQ(SI_MOVE, e.action);
      EXPECT_EQ(c.value, e.fValue);
   }
}

TEST_F(WindowTest, LockedMouseMovedFivePixelsPostsOneXEventAndReturnsToCentre)
{
   Platform::lockMouse(true);
   EXPECT_TRUE(gSDLPlatform.cursorHidden);
   EXPECT_TRUE(Canvas->mCursorHidden);
   S32 cx, cy;
   centre(&cx, &cy);
   Platform::process(); // drains the motion the re-centring made
   mGame.inputs.clear();
   mGame.moves.clear();

   SDL_WarpMouseInWindow(gSDLPlatform.window, cx + 5, cy);
   Platform::process();
   ASSERT_EQ(1u, mGame.inputs.size());
   EXPECT_EQ(SI_XAXIS, mGame.inputs[0].objType);
   EXPECT_EQ(SI_MOVE, mGame.inputs[0].action);
   EXPECT_EQ(5.0f, mGame.inputs[0].fValue);
   EXPECT_TRUE(mGame.moves.empty()); // no cursor moves while locked
   S32 x, y;
   SDL_GetMouseState(&x, &y);
   EXPECT_EQ(cx, x);
   EXPECT_EQ(cy, y);
}

// Under X11 the warp back to the centre reaches the mouse state a little
// later: a pass that still sees the position just counted posts nothing.
TEST_F(WindowTest, LockedMouseCountsAMoveOnceUntilTheWarpArrives)
{
   Platform::lockMouse(true);
   S32 cx, cy;
   centre(&cx, &cy);
   Platform::process();
   mGame.inputs.clear();

   SDL_WarpMouseInWindow(gSDLPlatform.window, cx - 7, cy + 3);
   Platform::process();
   ASSERT_EQ(2u, mGame.inputs.size());
   EXPECT_EQ(-7.0f, mGame.inputs[0].fValue);
   EXPECT_EQ(3.0f, mGame.inputs[1].fValue);
   mGame.inputs.clear();
   // The state as a slow window system still shows it, then the warp.
   SDL_WarpMouseInWindow(gSDLPlatform.window, cx - 7, cy + 3);
   Platform::process();
   EXPECT_TRUE(mGame.inputs.empty());
   SDL_WarpMouseInWindow(gSDLPlatform.window, cx, cy);
   Platform::process();
   EXPECT_TRUE(mGame.inputs.empty());
   // A move after the warp counts again.
   SDL_WarpMouseInWindow(gSDLPlatform.window, cx + 2, cy);
   Platform::process();
   ASSERT_EQ(1u, mGame.inputs.size());
   EXPECT_EQ(2.0f, mGame.inputs[0].fValue);
}

// With the input manager's mouse acquired the mouse reports as that device:
// relative moves only, its side buttons, every wheel movement, and each pass
// puts the cursor back to the window's centre.
TEST_F(WindowTest, AnAcquiredMouseReportsRelativeMovesAndStaysCentred)
{
   Con::setBoolVariable("$enableDirectInput", true);
   DInputManager::smMouseEnabled = true;
   Input::activate();
   DInputManager* manager = DInputManager::get();
   ASSERT_TRUE(manager && manager->activateMouse());
   SDL_WarpMouseInWindow(gSDLPlatform.window, 10, 10);
   SDL_Event event = {};
   event.type = SDL_MOUSEMOTION;
   event.motion.x = 17;
   event.motion.y = 7;
   event.motion.xrel = 7;
   event.motion.yrel = -3;
   push(event);
   event = {};
   event.type = SDL_MOUSEBUTTONDOWN;
   event.button.button = SDL_BUTTON_X1;
   push(event);
   event = {};
   event.type = SDL_MOUSEWHEEL;
   event.wheel.preciseY = 0.5f;
   push(event);
   mGame.inputs.clear();
   Platform::process();

   Input::deactivate();
   DInputManager::smMouseEnabled = false;
   Con::setBoolVariable("$enableDirectInput", false);
   struct Expected
   {
      U16 objType, objInst;
      U8 action;
      F32 value;
   } expected[] = {
      {SI_XAXIS, 0, SI_MOVE, 7.0f},
      {SI_YAXIS, 0, SI_MOVE, -3.0f},
      {SI_BUTTON, KEY_BUTTON0 + 3, SI_MAKE, 1.0f},
      {SI_ZAXIS, 0, SI_MOVE, 60.0f},
   };
   ASSERT_EQ(std::size(expected), mGame.inputs.size());
   for (size_t i = 0; i < std::size(expected); ++i)
   {
      const InputEvent& e = mGame.inputs[i];
      EXPECT_EQ(MouseDeviceType, e.deviceType) << i;
      EXPECT_EQ(expected[i].objType, e.objType) << i;
      EXPECT_EQ(expected[i].objInst, e.objInst) << i;
      EXPECT_EQ(expected[i].action, e.action) << i;
      EXPECT_EQ(expected[i].value, e.fValue) << i;
   }
   EXPECT_TRUE(mGame.moves.empty());
   S32 cx, cy, x, y;
   centre(&cx, &cy);
   SDL_GetMouseState(&x, &y);
   EXPECT_EQ(cx, x);
   EXPECT_EQ(cy, y);
}

TEST_F(WindowTest, UnlockedMouseMotionPostsMoveEventsWithTheModifiers)
{
   pumpKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
   SDL_Event motion = {};
   motion.type = SDL_MOUSEMOTION;
   motion.motion.x = 17;
   motion.motion.y = -3;
   push(motion);
   Platform::process();
   ASSERT_EQ(1u, mGame.moves.size());
   EXPECT_EQ(17, mGame.moves[0].xPos);
   EXPECT_EQ(-3, mGame.moves[0].yPos);
   EXPECT_EQ(SI_LCTRL, mGame.moves[0].modifier);
}

TEST_F(WindowTest, MouseButtonsPostTheirCodesAndLosingFocusReleasesThem)
{
   SDL_Event button = {};
   button.type = SDL_MOUSEBUTTONDOWN;
   button.button.button = SDL_BUTTON_RIGHT;
   push(button);
   button.button.button = SDL_BUTTON_MIDDLE;
   push(button);
   Platform::process();
   ASSERT_EQ(2u, mGame.inputs.size());
   EXPECT_EQ(KEY_BUTTON0 + 1, mGame.inputs[0].objInst);
   EXPECT_EQ(KEY_BUTTON0 + 2, mGame.inputs[1].objInst);
   EXPECT_EQ(SI_MAKE, mGame.inputs[0].action);
   EXPECT_EQ(1.0f, mGame.inputs[0].fValue);

   mGame.inputs.clear();
   push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
   Platform::process();
   ASSERT_EQ(2u, mGame.inputs.size());
   for (const InputEvent& e : mGame.inputs)
   {
      EXPECT_EQ(SI_BUTTON, e.objType);
      EXPECT_EQ(SI_BREAK, e.action);
      EXPECT_EQ(0.0f, e.fValue);
   }
   EXPECT_FALSE(gSDLPlatform.windowActive);
}

TEST_F(WindowTest, RightShiftHasItsOwnCodeAndSetsItsModifierBit)
{
   pumpKey(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT);
   pumpKey(true, SDL_SCANCODE_1, SDLK_1, KMOD_RSHIFT);
   pumpKey(false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
   pumpKey(true, SDL_SCANCODE_1, SDLK_1);
   ASSERT_EQ(4u, mGame.inputs.size());
   const InputEvent& shift = mGame.inputs[0];
   EXPECT_EQ(KeyboardDeviceType, shift.deviceType);
   EXPECT_EQ(SI_KEY, shift.objType);
   EXPECT_EQ(KEY_RSHIFT, shift.objInst);
   EXPECT_EQ(0, shift.modifier);
   EXPECT_EQ(SI_MAKE, shift.action);
   EXPECT_EQ(KEY_0 + 1, mGame.inputs[1].objInst);
   EXPECT_EQ(SI_RSHIFT, mGame.inputs[1].modifier);
   EXPECT_EQ('!', mGame.inputs[1].ascii);
   EXPECT_EQ(SI_BREAK, mGame.inputs[2].action);
   EXPECT_EQ(0.0f, mGame.inputs[2].fValue);
   EXPECT_EQ(0, mGame.inputs[3].modifier);
   EXPECT_EQ('1', mGame.inputs[3].ascii);
}

TEST_F(WindowTest, CapsLockTogglesOnItsPressOnly)
{
   bool before = gSDLPlatform.capsLockOn;
   pumpKey(true, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK);
   SDL_Event repeat = keyEvent(true, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK);
   repeat.key.repeat = 1;
   push(repeat);
   pumpKey(false, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK);
   pumpKey(true, SDL_SCANCODE_A, SDLK_a);
   EXPECT_NE(before, gSDLPlatform.capsLockOn);
   ASSERT_EQ(4u, mGame.inputs.size());
   EXPECT_EQ(KEY_CAPSLOCK, mGame.inputs[0].objInst);
   EXPECT_EQ(before ? 'a' : 'A', mGame.inputs[3].ascii);
}

TEST_F(WindowTest, RepeatedKeysPostRepeatActions)
{
   SDL_Event key = keyEvent(true, SDL_SCANCODE_A, SDLK_a);
   key.key.repeat = 1;
   push(key);
   Platform::process();
   ASSERT_EQ(1u, mGame.inputs.size());
   EXPECT_EQ(SI_REPEAT, mGame.inputs[0].action);
   EXPECT_EQ(1.0f, mGame.inputs[0].fValue);
}

TEST_F(WindowTest, AltEnterTogglesFullScreenAndThePreference)
{
   ASSERT_FALSE(Platform::getVideoMode().fullScreen);
   pumpKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
   pumpKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
   mGame.inputs.clear();
   pumpKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
   EXPECT_TRUE(mGame.inputs.empty()); // the release that switches posts nothing
   EXPECT_TRUE(Platform::getVideoMode().fullScreen);
   EXPECT_TRUE(Con::getBoolVariable("$pref::Video::fullscreen"));
   S32 x = -1, y = -1;
   SDL_GetWindowPosition(gSDLPlatform.window, &x, &y);
   EXPECT_EQ(0, x);
   EXPECT_EQ(0, y);

   pumpKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
   pumpKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
   EXPECT_FALSE(Platform::getVideoMode().fullScreen);
   EXPECT_FALSE(Con::getBoolVariable("$pref::Video::fullscreen", true));
}

TEST_F(PlatformFixture, TheDesktopSizeIsReadAtStartUp)
{
   const Platform::DesktopResolution& desktop = Platform::getDesktopResolution();
   EXPECT_GT(desktop.width, 0u);
   EXPECT_GT(desktop.height, 0u);
   EXPECT_GE(desktop.bitsPerPixel, 8u);
}

TEST_F(PlatformFixture, FullScreenWindowOpensAtTheOrigin)
{
   Con::setVariable("$pref::Video::resolution", "800 600 32");
   Con::setBoolVariable("$pref::Video::fullScreen", true);
   Platform::initVideo("full");
   ASSERT_TRUE(Platform::hasWindow());
   EXPECT_TRUE(Platform::getVideoMode().fullScreen);
   EXPECT_EQ(800u, Platform::getVideoMode().width);
   S32 x = -1, y = -1;
   SDL_GetWindowPosition(gSDLPlatform.window, &x, &y);
   EXPECT_EQ(0, x);
   EXPECT_EQ(0, y);
}

TEST_F(PlatformFixture, AnUnreadableResolutionFallsBackTo640By480)
{
   for (const char* bad : {"wide", "0 0 32", "99999 480 32", "800"})
   {
      Con::setVariable("$pref::Video::resolution", bad);
      Con::setBoolVariable("$pref::Video::fullScreen", false);
      Platform::initVideo("t");
      EXPECT_EQ(640u, Platform::getVideoMode().width) << bad;
      EXPECT_EQ(480u, Platform::getVideoMode().height) << bad;
   }
}

TEST_F(PlatformFixture, ATwoNumberResolutionKeepsThe32BitDepth)
{
   Con::setVariable("$pref::Video::resolution", "1024 768");
   Con::setBoolVariable("$pref::Video::fullScreen", false);
   Platform::initVideo("t");
   EXPECT_EQ(1024u, Platform::getVideoMode().width);
   EXPECT_EQ(768u, Platform::getVideoMode().height);
   EXPECT_EQ(32u, Platform::getVideoMode().bitDepth);
}

TEST_F(PlatformFixture, LongTitlesAreCutAtSixtyThreeCharactersNotInsideOne)
{
   std::string title;
   for (int i = 0; i < 70; ++i)
      title += "\xc3\xa9"; // e acute, two bytes
   Platform::initVideo(title.c_str());
   ASSERT_TRUE(Platform::hasWindow());
   EXPECT_EQ(title.substr(0, 63 * 2), SDL_GetWindowTitle(gSDLPlatform.window));
}
} // namespace
