// The control base driven through script and the canvas: defaults, the
// sizing rules under parent resizes, the minimum extent, the position
// setters, hit testing, waking and sleeping, layers, saving, profile
// resolution and the language tables.
#include "guiTestSupport.h"

#include "console/langTable.h"
#include "core/memStream.h"
#include "core/stringTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace
{
// A control class without "Ctrl" in its name.
class GuiWidget : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiWidget);
};
IMPLEMENT_CONOBJECT(GuiWidget);

class ControlTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(ClearProfile) { modal = false; };");
   }

   // The dirty region that fn requests, with the older ones drained first.
   RectI dirtyOf(const std::function<void()>& fn)
   {
      RectI drained;
      for (int i = 0; i < 3; ++i)
         mCanvas->unionDirtyRects(drained);
      fn();
      RectI dirty;
      mCanvas->unionDirtyRects(dirty);
      return dirty;
   }
};
} // namespace

TEST_F(ControlTest, NewControlsStartWithTheDocumentedDefaults)
{
   eval("new GuiControl(Fresh);");
   EXPECT_EQ("64 64", eval("return Fresh.getExtent();"));
   EXPECT_EQ("8 2", eval("return Fresh.getMinExtent();"));
   EXPECT_EQ("0 0", eval("return Fresh.getPosition();"));
   EXPECT_EQ("right", eval("return Fresh.HorizSizing;"));
   EXPECT_EQ("bottom", eval("return Fresh.VertSizing;"));
   EXPECT_EQ("0", eval("return Fresh.isActive();"));
   EXPECT_EQ("1", eval("return Fresh.isVisible();"));
   EXPECT_EQ("0", eval("return Fresh.isAwake();"));
   // Registered without a parent, it belongs to GuiGroup.
   EXPECT_EQ(Sim::getStandardObject("GuiGroup"), find("Fresh")->getGroup());
}

TEST_F(ControlTest, SizingRulesFollowTheParentsResize)
{
   struct Case
   {
      const char* horiz;
      const char* vert;
      Point2I position, extent;
      Point2I oldParent, newParent;
      Point2I wantPosition, wantExtent;
   } cases[] = {
      {"right", "bottom", {10, 5}, {20, 10}, {100, 50}, {120, 70}, {10, 5}, {20, 10}},
      {"width", "height", {10, 5}, {20, 10}, {100, 50}, {120, 70}, {10, 5}, {40, 30}},
      {"left", "top", {10, 5}, {20, 10}, {100, 50}, {120, 70}, {30, 25}, {20, 10}},
      {"center", "center", {10, 5}, {30, 10}, {100, 50}, {120, 70}, {45, 30}, {30, 10}},
      {"relative", "relative", {10, 5}, {20, 10}, {100, 50}, {120, 70}, {12, 7}, {24, 14}},
      // Centred in a narrower parent: rounds toward minus infinity.
      {"center", "bottom", {0, 0}, {31, 10}, {100, 50}, {30, 50}, {-1, 0}, {31, 10}},
      // Shrinking never goes below the minimum extent (8 x 2).
      {"width", "height", {0, 0}, {20, 10}, {100, 50}, {60, 20}, {0, 0}, {8, 2}},
      // Relative over a parent that had no width leaves that axis alone.
      {"relative", "relative", {3, 5}, {20, 10}, {0, 50}, {90, 100}, {3, 10}, {20, 20}},
   };
   for (const Case& c : cases)
   {
      eval("new GuiControl(Outer) { MinExtent = \"0 0\"; new GuiControl(Inner); };");
      GuiControl* outer = find("Outer");
      GuiControl* inner = find("Inner");
      outer->resize(Point2I(0, 0), c.oldParent);
      inner->resize(c.position, c.extent);
      inner->setDataField(StringTable::insert("HorizSizing"), nullptr, c.horiz);
      inner->setDataField(StringTable::insert("VertSizing"), nullptr, c.vert);
      outer->setExtent(c.newParent);
      EXPECT_EQ(c.wantPosition, inner->getPosition()) << c.horiz << "/" << c.vert;
      EXPECT_EQ(c.wantExtent, inner->getExtent()) << c.horiz << "/" << c.vert;
      outer->deleteObject();
   }
}

