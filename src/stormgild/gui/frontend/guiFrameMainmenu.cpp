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
#include "stormgild/gameserver/serverCoupling.h"
#include "stormgild/gui/frontend/guiCreateAccount.h"
#include "stormgild/gui/frontend/guiCreatePatria.h"
#include "stormgild/gui/frontend/guiFrameCredits.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

namespace Thaumarchs
{
using namespace FrontEnd;

IMPLEMENT_CONOBJECT(GuiFrameMainmenu);

namespace
{
constexpr S32 ButtonWidth = 167;
constexpr S32 ButtonHeight = 50;
constexpr S32 ButtonStep = 55;

std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

std::string picture(const std::string& language, const char* name)
{
   return std::string(GuiFrameMainmenu::Folder) + language + "/" + name;
}

void fadeInThemeMusic(bool skipIfPlaying)
{
   if (auto sounds = SoundManager::getInstance())
      sounds->fadeIn("theme_music", 2000, skipIfPlaying);
}

template <class Control> void deleteIfSet(SimObjectPtr<Control>& control)
{
   if (Control* held = control)
      held->deleteObject();
   control = nullptr;
}
} // namespace

GuiFrameMainmenu* findMainmenu()
{
   return GameServer::findScreen<GuiFrameMainmenu>("GUI_Mainmenu");
}

GuiFrameMainmenu::GuiFrameMainmenu() = default;
GuiFrameMainmenu::~GuiFrameMainmenu() = default;

// --- building -----------------------------------------------------------------------------

bool GuiFrameMainmenu::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   SettingsManager::getInstance()->publishAll();
   const bool remember = Con::getBoolVariable("$Pref::Player::RememberLogin", false);

   mTitleBackground.setFromFile((std::string(Folder) + "title_background").c_str(),
                                &GFXDefaultGUIProfile);
   mLoginBackground.setFromFile((std::string(Folder) + "login_background").c_str(),
                                &GFXDefaultGUIProfile);

   GuiControl* box = newFramedBox();
   box->setExtent(Point2I(100, 100));
   mMenuBox = adopt(this, box);

   createMenuButtons(LanguageParser::getInstance()->getLanguage());
   createLoginPanel();

   std::string name = Con::getVariable("$pref::Player::Name");
   if (name == "?" || !remember)
      name.clear();
   if (TextEdit* edit = mUserNameEdit)
      edit->setText(name);

   mCreatePatria = createHiddenScreen<GuiCreatePatria>();
   mCreateAccount = createHiddenScreen<GuiCreateAccount>();

   TextLabel* version = newTextLabel("gui_profile_version_text");
   place(version, Point2I(10, 10), Point2I(128, 16));
   version->setText(Version);
   mVersionText = adopt(this, version);

   fitToScreen();
   if (auto sounds = SoundManager::getInstance())
   {
      sounds->fadeOutAll(2000);
      sounds->fadeIn("theme_music", 2000, false);
   }
   if (TextEdit* user = mUserNameEdit)
      if (TextEdit* password = mPasswordEdit)
      {
         user->setTabTarget(password);
         password->setTabTarget(user);
      }
   mTimer = std::make_unique<TickTimer>([this] { onTimerTick(); });
   mQueueCountdown = 0.0f;
   mQueueRetried = false;
   Platform::lockMouse(false);
   return true;
}

void GuiFrameMainmenu::createMenuButtons(const std::string& language)
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   auto callback = [self](void (GuiFrameMainmenu::*operation)()) -> Action
   {
      return [self, operation]
      {
         if (GuiFrameMainmenu* screen = self)
            (screen->*operation)();
      };
   };
   mLoginButton = adopt(this, newBitmapButton(picture(language, "login"),
                                              callback(&GuiFrameMainmenu::onLoginButton)));

   struct Entry
   {
      const char* name;
      Action action;
      bool inactive;
   };
   std::vector<Entry> entries;
   if (language != "de")
      entries.push_back({"account", callback(&GuiFrameMainmenu::showCreateAccount), false});
   entries.push_back({"options", [] { openOptions(); }, false});
   entries.push_back({"cinematic", nullptr, true});
   entries.push_back({"credits", callback(&GuiFrameMainmenu::showCredits), false});
   entries.push_back({"terms", callback(&GuiFrameMainmenu::showTermsOfUse), false});
   entries.push_back({"quit", [] { quitGame(); }, false});
   for (Entry& entry : entries)
   {
      PictureButton* button =
          adopt(this, newBitmapButton(picture(language, entry.name), std::move(entry.action)));
      if (!button)
         continue;
      mMenuButtons.emplace_back(button);
      if (entry.inactive)
         mInactiveControls.emplace_back(button);
   }
}

