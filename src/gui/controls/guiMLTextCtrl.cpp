// GuiMLTextCtrl: construction and fields, the text operations, the font and
// bitmap caches, life, scrolling the parent scroll control, and the script
// interface.
#include "gui/controls/guiMLTextCtrl.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "gfx/font/gFont.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/controls/guiScrollCtrl.h"
#include "platform/platformString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

// Keeps a control's markup text and the fonts, bitmaps and layout records built from it. Text
// arrives as UTF-8 from fields, scripts or typing and is stored in mTextBuffer; setText,
// insertChars and deleteChars then set mDirty, and onPreRender answers that with reflow. Layout
// records point at cached fonts and bitmaps, so dropping the cache also drops the layout, and
// going to sleep drops both while the text stays. The scroll functions act on a direct parent that
// is a GuiScrollCtrl and do nothing without one.
IMPLEMENT_CONOBJECT(GuiMLTextCtrl);

GFXTextureProfile GFXMLTextureProfile("GFXMLTextureProfile", 0,
                                      GFXTextureProfile::KeepSize | GFXTextureProfile::Static, 0);

GuiMLTextCtrl::GuiMLTextCtrl() : mInitialText(StringTable::insert(""))
{
   mActive = true;
   AudioProfile* denied = nullptr;
   // When the lookup fails mDeniedSound stays null, which insertChars tests before it plays
   // anything.
   if (Sim::findObject("InputDeniedSound", denied))
      mDeniedSound = denied;
}

GuiMLTextCtrl::~GuiMLTextCtrl()
{
   freeResources();
}

void GuiMLTextCtrl::registerFields()
{
   Parent::registerFields();
   addField("lineSpacing", TypeS32, Offset(mLineSpacing, GuiMLTextCtrl));
   addField("allowColorChars", TypeBool, Offset(mAllowColorChars, GuiMLTextCtrl));
   addField("maxChars", TypeS32, Offset(mMaxChars, GuiMLTextCtrl));
   addField("deniedSound", TypeAudioProfilePtr, Offset(mDeniedSound, GuiMLTextCtrl));
   // The field holds the starting text, not the live one: onAdd and afterFieldEdit copy it into
   // mTextBuffer, and later edits do not flow back into it.
   addField("text", TypeCaseString, Offset(mInitialText, GuiMLTextCtrl));
   addField("preserveScrollPosition", TypeBool, Offset(mPreserveScrollPosition, GuiMLTextCtrl));
}

// --- the text ------------------------------------------------------------------------------------

// maxChars compared as unsigned: -1 sets no limit, 0 keeps nothing. A cut
// never splits a character.
void GuiMLTextCtrl::setText(const char* text, U32 count)
{
   // The limit is applied to UTF-8 bytes here, while insertChars counts UTF-16 units. With
   // maxChars 5, "abcdé" has 6 bytes and the limit falls inside the last character, so 4 bytes are
   // kept.
   const U32 limit = std::min(count, U32(mMaxChars));
   const U32 kept = utf8PrefixLength(text, limit);
   mTextBuffer.set(std::string(text, kept).c_str());
   setCursorPosition(0);
   mSelectionActive = false;
   mDirty = true;
   scrollToTop();
}

void GuiMLTextCtrl::addText(const char* text, U32 count, bool reformat)
{
   if (count >= U32(mMaxChars))
      return;
   const U32 kept = utf8PrefixLength(text, count);
   mTextBuffer.append(UTF16Buffer(std::string(text, kept).c_str()));
   // Without reformat only the buffer grows: cursor, selection and mDirty stay as they were, so
   // the new text shows up with whatever reflow comes next.
   if (!reformat)
      return;
   setCursorPosition(0);
   mSelectionActive = false;
   mDirty = true;
   if (!mPreserveScrollPosition)
      scrollToTop();
}

void GuiMLTextCtrl::insertChars(const char* text, U32 index)
{
   UTF16Buffer chars(text ? text : "");
   const S32 count = S32(chars.length());
   S32 room = count;
   // Keeps the total at maxChars - 1 units or fewer. With maxChars 10, 7 units present and 5 to
   // insert, 7 + 1 + 5 exceeds 10 and room becomes 10 - 8 = 2. A maxChars of 0 or below sets no
   // limit here.
   if (mMaxChars > 0 && S32(mTextBuffer.length()) + 1 + count > mMaxChars)
      room = mMaxChars - S32(mTextBuffer.length() + 1);
   // Room goes negative when the text is already at maxChars, for example 10 - 11 = -1, so the
   // test is not for zero alone. Empty input also ends here, but without the sound.
   if (room <= 0)
   {
      if (count > 0 && mDeniedSound)
         alxPlayProfile(mDeniedSound);
      return;
   }
   index = std::min(index, mTextBuffer.length());
   mTextBuffer.insert(index, room < count ? chars.substring(0, U32(room)) : chars);
   // A cursor exactly at index moves too, so typing at the cursor leaves it behind the new
   // characters: cursor 3, two units inserted at 3, cursor 5.
   if (mCursorPosition >= index)
      mCursorPosition += U32(room);
   mDirty = true;
}

