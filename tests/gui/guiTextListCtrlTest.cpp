// The cell grid and the text list, driven through script and the canvas:
// sizing, selection by mouse and keys, sorting, rows and their columns.
#include "guiTestSupport.h"

#include "gui/controls/guiScrollCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

namespace
{
class ListTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("$GUI::fontCacheDirectory = \"cache\";"
           "new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Arial\";"
           "  fontSize = 14; tab = true; canKeyFocus = true; };"
           "$Log = \"\";"
           "function rowsOf(%list) { %t = \"\"; for (%i = 0; %i < %list.rowCount(); %i++)"
           "  %t = %t @ (%i ? \"|\" : \"\") @ %list.getRowText(%i); return %t; }");
      mCanvas->drawFrame(false);
      Platform::advanceTime(10000); // clicks far apart from earlier tests' clicks
   }
   static std::string log() { return eval("return $Log;"); }
   static std::string takeScriptLog()
   {
      const std::string logged = log();
      eval("$Log = \"\";");
      return logged;
   }
   // The rows' texts, joined by "|".
   static std::string rows(const char* list)
   {
      return eval(std::string("return rowsOf(") + list + ");");
   }
   void click(S32 x, S32 y)
   {
      moveTo(x, y);
      mouseButton(KEY_BUTTON0, true);
      mouseButton(KEY_BUTTON0, false);
   }
};
} // namespace

// --- the cell grid ---------------------------------------------------------------------------------

TEST_F(ListTest, AGridSizesItselfToItsCells)
{
   eval("new GuiArrayCtrl(CellGrid);");
   auto* grid = find<GuiArrayCtrl>("CellGrid");
   ASSERT_NE(nullptr, grid);
   EXPECT_EQ(Point2I(5, 30), grid->getGridSize());
   EXPECT_EQ(Point2I(80, 30), grid->getCellSize());
   grid->setSize(Point2I(1, 10));
   EXPECT_EQ(Point2I(80, 300), grid->getExtent());
   grid->setHeaderDim(Point2I(10, 20));
   grid->setSize(Point2I(2, 3));
   EXPECT_EQ(Point2I(170, 110), grid->getExtent());
}

TEST_F(ListTest, GridClicksSelectAndASecondClickOnTheSelectedCellRunsAltCommand)
{
   eval("function CellGrid::onSelect(%this, %col, %row) { $Log = $Log @ \"select\" @ %col @ \",\" @ %row @ \";\"; }"
        "new GuiControl(Page) { Extent = \"800 600\";"
        "  new GuiArrayCtrl(CellGrid) { Position = \"100 100\";"
        "    AltCommand = \"$Log = $Log @ \\\"alt\\\" @ ($ThisControl == CellGrid.getId()) @ \\\";\\\";\"; }; };"
        "Canvas.setContent(Page);");
   auto* grid = find<GuiArrayCtrl>("CellGrid");
   grid->setHeaderDim(Point2I(0, 20));
   grid->setSize(Point2I(3, 4));
   click(150, 110); // the header band: nothing
   EXPECT_EQ(Point2I(-1, -1), grid->getSelectedCell());
   EXPECT_EQ("", takeScriptLog());
   click(190, 155); // column 1, row 1: a double click
   click(190, 155);
   EXPECT_EQ(Point2I(1, 1), grid->getSelectedCell());
   EXPECT_EQ("select1,1;select1,1;alt1;", takeScriptLog());
   // A right press reports the cell and the point without selecting.
   eval("function CellGrid::onRightMouseDown(%this, %col, %row, %point) { $Log = %col @ \",\" @ %row @ \",\" @ %point; }");
   moveTo(110, 185);
   mouseButton(KEY_BUTTON0 + 1, true);
   EXPECT_EQ("0,2,110 185", takeScriptLog());
   EXPECT_EQ(Point2I(1, 1), grid->getSelectedCell());
}

