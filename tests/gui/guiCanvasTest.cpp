// The canvas's layers and frames: the order of content and dialogs, what
// setContent, pushDialog, popDialog and popLayer do (from script and from
// code), focus and accelerators after layer changes, and the call sequence
// a frame sends to the recording device, the cursor last.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"

#include <cstdio>

// A control that counts its destructions.
class GuiCountedCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCountedCtrl);
   ~GuiCountedCtrl() override { ++sDestroyed; }
   static inline S32 sDestroyed = 0;
};
IMPLEMENT_CONOBJECT(GuiCountedCtrl);

// A control whose pre-render pass notes its name and then runs its script
// method onPreRenderScript, which may delete anything.
class GuiScriptedPreRenderCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiScriptedPreRenderCtrl);
   void onPreRender() override
   {
      GuiProbeCtrl::log().push_back(std::string(getName()) + ":preRender");
      callScript("onPreRenderScript");
   }
};
IMPLEMENT_CONOBJECT(GuiScriptedPreRenderCtrl);

namespace
{
class CanvasTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(TabProfile) { modal = true; tab = true; canKeyFocus = true; };");
   }

   // The canvas's children by name, bottom first.
   std::string layerNames() const
   {
      std::string names;
      for (U32 i = 0; i < mCanvas->size(); ++i)
         names += std::string(names.empty() ? "" : " ") + mCanvas->getChild(i)->getName();
      return names;
   }

   // The frame's records as short texts: "begin", "clear <flags> <rgba>",
   // "clip x y w h", "fill r,g,b" (untextured draws, by their first vertex's
   // colour), "image <file>", "end", "swap".
   std::vector<std::string> frameSummary() const
   {
      std::vector<std::string> lines;
      char text[128];
      for (const GFXRecord& r : mDevice->mLog)
      {
         switch (r.kind)
         {
         case GFXRecord::BeginScene:
            lines.push_back("begin");
            break;
         case GFXRecord::EndScene:
            lines.push_back("end");
            break;
         case GFXRecord::Swap:
            lines.push_back("swap");
            break;
         case GFXRecord::Clear:
            std::snprintf(text, sizeof(text), "clear %u %08x", r.a, r.b);
            lines.push_back(text);
            break;
         case GFXRecord::ClipRect:
            std::snprintf(text, sizeof(text), "clip %d %d %d %d", S32(r.a), S32(r.b), S32(r.c),
                          S32(r.d));
            lines.push_back(text);
            break;
         case GFXRecord::Draw:
            if (r.d == GFXVertexPCT::FormatCode)
               lines.push_back("image " + r.textureName);
            else
            {
               const ColorI c = reinterpret_cast<const GFXVertexPC*>(r.vertices.data())->color.getColor();
               std::snprintf(text, sizeof(text), "fill %d,%d,%d", c.red, c.green, c.blue);
               lines.push_back(text);
            }
            break;
         default:
            break;
         }
      }
      return lines;
   }
};
} // namespace

TEST_F(CanvasTest, DialogsLieAboveEveryDialogOfTheirOwnOrALowerLayer)
{
   EXPECT_EQ("-1", eval("return Canvas.getContent();"));
   eval("new GuiControl(Content); new GuiControl(A); new GuiControl(B); new GuiControl(C);"
        "Canvas.setContent(Content);"
        "Canvas.pushDialog(A, 1); Canvas.pushDialog(B, 3); Canvas.pushDialog(C, 2);");
   EXPECT_EQ("Content A C B", layerNames());
   EXPECT_EQ(std::to_string(find("Content")->getId()), eval("return Canvas.getContent();"));
   eval("Canvas.popLayer(2);");
   EXPECT_EQ("Content A B", layerNames());
   // No child of layer 7: the walk ends at the bottom child.
   eval("Canvas.popLayer(7);");
   EXPECT_EQ("A B", layerNames());
   EXPECT_FALSE(find("Content")->isAwake());
   EXPECT_EQ(Sim::getStandardObject("GuiGroup"), find("Content")->getGroup());
}

