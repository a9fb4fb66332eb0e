// GuiTabBookCtrl and GuiTabPageCtrl: the strip and page layout, pages
// added, selected and removed, the tabs' hit test and drawing.
#include "gui/containers/guiTabBookCtrl.h"

#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/containers/guiWindowCtrl.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/editor/guiEditCtrl.h"

#include <cstdio>
#include <vector>

// Keeps a set of pages of which one is drawn, beside a strip of tabs placed by plain arithmetic:
// tab i starts at i * mTabWidth, so drawing, hit testing and page numbering all follow the order
// of mPages and no tab stores a rectangle. Adding a page sizes it, appends it to mPages and
// selects it; both removal hooks go through forgetPage, which stops mShownPage and mHoveredPage
// from pointing at a page that left. Selecting and resizing can run scripts that delete the book
// or its pages, so those paths hold SimObjectPtr guards and test them after calling out.
IMPLEMENT_CONOBJECT(GuiTabBookCtrl);
IMPLEMENT_CONOBJECT(GuiTabPageCtrl);

namespace
{
const EnumTable::Enums kTabPositionEnums[] = {
   {GuiTabBookCtrl::AlignTop, "Top"},
   {GuiTabBookCtrl::AlignBottom, "Bottom"},
};
const EnumTable kTabPositionTable = {2, kTabPositionEnums};

// Tab pictures of a three-piece bitmap array.
enum TabPiece
{
   TabShown = 0,
   TabOther = 1,
   TabHovered = 2,
   // The exact array size renderTab asks for; with another number of pieces the tabs are filled
   // with colours instead.
   TabPieceCount = 3,
};
} // namespace

GuiTabBookCtrl::GuiTabBookCtrl()
{
   mBounds.extent.set(400, 300);
}

GuiTabBookCtrl::~GuiTabBookCtrl() = default;

void GuiTabBookCtrl::registerFields()
{
   Parent::registerFields();
   // These fields are bound straight to the members and start no layout themselves; onPreRender
   // compares them with the values it last saw and lays the book out again.
   addField("TabPosition", TypeEnum, Offset(mTabPosition, GuiTabBookCtrl), 1, &kTabPositionTable);
   addField("TabHeight", TypeS32, Offset(mTabHeight, GuiTabBookCtrl));
   addField("TabWidth", TypeS32, Offset(mTabWidth, GuiTabBookCtrl));
}

// --- layout ------------------------------------------------------------------------------

RectI GuiTabBookCtrl::stripRect(const Point2I& origin) const
{
   const Point2I& extent = mBounds.extent;
   // In a 400 x 300 book with a 24 high strip at the bottom, origin (0, 0) gives a strip at y 276,
   // and pageRectAt returns the 276 rows above it.
   if (mTabPosition == AlignBottom)
      return RectI(origin.x, origin.y + extent.y - mTabHeight, extent.x, mTabHeight);
   return RectI(origin.x, origin.y, extent.x, mTabHeight);
}

// The origin chooses the coordinate space: layoutRects passes the book's place in its parent,
// onChildResized passes (0, 0) for the children's space, and onRender passes the offset it draws
// at.
RectI GuiTabBookCtrl::pageRectAt(const Point2I& origin) const
{
   const Point2I& extent = mBounds.extent;
   if (mTabPosition == AlignBottom)
      return RectI(origin.x, origin.y, extent.x, extent.y - mTabHeight);
   return RectI(origin.x, origin.y + mTabHeight, extent.x, extent.y - mTabHeight);
}

void GuiTabBookCtrl::layoutRects()
{
   mTabRect = stripRect(mBounds.point);
   mPageRect = pageRectAt(mBounds.point);
}

bool GuiTabBookCtrl::onAdd()
{
   SimObjectPtr<GuiTabBookCtrl> self = this; // the onAdd script may delete it
   if (!Parent::onAdd())
      return false;
   if (self)
      layoutRects();
   return true;
}

void GuiTabBookCtrl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   SimObjectPtr<GuiTabBookCtrl> self = this;
   Parent::resize(newPosition, newExtent);
   if (!self)
      return;
   layoutRects();
   // The loop walks a snapshot because a child's resize may run scripts that change the child
   // list, or delete the book, hence the test of self on each turn.
   for (const Held& child : childSnapshot())
   {
      if (!self)
         return;
      if (child)
         onChildResized(child);
   }
}

