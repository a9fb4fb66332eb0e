// GuiPopUpMenuCtrl: entries and schemes, drawing, opening and closing the
// list, keys, the list and the catching layer, and the script interface.
//
// Closing deletes the list while one of its own handlers may be running
// (a press on a row, Return): those handlers touch nothing of the list after
// asking the menu to close. Scripts raised on closing may delete the menu.
#include "gui/controls/guiPopUpCtrl.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/utility/guiInputCtrl.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Keeps a vector of entries and shows them as a drop-down: onAction builds a list, a scroll
// control and a catching layer as wide as the canvas, places them and pushes the layer as a
// dialog. A press or key in those parts ends in closeList, which turns the list's selected row
// back into an entry position, tears the parts down and then reports to script. The shared state
// is mSelectedIndex, a position in the entries with -1 for none, and mReverseBase, which tells
// whether the rows run backwards. Script can run between steps, so methods hold themselves and the
// parts in SimObjectPtr and test them again before going on.
IMPLEMENT_CONOBJECT(GuiPopUpMenuCtrl);
IMPLEMENT_CONOBJECT(GuiControlListPopUp);

namespace
{
// The dialog layer of the open list.
constexpr S32 PopUpLayer = 99;
// The caption's left inset; the button area's width and inset.
constexpr S32 CaptionInset = 4;
constexpr S32 ButtonWidth = 16;
constexpr S32 ButtonInset = 2;
// Room kept around the list: from the screen's edge, beside a too-wide
// entry, for the scroll bar.
constexpr S32 ScreenMargin = 5;
constexpr S32 WideEntryRoom = 10;
constexpr S32 ScrollBarRoom = 20;

// "r g b" as in a scheme's colour: at most the first 63 characters are
// read, missing numbers are 0, alpha is 255.
ColorI schemeColor(const char* text)
{
   char cut[64];
   std::snprintf(cut, sizeof(cut), "%s", text ? text : "");
   S32 r = 0, g = 0, b = 0;
   // Numbers that sscanf does not reach keep their 0, so "255 128" gives 255, 128, 0. The casts
   // below keep the low 8 bits of each number.
   std::sscanf(cut, "%d %d %d", &r, &g, &b);
   return ColorI(U8(r), U8(g), U8(b), 255);
}
} // namespace

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl()
{
   mActive = true;
}

GuiPopUpMenuCtrl::~GuiPopUpMenuCtrl()
{
   // Takes down an open list without going through closeList, so a menu deleted while open reports
   // neither a choice nor a cancel.
   destroyPopUp();
}

void GuiPopUpMenuCtrl::registerFields()
{
   Parent::registerFields();
   addField("maxPopupHeight", TypeS32, Offset(mMaxPopupHeight, GuiPopUpMenuCtrl));
}

bool GuiPopUpMenuCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registration starts without a choice and with caption replacement on, whatever was set on the
   // object before it.
   mSelectedIndex = -1;
   mReplaceText = true;
   return true;
}

GuiScrollCtrl* GuiPopUpMenuCtrl::getListScroll() const
{
   return mListScroll;
}

// --- entries -------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::appendEntry(const char* text, S32 id, U32 scheme)
{
   MenuEntry entry{};
   // A text longer than the entry's buffer is cut, and the key letter below is looked up in the
   // cut text.
   std::snprintf(entry.text, sizeof(entry.text), "%s", text ? text : "");
   const char* tilde = std::strchr(entry.text, '~');
   // The character after the first '~' is the entry's key: "Sa~ve" stores 'v'. A '~' at the very
   // end yields the terminator, which is 0 just as for a text without one.
   entry.ascii = tilde ? U16(U8(tilde[1])) : 0;
   entry.id = id;
   entry.scheme = U16(scheme);
   mEntries.push_back(entry);
   // An open list holds its own copy of the rows, so a new entry has to be added there as well.
   if (mPopupOpen && mOpenList)
   {
      mOpenList->addEntry(U32(id), entry.text);
      onEntryAddedWhileOpen();
   }
}