TEST_F(ControlTest, ResizeKeepsTheMinimumAndAPureMoveTellsNobody)
{
   eval("new GuiControl(Page) { new GuiControl(Panel) { Extent = \"100 100\";"
        "  new GuiControl(Edge) { HorizSizing = \"left\"; Position = \"90 0\"; Extent = \"10 10\"; };"
        "}; };");
   mCanvas->setContent(find("Page"));
   GuiControl* panel = find("Panel");
   eval("Panel.resize(0, 0, 3, 1);");
   EXPECT_EQ(Point2I(8, 2), panel->getExtent());
   EXPECT_EQ(Point2I(-2, 0), find("Edge")->getPosition()); // followed the shrink

   eval("Panel.resize(0, 0, 100, 100);");
   // Same extent, new position: moved only, no redraw asked, children stay.
   RectI dirty = dirtyOf([&] { panel->resize(Point2I(40, 30), Point2I(100, 100)); });
   EXPECT_EQ(Point2I(40, 30), panel->getPosition());
   EXPECT_EQ(Point2I(90, 0), find("Edge")->getPosition());
   EXPECT_FALSE(dirty.isValidRect());
   // A real resize asks for the old and the new area (the union of the
   // frames' rectangles takes the drained, empty ones' corners at 0 0 too).
   dirty = dirtyOf([&] { panel->setExtent(Point2I(120, 100)); });
   EXPECT_EQ(RectI(0, 0, 160, 130), dirty);
   EXPECT_EQ(Point2I(110, 0), find("Edge")->getPosition());
}

TEST_F(ControlTest, ScriptPositionSettersStoreWithoutResizingOrRedrawing)
{
   eval("new GuiControl(Page) { new GuiControl(Box) { Position = \"10 20\"; Extent = \"50 50\";"
        "  new GuiControl(Kid) { Position = \"5 5\"; Extent = \"10 10\";"
        "    HorizSizing = \"left\"; VertSizing = \"top\"; }; }; };");
   mCanvas->setContent(find("Page"));
   RectI dirty = dirtyOf([] { eval("Box.setPosition(30, 40);"); });
   EXPECT_FALSE(dirty.isValidRect());
   EXPECT_EQ("30 40", eval("return Box.getPosition();"));
   dirty = dirtyOf([] { eval("Kid.setPositionGlobal(100, 100);"); });
   EXPECT_FALSE(dirty.isValidRect());
   EXPECT_EQ("70 60", eval("return Kid.getPosition();"));
   EXPECT_EQ("100 100", eval("return Kid.getGlobalPosition();"));
   EXPECT_EQ("105 105", eval("return Kid.getGlobalCenter();"));

   dirty = dirtyOf([] { eval("Box.setExtent(60, 70);"); });
   EXPECT_EQ(RectI(0, 0, 90, 110), dirty);
   EXPECT_EQ("80 80", eval("return Kid.getPosition();")); // followed the growth
   eval("Box.resize2(\"0 0\", \"50 50\");");
   EXPECT_EQ("70 60", eval("return Kid.getPosition();"));
   eval("Box.setCenter(100, 100);");
   EXPECT_EQ("75 75", eval("return Box.getPosition();"));
   EXPECT_EQ("100 100", eval("return Box.getCenter();"));
}