// Pages keep the page area whatever they ask for.
void GuiTabBookCtrl::onChildResized(GuiControl* child)
{
   const RectI page = pageRectAt(Point2I(0, 0));
   // The comparison also ends the recursion: when the child's resize reports back here, its bounds
   // already match and nothing more happens.
   if (child->getBounds() != page)
      child->resize(page.point, page.extent);
}

void GuiTabBookCtrl::onPreRender()
{
   if (mTabPosition == mLastTabPosition && mTabHeight == mLastTabHeight &&
       mTabWidth == mLastTabWidth)
      return;
   // The new values are stored before the resize, which may run scripts that delete the book;
   // storing them afterwards could write to a deleted object.
   mLastTabPosition = mTabPosition;
   mLastTabHeight = mTabHeight;
   mLastTabWidth = mTabWidth;
   // The bounds do not change here; resize is called because it is what recomputes the rectangles
   // and refits every page.
   resize(mBounds.point, mBounds.extent);
}

bool GuiTabBookCtrl::onWake()
{
   SimObjectPtr<GuiTabBookCtrl> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // Only a profile with a picture has an array to split.
   const bool hasPicture = mProfile && mProfile->mBitmapName && *mProfile->mBitmapName;
   mHasBitmapArray = hasPicture && mProfile->splitBitmapArray() > 0;
   // This points into the profile's own array, so it is valid only while that array stays as it
   // is, and it is fetched again on each wake.
   mBitmapBounds = mHasBitmapArray ? mProfile->mBitmapArrayRects.address() : nullptr;
   return true;
}

// --- pages -------------------------------------------------------------------------------

void GuiTabBookCtrl::renumberPages()
{
   // All pages are renumbered, so an erase leaves no gap: when page 1 of 0, 1, 2 goes, page 2
   // becomes 1.
   for (U32 i = 0; i < mPages.size(); ++i)
      mPages[i]->setTabIndex(S32(i));
}

void GuiTabBookCtrl::onChildAdded(GuiControl* child)
{
   if (auto* page = dynamic_cast<GuiTabPageCtrl*>(child))
   {
      SimObjectPtr<GuiTabBookCtrl> self = this; // the page's resize may run scripts
      SimObjectPtr<GuiTabPageCtrl> held = page;
      // The page is sized before it is listed. If a script moves or deletes it meanwhile, the test
      // below keeps it out of mPages, which holds raw pointers.
      onChildResized(page);
      if (!self || !held || page->getParent() != this)
         return;
      mPages.push_back(page);
      renumberPages();
      selectPage(page);
      return;
   }
   Con::warnf("GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page");
   if (mShownPage)
   {
      mShownPage->addObject(child); // leaves the book on its way
      return;
   }
   Con::warnf("GuiTabBookCtrl::onChildAdded - unable to find active page to reassign ownership "
              "of new child control to, placing on parent");
   if (GuiControl* parent = getParent())
      parent->addObject(child);
   else if (auto* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("GuiGroup")))
      group->addObject(child); // where controls without a parent control live
}

void GuiTabBookCtrl::forgetPage(GuiControl* child)
{
   // This may run twice for one page, from removeObject and from onChildRemoved; the second run
   // finds nothing left to drop. A child that is not a page passes through without effect too.
   for (U32 i = 0; i < mPages.size(); ++i)
      if (mPages[i] == child)
      {
         mPages[i]->setTabIndex(-1);
         mPages.erase(i);
         break;
      }
   if (mShownPage == child)
      mShownPage = nullptr;
   if (mHoveredPage == child)
      mHoveredPage = nullptr;
   renumberPages();
   if (mPages.empty())
      mShownPage = nullptr;
   else if (!mShownPage)
      mShownPage = mPages[0]; // without a callback or a change of visibility
}

void GuiTabBookCtrl::onChildRemoved(GuiControl* child)
{
   forgetPage(child);
}

// A page moved to another parent is no page of this book any more.
void GuiTabBookCtrl::removeObject(SimObject* object)
{
   // The page is dropped before the parent class detaches it, so code run by the removal no longer
   // finds it among the book's pages.
   if (auto* control = dynamic_cast<GuiControl*>(object))
      forgetPage(control);
   Parent::removeObject(object);
}

