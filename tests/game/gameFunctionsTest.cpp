// The game's script functions from script text: player names, the control
// object's speed and altitude, the box search of the server container, the
// debug overlay's lines, and the editor view's camera and 3D mouse rays.
#include "gameViewTestSupport.h"

#include "game/editTSCtrl.h"
#include "game/gameFunctions.h"
#include "game/gameTSCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"
#include "sim/container.h"

#include <cmath>

namespace
{
// Each row holds one cleaning rule to a worked result. "  __Ab,c  d__e" loses its leading spaces
// and underscores, drops the comma and squeezes each inner run to one character; in "a _ b" a
// mixed run shrinks to a single space. The 40-letter row is cut to 16.
TEST(PlayerNames, AreCleaned)
{
   const struct
   {
      const char* in;
      const char* out;
   } cases[] = {
       {"  __Ab,c  d__e", "Abc d_e"},
       {"   ", ""},
       {"__", ""},
       {"a.b'c`d", "abcd"},
       {"a\tb\x01" "c", "abc"},
       {"a _ b", "a b"},
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "ABCDEFGHIJKLMNOP"},
       // Fifteen letters and a two-byte character: the half that would
       // not fit goes.
       {"ABCDEFGHIJKLMNO\xc3\xa9z", "ABCDEFGHIJKLMNO"},
       {"ABCDEFGHIJKLMN\xc3\xa9z", "ABCDEFGHIJKLMN\xc3\xa9"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.out, strToPlayerName(c.in)) << c.in;
   // A tag that the markup would read is stripped by the rich-text rule
   // after the cut to 16 characters.
   EXPECT_EQ("abcd", strToPlayerName("ab<font:x>cd"));
   // The cut to 16 leaves "ab<font:xyzw>cde", and only then does the tag go, so five letters
   // remain rather than eight.
   EXPECT_EQ("abcde", strToPlayerName("ab<font:xyzw>cdefgh"));
   // The cut falls inside this tag and takes its closing bracket, so what is left is no longer a
   // tag and stays in the name.
   EXPECT_EQ("abcdefghij<font:", strToPlayerName("abcdefghij<font:x>"));
}

class GameFunctionsTest : public GameViewTest
{
protected:
   // The client's control object: the ghost of the host camera.
   ShapeBase* control() const { return mClient->getControlShape(); }
};

TEST_F(GameFunctionsTest, SpeedHasOneDecimalCutNotRounded)
{
   ASSERT_TRUE(control() && control()->isGhost());
   // Rounding would give 12.4 for the first row and 1.0 for the last. The second row moves on two
   // axes, so the speed must be the vector's length, 5 for (0, 3, 4).
   const struct
   {
      Point3F velocity;
      const char* text;
   } cases[] = {{{12.37f, 0, 0}, "12.3"}, {{0, 3, 4}, "5.0"}, {{0, 0, 0}, "0.0"}, {{0.99f, 0, 0}, "0.9"}};
   for (const auto& c : cases)
   {
      control()->setVelocity(c.velocity);
      EXPECT_EQ(c.text, eval("return getControlObjectSpeed();"));
   }
}

TEST_F(GameFunctionsTest, AltitudeWithoutGroundIsTheHeightFloored)
{
   placeCamera(Point3F(5, 5, 42.8f), 0.0f);
   EXPECT_EQ("42", eval("return getControlObjectAltitude();"));
   placeCamera(Point3F(5, 5, -3.0f), 0.0f);
   EXPECT_EQ("0", eval("return getControlObjectAltitude();"));
}

TEST_F(GameFunctionsTest, WithoutAServerConnectionSpeedAndAltitudeAreZero)
{
   // The object is given a speed first, so the zero comes from the lost connection and not from
   // standing still. It also reads "0", where an object at rest gives "0.0".
   control()->setVelocity(Point3F(7, 0, 0));
   mClient->deleteObject();
   EXPECT_EQ("0", eval("return getControlObjectSpeed();"));
   EXPECT_EQ("0", eval("return getControlObjectAltitude();"));
}

TEST_F(GameFunctionsTest, TheBoxSearchWalksTheServerContainer)
{
   EXPECT_EQ("", eval("return containerFindNext();")) << "before any search";
   // The host camera is a server object at (0, -50, 10) after placeCamera.
   placeCamera(Point3F(0, -50, 10), 0.0f);
   const std::string camera = mCamera->getIdString();
   EXPECT_EQ(camera, eval("return containerFindFirst(-1, \"0 -50 10\", 1, -1, 1);"))
       << "half sizes are taken by their absolute values";
   EXPECT_EQ("", eval("return containerFindNext();"));
   EXPECT_EQ("", eval("return containerFindNext();"));
   EXPECT_EQ("", eval("return containerFindFirst(-1, \"500 500 500\", 1, 1, 1);"));
   // The client's box is in the client container only.
   addBox(Point3F(0, 0, 10), 2.0f);
   EXPECT_EQ("", eval("return containerFindFirst(-1, \"0 0 10\", 1, 1, 1);"));
}

TEST_F(GameFunctionsTest, TheDebugViewKeepsSixtyFourLinesAndColouredWorldLines)
{
   eval("new GuiControlProfile(DebugProfile) { fontColor = \"10 20 30\"; };"
        "new DebugView(Debug) { profile = DebugProfile; };");
   auto* view = dynamic_cast<DebugView*>(Sim::findObject("Debug"));
   ASSERT_TRUE(view);
   mMade.emplace_back(view);
   eval("Debug.setText(64, \"past the end\"); Debug.setText(-1, \"before\");"
        "Debug.setText(63, \"last\", \"1 0.5 0\"); Debug.setText(0, \"first\");");
   for (U32 line = 1; line < 63; ++line)
      EXPECT_EQ("", view->getTextLine(line).text) << line;
   EXPECT_EQ("last", view->getTextLine(63).text);
   EXPECT_EQ(ColorF(1, 0.5f, 0, 1), view->getTextLine(63).color);
   EXPECT_EQ("first", view->getTextLine(0).text);
   EXPECT_EQ(ColorI(10, 20, 30, 255).toColorF(), view->getTextLine(0).color) << "the profile's font colour";
   eval("Debug.setText(5, \"" + std::string(300, 'x') + "\");");
   EXPECT_EQ(255u, view->getTextLine(5).text.size());
   eval("Debug.clearText(63);");
   EXPECT_EQ("", view->getTextLine(63).text);
   EXPECT_EQ("first", view->getTextLine(0).text);
   eval("Debug.clearText();");
   EXPECT_EQ("", view->getTextLine(0).text);

   {
      ConsoleCapture capture;
      // Each call spoils one argument: a start with two numbers, an end that is no number, a
      // colour with two parts. Each gives its own message and adds no line.
      eval("Debug.addLine(\"1 2\", \"0 0 0\", \"1 1 1\"); Debug.addLine(\"1 2 3\", \"x\", \"1 1 1\");"
           "Debug.addLine(\"1 2 3\", \"4 5 6\", \"1 1\");");
      EXPECT_EQ((std::vector<std::string>{"addLine() - invalid start point.", "addLine() - invalid end point.",
                                          "addLine() - invalid color."}),
                capture.at(Con::Normal));
   }
   EXPECT_TRUE(view->getWorldLines().empty());
   eval("Debug.addLine(\"1 2 3\", \"4 5 6\", \"1 0.5 0.2\");");
   ASSERT_EQ(1u, view->getWorldLines().size());
   const DebugView::WorldLine& line = view->getWorldLines()[0];
   EXPECT_EQ(Point3F(4, 5, 6), line.end);
   // The colour passes through bytes: 0.5 x 255 = 127.5 becomes 128, and 0.2 x 255 = 51 comes out
   // exact. The missing fourth part gives full alpha.
   EXPECT_FLOAT_EQ(128.0f / 255.0f, line.color.green) << "8-bit precision";
   EXPECT_FLOAT_EQ(51.0f / 255.0f, line.color.blue);
   EXPECT_FLOAT_EQ(1.0f, line.color.alpha);
   eval("Debug.clearLines();");
   EXPECT_TRUE(view->getWorldLines().empty());
}

TEST_F(GameFunctionsTest, TheNoMouseControlIsNeverHit)
{
   // Over is made after Below and covers it exactly, and all three controls share one modal
   // profile, so only Over's class can explain why the point lands on Below.
   eval("new GuiControlProfile(ModalProfile) { modal = true; };"
        "new GuiControl(NoMouseParent) { profile = ModalProfile; extent = \"100 100\";"
        "new GuiControl(Below) { profile = ModalProfile; extent = \"100 100\"; };"
        "new GuiNoMouseCtrl(Over) { profile = ModalProfile; extent = \"100 100\"; }; };");
   auto* parent = dynamic_cast<GuiControl*>(Sim::findObject("NoMouseParent"));
   ASSERT_TRUE(parent);
   mMade.emplace_back(parent);
   EXPECT_EQ(Sim::findObject("Below"), parent->findHitControl(Point2I(50, 50)));
}

// --- the editor view ---------------------------------------------------------------------------

class EditTSCtrlTest : public GameViewTest
{
protected:
   // The base fixture goes first. The view's 800 by 600 extent matches the rectangle draw()
   // passes, so mouse and screen positions in the tests are pixels of this view.
   void SetUp() override
   {
      GameViewTest::SetUp();
      eval("new EditTSCtrl(EditView) { position = \"0 0\"; extent = \"800 600\"; };");
      mView = dynamic_cast<EditTSCtrl*>(Sim::findObject("EditView"));
      ASSERT_TRUE(mView);
      mMade.emplace_back(mView);
   }
   void draw() { mView->onRender(Point2I(0, 0), RectI(0, 0, 800, 600)); }
   // Reads the frustum back from the device, so it tells the far plane of the latest draw and must
   // be called after one.
   F32 farPlane()
   {
      F32 l, r, b, t, n, f;
      mDevice->getFrustum(&l, &r, &b, &t, &n, &f);
      return f;
   }
   EditTSCtrl* mView = nullptr;
};

TEST_F(EditTSCtrlTest, TheFarPlaneIsTheEditorsVisibleDistanceButAtLeastFifty)
{
   const struct
   {
      const char* distance;
      F32 far;
   } cases[] = {{"10", 50.0f}, {"800", 800.0f}, {"50", 50.0f}, {"1234", 1234.0f}};
   for (const auto& c : cases)
   {
      Con::setVariable("$pref::Editor::visibleDistance", c.distance);
      draw();
      EXPECT_FLOAT_EQ(c.far, farPlane()) << c.distance;
   }
   EXPECT_NEAR(3.14159265f / 2, mView->getLastCameraQuery().fov, 1e-6f);
   // Console variables outlive the view, so the last row's 1234 is not left for a later test.
   Con::setVariable("$pref::Editor::visibleDistance", "800");
}

TEST_F(EditTSCtrlTest, EveryMissionObjectGetsOnEditorRenderAndMayDeleteOthers)
{
   // DecoPlain has no onEditorRender, and DecoInner puts two objects one level down, so the walk
   // has to skip the one and enter the other. DecoTwo deletes DecoDoomed, the object right after
   // it, before its turn comes.
   eval("new SimGroup(MissionGroup) { new ScriptObject(DecoOne) { class = Decorated; };"
        "new ScriptObject(DecoPlain);"
        "new SimGroup(DecoInner) { new ScriptObject(DecoTwo) { class = Decorated; };"
        "new ScriptObject(DecoDoomed) { class = Decorated; }; }; };"
        "$log = \"\";"
        "function Decorated::onEditorRender(%this, %view, %selected, %expanded)"
        "{ $log = $log @ %this.getName() @ \":\" @ (%view == EditView.getId()) @ %selected @ %expanded @ \" \";"
        "  if (%this.getName() $= \"DecoTwo\") DecoDoomed.delete(); }");
   mMade.emplace_back(Sim::findObject("MissionGroup"));
   Sim::findObject("DecoOne")->setSelected(true);
   Sim::findObject("DecoTwo")->setExpanded(true);
   ConsoleCapture capture;
   draw();
   // Each entry reads name, then 1 when the view passed is EditView, then selected and expanded.
   // DecoDoomed has no entry, since it was deleted before the walk reached it.
   EXPECT_EQ("DecoOne:1truefalse DecoTwo:1falsetrue ", eval("return $log;"));
   EXPECT_TRUE(capture.warnings().empty()) << "objects without the method are walked past";
   EXPECT_FALSE(mView->isRenderingDecorations());
   // The world was cleared to grey first.
   const auto clears = mDevice->recordsOf(GFXRecord::Clear);
   ASSERT_FALSE(clears.empty());
   EXPECT_EQ(0xC8C8C8FFu, clears.back().b);
}

// A view whose decorations note the device's states they are drawn with
// and leave a state of their own behind.
class DecoratingView : public EditTSCtrl
{
public:
   // The states are read before any is set, so the fields hold what the view prepared. The two
   // settings at the end differ from what a plain draw leaves, which lets the test see whether the
   // view puts them back.
   void renderScene(const RectI&) override
   {
      GFXDevice* device = GFXDevice::getActive();
      colourOp = device->getTextureStageState(0, GFXTSSColorOp);
      colourArg = device->getTextureStageState(0, GFXTSSColorArg1);
      zWrite = device->getRenderState(GFXRSZWriteEnable);
      blend = device->getRenderState(GFXRSAlphaBlendEnable);
      device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
      device->setRenderState(GFXRSCullMode, GFXCullCW);
   }
   // No state checked here is expected to be ~0u, so a renderScene that is not called fails the
   // test.
   U32 colourOp = ~0u, colourArg = ~0u, zWrite = ~0u, blend = ~0u;
};

TEST_F(EditTSCtrlTest, DecorationsAreDrawnInVertexColoursAndTheirStatesUndone)
{
   auto* view = new DecoratingView;
   ASSERT_TRUE(view->registerObject());
   mMade.emplace_back(view);
   view->resize(Point2I(0, 0), Point2I(800, 600));
   // What a view without decorations leaves.
   draw();
   const U32 colourOp = mDevice->getTextureStageState(0, GFXTSSColorOp);
   const U32 cull = mDevice->getRenderState(GFXRSCullMode);
   // If a plain draw already left these values, the comparisons at the end would hold even without
   // a restore.
   ASSERT_NE(U32(GFXTOPDisable), colourOp);
   ASSERT_NE(U32(GFXCullCW), cull);
   view->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   EXPECT_EQ(U32(GFXTOPSelectArg1), view->colourOp);
   EXPECT_EQ(U32(OverlayVertexColour), view->colourArg);
   EXPECT_EQ(0u, view->zWrite);
   EXPECT_EQ(1u, view->blend);
   EXPECT_EQ(colourOp, mDevice->getTextureStageState(0, GFXTSSColorOp));
   EXPECT_EQ(cull, mDevice->getRenderState(GFXRSCullMode));
}

// The test runs a full circle: a world point is projected to a pixel, the pixel becomes a ray, and
// the ray is cast back into the world, where it must meet the object the point came from.
TEST_F(EditTSCtrlTest, AMouseRayFromTheCameraHitsTheObjectUnderThePointer)
{
   placeCamera(Point3F(3, -40, 12), 0.2f);
   // A shape object below and ahead of the camera.
   RayTargetShape* target = addTarget(Point3F(8, 0, 5), 1.5f);
   draw();
   Point3F screen;
   ASSERT_TRUE(mView->project(Point3F(8, 0, 5), screen));
   GuiEventInfo event;
   event.mousePoint = Point2I(S32(std::lround(screen.x)), S32(std::lround(screen.y)));
   mView->onMouseMove(event);
   const Gui3DMouseEvent& ray = mView->getLastEvent();
   EXPECT_NEAR(0.0f, (ray.pos - Point3F(3, -40, 12)).len(), 1e-3f);
   EXPECT_NEAR(1.0f, ray.vec.len(), 1e-4f);
   // The direction has unit length, so this ends 100 units out, well beyond the target about 41
   // units away.
   const Point3F end = ray.pos + ray.vec * 100.0f;
   char script[256];
   // getWord picks the id from the front of the ray cast's result; a miss gives "0".
   std::snprintf(script, sizeof(script), "return getWord(containerRayCast(\"%g %g %g\", \"%g %g %g\", -1), 0);",
                 ray.pos.x, ray.pos.y, ray.pos.z, end.x, end.y, end.z);
   EXPECT_EQ(target->getIdString(), eval(script));
   // A pixel beside it misses.
   event.mousePoint.x += 60;
   mView->onMouseMove(event);
   const Point3F beside = mView->getLastEvent().pos + mView->getLastEvent().vec * 100.0f;
   // The first ray's start serves here too, as both rays leave from the camera.
   std::snprintf(script, sizeof(script), "return getWord(containerRayCast(\"%g %g %g\", \"%g %g %g\", -1), 0);",
                 ray.pos.x, ray.pos.y, ray.pos.z, beside.x, beside.y, beside.z);
   EXPECT_EQ("0", eval(script));

   // Without a connection the rays start from the last camera.
   mClient->deleteObject();
   event.mousePoint = Point2I(400, 300);
   mView->onMouseDown(event);
   EXPECT_NEAR(0.0f, (mView->getLastEvent().pos - Point3F(3, -40, 12)).len(), 1e-3f);
}
} // namespace

