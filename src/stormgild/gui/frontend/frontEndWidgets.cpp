/*
 * Builds, draws and drives the compact controls of the front-end screens. The makers return
 * unregistered controls; fonts and pictures come in when a control wakes, so a caption button gets
 * its final width in onWake. Mouse and key events change a control's own state, onRender reads
 * that state at the next frame, and buttons and check boxes hand control back to the screen
 * through a stored Action. Such an action may delete the control that runs it, so it is copied
 * before the call. The message box is assembled from these parts and deletes itself once answered.
 */
#include "stormgild/gui/frontend/frontEndWidgets.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformInput.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/utility/languageParser.h"

#include <vector>

namespace Thaumarchs::FrontEnd
{
namespace
{
// Null when the control has no profile or the profile's font is not loaded. The helpers below test
// for that: text is then not drawn and measures 0 wide.
GFont* profileFont(GuiControl* control)
{
   GuiControlProfile* profile = control->getControlProfile();
   return profile ? profile->mFont.getObject() : nullptr;
}

ColorI fontColor(GuiControl* control, U32 index = 0)
{
   GuiControlProfile* profile = control->getControlProfile();
   return profile ? profile->mFontColors[index] : ColorI(255, 255, 255, 255);
}

// The modulation colour belongs to the device and not to the call, so it would tint whatever is
// drawn next. It is put back to opaque white before returning.
void drawLine(GuiControl* control, const Point2I& point, const std::string& text,
              U32 colorIndex = 0)
{
   GFont* font = profileFont(control);
   if (!font || text.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->mBitmapModulation = fontColor(control, colorIndex);
   device->drawText(font, point, text.c_str());
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
}

S32 textWidth(GuiControl* control, const std::string& text)
{
   GFont* font = profileFont(control);
   return font ? S32(font->getStrWidth(text.c_str())) : 0;
}

// Appends the UTF-16 code unit as UTF-8 (surrogates are not typed singly).
void appendUtf8(std::string& text, U16 unit)
{
   // Units below 0x80 take one byte, those below 0x800 two and the rest three. For example 0xE9
   // becomes C3 A9, and 0x20AC becomes E2 82 AC: the top four bits go into the lead byte and two
   // groups of six follow.
   if (unit < 0x80)
      text += char(unit);
   else if (unit < 0x800)
   {
      text += char(0xC0 | (unit >> 6));
      text += char(0x80 | (unit & 0x3F));
   }
   else
   {
      text += char(0xE0 | (unit >> 12));
      text += char(0x80 | ((unit >> 6) & 0x3F));
      text += char(0x80 | (unit & 0x3F));
   }
}

// Counts characters, not bytes, by skipping continuation bytes: 61 C3 A9 counts as 2. The text
// edit needs this for its length limit and for the number of masks it draws.
size_t utf8Length(const std::string& text)
{
   size_t count = 0;
   for (unsigned char c : text)
      count += (c & 0xC0) != 0x80;
   return count;
}

} // namespace

Point2I screenSize()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return Point2I(800, 600);
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   return Point2I(mode.width, mode.height);
}

namespace
{

// Relies on the letter key codes running consecutively from KEY_A: Y lies 24 above it and N 13.
constexpr U8 KeyY = KEY_A + ('y' - 'a');
constexpr U8 KeyN = KEY_A + ('n' - 'a');

bool noModifier(const GuiEventInfo& event)
{
   return event.modifier == 0;
}
} // namespace

void place(GuiControl* control, const Point2I& position, const Point2I& extent)
{
   control->resize(position, extent);
}

void useProfile(GuiControl* control, const char* profileName)
{
   control->setDataField(StringTable::insert("profile"), nullptr, profileName);
}

// --- markup text -------------------------------------------------------------------------

TextLabel* newTextLabel(const char* profileName)
{
   auto* label = new TextLabel;
   useProfile(label, profileName);
   return label;
}

// --- buttons ---------------------------------------------------------------------------------

PictureButton::PictureButton(std::string bitmap, Action action)
    : mBitmap(std::move(bitmap)), mAction(std::move(action))
{
   mActive = true;
}

// The caption is stored in every case, but the width changes only while the button is awake with
// its normal picture loaded and the caption is not empty. For a sleeping button onWake does the
// same sum later. A caption 80 pixels wide gives 112, one of 20 gives the lower limit of 64.
void PictureButton::setCaption(const std::string& caption)
{
   mCaption = caption;
   if (isAwake() && !mPictures[Normal])
      return;
   // The caption's width and a margin on each side, at least the picture's.
   S32 width = textWidth(this, caption) + 32;
   if (!caption.empty() && isAwake())
      setWidth(std::max(width, 64));
}

bool PictureButton::onWake()
{
   if (!Parent::onWake())
      return false;
   static const char* const suffixes[StateCount] = {"_n", "_h", "_d", "_i"};
   for (U32 state = 0; state < StateCount; ++state)
      mPictures[state].setFromFile((mBitmap + suffixes[state]).c_str(), &GFXDefaultGUIProfile);
   // A bitmap without an "_n" version is tried under its plain name, so that a single picture can
   // serve all states through the fallback in onRender.
   if (!mPictures[Normal])
      mPictures[Normal].setFromFile(mBitmap.c_str(), &GFXDefaultGUIProfile);
   if (!mCaption.empty())
      setWidth(std::max(textWidth(this, mCaption) + 32, 64));
   return true;
}

void PictureButton::onSleep()
{
   for (GFXTexHandle& picture : mPictures)
      picture = nullptr;
   Parent::onSleep();
}

// Capturing the mouse makes the release arrive here even when the pointer has left the button;
// onMouseUp then decides whether it was a click.
void PictureButton::onMouseDown(const GuiEventInfo&)
{
   if (!isActive())
      return;
   mHeld = true;
   captureMouse();
}

void PictureButton::onMouseUp(const GuiEventInfo& event)
{
   // The hold is cleared and the mouse released before press, because the action may delete this
   // button. Only a release inside the extent counts: on a button 100 pixels wide, x 99 presses
   // and x 100 does not.
   const bool wasHeld = mHeld;
   mHeld = false;
   releaseMouse();
   Point2I local = globalToLocalCoord(event.mousePoint);
   if (wasHeld && local.x >= 0 && local.y >= 0 && local.x < getExtent().x &&
       local.y < getExtent().y)
      press();
}

void PictureButton::press()
{
   if (!isActive())
      return;
   // The button latches down before the action runs, so that the action can still release it with
   // setPressed(false).
   if (mPressable)
      mPressed = true;
   if (auto sounds = SoundManager::getInstance())
      sounds->play("button_click");
   // The action may delete this button and its owner: copy it first.
   Action action = mAction;
   if (action)
      action();
}

void PictureButton::onRender(Point2I offset, const RectI& updateRect)
{
   // Inactive wins over down, and down over hover. A state whose picture did not load shows the
   // normal one; with neither, the parent's drawing stands in.
   State state = !isActive() ? Inactive : mHeld || mPressed ? Down : isMouseOver() ? Hover : Normal;
   GFXTexHandle& picture = mPictures[state] ? mPictures[state] : mPictures[Normal];
   RectI bounds(offset, getExtent());
   if (picture)
   {
      GFXDevice* device = GFXDevice::getActive();
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      device->drawBitmapInRect(picture, bounds);
   }
   else
      Parent::onRender(offset, updateRect);
   if (GFont* font = profileFont(this); font && !mCaption.empty())
   {
      Point2I pen(offset.x + (getExtent().x - textWidth(this, mCaption)) / 2,
                  offset.y + (getExtent().y - S32(font->getHeight())) / 2);
      drawLine(this, pen, mCaption, isActive() ? 0 : 2);
   }
   drawChildren(offset, updateRect);
}

PictureButton* newBitmapButton(const std::string& bitmap, Action action)
{
   auto* button = new PictureButton(bitmap, std::move(action));
   useProfile(button, "gui_profile_button");
   button->setExtent(Point2I(167, 50));
   return button;
}

PictureButton* newCaptionButton(const std::string& bitmap, const std::string& caption,
                                Action action)
{
   // The width of 100 is provisional: on a sleeping button setCaption only stores the text, and
   // onWake then derives the width from it.
   auto* button = new PictureButton(bitmap, std::move(action));
   useProfile(button, "gui_profile_button");
   button->setExtent(Point2I(100, 32));
   button->setCaption(caption);
   return button;
}

// --- the text edit ----------------------------------------------------------------------

TextEdit::TextEdit()
{
   mActive = true;
   useProfile(this, "gui_profile_textedit");
}

// Copies whole characters: each round takes one byte and the continuation bytes after it, so the
// cut at MaxLength does not split a UTF-8 sequence. The rest of the text is dropped.
void TextEdit::setText(const std::string& text)
{
   mText.clear();
   size_t count = 0;
   for (size_t at = 0; at < text.size() && count < MaxLength; ++count)
   {
      size_t next = at + 1;
      while (next < text.size() && (U8(text[next]) & 0xC0) == 0x80)
         ++next;
      mText.append(text, at, next - at);
      at = next;
   }
}

void TextEdit::append(U16 unit)
{
   if (unit < 32 || unit == 127 || utf8Length(mText) >= MaxLength)
      return;
   appendUtf8(mText, unit);
}

// Removes one character, not one byte: bytes are popped until the lead byte has gone. C3 A9 takes
// two rounds, a plain letter one.
void TextEdit::eraseLast()
{
   while (!mText.empty())
   {
      const bool lead = (U8(mText.back()) & 0xC0) != 0x80;
      mText.pop_back();
      if (lead)
         break;
   }
}

bool TextEdit::onKeyDown(const GuiEventInfo& event)
{
   if (!isActive())
      return false;
   switch (event.keyCode)
   {
   case KEY_BACKSPACE:
      eraseLast();
      return true;
   case KEY_TAB:
      if (GuiControl* target = mTabTarget)
      {
         target->makeFirstResponder(true);
         return true;
      }
      return false;
   case KEY_RETURN:
   case KEY_NUMPADENTER:
      return false; // the screen's own Return
   default:
      break;
   }
   // Only the two lowest modifier bits may accompany typed text. With another one set the key is
   // reported as unhandled, even if it carries a character.
   if (event.ascii == 0 || (event.modifier & ~(1 | 2)) != 0)
      return false;
   append(event.ascii);
   return true;
}

void TextEdit::onMouseDown(const GuiEventInfo&)
{
   if (isActive())
      makeFirstResponder(true);
}

void TextEdit::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   std::string shown;
   // The mask is a string repeated once per character, so three characters with the mask "*" show
   // as "***" whatever their byte count. The caret is placed by the width of this shown text, not
   // of the real one.
   if (isPassword())
      for (size_t count = utf8Length(mText); count > 0; --count)
         shown += mMask;
   else
      shown = mText;
   GFont* font = profileFont(this);
   S32 textY = font ? offset.y + (getExtent().y - S32(font->getHeight())) / 2 : offset.y;
   drawLine(this, Point2I(offset.x + 3, textY), shown);
   if (holdsFirstResponder() && font)
   {
      S32 x = offset.x + 3 + textWidth(this, shown) + 1;
      GFXDevice::getActive()->drawRectFill(
          Point2I(x, textY), Point2I(x, textY + S32(font->getHeight()) - 1), fontColor(this));
   }
   // Drawn last and half transparent, so that the red covers the whole edit while the text still
   // shows through.
   if (mError)
      GFXDevice::getActive()->drawRectFill(offset, offset + getExtent() - Point2I(1, 1),
                                           ColorI(255, 0, 0, 128));
}

