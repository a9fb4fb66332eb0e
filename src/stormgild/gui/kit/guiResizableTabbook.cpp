/*
 * Builds each tab from a button and a page, keeps the pairs in mTabs, and lays the buttons out
 * again on every draw. Adding, removing and hiding a tab all end in selectTabByButton, which shows
 * one page and latches its button. The row's scroll position is not stored: it is the difference
 * of the two arrows' click counts, which firstTabIndex also corrects. Registering or deleting a
 * part can run scripts that delete other objects, so parts are held by SimObjectPtr and the book
 * checks that it still exists before touching its members.
 */
#include "stormgild/gui/kit/guiResizableTabbook.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <algorithm>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiResizableTabbook);

namespace
{
const Point2I kLabelExtent(500, 100);
const Point2I kCloseExtent(16, 16);
const Point2I kScrollExtent(18, 20);
constexpr S32 kScrollRightGap = 8;
constexpr S32 kScrollY = 10;
const char* const kPurpleBackground = "vexa/client/gui/images/innerbgpurple";

// Hands a field on when it is set; an unset one leaves the control's default.
void handOn(SimObject* object, const char* field, StringTableEntry value)
{
   // Only null counts as unset; an empty string is still written to the control. The field name is
   // interned because the console identifies fields by their StringTable entry.
   if (value)
      object->setDataField(StringTable::insert(field), nullptr, value);
}

// Takes a part out of the book and deletes it. Leaving an awake book puts
// the part to sleep, and its scripts (onSleep, then onRemove) may delete
// the part, the book or anything else: false when the book went.
template <class T> bool removePart(GuiControl* book, SimObjectPtr<T>& part)
{
   SimObjectPtr<GuiControl> keepBook = book;
   if (part)
      book->removeObject(part);
   if (!keepBook)
      return false;
   // The book is tested once more after this, since the deletion can run scripts of its own.
   deleteIfSet(part);
   return keepBook;
}
} // namespace

GuiResizableTabbook::GuiResizableTabbook() : mTabBoxHorizDivider(StringTable::insert("")) {}

GuiResizableTabbook::~GuiResizableTabbook() = default;

void GuiResizableTabbook::registerFields()
{
   Parent::registerFields();
   const std::pair<const char*, U32> fields[] = {
       {"ScrollTabLeftBitmap", Offset(mScrollTabLeftBitmap, GuiResizableTabbook)},
       {"ScrollTabRightBitmap", Offset(mScrollTabRightBitmap, GuiResizableTabbook)},
       {"ScrollTabProfile", Offset(mScrollTabProfile, GuiResizableTabbook)},
       {"CloseButtonProfile", Offset(mCloseButtonProfile, GuiResizableTabbook)},
       {"CloseButtonBitmap", Offset(mCloseButtonBitmap, GuiResizableTabbook)},
       {"TabProfile", Offset(mTabProfile, GuiResizableTabbook)},
       {"TabTextProfile", Offset(mTabTextProfile, GuiResizableTabbook)},
       {"TabBoxProfile", Offset(mTabBoxProfile, GuiResizableTabbook)},
       {"texturename", Offset(mTextureName, GuiResizableTabbook)},
       {"TabBoxHorizDivider", Offset(mTabBoxHorizDivider, GuiResizableTabbook)},
       {"TabLeftBitmap", Offset(mTabLeftBitmap, GuiResizableTabbook)},
       {"TabMiddleBitmap", Offset(mTabMiddleBitmap, GuiResizableTabbook)},
       {"TabRightBitmap", Offset(mTabRightBitmap, GuiResizableTabbook)},
   };
   // The profile fields are registered as file names too: their members hold plain string table
   // entries, which handOn later passes to the parts by field name.
   for (const auto& [name, offset] : fields)
      addField(name, TypeFilename, offset);
}

// --- tabs ----------------------------------------------------------------------------------------

