// The layout containers: GuiFrameSetCtrl (balancing, cells, the script
// methods' checks, dragging borders within the cells' minimum sizes),
// GuiStackControl (both vertical directions, horizontal growth),
// GuiPaneControl (collapsing and expanding) and GuiControlArrayControl
// (columns from colSizes).
#include "guiTestSupport.h"

#include "gui/containers/guiControlArrayControl.h"
#include "gui/containers/guiFrameSetCtrl.h"
#include "gui/containers/guiPaneCtrl.h"
#include "gui/containers/guiStackCtrl.h"

namespace
{
// Fixture for containers placed on Screen, an 800 x 600 control that fills the canvas from 0 0.
// The containers keep position 0 0, so cursor coordinates in the tests are also coordinates inside
// the container.
class LayoutTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      ConsoleCapture quiet;
      // The profile is modal because hit testing passes through controls whose profile is not; the
      // dragging and clicking tests depend on that.
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControl(Screen) { extent = \"800 600\"; };"
           "Canvas.setContent(Screen);");
   }

   // "x y w h" of a control's bounds.
   std::string boundsOf(const char* name)
   {
      // The position is relative to the parent, not the screen. The name must belong to an
      // existing control, as the result of find is used unchecked.
      const RectI& r = find(name)->getBounds();
      return std::to_string(r.point.x) + " " + std::to_string(r.point.y) + " " +
             std::to_string(r.extent.x) + " " + std::to_string(r.extent.y);
   }

   // Joins the values with single spaces, so a whole offset list can be compared with one literal;
   // an empty list gives an empty string.
   static std::string offsets(const Vector<S32>& values)
   {
      std::string text;
      for (U32 i = 0; i < values.size(); ++i)
         text += (i ? " " : "") + std::to_string(values[i]);
      return text;
   }
};
} // namespace

// --- frame sets ------------------------------------------------------------------------------

TEST_F(LayoutTest, BalancingSpreadsColumnsAndKeepsThemInsideTheFrameSet)
{
   // Borders are 4 wide and the rest is shared equally. At width 302 with three columns, 302 - 2 *
   // 4 = 294 leaves 98 each, so columns start at 0, 98 + 4 = 102 and 204. At width 5 nothing is
   // left to share: the offsets would be 0, 4 and 8, and the last is held at 5.
   struct
   {
      S32 width;
      S32 added; // columns added to the first
      const char* columns;
   } cases[] = {
      {302, 2, "0 102 204"},
      {300, 1, "0 152"},
      {5, 2, "0 4 5"}, // narrower than its borders: no room, offsets kept inside
      {8, 2, "0 4 8"},
      {0, 3, "0 0 0 0"},
   };
   for (const auto& c : cases)
   {
      // The zero MinExtent lets the frame set really be 5 or 0 wide; a larger minimum would widen
      // it and change the expected offsets.
      eval("Screen.add(new GuiFrameSetCtrl(F) { extent = \"" + std::to_string(c.width) +
           " 5\"; MinExtent = \"0 0\"; });");
      GuiFrameSetCtrl* frames = find<GuiFrameSetCtrl>("F");
      // Rows grow along with the columns, so the height of 5 is crowded too: three rows already
      // need 8 for their borders.
      for (S32 i = 0; i < c.added; ++i)
         eval("F.addColumn(); F.addRow();");
      EXPECT_EQ(c.columns, offsets(frames->getColumnOffsets())) << c.width;
      // Rows are checked only for staying within the height, 0 to 5, not for exact offsets.
      for (U32 i = 0; i < frames->getRowOffsets().size(); ++i)
      {
         EXPECT_GE(frames->getRowOffsets()[i], 0) << c.width;
         EXPECT_LE(frames->getRowOffsets()[i], 5) << c.width;
      }
      // Frees the name F, which the next case uses again.
      frames->deleteObject();
   }
}

