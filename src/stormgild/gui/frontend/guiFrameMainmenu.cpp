// The title screen itself: building, layout, drawing, waking, keys and the
// operations that show and hide its parts.
#include "stormgild/gui/frontend/guiFrameMainmenu.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/frontend/guiCreateAccount.h"
#include "stormgild/gui/frontend/guiCreatePatria.h"
#include "stormgild/gui/frontend/guiFrameCredits.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

namespace Thaumarchs
{
using namespace FrontEnd;

// Registers the class with the console, so that scripts can create the screen by its class name.
IMPLEMENT_CONOBJECT(GuiFrameMainmenu);

namespace
{
constexpr S32 ButtonWidth = 167;
constexpr S32 ButtonHeight = 50;
// Buttons 50 high at a step of 55 leave gaps of 5 pixels.
constexpr S32 ButtonStep = 55;
const Point2I ButtonExtent(ButtonWidth, ButtonHeight);

// Pictures with text on them are kept per language: "de" and "login" give the path "de/login"
// below Folder.
std::string picture(const std::string& language, const char* name)
{
   return std::string(GuiFrameMainmenu::Folder) + language + "/" + name;
}

void fadeInThemeMusic(bool skipIfPlaying)
{
   if (auto sounds = SoundManager::getInstance())
      sounds->fadeIn("theme_music", 2000, skipIfPlaying);
}

// A picture button calling the screen back; without an operation it only
// shows its picture.
GuiCallbackBitmapButton* newPictureButton(GuiFrameMainmenu* screen, const std::string& bitmap,
                                          void (GuiFrameMainmenu::*operation)())
{
   auto* button =
       operation ? new GuiCallbackBitmapButton(screen, operation) : new GuiCallbackBitmapButton;
   button->setStaticField("bitmap", bitmap.c_str());
   return button;
}
} // namespace

GuiFrameMainmenu* findMainmenu()
{
   return GameServer::findScreen<GuiFrameMainmenu>("GUI_Mainmenu");
}

GuiFrameMainmenu::GuiFrameMainmenu() = default;
GuiFrameMainmenu::~GuiFrameMainmenu() = default;

// --- building -----------------------------------------------------------------------------

// Every child's registration runs scripts that may delete the screen: the
// building stops as soon as it is gone.
bool GuiFrameMainmenu::onAdd()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   SettingsManager::getInstance()->publishAll();
   const bool remember = Con::getBoolVariable("$Pref::Player::RememberLogin", false);

   mTitleBackground.setFromFile((std::string(Folder) + "title_background").c_str(),
                                &GFXDefaultGUIProfile);
   mLoginBackground.setFromFile((std::string(Folder) + "login_background").c_str(),
                                &GFXDefaultGUIProfile);

   // The box is added before the buttons because children are drawn in the order they were added,
   // and it has to lie behind them. Its size here is a placeholder until fitToScreen runs.
   mMenuBox = addChild(this, new GuiResizableBox, nullptr, Point2I(0, 0), Point2I(100, 100));
   if (self)
      createMenuButtons(LanguageParser::getInstance()->getLanguage());
   if (self)
      createLoginPanel();
   if (!self)
      return true;

   std::string name = Con::getVariable("$pref::Player::Name");
   // A stored "?" counts as no name. The name is also left out when the player did not ask to be
   // remembered, and onWake then puts the focus on the name field instead of the password.
   if (name == "?" || !remember)
      name.clear();
   if (GuiDynamicTextEdit* edit = mUserNameEdit)
      edit->setText(name);

   // The account and home-island screens are built when first shown: each
   // loads full-screen pictures and starts a screen fade as it wakes, which
   // would only delay the title screen's first frame while they stay hidden.
   mVersionText = addChild(this, newMarkup("gui_profile_version_text", Version), nullptr,
                           Point2I(10, 10), Point2I(128, 16));
   if (!self)
      return true;

   // The buttons and login fields were all created at 0, 0, so the layout has to wait until the
   // last of them exists.
   fitToScreen();
   if (auto sounds = SoundManager::getInstance())
   {
      sounds->fadeOutAll(2000);
      sounds->fadeIn("theme_music", 2000, false);
   }
   if (GuiDynamicTextEdit* user = mUserNameEdit)
      if (GuiDynamicTextEdit* password = mPasswordEdit)
      {
         // Each field names the other as its next control, so tabbing goes back and forth between
         // the two.
         user->setNextControl(password);
         password->setNextControl(user);
      }
   // The timer starts last, so none of the early returns above leaves one ticking for a half-built
   // screen.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiFrameMainmenu::onTimerTick);
   mTimer->setTicking(true);
   mQueueCountdown = 0.0f;
   mQueueRetried = false;
   Platform::lockMouse(false);
   return true;
}

