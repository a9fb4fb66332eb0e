// GuiMenuBar: menus and items, layout and drawing of the bar, the mouse,
// opening and closing menus and submenus, accelerators and the script
// interface; the open menus' list and layers.
#include "gui/editor/guiMenuBar.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"
#include "sim/actionMap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiMenuBar);
IMPLEMENT_CONOBJECT(GuiMenuTextListCtrl);
IMPLEMENT_CONOBJECT(GuiMenuBackgroundCtrl);
IMPLEMENT_CONOBJECT(GuiSubmenuBackgroundCtrl);

namespace
{
const ColorI kMenuWhite(255, 255, 255, 255);
const ColorI kMenuGrey(128, 128, 128, 255);

// A row's first two characters: its picture code (1 for none, else the
// picture index + 2) and its submenu code (2 for an item with a submenu).
constexpr char NoPicture = 1;
constexpr char PlainRow = 1;
constexpr char SubmenuRow = 2;

bool startsWithDigit(const char* text)
{
   return text && std::isdigit(static_cast<unsigned char>(text[0]));
}

std::string number(S32 value)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", value);
   return text;
}

GFont* fontOf(GuiControlProfile* profile)
{
   return profile ? profile->mFont.getObject() : nullptr;
}

S32 textWidth(GFont* font, const std::string& text)
{
   return font ? S32(font->getStrWidth(text.c_str())) : 0;
}
} // namespace

// === the open menu's list ===========================================================================

GuiMenuTextListCtrl::GuiMenuTextListCtrl(GuiMenuBar* bar, bool submenu)
    : mMenuBar(bar), mSubmenu(submenu)
{
   mResizeCell = false;
   mFitParentWidth = false;
}

void GuiMenuTextListCtrl::setColumnOffsets(S32 picture, S32 text, S32 accelerator)
{
   mColumnOffsets.clear();
   mColumnOffsets.push_back(picture);
   mColumnOffsets.push_back(text);
   mColumnOffsets.push_back(accelerator);
}

void GuiMenuTextListCtrl::setSize(const Point2I& size)
{
   mSize = size;
   resize(mBounds.point, Point2I(mSize.x * mCellSize.x, mSize.y * mCellSize.y));
}

void GuiMenuTextListCtrl::close()
{
   GuiMenuBar* bar = mMenuBar;
   if (!bar)
      return;
   if (mSubmenu)
      bar->closeSubmenu();
   bar->closeMenu();
}

void GuiMenuTextListCtrl::chooseRowAt(const Point2I& screenPoint)
{
   const Point2I cell = cellAt(screenPoint);
   SimObjectPtr<GuiMenuTextListCtrl> self = this;
   if (isValidCell(cell) && getRow(cell.y) && getRow(cell.y)->active)
      moveSelectionTo(cell.y);
   else
      moveSelectionTo(-1);
   if (self)
      close();
}

void GuiMenuTextListCtrl::onMouseDown(const GuiEventInfo& event)
{
   chooseRowAt(event.mousePoint);
}

void GuiMenuTextListCtrl::onMouseUp(const GuiEventInfo& event)
{
   chooseRowAt(event.mousePoint);
}

bool GuiMenuTextListCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (event.keyCode == KEY_RETURN && event.modifier == 0)
   {
      close();
      return true;
   }
   if (event.keyCode == KEY_ESCAPE && event.modifier == 0)
   {
      moveSelectionTo(-1);
      close();
      return true;
   }
   return Parent::onKeyDown(event);
}

void GuiMenuTextListCtrl::onCellHovered(const Point2I& cell)
{
   Parent::onCellHovered(cell);
   if (!mSubmenu && cell.y >= 0)
      if (GuiMenuBar* bar = mMenuBar)
         bar->highlightedRowChanged(cell.y);
}

void GuiMenuTextListCtrl::onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   GFXDevice* device = GFXDevice::getActive();
   const TextRow* row = getRow(cell.y);
   if (!device || !row || !mProfile)
      return;
   // A separator: "-" without an accelerator, drawn as a grey and a white line.
   if (columnText(row->text, 1) == "-" && columnText(row->text, 2).empty())
   {
      const F32 y = F32(offset.y + mCellSize.y / 2);
      const F32 left = F32(offset.x), right = F32(offset.x + mCellSize.x);
      device->drawLine(left, y, right, y, kMenuGrey);
      device->drawLine(left, y + 1, right, y + 1, kMenuWhite);
   }
   else
      Parent::onRenderCell(offset, cell, selected, mouseOver);

   const S32 code = row->text.empty() ? NoPicture : S32(U8(row->text[0]));
   GuiMenuBar* bar = mMenuBar;
   if (code == NoPicture || !bar || !mProfile->mTextureHandle)
      return;
   const S32 picture = (code - 2) * 3 + (!row->active ? 2 : selected || mouseOver ? 1 : 0);
   if (picture < 0 || picture >= S32(mProfile->mBitmapArrayRects.size()))
      return;
   const RectI& source = mProfile->mBitmapArrayRects[picture];
   const Point2I at(offset.x + (bar->getBitmapWidth() - source.extent.x) / 2,
                    offset.y + (bar->getBitmapHeight() - source.extent.y) / 2);
   device->mBitmapModulation = GFXVertexColor(kMenuWhite);
   device->drawBitmapSR(mProfile->mTextureHandle, at, source);
}