TextEdit* newTextEdit()
{
   return new TextEdit;
}

// --- check box ----------------------------------------------------------------------------

void CheckBox::bindVariable(const std::string& name)
{
   mVariable = name;
   mTicked = Con::getBoolVariable(name.c_str(), false);
}

// The variable is written before the action, so that the action already finds the new value there.
// No member is used after the call, as the action may delete the box.
void CheckBox::setStateViaAction(bool ticked)
{
   mTicked = ticked;
   if (!mVariable.empty())
      Con::setBoolVariable(mVariable.c_str(), ticked);
   Action action = mAction;
   if (action)
      action();
}

S32 CheckBox::captionWidth() const
{
   return textWidth(const_cast<CheckBox*>(this), mCaption);
}

void CheckBox::onMouseUp(const GuiEventInfo&)
{
   if (isActive())
      setStateViaAction(!mTicked);
}

void CheckBox::onRender(Point2I offset, const RectI& updateRect)
{
   // The square is at most 14 pixels and centred in height. In a box 20 high it sits 3 pixels
   // down, and the tick fills it from 3 to 10, which leaves a rim of 3.
   const S32 side = std::min(getExtent().y, 14);
   Point2I box = offset + Point2I(0, (getExtent().y - side) / 2);
   ColorI frame = fontColor(this);
   GFXDevice::getActive()->drawRectOutline(box, box + Point2I(side - 1, side - 1), frame);
   if (mTicked)
      GFXDevice::getActive()->drawRectFill(box + Point2I(3, 3), box + Point2I(side - 4, side - 4),
                                           frame);
   GFont* font = profileFont(this);
   S32 textY = font ? offset.y + (getExtent().y - S32(font->getHeight())) / 2 : offset.y;
   drawLine(this, Point2I(offset.x + side + 4, textY), mCaption, isActive() ? 0 : 2);
   drawChildren(offset, updateRect);
}