void GuiPopUpMenuCtrl::addScheme(U32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL)
{
   // Id 0 means "no scheme" in an entry, so a scheme with that id could not be looked up and is
   // dropped.
   if (id != 0)
      mSchemes.push_back({id, fontColor, fontColorHL, fontColorSEL});
}

// Finds the colour by the first entry with this id, then by the first scheme with that entry's
// scheme id; without one the profile's colours serve. Selected wins over mouse-over. False means
// no entry has the id; if there is neither scheme nor profile the result is true and color keeps
// the caller's value.
bool GuiPopUpMenuCtrl::entryColor(ColorI& color, S32 id, bool selected, bool mouseOver) const
{
   auto entry = std::find_if(mEntries.begin(), mEntries.end(),
                             [id](const MenuEntry& e) { return e.id == id; });
   if (entry == mEntries.end())
      return false;
   auto scheme = std::find_if(mSchemes.begin(), mSchemes.end(), [&](const MenuColourScheme& s) {
      return entry->scheme != 0 && s.id == entry->scheme;
   });
   if (scheme != mSchemes.end())
      color = selected ? scheme->fontColorSEL : mouseOver ? scheme->fontColorHL : scheme->fontColor;
   else if (mProfile)
      color = selected ? mProfile->mFontColorSEL : mouseOver ? mProfile->mFontColorHL : mProfile->mFontColor;
   return true;
}

// Returns the chosen entry's id, or 0 when nothing is chosen. An entry may itself have id 0, so
// the result alone does not tell the two apart.
S32 GuiPopUpMenuCtrl::getSelected() const
{
   return mSelectedIndex >= 0 && mSelectedIndex < S32(mEntries.size())
             ? mEntries[size_t(mSelectedIndex)].id
             : 0;
}

// The returned pointer leads into the entry itself and holds only until the entries change. Where
// ids repeat, the first entry wins.
const char* GuiPopUpMenuCtrl::getTextById(S32 id) const
{
   for (const MenuEntry& entry : mEntries)
      if (entry.id == id)
         return entry.text;
   return "";
}

// Compares whole texts with case, unlike sort, and gives the id of the first match. An entry whose
// own id is -1 looks the same as no match.
S32 GuiPopUpMenuCtrl::findText(const char* text) const
{
   for (const MenuEntry& entry : mEntries)
      if (std::strcmp(entry.text, text ? text : "") == 0)
         return entry.id;
   return -1;
}

void GuiPopUpMenuCtrl::clear()
{
   mEntries.clear();
   setText("");
   mSelectedIndex = -1;
   mReverseBase = 0;
}

void GuiPopUpMenuCtrl::sort()
{
   std::sort(mEntries.begin(), mEntries.end(), [](const MenuEntry& a, const MenuEntry& b) {
      return strcasecmp(a.text, b.text) < 0;
   });
}

// Appends one entry per value of an enumerated field, the label as text and the value as id,
// without clearing earlier entries. Class and field names match without regard to case. Each of
// the three failures warns and leaves the entries as they were.
void GuiPopUpMenuCtrl::setEnumContent(const char* className, const char* fieldName)
{
   AbstractClassRep* rep = AbstractClassRep::getClassList();
   while (rep && strcasecmp(rep->getClassName(), className) != 0)
      rep = rep->nextClass;
   if (!rep)
   {
      Con::warnf("failed to locate class rep for '%s'", className);
      return;
   }
   const FieldDescriptor* field = nullptr;
   for (const FieldDescriptor& candidate : rep->mFieldList)
      if (candidate.pFieldname && strcasecmp(candidate.pFieldname, fieldName) == 0)
      {
         field = &candidate;
         break;
      }
   if (!field)
   {
      Con::warnf("failed to locate field '%s' for class '%s'", fieldName, className);
      return;
   }
   if (field->type != TypeEnum || !field->table)
   {
      Con::warnf("field '%s' is not an enumeration for class '%s'", fieldName, className);
      return;
   }
   for (S32 i = 0; i < field->table->size; ++i)
      appendEntry(field->table->table[i].label, field->table->table[i].index, 0);
}