// === the layers ===================================================================================

GuiMenuBackgroundCtrl::GuiMenuBackgroundCtrl(GuiMenuBar* bar, GuiMenuTextListCtrl* list)
    : mMenuBar(bar), mTextList(list)
{
}

void GuiMenuBackgroundCtrl::onMouseDown(const GuiEventInfo&)
{
   SimObjectPtr<GuiMenuBar> bar = mMenuBar;
   if (GuiMenuTextListCtrl* list = mTextList)
      list->selectCell(Point2I(-1, -1));
   if (bar)
      bar->closeMenu(); // deletes this layer
}

void GuiMenuBackgroundCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   drawChildren(offset, updateRect);
}

void GuiMenuBackgroundCtrl::onMouseMove(const GuiEventInfo& event)
{
   if (GuiMenuBar* bar = mMenuBar)
      bar->switchMenu(event);
}

void GuiMenuBackgroundCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (GuiMenuBar* bar = mMenuBar)
      bar->switchMenu(event);
}

bool GuiSubmenuBackgroundCtrl::pointInControl(const Point2I& point)
{
   const Point2I local = point - mBounds.point;
   for (U32 i = 0; i < size(); ++i)
      if (GuiControl* child = getChild(i); child && child->pointInControl(local))
         return true;
   return false;
}

// === the bar ======================================================================================

GuiMenuBar::GuiMenuBar()
{
   mActive = true;
}

GuiMenuBar::~GuiMenuBar() = default;

void GuiMenuBar::registerFields()
{
   Parent::registerFields();
   addField("Padding", TypeS32, Offset(mPadding, GuiMenuBar));
}

GuiControl* GuiMenuBar::getOpenFrame() const
{
   GuiMenuTextListCtrl* list = mTextList;
   return list ? list->getParent() : nullptr;
}

bool GuiMenuBar::holds(const Menu* menu) const
{
   return menu && std::any_of(mMenus.begin(), mMenus.end(),
                              [menu](const std::unique_ptr<Menu>& m) { return m.get() == menu; });
}

// --- menus and items ---------------------------------------------------------------------------

void GuiMenuBar::clearMenus()
{
   mMenus.clear();
   mMouseDownMenu = mMouseOverMenu = nullptr;
   mSubmenuItem = nullptr;
   mLayoutNeeded = true;
}

void GuiMenuBar::addMenu(const char* text, S32 id)
{
   auto menu = std::make_unique<Menu>();
   menu->text = text ? text : "";
   menu->id = id;
   mMenus.push_back(std::move(menu));
   mLayoutNeeded = true;
}

GuiMenuBar::Menu* GuiMenuBar::findMenu(const char* key) const
{
   if (!key)
      return nullptr;
   const bool byId = startsWithDigit(key);
   const S32 id = byId ? strToInt(key) : 0;
   for (const std::unique_ptr<Menu>& menu : mMenus)
      if (byId ? menu->id == id : strcasecmp(menu->text.c_str(), key) == 0)
         return menu.get();
   return nullptr;
}

GuiMenuBar::Item* GuiMenuBar::findItem(const std::vector<std::unique_ptr<Item>>& items,
                                       const char* key, bool byId)
{
   if (!key)
      return nullptr;
   const S32 id = byId ? strToInt(key) : 0;
   for (const std::unique_ptr<Item>& item : items)
      if (byId ? item->id == id : strcasecmp(item->text.c_str(), key) == 0)
         return item.get();
   return nullptr;
}

GuiMenuBar::Item* GuiMenuBar::findMenuItem(Menu* menu, const char* key) const
{
   return menu ? findItem(menu->items, key, startsWithDigit(key)) : nullptr;
}

namespace
{
std::unique_ptr<GuiMenuBar::Item> makeItem(const char* text, S32 id, const char* accelerator,
                                           S32 checkGroup)
{
   auto item = std::make_unique<GuiMenuBar::Item>();
   item->text = text ? text : "";
   item->id = id;
   item->accelerator = accelerator ? accelerator : "";
   item->enabled = item->text.empty() || item->text[0] != '-';
   item->checkGroup = checkGroup;
   return item;
}
} // namespace

