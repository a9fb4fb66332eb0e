// The GUI editor over a page of controls: knob hits, clicks that select,
// add and deselect, moves (also locked to a row), sizing, the rubber band,
// right clicks, alignment and spacing, order, the delete key, the methods
// that call no callbacks, saving and pasting the selection, the drawn
// knobs, the tab book's hook and the ruler.
#include "guiTestSupport.h"

#include "console/simObjects/simSet.h"
#include "gui/containers/guiTabBookCtrl.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/editor/guiEditCtrl.h"
#include "platform/event.h"
#include "platform/platformInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
// Page holds the edited controls, and Editor lies over it as a later child of Screen, so it takes
// the mouse. The script callbacks append to $Log, which lets a test check which ones ran and in
// what order.
class GuiEditCtrlTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; canKeyFocus = true; };"
           "$Log = \"\";"
           "function Editor::onClearSelected(%this) { $Log = $Log @ \"clear;\"; }"
           "function Editor::onAddSelected(%this, %id) { $Log = $Log @ \"add \" @ %id.getName() @ \";\"; }"
           "function Editor::onRemoveSelected(%this, %id) { $Log = $Log @ \"remove \" @ %id.getName() @ \";\"; }"
           "function Editor::onSelect(%this, %id) { $Log = $Log @ \"select \" @ %id.getName() @ \";\"; }"
           "function Editor::onDelete(%this) { $Log = $Log @ \"delete;\"; }"
           "new GuiControl(Screen) { extent = \"800 600\";"
           "  new GuiControl(Page) { extent = \"800 600\";"
           "    new GuiControl(A) { position = \"10 10\"; extent = \"50 20\"; };"
           "    new GuiControl(B) { position = \"100 10\"; extent = \"50 20\"; };"
           "    new GuiControl(C) { position = \"10 100\"; extent = \"50 30\"; minExtent = \"20 20\"; };"
           "    new GuiControl(D) { position = \"200 200\"; extent = \"20 20\"; locked = true; }; };"
           "  new GuiEditCtrl(Editor) { extent = \"800 600\"; }; };"
           "Canvas.setContent(Screen); Editor.setRoot(Page);");
      editor = find<GuiEditCtrl>("Editor");
      ASSERT_NE(nullptr, editor);
      log();
   }

   // Reads and empties the log in one go, so each check sees just what happened since the last
   // call. A bare log() discards it.
   static std::string log()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }

   void press(S32 x, S32 y, U8 modifier = 0)
   {
      // A second goes by before each press, so presses at the same spot stay apart in time. The
      // pointer moves first because the button event carries no position.
      Platform::advanceTime(1000);
      moveTo(x, y);
      button(true, modifier);
   }
   void release(U8 modifier = 0) { button(false, modifier); }
   void click(S32 x, S32 y, U8 modifier = 0)
   {
      press(x, y, modifier);
      release(modifier);
   }
   // The left button's event carrying the modifier keys (the canvas passes them on).
   void button(bool down, U8 modifier)
   {
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = SI_BUTTON;
      event.objInst = KEY_BUTTON0;
      event.action = down ? SI_MAKE : SI_BREAK;
      event.fValue = down ? 1.0f : 0.0f;
      event.modifier = modifier;
      mCanvas->routeInputEvent(event);
   }
   // A drag to (x, y) with the modifier keys held.
   void dragTo(S32 x, S32 y, U8 modifier)
   {
      MouseMoveEvent event;
      event.xPos = x;
      event.yPos = y;
      event.modifier = modifier;
      mCanvas->routeMouseMoveEvent(event);
   }

   std::string selectionNames() const
   {
      std::string names;
      for (GuiControl* control : editor->getSelection())
         names += std::string(control->getName()) + " ";
      return names;
   }

   static Point2I at(const char* name) { return find(name)->getPosition(); }

   GuiEditCtrl* editor = nullptr;
};
} // namespace

