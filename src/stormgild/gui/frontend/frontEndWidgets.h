// The controls the front-end screens are assembled from, behind one small
// set of makers and accessors: markup text, bitmap and caption buttons
// calling back into the screen, framed text edits, check boxes bound to a
// script variable, the bordered box, the modal message box and a 32 ms tick
// timer.
//
// Text is the engine's GuiMLTextCtrl. For the rest the screens name the
// control they stand for at each maker (GuiCallbackBitmapButton,
// GuiCallbackButton, GuiDynamicTextEdit, GuiCheckBoxCtrl,
// GuiDropdownWithText, GuiResizableBox, GuiExScrollCtrl, GuiMessageBox,
// CallbackTimer). Until those classes are part of the client, the makers
// build the compact controls below, which draw and behave as the screens
// need them: buttons drawn from their "_n", "_h", "_d" and "_i" pictures,
// an edit taking typed characters with an optional password mask, and so
// on. Every screen reaches them only through this header, so that moving
// to the kit's classes touches this file alone.
//
// Main thread only. The makers return unregistered controls; the caller
// sets what else it needs, registers them and adds them to a parent.
#pragma once

#include "gfx/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "platform/iTickable.h"

#include <functional>
#include <string>
#include <vector>

namespace Thaumarchs::FrontEnd
{
using Action = std::function<void()>;

// Registers the control and adds it to parent; null (the control deleted)
// when it cannot be registered.
template <class Control> Control* adopt(GuiControl* parent, Control* control)
{
   if (!control->registerObject())
   {
      delete control;
      return nullptr;
   }
   parent->addObject(control);
   return control;
}

// The resolution of the current video mode (800 x 600 without a device).
Point2I screenSize();

// A control with the profile of that name and the extent and position.
void place(GuiControl* control, const Point2I& position, const Point2I& extent);
void useProfile(GuiControl* control, const char* profileName);

// --- markup text (GuiMLTextCtrl) ----------------------------------------------------------

// The engine's markup control with the text kept as the screen set it.
class TextLabel : public GuiMLTextCtrl
{
public:
   typedef GuiMLTextCtrl Parent;
   void setText(const std::string& text)
   {
      mMarkup = text;
      Parent::setText(text.c_str(), U32(text.size()));
   }
   const std::string& getText() const { return mMarkup; }

private:
   std::string mMarkup;
};

TextLabel* newTextLabel(const char* profileName);

// --- buttons (GuiCallbackBitmapButton, GuiCallbackButton) ------------------------------

class PictureButton : public GuiControl
{
public:
   typedef GuiControl Parent;
   PictureButton(std::string bitmap, Action action);

   void setCaption(const std::string& caption);
   const std::string& getCaption() const { return mCaption; }
   const std::string& getBitmap() const { return mBitmap; }
   // A pressable button stays down after a click until released in code.
   void setPressable(bool pressable) { mPressable = pressable; }
   void setPressed(bool pressed) { mPressed = pressed; }
   bool isPressed() const { return mPressed; }
   // What a click on the active button does; the screen may be deleted by it.
   void press();

   bool onWake() override;
   void onSleep() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   enum State
   {
      Normal,
      Hover,
      Down,
      Inactive,
      StateCount
   };
   std::string mBitmap;
   std::string mCaption;
   Action mAction;
   GFXTexHandle mPictures[StateCount];
   bool mHeld = false;
   bool mPressable = false;
   bool mPressed = false;
};

// A bitmap button of extent (167, 50) or as placed.
PictureButton* newBitmapButton(const std::string& bitmap, Action action);
// A caption button whose width follows its caption.
PictureButton* newCaptionButton(const std::string& bitmap, const std::string& caption,
                                Action action);

// --- the framed text edit (GuiDynamicTextEdit) ------------------------------------------

class TextEdit : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr U32 MaxLength = 256;

   TextEdit();
   const std::string& getText() const { return mText; }
   // At most MaxLength characters are kept.
   void setText(const std::string& text);
   void setPasswordMask(const std::string& mask) { mMask = mask; }
   bool isPassword() const { return !mMask.empty(); }
   // The control that takes the keyboard focus on Tab.
   void setTabTarget(GuiControl* target) { mTabTarget = target; }
   void setError(bool error) { mError = error; }
   bool hasError() const { return mError; }

