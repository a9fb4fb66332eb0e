// GuiMessageBox: the game's modal message box. A full-screen control that
// dims the screen, takes the keyboard and shows a framed panel with a
// centred title, a markup message, an optional 64 x 64 picture, an optional
// "play voice" check box and one button (information: OK) or two (question:
// Yes and No). The answer calls the owner's callback (or confirms the
// action-point dialog) and then deletes the box.
//
// Built when added: the children are created in onAdd; the first frame only
// lays them out (the panel takes the message's height + 96, at least 128,
// centred on the screen; the buttons sit 12 pixels above its bottom, a
// question's pair centred with a 16-pixel gap); later frames draw.
//
// Keys (all consumed): Y answers yes (OK); Return and keypad Enter answer
// OK on an information box and No on a question, as does N on a question.
// A key shows its button pressed on the way down and answers on the way up.
//
// GuiConsoleMessageBox is the box the script functions MessageBoxOk and
// MessageBoxYesNo2 open: its answers run script commands. Those commands are
// script text handed over by the calling script; no code builds them from
// player or server text.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <functional>
#include <string>

namespace Thaumarchs
{
class GuiMessageBox : public GuiControl
{
public:
   typedef GuiControl Parent;

   enum Type
   {
      TypeQuestion = 0, // Yes and No
      TypeInformation = 1,
   };

   GuiMessageBox();
   GuiMessageBox(const std::string& title, const std::string& message, S32 type,
                 const std::string& pictureName, const std::string& voice);
   ~GuiMessageBox() override;
   DECLARE_CONOBJECT(GuiMessageBox);

   // Adds the box under the first of the screens' root frames, else the
   // canvas; nowhere when none exists.
   void attachToScreen();
   // Replaces the message of an open box (centred).
   void setMessage(const std::string& text);
   void setOkText(const std::string& text);
   void setNoText(const std::string& text);

   // The answers: the callback (or the dialog's confirmation), then the box
   // deletes itself.
   void answerYes();
   void answerNo();

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   bool onKeyDown(const GuiEventInfo& event) override;
   // The box itself: pushed as a dialog, it takes the keyboard.
   GuiControl* firstTabStop() override;
   bool onKeyUp(const GuiEventInfo& event) override;

   GuiResizableBox* getPanel() const { return mPanel; }
   GuiCallbackButton* getOkButton() const { return mOkButton; }
   GuiCallbackButton* getNoButton() const { return mNoButton; }
   GuiMLTextCtrl* getMessageText() const { return mMessageText; }
   GuiMLTextCtrl* getTitleText() const { return mTitleText; }
   GuiCallbackCheckBox* getVoiceCheckBox() const { return mVoiceCheckBox; }
   bool isLaidOut() const { return mLaidOut; }
   // The picture's file name as the creator gave it ("" for none).
   const std::string& getPictureName() const { return mPictureName; }

   // Set by the creating code after construction.
   OwnerCallback<> mYesCallback;
   OwnerCallback<> mNoCallback;
   // Sends the action-point dialog's activation request; used on OK when no
   // yes callback is bound.
   std::function<void()> mDialogToConfirm;

private:
   // Creates, names and adds one child in code and points the slot at it;
   // false when a script deleted the box meanwhile.
   template <class T>
   bool addChild(SimObjectPtr<T>& slot, T* child, const char* profile, const Point2I& position,
                 const Point2I& extent);
   void buildButtons();
   void buildTexts(const Point2I& panelPosition, const Point2I& panelExtent);
   void buildVoiceCheckBox();
   void voiceToggled(bool on);
   void layOut();
   // The key's answer: 1 yes, 0 no, -1 none.
   S32 keyAnswer(const GuiEventInfo& event) const;

   SimObjectPtr<GuiResizableBox> mPanel;
   SimObjectPtr<GuiCallbackButton> mOkButton;
   SimObjectPtr<GuiCallbackButton> mNoButton;
   SimObjectPtr<GuiMLTextCtrl> mMessageText;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiControl> mDimmer;
   SimObjectPtr<GuiControl> mTitleBar;
   SimObjectPtr<GuiCallbackCheckBox> mVoiceCheckBox;
   GFXTexHandle mPicture;
   S32 mType = TypeInformation;
   std::string mTitle;
   std::string mMessage;
   std::string mVoice;
   std::string mPictureName;
   bool mLaidOut = false;
};

// Registers the box and adds it under the first root frame that exists
// (attachToScreen). Null when it cannot be registered (it is deleted then)
// or when its scripts deleted it.
GuiMessageBox* openMessageBox(GuiMessageBox* box);
// The same, but the box goes to the control of that name when there is one;
// else it stays registered and unseen.
GuiMessageBox* openMessageBoxIn(const char* frameName, GuiMessageBox* box);

class GuiConsoleMessageBox : public GuiMessageBox
{
public:
   typedef GuiMessageBox Parent;
   GuiConsoleMessageBox() = default;
   // An information box (TypeInformation) runs yesCommand on OK; a question
   // runs yesCommand on Yes and noCommand on No. Empty commands only close.
   GuiConsoleMessageBox(const std::string& title, const std::string& message, S32 type,
                        const std::string& yesCommand, const std::string& noCommand);
   DECLARE_CONOBJECT(GuiConsoleMessageBox);

private:
   void runYesCommand();
   void runNoCommand();

   std::string mYesCommand;
   std::string mNoCommand;
};
} // namespace Thaumarchs