GuiMenuBar::Item* GuiMenuBar::addMenuItem(Menu* menu, const char* text, S32 id,
                                          const char* accelerator, S32 checkGroup)
{
   if (!menu)
      return nullptr;
   menu->items.push_back(makeItem(text, id, accelerator, checkGroup));
   return menu->items.back().get();
}

GuiMenuBar::Item* GuiMenuBar::addSubmenuItem(Item* item, const char* text, S32 id,
                                             const char* accelerator, S32 checkGroup)
{
   if (!item)
      return nullptr;
   if (!item->isSubmenu)
   {
      Con::errorf("GuiMenuBar::addSubmenuItem: Attempting to add menuitem '%s' to an invalid submenu",
                  text ? text : "");
      return nullptr;
   }
   item->submenuItems.push_back(makeItem(text, id, accelerator, checkGroup));
   return item->submenuItems.back().get();
}

void GuiMenuBar::removeMenuItem(Menu* menu, Item* item)
{
   if (!menu || !item)
      return;
   if (mSubmenuItem == item)
      mSubmenuItem = nullptr;
   auto& items = menu->items;
   items.erase(std::remove_if(items.begin(), items.end(),
                              [item](const std::unique_ptr<Item>& i) { return i.get() == item; }),
               items.end());
}

void GuiMenuBar::clearMenuItems(Menu* menu)
{
   if (!menu)
      return;
   for (const std::unique_ptr<Item>& item : menu->items)
      if (item.get() == mSubmenuItem)
         mSubmenuItem = nullptr;
   menu->items.clear();
}

void GuiMenuBar::clearSubmenuItems(Item* item)
{
   if (!item)
      return;
   if (!item->isSubmenu)
   {
      Con::errorf("GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu");
      return;
   }
   item->submenuItems.clear();
}

void GuiMenuBar::setItemChecked(std::vector<std::unique_ptr<Item>>& siblings, Item* item,
                                bool checked)
{
   if (!item)
      return;
   if (checked && item->checkGroup != -1)
      for (const std::unique_ptr<Item>& other : siblings)
         if (other->checkGroup == item->checkGroup && other->bitmapIndex == mCheckmarkBitmapIndex)
            other->bitmapIndex = -1;
   item->bitmapIndex = checked ? mCheckmarkBitmapIndex : -1;
}

void GuiMenuBar::setMenuMargins(S32 horizontal, S32 vertical, S32 bitmap)
{
   mHorizontalMargin = horizontal;
   mVerticalMargin = vertical;
   mBitmapMargin = bitmap;
}

// --- layout and drawing ------------------------------------------------------------------------

bool GuiMenuBar::onWake()
{
   SimObjectPtr<GuiMenuBar> self = this;
   if (!Parent::onWake() || !self)
      return false;
   mBitmapBounds.set(0, 0);
   if (mProfile && mProfile->mBitmapName && *mProfile->mBitmapName && mProfile->splitBitmapArray() > 0)
      for (const RectI& rect : mProfile->mBitmapArrayRects)
         mBitmapBounds.set(std::max(mBitmapBounds.x, rect.extent.x),
                           std::max(mBitmapBounds.y, rect.extent.y));
   mLayoutNeeded = true;
   return true;
}

void GuiMenuBar::onSleep()
{
   SimObjectPtr<GuiMenuBar> self = this;
   if (mTextList)
   {
      if (GuiMenuTextListCtrl* list = mTextList)
         list->selectCell(Point2I(-1, -1));
      if (GuiMenuTextListCtrl* list = mSubmenuTextList)
         list->selectCell(Point2I(-1, -1));
      closeMenu();
   }
   if (self)
      Parent::onSleep();
}

void GuiMenuBar::layout()
{
   mLayoutNeeded = false;
   mMouseOverMenu = mMouseDownMenu = nullptr;
   GFont* font = fontOf(mProfile);
   const S32 barHeight = mBounds.extent.y;
   S32 x = mPadding;
   for (const std::unique_ptr<Menu>& menu : mMenus)
   {
      if (!menu->visible)
         continue;
      const bool picture = menu->bitmapIndex != -1 &&
                           menu->bitmapIndex * 3 < S32(mProfile ? mProfile->mBitmapArrayRects.size() : 0);
      S32 width, height;
      if (!picture)
      {
         width = textWidth(font, menu->text) + 2 * mHorizontalMargin;
         height = barHeight - 2 * mVerticalMargin;
      }
      else
      {
         const S32 pictureWidth = mProfile->mBitmapArrayRects[menu->bitmapIndex * 3].extent.x;
         width = menu->drawBitmapOnly
                     ? pictureWidth + 2 * mHorizontalMargin + mBitmapMargin
                     : pictureWidth + textWidth(font, menu->text) + 2 * mHorizontalMargin;
         height = barHeight + 2 * mVerticalMargin;
      }
      menu->bounds = RectI(x, 0, width, height);
      x += width;
   }
}