// The result is a set of bits: 1 left, 2 right, 4 top, 8 bottom. A corner is a sum, such as 4 + 1
// = 5 for the top left, and 0 is a miss.
TEST_F(GuiEditCtrlTest, KnobsAreHitInTheirOrderWithinThreePixels)
{
   const RectI rect(10, 20, 40, 30); // right 49, bottom 49, middles 29 and 34
   struct Case
   {
      Point2I point;
      U32 edges;
   };
   // The right edge 49 is 10 + 40 - 1, the last column inside. A knob reaches 3 pixels each way,
   // also outside the control: 13,23 and 52,52 hit, while 14,20 and 53,52 are one pixel too far.
   const Case cases[] = {
       {{10, 20}, 5}, {{29, 20}, 4}, {{49, 20}, 6}, {{10, 49}, 9},  {{29, 49}, 8},
       {{49, 49}, 10}, {{10, 34}, 1}, {{49, 34}, 2}, {{30, 30}, 0}, {{13, 23}, 5},
       {{14, 20}, 0}, {{52, 52}, 10}, {{53, 52}, 0},
   };
   // In the check after the loop, the point 1,0 lies right on the top middle knob but also within
   // 3 pixels of the top-left one, so the order decides and not the distance.
   for (const Case& c : cases)
      EXPECT_EQ(c.edges, GuiEditCtrl::hitKnob(c.point, rect)) << c.point.x << "," << c.point.y;
   // Where knobs overlap the first in the order wins: top-left before top middle.
   EXPECT_EQ(5u, GuiEditCtrl::hitKnob(Point2I(1, 0), RectI(0, 0, 4, 4)));
}

TEST_F(GuiEditCtrlTest, ClicksSelectShiftClicksAddAndRemoveAndAPlainClickMovesTheSelection)
{
   click(20, 15);
   EXPECT_EQ("A ", selectionNames());
   EXPECT_EQ("clear;add A;select A;", log());
   // With two controls selected there is no onSelect; it is called again when one is left, as the
   // "select B;" below shows.
   click(110, 15, SI_LSHIFT);
   EXPECT_EQ("A B ", selectionNames());
   EXPECT_EQ("add B;", log());
   // A shift-click on a selected control deselects it and moves nothing.
   press(20, 15, SI_LSHIFT);
   moveTo(40, 25);
   release(SI_LSHIFT);
   EXPECT_EQ("B ", selectionNames());
   EXPECT_EQ(Point2I(10, 10), at("A"));
   EXPECT_EQ("remove A;select B;", log());
   click(20, 15, SI_LSHIFT);
   log();
   // A plain press on a selected control moves the whole selection.
   press(110, 15);
   moveTo(130, 45);
   release();
   // The drag goes 20 right and 30 down from the press, so A goes from 10,10 to 30,40 and B from
   // 100,10 to 120,40.
   EXPECT_EQ(Point2I(30, 40), at("A"));
   EXPECT_EQ(Point2I(120, 40), at("B"));
   EXPECT_EQ("B A ", selectionNames());
   // A locked control is never added.
   click(205, 205);
   EXPECT_EQ("", selectionNames());
   eval("Editor.select(A);");
   EXPECT_EQ(std::to_string(find("A")->getId()) + " ", eval("return Editor.getSelected();"));
}

TEST_F(GuiEditCtrlTest, AShiftMoveWithinNinePixelsOfItsRowPutsTheSelectionBackOnIt)
{
   click(20, 15);
   press(20, 15); // shift is taken once the move began (a shift-press deselects)
   dragTo(60, 30, SI_LSHIFT); // 15 down: both axes move
   // Offsets count from the press at 20,15, not from the last drag: 40,15 takes A from 10,10 to
   // 50,25.
   EXPECT_EQ(Point2I(50, 25), at("A"));
   dragTo(80, 20, SI_LSHIFT); // back within 9 pixels of the press: on the row again
   // The offset is now 60,5. As 5 is within 9, y returns to 10, while x becomes 10 + 60.
   EXPECT_EQ(Point2I(70, 10), at("A"));
   dragTo(25, 22, SI_LSHIFT); // within 9 on both axes: where it began
   EXPECT_EQ(Point2I(10, 10), at("A"));
   release(SI_LSHIFT);
}

