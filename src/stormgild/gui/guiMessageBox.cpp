/*
 * Builds a modal box from sibling controls, waits for an answer by button or key, runs the
 * matching callback and deletes itself. Registration calls onAdd, which creates the dimmer, panel,
 * buttons, title bar, texts and optional voice check box in that order; the first onRender then
 * only calls layOut, which sets the final positions. Buttons and keys meet in answerYes and
 * answerNo. The script box reuses this by binding those callbacks to commands it evaluates. Many
 * steps can run scripts that delete the box, so code that goes on afterwards first tests a safe
 * pointer to it.
 */
#include "stormgild/gui/guiMessageBox.h"

#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformInput.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMessageBox);
IMPLEMENT_CONOBJECT(GuiConsoleMessageBox);

namespace
{
const char* const kCentred = "<just:center>";
const char* const kButtonBitmap = "vexa/client/gui/images/button";
const char* const kBackgroundProfile = "gui_profile_messagebox_background";

// Layout, in pixels.
const Point2I kPanelExtent(500, 150);
// The buttons are built here, out of view, and stay until layOut gives them their real place.
const Point2I kOffScreen(-1000, 1000);
constexpr S32 kPanelDivider = 24;
constexpr S32 kMessageExtra = 96;   // panel height beyond the message's
constexpr S32 kMinPanelHeight = 128;
constexpr S32 kButtonBottomGap = 12;
constexpr S32 kButtonGap = 16;
constexpr S32 kPictureSize = 64;
constexpr S32 kPictureLeft = 32;
constexpr S32 kTextLeft = 16;        // the message's left edge without a picture
constexpr S32 kTextLeftPicture = 128; // and with one
// Holds only until the first frame: layOut moves the message up to kMessageTop.
constexpr S32 kMessageTopAdded = 48;
constexpr S32 kMessageTop = 36;
constexpr S32 kTitleTop = 8;

// Where a box of that size sits centred on the screen (halves truncated).
Point2I centredAt(const Point2I& screen, const Point2I& size)
{
   // Each half is truncated by itself: a width of 501 on a screen of 1024 gives 512 - 250 = 262,
   // where halving the difference would give 261.
   return Point2I(screen.x / 2 - size.x / 2, screen.y / 2 - size.y / 2);
}

std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}

void setField(SimObject* object, const char* field, const std::string& value)
{
   // The engine finds fields by their string-table pointer, so the name has to be interned first.
   object->setDataField(StringTable::insert(field), nullptr, value.c_str());
}
} // namespace

GuiMessageBox::GuiMessageBox() : GuiMessageBox("Caption", "Message", TypeInformation, "", "") {}

GuiMessageBox::GuiMessageBox(const std::string& title, const std::string& message, S32 type,
                             const std::string& pictureName, const std::string& voice)
    : mType(type), mTitle(title), mMessage(message), mVoice(voice), mPictureName(pictureName)
{
}

GuiMessageBox::~GuiMessageBox() = default;

void GuiMessageBox::attachToScreen()
{
   // The order is the priority: the first name found takes the box and ends the search, and the
   // canvas is the last resort.
   for (const char* name : {"GUI_Lobby", "GUI_Combat", "GUI_MainMenu", "Canvas"})
   {
      GuiControl* screen = nullptr;
      if (Sim::findObject(name, screen))
      {
         screen->addObject(this);
         return;
      }
   }
}

void GuiMessageBox::setMessage(const std::string& text)
{
   // The centring tag is added here even for a box with a picture, whose first message buildTexts
   // leaves as it was given.
   mMessage = kCentred + text;
   if (mMessageText)
      mMessageText->setText(mMessage.c_str(), U32(mMessage.size()));
}

void GuiMessageBox::setOkText(const std::string& text)
{
   if (mOkButton)
      mOkButton->setText(text.c_str());
}

void GuiMessageBox::setNoText(const std::string& text)
{
   if (mNoButton)
      mNoButton->setText(text.c_str());
}

// --- building ------------------------------------------------------------------------------------

template <class T>
bool GuiMessageBox::addChild(SimObjectPtr<T>& slot, T* child, const char* profile,
                             const Point2I& position, const Point2I& extent)
{
   // The slot is a member of this box, so it may be written only if the box outlived adoptChild.
   // True means that the box still exists, not that the child does; users of a slot test it for
   // null.
   SimObjectPtr<GuiMessageBox> self = this;
   if (profile)
      setField(child, "profile", profile);
   child->storePosition(position);
   child->setExtent(extent);
   T* added = adoptChild(this, child);
   if (!self)
      return false;
   slot = added;
   return true;
}