void GuiMenuBar::onPreRender()
{
   Parent::onPreRender();
   if (mLayoutNeeded)
      layout();
}

void GuiMenuBar::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = fontOf(mProfile);
   if (!device || !mProfile)
      return;
   if (mProfile->mOpaque)
      device->fillRectI(RectI(offset, mBounds.extent), mProfile->mFillColor);
   for (const std::unique_ptr<Menu>& menu : mMenus)
   {
      if (!menu->visible)
         continue;
      const RectI r(menu->bounds.point + offset, menu->bounds.extent);
      const bool lowered = mMouseDownMenu == menu.get();
      const bool raised = !mMouseDownMenu && mMouseOverMenu == menu.get();
      if (lowered || raised)
      {
         device->fillRectI(r, mProfile->mFillColor);
         const F32 l = F32(r.point.x), t = F32(r.point.y);
         const F32 rt = F32(r.point.x + r.extent.x - 1), b = F32(r.point.y + r.extent.y - 1);
         const ColorI& lightTopLeft = raised ? kMenuWhite : mProfile->mBorderColor;
         const ColorI& lightBottomRight = raised ? mProfile->mBorderColor : kMenuWhite;
         device->drawLine(l, t, rt, t, lightTopLeft);
         device->drawLine(l, t, l, b, lightTopLeft);
         device->drawLine(l, b, rt, b, lightBottomRight);
         device->drawLine(rt, t, rt, b, lightBottomRight);
      }
      if (font)
      {
         device->mBitmapModulation = GFXVertexColor(mProfile->mFontColor);
         device->drawText(font,
                          Point2I(r.point.x + 6, r.point.y + (r.extent.y - S32(font->getHeight()) + 2) / 2),
                          menu->text.c_str(), mProfile->mFontColors,
                          GuiControlProfile::NumFontColors - 1);
      }
   }
   drawChildren(offset, updateRect);
}

// --- the mouse on the bar -------------------------------------------------------------------------

GuiMenuBar::Menu* GuiMenuBar::menuAt(const Point2I& screenPoint) const
{
   const Point2I local = globalToLocalCoord(screenPoint);
   for (const std::unique_ptr<Menu>& menu : mMenus)
      if (menu->visible && menu->bounds.pointInRect(local))
         return menu.get();
   return nullptr;
}

void GuiMenuBar::onMouseMove(const GuiEventInfo& event)
{
   Menu* hit = menuAt(event.mousePoint);
   if (hit == mMouseOverMenu)
      return;
   if (hit)
   {
      mHoverTicks = 0;
      mHovering = true;
   }
   mMouseOverMenu = hit;
   invalidate();
}

void GuiMenuBar::onMouseLeave(const GuiEventInfo&)
{
   if (mMouseOverMenu)
      invalidate();
   mMouseOverMenu = nullptr;
   const bool told = mHovering && mHoverTicks >= HoverThreshold;
   mHovering = false;
   mHoverTicks = 0;
   if (told)
      Con::executefObject(this, 2, "onMouseInMenu", "0");
}

void GuiMenuBar::tick()
{
   if (!mHovering || mHoverTicks > HoverThreshold)
      return;
   if (++mHoverTicks > HoverThreshold)
      return;
   if (mHoverTicks == HoverThreshold)
   {
      ++mHoverTicks;
      Con::executefObject(this, 2, "onMouseInMenu", "1");
   }
}

void GuiMenuBar::onMouseDown(const GuiEventInfo& event)
{
   mMouseDownMenu = mMouseOverMenu = menuAt(event.mousePoint);
   invalidate();
   onAction();
}

void GuiMenuBar::onMouseDragged(const GuiEventInfo& event)
{
   Menu* hit = menuAt(event.mousePoint);
   if (hit == mMouseOverMenu)
      return;
   onMouseMove(event);
   mMouseDownMenu = hit;
   onAction();
}

void GuiMenuBar::onMouseUp(const GuiEventInfo&)
{
   mMouseDownMenu = nullptr;
   invalidate();
}

// --- opening and closing ------------------------------------------------------------------------

GuiMenuBar::Item* GuiMenuBar::visibleItemAt(const std::vector<std::unique_ptr<Item>>& items, S32 row)
{
   for (const std::unique_ptr<Item>& item : items)
      if (item->visible && row-- == 0)
         return item.get();
   return nullptr;
}