// Expects a page from mPages. With null or a page of another book no entry matches, so every page
// is hidden, mShownPage keeps its value and no callback runs.
void GuiTabBookCtrl::selectPage(GuiTabPageCtrl* page)
{
   // The callback may delete pages, or the book.
   SimObjectPtr<GuiTabBookCtrl> self = this;
   // The loop uses guarded copies, since setVisible or the callback may change mPages; a page
   // deleted meanwhile reads as null and is skipped.
   std::vector<SimObjectPtr<GuiTabPageCtrl>> pages(mPages.begin(), mPages.end());
   for (const SimObjectPtr<GuiTabPageCtrl>& each : pages)
   {
      if (!self)
         return;
      if (!each)
         continue;
      if (each != page)
      {
         each->setVisible(false);
         continue;
      }
      // This is set before the callback, so a script that asks getActivePage inside onTabSelected
      // gets the new page.
      mShownPage = page;
      page->setVisible(true);
      char caption[CaptionBufferSize];
      // The caption is copied so that the script's argument does not point into a page the
      // callback may delete or rename. At most 511 characters are kept, plus the terminator.
      std::snprintf(caption, sizeof(caption), "%s", page->getText());
      if (isMethod("onTabSelected"))
         Con::executefObject(this, 2, "onTabSelected", caption);
   }
}

void GuiTabBookCtrl::selectPage(S32 index)
{
   if (index >= 0 && index < S32(mPages.size()))
      selectPage(mPages[U32(index)]);
}

GuiTabPageCtrl* GuiTabBookCtrl::createPage()
{
   auto* page = new GuiTabPageCtrl;
   page->setDataField(StringTable::insert("profile"), nullptr, "GuiTabPageProfile");
   // The name holds the page's id: taken first, so that the page registers
   // under its name (its script namespace included).
   const U32 id = Sim::nextObjectId();
   char name[64];
   // The longest result fits: 11 letters, two numbers of up to 11 characters and the underscore
   // make 34, plus the terminator.
   std::snprintf(name, sizeof(name), "TabBookPage%d_%d", S32(getId()), S32(id));
   page->setId(id);
   if (!page->registerObject(name))
   {
      // An unregistered page still belongs to this method, so it is deleted here.
      delete page;
      return nullptr;
   }
   // Adding the page also selects it and so may run onTabSelected; if that script deletes the
   // page, held turns null and the caller gets null rather than a dangling pointer.
   SimObjectPtr<GuiTabPageCtrl> held = page;
   addObject(page);
   return held;
}

S32 GuiTabBookCtrl::visibleTabCount() const
{
   // A tab width of 0 or less leaves no tabs at all.
   if (mTabWidth <= 0)
      return 0;
   // The division rounds up so that a tab cut off by the edge counts: 400 wide with 64 wide tabs
   // gives 463 / 64 = 7, the seventh showing 16 pixels.
   return (mBounds.extent.x + mTabWidth - 1) / mTabWidth;
}

GuiTabPageCtrl* GuiTabBookCtrl::tabAt(const Point2I& screenPoint) const
{
   if (mTabWidth <= 0)
      return nullptr;
   // Only x is examined, so the callers here first check that the point lies in the strip.
   const S32 x = globalToLocalCoord(screenPoint).x;
   // Integer division rounds towards zero, so without this test an x from -63 to -1 would hit tab
   // 0 of 64 wide tabs.
   if (x < 0)
      return nullptr;
   const S32 index = x / mTabWidth;
   return index < S32(mPages.size()) ? mPages[U32(index)] : nullptr;
}

// --- input -------------------------------------------------------------------------------

void GuiTabBookCtrl::selectTabUnder(const Point2I& screenPoint, const RectI& strip)
{
   // Both arguments must be in the same space; onMouseDown passes screen coordinates, and
   // editorMouseDown shifts the strip by its offset first.
   if (!strip.pointInRect(screenPoint))
      return;
   if (GuiTabPageCtrl* page = tabAt(screenPoint))
      selectPage(page);
}