// --- choosing ------------------------------------------------------------------------------------

S32 GuiPopUpMenuCtrl::rowOfEntry(S32 index) const
{
   // The same subtraction maps both ways: with 5 entries reversed, mReverseBase is 4, so entry 1
   // sits in row 3 and row 3 is entry 1. A single entry gives a base of 0, where reversed and
   // plain order agree.
   if (index < 0)
      return -1;
   return mReverseBase > 0 ? mReverseBase - index : index;
}

S32 GuiPopUpMenuCtrl::entryOfRow(S32 row) const
{
   if (row < 0)
      return -1;
   const S32 index = mReverseBase > 0 ? mReverseBase - row : row;
   // A row outside the entries becomes -1, so callers can index mEntries with any other result.
   return index >= 0 && index < S32(mEntries.size()) ? index : -1;
}

// Raises onSelect with the entry at mSelectedIndex, or onCancel when there is none. The console
// command follows in both cases, provided the first script left the control alive.
void GuiPopUpMenuCtrl::reportChoice()
{
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   if (mSelectedIndex < 0 || mSelectedIndex >= S32(mEntries.size()))
      callScript("onCancel");
   else
   {
      const MenuEntry entry = mEntries[size_t(mSelectedIndex)]; // scripts may change the entries
      char id[16];
      std::snprintf(id, sizeof(id), "%d", entry.id);
      Con::executefObject(this, 3, "onSelect", id, entry.text);
   }
   if (self && isSet(mConsoleCommand))
   {
      // Set just before the command runs, so that the command can find out which control raised
      // it.
      Con::setIntVariable("$ThisControl", S32(getId()));
      Con::evaluate(mConsoleCommand, false);
   }
}

// Ids map to entries; the row an entry has in a reversed list plays no part.
void GuiPopUpMenuCtrl::setSelected(S32 id)
{
   auto entry = std::find_if(mEntries.begin(), mEntries.end(),
                             [id](const MenuEntry& e) { return e.id == id; });
   if (entry == mEntries.end())
   {
      // An unknown id counts as a cancel: the caption is emptied, then onCancel and the console
      // command run. A known id raises onSelect alone, without the console command.
      SimObjectPtr<GuiPopUpMenuCtrl> self = this;
      setText("");
      if (!self)
         return;
      mSelectedIndex = -1;
      reportChoice();
      return;
   }
   mSelectedIndex = S32(entry - mEntries.begin());
   // Copied because setText and the script below may change the entries, which would leave the
   // iterator dangling.
   const MenuEntry chosen = *entry;
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   setText(chosen.text);
   if (!self)
      return;
   char text[16];
   std::snprintf(text, sizeof(text), "%d", chosen.id);
   Con::executefObject(this, 3, "onSelect", text, chosen.text);
}

// --- drawing -------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onRender(Point2I offset, const RectI&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   const Point2I extent = mBounds.extent;
   if (mProfile->mBorder && mProfile->mOpaque)
   {
      drawFilledFrame(RectI(offset, extent), mProfile->mBorderColorHL, mProfile->mFillColor);
      // The button is a frame inset from the right edge: in a control of 100 by 20 it starts at x
      // 100 - 16 - 2 = 82 and y 2, and is 16 wide and 16 high.
      drawFilledFrame(RectI(offset.x + extent.x - ButtonWidth - ButtonInset, offset.y + ButtonInset,
                            ButtonWidth, extent.y - 2 * ButtonInset),
                      mProfile->mBorderColorHL, mProfile->mFillColorNA);
   }
   GFont* font = mFont.getObject();
   if (!font)
      return;
   const S32 textWidth = S32(font->getStrWidth(mText));
   S32 x = CaptionInset;
   if (mProfile->mAlignment == GuiControlProfile::RightJustify)
      x = extent.x - textWidth;
   else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
      x = (extent.x - textWidth) / 2;
   const S32 y = (extent.y - S32(font->getHeight())) / 2;
   device->mBitmapModulation = GFXVertexColor(mProfile->mFontColor);
   device->drawText(font, offset + Point2I(x, y), mText, mProfile->mFontColors);
}