GuiMenuTextListCtrl* GuiMenuBar::buildList(const std::vector<std::unique_ptr<Item>>& items,
                                           bool submenu)
{
   GFont* font = fontOf(mProfile);
   if (!font)
      return nullptr;
   S32 widestText = 0, widestKey = 0;
   for (const std::unique_ptr<Item>& item : items)
      if (item->visible)
      {
         widestText = std::max(widestText, textWidth(font, item->text));
         widestKey = std::max(widestKey, textWidth(font, item->accelerator));
      }
   const S32 pictureWidth = mBitmapBounds.x;
   auto* list = new GuiMenuTextListCtrl(this, submenu);
   list->setProfile(mProfile);
   list->setCellSize(Point2I(widestKey + 2 * pictureWidth + widestText + 6, S32(font->getHeight()) + 3));
   list->setColumnOffsets(-1, pictureWidth + 1, pictureWidth + widestText + 5);
   const S32 pictures = mProfile ? S32(mProfile->mBitmapArrayRects.size()) : 0;
   U32 row = 0;
   for (const std::unique_ptr<Item>& item : items)
   {
      if (!item->visible)
         continue;
      const bool picture = item->bitmapIndex >= 0 && item->bitmapIndex * 3 + 2 < pictures;
      std::string text;
      text += picture ? char(item->bitmapIndex + 2) : NoPicture;
      text += !submenu && item->isSubmenu ? SubmenuRow : PlainRow;
      text += "\t" + item->text + "\t" + item->accelerator;
      list->addEntry(row, text.c_str());
      if (!item->enabled)
         list->setEntryActive(row, false);
      ++row;
   }
   return list;
}

namespace
{
// Registers the list, its frame and its layer and nests them; false (what
// was made deleted) when a part's onAdd script deleted the bar or a part.
bool assemble(SimObjectPtr<GuiMenuBar>& bar, GuiMenuTextListCtrl* madeList,
              GuiMenuBackgroundCtrl* madeLayer, GuiControl* madeFrame)
{
   SimObjectPtr<GuiMenuTextListCtrl> list = madeList;
   SimObjectPtr<GuiMenuBackgroundCtrl> layer = madeLayer;
   SimObjectPtr<GuiControl> frame = madeFrame;
   auto added = [&bar](auto& part) { return bar && part && part->registerObject(); };
   bool made = added(list) && added(layer) && added(frame);
   if (made && bar && frame && list)
      frame->addObject(list);
   if (made && bar && layer && frame)
      layer->addObject(frame);
   made = made && bar && list && layer && frame;
   if (!made)
      for (SimObject* part : {static_cast<SimObject*>(list.getObject()),
                              static_cast<SimObject*>(frame.getObject()),
                              static_cast<SimObject*>(layer.getObject())})
         if (part)
            part->isProperlyAdded() ? part->deleteObject() : delete part;
   return made;
}
} // namespace

void GuiMenuBar::onAction()
{
   Menu* menu = mMouseDownMenu;
   if (!menu)
      return;
   SimObjectPtr<GuiMenuBar> self = this;
   const std::string id = number(menu->id), text = menu->text;
   Con::executefObject(this, 3, "onMenuSelect", id.c_str(), text.c_str());
   if (!self || !holds(menu) || mMouseDownMenu != menu || mTextList)
      return;
   GuiCanvas* canvas = findCanvas();
   if (!visibleItemAt(menu->items, 0) || !canvas)
   {
      mMouseDownMenu = nullptr;
      return;
   }
   GuiMenuTextListCtrl* list = buildList(menu->items, false);
   if (!list)
      return;
   auto* layer = new GuiMenuBackgroundCtrl(this, list);
   layer->setProfile(mProfile);
   layer->resize(Point2I(0, 0), canvas->getExtent());
   auto* frame = new GuiControl;
   frame->setProfile(mProfile);
   Point2I at = localToGlobalCoord(menu->bounds.point);
   at.y += menu->bounds.extent.y;
   const Point2I extent = list->getExtent() + Point2I(6, 6);
   if (at.y + extent.y > canvas->getExtent().y)
      at.y = localToGlobalCoord(menu->bounds.point).y - extent.y;
   frame->resize(at, extent);
   list->resize(Point2I(3, 3), list->getExtent());
   SimObjectPtr<GuiCanvas> heldCanvas = canvas;
   if (!assemble(self, list, layer, frame) || !heldCanvas)
      return;
   mTextList = list;
   mBackground = layer;
   heldCanvas->pushDialog(layer, getLayer() + 1); // wakes the parts: scripts may run
   if (self && mTextList)
      mTextList->setFirstResponder();
}

S32 GuiMenuBar::dropLayer(SimObjectPtr<GuiMenuBackgroundCtrl>& layer,
                          SimObjectPtr<GuiMenuTextListCtrl>& list)
{
   const S32 row = list ? list->getSelectedCell().y : -1;
   SimObjectPtr<GuiMenuBackgroundCtrl> held = layer;
   layer = nullptr;
   list = nullptr;
   if (held)
      if (GuiCanvas* canvas = held->findCanvas())
         canvas->popDialog(held);
   if (held)
      held->deleteObject();
   return row;
}