// The login button is kept out of mMenuButtons because fitToScreen stacks that list at the right
// edge and places the login button on the login panel. The order of the entries is the order on
// screen from top to bottom. There are six of them, or five for "de", which has no account button.
void GuiFrameMainmenu::createMenuButtons(const std::string& language)
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   mLoginButton = addChild(
       this, newPictureButton(this, picture(language, "login"), &GuiFrameMainmenu::onLoginButton),
       nullptr, Point2I(0, 0), ButtonExtent);

   struct Entry
   {
      const char* name;
      void (GuiFrameMainmenu::*operation)();
   };
   std::vector<Entry> entries;
   if (language != "de")
      entries.push_back({"account", &GuiFrameMainmenu::showCreateAccount});
   entries.push_back({"options", &GuiFrameMainmenu::openOptions});
   entries.push_back({"cinematic", nullptr}); // shown, never active
   entries.push_back({"credits", &GuiFrameMainmenu::showCredits});
   entries.push_back({"terms", &GuiFrameMainmenu::showTermsOfUse});
   entries.push_back({"quit", &GuiFrameMainmenu::quitGame});
   for (const Entry& entry : entries)
   {
      if (!self)
         return;
      GuiCallbackBitmapButton* button =
          addChild(this, newPictureButton(this, picture(language, entry.name), entry.operation),
                   nullptr, Point2I(0, 0), ButtonExtent);
      if (!button)
         continue;
      mMenuButtons.emplace_back(button);
      // Only remembered here; onWake is what makes these buttons inactive, each time the screen
      // wakes.
      if (!entry.operation)
         mInactiveControls.emplace_back(button);
   }
}

void GuiFrameMainmenu::createLoginPanel()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   const Point2I labelExtent(250, 16);
   const Point2I editExtent(200, 16);
   mUserNameLabel =
       addChild(this, newMarkup("gui_profile_login_text", phrase("mainmenu_username_text")),
                nullptr, Point2I(0, 0), labelExtent);
   if (self)
      mUserNameEdit =
          addChild(this, new GuiDynamicTextEdit, "gui_profile_default", Point2I(0, 0), editExtent);
   if (self)
      mPasswordLabel =
          addChild(this, newMarkup("gui_profile_login_text", phrase("mainmenu_password_text")),
                   nullptr, Point2I(0, 0), labelExtent);
   if (self)
      mPasswordEdit =
          addChild(this, new GuiDynamicTextEdit, "gui_profile_default", Point2I(0, 0), editExtent);
   if (!self)
      return;
   if (GuiDynamicTextEdit* password = mPasswordEdit)
      password->setPassword();
   auto* remember = new GuiCheckBoxCtrl;
   remember->setText(phrase("mainmenu_remember_login").c_str());
   // Ties the box to the same console variable that onAdd reads when it decides whether to fill in
   // the stored name.
   remember->setStaticField("Variable", "$Pref::Player::RememberLogin");
   mRememberLoginBox = addChild(this, remember, "gui_profile_checkbox", Point2I(0, 0), labelExtent);
}

// A creation screen, made on its first showing: hidden, centred on the screen.
template <class Screen> Screen* GuiFrameMainmenu::createHiddenScreen()
{
   const Point2I size = currentScreenSize();
   auto* screen = new Screen;
   screen->setStaticField("profile", "gui_profile_default");
   screen->setPosition(Point2I(size.x / 2 - 400, size.y / 2 - 300));
   screen->setExtent(Point2I(800, 600));
   // A null result means that registration failed or that scripts deleted the new screen. It is
   // hidden before it becomes a child, so it does not show until the caller makes it visible. On a
   // display of 1024 by 768 its corner lies at 112, 84.
   SimObjectPtr<Screen> held = registerOrDelete(screen);
   if (!held)
      return nullptr;
   held->setVisible(false);
   addObject(held);
   return held;
}

// --- layout and drawing ---------------------------------------------------------------------