// --- opening and closing -----------------------------------------------------------------------

void GuiPopUpMenuCtrl::buildPopUp()
{
   auto* list = new GuiPopUpTextListCtrl(this);
   list->setProfile(mProfile);
   // A row number stands for an entry's position, so a duplicate dropped by the list would shift
   // the choices after it.
   list->setDataField(StringTable::insert("noDuplicates"), nullptr, "false");
   auto* scroll = new GuiScrollCtrl;
   scroll->setProfile(mProfile);
   scroll->setDataField(StringTable::insert("hScrollBar"), nullptr, "alwaysOff");
   scroll->setDataField(StringTable::insert("vScrollBar"), nullptr, "dynamic");
   // The parts are only created here; onAction registers them once they are filled and placed, and
   // destroyPopUp deletes them.
   mOpenList = list;
   mListScroll = scroll;
   mBackground = new GuiPopUpBackgroundCtrl(this, list);
}

void GuiPopUpMenuCtrl::fillListReversed()
{
   if (!mOpenList)
      return;
   mOpenList->clear();
   // Testing before the decrement lets the unsigned index count down to 0 and stop, and skips the
   // loop when there are no entries.
   for (size_t i = mEntries.size(); i-- > 0;)
      mOpenList->addEntry(U32(mEntries[i].id), mEntries[i].text);
   const S32 count = S32(mEntries.size());
   // The reversed row is worked out directly, since mReverseBase is not set yet: with 5 entries
   // and entry 1 chosen it is 5 - 1 - 1 = 3.
   if (mSelectedIndex >= 0)
      mOpenList->selectCell(Point2I(0, count - mSelectedIndex - 1));
   mReverseBase = count - 1;
}

// Below the control when the list fits there; else where there is more
// room, reversed above it, clipped with a scroll bar when it does not fit.
bool GuiPopUpMenuCtrl::placeList(S32& width, S32 widest, bool& scrollToChoice)
{
   GuiCanvas* canvas = findCanvas();
   GFont* font = mFont.getObject();
   const Point2I screen = localToGlobalCoord(Point2I(0, 0));
   const S32 controlHeight = mBounds.extent.y;
   // Room under the control: on a canvas 600 high, a control 20 high at y 500 leaves 600 - 20 -
   // 500 - 5 = 75.
   const S32 below = canvas->getExtent().y - controlHeight - screen.y - ScreenMargin;
   S32 listHeight = mOpenList->getExtent().y + 2;
   const Point2I cellWithBar(0, S32(font->getHeight()) + 2);
   Point2I position(screen.x, screen.y + controlHeight);
   S32 height = listHeight;
   // Widens the list only if the widest entry needs the full width. With a control 100 wide and a
   // text of 130, onAction has set both values to 140, so the bar makes it 160; with a widest text
   // of 80 the spare room holds the bar and the width stays 100.
   auto makeRoomForBar = [&] {
      if (widest >= width)
         width += ScrollBarRoom;
      mOpenList->setCellSize(Point2I(width, cellWithBar.y));
      scrollToChoice = true;
   };
   // The list is too tall for the room below, but there is at least as much room there as above:
   // keep entry order and clip.
   if (below < listHeight && below >= screen.y - ScreenMargin)
   {
      makeRoomForBar();
      height = below;
   }
   else if (below < listHeight)
   {
      // Refilling comes before measuring again, and the row mapping changes with it. onAction uses
      // that mapping later to scroll to the choice.
      fillListReversed();
      listHeight = mOpenList->getExtent().y + 2;
      if (screen.y - ScreenMargin < listHeight)
      {
         makeRoomForBar();
         // Clipped above, the list starts at y 4 and ends just short of the control: at y 300 the
         // height is 295, so it ends at 299.
         position.set(screen.x, 4);
         height = screen.y - ScreenMargin;
      }
      else
      {
         // Unclipped, it sits directly above the control: at y 500 a list 102 high starts at 397
         // and ends at 499.
         position.set(screen.x, screen.y - listHeight - 1);
         height = listHeight;
      }
   }
   const S32 layerWidth = mBackground->getExtent().x;
   // A list running past the right edge is moved left until its right side lines up with the
   // control's. At x 720, with a width of 140 over a control 100 wide and a layer 800 wide, it
   // moves to 680 and ends at 820, as the control does.
   if (position.x + width > layerWidth && width > mBounds.extent.x)
      position.x -= width - mBounds.extent.x;
   mListScroll->resize(position, Point2I(width - 1, height));
   return true;
}