void GuiMLTextCtrl::deleteChars(U32 start, U32 end)
{
   // After the clamp, one test covers an empty range, a reversed one and a start beyond the text.
   end = std::min(end, mTextBuffer.length());
   if (start >= end)
      return;
   UTF16Buffer removed;
   mTextBuffer.extract(start, end - start, removed);
   mDirty = true;
   // Deleting [2, 5) takes a cursor at 7 to 4, and one at 3 or 5 to 2; a cursor at 2 or before
   // stays.
   if (mCursorPosition > end)
      mCursorPosition -= end - start;
   else if (mCursorPosition > start)
      mCursorPosition = start;
}

void GuiMLTextCtrl::deleteSelection()
{
   if (!mSelectionActive)
      return;
   mSelectionActive = false;
   // mSelectionEnd is the last selected unit, while deleteChars takes an exclusive end, hence the
   // + 1: a selection from 2 to 4 removes the three units [2, 5).
   deleteChars(mSelectionStart, mSelectionEnd + 1);
   // deleteChars alone would leave a cursor that stood before the selection where it was. The
   // clamp covers a selection start beyond the remaining text.
   mCursorPosition = std::min(mSelectionStart, mTextBuffer.length());
}

const char* GuiMLTextCtrl::getText()
{
   const U32 length = mTextBuffer.length();
   if (length == 0)
      return "";
   // One UTF-16 unit needs at most 3 bytes of UTF-8, and a surrogate pair needs 4 for its two
   // units, so 3 per unit plus the terminator suffices: 31 bytes for 10 units.
   char* buffer = Con::getReturnBuffer(3 * length + 1);
   mTextBuffer.getUtf8(buffer, 3 * length + 1);
   return buffer;
}

U32 GuiMLTextCtrl::copyText(char* buffer, U32 size)
{
   if (!buffer || size == 0)
      return 0;
   mTextBuffer.getUtf8(buffer, size);
   return std::min(size, mTextBuffer.length());
}

bool GuiMLTextCtrl::setCursorPosition(S32 index)
{
   const S32 length = S32(mTextBuffer.length());
   // An index equal to the length fails this test: with 5 units, 4 returns false, while 5 puts the
   // cursor at the end and returns true.
   if (index >= 0 && index < length)
   {
      mCursorPosition = U32(index);
      return false;
   }
   mCursorPosition = index < 0 ? 0 : U32(length);
   return true;
}

const char* GuiMLTextCtrl::getScriptValue()
{
   return getText();
}

void GuiMLTextCtrl::setScriptValue(const char* value)
{
   setText(value, U32(std::strlen(value)));
}

// --- resources ---------------------------------------------------------------------------------

void GuiMLTextCtrl::freeResources()
{
   // The records were built by placement new in the arena, so their destructors are called by hand
   // to release the font and texture handles. This has to come before freeBlocks, which takes away
   // the memory the lists run through. The face names are separate heap copies.
   for (MLFont* font = mFontList; font; font = font->next)
   {
      delete[] font->faceName;
      font->~MLFont();
   }
   for (MLBitmap* bitmap = mBitmapList; bitmap; bitmap = bitmap->next)
      bitmap->~MLBitmap();
   mFontList = nullptr;
   mBitmapList = nullptr;
   mResourceArena.freeBlocks();
   mDirty = true;
   // Styles point at MLFont records and placed bitmaps at MLBitmap records, so the layout may not
   // outlive the arena just emptied.
   freeLayout();
}

void GuiMLTextCtrl::freeLayout()
{
   // Each pointer into this arena has to be reset below; a new pointer member to a layout record
   // needs a line here as well.
   mLayoutArena.freeBlocks();
   mLineList = nullptr;
   mBitmapRefList = nullptr;
   mTagList = nullptr;
   mHitLink = nullptr;
   mCurStyle = nullptr;
   mCurLink = nullptr;
   mEmitList = mLineRuns = nullptr;
   // The tail pointers of an empty list hold the address of its head, so the first append through
   // them sets the head itself.
   mEmitTail = &mEmitList;
   mLineRunTail = &mLineRuns;
   mLineInsert = &mLineList;
   // The obstacle list falls back to the sentinel, a member outside the arena, so it is not left
   // null.
   mBlockList = &mSentinel;
   mTabStops = nullptr;
   mTabStopCount = 0;
   mDirty = true;
}