TEST_F(LayoutTest, FrameSetCellsTakeTheirChildrenRowByRow)
{
   // A cell ends one border before the next offset, and the last one at the frame set's edge:
   // columns are 104 - 4 = 100 and 204 - 104 = 100 wide, rows 54 - 4 = 50 and 104 - 54 = 50 high.
   eval("Screen.add(new GuiFrameSetCtrl(F) { extent = \"204 104\"; columns = \"0 104\";"
        " rows = \"0 54\"; borderWidth = 4;"
        " new GuiControl(A); new GuiControl(B); new GuiControl(C); new GuiControl(D);"
        " new GuiControl(E); });");
   EXPECT_EQ("0 0 100 50", boundsOf("A"));
   EXPECT_EQ("104 0 100 50", boundsOf("B"));
   EXPECT_EQ("0 54 100 50", boundsOf("C"));
   EXPECT_EQ("104 54 100 50", boundsOf("D"));
   // The fifth child finds no cell among 2 x 2, so it sits at the frame set's far corner, just
   // outside its area.
   EXPECT_EQ("204 104 20 20", boundsOf("E")); // beyond the cells

   // With two columns and two rows the valid indices are 0 and 1. A failing getter still returns
   // 0, so only the error tells it from a real offset of 0; a failing setter returns nothing.
   struct
   {
      const char* call;
      const char* result;
      const char* error;
   } calls[] = {
      {"F.getColumnCount()", "2", nullptr},
      {"F.getColumnOffset(1)", "104", nullptr},
      {"F.getColumnOffset(2)", "0", "Column index out of range"},
      {"F.getRowOffset(-1)", "0", "Row index out of range"},
      {"F.setColumnOffset(1, -10)", "", "Invalid column offset"},
      {"F.setRowOffset(3, 10)", "", "Row index out of range"},
   };
   for (const auto& c : calls)
   {
      // A new capture for each call, so that errors of earlier calls are not counted.
      ConsoleCapture one;
      EXPECT_EQ(c.result, eval(std::string("return ") + c.call + ";")) << c.call;
      const std::vector<std::string> errors = one.errors();
      if (c.error)
         EXPECT_EQ(std::vector<std::string>{c.error}, errors) << c.call;
      else
         EXPECT_TRUE(errors.empty()) << c.call;
   }
   // Moving the border resizes both neighbours at once: A gets 84 - 4 = 80 and B gets 204 - 84 =
   // 120.
   eval("F.setColumnOffset(1, 84);");
   EXPECT_EQ("0 0 80 50", boundsOf("A"));
   EXPECT_EQ("84 0 120 50", boundsOf("B"));
   // Even the first column can be removed; only a removal at zero columns is an error.
   eval("F.removeColumn(); F.removeColumn();");
   EXPECT_EQ("0", eval("return F.getColumnCount();"));
   ConsoleCapture one;
   eval("F.removeColumn();");
   EXPECT_EQ(std::vector<std::string>{"No columns exist to remove"}, one.errors());
}

