// GuiMenuBar: a bar of pull-down menus built and driven by script. Scripts
// add menus and items (accelerator keys, check marks in groups, pictures
// from the profile's bitmap array, one level of submenus) and hear
// "onMenuSelect", "onMenuItemSelect", "onSubmenuSelect" and
// "onMouseInMenu". An open menu is a text list (GuiMenuTextListCtrl) in a
// frame, pushed on the canvas inside a full-screen catcher
// (GuiMenuBackgroundCtrl) that closes it on a click elsewhere; a submenu
// opens beside its item the same way (GuiSubmenuBackgroundCtrl).
//
// Menus and items are found by a script argument: one starting with a digit
// is an id, any other a text compared without regard to case; the first
// match wins. So texts may not start with a digit.
//
// Every callback may change the menus or delete the bar: after each one the
// bar checks that it and what it holds still exist. Main thread only.
#pragma once

#include "gui/controls/guiTextListCtrl.h"
#include "gui/core/guiTickCtrl.h"

#include <memory>
#include <string>
#include <vector>

class GuiMenuBar;

// An open menu's rows: chosen by a press or release on a row, return or
// escape; a hovered row of a main menu opens its submenu.
class GuiMenuTextListCtrl : public GuiTextListCtrl
{
public:
   typedef GuiTextListCtrl Parent;
   DECLARE_CONOBJECT(GuiMenuTextListCtrl);
   GuiMenuTextListCtrl(GuiMenuBar* bar = nullptr, bool submenu = false);

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onCellHovered(const Point2I& cell) override;
   void onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;
   // The grid keeps the cell size the bar gives it.
   void setSize(const Point2I& size) override;

   bool isSubmenu() const { return mSubmenu; }
   void setColumnOffsets(S32 picture, S32 text, S32 accelerator);

private:
   void chooseRowAt(const Point2I& screenPoint);
   void close();

   SimObjectPtr<GuiMenuBar> mMenuBar;
   bool mSubmenu = false;
};

// The full-screen layer under an open menu: a press on it closes the menu
// choosing nothing; moving over another menu of the bar switches to it.
class GuiMenuBackgroundCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiMenuBackgroundCtrl);
   GuiMenuBackgroundCtrl(GuiMenuBar* bar = nullptr, GuiMenuTextListCtrl* list = nullptr);

   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   // The catcher is invisible: it shares the bar's profile, whose fill would
   // otherwise cover the whole canvas; only its frame and list are drawn.
   void onRender(Point2I offset, const RectI& updateRect) override;

protected:
   SimObjectPtr<GuiMenuBar> mMenuBar;
   SimObjectPtr<GuiMenuTextListCtrl> mTextList;
};

// A submenu's layer counts as under the mouse only where its frame is, so
// the main menu's list stays usable beside it.
class GuiSubmenuBackgroundCtrl : public GuiMenuBackgroundCtrl
{
public:
   typedef GuiMenuBackgroundCtrl Parent;
   DECLARE_CONOBJECT(GuiSubmenuBackgroundCtrl);
   using GuiMenuBackgroundCtrl::GuiMenuBackgroundCtrl;
   bool pointInControl(const Point2I& point) override;
};