TEST_F(CanvasTest, PopDialogWithoutAnArgumentPopsTheTopmostChildOfLayerZero)
{
   eval("new GuiControl(Content); new GuiControl(A); new GuiControl(B); new GuiControl(Top);"
        "Canvas.setContent(Content); Canvas.pushDialog(Top, 4);"
        "Canvas.popDialog();");
   EXPECT_EQ("Top", layerNames()); // the content was layer 0's top-most child
   eval("Canvas.setContent(Content); Canvas.pushDialog(A); Canvas.pushDialog(B); Canvas.popDialog();");
   EXPECT_EQ("Content A Top", layerNames());
   eval("Canvas.popDialog(A);");
   EXPECT_EQ("Content Top", layerNames());
}

TEST_F(CanvasTest, SetContentReplacesOnlyLayerZeroChildren)
{
   eval("new GuiControl(Old); new GuiControl(New); new GuiControl(Zero); new GuiControl(High);"
        "Canvas.setContent(Old); Canvas.pushDialog(Zero); Canvas.pushDialog(High, 2);"
        "Canvas.setContent(New);");
   EXPECT_EQ("New High", layerNames());
   EXPECT_FALSE(find("Old")->isAwake());
   EXPECT_FALSE(find("Zero")->isAwake());
   EXPECT_TRUE(find("New")->isAwake());

   ConsoleCapture capture;
   mCanvas->setContent(nullptr);
   eval("Canvas.setContent(\"\");");
   EXPECT_TRUE(capture.all().empty());
   eval("Canvas.setContent(Nope); Canvas.pushDialog(Nope); Canvas.popDialog(Nope);");
   EXPECT_EQ("New High", layerNames());
   const std::vector<std::pair<U32, std::string>> want = {
      {Con::Normal, "setContent(): Invalid control: Nope"},
      {Con::Normal, "pushDialog(): Invalid control: Nope"},
      {Con::Normal, "popDialog(): Invalid control: Nope"}};
   EXPECT_EQ(want, capture.all());
}

TEST_F(CanvasTest, TheCanvasIsNeitherAChildNorItsOwnContentOrDialog)
{
   eval("new GuiControl(Content); new GuiControl(Box) { new GuiControl(Inner); }; new GuiControl(High);"
        "Canvas.setContent(Content); Canvas.pushDialog(High, 2);"
        "function GuiCanvas::onDialogPush(%this) { $pushed = true; } $pushed = false;");
   const auto id = [&](const char* name) { return std::to_string(find(name)->getId()); };
   const std::string canvas = std::to_string(mCanvas->getId());
   const std::pair<std::string, std::string> cases[] = {
      {"Box.addGuiControl(Canvas);", "GuiControl::addObject - (" + id("Box") + ") can't add the canvas (" + canvas + ")"},
      {"Inner.add(Canvas);", "GuiControl::addObject - (" + id("Inner") + ") can't add the canvas (" + canvas + ")"},
      {"Canvas.setContent(Canvas);", "GuiCanvas::setContent - the canvas can't be its own content"},
      {"Canvas.pushDialog(Canvas, 1);", "GuiCanvas::pushDialog - the canvas can't be its own dialog"},
   };
   for (const auto& [call, error] : cases)
   {
      SCOPED_TRACE(call);
      ConsoleCapture capture;
      eval(call.c_str());
      EXPECT_EQ(std::vector<std::string>{error}, capture.errors());
      EXPECT_EQ(nullptr, mCanvas->getParent());
      EXPECT_EQ("Content High", layerNames());
      EXPECT_TRUE(find("Content")->isAwake());
      EXPECT_EQ(0, mCanvas->getLayer());
      EXPECT_EQ("0", eval("return $pushed;"));
   }
}

// The canvas's deletion lets go of its dialogs, the later one first; the
// earlier one's onRemove then pops the top dialog, the later one, which
// must still go with the canvas instead of being left in no group, never
// to be freed.
TEST_F(CanvasTest, DialogsPoppedWhileTheCanvasGoesAreStillDeleted)
{
   for (const char* pop : {"Canvas.popLayer(3);", "Canvas.popDialog();"})
   {
      SCOPED_TRACE(pop);
      GuiCountedCtrl::sDestroyed = 0;
      eval(std::string("new GuiCountedCtrl(Low); new GuiCountedCtrl(High);"
                       "function Low::onRemove(%this) { ") +
           pop +
           " }"
           "Canvas.pushDialog(Low); Canvas.pushDialog(High, 3);"
           "Canvas.delete();");
      EXPECT_EQ(nullptr, find("Canvas"));
      EXPECT_EQ(2, GuiCountedCtrl::sDestroyed);
      mCanvas = new GuiCanvas;
      ASSERT_TRUE(mCanvas->registerObject("Canvas"));
      Canvas = mCanvas;
   }
}

