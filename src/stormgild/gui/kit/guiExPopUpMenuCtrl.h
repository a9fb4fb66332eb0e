// The game's drop-down lists, on the engine's pop-up menu.
//
// GuiExPopUpMenuCtrl: the closed drop-down drawn from two fixed pictures
// (background and button); a click also takes the keyboard, and while the
// list is open the arrow keys step through the entries and a letter or
// digit key jumps to the next entry beginning with it (upper-case letters,
// compared exactly). Choosing by code never reports "onSelect", only
// "onCancel".
//
// GuiCallbackPopupCtrl: calls its owner whenever its list closes, with the
// chosen id (the graphics options use it).
//
// GuiDropdownWithText: a label on the left half and a drop-down on the
// right half.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"

#include <string>

namespace Thaumarchs
{
class GuiExPopUpMenuCtrl : public GuiPopUpMenuCtrl
{
public:
   typedef GuiPopUpMenuCtrl Parent;

   bool onWake() override;
   void onSleep() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   // Chooses the entry with the id (the caption follows, and the open list
   // marks and shows its row); an unknown id changes nothing. Reports
   // "onCancel".
   void setSelected(S32 id) override;

   // The index of the entry a key's character leads to from the current
   // choice, -1 when none.
   S32 findByFirstChar(char c) const;

private:
   void selectIndex(S32 index);

   GFXTexHandle mBackground;
   GFXTexHandle mButton;
};

class GuiCallbackPopupCtrl : public GuiExPopUpMenuCtrl
{
public:
   typedef GuiExPopUpMenuCtrl Parent;

   // Called with the target, the drop-down and the chosen id.
   using CloseCallback = void (*)(SimObject* target, GuiCallbackPopupCtrl* popup, S32 id);

   GuiCallbackPopupCtrl(SimObject* target, CloseCallback callback)
       : mTarget(target), mCallback(callback)
   {
   }
   // Closes as the pop-up does (only while awake), then reports the choice.
   void closeList() override;

private:
   SimObjectPtr<SimObject> mTarget;
   CloseCallback mCallback = nullptr;
};

class GuiDropdownWithText : public GuiControl
{
public:
   typedef GuiControl Parent;

   bool onAdd() override;
   void onRemove() override;
   void setExtent(const Point2I& extent) override;

   void setLabel(const std::string& text);
   void addEntry(const std::string& text, S32 id);
   // Chooses id 0, then the first id whose entry has exactly the text.
   void selectByText(const std::string& text);
   std::string getSelectedText() const;
   S32 getSelected() const;
   void setSelected(S32 id);
   void setActive(bool active);

   GuiExPopUpMenuCtrl* getDropdown() const { return mDropdown; }
   GuiMLTextCtrl* getLabel() const { return mLabel; }

private:
   SimObjectPtr<GuiExPopUpMenuCtrl> mDropdown;
   SimObjectPtr<GuiMLTextCtrl> mLabel;
};
} // namespace Thaumarchs