// Every child's registration runs scripts that may delete the box: a box
// deleted so counts as added (its creator tells by a safe pointer), and
// nothing more touches it.
bool GuiMessageBox::onAdd()
{
   setField(this, "profile", "gui_profile_messagebox");
   // Named before the base links the script namespaces, which include the
   // name (the removal unlinks the same chain).
   assignName("GUI_MessageBox");
   SimObjectPtr<GuiMessageBox> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const Point2I screen = currentScreenSize();
   // The box covers the whole screen, with its origin at 0, 0, so children can be placed in screen
   // coordinates.
   mBounds = RectI(Point2I(0, 0), screen);
   if (!addChild(mDimmer, new GuiControl, kBackgroundProfile, Point2I(0, 0), screen))
      return true;

   // The panel is only a backdrop: the buttons and texts are added to the box after it, not into
   // it. That is why layOut has to add the panel's position to each of them.
   auto* panel = new GuiResizableBox;
   setField(panel, "Background", "vexa/client/gui/images/innerbg");
   setField(panel, "HorizDividerLine", "vexa/client/gui/images/thin_border_horiz_t");
   panel->mDividerOffsets.push_back(kPanelDivider);
   const Point2I panelAt = centredAt(screen, kPanelExtent);
   if (!addChild(mPanel, panel, "gui_profile_tooltip", panelAt, kPanelExtent))
      return true;
   if (self)
      buildButtons();
   if (!self)
      return true;
   if (!addChild(mTitleBar, new GuiControl, kBackgroundProfile, panelAt + Point2I(8, 8),
                 Point2I(kPanelExtent.x - 16, 16)))
      return true;
   // Loaded as a texture and not made a child; onRender draws it by hand over the panel.
   if (!mPictureName.empty())
      mPicture.setFromFile(mPictureName.c_str(), &GFXDefaultGUIProfile);
   buildTexts(panelAt, kPanelExtent);
   if (self && !mVoice.empty())
      buildVoiceCheckBox();
   return true;
}

void GuiMessageBox::buildButtons()
{
   const auto makeButton = [&](SimObjectPtr<GuiCallbackButton>& slot,
                               void (GuiMessageBox::*answer)(), const char* caption)
   {
      // The button carries the member function to call, so a click ends in the same answerYes or
      // answerNo as a key.
      auto* button = new GuiCallbackButton(this, answer);
      setField(button, "Bitmap", kButtonBitmap);
      setField(button, "Text", phrase(caption));
      return addChild(slot, button, nullptr, kOffScreen, button->getExtent());
   };
   // Stops here for an information box, and also when a script deleted the box; makeButton is
   // tested first so that mType is not read from a deleted box.
   if (!makeButton(mOkButton, &GuiMessageBox::answerYes, "gui_ok") || mType != TypeQuestion)
      return;
   // The first button is made as OK and renamed to Yes only once the No button has been added.
   if (makeButton(mNoButton, &GuiMessageBox::answerNo, "gui_no") && mOkButton)
      setField(mOkButton, "Text", phrase("gui_yes"));
}

void GuiMessageBox::buildTexts(const Point2I& panelAt, const Point2I& panelExtent)
{
   auto* message = new GuiMLTextCtrl;
   const bool picture = !mPictureName.empty();
   // Without a picture the message is centred across the panel; beside a picture it keeps the
   // creator's own alignment.
   if (!picture)
      mMessage = kCentred + mMessage;
   message->setText(mMessage.c_str(), U32(mMessage.size()));
   const S32 left = picture ? kTextLeftPicture : kTextLeft;
   // On the 500-pixel panel the message is 500 - 16 - 16 = 468 wide without a picture and 500 -
   // 128 - 32 = 340 with one.
   if (!addChild(mMessageText, message, "gui_profile_small_modal_ml_text",
                 panelAt + Point2I(left, kMessageTopAdded),
                 Point2I(panelExtent.x - left - (picture ? 32 : kTextLeft), panelExtent.y)))
      return;

   auto* title = new GuiMLTextCtrl;
   mTitle = kCentred + mTitle;
   title->setText(mTitle.c_str(), U32(mTitle.size()));
   addChild(mTitleText, title, "gui_profile_medium_ml_text", panelAt + Point2I(0, kTitleTop),
            panelExtent);
}

void GuiMessageBox::buildVoiceCheckBox()
{
   auto* box = new GuiCallbackCheckBox(this, &GuiMessageBox::voiceToggled);
   setField(box, "text", "Play voice (LOCALIZE)");
   setField(box, "autoSizeWidth", "true");
   SimObjectPtr<GuiMessageBox> self = this;
   if (!addChild(mVoiceCheckBox, box, "gui_profile_checkbox", Point2I(0, 0), Point2I(200, 20)))
      return;
   // The stored setting gives the check box its starting state, and the voice is played on opening
   // only when it is on.
   const bool playVoice = SettingsManager::getInstance()->getBool("message::playvoice");
   if (mVoiceCheckBox)
      mVoiceCheckBox->setStateViaAction(playVoice); // its command may delete the box
   if (self && playVoice)
      SoundManager::getInstance()->playUnique(mVoice);
}