TEST_F(GuiEditCtrlTest, DraggingAKnobSizesTheControlDownToItsMinimum)
{
   click(30, 115); // C: 10,100 50x30 (minimum 20x20)
   log();
   press(59, 129); // the bottom-right knob
   EXPECT_EQ(GuiEditCtrl::Sizing, editor->getMouseMode());
   moveTo(80, 150);
   // The size is the pointer less the top-left corner: 80 - 10 = 70 wide and 150 - 100 = 50 high.
   EXPECT_EQ(RectI(10, 100, 70, 50), find("C")->getBounds());
   release();
   const std::string told = log();
   EXPECT_EQ(0u, told.find("select C;"));
   // find_first_not_of takes its argument as a set of characters. Repeated "select C;" entries
   // pass, while "add" or "clear" would fail on the letter a.
   EXPECT_EQ(std::string::npos, told.find_first_not_of("select C;")) << told;
   press(10, 125); // the left middle knob (rows 100..149: middle 124)
   moveTo(75, 125);
   // C spans x 10 to 79. A left edge at 75 would leave 5 columns, below the minimum of 20, so it
   // stops at 80 - 20 = 60. The height is kept, as a side knob changes one axis.
   EXPECT_EQ(RectI(60, 100, 20, 50), find("C")->getBounds()) << "the right edge stays";
   release();
}

TEST_F(GuiEditCtrlTest, TheRubberBandSelectsTheUnlockedControlsWhollyInsideIt)
{
   press(5, 5);
   EXPECT_EQ(GuiEditCtrl::RubberBand, editor->getMouseMode());
   moveTo(155, 50);
   release();
   EXPECT_EQ("A B ", selectionNames());
   press(5, 5);
   moveTo(100, 300); // C inside, B only partly, D locked
   release();
   EXPECT_EQ("A C ", selectionNames());
}

TEST_F(GuiEditCtrlTest, ARightClickMakesTheControlTheAddSetAndEmptiesTheSelection)
{
   click(20, 15);
   log();
   Platform::advanceTime(1000);
   moveTo(110, 15);
   mouseButton(KEY_BUTTON0 + 1, true);
   mouseButton(KEY_BUTTON0 + 1, false);
   EXPECT_EQ(find("B"), editor->getCurrentAddSet());
   EXPECT_EQ("", selectionNames());
   EXPECT_EQ("clear;", log());
}

TEST_F(GuiEditCtrlTest, JustifyAlignsAndSpacesTheSelection)
{
   struct Case
   {
      // Modes 0 to 2 set x, modes 3 and 4 set y. Mode 1 centres: 10 + (140 - 50) / 2 = 55. Modes 2
      // and 4 line up the far edges with one added: 150 - 50 + 1 = 101 across, and 130 - 20 + 1 =
      // 111 down for A.
      S32 mode;
      // Modes 5 and 6 even out the gaps between the outermost controls. Down, 120 - (20 + 20 + 30)
      // leaves two gaps of 25, so B goes to 10 + 20 + 25 = 55. Across, the widths sum to 150 in a
      // span of 140, so each gap is -5, the controls overlap, and C goes to 10 + 50 - 5 = 55.
      const char* a;
      const char* b;
      const char* c;
   };
   // A 10,10 50x20; B 100,10 50x20; C 10,100 50x30: min 10,10, max 150,130.
   const Case cases[] = {
       {0, "10 10", "10 10", "10 100"},   {1, "55 10", "55 10", "55 100"},
       {2, "101 10", "101 10", "101 100"}, {3, "10 10", "100 10", "10 10"},
       {4, "10 111", "100 111", "10 101"}, {5, "10 10", "100 55", "10 100"},
       {6, "10 10", "100 10", "55 100"},   {7, "10 10", "100 10", "10 100"},
   };
   for (const Case& c : cases)
   {
      // The positions and the selection are set anew for each mode, as justify may have moved the
      // controls in the round before.
      eval("A.position = \"10 10\"; B.position = \"100 10\"; C.position = \"10 100\";"
           "Editor.clearSelection(); Editor.addSelection(A.getId()); Editor.addSelection(B.getId());"
           "Editor.addSelection(C.getId()); Editor.justify(" + std::to_string(c.mode) + ");");
      EXPECT_EQ(c.a, eval("return A.position;")) << c.mode;
      EXPECT_EQ(c.b, eval("return B.position;")) << c.mode;
      EXPECT_EQ(c.c, eval("return C.position;")) << c.mode;
   }
   // One selected control: nothing moves.
   eval("A.position = \"33 44\"; Editor.clearSelection(); Editor.addSelection(A.getId()); Editor.justify(0);");
   EXPECT_EQ("33 44", eval("return A.position;"));
}