CheckBox* newCheckBox(const std::string& caption)
{
   auto* box = new CheckBox;
   box->setActive(true);
   useProfile(box, "gui_profile_checkbox");
   box->setCaption(caption);
   return box;
}

// --- drop-down -------------------------------------------------------------------------------

std::string Dropdown::getSelectedText() const
{
   for (const Entry& entry : mEntries)
      if (entry.id == mSelected)
         return entry.text;
   return std::string();
}

void Dropdown::onMouseUp(const GuiEventInfo&)
{
   if (!isActive() || mEntries.empty())
      return;
   // Without a matching id next stays 0, so a click picks the first entry. With ids 5, 7 and 9 and
   // 9 selected, (2 + 1) % 3 wraps round to 5.
   size_t next = 0;
   for (size_t i = 0; i < mEntries.size(); ++i)
      if (mEntries[i].id == mSelected)
         next = (i + 1) % mEntries.size();
   mSelected = mEntries[next].id;
}

void Dropdown::onRender(Point2I offset, const RectI& updateRect)
{
   const S32 half = getExtent().x / 2;
   // The label is right-aligned and ends 4 pixels before the middle. At a width of 294 the half is
   // 147, so a label 60 wide starts at 83 and the entry at 150.
   drawLine(this, Point2I(offset.x + half - 4 - textWidth(this, mLabel), offset.y), mLabel);
   GFXDevice::getActive()->drawRectOutline(Point2I(offset.x + half, offset.y),
                                           offset + getExtent() - Point2I(1, 1), fontColor(this));
   drawLine(this, Point2I(offset.x + half + 3, offset.y), getSelectedText());
   drawChildren(offset, updateRect);
}