class GuiMenuBar : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiMenuBar);
   static void registerFields();

   struct Item
   {
      std::string text;
      S32 id = 0;
      std::string accelerator; // "" for none
      S32 acceleratorIndex = 0; // 0: none
      bool enabled = true;      // false for a separator ("-...")
      bool visible = true;
      S32 bitmapIndex = -1;
      S32 checkGroup = -1;
      bool isSubmenu = false;
      std::vector<std::unique_ptr<Item>> submenuItems;
   };
   struct Menu
   {
      std::string text;
      S32 id = 0;
      RectI bounds; // in bar coordinates
      bool visible = true;
      S32 bitmapIndex = -1;
      bool drawBitmapOnly = false;
      bool drawBorder = true;
      std::vector<std::unique_ptr<Item>> items;
   };

   GuiMenuBar();
   ~GuiMenuBar() override;

   // --- the script interface (errors reported as the methods name them) ---
   void clearMenus();
   void addMenu(const char* text, S32 id);
   Menu* findMenu(const char* key) const;
   static Item* findItem(const std::vector<std::unique_ptr<Item>>& items, const char* key,
                         bool byId);
   Item* findMenuItem(Menu* menu, const char* key) const;
   Item* addMenuItem(Menu* menu, const char* text, S32 id, const char* accelerator, S32 checkGroup);
   Item* addSubmenuItem(Item* item, const char* text, S32 id, const char* accelerator,
                        S32 checkGroup);
   void removeMenuItem(Menu* menu, Item* item);
   void clearMenuItems(Menu* menu);
   void clearSubmenuItems(Item* item);
   // Checks the item (unchecking the checked one of its group among the
   // sibling items) or unchecks it.
   void setItemChecked(std::vector<std::unique_ptr<Item>>& siblings, Item* item, bool checked);
   void setMenuMargins(S32 horizontal, S32 vertical, S32 bitmap);
   void setCheckmarkBitmapIndex(S32 index) { mCheckmarkBitmapIndex = index; }
   void needLayout() { mLayoutNeeded = true; }

   const std::vector<std::unique_ptr<Menu>>& getMenus() const { return mMenus; }
   Menu* getMouseDownMenu() const { return mMouseDownMenu; }
   Menu* getMouseOverMenu() const { return mMouseOverMenu; }
   GuiMenuTextListCtrl* getOpenList() const { return mTextList; }
   GuiMenuTextListCtrl* getOpenSubmenuList() const { return mSubmenuTextList; }
   GuiControl* getOpenFrame() const;
   S32 getCheckmarkBitmapIndex() const { return mCheckmarkBitmapIndex; }
   // The first visible menu whose rectangle holds the point (screen coordinates).
   Menu* menuAt(const Point2I& screenPoint) const;
   bool holds(const Menu* menu) const;

   // --- the open menu ---
   void onAction() override;
   // Closes the open menu, choosing its list's selected row (if any).
   void closeMenu();
   // From the catcher: the mouse over the bar moves the open menu to the
   // menu under it.
   void switchMenu(const GuiEventInfo& event);
   // From the main list: its hovered row changed.
   void highlightedRowChanged(S32 row);
   void closeSubmenu();

   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void collectAccelerators() override;
   void onAcceleratorDown(S32 index) override;
   void tick() override;

   S32 getBitmapWidth() const { return mBitmapBounds.x; }
   S32 getBitmapHeight() const { return mBitmapBounds.y; }
   // The ticks the mouse must rest over the menus before "onMouseInMenu" 1.
   static constexpr S32 HoverThreshold = 30;

private:
   void layout();
   // Raises "onMenuItemSelect" for an enabled item of the menu.
   void chooseItem(Menu* menu, Item* item);
   // Builds a list and its layer for the visible items; null when there is
   // no canvas or font.
   GuiMenuTextListCtrl* buildList(const std::vector<std::unique_ptr<Item>>& items, bool submenu);
   void openSubmenu(Item* item, S32 row);
   static Item* visibleItemAt(const std::vector<std::unique_ptr<Item>>& items, S32 row);
   // Pops and deletes a list's layer; the selected row before.
   static S32 dropLayer(SimObjectPtr<GuiMenuBackgroundCtrl>& layer,
                        SimObjectPtr<GuiMenuTextListCtrl>& list);

   std::vector<std::unique_ptr<Menu>> mMenus;
   Menu* mMouseDownMenu = nullptr;
   Menu* mMouseOverMenu = nullptr;
   bool mLayoutNeeded = true;
   S32 mPadding = 0;
   S32 mCheckmarkBitmapIndex = 0;
   S32 mHorizontalMargin = 6;
   S32 mVerticalMargin = 1;
   S32 mBitmapMargin = 2;
   Point2I mBitmapBounds{0, 0};
   S32 mHoverTicks = 0;
   bool mHovering = false;
   SimObjectPtr<GuiMenuTextListCtrl> mTextList;
   SimObjectPtr<GuiMenuBackgroundCtrl> mBackground;
   SimObjectPtr<GuiMenuTextListCtrl> mSubmenuTextList;
   SimObjectPtr<GuiMenuBackgroundCtrl> mSubmenuBackground;
   Item* mSubmenuItem = nullptr;
};
