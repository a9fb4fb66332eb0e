// GuiBitmapTabbook: a tab book whose tabs are picture buttons (callback
// bitmap buttons that select their tab when clicked) over hidden framed
// pages. Tabs are found by name (several may share one); the selected tab
// is the first whose page is visible, and its button is latched. The chat
// windows, the online window and the item category panes build on it.
//
// The buttons stand in one row from the row origin, each after its tab's
// gap; the pages fill the book below the tallest visible button. The row
// is laid out when a tab is added, a tab's visibility changes and the book
// is resized. selectNext / selectPrevious step through the tabs, wrapping
// at the ends and skipping tabs whose button is hidden; with every button
// hidden they stop after one full turn and leave the selection alone.
#pragma once

#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiBitmapTabbook : public GuiControl
{
public:
   typedef GuiControl Parent;

   struct BitmapTab
   {
      std::string name;
      SimObjectPtr<GuiCallbackBitmapButton> button;
      SimObjectPtr<GuiResizableBox> page;
      S32 gap = 0; // room before the button in the row
   };

   DECLARE_CONOBJECT(GuiBitmapTabbook);

   virtual void selectTab(const std::string& name);
   virtual void selectTabByButton(GuiCallbackBitmapButton* button);

   void addTab(const std::string& name, const char* bitmapName, const Point2I& buttonExtent);
   void addControlToTab(const std::string& name, GuiControl* control);
   BitmapTab* getSelectedTab();
   S32 getSelectedIndex() const;
   void setTabVisible(const std::string& name, bool visible);
   void setTabTooltip(const std::string& name, const std::string& text);
   void layoutTabs();
   void selectNext() { step(+1); }
   void selectPrevious() { step(-1); }
   void clearTabs();

   std::vector<BitmapTab>& getTabs() { return mTabs; }
   Point2I mTabRowOrigin{0, 0};

   void onRemove() override;
   void addObject(SimObject* object) override;
   void setExtent(const Point2I& extent) override;

private:
   BitmapTab* findTab(const std::string& name);
   // The index of the first tab whose button is latched, or -1.
   S32 pressedIndex() const;
   void step(S32 direction);
   void skipHiddenTabs(S32 direction);

   std::vector<BitmapTab> mTabs;
};
} // namespace Thaumarchs
