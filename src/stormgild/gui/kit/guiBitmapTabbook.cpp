/*
 * Keeps a row of picture buttons and their pages in mTabs, in the order they were added. The
 * selection has no field of its own: it is read back from page visibility or from the latched
 * button, and selectTab sets both. Clicks and stepping go through selectTabByButton, which ends in
 * selectTab. Scripts may delete the book or its parts during many of these calls, so loops go by
 * index and test the safe pointers again after such a call.
 */
#include "stormgild/gui/kit/guiBitmapTabbook.h"

#include "core/stringTable.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiBitmapTabbook);

namespace
{
// Field names must come from the string table, so the name is interned first.
void setField(SimObject* object, const char* field, const char* value)
{
   object->setDataField(StringTable::insert(field), nullptr, value);
}
} // namespace

// --- tabs ----------------------------------------------------------------------------------------

// Registering and adding each part runs scripts that may delete the parts
// or the book: a part that is gone is left out, a book that is gone stops.
void GuiBitmapTabbook::addTab(const std::string& name, const char* bitmapName,
                              const Point2I& buttonExtent)
{
   SimObjectPtr<GuiBitmapTabbook> self = this;
   BitmapTab tab;
   tab.name = name;
   auto* page = new GuiResizableBox;
   setField(page, "profile", "GuiStartupProgressProfile");
   setField(page, "Background", "vexa/client/gui/images/innerbg");
   page->setVisible(false);
   tab.page = adoptChild(this, page);
   if (!self)
      return;

   auto* button = new GuiCallbackBitmapButton;
   // The button passes itself as the argument, which is how selectTabByButton finds its tab.
   button->bindCallbackWithArg(this, &GuiBitmapTabbook::selectTabByButton, button);
   setField(button, "bitmap", bitmapName ? bitmapName : "");
   button->setExtent(buttonExtent);
   tab.button = adoptChild(this, button);
   if (!self)
      return;

   // The tab is stored even when its button or page was left out, so users of mTabs must test both
   // for null.
   mTabs.push_back(tab);
   // The first tab selects itself, so a book with tabs starts with one chosen.
   if (mTabs.size() == 1)
      selectTab(std::string(name));
   if (self)
      layoutTabs();
}

// Gives the first tab of that name. The pointer goes into mTabs, so adding or clearing tabs makes
// it invalid.
GuiBitmapTabbook::BitmapTab* GuiBitmapTabbook::findTab(const std::string& name)
{
   for (BitmapTab& tab : mTabs)
      if (tab.name == name)
         return &tab;
   return nullptr;
}

// Adding wakes the control, whose scripts may delete it or the book.
void GuiBitmapTabbook::addControlToTab(const std::string& name, GuiControl* control)
{
   SimObjectPtr<GuiBitmapTabbook> self = this;
   SimObjectPtr<GuiControl> held = control;
   for (size_t i = 0; self && held && i < mTabs.size(); ++i)
      if (mTabs[i].name == name && mTabs[i].page)
         mTabs[i].page->addObject(held);
}

GuiBitmapTabbook::BitmapTab* GuiBitmapTabbook::getSelectedTab()
{
   const S32 index = getSelectedIndex();
   return index < 0 ? nullptr : &mTabs[size_t(index)];
}

// Goes by the page, whereas pressedIndex goes by the button; a tab whose page is gone is never
// reported here.
S32 GuiBitmapTabbook::getSelectedIndex() const
{
   for (size_t i = 0; i < mTabs.size(); ++i)
      if (mTabs[i].page && mTabs[i].page->isVisible())
         return S32(i);
   return -1;
}

// Switches the page along with the button, so it can change what getSelectedIndex returns; the
// latches stay as they were. Of several tabs sharing a name, only the first is changed.
void GuiBitmapTabbook::setTabVisible(const std::string& name, bool visible)
{
   if (BitmapTab* tab = findTab(name))
   {
      if (tab->button)
         tab->button->setVisible(visible);
      if (tab->page)
         tab->page->setVisible(visible);
   }
   layoutTabs();
}

void GuiBitmapTabbook::setTabTooltip(const std::string& name, const std::string& text)
{
   BitmapTab* tab = findTab(name);
   if (tab && tab->button)
      tab->button->setTooltip(text);
}

// --- selection -----------------------------------------------------------------------------------

// Stopping the selected tab's animation deletes it, and its onRemove script
// may delete the book: the walk stops then.
void GuiBitmapTabbook::selectTab(const std::string& name)
{
   SimObjectPtr<GuiBitmapTabbook> self = this;
   for (size_t i = 0; self && i < mTabs.size(); ++i)
   {
      // Tabs that share the name are all latched and shown together.
      const bool selected = mTabs[i].name == name;
      if (GuiCallbackBitmapButton* button = mTabs[i].button)
      {
         button->setPressed(selected);
         if (selected)
            button->stopAnimation();
      }
      // Stopping the animation may have run a script that emptied the book, so the index is
      // checked again before the page is touched.
      if (self && i < mTabs.size() && mTabs[i].page)
         mTabs[i].page->setVisible(selected);
   }
}