GuiMLTextCtrl::MLFont* GuiMLTextCtrl::allocFont(const char* face, U32 faceLength, U32 size)
{
   // The face is compared by length because it need not be null-terminated; the length test keeps
   // "Arial" from matching "Arial Bold".
   for (MLFont* font = mFontList; font; font = font->next)
      if (font->faceNameLen == faceLength && font->size == size &&
          std::strncmp(font->faceName, face, faceLength) == 0)
         return font;
   char* name = new char[faceLength + 1];
   std::memcpy(name, face, faceLength);
   name[faceLength] = 0;
   Resource<GFont> resource =
      GFont::create(name, size, Con::getVariable("$GUI::fontCacheDirectory"), 0);
   // A failed font is not cached, so the next request for it tries to create it again.
   if (!resource)
   {
      delete[] name;
      return nullptr;
   }
   MLFont* font = new (mResourceArena.alloc(sizeof(MLFont))) MLFont{};
   font->faceName = name;
   font->faceNameLen = faceLength;
   font->size = size;
   font->fontRes = resource;
   font->next = mFontList;
   mFontList = font;
   return font;
}

namespace
{
// A bitmap named in markup loads only from a relative path below one of the
// mod paths: text composed from outside can then not reach other files.
bool isPermittedBitmapPath(char* name)
{
   // Rewrites the caller's buffer, so the path that is checked is also the one that gets loaded.
   std::replace(name, name + std::strlen(name), '\\', '/');
   return ResManager::isWritablePath(name) && ResourceManager &&
          ResourceManager->isBelowModPath(name);
}
} // namespace

GuiMLTextCtrl::MLBitmap* GuiMLTextCtrl::allocBitmap(const char* name, U32 length)
{
   for (MLBitmap* bitmap = mBitmapList; bitmap; bitmap = bitmap->next)
      if (bitmap->bitmapNameLen == length && std::strncmp(bitmap->bitmapName, name, length) == 0)
         return bitmap;
   char path[MaxBitmapNameLength];
   // Leaves one byte for the terminator: a name of 1024 bytes or more is cut to 1023.
   const U32 kept = std::min(length, MaxBitmapNameLength - 1);
   std::memcpy(path, name, kept);
   path[kept] = 0;
   GFXTexHandle texture;
   // The permission test stands first so that a refused path is not opened at all.
   if (!isPermittedBitmapPath(path) || !texture.setFromFile(path, &GFXMLTextureProfile))
      return nullptr;
   MLBitmap* bitmap = new (mResourceArena.alloc(sizeof(MLBitmap))) MLBitmap{};
   // Stores the name as the markup spelled it, not the path with its slashes changed, because the
   // lookup above compares against the markup's spelling.
   std::memcpy(bitmap->bitmapName, name, kept);
   bitmap->bitmapName[kept] = 0;
   bitmap->bitmapNameLen = length;
   bitmap->bitmapObject = texture;
   bitmap->next = mBitmapList;
   mBitmapList = bitmap;
   return bitmap;
}

void GuiMLTextCtrl::allocLineTag(U32 id)
{
   // The first tag with an id wins; a later duplicate leaves its position unchanged.
   for (MLLineTag* tag = mTagList; tag; tag = tag->next)
      if (tag->id == id)
      {
         Con::warnf("GuiMLTextCtrl - can't add duplicate line tags!");
         return;
      }
   MLLineTag* tag = layoutNew<MLLineTag>();
   tag->id = id;
   tag->y = mCurY;
   tag->next = mTagList;
   mTagList = tag;
}

// --- life ----------------------------------------------------------------------------------------

bool GuiMLTextCtrl::onAdd()
{
   // A control its onAdd script deleted counts as added; nothing more touches it.
   SimObjectPtr<GuiControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // Text already in the buffer, such as that set by an onAdd script, takes precedence over the
   // field.
   if (mTextBuffer.length() == 0 && mInitialText && *mInitialText)
      setText(mInitialText, U32(std::strlen(mInitialText)));
   return true;
}

void GuiMLTextCtrl::afterFieldEdit()
{
   SimObjectPtr<GuiMLTextCtrl> self = this;
   Parent::afterFieldEdit();
   // Unlike onAdd, this replaces text already in the buffer; an empty field leaves it alone.
   if (self && mInitialText && *mInitialText)
      setText(mInitialText, U32(std::strlen(mInitialText)));
}

bool GuiMLTextCtrl::onWake()
{
   SimObjectPtr<GuiMLTextCtrl> self = this;
   if (!Parent::onWake())
      return false;
   // onSleep freed the fonts and the layout, so a waking control has to be laid out again.
   if (self)
      mDirty = true;
   return true;
}

void GuiMLTextCtrl::onSleep()
{
   freeResources();
   Parent::onSleep();
}

void GuiMLTextCtrl::onParentResized(const Point2I& oldParentExtent,
                                    const Point2I& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   mDirty = true;
}