// A frame's pre-render pass holds the children it walks: a child's script
// that deletes a sibling still to come, the parent, or a control elsewhere,
// or that moves a sibling to another parent, leaves the pass walking only
// the controls that are still there, children first.
TEST_F(CanvasTest, APreRenderPassWalksOnlyTheControlsItsScriptsLeave)
{
   const struct
   {
      const char* script;
      std::vector<std::string> walked;
   } cases[] = {
       {"B.delete();", {"A:preRender", "C:preRender", "Outer:preRender", "Other:preRender"}},
       {"Outer.delete();", {"A:preRender", "Other:preRender"}},
       {"Other.delete();", {"A:preRender", "B:preRender", "C:preRender", "Outer:preRender"}},
       {"A.delete();", {"A:preRender", "B:preRender", "C:preRender", "Outer:preRender",
                        "Other:preRender"}},
       {"Other.add(B);",
        {"A:preRender", "B:preRender", "C:preRender", "Outer:preRender", "B:preRender",
         "Other:preRender"}},
       {"Canvas.delete();", {"A:preRender"}},
   };
   for (const auto& entry : cases)
   {
      SCOPED_TRACE(entry.script);
      eval(std::string("new GuiControl(Root) {"
                       "  new GuiScriptedPreRenderCtrl(Outer) {"
                       "    new GuiScriptedPreRenderCtrl(A); new GuiScriptedPreRenderCtrl(B);"
                       "    new GuiScriptedPreRenderCtrl(C); };"
                       "  new GuiScriptedPreRenderCtrl(Other); };"
                       "function A::onPreRenderScript(%this) { ") +
           entry.script + " }  Canvas.setContent(Root);");
      takeLog();
      mCanvas->drawFrame(true);
      EXPECT_EQ(entry.walked, takeLog());
      eval("function A::onPreRenderScript(%this) {}");
      if (!find("Canvas"))
      {
         mCanvas = new GuiCanvas;
         ASSERT_TRUE(mCanvas->registerObject("Canvas"));
         Canvas = mCanvas;
      }
      eval("if (isObject(Root)) Root.delete(); if (isObject(B)) B.delete();");
   }
}

// A held control reads as null once it is unregistered or freed, whether or
// not it was ever registered; one that stays is still held after others go.
TEST_F(CanvasTest, AHeldControlIsNullOnceUnregisteredOrFreed)
{
   eval("new GuiControl(Kept); new GuiControl(Goes); new GuiControl(Unregistered);");
   auto* loose = new GuiControl; // never registered
   const GuiControl::Held heldLoose(loose);
   const GuiControl::Held heldKept(find("Kept"));
   const GuiControl::Held heldGoes(find("Goes"));
   auto* unregistered = find("Unregistered");
   const GuiControl::Held heldUnregistered(unregistered);
   const GuiControl::Held none;
   EXPECT_EQ(loose, heldLoose.get());
   EXPECT_EQ(find("Goes"), heldGoes.get());
   delete loose;
   EXPECT_EQ(nullptr, heldLoose.get());
   EXPECT_EQ(find("Kept"), heldKept.get());
   EXPECT_EQ(find("Goes"), heldGoes.get());
   eval("Goes.delete();");
   EXPECT_EQ(nullptr, heldGoes.get());
   unregistered->unregisterObject();
   EXPECT_EQ(nullptr, heldUnregistered.get());
   EXPECT_EQ(find("Kept"), heldKept.get());
   EXPECT_EQ(nullptr, none.get());
   delete unregistered;
}

TEST_F(CanvasTest, DialogCallbacksRunOnPushAndPop)
{
   eval("new GuiControl(Box);"
        "function Box::onDialogPush(%this) { $events = $events @ \"push \"; }"
        "function Box::onDialogPop(%this) { $events = $events @ \"pop \"; }"
        "$events = \"\"; Canvas.pushDialog(Box); Canvas.popDialog(Box);");
   EXPECT_EQ("push pop ", eval("return $events;"));
}