TEST_F(ControlTest, HitsStopOnlyAtModalVisibleControlsOfTheAllowedLayers)
{
   eval("new GuiControl(Content) { Extent = \"800 600\";"
        "  new GuiControl(A) { Position = \"10 10\"; Extent = \"100 100\";"
        "    new GuiControl(A1) { Position = \"10 10\"; Extent = \"20 20\"; };"
        "    new GuiControl(A2) { Profile = ClearProfile; Position = \"50 50\"; Extent = \"20 20\"; };"
        "  };"
        "  new GuiControl(Hidden) { Visible = false; Position = \"10 10\"; Extent = \"100 100\"; };"
        "};"
        "new GuiControl(Dialog) { Profile = ClearProfile; Extent = \"800 600\";"
        "  new GuiControl(D1) { Position = \"300 300\"; Extent = \"50 50\"; }; };");
   mCanvas->setContent(find("Content"));
   mCanvas->pushDialog(find("Dialog"), 1);
   struct Case
   {
      Point2I point;
      S32 initialLayer;
      const char* want;
   } cases[] = {
      {{25, 25}, -1, "A1"},       // the inner modal child
      {{65, 65}, -1, "A"},        // a non-modal child is transparent
      {{109, 50}, -1, "A"},       // the right edge's last column
      {{110, 50}, -1, "Content"}, // one past it
      {{5, 5}, -1, "Content"},
      {{310, 310}, -1, "D1"},
      {{310, 310}, 0, "Content"}, // the dialog's layer is skipped
      {{200, 200}, -1, "Content"}, // through the non-modal dialog
   };
   for (const Case& c : cases)
   {
      GuiControl* hit = mCanvas->findHitControl(c.point, c.initialLayer);
      EXPECT_STREQ(c.want, hit->getName()) << c.point.x << "," << c.point.y;
   }
   EXPECT_EQ("1", eval("return A.pointInControl(10, 10);"));
   EXPECT_EQ("0", eval("return A.pointInControl(110, 10);"));
}

TEST_F(ControlTest, ChildrenWakeAndSleepBeforeTheirParent)
{
   eval("new GuiControl(W) { new GuiControl(W1); new GuiControl(W2); };"
        "new GuiControl(Other);"
        "function W::onWake(%this) { $order = $order @ \"W \"; }"
        "function W1::onWake(%this) { $order = $order @ \"W1 \"; }"
        "function W2::onWake(%this) { $order = $order @ \"W2 \"; }"
        "function W::onSleep(%this) { $order = $order @ \"-W \"; }"
        "function W1::onSleep(%this) { $order = $order @ \"-W1 \"; }"
        "function W2::onSleep(%this) { $order = $order @ \"-W2 \"; }");
   eval("$order = \"\"; Canvas.setContent(W);");
   EXPECT_EQ("W1 W2 W ", eval("return $order;"));
   EXPECT_EQ("1", eval("return W1.isAwake();"));
   eval("$order = \"\"; Canvas.setContent(Other);");
   EXPECT_EQ("-W1 -W2 -W ", eval("return $order;"));
   EXPECT_EQ("0", eval("return W.isAwake();"));
   // Replaced content is parked, asleep, in GuiGroup.
   EXPECT_EQ(Sim::getStandardObject("GuiGroup"), find("W")->getGroup());
}

TEST_F(ControlTest, AControlThatFailsToWakeIsDeletedAndItsParentStaysAwake)
{
   eval("new GuiControl(Host); new GuiProbeCtrl(Broken);");
   probe("Broken")->mFailWake = true;
   mCanvas->setContent(find("Host"));
   ConsoleCapture capture;
   eval("Host.addGuiControl(Broken);");
   EXPECT_EQ(nullptr, probe("Broken"));
   EXPECT_EQ(std::vector<std::string>{"GuiControl::awaken: failed onWake for obj: Broken"},
             capture.errors());
   EXPECT_TRUE(find("Host")->isAwake());
   EXPECT_EQ(0u, find("Host")->size());
}