TEST_F(LayoutTest, DraggedBordersStopAtTheCellsMinimumSizes)
{
   // Two columns apart at 104 (a border 4 wide before it) in 304 x 100.
   struct
   {
      const char* setup;
      // The border covers x 100 to 103, so a press at 102 grabs it, and the offset moves by the
      // cursor's travel: 104 + (150 - 102) = 152. Dragging to 10 would give 12, but column 0 keeps
      // 20 and the border adds 4, hence 24. On the right the limit is 304 - 20 = 284.
      S32 dragTo; // screen x of the cursor, pressed at 102
      S32 offset;
   } cases[] = {
      {"", 150, 152},
      {"", 10, 24},                           // column 0 keeps 20
      {"", 400, 284},                         // column 1 keeps 20
      {"F.frameMinExtent(0, 60, 0);", 10, 64}, // column 0 keeps 60
      {"F.frameMovable(1, \"alwaysOff\");", 150, 104},
      {"F.frameMovable(1, \"AlwaysOff\");", 150, 152}, // names are exact
      {"F.borderMovable = \"alwaysOff\";", 150, 104},
   };
   for (const auto& c : cases)
   {
      // The children's MinExtent supplies the limit of 20 in the cases that set no frameMinExtent.
      eval("Screen.add(new GuiFrameSetCtrl(F) { extent = \"304 100\"; columns = \"0 104\";"
           " new GuiControl(A) { MinExtent = \"20 20\"; };"
           " new GuiControl(B) { MinExtent = \"20 20\"; }; });");
      GuiFrameSetCtrl* frames = find<GuiFrameSetCtrl>("F");
      eval(c.setup);
      moveTo(102, 50);
      mouseButton(KEY_BUTTON0, true);
      moveTo(c.dragTo, 50);
      mouseButton(KEY_BUTTON0, false);
      EXPECT_EQ(c.offset, frames->getColumnOffsets()[1]) << c.setup << " " << c.dragTo;
      // The child must follow the border: its cell ends 4 before the second column's offset.
      EXPECT_EQ(c.offset - 4, find("A")->getExtent().x) << c.setup;
      frames->deleteObject();
   }
}

// --- stacks ----------------------------------------------------------------------------------

TEST_F(LayoutTest, VerticalStacksLineUpTheirVisibleChildren)
{
   // Each visible child adds its height and one padding: 20 + 4 + 30 + 4 = 58. From the top the
   // last padding lies below B; from the bottom B starts at 4 and A at 4 + 30 + 4 = 38. Widths are
   // stretched from 10 to the stack's 100.
   struct
   {
      const char* direction;
      const char* first;
      const char* second;
   } cases[] = {
      {"Top to Bottom", "0 0 100 20", "0 24 100 30"},
      // From the bottom: the first child lowest, the padding above each.
      {"Bottom to Top", "0 38 100 20", "0 4 100 30"},
   };
   for (const auto& c : cases)
   {
      eval(std::string("Screen.add(new GuiStackControl(S) { extent = \"100 10\"; Padding = 4;"
                       " VertStacking = \"") + c.direction + "\";"
           " new GuiControl(A) { extent = \"10 20\"; }; new GuiControl(B) { extent = \"10 30\"; }; });");
      EXPECT_EQ("0 0 100 58", boundsOf("S")) << c.direction;
      EXPECT_EQ(c.first, boundsOf("A")) << c.direction;
      EXPECT_EQ(c.second, boundsOf("B")) << c.direction;
      // Hidden children take no room; none at all leaves the minimum.
      eval("B.setVisible(false);");
      // Only A counts now: 20 + 4 = 24.
      EXPECT_EQ("0 0 100 24", boundsOf("S")) << c.direction;
      eval("A.setVisible(false);");
      // With no visible child the height stays at 24 instead of falling to 0.
      EXPECT_EQ("0 0 100 24", boundsOf("S")) << c.direction;
      eval("A.delete(); B.delete(); S.updateStack();");
      EXPECT_EQ("0 0 100 24", boundsOf("S")) << c.direction;
      find("S")->deleteObject();
   }
}

TEST_F(LayoutTest, HorizontalStacksGrowButNeverShrink)
{
   // The needed width is 50 + 2 + 20 + 2 = 74, more than the 30 given, so the stack grows; the
   // children take its height of 40.
   eval("Screen.add(new GuiStackControl(S) { StackingType = \"Horizontal\"; extent = \"30 40\";"
        " Padding = 2; new GuiControl(A) { extent = \"50 10\"; };"
        " new GuiControl(B) { extent = \"20 10\"; }; });");
   EXPECT_EQ("0 0 74 40", boundsOf("S"));
   EXPECT_EQ("52 0 20 40", boundsOf("B"));
   eval("A.delete();");
   // B moves up into the gap, but the stack keeps 74 although 22 would now do.
   EXPECT_EQ("0 0 20 40", boundsOf("B"));
   EXPECT_EQ("0 0 74 40", boundsOf("S"));
   // Dynamic: the longer side is the axis; a square stack stays as it is.
   eval("S.StackingType = \"Dynamic\"; S.resize(0, 0, 40, 40); S.updateStack();");
   // Stacking vertically would have stretched B to the width of 40; its 20 shows that the
   // horizontal layout was kept.
   EXPECT_EQ("0 0 20 40", boundsOf("B"));
}