void GuiMessageBox::voiceToggled(bool on)
{
   Con::setBoolVariable("$Pref::Message::PlayVoice", on);
   if (on && !mVoice.empty())
      SoundManager::getInstance()->playUnique(mVoice);
}

void GuiMessageBox::onRemove()
{
   deleteParts(mPanel, mOkButton, mNoButton, mMessageText, mDimmer, mTitleBar, mVoiceCheckBox);
   mPicture = nullptr;
   Parent::onRemove();
}

bool GuiMessageBox::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // Key events go to the first responder, so the box claims that role on waking, once the wake
   // script has left it alive.
   setFirstResponder();
   return true;
}

GuiControl* GuiMessageBox::firstTabStop()
{
   // Answers with the box and not with one of its buttons, so keyboard focus stays where onKeyDown
   // and onKeyUp are handled. A sleeping or hidden box offers no stop.
   return mAwake && mVisible ? this : nullptr;
}

// --- layout and drawing --------------------------------------------------------------------------

void GuiMessageBox::layOut()
{
   // Set before the panel test, so a box whose panel is gone does not come back here on each
   // frame.
   mLaidOut = true;
   if (!mPanel)
      return;
   const Point2I screen = currentScreenSize();
   const S32 messageHeight = mMessageText ? mMessageText->getExtent().y : 0;
   // A message 100 high gives a panel of 196; one 20 high would give 116 and is raised to 128.
   mPanel->setHeight(std::max(messageHeight + kMessageExtra, kMinPanelHeight));
   const Point2I size = mPanel->getExtent();
   // Centred after the height is set, as the height decides the top edge. A 500 x 196 panel on a
   // 1024 x 768 screen lands at 262, 286, and the positions below start from there.
   mPanel->setPosition(centredAt(screen, size));
   const Point2I at = mPanel->getPosition();
   const bool picture = !mPictureName.empty();
   if (mMessageText)
      mMessageText->setPosition(at + Point2I(picture ? kTextLeftPicture : kTextLeft, kMessageTop));
   if (mTitleBar)
      mTitleBar->setPosition(at + Point2I(8, 8));
   if (mTitleText)
      mTitleText->setPosition(at + Point2I(0, kTitleTop));
   if (mVoiceCheckBox)
      mVoiceCheckBox->setPosition(at + Point2I(12, size.y - 28));
   if (!mOkButton)
      return;
   const Point2I ok = mOkButton->getExtent();
   const S32 top = at.y + size.y - ok.y - kButtonBottomGap;
   // A lone button is centred by its own width; a pair is centred as one block that includes the
   // gap.
   if (!mNoButton)
   {
      mOkButton->setPosition(Point2I(at.x + size.x / 2 - ok.x / 2, top));
      return;
   }
   // With the panel at 262 and two buttons 100 wide: 262 + 250 - 216 / 2 = 404 for Yes, and 404 +
   // 100 + 16 = 520 for No.
   const S32 left = at.x + size.x / 2 - (mNoButton->getExtent().x + ok.x + kButtonGap) / 2;
   mOkButton->setPosition(Point2I(left, top));
   mNoButton->setPosition(Point2I(left + ok.x + kButtonGap, top));
}

void GuiMessageBox::onRender(Point2I offset, const RectI& updateRect)
{
   if (!mLaidOut)
   {
      // This frame draws nothing; the parts appear from the next one, already in place.
      layOut();
      return;
   }
   SimObjectPtr<GuiMessageBox> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (!mPicture || !mPanel || !device)
      return;
   const Point2I screen = currentScreenSize();
   // Drawing the children may have left a narrower clip rectangle, so it is opened to the full
   // screen before the picture is drawn.
   device->setClipRect(RectI(Point2I(0, 0), screen));
   const Point2I at = mPanel->getPosition();
   device->drawBitmapInRect(
       mPicture, RectI(offset + Point2I(at.x + kPictureLeft,
                                        at.y + mPanel->getExtent().y / 2 - kPictureSize / 2),
                       Point2I(kPictureSize, kPictureSize)));
}

// --- keys and answers ----------------------------------------------------------------------------