Dropdown* newDropdown()
{
   auto* dropdown = new Dropdown;
   dropdown->setActive(true);
   useProfile(dropdown, "gui_profile_dropdown");
   return dropdown;
}

// --- the bordered box -----------------------------------------------------------------------

GuiControl* newFramedBox()
{
   auto* box = new GuiControl;
   useProfile(box, "gui_profile_framedbox");
   return box;
}

GuiControl* newScrollPane(const char* profileName)
{
   auto* pane = new GuiScrollCtrl;
   useProfile(pane, profileName);
   pane->setDataField(StringTable::insert("hScrollBar"), nullptr, "alwaysOff");
   return pane;
}

// --- the message box -----------------------------------------------------------------------

MessageBox::MessageBox(std::string title, std::string message, S32 type)
    : mTitle(std::move(title)), mMessage(std::move(message)), mType(type)
{
   useProfile(this, "gui_profile_messagebox");
}

bool MessageBox::onAdd()
{
   assignName("GUI_MessageBox");
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   Point2I screen = screenSize();
   place(this, Point2I(0, 0), screen);

   GuiControl* panel = newFramedBox();
   // At 800 x 600 the panel starts at (150, 225). Its height is provisional: layout replaces it
   // from the height of the message.
   place(panel, Point2I(screen.x / 2 - 250, screen.y / 2 - 75), Point2I(500, 150));
   mPanel = adopt(this, panel);
   if (!mPanel)
      return true;

   auto add = [&](GuiControl* control) { adopt(panel, control); };
   TextLabel* title = newTextLabel("gui_profile_medium_ml_text");
   place(title, Point2I(0, 8), Point2I(500, 20));
   title->setText("<just:center>" + mTitle);
   add(title);
   mTitleText = title;

   TextLabel* message = newTextLabel("gui_profile_small_modal_ml_text");
   place(message, Point2I(16, 36), Point2I(468, 20));
   message->setText("<just:center>" + mMessage);
   add(message);
   mMessageText = message;

   auto phrase = [](const char* key) { return LanguageParser::getInstance()->findPhrase(key); };
   // The buttons reach the box through a pointer that goes null when the box is deleted, so their
   // callbacks test it before answering.
   SimObjectPtr<MessageBox> self = this;
   PictureButton* ok =
       newCaptionButton("vexa/client/gui/images/button", phrase(mType == 0 ? "gui_yes" : "gui_ok"),
                        [self]
                        {
                           if (self)
                              self->answer(true);
                        });
   add(ok);
   mOkButton = ok;
   if (mType == 0)
   {
      PictureButton* no = newCaptionButton("vexa/client/gui/images/button", phrase("gui_no"),
                                           [self]
                                           {
                                              if (self)
                                                 self->answer(false);
                                           });
      add(no);
      mNoButton = no;
   }
   return true;
}

void MessageBox::onRemove()
{
   mConfirm = nullptr;
   mCancel = nullptr;
   Parent::onRemove();
}

bool MessageBox::onWake()
{
   if (!Parent::onWake())
      return false;
   setFirstResponder();
   return true;
}

