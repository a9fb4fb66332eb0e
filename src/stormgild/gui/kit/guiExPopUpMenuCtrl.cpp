/*
 * Draws a closed drop-down, steers its choice by keyboard and builds two controls on it: one that
 * reports to a C++ callback and one that pairs it with a label. A key that finds an entry ends in
 * setSelected, which stores the index, changes the caption, moves the open list's mark and runs
 * the onCancel script. That script may delete controls, so a method that goes on afterwards holds
 * a safe pointer and tests it first. The labelled control creates its children in onAdd and
 * forwards to them only while they exist.
 */
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformInput.h"
#include "stormgild/gui/kit/kitDraw.h"

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
// --- the drop-down -------------------------------------------------------------------------------

bool GuiExPopUpMenuCtrl::onWake()
{
   SimObjectPtr<SimObject> self = this; // its onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   mBackground.setFromFile("vexa/client/gui/images/dropdown_small_background",
                           &GFXDefaultGUIProfile);
   mButton.setFromFile("vexa/client/gui/images/dropdown_small_button", &GFXDefaultGUIProfile);
   return true;
}

void GuiExPopUpMenuCtrl::onSleep()
{
   mBackground = nullptr;
   mButton = nullptr;
   Parent::onSleep();
}

void GuiExPopUpMenuCtrl::onRender(Point2I offset, const RectI&)
{
   const S32 w = getExtent().x, h = getExtent().y;
   drawWholeBitmap(mBackground, RectI(offset, getExtent()));
   // The button is 16 wide and leaves 2 pixels free at the right, top and bottom: in a control of
   // 100 by 20 it covers x 82 to 97 and y 2 to 17.
   drawWholeBitmap(mButton, RectI(offset.x + w - 18, offset.y + 2, 16, h - 4));

   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   const char* text = getText();
   if (!font || !text)
      return;
   const S32 textWidth = S32(font->getStrWidth(text));
   S32 x = 4;
   // Justification is measured against the full width of the control: a caption 30 wide in a
   // control of 100 starts at 70 when right-justified and at 35 when centred. Other alignments
   // keep the inset of 4.
   if (mProfile->mAlignment == GuiControlProfile::RightJustify)
      x = w - textWidth;
   else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
      x = (w - textWidth) / 2;
   Point2I at;
   toGlobalPoint(at, Point2I(x, (h - S32(font->getHeight())) / 2));
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = mProfile->mFontColor;
   device->drawText(font, at, text, mProfile->mFontColors);
}

void GuiExPopUpMenuCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiControl> self = this; // opening the list may run scripts
   Parent::onMouseDown(event);
   if (self)
      makeFirstResponder(true);
}

// Repeating a key steps through neighbouring entries with the same first character. With "Apple",
// "Avocado", "Bean", the character A leads from 0 to 1 and from 1 back to 0, because entry 2 does
// not match. A matching choice in the last place stays where it is. With no entries or no choice
// (-1), beginsWith fails its range test and the search starts from the top.
S32 GuiExPopUpMenuCtrl::findByFirstChar(char c) const
{
   const S32 count = S32(mEntries.size());
   auto beginsWith = [&](S32 index) {
      return index >= 0 && index < count && mEntries[index].text[0] == c;
   };
   auto first = [&] {
      for (S32 i = 0; i < count; ++i)
         if (beginsWith(i))
            return i;
      return S32(-1);
   };
   if (!beginsWith(mSelectedIndex))
      return first();
   if (mSelectedIndex == count - 1)
      return mSelectedIndex;
   return beginsWith(mSelectedIndex + 1) ? mSelectedIndex + 1 : first();
}

bool GuiExPopUpMenuCtrl::onKeyDown(const GuiEventInfo& event)
{
   // Each path returns true, so a key is consumed here even while the list is closed or a modifier
   // is held.
   if (!mPopupOpen || event.modifier != 0)
      return true;
   const S32 count = S32(mEntries.size());
   switch (event.keyCode)
   {
   case KEY_UP:
   case KEY_LEFT:
      if (mSelectedIndex - 1 >= 0)
         selectIndex(mSelectedIndex - 1);
      return true;
   case KEY_DOWN:
   case KEY_RIGHT:
      if (mSelectedIndex + 1 < count)
         selectIndex(mSelectedIndex + 1);
      return true;
   default:
      break;
   }
   const S32 code = event.keyCode;
   // Two offsets turn key codes into ASCII: codes 23 to 32 become '0' to '9' (23 + 25 = 48) and
   // codes from 33 become 'A' onwards (33 + 32 = 65).
   const char c = char(code <= 32 ? code + 25 : code + 32);
   const S32 found = findByFirstChar(c);
   if (found >= 0)
      selectIndex(found);
   else
      callScript("onCancel");
   return true;
}

// The index must be within mEntries; the callers check it. The choice travels by id, so ids need
// to be unique: with a repeated id, setSelected stops at the first entry that has it.
void GuiExPopUpMenuCtrl::selectIndex(S32 index)
{
   setSelected(mEntries[index].id);
}