// Registering and adding each part runs scripts that may delete the parts
// or the book: a part that is gone is left out, a book that is gone stops.
void GuiResizableTabbook::addTab(const std::string& name, bool closable, bool useFixedTextWidth,
                                 F32 fixedTextWidth, bool purple)
{
   // Goes null when the book is deleted, so it can be tested after each call that may run scripts,
   // where using this would not be valid.
   SimObjectPtr<GuiResizableTabbook> self = this;
   ResizableTab tab;
   tab.name = name;
   auto* button = new GuiResizableButton(useFixedTextWidth, fixedTextWidth);
   handOn(button, "profile", mTabProfile);
   handOn(button, "LeftImage", mTabLeftBitmap);
   handOn(button, "MiddleImage", mTabMiddleBitmap);
   handOn(button, "RightImage", mTabRightBitmap);
   handOn(button, "Pressable", StringTable::insert("true"));
   button->setOwner(this);
   tab.button = button; // its onAdd script may delete it
   if (!button->registerObject())
   {
      delete button;
      return;
   }
   // The button is not yet a child of the book, so it does not go with it and has to be deleted
   // here.
   if (!self)
   {
      deleteIfSet(tab.button);
      return;
   }

   auto* label = new GuiMLTextCtrl;
   label->setText(name.c_str(), U32(name.size()));
   handOn(label, "profile", mTabTextProfile);
   label->setExtent(kLabelExtent);
   // The label joins the button before the button joins the book. With the button gone nothing has
   // taken the label over, so it is deleted directly.
   if (tab.button)
      adoptChild<GuiMLTextCtrl>(tab.button, label);
   else
      delete label;
   if (self && tab.button)
      addObject(tab.button);
   if (self && closable && tab.button)
   {
      auto* close = new GuiCloseTabButton;
      handOn(close, "profile", mCloseButtonProfile);
      close->setExtent(kCloseExtent);
      handOn(close, "bitmap", mCloseButtonBitmap);
      adoptChild<GuiCloseTabButton>(tab.button, close);
   }
   if (!self)
      return;

   auto* page = new GuiResizableBox;
   handOn(page, "profile", mTabBoxProfile);
   handOn(page, "texturename", mTextureName);
   handOn(page, "Background", StringTable::insert(purple ? kPurpleBackground : ""));
   if (isSet(mTabBoxHorizDivider))
      handOn(page, "HorizDividerLine", mTabBoxHorizDivider);
   // Measured only now, after the scripts above have run. In a 400 by 300 book with a button 24
   // high, the page starts at y 24 and is 400 by 276.
   const S32 buttonHeight = tab.button ? tab.button->getExtent().y : 0;
   page->storePosition(Point2I(0, buttonHeight));
   page->setExtent(Point2I(mBounds.extent.x, mBounds.extent.y - buttonHeight));
   // The tab is still a local, so storing the page in it is valid even if adoptChild's scripts
   // deleted the book.
   tab.page = adoptChild(this, page);
   if (!self)
      return;
   if (!tab.button)
   {
      // Its scripts deleted the button: a tab nobody can select or close
      // is not kept.
      deleteIfSet(tab.page);
      return;
   }
   // The tab enters the list only once all its parts exist, so lookups by name cannot find it half
   // built while the scripts above run.
   mTabs.push_back(tab);
   selectTabByButton(mTabs.back().button);
}

GuiResizableTabbook::ResizableTab* GuiResizableTabbook::findTab(const std::string& name)
{
   // addTab does not refuse a name already in use; of two tabs with the same name, this finds the
   // one earlier in the list.
   for (ResizableTab& tab : mTabs)
      if (tab.name == name)
         return &tab;
   return nullptr;
}

void GuiResizableTabbook::selectTab(ResizableTab& tab, bool selected)
{
   // Either pointer may have gone null since the tab was added, so the page and the button are
   // handled independently.
   if (tab.page)
      tab.page->setVisible(selected);
   if (tab.button)
      tab.button->setPressed(selected);
}

void GuiResizableTabbook::selectTab(const std::string& name)
{
   // An unknown name leaves the selection as it is. A known tab whose button has gone passes null,
   // which selects the first tab.
   if (ResizableTab* tab = findTab(name))
      selectTabByButton(tab->button);
}

void GuiResizableTabbook::selectTabByButton(GuiResizableButton* button)
{
   bool matched = false;
   for (ResizableTab& tab : mTabs)
   {
      // The null test matters because a tab whose button was deleted also holds null and would
      // otherwise match. Once one tab has matched, the rest are deselected.
      const bool selected = !matched && button && tab.button == button;
      matched = matched || selected;
      selectTab(tab, selected);
   }
   // Null or a button from elsewhere falls back to the first tab; removeTab relies on this by
   // passing nullptr.
   if (!matched && !mTabs.empty())
      selectTab(mTabs.front(), true);
}

void GuiResizableTabbook::addGuiControl(const std::string& name, GuiControl* control)
{
   ResizableTab* tab = findTab(name);
   // If the tab or its page is missing, the control is left where it was.
   if (tab && tab->page && control)
      tab->page->addObject(control);
}

GuiResizableBox* GuiResizableTabbook::getTabPage(const std::string& name) const
{
   for (const ResizableTab& tab : mTabs)
      if (tab.name == name)
         return tab.page;
   return nullptr;
}

bool GuiResizableTabbook::removeTab(const std::string& name)
{
   ResizableTab* tab = findTab(name);
   // A tab whose button has gone passes null here, which the overload below refuses, so the result
   // is false.
   return tab && removeTab(tab->button);
}