void GuiBitmapTabbook::selectTabByButton(GuiCallbackBitmapButton* button)
{
   for (size_t i = 0; i < mTabs.size(); ++i)
      if (button && mTabs[i].button == button)
      {
         // A click on the tab already selected does nothing, so its animation is not stopped
         // either.
         if (S32(i) != getSelectedIndex())
            selectTab(std::string(mTabs[i].name)); // a copy: the name is compared while set
         return;
      }
}

S32 GuiBitmapTabbook::pressedIndex() const
{
   for (size_t i = 0; i < mTabs.size(); ++i)
      if (mTabs[i].button && mTabs[i].button->isPressed())
         return S32(i);
   return -1;
}

void GuiBitmapTabbook::step(S32 direction)
{
   const S32 current = pressedIndex();
   if (current < 0)
      return;
   const S32 count = S32(mTabs.size());
   // Adding count keeps the sum from going negative: stepping back from tab 0 of 3 gives (0 - 1 +
   // 3) % 3 = 2.
   const S32 next = (current + direction + count) % count;
   SimObjectPtr<GuiBitmapTabbook> self = this;
   // Selects the neighbour even when its button is hidden; skipHiddenTabs then moves on from there
   // in the same direction.
   selectTabByButton(mTabs[size_t(next)].button);
   if (self)
      skipHiddenTabs(direction);
}

// From the latched tab, when its button is hidden, on to the next tab with
// a visible button, wrapping; after one full turn without one, nothing.
void GuiBitmapTabbook::skipHiddenTabs(S32 direction)
{
   const S32 current = pressedIndex();
   if (current < 0 || !mTabs[size_t(current)].button ||
       mTabs[size_t(current)].button->isVisible())
      return;
   const S32 count = S32(mTabs.size());
   for (S32 stepCount = 1; stepCount < count; ++stepCount)
   {
      // The second modulo is needed because a remainder can be negative: from tab 0 of 3, two
      // steps back give -2, then -2 + 3 = 1.
      const BitmapTab& tab = mTabs[size_t(((current + direction * stepCount) % count + count) % count)];
      if (tab.button && tab.button->isVisible())
      {
         selectTab(std::string(tab.name));
         return;
      }
   }
}

// --- layout and life -----------------------------------------------------------------------------

void GuiBitmapTabbook::layoutTabs()
{
   // The tallest visible button must be known before any page is placed, hence two passes over the
   // tabs.
   S32 height = 0;
   for (const BitmapTab& tab : mTabs)
      if (tab.button && tab.button->isVisible())
         height = std::max(height, tab.button->getExtent().y);
   Point2I at = mTabRowOrigin;
   for (BitmapTab& tab : mTabs)
   {
      // A hidden button takes neither width nor gap, and its page keeps its old bounds until a
      // layout finds the button visible.
      if (!tab.button || !tab.button->isVisible())
         continue;
      // With gaps 0 and 4 and a first button 80 wide, the buttons stand at x 0 and 84 from the
      // origin.
      at.x += tab.gap;
      tab.button->setPosition(at);
      at.x += tab.button->getExtent().x;
      if (tab.page)
      {
         // In a book 300 high with a tallest button of 24, the page gets height 276 and starts at
         // y 24.
         tab.page->setExtent(Point2I(mBounds.extent.x, mBounds.extent.y - height));
         tab.page->setPosition(Point2I(0, height));
      }
   }
}

void GuiBitmapTabbook::clearTabs()
{
   std::vector<BitmapTab> tabs;
   // Emptying mTabs first means a script run by the deletions finds a book without tabs and cannot
   // disturb this loop.
   tabs.swap(mTabs);
   for (BitmapTab& tab : tabs)
   {
      if (tab.button)
         tab.button->deleteObject();
      if (tab.page)
         tab.page->deleteObject();
   }
}

void GuiBitmapTabbook::onRemove()
{
   // The parts are deleted while the book is still whole, before the parent's removal.
   clearTabs();
   Parent::onRemove();
}

void GuiBitmapTabbook::addObject(SimObject* object)
{
   // The child's class alone marks it as a tab button, whoever adds it.
   addTabBookChild(*this, object, dynamic_cast<GuiCallbackBitmapButton*>(object) != nullptr);
}

void GuiBitmapTabbook::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   // Runs after the parent's call because the pages are sized from the new bounds.
   layoutTabs();
}

// The counts include the method name and the object, so scripts pass no arguments of their own.
ConsoleMethod(GuiBitmapTabbook, selectNext, void, 2, 2, "")
{
   object->selectNext();
}

ConsoleMethod(GuiBitmapTabbook, selectPrevious, void, 2, 2, "")
{
   object->selectPrevious();
}
} // namespace Thaumarchs