void GuiFrameMainmenu::fitToScreen()
{
   const Point2I size = currentScreenSize();
   const S32 count = S32(mMenuButtons.size());
   // Works upwards from the last button, which stays 80 pixels above the bottom edge. At 1024 by
   // 768 six buttons stand at x 822, from y 413 down to 688. The index sets the place, so a
   // deleted button leaves a gap and the others do not move.
   for (S32 i = count - 1; i >= 0; --i)
      if (GuiCallbackBitmapButton* button = mMenuButtons[size_t(i)])
         button->setPosition(Point2I(size.x - 202, size.y - 80 - ButtonStep * (count - 1 - i)));
   GuiResizableBox* box = mMenuBox;
   GuiCallbackBitmapButton* first = count > 0 ? mMenuButtons.front().getObject() : nullptr;
   if (box && first)
   {
      // The height is the stack plus a margin of 8 pixels above and below. Six buttons cover 5 *
      // 55 + 50 = 325 pixels, and 55 * 6 + 11 = 341 adds the 16. The box is centred on the first
      // button, so it depends on the loop above having placed that one.
      box->setExtent(Point2I(182, ButtonStep * count + 11));
      box->setPosition(Point2I(first->getPosition().x + first->getExtent().x / 2 - 182 / 2,
                               first->getPosition().y - 8));
   }

   // The picture and the fields on it are all measured from the bottom right corner, so they keep
   // their places relative to each other at any size: the name field is always 38 pixels right of
   // and 33 below the picture's corner. Moving the picture means changing every offset below by
   // the same amount.
   mLoginBackgroundPos = Point2I(size.x - 699, size.y - 201);
   auto move = [](GuiControl* control, S32 x, S32 y)
   {
      if (control)
         control->setPosition(Point2I(x, y));
   };
   move(mLoginButton, size.x - 642, size.y - 107);
   move(mUserNameLabel, size.x - 661, size.y - 184);
   move(mUserNameEdit, size.x - 661, size.y - 168);
   move(mPasswordLabel, size.x - 661, size.y - 147);
   move(mPasswordEdit, size.x - 661, size.y - 131);
   move(mRememberLoginBox, size.x - 661, size.y - 57);
}

void GuiFrameMainmenu::onRender(Point2I offset, const RectI& updateRect)
{
   // As high as the screen, centred: a narrow screen cuts its sides.
   drawFullHeightPicture(mTitleBackground, offset, getExtent());
   // The texture is null while the login controls are hidden; showLoginControls clears and reloads
   // it, and that alone decides whether the panel is drawn.
   if (mLoginBackground)
   {
      GFXDevice* device = GFXDevice::getActive();
      // Bitmaps are multiplied by this colour, so a tint left by an earlier control would
      // otherwise show on the panel.
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      device->drawBitmapAt(mLoginBackground, offset + mLoginBackgroundPos);
   }
   drawChildren(offset, updateRect);
}

// --- waking, children and keys -----------------------------------------------------------

// The onWake script, and the old focus told of its loss, may delete the
// screen or its fields.
bool GuiFrameMainmenu::onWake()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // The screen is built once and woken again after a log-off: the pointer
   // the lobby's island tabs held is given back here too, not only when the
   // screen is built.
   Platform::lockMouse(false);
   for (SimObjectPtr<GuiControl>& control : mInactiveControls)
      if (GuiControl* held = control)
         held->setActive(false);
   // Local pointers that follow deletion are used because makeFirstResponder may run scripts;
   // reading the members afterwards would be wrong if the screen itself had gone.
   SimObjectPtr<GuiDynamicTextEdit> user = mUserNameEdit;
   SimObjectPtr<GuiDynamicTextEdit> password = mPasswordEdit;
   // With a name already filled in, only the password is left to type, so it gets the focus and is
   // emptied of whatever an earlier login left there.
   if (user && !user->getText().empty() && password)
   {
      password->makeFirstResponder(true);
      if (password)
         password->setText("");
   }
   else if (user)
      user->makeFirstResponder(true);
   if (!self)
      return true;
   // A message box still registered under this name from before the screen woke is removed, so it
   // does not stay over the login.
   GuiControl* leftover = nullptr;
   if (Sim::findObject("GUI_MessageBox", leftover))
      leftover->deleteObject();
   return true;
}

// Closing the box that reported an outcome brings the title music back.
void GuiFrameMainmenu::onChildRemoved(GuiControl* child)
{
   // Passing true leaves the title music alone if it is already playing.
   if (dynamic_cast<GuiMessageBox*>(child))
      fadeInThemeMusic(true);
}