// Opens the list, and does nothing if it is open already or the control has no canvas or font. The
// layer must be sized and the rows added before placeList, which reads the layer's width and the
// list's height.
void GuiPopUpMenuCtrl::onAction()
{
   GuiCanvas* canvas = findCanvas();
   GFont* font = mFont.getObject();
   if (mPopupOpen || !canvas || !font)
      return;
   buildPopUp();
   mReverseBase = 0; // every filling starts in entry order
   mBackground->resize(Point2I(0, 0), canvas->getExtent());
   S32 width = mBounds.extent.x;
   S32 widest = 0;
   for (const MenuEntry& entry : mEntries)
      widest = std::max(widest, S32(font->getStrWidth(entry.text)));
   // Both values grow together, which placeList later takes as the sign that a scroll bar needs
   // extra width.
   if (widest > width)
      widest = width = widest + WideEntryRoom;
   mOpenList->setCellSize(Point2I(width, S32(font->getHeight()) + 3));
   for (const MenuEntry& entry : mEntries)
      mOpenList->addEntry(U32(entry.id), entry.text);
   bool scrollToChoice = false;
   placeList(width, widest, scrollToChoice);

   // Each part's onAdd runs script, which may delete this control (whose
   // destruction takes the parts along), any part or the canvas: the opening
   // stops then, and what is left of the parts goes.
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   // Handles taken before the first registration; a part deleted by script turns its handle null
   // instead of leaving a dangling pointer.
   SimObjectPtr<GuiCanvas> held = canvas;
   SimObjectPtr<GuiPopUpTextListCtrl> list = mOpenList;
   SimObjectPtr<GuiScrollCtrl> scroll = mListScroll;
   SimObjectPtr<GuiPopUpBackgroundCtrl> background = mBackground;
   auto added = [&self](auto& part) { return self && part && part->registerObject(); };
   // The first failure skips the remaining registrations, because && stops there.
   const bool made = added(scroll) && added(list) && added(background);
   if (!self)
      return;
   if (!made || !list || !scroll || !background)
   {
      destroyPopUp();
      return;
   }
   scroll->addObject(list);
   if (!self || !scroll || !background)
   {
      if (self)
         destroyPopUp();
      return;
   }
   background->addObject(scroll);
   if (!self || !background || !held)
   {
      if (self)
         destroyPopUp();
      return;
   }
   // Set before the push, because closeList returns at once while this is false: a script run by
   // the waking list could not close it otherwise.
   mPopupOpen = true;
   canvas->pushDialog(mBackground, PopUpLayer); // wakes the list: scripts may run
   if (!self || !list)
      return;
   if (scrollToChoice)
      list->scrollToCell(Point2I(0, rowOfEntry(mSelectedIndex)));
   // From here on keys go to the list, whose onKeyDown handles Return and Escape.
   list->setFirstResponder();
}

// Putting the layer to sleep runs scripts, which may delete this control
// (whose destruction comes back here) or any part: after it only the parts
// held here are used.
void GuiPopUpMenuCtrl::destroyPopUp()
{
   SimObjectPtr<GuiControl> list(mOpenList.getObject());
   SimObjectPtr<GuiControl> scroll(mListScroll.getObject());
   SimObjectPtr<GuiControl> background(mBackground.getObject());
   // Also reached with no parts or only some of them, as from the destructor or a failed opening,
   // so each step tests its own handles.
   if (list)
      list->releaseMouse();
   if (background)
      if (GuiCanvas* canvas = background->findCanvas())
         canvas->popDialog(background);
   if (background && scroll)
      background->removeObject(scroll);
   // Going through handles skips a part that a script or an earlier deletion has already removed.
   for (SimObjectPtr<GuiControl>* part : {&list, &scroll, &background})
      if (*part)
         (*part)->deleteObject();
}