void GuiFrameMainmenu::createLoginPanel()
{
   TextLabel* userLabel = newTextLabel("gui_profile_login_text");
   userLabel->setExtent(Point2I(250, 16));
   userLabel->setText(phrase("mainmenu_username_text"));
   mUserNameLabel = adopt(this, userLabel);

   TextLabel* passwordLabel = newTextLabel("gui_profile_login_text");
   passwordLabel->setExtent(Point2I(250, 16));
   passwordLabel->setText(phrase("mainmenu_password_text"));
   mPasswordLabel = adopt(this, passwordLabel);

   TextEdit* user = newTextEdit();
   user->setExtent(Point2I(200, 16));
   mUserNameEdit = adopt(this, user);

   TextEdit* password = newTextEdit();
   password->setExtent(Point2I(200, 16));
   password->setPasswordMask("*");
   mPasswordEdit = adopt(this, password);

   CheckBox* remember = newCheckBox(phrase("mainmenu_remember_login"));
   remember->setExtent(Point2I(250, 16));
   remember->bindVariable("$Pref::Player::RememberLogin");
   mRememberLoginBox = adopt(this, remember);
}

// The two creation screens start hidden, centred on the screen.
template <class Screen> Screen* GuiFrameMainmenu::createHiddenScreen()
{
   auto* screen = new Screen;
   useProfile(screen, "gui_profile_default");
   Point2I size = screenSize();
   place(screen, Point2I(size.x / 2 - 400, size.y / 2 - 300), Point2I(800, 600));
   if (!screen->registerObject())
   {
      delete screen;
      return nullptr;
   }
   screen->setVisible(false);
   addObject(screen);
   return screen;
}

// --- layout and drawing ---------------------------------------------------------------------