void GuiExPopUpMenuCtrl::setSelected(S32 id)
{
   for (S32 i = 0; i < S32(mEntries.size()); ++i)
   {
      if (mEntries[i].id != id)
         continue;
      mSelectedIndex = i;
      GuiTextCtrl::setText(mEntries[i].text);
      // The open list marks the entry's own row and brings it into view,
      // so that closing keeps the choice.
      if (mOpenList)
         mOpenList->selectCell(Point2I(0, rowOfEntry(i)));
      break;
   }
   // Runs for an unknown id too. It stays the last step because the script may delete this
   // control.
   callScript("onCancel");
}

// --- the callback drop-down ------------------------------------------------------------------------

void GuiCallbackPopupCtrl::closeList()
{
   // While asleep, neither the list is closed nor the callback made.
   if (!isAwake())
      return;
   SimObjectPtr<GuiControl> self = this; // the choice's scripts may delete it
   Parent::closeList();
   // self is tested first, since reading mTarget or mCallback needs this control alive. mTarget is
   // a safe pointer too, so a target deleted meanwhile is skipped.
   if (self && mTarget && mCallback)
      mCallback(mTarget, this, getSelected());
}

// --- label and drop-down ---------------------------------------------------------------------------

bool GuiDropdownWithText::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const S32 w = getExtent().x, h = getExtent().y;
   auto* label = new GuiMLTextCtrl;
   label->setStaticField("Profile", "gui_profile_small_ml_text");
   label->setPosition(Point2I(0, 4));
   // The label stops 4 pixels short of the drop-down: at a width of 200 it spans 96 and the
   // drop-down starts at 100.
   label->setExtent(Point2I(w / 2 - 4, h));
   mLabel = adoptChild(this, label);
   if (!self)
      return true;
   if (!mLabel)
      return false;

   auto* dropdown = new GuiExPopUpMenuCtrl;
   dropdown->setStaticField("profile", "gui_profile_dropdown");
   dropdown->setPosition(Point2I(w / 2, 0));
   dropdown->setExtent(Point2I(w / 2, h));
   mDropdown = adoptChild(this, dropdown);
   // The order of the test matters: mDropdown may be read only if this control still exists. A
   // deleted control reports success, as above.
   return !self || mDropdown;
}

void GuiDropdownWithText::onRemove()
{
   if (mDropdown)
      mDropdown->deleteObject();
   if (mLabel)
      mLabel->deleteObject();
   Parent::onRemove();
}

void GuiDropdownWithText::setExtent(const Point2I& extent)
{
   // The children are null until onAdd has run, so an earlier resize reaches only the control
   // itself.
   Parent::setExtent(extent);
   if (mDropdown)
   {
      mDropdown->setExtent(Point2I(extent.x / 2, extent.y));
      mDropdown->setPosition(Point2I(extent.x / 2, 0));
   }
   if (mLabel)
      mLabel->setExtent(Point2I(extent.x / 2, extent.y));
}

void GuiDropdownWithText::setLabel(const std::string& text)
{
   if (!mLabel)
      return;
   // The label is a markup control: the tag in front pushes the text towards the drop-down, and
   // tags within the text take effect as well.
   const std::string shown = "<just:right>" + text;
   mLabel->setText(shown.c_str(), U32(shown.size()));
}

void GuiDropdownWithText::addEntry(const std::string& text, S32 id)
{
   if (mDropdown)
      mDropdown->appendEntry(text.c_str(), id, 0);
}

// Every selection runs the drop-down's onCancel script, which may delete
// it or this control.
void GuiDropdownWithText::selectByText(const std::string& text)
{
   SimObjectPtr<GuiExPopUpMenuCtrl> dropdown = mDropdown;
   if (!dropdown)
      return;
   // Id 0 is the fallback when no text matches. A match therefore runs onCancel twice, once here
   // and once for the match.
   dropdown->setSelected(0);
   // Ids are taken to run from 0 to the entry count less one; an entry with an id outside that
   // range is not found. The pointer is tested on each pass because the script run by the
   // selection above may have deleted the drop-down.
   for (S32 id = 0; dropdown && id < S32(dropdown->getEntryCount()); ++id)
      if (text == dropdown->getTextById(id))
      {
         dropdown->setSelected(id);
         return;
      }
}

std::string GuiDropdownWithText::getSelectedText() const
{
   return mDropdown ? mDropdown->getTextById(mDropdown->getSelected()) : "";
}

S32 GuiDropdownWithText::getSelected() const
{
   // Without a drop-down the result is 0, which a caller cannot tell from a chosen id 0.
   return mDropdown ? mDropdown->getSelected() : 0;
}

void GuiDropdownWithText::setSelected(S32 id)
{
   if (mDropdown)
      mDropdown->setSelected(id);
}

void GuiDropdownWithText::setActive(bool active)
{
   GuiControl::setActive(active);
   if (mDropdown)
      mDropdown->setActive(active);
}
} // namespace Thaumarchs