void GuiTabBookCtrl::onMouseDown(const GuiEventInfo& event)
{
   selectTabUnder(event.mousePoint, stripRect(localToGlobalCoord(Point2I(0, 0))));
}

void GuiTabBookCtrl::onMouseMove(const GuiEventInfo& event)
{
   // Off the strip mHoveredPage is left as it is; onMouseLeave clears it.
   if (stripRect(localToGlobalCoord(Point2I(0, 0))).pointInRect(event.mousePoint))
      mHoveredPage = tabAt(event.mousePoint);
   Parent::onMouseMove(event);
}

void GuiTabBookCtrl::onMouseLeave(const GuiEventInfo& event)
{
   mHoveredPage = nullptr;
   Parent::onMouseLeave(event);
}

void GuiTabBookCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   if (!mActive)
      return Parent::onRightMouseDown(event);
   SimObjectPtr<GuiTabBookCtrl> self = this;
   setFirstResponder();
   if (!self)
      return;
   if (findHitControl(globalToLocalCoord(event.mousePoint), mLayer - 1) != this)
      callScript("onClearSelected");
}

// A click on a tab shows its page; the awake GUI editor, while it edits
// this book's children, then selects the shown page as its only control and
// the click is handled.
bool GuiTabBookCtrl::editorMouseDown(const GuiEventInfo& event, const Point2I& offset)
{
   RectI strip = stripRect(localToGlobalCoord(Point2I(0, 0)));
   strip.point = strip.point - offset;
   selectTabUnder(event.mousePoint, strip);
   GuiEditCtrl* editor = GuiEditCtrl::activeGuiEditor();
   if (!GuiEditCtrl::guiEditorAwake() || !editor || editor->getCurrentAddSet() != this || !mShownPage)
      return false;
   editor->selectOnly(mShownPage);
   return true;
}

// --- drawing -----------------------------------------------------------------------------

void GuiTabBookCtrl::renderTab(GuiTabPageCtrl* page, const RectI& tab)
{
   GFXDevice* device = GFXDevice::getActive();
   const GFXVertexColor savedModulation = device->mBitmapModulation;
   const bool shown = page == mShownPage, hovered = page == mHoveredPage;
   // Asking for exactly three pieces also keeps the index below, at most 2, inside mBitmapBounds.
   if (mHasBitmapArray && mProfile->mBitmapArrayRects.size() == TabPieceCount)
   {
      // Shown wins over hovered, so the selected tab looks the same with the cursor on it.
      const S32 piece = shown ? TabShown : hovered ? TabHovered : TabOther;
      device->mBitmapModulation = kWhite;
      device->drawBitmapSubRect(mProfile->mTextureHandle, tab, mBitmapBounds[piece],
                                mTabPosition == AlignBottom ? GFXDevice::FlipY
                                                            : GFXDevice::FlipNone);
   }
   else
      device->fillRectI(tab, shown     ? mProfile->mFillColor
                             : hovered ? mProfile->mFillColorHL
                                       : mProfile->mFillColorNA);
   // The caption takes its colour from the device's modulation, which is why the earlier value is
   // saved above and put back after the text.
   device->mBitmapModulation =
       GFXVertexColor(page->isUpdated() ? mProfile->mFontColorHL : mProfile->mFontColor);
   drawAlignedText(tab.point, tab.extent, page->getText());
   device->mBitmapModulation = savedModulation;
}

void GuiTabBookCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   const GFXVertexColor savedModulation = device->mBitmapModulation;
   device->mBitmapModulation = kWhite;

   const RectI savedClip = device->getClipRect();
   RectI strip = stripRect(offset);
   RectI stripClip = strip;
   if (stripClip.intersect(updateRect))
   {
      device->setClipRect(stripClip);
      // Both limits matter: ten pages in a 400 wide book with 64 wide tabs draw seven tabs, and
      // two pages draw two.
      const S32 tabs = std::min(visibleTabCount(), S32(mPages.size()));
      for (S32 i = 0; i < tabs; ++i)
         renderTab(mPages[U32(i)],
                   RectI(strip.point.x + i * mTabWidth, strip.point.y, mTabWidth, mTabHeight));
      device->setClipRect(savedClip);
   }

   const RectI page = pageRectAt(offset);
   RectI pageClip = page;
   if (!mShownPage && !mPages.empty())
      mShownPage = mPages[0];
   if (!mShownPage)
      device->fillRectI(page, mProfile->mFillColor);
   else if (pageClip.intersect(updateRect))
   {
      device->setClipRect(pageClip);
      // The shown page is drawn directly instead of through drawChildren, so the other pages are
      // not drawn whatever their visibility flags say.
      mShownPage->onRender(page.point, pageClip);
      // The active device is asked for again, because drawing the page's controls may have changed
      // or ended it.
      if (GFXDevice* still = GFXDevice::getActive())
         still->setClipRect(savedClip);
   }
   if (GFXDevice* still = GFXDevice::getActive())
      still->mBitmapModulation = savedModulation;
}

