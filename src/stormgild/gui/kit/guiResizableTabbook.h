// GuiResizableTabbook: the dialogs' tab book. A row of resizable tab buttons
// along the top (from x 9, y 12), one framed page (a GuiResizableBox) per
// tab below it, and two arrow buttons that scroll the row when the shown
// tabs are wider than the room left of the arrows. Tabs are found by name,
// which is also their label; the selected tab is the one whose button is
// latched, and only its page is visible.
//
// Adding a tab selects it. Removing one moves the last tab into its place
// and, when it was selected, selects the first; its button and page are
// deleted. A hidden tab keeps its place but gets none in the row.
//
// The arrows appear on the first draw; each draw lays the row out from the
// scroll position (right clicks minus left clicks, wrapping at both ends).
#pragma once

#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/buttons/guiTabBarButtons.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiResizableTabbook : public GuiControl
{
public:
   typedef GuiControl Parent;

   struct ResizableTab
   {
      SimObjectPtr<GuiResizableButton> button;
      SimObjectPtr<GuiResizableBox> page;
      std::string name;
      bool shown = true;
   };

   GuiResizableTabbook();
   ~GuiResizableTabbook() override;
   DECLARE_CONOBJECT(GuiResizableTabbook);
   static void registerFields();

   virtual void addTab(const std::string& name, bool closable, bool useFixedTextWidth,
                       F32 fixedTextWidth, bool purple);
   virtual void selectTab(const std::string& name);
   virtual void selectTabByButton(GuiResizableButton* button);

   void addGuiControl(const std::string& name, GuiControl* control);
   GuiResizableBox* getTabPage(const std::string& name) const;
   bool removeTab(const std::string& name);
   bool removeTab(GuiResizableButton* button);
   void hideTab(const std::string& name);
   void showTab(const std::string& name);
   bool removeAllTabs();
   S32 getTabBarWidth() const { return mTabBarWidth; }
   // The x at which the row's first tab button starts (FirstTabX unless set).
   void setFirstTabX(S32 x) { mFirstTabX = x; }
   S32 getFirstTabX() const { return mFirstTabX; }

   const std::vector<ResizableTab>& getTabs() const { return mTabs; }
   GuiScrollTabBarButton* getScrollButton(bool right) const
   {
      return right ? mRightScroll : mLeftScroll;
   }

   void onRemove() override;
   void addObject(SimObject* object) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   static constexpr S32 FirstTabX = 9;
   static constexpr S32 TabRowY = 12;

private:
   ResizableTab* findTab(const std::string& name);
   void selectTab(ResizableTab& tab, bool selected);
   void createScrollButtons();
   GuiScrollTabBarButton* makeScrollButton(StringTableEntry bitmap, S32 x);
   bool rowOverflows();
   S32 firstTabIndex();
   void layOutRow();

   bool mScrollButtonsCreated = false;
   std::vector<ResizableTab> mTabs;
   S32 mTabBarWidth = 0;
   S32 mFirstTabX = FirstTabX;
   SimObjectPtr<GuiScrollTabBarButton> mLeftScroll;
   SimObjectPtr<GuiScrollTabBarButton> mRightScroll;

   StringTableEntry mScrollTabLeftBitmap = nullptr;
   StringTableEntry mScrollTabRightBitmap = nullptr;
   StringTableEntry mScrollTabProfile = nullptr;
   StringTableEntry mCloseButtonProfile = nullptr;
   StringTableEntry mCloseButtonBitmap = nullptr;
   StringTableEntry mTabProfile = nullptr;
   StringTableEntry mTabTextProfile = nullptr;
   StringTableEntry mTabBoxProfile = nullptr;
   StringTableEntry mTextureName = nullptr;
   StringTableEntry mTabBoxHorizDivider = nullptr; // "" after construction
   StringTableEntry mTabLeftBitmap = nullptr;
   StringTableEntry mTabMiddleBitmap = nullptr;
   StringTableEntry mTabRightBitmap = nullptr;
};
} // namespace Thaumarchs
