// The list box driven through script and its mouse handler with the fixed
// font ("Fixed" 16: rows 18 high, 8 pixels a character): selection and its
// callbacks, swatches, bad indices and scripts that delete items.
#include "guiTestSupport.h"

#include "gui/controls/guiListBoxCtrl.h"

namespace
{
// Each test starts with list LB at (100, 50) on the canvas, holding rows a to d with nothing
// selected. The script callbacks append to $Log, which the tests compare and empty through
// takeScriptLog().
class ListBoxTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      installFixedFont(16);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "  modal = true; fillColor = \"0 200 0\"; };"
           "$Log = \"\";"
           "function LB::onSelect(%this, %i, %t) { $Log = $Log @ \"sel\" @ %i @ %t @ \";\"; }"
           "function LB::onUnSelect(%this, %i, %t) { $Log = $Log @ \"unsel\" @ %i @ %t @ \";\"; }"
           "function LB::onDoubleClick(%this) { $Log = $Log @ \"double;\"; }"
           "new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiListBoxCtrl(LB) { position = \"100 50\"; FitParentWidth = false; }; };"
           "Canvas.setContent(Page);"
           "LB.addItem(\"a\"); LB.addItem(\"b\"); LB.addItem(\"c\"); LB.addItem(\"d\");");
      mList = find<GuiListBoxCtrl>("LB");
      Platform::advanceTime(10000); // clicks far apart from earlier tests' clicks
   }
   // Hands back the callbacks logged since the last call and empties $Log, so each check sees only
   // what its own step caused.
   static std::string takeScriptLog()
   {
      const std::string logged = eval("return $Log;");
      eval("$Log = \"\";");
      return logged;
   }
   // A press on a row as the canvas hands it on.
   void press(S32 row, U8 modifier = 0, U8 clicks = 1)
   {
      GuiEventInfo event;
      // The point lies 10 right of the list's left edge and 5 below the row's top: row 2 gives y =
      // 50 + 36 + 5 = 91.
      event.mousePoint = Point2I(110, 50 + row * 18 + 5);
      event.modifier = modifier;
      event.mouseClickCount = clicks;
      mList->onMouseDown(event);
   }
   // Not owned: a script that deletes LB leaves this pointer dangling, so look the list up by name
   // after that.
   GuiListBoxCtrl* mList = nullptr;
};
} // namespace

TEST_F(ListBoxTest, ScriptSelectionAndItsQueries)
{
   EXPECT_EQ(Point2I(14, 72), mList->getExtent()); // widest text 8 + 6, four rows of 18
   const struct
   {
      const char* script;
      const char* result;
      const char* log;
   } steps[] = {
      {"LB.setCurSel(0); LB.setCurSel(2); return LB.getSelectedItems();", "0 2 ", "sel0a;sel2c;"},
      {"return LB.getSelCount() SPC LB.getSelectedItem();", "2 0", ""},
      {"LB.setSelected(0, false); return LB.getSelectedItems();", "2", "unsel0a;"},
      {"LB.setCurSel(-1); return LB.getSelectedItems() SPC LB.getSelCount();", "-1 0", ""},
      {"LB.setCurSelRange(3, 1); return LB.getSelectedItems();", "1 2 3 ", "sel1b;sel2c;sel3d;"},
      {"LB.clearSelection(); LB.setCurSelRange(2); return LB.getSelectedItems();", "2 3 ",
       "sel2c;sel3d;"},
      {"return LB.findItemText(\"C\") SPC LB.findItemText(\"C\", true) SPC LB.findItemText(\"c\", true);",
       "2 -1 2", ""},
      {"LB.insertItem(\"x\", 99); LB.setItemText(0, \"A\"); return LB.getItemText(4) @ LB.getItemText(0);",
       "xA", ""},
      {"LB.deleteItem(2); return LB.getItemCount() SPC LB.getSelectedItems();", "4 2", ""},
   };
   // The steps share one list, so their order matters. Before the last one rows 2 and 3 are
   // selected and "x" has gone to the end as row 4; deleting row 2 leaves four items and moves the
   // selected "d" from 3 to 2. Two or more selected rows are listed with a trailing space, a
   // single one without, and none gives -1.
   for (const auto& s : steps)
   {
      EXPECT_EQ(s.result, eval(s.script)) << s.script;
      EXPECT_EQ(s.log, takeScriptLog()) << s.script;
   }
}

TEST_F(ListBoxTest, BadIndicesWarnAndChangeNothing)
{
   const struct
   {
      const char* script;
      const char* warning;
   } cases[] = {
      {"LB.setCurSel(4);", "GuiListBoxCtrl::setCurSel - index out of range!"},
      {"LB.setCurSel(-2);", "GuiListBoxCtrl::setCurSel - index out of range!"},
      {"LB.insertItem(\"x\", -3);", "GuiListBoxCtrl::insertItem - index out of range!"},
      {"LB.deleteItem(-1);", "GuiListBoxCtrl::deleteItem - index out of range!"},
      {"LB.setSelected(7);", "GuiListBoxCtrl::addSelection- index out of range!"},
      {"LB.getItemText(4);", "GuiListBoxCtrl::getItemText - index out of range!"},
      {"LB.findItemText(\"\");", "GuiListBoxCtrl::findItemText - No Text Specified!"},
      {"LB.addItem(\"x\", \"1 0\");", "GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!"},
      {"LB.setItemColor(9, \"1 0 0\");", "GuiListBoxCtrl::setItemColor - invalid index"},
   };
   for (const auto& c : cases)
   {
      // A new capture for each case, so that the exact comparison below also fails on a second
      // warning.
      ConsoleCapture capture;
      eval(c.script);
      EXPECT_EQ(std::vector<std::string>{c.warning}, capture.warnings()) << c.script;
      // Four items and no selection, as SetUp left them: a rejected call must not do part of its
      // work, such as adding "x" without its colour.
      EXPECT_EQ("4 -1", eval("return LB.getItemCount() SPC LB.getSelectedItems();")) << c.script;
      EXPECT_EQ("", takeScriptLog());
   }
}