bool GuiFrameMainmenu::onKeyUp(const GuiEventInfo& event)
{
   GuiCreateAccount* account = mCreateAccount;
   GuiCreatePatria* patria = mCreatePatria;
   // While a creation screen is visible its keys stop here. Otherwise pressing Enter in one of its
   // fields would also start a login.
   if ((account && account->isVisible()) || (patria && patria->isVisible()))
      return true;
   SimObjectPtr<GuiFrameMainmenu> self = this;
   Parent::onKeyUp(event);
   if (!self)
      return true;
   const bool enter = event.keyCode == KEY_RETURN || event.keyCode == KEY_NUMPADENTER;
   // Enter with any modifier held, such as Shift, does not log in.
   if (enter && event.modifier == 0)
      connectToMatchServer();
   return true;
}

// --- showing and hiding parts ----------------------------------------------------------------

bool GuiFrameMainmenu::showLoginControls(bool visible)
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   auto show = [&self, visible](GuiControl* control)
   {
      if (control)
         control->setVisible(visible);
      return self != nullptr;
   };
   // Each member is read only once the call before it has left the screen.
   if (!show(mLoginButton))
      return false;
   for (size_t i = 0; i < mMenuButtons.size(); ++i)
      if (!show(mMenuButtons[i]))
         return false;
   if (!show(mUserNameLabel) || !show(mPasswordLabel) || !show(mUserNameEdit) ||
       !show(mPasswordEdit) || !show(mRememberLoginBox) || !show(mMenuBox))
      return false;
   if (!visible)
   {
      // Dropping the texture is what stops onRender from drawing the panel.
      mLoginBackground = nullptr;
      return true;
   }
   mLoginBackground.setFromFile((std::string(Folder) + "login_background").c_str(),
                                &GFXDefaultGUIProfile);
   if (GuiCreateAccount* account = mCreateAccount)
      account->setVisible(false);
   return self != nullptr;
}

void GuiFrameMainmenu::showMessage(const std::string& title, const std::string& text)
{
   replaceMessageBox(new GuiMessageBox(title, text, GuiMessageBox::TypeInformation, "", ""));
}

// Takes over the new box and opens it after the old one is deleted. The box is opened even if the
// old one's scripts deleted the screen; only storing the pointer depends on the screen still being
// there.
void GuiFrameMainmenu::replaceMessageBox(GuiMessageBox* box)
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   deleteMessageBox();
   GuiMessageBox* shown = openMessageBox(box);
   if (self)
      mMessageBox = shown;
}

void GuiFrameMainmenu::deleteMessageBox()
{
   deleteIfSet(mMessageBox);
}

void GuiFrameMainmenu::showCredits()
{
   SimObjectPtr<GuiFrameMainmenu> self = this; // the old credits' scripts may delete the screen
   // The old credits go before the new ones are built. Their removal fades the title music in, and
   // in the other order that would replace the city music the new credits had just started.
   deleteIfSet(mCredits);
   if (!self)
      return;
   GuiFrameCredits* credits =
       addChild(this, new GuiFrameCredits, "gui_profile_default", Point2I(0, 0), getExtent());
   if (self)
      mCredits = credits;
}

// A terms file missing in both languages leaves the screen as it was, with
// an error box, instead of hiding the login for good. The page's and its
// button's onAdd scripts may delete the screen.
void GuiFrameMainmenu::showTermsOfUse()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   if (!showLoginControls(false))
      return;
   GuiTermsOfUse* view = addChild(this, new GuiTermsOfUse, nullptr, Point2I(0, 0), getExtent());
   if (!self)
      return;
   mTermsOfUse = view;
   if (!view)
   {
      if (showLoginControls(true))
         showMessage(phrase("mainmenu_terms_missing_title"), phrase("mainmenu_terms_missing_text"));
      return;
   }
   GuiCallbackBitmapButton* ok = newPictureButton(
       this, picture(LanguageParser::getInstance()->getLanguage(), "big_button_ok"),
       &GuiFrameMainmenu::closeTermsOfUse);
   // The button is a child of the page, not of the screen, so it is drawn over the page. At 1024
   // by 768 it goes to 825, 686.
   GuiCallbackBitmapButton* added =
       addChild(view, ok, nullptr, getExtent() - ButtonExtent - Point2I(32, 32), ButtonExtent);
   if (self)
      mTermsOkButton = added;
}

