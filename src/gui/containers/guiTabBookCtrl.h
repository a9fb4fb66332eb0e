// GuiTabBookCtrl: a container of pages (GuiTabPageCtrl) of which one is
// shown at a time, under (or over) a strip of equal-width tabs, one per
// page in the order they were added. Clicking a tab selects its page and
// calls the book's script method onTabSelected with the page's caption;
// the tab under the cursor is highlighted. Tabs that do not fit in the
// strip are neither drawn nor hit. Every page is kept at the book's page
// rectangle (the extent less the strip). A control added to the book that
// is not a page moves onto the shown page (or, without one, to the book's
// parent).
//
// With a profile bitmap array of exactly 3 pieces the tabs are pictures
// (0 the shown page's, 1 the others', 2 the one under the cursor; upside
// down when the strip is at the bottom); otherwise they are filled with
// fillColor, fillColorNA and fillColorHL.
//
// GuiTabPageCtrl: a text control whose text is its tab's caption; it fills
// its area from its profile (tiling the profile's picture when it has one)
// and holds the page's controls. setUpdated marks its caption in the
// profile's fontColorHL. Ctrl+Tab brings the next page forward.
#pragma once

#include "gui/controls/guiTextCtrl.h"

class GuiTabPageCtrl;

class GuiTabBookCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   enum TabPosition
   {
      AlignTop = 0,
      AlignBottom = 1,
   };
   // Room the caption handed to onTabSelected takes at most.
   static constexpr U32 CaptionBufferSize = 512;

   GuiTabBookCtrl();
   ~GuiTabBookCtrl() override;
   DECLARE_CONOBJECT(GuiTabBookCtrl);
   static void registerFields();

   bool onAdd() override;
   void removeObject(SimObject* object) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onChildResized(GuiControl* child) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onPreRender() override;
   void onChildRemoved(GuiControl* child) override;
   void onChildAdded(GuiControl* child) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   bool editorMouseDown(const GuiEventInfo& event, const Point2I& offset) override;

   // Shows that page, hides the others and tells the script.
   void selectPage(GuiTabPageCtrl* page);
   // An index outside the pages is ignored.
   void selectPage(S32 index);
   // A new page named "TabBookPage<book id>_<page id>", added and selected.
   GuiTabPageCtrl* createPage();
   // The page whose tab lies under the screen point (by index along the
   // strip), or null.
   GuiTabPageCtrl* tabAt(const Point2I& screenPoint) const;

   GuiTabPageCtrl* getShownPage() const { return mShownPage; }
   GuiTabPageCtrl* getHoveredPage() const { return mHoveredPage; }
   S32 getPageCount() const { return S32(mPages.size()); }
   GuiTabPageCtrl* getPage(S32 index) const { return mPages[U32(index)]; }
   // How many tabs the strip can show.
   S32 visibleTabCount() const;

private:
   // The strip and the page area for a top-left corner.
   RectI stripRect(const Point2I& origin) const;
   RectI pageRectAt(const Point2I& origin) const;
   void layoutRects();
   void renderTab(GuiTabPageCtrl* page, const RectI& tab);
   void selectTabUnder(const Point2I& screenPoint, const RectI& strip);
   void renumberPages();
   // Drops a page leaving the book; the first page becomes the shown one
   // when the shown page went.
   void forgetPage(GuiControl* child);

   RectI mPageRect;
   RectI mTabRect;
   Vector<GuiTabPageCtrl*> mPages;
   GuiTabPageCtrl* mShownPage = nullptr;
   GuiTabPageCtrl* mHoveredPage = nullptr;
   S32 mTabPosition = AlignTop;
   S32 mLastTabPosition = AlignTop;
   S32 mTabHeight = 24;
   S32 mLastTabHeight = 24;
   S32 mTabWidth = 64;
   S32 mLastTabWidth = 64;
   bool mHasBitmapArray = false;
   const RectI* mBitmapBounds = nullptr;
};

class GuiTabPageCtrl : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;

   GuiTabPageCtrl();
   DECLARE_CONOBJECT(GuiTabPageCtrl);

   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   bool editorMouseDown(const GuiEventInfo& event, const Point2I& offset) override;
   GuiControl* prevTabStop(GuiControl* currentResponder, bool firstCall = true) override;
   GuiControl* nextTabStop(GuiControl* currentResponder, bool firstCall = true) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   bool isUpdated() const { return mUpdated; }
   void setUpdated(bool updated);
   // The page's place among its book's pages (its Ctrl+Tab order); -1 outside a book.
   S32 getTabIndex() const { return mTabIndex; }
   void setTabIndex(S32 index) { mTabIndex = index; }

private:
   S32 mTabIndex = -1;
   bool mUpdated = false;
};