TEST_F(ListBoxTest, ASwatchIsDrawnInFrontOfAColouredItemAndIndentsItsText)
{
   eval("LB.clearItems(); LB.addItem(\"red\", \"1 0 0\"); LB.setCurSel(0);");
   mDevice->clearLog();
   mList->onRender(Point2I(100, 50), RectI(0, 0, 800, 600));
   // The swatch's centre lies 3 right of the text offset and 8 below the row's top.
   const std::vector<std::string> swatch = {"fill 101,56-105,60 255,0,0", "outline 100,55-106,61 0,0,0",
                                            "fill 106,50-135,67 0,200,0", "image "};
   // The selection's fill starts at 106 instead of 100 but stays 30 wide, 24 for "red" and 6 more,
   // so the swatch is left outside it.
   EXPECT_EQ(swatch, drawnShapes(*mDevice));
   // Read before the device's log is cleared for the second drawing, which is compared with this
   // position.
   const Point2I coloured = firstGlyphAt();

   eval("LB.clearItemColor(0);");
   mDevice->clearLog();
   mList->onRender(Point2I(100, 50), RectI(0, 0, 800, 600));
   EXPECT_EQ((std::vector<std::string>{"fill 100,50-129,67 0,200,0", "image "}), drawnShapes(*mDevice));
   EXPECT_EQ(coloured.x - 6, firstGlyphAt().x);
   EXPECT_EQ(coloured.y, firstGlyphAt().y);
}

TEST_F(ListBoxTest, ClicksInASingleSelectionListSelectAndDoubleClick)
{
   eval("LB.setMultipleSelection(false); LB.altCommand = \"$Log = $Log @ \\\"alt;\\\";\";");
   const struct
   {
      S32 row;
      U8 clicks;
      const char* log;
   } clicks[] = {
      {1, 1, "sel1b;"},
      {2, 1, "sel2c;"}, // the old selection goes without "onUnSelect"
      {2, 2, "double;alt;"},
      {2, 1, ""},
   };
   // The cases build on each other: the double click finds row 2 already selected and so logs no
   // "onSelect", only the double click and then altCommand. A further single click on that row
   // logs nothing.
   for (const auto& c : clicks)
   {
      press(c.row, 0, c.clicks);
      EXPECT_EQ(c.log, takeScriptLog()) << c.row;
   }
   EXPECT_EQ("2", eval("return LB.getSelectedItems();"));
   // Through the canvas too: the second of two quick clicks is a double click.
   moveTo(110, 50 + 18 * 3 + 4);
   // The pointer is at y 108, within row 3 (104 to 121). Unlike press(), this leaves the counting
   // of clicks to the canvas: the first selects "d", the second adds only the double click's
   // callbacks.
   for (int i = 0; i < 2; ++i)
   {
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }
   EXPECT_EQ("sel3d;double;alt;", takeScriptLog());
}

TEST_F(ListBoxTest, ModifiersToggleAndExtendTheSelection)
{
   const struct
   {
      S32 row;
      U8 modifier;
      const char* log;
      const char* selected;
   } presses[] = {
      {1, 0, "sel1b;", "1"},
      {3, SI_LSHIFT, "sel2c;sel3d;", "1 2 3 "},
      {2, SI_LCTRL, "unsel2c;", "1 3 "},
      {0, SI_RCTRL, "sel0a;", "0 1 3 "},
      {2, 0, "sel2c;", "2"},
   };
   // Each press starts from the selection before it. Shift on row 3 extends from the clicked row
   // 1, which is already selected and gets no second callback; Ctrl on row 2 then takes out just
   // that row. The final plain click drops 0, 1 and 3 without "onUnSelect".
   for (const auto& p : presses)
   {
      press(p.row, p.modifier);
      EXPECT_EQ(p.log, takeScriptLog()) << p.row;
      EXPECT_EQ(p.selected, eval("return LB.getSelectedItems();")) << p.row;
   }
}

TEST_F(ListBoxTest, ShiftClickAfterTheLastClickedItemWasDeletedSelectsOnlyTheItem)
{
   press(3);
   eval("LB.deleteItem(3);");
   // Drops the "sel3d;" of the first press, so that the log below belongs to the shift click
   // alone.
   takeScriptLog();
   press(1, SI_LSHIFT);
   EXPECT_EQ("sel1b;", takeScriptLog());
   EXPECT_EQ("1", eval("return LB.getSelectedItems();"));
}

TEST_F(ListBoxTest, ScriptsThatDeleteItemsOrTheListDuringAClickAreSafe)
{
   // Replaces the logging callback with one that empties the list while the mouse handler that
   // called it is still running.
   eval("function LB::onSelect(%this, %i, %t) { %this.clearItems(); }");
   press(1);
   EXPECT_EQ("0", eval("return LB.getItemCount();"));
   eval("LB.addItem(\"a\"); LB.addItem(\"b\");"
        "function LB::onSelect(%this, %i, %t) { if (%i == 1) %this.delete(); }");
   // Row 0 only becomes the start of the range here, as the callback deletes the list for index 1
   // alone. The shift click then reaches row 1 and the list goes in the middle of extending the
   // selection.
   press(0);
   press(1, SI_LSHIFT);
   // Searched by name, since mList no longer points to a live object.
   EXPECT_EQ(nullptr, find("LB"));
}