// Wake, sleep and dialog callbacks that delete controls, their own parent
// or themselves: the tree stays sound (the sanitizers watch the rest) and
// every profile use taken by waking is given back exactly once.
TEST_F(ControlTest, CallbacksThatDeleteControlsLeaveTheTreeSound)
{
   eval("new GuiControlProfile(Counted);"
        "new GuiControl(Page) { new GuiControl(Kid); new GuiControl(Sibling); };"
        "Kid.setProfile(Counted); Sibling.setProfile(Counted);"
        "function Kid::onSleep(%this) { Page.delete(); }"
        "Canvas.setContent(Page);");
   auto* counted = find<GuiControlProfile>("Counted");
   EXPECT_EQ(2, counted->getUseCount());
   eval("new GuiControl(Next); Canvas.setContent(Next);");
   EXPECT_EQ(nullptr, find("Page"));
   EXPECT_EQ(0, counted->getUseCount());
   EXPECT_EQ(find("Next"), mCanvas->getContent());

   // A child whose onWake deletes its parent ends the parent's waking.
   eval("new GuiControl(Doomed) { new GuiControl(Killer); new GuiControl(Late); };"
        "function Killer::onWake(%this) { Doomed.delete(); }"
        "Canvas.pushDialog(Doomed);");
   EXPECT_EQ(nullptr, find("Doomed"));
   EXPECT_EQ(nullptr, find("Late"));

   // Dialogs that go in their own push or pop callback.
   eval("new GuiControl(Flash); function Flash::onDialogPush(%this) { %this.delete(); }"
        "new GuiControl(Brief); function Brief::onDialogPop(%this) { %this.delete(); }"
        "Canvas.pushDialog(Flash); Canvas.pushDialog(Brief); Canvas.popDialog(Brief);");
   EXPECT_EQ(nullptr, find("Flash"));
   EXPECT_EQ(nullptr, find("Brief"));
   EXPECT_EQ(1u, mCanvas->size());
}

// A control put to sleep on its way to a new parent may take that parent in
// from its onSleep: the move is then refused, not closed into a loop.
TEST_F(ControlTest, AMoveIsRefusedWhenSleepFilesTheNewParentInsideTheControl)
{
   eval("new GuiControl(Screen) { new GuiControl(Mover); }; new GuiControl(Target);"
        "function Mover::onSleep(%this) { %this.add(Target); }"
        "Canvas.setContent(Screen);");
   ConsoleCapture capture;
   eval("Target.add(Mover);");
   EXPECT_EQ(find("Mover"), find("Target")->getGroup());
   EXPECT_NE(find("Target"), find("Mover")->getGroup());
   EXPECT_EQ(1u, capture.errors().size());
   eval("Mover.delete();");
   EXPECT_EQ(nullptr, find("Target"));
}

// Controls and the canvas are told apart by their class representations (a
// control's parent, a moved member, the canvas at the top of the tree), so
// every class's representation must descend from the control's (the
// canvas's) exactly when the class does (a class whose Parent names the wrong
// base would break this), and a group that is no control is no parent.
TEST_F(ControlTest, ClassRepresentationsDescendFromTheControlsExactlyForControls)
{
   U32 controls = 0;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
   {
      ConsoleObject* made = rep->createInstance();
      ASSERT_NE(nullptr, made) << rep->getClassName();
      const bool isControl = dynamic_cast<GuiControl*>(made) != nullptr;
      EXPECT_EQ(isControl, rep->isClass(GuiControl::getStaticClassRep())) << rep->getClassName();
      EXPECT_EQ(dynamic_cast<GuiCanvas*>(made) != nullptr,
                rep->isClass(GuiCanvas::getStaticClassRep()))
          << rep->getClassName();
      EXPECT_EQ(rep, made->getClassRep()) << rep->getClassName();
      controls += isControl;
      delete made;
   }
   EXPECT_GT(controls, 100u); // the kit's and the game's screens' controls among them
   eval("new SimGroup(Plain) { new GuiControl(InPlain); };"
        "new GuiWidget(Outer) { new GuiControl(InWidget); };");
   EXPECT_EQ(nullptr, find("InPlain")->getParent());
   EXPECT_EQ(find("Outer"), find("InWidget")->getParent());
}