// Takes the list's selected row as the choice and closes. With no row selected this is a cancel:
// mSelectedIndex becomes -1 and reportChoice raises onCancel, while the caption stays as it was. A
// second call finds mPopupOpen false and does nothing.
void GuiPopUpMenuCtrl::closeList()
{
   if (!mPopupOpen)
      return;
   // Must be read before destroyPopUp, which deletes the list.
   const S32 row = mOpenList ? mOpenList->getSelectedCell().y : -1;
   mSelectedIndex = entryOfRow(row);
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   if (mSelectedIndex != -1)
   {
      const MenuEntry& entry = mEntries[size_t(mSelectedIndex)];
      // Kept apart because setText may run script that changes the entries, after which the
      // reference must not be read.
      const S32 id = entry.id;
      if (mReplaceText)
         setText(entry.text);
      if (!self)
         return;
      writeIntVariable(id);
   }
   // Cleared before the parts go, so that a script run by the teardown and calling forceClose
   // returns at once instead of closing twice.
   mPopupOpen = false;
   destroyPopUp();
   if (self)
      setFirstResponder();
   // Comes last, with the list gone and the focus back on the menu, so a script may open the list
   // again or delete the menu.
   if (self)
      reportChoice();
}

void GuiPopUpMenuCtrl::onSleep()
{
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   Parent::onSleep();
   // A menu going to sleep with its list open closes it as usual, so the selected row is still
   // reported.
   if (self)
      closeList();
}

// --- input ---------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onMouseDown(const GuiEventInfo&)
{
   if (mVisible && mActive && mAwake)
      onAction();
}

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   if (event.keyCode == KEY_RETURN && event.modifier == 0)
   {
      onAction();
      return true;
   }
   SimObjectPtr<GuiPopUpMenuCtrl> self = this;
   const S32 count = S32(mEntries.size());
   // The keys stop at both ends. With nothing chosen the index is -1, so Down or Right takes entry
   // 0 and Up or Left does nothing.
   if ((event.keyCode == KEY_LEFT || event.keyCode == KEY_UP) && mSelectedIndex - 1 >= 0)
      setSelected(mEntries[size_t(mSelectedIndex - 1)].id);
   else if ((event.keyCode == KEY_RIGHT || event.keyCode == KEY_DOWN) && mSelectedIndex + 1 < count)
      setSelected(mEntries[size_t(mSelectedIndex + 1)].id);
   // An arrow key still goes on to the parent after its choice, unless the script raised by
   // setSelected deleted this control.
   return self && Parent::onKeyDown(event);
}

// --- the list and the layer ------------------------------------------------------------------

void GuiPopUpTextListCtrl::onCellChosen(const Point2I&) {}

void GuiPopUpTextListCtrl::onMouseDown(const GuiEventInfo& event)
{
   // Copied out first, since the parent's handling may end this list and mOwner with it. That
   // handling comes before closing because closeList reads the selected cell.
   SimObjectPtr<GuiPopUpMenuCtrl> owner = mOwner;
   Parent::onMouseDown(event);
   if (owner)
      owner->closeList(); // deletes this list
}

bool GuiPopUpTextListCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   SimObjectPtr<GuiPopUpMenuCtrl> owner = mOwner;
   if (event.modifier != 0 || !owner)
      return Parent::onKeyDown(event);
   switch (event.keyCode)
   {
   case KEY_ESCAPE:
      // Dropping the selection turns the close into a cancel; Return leaves it standing and so
      // confirms the row.
      selectCell(Point2I(-1, -1));
      owner->closeList(); // deletes this list
      return true;
   case KEY_RETURN: owner->closeList(); return true;
   default: return Parent::onKeyDown(event);
   }
}

