// GuiPopUpMenuCtrl: the drop-down selector. A caption in a bordered box with
// a button area at its right end; a click, or Return, opens a list of its
// entries in a scroll control on a full-screen transparent dialog layer
// (layer 99): below the control when there is room, else above it in
// reverse order, or clipped to the screen with a scroll bar. Choosing a row
// or pressing outside closes the list and reports the choice ("onSelect"
// with the id and text, or "onCancel"). Entries carry an id and an
// optional colour scheme.
//
// The list (GuiPopUpTextListCtrl), its scroll control and the catching
// layer (GuiPopUpBackgroundCtrl) are made for each opening and deleted at
// each closing. mSelectedIndex always indexes mEntries; a list opened in
// reverse shows entry count - 1 - row at each row, and mReverseBase says so
// until the next opening. Main thread only.
#pragma once

#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

#include <vector>

class GuiPopUpMenuCtrl;
class GuiScrollCtrl;

// The open list: choosing a row closes the menu instead of raising the
// list's own callbacks.
class GuiPopUpTextListCtrl : public GuiTextListCtrl
{
public:
   typedef GuiTextListCtrl Parent;
   explicit GuiPopUpTextListCtrl(GuiPopUpMenuCtrl* owner = nullptr) : mOwner(owner) {}

   void onMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onCellChosen(const Point2I& cell) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   SimObjectPtr<GuiPopUpMenuCtrl> mOwner;
};

// The layer under the open list: a press on it cancels.
class GuiPopUpBackgroundCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   GuiPopUpBackgroundCtrl(GuiPopUpMenuCtrl* owner = nullptr, GuiPopUpTextListCtrl* list = nullptr)
       : mOwner(owner), mList(list)
   {
   }
   void onMouseDown(const GuiEventInfo& event) override;

private:
   SimObjectPtr<GuiPopUpMenuCtrl> mOwner;
   SimObjectPtr<GuiPopUpTextListCtrl> mList;
};

class GuiPopUpMenuCtrl : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;

   // Bytes of an entry's text, terminator included.
   static constexpr U32 EntryTextSize = 256;

   struct MenuEntry
   {
      char text[EntryTextSize];
      S32 id;
      U16 ascii;  // the character after the text's first "~", 0 when none
      U16 scheme; // 0 for none
   };
   struct MenuColourScheme
   {
      U32 id; // never 0
      ColorI fontColor;
      ColorI fontColorHL;
      ColorI fontColorSEL;
   };

   GuiPopUpMenuCtrl();
   ~GuiPopUpMenuCtrl() override;
   DECLARE_CONOBJECT(GuiPopUpMenuCtrl);
   static void registerFields();

   bool onAdd() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onSleep() override;
   void onMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   // Opens the list.
   void onAction() override;

   virtual void buildPopUp();
   // A subclass's hook for rows added while the list is open.
   virtual void onEntryAddedWhileOpen() {}
   virtual void closeList();
   // Chooses the first entry with the id; an unknown id cancels the choice.
   virtual void setSelected(S32 id);

   void appendEntry(const char* text, S32 id, U32 scheme);
   void addScheme(U32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL);
   // The entry's colour for its state; false when no entry has the id.
   bool entryColor(ColorI& color, S32 id, bool selected, bool mouseOver) const;
   void fillListReversed();
   // The id of the chosen entry, 0 when none.
   S32 getSelected() const;
   // "" when no entry has the id.
   const char* getTextById(S32 id) const;
   // The id of the first entry with exactly the text, -1 when none.
   S32 findText(const char* text) const;
   void clear();
   // By text, without regard to case.
   void sort();
   void setEnumContent(const char* className, const char* fieldName);
   void setReplaceText(bool replace) { mReplaceText = replace; }

   U32 getEntryCount() const { return U32(mEntries.size()); }
   const MenuEntry& getEntry(U32 index) const { return mEntries[index]; }
   S32 getSelectedIndex() const { return mSelectedIndex; }
   S32 getReverseBase() const { return mReverseBase; }
   bool isPopupOpen() const { return mPopupOpen; }
   GuiPopUpTextListCtrl* getOpenList() const { return mOpenList; }
   GuiScrollCtrl* getListScroll() const;

protected:
   // The list row that shows an entry, and back.
   S32 rowOfEntry(S32 index) const;
   S32 entryOfRow(S32 row) const;
   // Reports the choice (or its absence) and runs Command.
   void reportChoice();
   // Places the scroll control for the opening; false when there is no canvas.
   bool placeList(S32& width, S32 widest, bool& scrollToChoice);
   void destroyPopUp();

   SimObjectPtr<GuiPopUpTextListCtrl> mOpenList;
   SimObjectPtr<GuiScrollCtrl> mListScroll;
   SimObjectPtr<GuiPopUpBackgroundCtrl> mBackground;
   std::vector<MenuEntry> mEntries;
   std::vector<MenuColourScheme> mSchemes;
   S32 mSelectedIndex = -1;
   S32 mMaxPopupHeight = 200;
   S32 mReverseBase = 0;
   bool mPopupOpen = false;
   bool mReplaceText = false;
};

// A pop-up of the class names of every GUI control class, for editors.
class GuiControlListPopUp : public GuiPopUpMenuCtrl
{
public:
   typedef GuiPopUpMenuCtrl Parent;
   DECLARE_CONOBJECT(GuiControlListPopUp);
   bool onAdd() override;
};