void GuiFrameMainmenu::fitToScreen()
{
   const Point2I size = screenSize();
   const S32 count = S32(mMenuButtons.size());
   for (S32 i = count - 1; i >= 0; --i)
      if (PictureButton* button = mMenuButtons[size_t(i)])
         button->setPosition(Point2I(size.x - 202, size.y - 80 - ButtonStep * (count - 1 - i)));
   GuiControl* box = mMenuBox;
   PictureButton* first = count > 0 ? mMenuButtons.front().getObject() : nullptr;
   if (box && first)
      place(box,
            Point2I(first->getPosition().x + first->getExtent().x / 2 - 182 / 2,
                    first->getPosition().y - 8),
            Point2I(182, ButtonStep * count + 11));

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

// The picture fills the screen's height, keeps its aspect ratio and is
// centred; its sides may lie outside a narrow screen.
void GuiFrameMainmenu::drawPicture(GFXTexHandle& texture, const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   const S32 height = getExtent().y;
   const S32 width =
       S32(F32(texture->getBitmapWidth()) / F32(texture->getBitmapHeight()) * F32(height));
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapSubRect(
       texture, RectI(offset.x + getExtent().x / 2 - width / 2, offset.y, width, height),
       RectI(0, 0, S32(texture->getBitmapWidth()), S32(texture->getBitmapHeight())));
}

void GuiFrameMainmenu::onRender(Point2I offset, const RectI& updateRect)
{
   if (mTitleBackground && mTitleBackground->getBitmapHeight() > 0)
      drawPicture(mTitleBackground, offset);
   if (mLoginBackground)
   {
      GFXDevice* device = GFXDevice::getActive();
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      device->drawBitmapAt(mLoginBackground, offset + mLoginBackgroundPos);
   }
   drawChildren(offset, updateRect);
}

// --- waking, children and keys -----------------------------------------------------------

bool GuiFrameMainmenu::onWake()
{
   if (!Parent::onWake())
      return false;
   for (SimObjectPtr<GuiControl>& control : mInactiveControls)
      if (GuiControl* held = control)
         held->setActive(false);
   TextEdit* user = mUserNameEdit;
   TextEdit* password = mPasswordEdit;
   if (user && !user->getText().empty() && password)
   {
      password->makeFirstResponder(true);
      password->setText("");
   }
   else if (user)
      user->makeFirstResponder(true);
   GuiControl* leftover = nullptr;
   if (Sim::findObject("GUI_MessageBox", leftover))
      leftover->deleteObject();
   return true;
}

// Closing the box that reported an outcome brings the title music back.
void GuiFrameMainmenu::onChildRemoved(GuiControl* child)
{
   if (dynamic_cast<MessageBox*>(child))
      fadeInThemeMusic(true);
}

bool GuiFrameMainmenu::onKeyUp(const GuiEventInfo& event)
{
   GuiCreateAccount* account = mCreateAccount;
   GuiCreatePatria* patria = mCreatePatria;
   if ((account && account->isVisible()) || (patria && patria->isVisible()))
      return true;
   SimObjectPtr<GuiFrameMainmenu> self = this;
   Parent::onKeyUp(event);
   if (!self)
      return true;
   const bool enter = event.keyCode == KEY_RETURN || event.keyCode == KEY_NUMPADENTER;
   if (enter && event.modifier == 0)
      connectToMatchServer();
   return true;
}

// --- showing and hiding parts ----------------------------------------------------------------

void GuiFrameMainmenu::showLoginControls(bool visible)
{
   auto show = [visible](GuiControl* control)
   {
      if (control)
         control->setVisible(visible);
   };
   show(mLoginButton);
   for (SimObjectPtr<PictureButton>& button : mMenuButtons)
      show(button);
   show(mUserNameLabel);
   show(mPasswordLabel);
   show(mUserNameEdit);
   show(mPasswordEdit);
   show(mRememberLoginBox);
   show(mMenuBox);
   if (!visible)
   {
      mLoginBackground = nullptr;
      return;
   }
   mLoginBackground.setFromFile((std::string(Folder) + "login_background").c_str(),
                                &GFXDefaultGUIProfile);
   if (GuiCreateAccount* account = mCreateAccount)
      account->setVisible(false);
}

void GuiFrameMainmenu::showMessage(const std::string& title, const std::string& text)
{
   replaceMessageBox(newMessageBox(title, text, 1));
}

void GuiFrameMainmenu::replaceMessageBox(MessageBox* box)
{
   deleteMessageBox();
   if (FrontEnd::showMessageBox(box))
      mMessageBox = box;
}

void GuiFrameMainmenu::deleteMessageBox()
{
   deleteIfSet(mMessageBox);
}

void GuiFrameMainmenu::showCredits()
{
   deleteIfSet(mCredits);
   auto* credits = new GuiFrameCredits;
   useProfile(credits, "gui_profile_default");
   place(credits, Point2I(0, 0), getExtent());
   mCredits = adopt(this, credits);
}

// A terms file missing in both languages leaves the screen as it was, with
// an error box, instead of hiding the login for good.
void GuiFrameMainmenu::showTermsOfUse()
{
   showLoginControls(false);
   auto* terms = new GuiTermsOfUse;
   terms->setExtent(getExtent());
   mTermsOfUse = adopt(this, terms);
   GuiTermsOfUse* view = mTermsOfUse;
   if (!view)
   {
      showLoginControls(true);
      showMessage(phrase("mainmenu_terms_missing_title"), phrase("mainmenu_terms_missing_text"));
      return;
   }
   SimObjectPtr<GuiFrameMainmenu> self = this;
   PictureButton* ok =
       newBitmapButton(picture(LanguageParser::getInstance()->getLanguage(), "big_button_ok"),
                       [self]
                       {
                          if (GuiFrameMainmenu* screen = self)
                             screen->closeTermsOfUse();
                       });
   place(ok, Point2I(getExtent().x - ButtonWidth - 32, getExtent().y - ButtonHeight - 32),
         Point2I(ButtonWidth, ButtonHeight));
   mTermsOkButton = adopt(view, ok);
}

void GuiFrameMainmenu::closeTermsOfUse()
{
   showLoginControls(true);
   deleteIfSet(mTermsOfUse);
   deleteIfSet(mTermsOkButton);
}

void GuiFrameMainmenu::showCreateAccount()
{
   if (GameServer::ServerCoupling::getInstance()->checkForUpdates())
      return;
   deleteMessageBox();
   if (!mCreateAccount)
      mCreateAccount = createHiddenScreen<GuiCreateAccount>();
   GuiCreateAccount* account = mCreateAccount;
   if (!account)
      return;
   account->setVisible(true);
   Point2I size = screenSize();
   account->setPosition(Point2I(size.x / 2 - 400, size.y / 2 - 300));
   if (GuiCreatePatria* patria = mCreatePatria)
      patria->setVisible(false);
   showLoginControls(false);
}

void GuiFrameMainmenu::showCreatePatria(const std::string& previousConvergence,
                                        const std::string& userName, const std::string& password)
{
   deleteMessageBox();
   if (!mCreatePatria)
      mCreatePatria = createHiddenScreen<GuiCreatePatria>();
   GuiCreatePatria* patria = mCreatePatria;
   if (!patria)
      return;
   patria->setPreviousConvergence(previousConvergence);
   patria->setVisible(true);
   patria->setCredentials(userName, password);
   Point2I size = screenSize();
   patria->setPosition(Point2I(size.x / 2 - 400, size.y / 2 - 300));
   if (GuiCreateAccount* account = mCreateAccount)
      account->setVisible(false);
   showLoginControls(false);
}

void GuiFrameMainmenu::onPatriaCreationFailed(U8 code)
{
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
   for (SimObjectPtr<PictureButton>& button : mMenuButtons)
      deleteIfSet(button);
   mMenuButtons.clear();
   mInactiveControls.clear();
   if (auto sounds = SoundManager::getInstance())
      sounds->stopAll();
   mTimer.reset();
   Parent::onRemove();
}

ConsoleMethod(GuiFrameMainmenu, showCreateAccount, void, 2, 2, "")
{
   object->showCreateAccount();
}
} // namespace Thaumarchs