void GuiMenuBar::closeSubmenu()
{
   if (!mSubmenuBackground && !mSubmenuTextList)
      return;
   Item* item = mSubmenuItem;
   mSubmenuItem = nullptr;
   SimObjectPtr<GuiMenuBar> self = this;
   const S32 row = dropLayer(mSubmenuBackground, mSubmenuTextList);
   if (!self || row < 0 || !item)
      return;
   // The item may have gone with a script run while the layer went.
   for (const std::unique_ptr<Menu>& menu : mMenus)
      for (const std::unique_ptr<Item>& held : menu->items)
         if (held.get() == item)
            if (Item* chosen = visibleItemAt(item->submenuItems, row))
               return chooseItem(menu.get(), chosen);
}

void GuiMenuBar::closeMenu()
{
   SimObjectPtr<GuiMenuBar> self = this;
   closeSubmenu();
   if (!self)
      return;
   Menu* menu = mMouseDownMenu;
   const S32 row = dropLayer(mBackground, mTextList);
   if (!self)
      return;
   mMouseDownMenu = nullptr;
   if (row >= 0 && holds(menu))
      if (Item* item = visibleItemAt(menu->items, row))
         chooseItem(menu, item);
}

void GuiMenuBar::chooseItem(Menu* menu, Item* item)
{
   if (!item->enabled)
      return;
   const std::string menuId = number(menu->id), menuText = menu->text;
   const std::string itemId = number(item->id), itemText = item->text;
   Con::executefObject(this, 5, "onMenuItemSelect", menuId.c_str(), menuText.c_str(), itemId.c_str(),
                       itemText.c_str());
}

void GuiMenuBar::switchMenu(const GuiEventInfo& event)
{
   GuiCanvas* canvas = findCanvas();
   GuiMenuBackgroundCtrl* layer = mBackground;
   if (!canvas || !layer)
      return;
   // The control under the mouse below the open menu's layer.
   GuiControl* under = canvas->findHitControl(event.mousePoint, layer->getLayer() - 1);
   if (under != this)
      return;
   Menu* hit = menuAt(event.mousePoint);
   if (!hit || hit == mMouseDownMenu)
      return;
   SimObjectPtr<GuiMenuBar> self = this;
   if (GuiMenuTextListCtrl* list = mTextList)
      list->selectCell(Point2I(-1, -1));
   if (GuiMenuTextListCtrl* list = mSubmenuTextList)
      list->selectCell(Point2I(-1, -1));
   closeMenu();
   if (!self || !holds(hit))
      return;
   mMouseDownMenu = mMouseOverMenu = hit;
   invalidate();
   onAction();
}

void GuiMenuBar::highlightedRowChanged(S32 row)
{
   Menu* menu = mMouseDownMenu;
   if (!menu || row < 0)
      return;
   Item* item = visibleItemAt(menu->items, row);
   if (!item || item == mSubmenuItem)
      return;
   SimObjectPtr<GuiMenuBar> self = this;
   if (GuiMenuTextListCtrl* list = mSubmenuTextList)
      list->selectCell(Point2I(-1, -1));
   closeSubmenu();
   if (!self || !holds(menu) || mMouseDownMenu != menu)
      return;
   item = visibleItemAt(menu->items, row);
   if (item && item->isSubmenu && !item->submenuItems.empty())
      openSubmenu(item, row);
}

void GuiMenuBar::openSubmenu(Item* item, S32 row)
{
   SimObjectPtr<GuiMenuBar> self = this;
   Menu* menu = mMouseDownMenu;
   const std::string id = number(item->id), text = item->text;
   Con::executefObject(this, 3, "onSubmenuSelect", id.c_str(), text.c_str());
   if (!self || !holds(menu) || mMouseDownMenu != menu || !mTextList)
      return;
   // The item again: the script may have removed it.
   if (visibleItemAt(menu->items, row) != item || !visibleItemAt(item->submenuItems, 0))
      return;
   GuiCanvas* canvas = findCanvas();
   GuiMenuTextListCtrl* main = mTextList;
   GuiMenuTextListCtrl* list = canvas ? buildList(item->submenuItems, true) : nullptr;
   if (!list)
      return;
   auto* layer = new GuiSubmenuBackgroundCtrl(this, list);
   layer->setProfile(mProfile);
   layer->resize(Point2I(0, 0), canvas->getExtent());
   auto* frame = new GuiControl;
   frame->setProfile(mProfile);
   const Point2I p = main->localToGlobalCoord(Point2I(0, 0));
   const Point2I w = main->getExtent();
   const Point2I c = main->getCellSize();
   Point2I at(p.x + w.x, row * c.y + p.y - 6);
   const Point2I extent = list->getExtent() + Point2I(6, 6);
   if (at.y + extent.y > canvas->getExtent().y)
      at.y = at.y - list->getExtent().y + c.y + 9;
   if (at.x + extent.x > canvas->getExtent().x)
      at.x = at.x - list->getExtent().x - c.x - 6;
   frame->resize(at, extent);
   list->resize(Point2I(3, 3), list->getExtent());
   SimObjectPtr<GuiCanvas> heldCanvas = canvas;
   if (!assemble(self, list, layer, frame) || !heldCanvas)
      return;
   mSubmenuTextList = list;
   mSubmenuBackground = layer;
   mSubmenuItem = item;
   heldCanvas->pushDialog(layer, getLayer() + 1);
   if (self && mSubmenuTextList)
      mSubmenuTextList->setFirstResponder();
}