TEST_F(GuiEditCtrlTest, MethodsCallOnlyTheCallbacksTheyName)
{
   // These calls select and deselect without telling the script, unlike the same steps done with
   // the mouse.
   eval("Editor.addSelection(A.getId()); Editor.addSelection(B.getId()); Editor.removeSelection(A.getId());"
        "Editor.clearSelection(); Editor.addSelection(C.getId());");
   EXPECT_EQ("", log());
   eval("Editor.select(B);");
   EXPECT_EQ("clear;", log());
   EXPECT_EQ("B ", selectionNames());
   eval("Editor.selectAll();");
   EXPECT_EQ("clear;add A;add B;add C;", log()) << "D is locked";
   eval("Editor.moveSelection(5, -5);");
   EXPECT_EQ("15 5", eval("return A.position;"));
   EXPECT_EQ("", log()) << "three selected: no onSelect";
   eval("Editor.clearSelection(); Editor.addSelection(A.getId()); Editor.bringToFront();");
   EXPECT_EQ(find("A"), find("Page")->getChild(find("Page")->size() - 1));
   eval("Editor.pushToBack();");
   EXPECT_EQ(find("A"), find("Page")->getChild(0));
   eval("Editor.deleteSelection();");
   EXPECT_EQ(nullptr, find("A"));
   EXPECT_EQ("", log());
   {
      ConsoleCapture console;
      eval("Editor.setCurrentAddSet(Nowhere);");
      EXPECT_EQ((std::vector<std::string>{"setCurrentAddSet(): Invalid control: Nowhere"}),
                console.at(Con::Normal));
   }
}

TEST_F(GuiEditCtrlTest, TheDeleteKeyAsksThenDeletesTheSelection)
{
   click(20, 15);
   log();
   EXPECT_TRUE(key(KEY_DELETE));
   EXPECT_EQ("delete;", log());
   EXPECT_EQ(nullptr, find("A"));
   EXPECT_EQ("", selectionNames());
   click(110, 15);
   // B is selected at this point, so it is the modifier that keeps it from being deleted.
   EXPECT_FALSE(key(KEY_DELETE, SI_MAKE, SI_LCTRL)) << "with control held the key is not the editor's";
   EXPECT_NE(nullptr, find("B"));
}

TEST_F(GuiEditCtrlTest, ASavedSelectionIsPastedBackAsCopiesAndHostileNamesStayText)
{
   // The text and the name both hold quotes that would end a string in the saved script. Written
   // without escaping, they would make loading the file run the assignment to $Hacked.
   eval("A.text = \"\\\"; $Hacked = 1; \\\"\"; B.setName(\"B\\\"); $Hacked = 1; //\");");
   const std::string file = mRoot / "art/clip.gui";
   // B no longer goes by that name, so it is reached as Page's second child.
   eval("Editor.addSelection(A.getId()); Editor.addSelection(Page.getObject(1).getId());"
        "Editor.saveSelection(\"art/clip.gui\");");
   ASSERT_TRUE(std::filesystem::exists(file));
   const U32 before = find("Page")->size();
   const U32 original = find("A")->getId();
   log();
   eval("Editor.loadSelection(\"art/clip.gui\");");
   EXPECT_EQ(before + 2, find("Page")->size());
   EXPECT_EQ("0", eval("return $Hacked + 0;"));
   const std::vector<GuiControl*> pasted = editor->getSelection();
   ASSERT_EQ(2u, pasted.size());
   // The copies are new objects with ids of their own, and the paste has made them the selection.
   EXPECT_NE(original, pasted[0]->getId());
   EXPECT_EQ(std::string("\"; $Hacked = 1; \""), pasted[0]->getDataField(StringTable::insert("text"), nullptr));
   EXPECT_EQ(Point2I(10, 10), pasted[0]->getPosition());
   EXPECT_EQ(nullptr, Sim::findObject("guiClipboard"));
   // A file that makes no clipboard leaves the selection as it was.
   std::ofstream(mRoot / "art/other.cs") << "$Other = 1;\n";
   const char* mods[] = {"art"};
   ResManager::get()->setModPaths(1, mods);
   eval("compile(\"art/other.cs\"); Editor.loadSelection(\"art/other.cs\");");
   EXPECT_EQ(2u, editor->getSelection().size());
}