// --- panes -----------------------------------------------------------------------------------

TEST_F(LayoutTest, APaneHidesItsContentWhileCollapsed)
{
   eval("Screen.add(new GuiPaneControl(P) { extent = \"120 100\";"
        " new GuiControl(Content); });");
   GuiPaneControl* pane = find<GuiPaneControl>("P");
   eval("P.resize(0, 0, 120, 100);"); // places the content under the header
   ASSERT_EQ(20, pane->getHeaderHeight()); // no pictures
   // The content gets what the header leaves: 100 - 20 = 80 high, at the full width.
   EXPECT_EQ("0 20 120 80", boundsOf("Content"));
   // A click on the content never toggles; one on the header does.
   moveTo(50, 60);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(pane->isCollapsed());
   moveTo(50, 5);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_TRUE(pane->isCollapsed());
   // Collapsed, the pane is just as high as its header.
   EXPECT_EQ("0 0 120 20", boundsOf("P"));
   EXPECT_FALSE(find("Content")->isVisible());
   // Resized while collapsed: expanding gives back the height, with the new width.
   eval("P.resize(0, 0, 150, 20); P.setCollapsed(false);");
   // The height of 100 from before the collapse outlives the resize to 20, while the width of 150
   // set in between is taken over.
   EXPECT_EQ("0 0 150 100", boundsOf("P"));
   EXPECT_EQ("0 20 150 80", boundsOf("Content"));
   EXPECT_TRUE(find("Content")->isVisible());
   // Not collapsable: header clicks and the script leave it open.
   eval("P.collapsable = false; P.setCollapsed(true);");
   moveTo(50, 5);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   EXPECT_FALSE(pane->isCollapsed());
}

// --- control arrays ----------------------------------------------------------------------------

TEST_F(LayoutTest, AControlArrayPlacesChildrenInColumnsAndRows)
{
   // A size of -1 takes the remaining width: 300 - 100 = 200. In the second case column 1 starts
   // at 40 + 5 = 45 and rows are 30 + 2 = 32 apart, so the fifth child opens a third row at 64. In
   // the third, columns of width 0 do not advance, so both children start at 100, and their
   // minimum extent keeps them 8 wide.
   struct
   {
      const char* fields;
      S32 children;
      std::vector<std::string> bounds;
   } cases[] = {
      {"colCount = 2; colSizes = \"100 -1\";", 2, {"0 0 100 30", "100 0 200 30"}},
      {"colCount = 2; colSizes = \"40 50\"; colSpacing = 5;", 5,
       {"0 0 40 30", "45 0 50 30", "0 32 40 30", "45 32 50 30", "0 64 40 30"}},
      // Widths missing from colSizes count as 0.
      {"colCount = 3; colSizes = \"100\";", 3, {"0 0 100 30", "100 0 8 30", "100 0 8 30"}},
   };
   for (const auto& c : cases)
   {
      std::string script = "Screen.add(new GuiControlArrayControl(G) { extent = \"300 200\"; " +
                           std::string(c.fields);
      for (S32 i = 0; i < c.children; ++i)
         script += " new GuiControl(K" + std::to_string(i) + ");";
      eval(script + " });");
      // Lays the array out with all its children present, before their bounds are read.
      eval("G.resize(0, 0, 300, 200);");
      for (S32 i = 0; i < c.children; ++i)
         EXPECT_EQ(c.bounds[size_t(i)], boundsOf(("K" + std::to_string(i)).c_str()))
             << c.fields << " child " << i;
      // Deleting the array deletes its children too, which frees the names K0, K1 and so on for
      // the next case.
      find("G")->deleteObject();
   }
}