TEST_F(CanvasTest, FocusComesFromThePushedDialogAndAcceleratorsFromTheTopmostChild)
{
   eval("new GuiControl(Content) { new GuiProbeCtrl(ContentKey) { Accelerator = \"ctrl c\"; }; };"
        "new GuiControl(Low) { new GuiProbeCtrl(LowField) { Profile = TabProfile;"
        "  Accelerator = \"ctrl l\"; }; };"
        "new GuiControl(High) { new GuiProbeCtrl(HighKey) { Accelerator = \"ctrl h\"; }; };"
        "Canvas.setContent(Content); Canvas.pushDialog(High, 5); Canvas.pushDialog(Low, 1);");
   EXPECT_EQ("Content Low High", layerNames());
   EXPECT_EQ(find("LowField"), mCanvas->getFirstResponder());
   takeLog();
   EXPECT_FALSE(key(KEY_A + 11, SI_MAKE, SI_LCTRL)); // ctrl l: not the top-most child's
   EXPECT_TRUE(key(KEY_A + 7, SI_MAKE, SI_LCTRL));   // ctrl h
   EXPECT_FALSE(key(KEY_A + 2, SI_MAKE, SI_LCTRL));  // ctrl c
   EXPECT_EQ((std::vector<std::string>{"LowField:key44", "LowField:key40", "HighKey:accDown0",
                                       "LowField:key35"}),
             takeLog());
   // After a pop the focus is the new top-most child's own first responder.
   eval("Canvas.popDialog(High);");
   EXPECT_EQ(find("LowField"), mCanvas->getFirstResponder());
   EXPECT_TRUE(key(KEY_A + 11, SI_MAKE, SI_LCTRL));
   // setContent gathers accelerators from the top down to a modal child.
   eval("Canvas.popDialog(Low); Canvas.setContent(Content);");
   EXPECT_TRUE(key(KEY_A + 2, SI_MAKE, SI_RCTRL));
}

TEST_F(CanvasTest, AFrameDrawsTheLayersBottomFirstAndTheCursorLast)
{
   eval("new GuiControlProfile(Solid) { modal = true; opaque = true; fillColor = \"10 20 30 255\"; };"
        "new GuiControlProfile(Framed) { border = 1; borderColor = \"200 0 0 255\"; };"
        "new GuiControlProfile(Veil) { opaque = true; fillColor = \"1 2 3 128\"; };"
        "new GuiCursor(Arrow) { bitmapName = \"art/cursor\"; hotSpot = \"1 1\"; };"
        "new GuiControl(Screen) { Profile = Solid;"
        "  new GuiControl(Panel) { Profile = Framed; Position = \"100 50\"; Extent = \"40 30\"; };"
        "  new GuiControl(Gone) { Profile = Solid; Visible = false; }; };"
        "new GuiControl(Popup) { Profile = Veil; };"
        "Canvas.setContent(Screen); Canvas.pushDialog(Popup, 1);"
        "Canvas.setCursor(Arrow); Canvas.setCursorPos(30, 40);");
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   const std::vector<std::string> want = {
      "begin",          "clear 7 000000ff",  "clip 0 0 800 600",     "fill 10,20,30",
      "clip 100 50 40 30", "fill 200,0,0",   "clip 0 0 800 600",     "fill 1,2,3",
      "clip 0 0 800 600", "image art/cursor.png", "end",             "swap"};
   EXPECT_EQ(want, frameSummary());
   // Content and dialogs were made to cover the display.
   EXPECT_EQ(RectI(0, 0, 800, 600), find("Screen")->getBounds());
   EXPECT_EQ(RectI(0, 0, 800, 600), find("Popup")->getBounds());
   // The cursor image lies at the cursor point minus the hot spot.
   const GFXRecord cursor = mDevice->recordsOf(GFXRecord::Draw).back();
   const auto* verts = reinterpret_cast<const GFXVertexPCT*>(cursor.vertices.data());
   EXPECT_FLOAT_EQ(29.0f, verts[0].point.x);
   EXPECT_FLOAT_EQ(39.0f, verts[0].point.y);
   // At the far edges (one past the last column and row, where edge
   // panning starts) the image stays on the screen: drawn at the last ones.
   const struct { const char* at; F32 x, y; } edges[] = {
      {"800 600", 798.0f, 598.0f}, {"800 40", 798.0f, 39.0f}, {"30 600", 29.0f, 598.0f}};
   for (const auto& edge : edges)
   {
      eval(std::string("Canvas.setCursorPos(\"") + edge.at + "\");");
      EXPECT_EQ(edge.at, eval("return Canvas.getCursorPos();"));
      mDevice->clearLog();
      mCanvas->drawFrame(false);
      const GFXRecord drawn = mDevice->recordsOf(GFXRecord::Draw).back();
      const auto* corner = reinterpret_cast<const GFXVertexPCT*>(drawn.vertices.data());
      EXPECT_FLOAT_EQ(edge.x, corner[0].point.x) << edge.at;
      EXPECT_FLOAT_EQ(edge.y, corner[0].point.y) << edge.at;
   }
}