// --- pages -------------------------------------------------------------------------------

GuiTabPageCtrl::GuiTabPageCtrl()
{
   mBounds.extent.set(100, 200);
   mInitialText = StringTable::insert("TabPage");
   mActive = true;
}

void GuiTabPageCtrl::setUpdated(bool updated)
{
   mUpdated = updated;
   invalidate();
}

void GuiTabPageCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile)
   {
      RectI clip(offset, mBounds.extent);
      if (clip.intersect(updateRect))
      {
         device->setClipRect(clip);
         GFXTextureObject* texture = mProfile->mTextureHandle;
         const Point2I size = getBitmapExtent(texture);
         // A picture is tiled only when it was not split into pieces. The tile counts round up: a
         // page 100 wide with a 64 wide picture takes 163 / 64 = 2 columns.
         if (texture && mProfile->mBitmapArrayRects.empty() && size.x > 0 && size.y > 0)
            drawBitmapTiles(texture, offset, (mBounds.extent.x + size.x - 1) / size.x,
                            (mBounds.extent.y + size.y - 1) / size.y, clip);
         else
            device->fillRectI(RectI(offset, mBounds.extent), mProfile->mFillColor);
      }
   }
   drawChildren(offset, updateRect);
}

void GuiTabPageCtrl::onMouseDown(const GuiEventInfo& event)
{
   invalidate();
   GuiControl* hit = findHitControl(globalToLocalCoord(event.mousePoint), -1);
   // The test against this keeps the page from calling its own handler without end.
   if (hit && hit != this)
      hit->onMouseDown(event);
}

// The awake GUI editor selects a page clicked in it.
bool GuiTabPageCtrl::editorMouseDown(const GuiEventInfo&, const Point2I&)
{
   GuiEditCtrl* editor = GuiEditCtrl::activeGuiEditor();
   if (!GuiEditCtrl::guiEditorAwake() || !editor)
      return false;
   editor->selectOnly(this);
   return true;
}

GuiControl* GuiTabPageCtrl::nextTabStop(GuiControl* currentResponder, bool)
{
   // mFirstResponder goes in by reference, so the page remembers the stop that was found.
   return GuiWindowCtrl::tabStopWithin(this, currentResponder, true, mFirstResponder);
}

GuiControl* GuiTabPageCtrl::prevTabStop(GuiControl* currentResponder, bool)
{
   return GuiWindowCtrl::tabStopWithin(this, currentResponder, false, mFirstResponder);
}

bool GuiTabPageCtrl::onKeyDown(const GuiEventInfo& event)
{
   // The sibling cycling gets the key first; the text control's handler sees only what it did not
   // take.
   return GuiWindowCtrl::cycleSiblings(this, event) || Parent::onKeyDown(event);
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(GuiTabBookCtrl, addPage, void, 2, 2, "()")
{
   object->createPage();
}

ConsoleMethod(GuiTabBookCtrl, selectPage, void, 3, 3, "(index)")
{
   object->selectPage(strToInt(argv[2]));
}

ConsoleMethod(GuiTabBookCtrl, getActivePage, S32, 2, 2, "()")
{
   GuiTabPageCtrl* page = object->getShownPage();
   // An id of -1 tells the script that the book shows no page.
   return page ? S32(page->getId()) : -1;
}

ConsoleMethod(GuiTabPageCtrl, setUpdated, void, 3, 3, "(updated)")
{
   object->setUpdated(strToInt(argv[2]) != 0);
}