// --- accelerators -------------------------------------------------------------------------------

void GuiMenuBar::collectAccelerators()
{
   GuiCanvas* canvas = findCanvas();
   S32 counter = 1;
   for (const std::unique_ptr<Menu>& menu : mMenus)
      for (const std::unique_ptr<Item>& item : menu->items)
      {
         item->acceleratorIndex = 0;
         if (item->accelerator.empty())
            continue;
         ActionMap::EventDescriptor key;
         if (!ActionMap::createEventDescriptor(item->accelerator.c_str(), &key))
            continue;
         item->acceleratorIndex = counter++;
         if (canvas)
            canvas->addAccelerator(this, item->acceleratorIndex, key.eventCode, key.flags);
      }
   Parent::collectAccelerators();
}

void GuiMenuBar::onAcceleratorDown(S32 index)
{
   for (const std::unique_ptr<Menu>& held : mMenus)
   {
      if (!held->visible)
         continue;
      for (const std::unique_ptr<Item>& heldItem : held->items)
      {
         if (heldItem->acceleratorIndex != index)
            continue;
         Menu* menu = held.get();
         Item* item = heldItem.get();
         SimObjectPtr<GuiMenuBar> self = this;
         const std::string id = number(menu->id), text = menu->text;
         Con::executefObject(this, 3, "onMenuSelect", id.c_str(), text.c_str());
         if (!self || !holds(menu))
            return;
         const bool stillThere =
             std::any_of(menu->items.begin(), menu->items.end(),
                         [item](const std::unique_ptr<Item>& i) { return i.get() == item; });
         if (stillThere && item->visible)
            chooseItem(menu, item);
         return;
      }
   }
}

// === the script interface =========================================================================

namespace
{
// The menu of a method's argument, or null after the method's error.
GuiMenuBar::Menu* menuFor(GuiMenuBar* bar, const char* key, const char* method)
{
   GuiMenuBar::Menu* menu = bar->findMenu(key);
   if (!menu)
      Con::errorf("Cannot find menu %s for %s.", key, method);
   return menu;
}

GuiMenuBar::Item* itemFor(GuiMenuBar* bar, GuiMenuBar::Menu* menu, const char* key, const char* method,
                          const char* what = "menu item")
{
   GuiMenuBar::Item* item = bar->findMenuItem(menu, key);
   if (!item)
      Con::errorf("Cannot find %s %s for %s.", what, key, method);
   return item;
}
} // namespace

ConsoleMethod(GuiMenuBar, clearMenus, void, 2, 2, "")
{
   object->clearMenus();
}

ConsoleMethod(GuiMenuBar, setMenuMargins, void, 5, 5, "")
{
   object->setMenuMargins(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]));
}

ConsoleMethod(GuiMenuBar, addMenu, void, 4, 4, "")
{
   if (startsWithDigit(argv[2]))
   {
      Con::errorf("Cannot add menu %s (id = %s).  First character of a menu's text cannot be a digit.",
                  argv[2], argv[3]);
      return;
   }
   object->addMenu(argv[2], strToInt(argv[3]));
}

ConsoleMethod(GuiMenuBar, addMenuItem, void, 5, 7, "")
{
   if (startsWithDigit(argv[3]))
   {
      Con::errorf("Cannot add menu item %s (id = %s).  First character of a menu item's text cannot "
                  "be a digit.",
                  argv[3], argv[4]);
      return;
   }
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "addMenuItem"))
      object->addMenuItem(menu, argv[3], strToInt(argv[4]), argc > 5 ? argv[5] : nullptr,
                          argc > 6 ? strToInt(argv[6]) : -1);
}

ConsoleMethod(GuiMenuBar, setMenuItemEnable, void, 5, 5, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemEnable");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setMenuItemEnable") : nullptr)
      item->enabled = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, setCheckmarkBitmapIndex, void, 3, 3, "")
{
   object->setCheckmarkBitmapIndex(strToInt(argv[2]));
}