// Works before and after registration: earlier, onAdd picks up the stored message; later, the
// label is updated here. Clearing the flag makes the next render fit the panel to the new height.
void MessageBox::setMessage(const std::string& text)
{
   mMessage = text;
   if (TextLabel* message = mMessageText)
      message->setText("<just:center>" + text);
   mLaidOut = false;
}

// Needs the button that onAdd builds; before that the caption stays as it is.
void MessageBox::setOkCaption(const std::string& caption)
{
   if (PictureButton* ok = mOkButton)
      ok->setCaption(caption);
   mLaidOut = false;
}

std::string MessageBox::getOkCaption() const
{
   PictureButton* ok = mOkButton;
   return ok ? ok->getCaption() : std::string();
}

// Runs a copy, because the action may delete the box, and onRemove then clears the stored actions.
// The pointer tells afterwards whether there is still a box to delete.
void MessageBox::answer(bool confirm)
{
   SimObjectPtr<MessageBox> self = this;
   Action action = confirm ? mConfirm : mCancel;
   if (action)
      action();
   if (self)
      self->deleteObject();
}

// Takes each key press so that none passes on to the screen behind; the answers are given on
// release, in onKeyUp.
bool MessageBox::onKeyDown(const GuiEventInfo&)
{
   return true;
}

bool MessageBox::onKeyUp(const GuiEventInfo& event)
{
   // Return confirms an information box but answers No to a question, where Yes takes the Y key or
   // a click. Y confirms both kinds. The box may be gone after answer, so no member is used past
   // it.
   const bool enter = event.keyCode == KEY_RETURN || event.keyCode == KEY_NUMPADENTER;
   if (enter && noModifier(event))
      answer(mType != 0);
   else if (event.keyCode == KeyY)
      answer(true);
   else if (event.keyCode == KeyN && mType == 0)
      answer(false);
   return true;
}

// The panel grows with the message and stays centred; the buttons sit 12
// pixels above its bottom edge, centred as one row.
void MessageBox::layout()
{
   GuiControl* panel = mPanel;
   TextLabel* message = mMessageText;
   PictureButton* ok = mOkButton;
   if (!panel || !message || !ok)
      return;
   Point2I screen = getExtent();
   // A message 60 high gives 156, one of 20 the minimum of 128. With two buttons of 100 x 32 and a
   // height of 156, the row lies at y 112 and is 216 wide, which puts Yes at x 142 and No at 258.
   S32 height = std::max(message->getExtent().y + 96, 128);
   place(panel, Point2I(screen.x / 2 - 250, screen.y / 2 - height / 2), Point2I(500, height));
   S32 buttonsY = height - ok->getExtent().y - 12;
   PictureButton* no = mNoButton;
   S32 rowWidth = ok->getExtent().x + (no ? no->getExtent().x + 16 : 0);
   ok->setPosition(Point2I(250 - rowWidth / 2, buttonsY));
   if (no)
      no->setPosition(Point2I(ok->getPosition().x + ok->getExtent().x + 16, buttonsY));
   mLaidOut = true;
}

// The layout waits for a render because the button widths follow their captions only once the box
// is awake. It is tried again at each render until the panel, the message and the first button
// exist.
void MessageBox::onRender(Point2I offset, const RectI& updateRect)
{
   if (!mLaidOut)
      layout();
   Parent::onRender(offset, updateRect);
}

MessageBox* newMessageBox(const std::string& title, const std::string& message, S32 type)
{
   return new MessageBox(title, message, type);
}

// The order decides: a lobby or combat frame takes the control even when the main menu exists too.
bool findRootFrameAndAddChild(GuiControl* control)
{
   for (const char* name : {"GUI_Lobby", "GUI_Combat", "GUI_MainMenu"})
   {
      GuiControl* frame = nullptr;
      if (Sim::findObject(name, frame))
      {
         frame->addObject(control);
         return true;
      }
   }
   GuiCanvas* canvas = nullptr;
   if (!Sim::findObject("Canvas", canvas))
      return false;
   canvas->pushDialog(control, 0);
   return true;
}

bool showMessageBoxIn(const char* frameName, MessageBox* box)
{
   if (!box->registerObject())
   {
      delete box;
      return false;
   }
   GuiControl* frame = nullptr;
   if (Sim::findObject(frameName, frame))
      frame->addObject(box);
   return true;
}

bool showMessageBox(MessageBox* box)
{
   // The box is owned here only until it is registered, hence the delete on failure. True says no
   // more than that it was registered: it is also returned when neither a frame nor the canvas was
   // found.
   if (!box->registerObject())
   {
      delete box;
      return false;
   }
   findRootFrameAndAddChild(box);
   return true;
}
} // namespace Thaumarchs::FrontEnd
