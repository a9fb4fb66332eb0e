// GuiTextListCtrl: a vertical list of text rows, a grid of one column whose
// rows are the entries. Each row has an id chosen by its owner, a text
// whose tab characters split it into columns drawn at fixed x offsets
// (`columns`; a negative offset hides that column), and an active flag
// that greys it out and keeps it from staying selected. The cells follow
// the font and the widest row, or, for a one-column list with
// fitParentWidth, the width of the scroll control around it. Rows sort by
// any column as text or as numbers; the keyboard moves the selection.
// The rows and their texts are owned by the list. Main thread only.
#pragma once

#include "core/vector.h"
#include "gui/core/guiArrayCtrl.h"

#include <string>
#include <string_view>
#include <vector>

class GuiTextListCtrl : public GuiArrayCtrl
{
public:
   typedef GuiArrayCtrl Parent;

   struct TextRow
   {
      std::string text;
      U32 id = 0;
      bool active = true;
   };

   GuiTextListCtrl();
   DECLARE_CONOBJECT(GuiTextListCtrl);
   static void registerFields();

   void onRemove() override;
   bool onWake() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onCellChosen(const Point2I& cell) override;
   void setSize(const Point2I& size) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

   virtual void setCellSize(const Point2I& size) { mCellSize = size; }
   virtual Point2I getCellSize() const { return mCellSize; }
   virtual void addEntry(U32 id, const char* text);
   // At the index clamped to 0 .. row count.
   virtual void insertEntry(U32 id, const char* text, S32 index);
   virtual void removeEntryByIndex(S32 index);
   // By the column's text, without regard to case / read as numbers. The
   // selected row index stays where it was.
   virtual void sort(U32 column, bool ascending);
   virtual void sortNumerical(U32 column, bool ascending);

   // Index of the first row with the id / whose whole text equals the text
   // (without regard to case); -1 when none.
   S32 findEntryById(U32 id) const;
   S32 findEntryByText(const char* text) const;
   void removeEntry(U32 id);
   // Replaces the text of the row with the id, or adds a row.
   void setEntry(U32 id, const char* text);
   void setEntryActive(U32 id, bool active);
   bool isEntryActive(U32 id) const;
   void clear();
   // Null without a selection.
   const char* getSelectedText() const;
   S32 getSelectedId() const;
   U32 getRowWidth(const TextRow& row);
   U32 rowCount() const { return U32(mList.size()); }
   const TextRow* getRow(S32 index) const;

   // The text of column k: after the k-th tab, up to the next tab.
   static std::string_view columnText(std::string_view text, U32 column);

protected:
   // Selects the row directly, without the selection callbacks.
   void moveSelectionTo(S32 row);
   void scrollParentBy(S32 amount);
   template <class Less>
   void sortRows(U32 column, bool ascending, Less less);

   std::vector<TextRow> mList;
   bool mEnumerate = false;
   bool mResizeCell = true;
   Vector<S32> mColumnOffsets;
   bool mFitParentWidth = true;
   bool mClipColumnText = false;
};
