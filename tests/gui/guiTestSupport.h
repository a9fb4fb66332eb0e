// Shared pieces of the GUI tests: a canvas named "Canvas" over the recording
// device (800 x 600), built from script text through the console; a probe
// control that records what reaches it; and input events as the platform
// posts them.
#pragma once

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "console/console.h"
#include "console/sim.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A control that logs "name:what" for the handlers it overrides and can be
// told whether to consume keys and which cursor to show.
class GuiProbeCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiProbeCtrl);

   static std::vector<std::string>& log();
   void note(const std::string& what) const;

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onMouseEnterArea(const GuiEventInfo& event) override;
   void onMouseLeaveArea(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDragged(const GuiEventInfo& event) override;
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   bool onKeyUp(const GuiEventInfo& event) override;
   void onFocusLost() override;
   void onAcceleratorDown(S32 index) override;
   void onAcceleratorUp(S32 index) override;
   void onPreRender() override;
   bool onWake() override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& event) override;

   bool mConsumeKeys = false;
   bool mFailWake = false;
   GuiCursor* mCursor = nullptr;
   GuiEventInfo mLastEvent; // of the last mouse or key handler
};

class GuiTest : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;

   // Evaluates script text; its result.
   static std::string eval(const std::string& script);
   template <class T = GuiControl>
   static T* find(const char* name)
   {
      T* object = nullptr;
      Sim::findObject(name, object);
      return object;
   }
   static GuiProbeCtrl* probe(const char* name) { return find<GuiProbeCtrl>(name); }
   // The probe log since the last call, emptied.
   static std::vector<std::string> takeLog();

   // --- input as the platform posts it ---
   bool key(U16 code, U8 action = SI_MAKE, U8 modifier = 0, U16 ascii = 0);
   bool mouseButton(U16 button, bool press);
   bool mouseAxis(U16 axis, F32 value);
   // Moves the cursor to (x, y) through two axis events.
   void moveTo(S32 x, S32 y);
   bool pad(U16 objType, U16 code, U8 action, F32 value = 0.0f, U32 instance = 0);

   // Makes the platform's tick count answer sTicks until TearDown.
   static void useFixedTicks();
   static U32 sTicks;

   // A recording of the device log's records of some kinds, in order.
   std::vector<GFXRecord> records(std::initializer_list<GFXRecord::Kind> kinds) const;
   // The top-left corner of the first textured draw (the first glyph).
   Point2I firstGlyphAt() const;
   // The colours ("r g b a") of the untextured draws (fills, outlines, lines), in order.
   std::vector<std::string> drawnColors() const;

   GFXRecordingDevice* mDevice = nullptr;
   GuiCanvas* mCanvas = nullptr;
};

// A GuiTest over a data root holding the pictures of tests/fixtures/gui
// under "art/", found through the resource manager.
class GuiDataTest : public GuiTest
{
protected:
   void SetUp() override;
   void TearDown() override;
   // The file names of the textures of the textured draws, in order.
   std::vector<std::string> drawnTextures() const;
   // The textured draws as "file x,y wxh <- u,v": the picture, the screen
   // rectangle its quad covers and the source's top-left texel.
   std::vector<std::string> drawnImages() const;
   // The named control drawn alone at its screen place (the log emptied
   // first): its textured draws as drawnImages gives them.
   std::vector<std::string> imagesOf(const char* name);
   // Adds a control, given as the script text of a "new" expression, to
   // the control named "Page".
   static void addToPage(const std::string& control);

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

// A GuiDataTest with SDL's video subsystem up (offscreen driver: no
// display), where the platform keeps the clipboard.
class GuiClipboardTest : public GuiDataTest
{
protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
};

// A font of fixed metrics, face "Fixed" at any size s: line height s,
// baseline s - s / 4, every character (space included) advancing s / 2.
// installFixedFont makes GFont::create find it in the font cache folder
// "fonts" (the value it gives $GUI::fontCacheDirectory); the resource
// manager must exist.
void installFixedFont(U32 size);

// What the screen drawing of the device log drew, one text per untextured
// draw: "line x1,y1-x2,y2 r,g,b" for a line, "fill l,t-r,b r,g,b" for a
// filled rectangle and "outline l,t-r,b r,g,b" for a frame (both corners
// included); textured draws give "image <file>".
std::vector<std::string> drawnShapes(const GFXRecordingDevice& device);

// The test program's console and simulation, started once.
class GuiEnvironment : public ::testing::Environment
{
public:
   void SetUp() override;
   void TearDown() override;
};