namespace
{
// Right mouse pass-through through the canvas: the press locks the mouse and
// turns the canvas cursor off, the release (seen by the view as first
// responder) undoes both. A view whose profile takes no focus keeps the
// mouse free.
TEST_F(EditTSCtrlTest, TheRightButtonLocksTheMouseUntilItIsReleased)
{
   eval("new GuiControlProfile(FocusProfile) { canKeyFocus = true; modal = true; };"
        "EditView.profile = FocusProfile; new GuiCanvas(Canvas); Canvas.setContent(EditView);");
   auto* canvas = dynamic_cast<GuiCanvas*>(Sim::findObject("Canvas"));
   ASSERT_TRUE(canvas);
   mMade.emplace_back(canvas);
   // The press is given no position of its own, so the cursor is put in the middle of the view to
   // decide which control gets it.
   canvas->setCursorPos(Point2F(400, 300));
   InputEvent press;
   press.deviceType = MouseDeviceType;
   press.objType = SI_BUTTON;
   press.objInst = KEY_BUTTON0 + 1;
   press.action = SI_MAKE;
   canvas->routeInputEvent(press);
   EXPECT_TRUE(Platform::isMouseLocked());
   EXPECT_FALSE(canvas->isCursorOn());
   InputEvent release = press;
   release.action = SI_BREAK;
   canvas->routeInputEvent(release);
   EXPECT_FALSE(Platform::isMouseLocked());
   EXPECT_TRUE(canvas->isCursorOn());

   // The view and the press stay the same and only the profile's field changes, so the field has
   // to be read at the press and not when the view got its profile.
   eval("FocusProfile.canKeyFocus = false;");
   canvas->routeInputEvent(press);
   EXPECT_FALSE(Platform::isMouseLocked());
   EXPECT_TRUE(canvas->isCursorOn());
   // The second press gets its release as well, so the canvas is not left with a button held down.
   canvas->routeInputEvent(release);
}
} // namespace