void GuiFrameMainmenu::closeTermsOfUse()
{
   SimObjectPtr<GuiFrameMainmenu> self = this; // the page's scripts may delete the screen
   if (!showLoginControls(true))
      return;
   deleteIfSet(mTermsOfUse);
   // The button normally went with the page that held it, and this call then finds nothing left to
   // delete.
   if (self)
      deleteIfSet(mTermsOkButton);
}

void GuiFrameMainmenu::showCreateAccount()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   // The callback may run long after this method has returned, so it holds a pointer that turns
   // null when the screen is deleted and then does nothing.
   auto openOnceChecked = [self] {
      if (GuiFrameMainmenu* menu = self)
         menu->openCreateAccount();
   };
   // A true result leaves the opening to the callback; with false the account screen is opened
   // right away, provided the screen still exists.
   if (GameServer::ServerCoupling::getInstance()->checkForUpdates(openOnceChecked) || !self)
      return;
   openCreateAccount();
}

void GuiFrameMainmenu::openCreateAccount()
{
   SimObjectPtr<GuiFrameMainmenu> self = this; // the box's scripts may delete the screen
   deleteMessageBox();
   if (!self)
      return;
   // Built once and reused on later showings. The position is set again each time below, because
   // the display size may have changed since then.
   if (!mCreateAccount)
      mCreateAccount = createHiddenScreen<GuiCreateAccount>();
   GuiCreateAccount* account = mCreateAccount;
   if (!account)
      return;
   account->setVisible(true);
   const Point2I size = currentScreenSize();
   account->setPosition(Point2I(size.x / 2 - 400, size.y / 2 - 300));
   if (GuiCreatePatria* patria = mCreatePatria)
      patria->setVisible(false);
   showLoginControls(false);
}

void GuiFrameMainmenu::showCreatePatria(const std::string& previousConvergence,
                                        const std::string& userName, const std::string& password)
{
   SimObjectPtr<GuiFrameMainmenu> self = this; // the box's scripts may delete the screen
   deleteMessageBox();
   if (!self)
      return;
   if (!mCreatePatria)
      mCreatePatria = createHiddenScreen<GuiCreatePatria>();
   GuiCreatePatria* patria = mCreatePatria;
   if (!patria)
      return;
   // The screen is made visible only after it knows the previous convergence. The account screen
   // is hidden further down, so the two creation screens do not lie on top of each other.
   patria->setPreviousConvergence(previousConvergence);
   patria->setVisible(true);
   patria->setCredentials(userName, password);
   const Point2I size = currentScreenSize();
   patria->setPosition(Point2I(size.x / 2 - 400, size.y / 2 - 300));
   if (GuiCreateAccount* account = mCreateAccount)
      account->setVisible(false);
   // This comes last because hiding controls may run scripts that delete the screen. No member is
   // used afterwards, so the result can be ignored.
   showLoginControls(false);
}

void GuiFrameMainmenu::onPatriaCreationFailed(U8 code)
{
   // If the home-island screen was never shown or is already gone, the failure code is dropped.
   if (GuiCreatePatria* patria = mCreatePatria)
      patria->onCreationFailed(code);
}

void GuiFrameMainmenu::openOptions()
{
   Con::evaluatef("GUI_Options_Dialog();");
}

void GuiFrameMainmenu::quitGame()
{
   Con::evaluatef("quit();");
}

// --- taking apart ---------------------------------------------------------------------------

void GuiFrameMainmenu::onRemove()
{
   mTitleBackground = nullptr;
   mLoginBackground = nullptr;
   deleteIfSet(mCreatePatria);
   deleteIfSet(mLoginButton);
   deleteIfSet(mQueueBox);
   deleteIfSet(mUserNameEdit);
   deleteIfSet(mPasswordEdit);
   deleteIfSet(mCredits);
   for (SimObjectPtr<GuiCallbackBitmapButton>& button : mMenuButtons)
      deleteIfSet(button);
   mMenuButtons.clear();
   mInactiveControls.clear();
   // Stopping the sounds has to follow the deletion of the credits above, as their removal starts
   // the title music again. Here everything is cut off at once, without a fade.
   if (auto sounds = SoundManager::getInstance())
      sounds->stopAll();
   mTimer.reset();
   Parent::onRemove();
}

// Both counts include the method name and the object, so 2 and 2 mean that scripts call this
// without arguments.
ConsoleMethod(GuiFrameMainmenu, showCreateAccount, void, 2, 2, "")
{
   object->showCreateAccount();
}
} // namespace Thaumarchs