TEST_F(ListTest, GridKeysMoveTheSelectionWithinTheGrid)
{
   eval("function CellGrid::onSelect(%this, %col, %row) { $Log = $Log @ %col @ \",\" @ %row @ \";\"; }"
        "new GuiArrayCtrl(CellGrid); Canvas.setContent(CellGrid); CellGrid.makeFirstResponder(true);");
   auto* grid = find<GuiArrayCtrl>("CellGrid");
   grid->setSize(Point2I(3, 4));
   const struct
   {
      U16 code;
      const char* selects;
   } steps[] = {
      {KEY_DOWN, "0,0;"}, // nothing selected: the first cell
      {KEY_RIGHT, "1,0;"},   {KEY_DOWN, "1,1;"},   {KEY_END, "0,3;"}, // end: column 0
      {KEY_DOWN, "0,3;"},    // stays on the last row and says so again
      {KEY_LEFT, "0,3;"},    {KEY_PAGE_UP, "0,0;"}, // a page is the canvas's height in rows
      {KEY_HOME, "0,0;"},
   };
   for (const auto& s : steps)
   {
      EXPECT_TRUE(key(s.code));
      EXPECT_EQ(s.selects, takeScriptLog()) << s.code;
   }
}

// --- the text list ----------------------------------------------------------------------------------

TEST_F(ListTest, RowsSortByTextOrNumberInAnyColumn)
{
   eval("new GuiTextListCtrl(List);"
        "List.addRow(1, \"b\\t10\"); List.addRow(2, \"C\\t9\"); List.addRow(3, \"a\\t100\");");
   const struct
   {
      const char* call;
      const char* order;
   } cases[] = {
      {"List.sortNumerical(1, false);", "a\t100|b\t10|C\t9"},
      {"List.sortNumerical(1);", "C\t9|b\t10|a\t100"},
      {"List.sort(1, true);", "b\t10|a\t100|C\t9"},
      {"List.sort(0);", "a\t100|b\t10|C\t9"}, // without regard to case
      {"List.sort(0, false);", "C\t9|b\t10|a\t100"},
      {"List.sort(5);", "C\t9|b\t10|a\t100"}, // a missing column is "" everywhere
   };
   for (const auto& c : cases)
   {
      eval(c.call);
      EXPECT_EQ(c.order, rows("List")) << c.call;
   }
   // Ids move with their rows.
   EXPECT_EQ("3", eval("return List.getRowId(2);"));
   EXPECT_EQ("1", eval("return List.getRowNumById(1);"));
}

TEST_F(ListTest, RowsAreAddedFoundChangedAndRemovedByIdAndIndex)
{
   eval("function List::onSelect(%this, %id, %text) { $Log = $Log @ %id @ \"=\" @ %text @ \";\"; }"
        "new GuiTextListCtrl(List);");
   EXPECT_EQ("0", eval("return List.addRow(7, \"seven\");"));
   EXPECT_EQ("1", eval("return List.addRow(8, \"eight\", 99);")); // beyond the end: appended
   EXPECT_EQ("2", eval("return List.addRow(6, \"six\", 0);"));
   EXPECT_EQ("six|seven|eight", rows("List"));
   eval("List.setRowById(7, \"SEVEN\"); List.setRowById(9, \"nine\");");
   EXPECT_EQ("six|SEVEN|eight|nine", rows("List"));
   EXPECT_EQ("1", eval("return List.findTextIndex(\"seven\");"));
   EXPECT_EQ("", eval("return List.getRowText(4);"));
   EXPECT_EQ("-1", eval("return List.getRowId(-1);"));
   EXPECT_EQ("eight", eval("return List.getRowTextById(8);"));
   eval("List.setSelectedById(8);");
   EXPECT_EQ("8=eight;", takeScriptLog());
   EXPECT_EQ("2", eval("return List.getSelectedRow();"));
   EXPECT_EQ("eight", eval("return List.getValue();"));
   // Deactivating the selected row clears the selection.
   eval("List.setRowActive(8, false);");
   EXPECT_EQ("0", eval("return List.isRowActive(8);"));
   EXPECT_EQ("-1", eval("return List.getSelectedId();"));
   eval("List.setValue(\"NINE\");");
   EXPECT_EQ("9", eval("return List.getSelectedId();"));
   eval("List.removeRowById(6); List.removeRow(10);");
   EXPECT_EQ("SEVEN|eight|nine", rows("List"));
   EXPECT_EQ("-1", eval("return List.getSelectedRow();")); // removing clears the selection
   eval("List.clear();");
   EXPECT_EQ("0", eval("return List.rowCount();"));
}