TEST_F(GuiEditCtrlTest, KnobsAreBlackOnWhiteForOneControlAndWhiteOnBlackForSeveral)
{
   click(20, 15); // A: 10,10 50x20 -> knob centres at x 10, 34, 59 and y 10, 19, 29
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   std::vector<std::string> shapes = drawnShapes(*mDevice);
   // The lambda holds shapes by reference, so after the second frame is assigned it searches the
   // new list.
   auto has = [&](const std::string& shape) { return std::find(shapes.begin(), shapes.end(), shape) != shapes.end(); };
   // The fill spans 2 pixels each side of a knob's centre and the outline 3: centre 10,10 gives 8
   // to 12 and 7 to 13, and centre 59,29 gives the fill 57,27-61,31.
   EXPECT_TRUE(has("fill 8,8-12,12 0,0,0")) << ::testing::PrintToString(shapes);
   EXPECT_TRUE(has("outline 7,7-13,13 255,255,255"));
   EXPECT_TRUE(has("fill 57,27-61,31 0,0,0"));
   click(110, 15, SI_LSHIFT);
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   shapes = drawnShapes(*mDevice);
   EXPECT_TRUE(has("fill 8,8-12,12 255,255,255"));
   EXPECT_TRUE(has("outline 7,7-13,13 0,0,0"));
   // The add set's middle frame in green.
   EXPECT_TRUE(has("outline 0,0-799,599 0,255,0"));
}

TEST_F(GuiEditCtrlTest, TheTabBookHookSelectsThePageUnderTheMouse)
{
   eval("new GuiTabBookCtrl(Book) { position = \"300 300\"; extent = \"200 150\";"
        "  new GuiTabPageCtrl(First) { text = \"One\"; }; new GuiTabPageCtrl(Second) { text = \"Two\"; }; };"
        "Page.add(Book); Editor.setCurrentAddSet(Book);");
   auto* book = find<GuiTabBookCtrl>("Book");
   ASSERT_NE(nullptr, book);
   mCanvas->drawFrame(false);
   log();
   // The second tab: the tab strip's second half.
   click(300 + 150, 300 + 5);
   // The click at x 450 is 150 into a book 200 wide, inside the second tab. The hook selects the
   // page, not the book that holds it.
   const std::vector<GuiControl*> selection = editor->getSelection();
   ASSERT_EQ(1u, selection.size());
   EXPECT_EQ(find("Second"), selection.front());
}

TEST_F(GuiEditCtrlTest, TheRulerMarksEveryTenPixelsOfTheScrolledContent)
{
   eval("new GuiScrollCtrl(Scroll) { extent = \"100 100\"; new GuiControl() { extent = \"400 400\"; }; };"
        "new GuiEditorRuler(Ruler) { position = \"0 550\"; extent = \"45 12\"; refCtrl = \"Scroll\"; };"
        "Screen.add(Scroll); Screen.add(Ruler);");
   mDevice->clearLog();
   mCanvas->drawFrame(false);
   std::vector<std::string> ticks;
   // rfind with position 0 tests whether the text starts with "line ". Keeping just the black
   // lines leaves the ticks, and a ruler 45 wide has room for five, at 0, 10, 20, 30 and 40.
   for (const std::string& shape : drawnShapes(*mDevice))
      if (shape.rfind("line ", 0) == 0 && shape.find(" 0,0,0") != std::string::npos)
         ticks.push_back(shape);
   // Content 0 at the ruler's start: depths 1 (x 100), 6, 4, 6, 4.
   EXPECT_EQ((std::vector<std::string>{"line 0,551-0,560 0,0,0", "line 10,556-10,560 0,0,0",
                                       "line 20,554-20,560 0,0,0", "line 30,556-30,560 0,0,0",
                                       "line 40,554-40,560 0,0,0"}),
             ticks);
}