TEST_F(CanvasTest, WithoutACursorImageASmallRedSquareMarksTheCursor)
{
   eval("new GuiControl(Screen); Canvas.setContent(Screen); Canvas.setCursorPos(\"30 40\");");
   EXPECT_EQ("30 40", eval("return Canvas.getCursorPos();"));
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   const GFXRecord square = mDevice->recordsOf(GFXRecord::Draw).back();
   const auto* verts = reinterpret_cast<const GFXVertexPC*>(square.vertices.data());
   EXPECT_EQ(ColorI(255, 0, 0, 255), verts[0].color.getColor());
   EXPECT_FLOAT_EQ(29.5f, verts[0].point.x); // from the point ...
   EXPECT_FLOAT_EQ(32.5f, verts[3].point.x); // ... to the point + 2, both included
   EXPECT_FLOAT_EQ(42.5f, verts[3].point.y);
   // Hidden or switched off, no cursor is drawn.
   for (const char* off : {"Canvas.hideCursor();", "Canvas.showCursor(); Canvas.cursorOff();"})
   {
      eval(off);
      mDevice->clearLog();
      mCanvas->drawFrame(false);
      EXPECT_TRUE(mDevice->recordsOf(GFXRecord::Draw).empty()) << off;
   }
   EXPECT_EQ("0", eval("return Canvas.isCursorOn();"));
}

TEST_F(CanvasTest, ADisplayResizeResizesEveryLayerBeforeTheNextFrame)
{
   eval("new GuiControl(Screen) { Extent = \"800 600\";"
        "  new GuiControl(Corner) { HorizSizing = \"left\";"
        "  VertSizing = \"top\"; Position = \"780 580\"; Extent = \"20 20\"; }; };"
        "new GuiControl(Dialog);"
        "Canvas.setContent(Screen); Canvas.pushDialog(Dialog, 2);");
   mCanvas->drawFrame(false);
   EXPECT_EQ(Point2I(780, 580), find("Corner")->getPosition());
   GFXVideoMode mode;
   mode.width = 1024;
   mode.height = 768;
   mDevice->setVideoMode(mode);
   mCanvas->drawFrame(false);
   EXPECT_EQ(RectI(0, 0, 1024, 768), find("Screen")->getBounds());
   EXPECT_EQ(RectI(0, 0, 1024, 768), find("Dialog")->getBounds());
   EXPECT_EQ(RectI(0, 0, 1024, 768), mCanvas->getBounds());
   EXPECT_EQ(Point2I(1004, 748), find("Corner")->getPosition());
}

TEST_F(CanvasTest, APreRenderOnlyFrameRunsThePassChildrenFirstAndDrawsNothing)
{
   eval("new GuiProbeCtrl(Outer) { new GuiProbeCtrl(Inner1); new GuiProbeCtrl(Inner2); };"
        "Canvas.setContent(Outer);");
   takeLog();
   mDevice->clearLog();
   mCanvas->drawFrame(true);
   EXPECT_EQ((std::vector<std::string>{"Inner1:preRender", "Inner2:preRender", "Outer:preRender"}),
             takeLog());
   EXPECT_TRUE(records({GFXRecord::BeginScene, GFXRecord::Draw}).empty());
}