void GuiPopUpTextListCtrl::onRenderCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mFont.getObject();
   const TextRow* row = getRow(cell.y);
   ColorI color;
   // The row carries only the entry's id, so the menu looks up the colour; rows sharing an id
   // share the first such entry's scheme. A row whose id is no longer among the entries is not
   // drawn.
   if (!device || !font || !row || !mOwner ||
       !mOwner->entryColor(color, S32(row->id), selected, mouseOver))
      return;
   device->mBitmapModulation = GFXVertexColor(color);
   device->drawText(font, offset + Point2I(4, 0), row->text.c_str());
}

void GuiPopUpBackgroundCtrl::onMouseDown(const GuiEventInfo&)
{
   SimObjectPtr<GuiPopUpMenuCtrl> owner = mOwner;
   // A press on the layer, outside the list, cancels: with the selection gone closeList finds row
   // -1.
   if (mList)
      mList->selectCell(Point2I(-1, -1));
   if (owner)
      owner->closeList(); // deletes this layer
}

// --- the control-class list ------------------------------------------------------------------

bool GuiControlListPopUp::onAdd()
{
   if (!Parent::onAdd())
      return false;
   clear();
   const AbstractClassRep* control = GuiControl::getStaticClassRep();
   const AbstractClassRep* canvas = GuiCanvas::getStaticClassRep();
   const AbstractClassRep* input = GuiInputCtrl::getStaticClassRep();
   // Walks the registered classes and takes those derived from GuiControl, leaving out the canvas
   // and input controls along with whatever derives from them. Each entry gets id 0, so only the
   // text tells them apart.
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      if (rep->isClass(control) && !rep->isClass(canvas) && !rep->isClass(input))
         appendEntry(rep->getClassName(), 0, 0);
   sort();
   return true;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiPopUpMenuCtrl, add, void, 4, 5, "(text, id[, scheme])")
{
   // argv[2] is the first script argument. Without a scheme argument the entry gets 0 and is drawn
   // in the profile's colours.
   object->appendEntry(argv[2], strToInt(argv[3]), argc > 4 ? U32(strToInt(argv[4])) : 0);
}

ConsoleMethod(GuiPopUpMenuCtrl, addScheme, void, 6, 6, "(id, fontColor, fontColorHL, fontColorSEL)")
{
   object->addScheme(U32(strToInt(argv[2])), schemeColor(argv[3]), schemeColor(argv[4]),
                     schemeColor(argv[5]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setText, void, 3, 3, "(text)")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, getText, const char*, 2, 2, "()")
{
   return object->getText();
}

ConsoleMethod(GuiPopUpMenuCtrl, clear, void, 2, 2, "()")
{
   object->clear();
}

ConsoleMethod(GuiPopUpMenuCtrl, sort, void, 2, 2, "()")
{
   object->sort();
}

ConsoleMethod(GuiPopUpMenuCtrl, forceOnAction, void, 2, 2, "()")
{
   object->onAction();
}

ConsoleMethod(GuiPopUpMenuCtrl, forceClose, void, 2, 2, "()")
{
   // Acts like Return in the list: the selected row becomes the choice, or a cancel is reported if
   // there is none.
   object->closeList();
}

ConsoleMethod(GuiPopUpMenuCtrl, getSelected, S32, 2, 2, "()")
{
   return object->getSelected();
}

ConsoleMethod(GuiPopUpMenuCtrl, setSelected, void, 3, 3, "(id)")
{
   object->setSelected(strToInt(argv[2]));
}

ConsoleMethod(GuiPopUpMenuCtrl, getTextById, const char*, 3, 3, "(id)")
{
   return object->getTextById(strToInt(argv[2]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setEnumContent, void, 4, 4, "(className, fieldName)")
{
   object->setEnumContent(argv[2], argv[3]);
}

ConsoleMethod(GuiPopUpMenuCtrl, findText, S32, 3, 3, "(text)")
{
   return object->findText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, size, S32, 2, 2, "()")
{
   return S32(object->getEntryCount());
}

ConsoleMethod(GuiPopUpMenuCtrl, replaceText, void, 3, 3, "(bool)")
{
   // With 0, closing still reports the choice and writes the variable but leaves the caption
   // alone.
   object->setReplaceText(strToInt(argv[2]) != 0);
}