TEST_F(ListTest, KeysMoveTheSelectedRowWithoutCallbacksAndScrollTheView)
{
   eval("function List::onSelect(%this, %id, %text) { $Log = $Log @ \"select;\"; }"
        "function List::onDeleteKey(%this, %id) { $Log = $Log @ \"delete\" @ %id @ \";\"; }"
        "new GuiScrollCtrl(Scroll) { Extent = \"200 60\";"
        "  new GuiTextListCtrl(List) { AltCommand = \"$Log = $Log @ \\\"alt;\\\";\"; }; };"
        "Canvas.setContent(Scroll);"
        "for ($i = 0; $i < 20; $i++) List.addRow($i * 10, \"row\" @ $i);"
        "List.makeFirstResponder(true);");
   auto* list = find<GuiTextListCtrl>("List");
   auto* scroll = find<GuiScrollCtrl>("Scroll");
   // One column inside a scroll control: the cells span its content width.
   EXPECT_EQ(scroll->getContentExt().x, list->getCellSize().x);
   const S32 rowHeight = list->getCellSize().y;
   EXPECT_GT(rowHeight, 2);
   const struct
   {
      U16 code;
      S32 row;
      const char* logged;
   } steps[] = {
      {KEY_UP, -1, ""},    {KEY_DOWN, 0, ""},  {KEY_UP, 0, ""}, // up on row 0 does nothing
      {KEY_RIGHT, 1, ""},  {KEY_END, 19, ""},  {KEY_DOWN, 19, ""},
      {KEY_DELETE, 19, "delete190;"},         {KEY_RETURN, 19, "alt;"},
      {KEY_HOME, 0, ""},   {KEY_LEFT, 0, ""},
   };
   for (const auto& s : steps)
   {
      EXPECT_TRUE(key(s.code));
      EXPECT_EQ(s.row, list->getSelectedCell().y) << s.code;
      EXPECT_EQ(s.logged, takeScriptLog()) << s.code;
      if (s.code == KEY_END) // the view went to the bottom
         EXPECT_EQ(20 * rowHeight - scroll->getContentExt().y, scroll->getScrollOffset().y);
   }
   EXPECT_EQ(0, scroll->getScrollOffset().y);
}

// The widest row decides the cell width of a list that does not fit its
// parent: each shown column needs its offset plus its text.
TEST_F(ListTest, ColumnOffsetsWidenTheCellsAndHiddenColumnsDoNot)
{
   eval("new GuiTextListCtrl(List) { fitParentWidth = false; columns = \"0 100\"; };"
        "Canvas.setContent(List); List.addRow(1, \"a\\tbb\");");
   auto* list = find<GuiTextListCtrl>("List");
   const GuiTextListCtrl::TextRow* row = list->getRow(0);
   ASSERT_NE(nullptr, row);
   const S32 widthWithTwo = list->getCellSize().x;
   EXPECT_EQ(S32(list->getRowWidth(*row)) + 8, widthWithTwo);
   EXPECT_GT(widthWithTwo, 108);
   eval("List.columns = \"0 -1\"; List.setRowById(1, \"a\\tbb\");");
   EXPECT_LT(list->getCellSize().x, 100);
   EXPECT_EQ("bb", std::string(GuiTextListCtrl::columnText("a\tbb\tc", 1)));
   EXPECT_EQ("", std::string(GuiTextListCtrl::columnText("a", 3)));
}