// The tab leaves the book and the last tab takes its place; its button and
// page are taken out and deleted, so a removed tab leaves nothing behind.
// The parts' scripts may delete the other part or the book: the tab has
// left the list before the first of them runs, and the book stops when it
// is gone.
bool GuiResizableTabbook::removeTab(GuiResizableButton* button)
{
   auto it = std::find_if(mTabs.begin(), mTabs.end(),
                          [&](const ResizableTab& tab) { return button && tab.button == button; });
   if (it == mTabs.end())
      return false;
   // The latch and both parts are read before the slot is overwritten. Removing B from A, B, C, D
   // leaves A, D, C.
   const bool wasSelected = button->isPressed();
   SimObjectPtr<GuiResizableButton> heldButton = button;
   SimObjectPtr<GuiResizableBox> page = it->page;
   *it = mTabs.back();
   mTabs.pop_back();
   // The order of the tests counts: once a removal reports the book gone, neither the page nor the
   // selection is touched, and the return below uses no member.
   if (removePart(this, heldButton) && removePart(this, page) && wasSelected)
      selectTabByButton(nullptr);
   return true;
}

void GuiResizableTabbook::hideTab(const std::string& name)
{
   ResizableTab* tab = findTab(name);
   if (!tab)
      return;
   tab->shown = false;
   // Hiding any tab, even one that was not selected, moves the selection to the first tab still
   // shown. When none is left, the selection and the scroll position stay as they are.
   auto shown = std::find_if(mTabs.begin(), mTabs.end(),
                             [](const ResizableTab& candidate) { return candidate.shown; });
   if (shown == mTabs.end())
      return;
   selectTabByButton(shown->button);
   // Equal click counts put the scroll position back at index 0.
   for (GuiScrollTabBarButton* scroll : {mLeftScroll.getObject(), mRightScroll.getObject()})
      if (scroll)
         scroll->mClickCount = 0;
}

void GuiResizableTabbook::showTab(const std::string& name)
{
   // Only the flag changes: the selection stays, and the button returns to the row when the next
   // draw lays it out.
   if (ResizableTab* tab = findTab(name))
      tab->shown = true;
}

bool GuiResizableTabbook::removeAllTabs()
{
   if (mTabs.empty())
      return false;
   std::vector<ResizableTab> tabs;
   // The list is moved into a local first, so scripts run by the deletions see a book without
   // tabs, and the loop does not depend on the book's own vector.
   tabs.swap(mTabs);
   for (ResizableTab& tab : tabs)
      deleteParts(tab.button, tab.page);
   return true;
}

void GuiResizableTabbook::onRemove()
{
   // Tabs and arrows are deleted before the parent's removal runs. mScrollButtonsCreated stays
   // set, so a later draw makes no new arrows.
   removeAllTabs();
   deleteParts(mLeftScroll, mRightScroll);
   Parent::onRemove();
}

void GuiResizableTabbook::addObject(SimObject* object)
{
   // The flag tells addTabBookChild whether the child is a tab button; a null object or another
   // class gives false.
   addTabBookChild(*this, object, dynamic_cast<GuiResizableButton*>(object) != nullptr);
}

// --- the tab row ---------------------------------------------------------------------------------

GuiScrollTabBarButton* GuiResizableTabbook::makeScrollButton(StringTableEntry bitmap, S32 x)
{
   auto* button = new GuiScrollTabBarButton;
   handOn(button, "profile", mScrollTabProfile);
   button->setExtent(kScrollExtent);
   // Starts hidden; layOutRow shows both arrows only when the row overflows.
   button->setVisible(false);
   handOn(button, "bitmap", bitmap);
   button->storePosition(Point2I(x, kScrollY));
   return adoptChild(this, button);
}

void GuiResizableTabbook::createScrollButtons()
{
   if (mScrollButtonsCreated)
      return;
   // Set before the arrows are made, so a call that comes back here from their scripts cannot
   // create a second pair.
   mScrollButtonsCreated = true;
   SimObjectPtr<GuiResizableTabbook> self = this; // the arrows' scripts may delete the book
   // The positions come from the width at this moment. At 400 the left arrow is at 356 and the
   // right one at 374, ending 8 short of the edge.
   const S32 width = mBounds.extent.x;
   GuiScrollTabBarButton* left =
       makeScrollButton(mScrollTabLeftBitmap, width - 2 * kScrollExtent.x - kScrollRightGap);
   // mLeftScroll belongs to the book, so it may be written only after this test.
   if (!self)
      return;
   mLeftScroll = left;
   GuiScrollTabBarButton* right =
       makeScrollButton(mScrollTabRightBitmap, width - kScrollExtent.x - kScrollRightGap);
   if (self)
      mRightScroll = right;
}