void GuiMLTextCtrl::onPreRender()
{
   if (mDirty)
      reflow();
}

// --- scrolling a parent scroll control -------------------------------------------------------------

namespace
{
GuiScrollCtrl* scrollParent(GuiControl* control)
{
   // The cast gives null for a missing parent as well as for one of another type, so callers test
   // the result.
   return dynamic_cast<GuiScrollCtrl*>(control->getParent());
}
} // namespace

void GuiMLTextCtrl::scrollToTag(U32 id)
{
   GuiScrollCtrl* scroll = scrollParent(this);
   if (!scroll)
      return;
   // Searches the tags of the last layout without starting a new one, so a tag in text set since
   // then is not found until the next reflow.
   for (const MLLineTag* tag = mTagList; tag; tag = tag->next)
      if (tag->id == id)
      {
         scroll->scrollToRect(0, tag->y, 1, 1);
         return;
      }
   Con::warnf("GuiMLTextCtrl::scrollToTag - tag id %d not found!", S32(id));
}

void GuiMLTextCtrl::scrollToTop()
{
   if (GuiScrollCtrl* scroll = scrollParent(this))
      scroll->scrollToRect(0, 0, 0, 0);
}

void GuiMLTextCtrl::scrollToBottom()
{
   if (GuiScrollCtrl* scroll = scrollParent(this))
      scroll->scrollToRect(0, mBounds.extent.y + mBounds.point.y, 1, 1);
}

void GuiMLTextCtrl::scrollCursorIntoView()
{
   GuiScrollCtrl* scroll = scrollParent(this);
   if (!scroll)
      return;
   Point2I top, bottom;
   ColorI color;
   getCursorPositionAndColor(top, bottom, color);
   scroll->scrollToRect(top.x, top.y, 1, bottom.y - top.y);
}

void GuiMLTextCtrl::rememberScroll(bool& barWasInUse, bool& wasAtBottom)
{
   barWasInUse = wasAtBottom = false;
   GuiScrollCtrl* scroll = scrollParent(this);
   if (!mPreserveScrollPosition || !scroll)
      return;
   barWasInUse = scroll->isVertBarEnabled();
   const S32 childBottom = scroll->getChildPos().y + scroll->getChildExt().y;
   // At the bottom means the child's lower edge is not below the visible area: in a view from 0 to
   // 200, a child 300 high at -100 ends at 200 and counts, one at -90 ends at 210 and does not.
   wasAtBottom = childBottom <= scroll->getContentPos().y + scroll->getContentExt().y;
}

void GuiMLTextCtrl::adjustScrollAfterLayout(bool barWasInUse, bool wasAtBottom)
{
   GuiScrollCtrl* scroll = scrollParent(this);
   if (mPreserveScrollPosition && scroll && scroll->isVertBarEnabled())
   {
      // Follows the end of the text when the bar has just appeared or the view was already at the
      // bottom; otherwise the reader's position is left alone.
      if (!barWasInUse || wasAtBottom)
         scroll->scrollToPoint(0, INT_MAX);
      return;
   }
   // Also reached with preserveScrollPosition set while the vertical bar is not enabled.
   scrollCursorIntoView();
}

// --- script interface ------------------------------------------------------------------------------

ConsoleMethod(GuiMLTextCtrl, setText, void, 3, 3, "(text)")
{
   object->setText(argv[2], U32(std::strlen(argv[2])));
}

ConsoleMethod(GuiMLTextCtrl, getText, const char*, 2, 2, "()")
{
   return object->getText();
}

ConsoleMethod(GuiMLTextCtrl, addText, void, 4, 4, "(text, reformat)")
{
   object->addText(argv[2], U32(std::strlen(argv[2])), strToBool(argv[3]));
}

ConsoleMethod(GuiMLTextCtrl, setCursorPosition, bool, 3, 3, "(index)")
{
   return object->setCursorPosition(strToInt(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTag, void, 3, 3, "(tag id)")
{
   object->scrollToTag(U32(strToInt(argv[2])));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTop, void, 2, 2, "()")
{
   object->scrollToTop();
}

ConsoleMethod(GuiMLTextCtrl, scrollToBottom, void, 2, 2, "()")
{
   object->scrollToBottom();
}

ConsoleMethod(GuiMLTextCtrl, forceReflow, void, 2, 2, "()")
{
   // Lays out at once, dirty or not. A sleeping control is refused; onWake marks it dirty anyway.
   if (object->isAwake())
      object->reflow();
   else
      Con::errorf("GuiMLTextCtrl::forceReflow can only be called on visible controls.");
}

ConsoleMethod(GuiMLTextCtrl, setAlpha, void, 3, 3, "(alpha)")
{
   object->mAlpha = strToFloat(argv[2]);
}