   bool onKeyDown(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   void append(U16 unit);
   void eraseLast();
   std::string mText;
   std::string mMask;
   SimObjectPtr<GuiControl> mTabTarget;
   bool mError = false;
};

TextEdit* newTextEdit();

// --- check box (GuiCheckBoxCtrl) ----------------------------------------------------------

class CheckBox : public GuiControl
{
public:
   typedef GuiControl Parent;
   void setCaption(const std::string& caption) { mCaption = caption; }
   const std::string& getCaption() const { return mCaption; }
   // The script variable that mirrors the state; it is read when set.
   void bindVariable(const std::string& name);
   bool isTicked() const { return mTicked; }
   // As a click would: the state, the bound variable, then the action.
   void setStateViaAction(bool ticked);
   void setAction(Action action) { mAction = std::move(action); }
   // The width of the caption in the profile's font plus pad (0 while asleep).
   S32 captionWidth() const;

   void onMouseUp(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   std::string mCaption;
   std::string mVariable;
   Action mAction;
   bool mTicked = false;
};

CheckBox* newCheckBox(const std::string& caption);

// --- drop-down with a label (GuiDropdownWithText) --------------------------------------

// The label fills the left half, the chosen entry the right half; a click
// moves to the next entry. Nothing chosen reports id 0.
class Dropdown : public GuiControl
{
public:
   typedef GuiControl Parent;
   void setLabel(const std::string& label) { mLabel = label; }
   const std::string& getLabel() const { return mLabel; }
   void appendEntry(const std::string& text, S32 id) { mEntries.push_back({text, id}); }
   size_t getEntryCount() const { return mEntries.size(); }
   const std::string& getEntryText(size_t index) const { return mEntries[index].text; }
   S32 getSelected() const { return mSelected; }
   void setSelected(S32 id) { mSelected = id; }
   // The text of the entry with the selected id; empty when none has it.
   std::string getSelectedText() const;

   void onMouseUp(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   struct Entry
   {
      std::string text;
      S32 id;
   };
   std::string mLabel;
   std::vector<Entry> mEntries;
   S32 mSelected = 0;
};

Dropdown* newDropdown();

// --- the bordered box (GuiResizableBox) and scroll pane (GuiExScrollCtrl) -----------
// ---------------------------------------------------

GuiControl* newFramedBox();
GuiControl* newScrollPane(const char* profileName);

// --- the message box (GuiMessageBox) -------------------------------------------------------

// A full-screen modal box named "GUI_MessageBox": a dimmed screen, a panel
// with the title, the message and the OK button (type 1) or Yes and No
// (type 0). Answering runs the confirm (OK, Yes) or cancel (No) action and
// then deletes the box; Return answers OK on an information box.
class MessageBox : public GuiControl
{
public:
   typedef GuiControl Parent;
   MessageBox(std::string title, std::string message, S32 type);

   void setMessage(const std::string& text);
   const std::string& getTitle() const { return mTitle; }
   const std::string& getMessage() const { return mMessage; }
   void setOkCaption(const std::string& caption);
   std::string getOkCaption() const;
   void setConfirmAction(Action action) { mConfirm = std::move(action); }
   void setCancelAction(Action action) { mCancel = std::move(action); }
   void answer(bool confirm);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   bool onKeyUp(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   void layout();
   std::string mTitle;
   std::string mMessage;
   S32 mType;
   Action mConfirm;
   Action mCancel;
   SimObjectPtr<GuiControl> mPanel;
   SimObjectPtr<TextLabel> mTitleText;
   SimObjectPtr<TextLabel> mMessageText;
   SimObjectPtr<PictureButton> mOkButton;
   SimObjectPtr<PictureButton> mNoButton;
   bool mLaidOut = false;
};

MessageBox* newMessageBox(const std::string& title, const std::string& message, S32 type = 1);

// Adds the control to the first root frame that exists of "GUI_Lobby",
// "GUI_Combat" and "GUI_MainMenu", else to the canvas; false when there is
// none (the control stays where it was).
bool findRootFrameAndAddChild(GuiControl* control);

// Registers the box and adds it to the root frame; false when it could not be
// registered (it is then deleted).
bool showMessageBox(MessageBox* box);

// Registers the box and adds it to the control of that name when there is
// one (else it stays registered and unseen); false when it could not be
// registered (it is then deleted).
bool showMessageBoxIn(const char* frameName, MessageBox* box);

// --- the 32 ms timer (CallbackTimer) ----------------------------------------------------

class TickTimer : public ITickable
{
public:
   explicit TickTimer(Action action) : mAction(std::move(action)) { setTicking(true); }
   void tick() override
   {
      if (mAction)
         mAction();
   }
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

private:
   Action mAction;
};
} // namespace Thaumarchs::FrontEnd