// The room of the row: up to the left arrow.
bool GuiResizableTabbook::rowOverflows()
{
   createScrollButtons();
   S32 width = 0;
   // Counts every shown tab, including those scrolled out of the row, so the arrows do not vanish
   // while scrolling. Four buttons of 90 make 360, which overflows a left arrow at 356.
   for (const ResizableTab& tab : mTabs)
      if (tab.shown && tab.button)
         width += tab.button->getExtent().x;
   return mLeftScroll && width > mLeftScroll->getPosition().x;
}

// Scrolling left from the first tab wraps to the last, right past the last
// to the first.
S32 GuiResizableTabbook::firstTabIndex()
{
   if (!mLeftScroll || !mRightScroll)
      return 0;
   const S32 count = S32(mTabs.size());
   const S32 first = mRightScroll->mClickCount - mLeftScroll->mClickCount;
   // With 5 tabs, one left click from the start gives -1; the counts become 0 and 4 and the last
   // tab leads. Rewriting them lets the next click go on from there.
   if (first < 0)
   {
      mLeftScroll->mClickCount = 0;
      mRightScroll->mClickCount = count - 1;
      return count - 1;
   }
   // With 5 tabs, a fifth right click gives 5 and returns to 0. The index covers hidden tabs too,
   // so a click can land on one that takes no room.
   if (first >= count)
   {
      mLeftScroll->mClickCount = mRightScroll->mClickCount = 0;
      return 0;
   }
   return first;
}

void GuiResizableTabbook::layOutRow()
{
   const bool overflow = rowOverflows();
   for (GuiScrollTabBarButton* scroll : {mLeftScroll.getObject(), mRightScroll.getObject()})
      if (scroll)
         scroll->setVisible(overflow);
   const S32 first = firstTabIndex();
   mTabBarWidth = 0;
   // Hides every button first, since the loop below starts at the scroll position and never
   // reaches the tabs before it.
   for (ResizableTab& tab : mTabs)
      if (tab.button)
         tab.button->setVisible(false);
   const S32 room = mLeftScroll ? mLeftScroll->getPosition().x : 0;
   S32 x = mFirstTabX;
   // In an empty book firstTabIndex can return -1, which the clamp keeps out of the unsigned
   // index.
   for (size_t i = size_t(std::max(first, 0)); i < mTabs.size(); ++i)
   {
      GuiResizableButton* button = mTabs[i].button;
      if (!mTabs[i].shown || !button)
         continue;
      button->setPosition(Point2I(x, TabRowY));
      x += button->getExtent().x;
      mTabBarWidth += button->getExtent().x;
      // With buttons of 90 and room 356 the totals run 90, 180, 270, 360, so the fourth is hidden.
      // Its width still counts, so no later button slips in after it. Without a left arrow the
      // room is 0 and no button shows.
      button->setVisible(mTabBarWidth < room);
   }
}

void GuiResizableTabbook::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiResizableTabbook> self = this;
   Parent::onRender(offset, updateRect);
   if (self)
      createScrollButtons();
   if (!self)
      return;
   // Must come before drawChildren, which then draws the buttons at the places just set.
   layOutRow();
   drawChildren(offset, updateRect);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiResizableTabbook, addTab, void, 3, 4, "")
{
   // Closable needs a nonzero number: atoi reads the word true as 0. Tabs added from script get
   // the purple background and no fixed text width.
   object->addTab(argv[2], argc > 3 && std::atoi(argv[3]) != 0, false, 0.0f, true);
}

ConsoleMethod(GuiResizableTabbook, removeTab, bool, 3, 3, "")
{
   return object->removeTab(std::string(argv[2]));
}

ConsoleMethod(GuiResizableTabbook, selectTab, void, 3, 3, "")
{
   object->selectTab(std::string(argv[2]));
}

ConsoleMethod(GuiResizableTabbook, showTab, void, 3, 3, "")
{
   object->showTab(argv[2]);
}

ConsoleMethod(GuiResizableTabbook, hideTab, void, 3, 3, "")
{
   object->hideTab(argv[2]);
}

ConsoleMethod(GuiResizableTabbook, addGuiControl, void, 4, 4, "")
{
   GuiControl* control = nullptr;
   // An id or name that does not resolve to a GuiControl is ignored.
   if (Sim::findObject(argv[3], control))
      object->addGuiControl(argv[2], control);
}

ConsoleMethod(GuiResizableTabbook, getTabBarWidth, S32, 2, 2, "")
{
   // The total from the latest layout, counted from the scroll position and including buttons that
   // did not fit; 0 before the first draw.
   return object->getTabBarWidth();
}
} // namespace Thaumarchs