S32 GuiMessageBox::keyAnswer(const GuiEventInfo& event) const
{
   // Relies on the letter key codes following one another in alphabetical order from KEY_A.
   if (event.keyCode == KEY_A + ('y' - 'a'))
      return 1;
   const bool enter = event.keyCode == KEY_RETURN || event.keyCode == KEY_NUMPADENTER;
   // The presence of the No button, not mType, tells a question here. The condition groups as
   // (enter or N) ? 0 : -1, so without that button N answers nothing.
   if (mNoButton)
      return enter || event.keyCode == KEY_A + ('n' - 'a') ? 0 : -1;
   return enter ? 1 : -1;
}

bool GuiMessageBox::onKeyDown(const GuiEventInfo& event)
{
   const S32 answer = keyAnswer(event);
   GuiCallbackButton* button = answer == 1 ? mOkButton.getObject()
                               : answer == 0 ? mNoButton.getObject()
                                             : nullptr;
   // Only shows the press; the answer itself waits for onKeyUp. The button is null for other keys
   // and for an answer whose button is gone.
   if (button)
      button->setPressed(true);
   return true;
}

bool GuiMessageBox::onKeyUp(const GuiEventInfo& event)
{
   const S32 answer = keyAnswer(event);
   // The box may be deleted once either answer returns, so no member may be used after these
   // calls.
   if (answer == 1)
      answerYes();
   else if (answer == 0)
      answerNo();
   return true;
}

void GuiMessageBox::answerYes()
{
   SimObjectPtr<GuiMessageBox> self = this; // a script command may delete the box itself
   // The dialog's confirmation is a fallback: it runs only when call() returns false and a
   // function was set.
   if (!mYesCallback.call() && mDialogToConfirm)
      mDialogToConfirm();
   if (self)
      deleteObject();
}

void GuiMessageBox::answerNo()
{
   SimObjectPtr<GuiMessageBox> self = this;
   // The result is ignored, as a No has no fallback action like the dialog's confirmation in
   // answerYes.
   mNoCallback.call();
   if (self)
      deleteObject();
}

// --- opening a box from code --------------------------------------------------------------------

GuiMessageBox* openMessageBox(GuiMessageBox* box)
{
   // Registering runs onAdd and so builds the children; only a box that survived it is attached.
   // The safe pointer is read again on return, so a box deleted while being attached comes back as
   // null.
   SimObjectPtr<GuiMessageBox> held = registerOrDelete(box);
   if (held)
      held->attachToScreen();
   return held;
}

GuiMessageBox* openMessageBoxIn(const char* frameName, GuiMessageBox* box)
{
   SimObjectPtr<GuiMessageBox> held = registerOrDelete(box);
   GuiControl* frame = nullptr;
   // The lookup is skipped for a box that is already gone.
   if (held && Sim::findObject(frameName, frame))
      frame->addObject(held);
   return held;
}

// --- the script box ------------------------------------------------------------------------------

GuiConsoleMessageBox::GuiConsoleMessageBox(const std::string& title, const std::string& message,
                                           S32 type, const std::string& yesCommand,
                                           const std::string& noCommand)
    : GuiMessageBox(title, message, type, "", ""), mYesCommand(yesCommand), mNoCommand(noCommand)
{
   // Bound in the constructor, so the commands are in place before the box is registered. An
   // information box leaves mNoCallback unbound, as it has no No button.
   mYesCallback.bind(this, &GuiConsoleMessageBox::runYesCommand);
   if (type == TypeQuestion)
      mNoCallback.bind(this, &GuiConsoleMessageBox::runNoCommand);
}

void GuiConsoleMessageBox::runYesCommand()
{
   if (!mYesCommand.empty())
      Con::evaluate(mYesCommand.c_str());
}

void GuiConsoleMessageBox::runNoCommand()
{
   if (!mNoCommand.empty())
      Con::evaluate(mNoCommand.c_str());
}

namespace
{
void openScriptBox(S32 type, S32 argc, const char** argv)
{
   // argv[0] is the function name, so title and message are argv[1] and argv[2]. Commands left out
   // become empty strings, which are not evaluated.
   SimObjectPtr<GuiMessageBox> held = registerOrDelete(new GuiConsoleMessageBox(
       argv[1], argv[2], type, argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : ""));
   // Pushed on the canvas as a dialog, unlike openMessageBox, which adds the box to a screen's
   // root frame.
   if (held && Canvas)
      Canvas->pushDialog(held, 0);
}
} // namespace

// The limits count the function name: title and message are required, and one command for OK may
// follow.
ConsoleFunction(MessageBoxOk, void, 3, 4, "")
{
   openScriptBox(GuiMessageBox::TypeInformation, argc, argv);
}

// Takes one argument more than MessageBoxOk, the command for No.
ConsoleFunction(MessageBoxYesNo2, void, 3, 5, "")
{
   openScriptBox(GuiMessageBox::TypeQuestion, argc, argv);
}
} // namespace Thaumarchs