TEST_F(ControlTest, ChildrenOfADialogTakeItsLayerOnWake)
{
   eval("new GuiControl(Box) { new GuiControl(Inside); };");
   mCanvas->pushDialog(find("Box"), 5);
   EXPECT_EQ(5, find("Box")->getLayer());
   EXPECT_EQ(5, find("Inside")->getLayer());
}

TEST_F(ControlTest, AControlThatMayNotBeSavedHidesItsSubtree)
{
   eval("new GuiControl(Saved) { new GuiControl(Skipped) { canSave = false;"
        "  new GuiControl(SkippedChild); }; new GuiControl(Kept); };");
   char buffer[8192] = {};
   MemStream stream(sizeof(buffer) - 1, buffer);
   find("Saved")->writeObject(stream, 0);
   // In lower case: names are written as the string table keeps them, in the
   // first spelling it met, which may be another test's.
   std::string text = buffer;
   std::transform(text.begin(), text.end(), text.begin(),
                  [](unsigned char c) { return char(std::tolower(c)); });
   EXPECT_NE(std::string::npos, text.find("kept"));
   EXPECT_EQ(std::string::npos, text.find("skipped"));
}

TEST_F(ControlTest, ProfilesResolveFromTheClassNameNotTheObjectName)
{
   eval("new GuiControlProfile(GuiProbeProfile);"
        "new GuiControlProfile(GuiWidgetProfile);"
        "new GuiControlProfile(NamedProfile);"
        "new GuiControl(Page) {"
        "  new GuiProbeCtrl(Probe);"
        "  new GuiWidget(Widget);"
        "  new GuiControl(Named);"
        "  new GuiControl(Chosen) { Profile = NamedProfile; }; };");
   mCanvas->setContent(find("Page"));
   EXPECT_EQ(find<GuiControlProfile>("GuiProbeProfile"), find("Probe")->getControlProfile());
   EXPECT_EQ(find<GuiControlProfile>("GuiWidgetProfile"), find("Widget")->getControlProfile());
   EXPECT_EQ(find<GuiControlProfile>("GuiDefaultProfile"), find("Named")->getControlProfile());
   EXPECT_EQ(find<GuiControlProfile>("NamedProfile"), find("Chosen")->getControlProfile());
   // A name that is no profile falls back to the default profile.
   eval("Chosen.Profile = NoSuchProfile;");
   EXPECT_EQ("GuiDefaultProfile", eval("return Chosen.Profile;"));
}

TEST_F(ControlTest, ScriptMethodsReachTheTreeAndIgnoreWrongObjects)
{
   eval("new GuiControl(Root) { new GuiControl(First); new GuiControl(Second); };"
        "new ScriptObject(NotAControl);");
   EXPECT_EQ(std::to_string(find("Root")->getId()), eval("return First.getParent();"));
   EXPECT_EQ("0", eval("return Root.getParent();"));
   eval("Root.reorderChild(Second.getId(), First.getId());");
   EXPECT_STREQ("Second", find("Root")->getChild(0)->getName());
   eval("Root.addGuiControl(NotAControl); Root.addGuiControl(NoSuchThing);");
   EXPECT_EQ(2u, find("Root")->size());
   // A control cannot take its own ancestor.
   ConsoleCapture capture;
   eval("First.addGuiControl(Root);");
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_EQ(find("Root"), find("First")->getParent());
}

TEST_F(ControlTest, LanguageTablesAreFoundUpTheChainByModName)
{
   eval("new LangTable(UiStrings); $I18N::my_mod = UiStrings.getId();"
        "new GuiControl(Top) { langTableMod = \"my mod\"; new GuiControl(Leaf); };"
        "new GuiControl(Orphan);");
   EXPECT_EQ(find<LangTable>("UiStrings"), find("Leaf")->findLangTable());
   EXPECT_EQ(nullptr, find("Orphan")->findLangTable());
   EXPECT_EQ(nullptr, find("Orphan")->lookupLangString(0));
}