ConsoleMethod(GuiMenuBar, setMenuItemChecked, void, 5, 5, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemChecked");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setMenuItemChecked") : nullptr)
      object->setItemChecked(menu->items, item, strToBool(argv[4]));
}

ConsoleMethod(GuiMenuBar, setMenuText, void, 4, 4, "")
{
   if (startsWithDigit(argv[3]))
   {
      Con::errorf("Cannot name menu %s to %s.  First character of a menu's text cannot be a digit.",
                  argv[2], argv[3]);
      return;
   }
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuText"))
   {
      menu->text = argv[3];
      object->needLayout();
   }
}

ConsoleMethod(GuiMenuBar, setMenuBitmapIndex, void, 6, 6, "")
{
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuBitmapIndex"))
   {
      menu->bitmapIndex = strToInt(argv[3]);
      menu->drawBitmapOnly = strToBool(argv[4]);
      menu->drawBorder = strToBool(argv[5]);
      object->needLayout();
   }
}

ConsoleMethod(GuiMenuBar, setMenuVisible, void, 4, 4, "")
{
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuVisible"))
   {
      menu->visible = strToBool(argv[3]);
      object->needLayout();
      object->invalidate();
   }
}

ConsoleMethod(GuiMenuBar, setMenuItemText, void, 5, 5, "")
{
   if (startsWithDigit(argv[4]))
   {
      Con::errorf("Cannot name menu item %s to %s.  First character of a menu item's text cannot be "
                  "a digit.",
                  argv[3], argv[4]);
      return;
   }
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemText");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setMenuItemText") : nullptr)
   {
      item->text = argv[4];
      item->enabled = item->text[0] != '-';
   }
}

ConsoleMethod(GuiMenuBar, setMenuItemVisible, void, 5, 5, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemVisible");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setMenuItemVisible") : nullptr)
      item->visible = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, setMenuItemBitmap, void, 5, 5, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemBitmap");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setMenuItemBitmap") : nullptr)
      item->bitmapIndex = strToInt(argv[4]);
}

ConsoleMethod(GuiMenuBar, removeMenuItem, void, 4, 4, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "removeMenuItem");
   if (GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "removeMenuItem") : nullptr)
      object->removeMenuItem(menu, item);
}

ConsoleMethod(GuiMenuBar, clearMenuItems, void, 3, 3, "")
{
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "clearMenuItems"))
      object->clearMenuItems(menu);
}

ConsoleMethod(GuiMenuBar, removeMenu, void, 3, 3, "")
{
   if (GuiMenuBar::Menu* menu = menuFor(object, argv[2], "removeMenu"))
   {
      object->clearMenuItems(menu);
      object->needLayout();
   }
}

ConsoleMethod(GuiMenuBar, setMenuItemSubmenuState, void, 5, 5, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setMenuItemSubmenuState");
   if (GuiMenuBar::Item* item =
           menu ? itemFor(object, menu, argv[3], "setMenuItemSubmenuState", "menuitem") : nullptr)
      item->isSubmenu = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, addSubmenuItem, void, 6, 8, "")
{
   if (startsWithDigit(argv[4]))
   {
      Con::errorf("Cannot add submenu item %s (id = %s).  First character of a menu item's text "
                  "cannot be a digit.",
                  argv[4], argv[5]);
      return;
   }
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "addMenuItem");
   if (GuiMenuBar::Item* item =
           menu ? itemFor(object, menu, argv[3], "addSubmenuItem", "menuitem") : nullptr)
      object->addSubmenuItem(item, argv[4], strToInt(argv[5]), argc > 6 ? argv[6] : nullptr,
                             argc > 7 ? strToInt(argv[7]) : -1);
}

ConsoleMethod(GuiMenuBar, clearSubmenuItems, void, 4, 4, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "clearSubmenuItems");
   if (GuiMenuBar::Item* item =
           menu ? itemFor(object, menu, argv[3], "clearSubmenuItems", "menuitem") : nullptr)
      object->clearSubmenuItems(item);
}

ConsoleMethod(GuiMenuBar, setSubmenuItemChecked, void, 6, 6, "")
{
   GuiMenuBar::Menu* menu = menuFor(object, argv[2], "setSubmenuItemChecked");
   GuiMenuBar::Item* item = menu ? itemFor(object, menu, argv[3], "setSubmenuItemChecked") : nullptr;
   if (!item)
      return;
   // The parent item's argument decides between id and text for both levels.
   GuiMenuBar::Item* subitem = GuiMenuBar::findItem(item->submenuItems, argv[4], startsWithDigit(argv[3]));
   if (!subitem)
   {
      Con::errorf("Cannot find submenu item %s for setSubmenuItemChecked.", argv[4]);
      return;
   }
   object->setItemChecked(item->submenuItems, subitem, strToBool(argv[5]));
}
