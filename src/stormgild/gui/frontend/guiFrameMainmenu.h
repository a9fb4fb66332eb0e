// GuiFrameMainmenu: the title screen, where the player logs in. Scripts
// create it (GUI_Build_Mainmenu names it "GUI_Mainmenu") and make it the
// canvas's content; everything on it is built in code when it is added: the
// title picture filling the screen's height, the login panel at the lower
// right (user name, password, the box that remembers the user name, the
// login button), the column of picture buttons on a bordered box at the
// right edge (account, options, cinematic, credits, terms, quit), the
// version text at the top left. The account and home-island creation
// screens are made the first time they are shown and then kept, hidden
// while not in use. It also hosts the terms-of-use view, the credits and
// every message box of the login.
//
// The login side (guiFrameMainmenuLogin.cpp): the login button and Return
// connect to the game server named by $Pref::MatchServer::IP and
// $Pref::Matchserver::SSLPort over TLS; the connection controller calls back
// through the MainMenuScreen interface with every result: the accepted login
// (remembered name, "$ServerCoupling::loginOK", the chat connection,
// "loadStartMatchGui2(true);"), refusals as message boxes, the server-full
// queue with its count-down and one reconnection when the wait runs out,
// and the home-island and account results.
//
// The password typed here goes only to the controller's login over its
// verified TLS link and to the chat connection's hash; it is never logged,
// written to a variable or stored (the remember box keeps the user name).
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/frontend/guiCreateAccount.h"
#include "stormgild/gui/frontend/guiCreatePatria.h"
#include "stormgild/gui/frontend/guiFrameCredits.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiFrameMainmenu : public GuiControl,
                         public GameServer::MainMenuScreen,
                         public GameServer::MessageBoxFrame
{
public:
   typedef GuiControl Parent;
   static constexpr const char* Version = "1.3.0 (8661)";
   static constexpr const char* Folder = "vexa/client/gui/main_menu/title_screen/";

   GuiFrameMainmenu();
   ~GuiFrameMainmenu() override;
   DECLARE_CONOBJECT(GuiFrameMainmenu);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onChildRemoved(GuiControl* child) override;
   bool onKeyUp(const GuiEventInfo& event) override;

   // --- the screen --------------------------------------------------------------------------
   void fitToScreen();
   // Hiding or showing a control tells its parent, and scripts may have put
   // it in a pane whose layout runs scripts: false when they deleted the
   // screen, which is not touched again.
   bool showLoginControls(bool visible);
   void showMessage(const std::string& title, const std::string& text);
   void showCredits();
   void showTermsOfUse();
   void closeTermsOfUse();
   void showCreateAccount();
   void showCreatePatria(const std::string& previousConvergence, const std::string& userName,
                         const std::string& password);
   void onPatriaCreationFailed(U8 code);
   // The options and quit buttons: scripts outside the executable.
   void openOptions();
   void quitGame();

   // --- the login ---------------------------------------------------------------------------
   void onLoginButton();
   void connectToMatchServer();
   // The connect that follows an update check without patches.
   void connectAfterUpdateCheck();
   void onTimerTick();
   void leaveQueue();
   void onAccountCreated(const GameServer::AccountRegistrationResponse& response);

   // MainMenuScreen: what the connection controller calls.
   void sendLoginRequest() override;
   void onLoginOk(S32 mission) override;
   void showMessageBox(const std::string& caption, const std::string& text) override
   {
      showMessage(caption, text);
   }
   void openCreatePatria(const std::string& text, const std::string& userName,
                         const std::string& password) override
   {
      showCreatePatria(text, userName, password);
   }
   void showCreatePatriaFailure(S32 code) override { onPatriaCreationFailed(U8(code)); }
   void showQueuePosition(S32 position, S32 waitSeconds) override;
   void showAccountResult(const GameServer::AccountRegistrationResponse& response) override
   {
      onAccountCreated(response);
   }

   // MessageBoxFrame: a one-button box of the other layers (the first text
   // is the title, the second the message).
   void showMessageBox(const std::string& first, const std::string& second, const std::string&,
                       const std::string&) override
   {
      showMessage(first, second);
   }

   // --- what tests and the other screens read -----------------------------------------------
   GuiDynamicTextEdit* getUserNameEdit() const { return mUserNameEdit; }
   GuiDynamicTextEdit* getPasswordEdit() const { return mPasswordEdit; }
   GuiCheckBoxCtrl* getRememberLoginBox() const { return mRememberLoginBox; }
   GuiMessageBox* getMessageBox() const { return mMessageBox; }
   GuiMessageBox* getQueueBox() const { return mQueueBox; }
   GuiCallbackBitmapButton* getLoginButton() const { return mLoginButton; }
   const std::vector<SimObjectPtr<GuiCallbackBitmapButton>>& getMenuButtons() const
   {
      return mMenuButtons;
   }
   GuiResizableBox* getMenuBox() const { return mMenuBox; }
   GuiMLTextCtrl* getVersionText() const { return mVersionText; }
   GuiCreateAccount* getCreateAccount() const { return mCreateAccount; }
   GuiCreatePatria* getCreatePatria() const { return mCreatePatria; }
   GuiFrameCredits* getCredits() const { return mCredits; }
   GuiTermsOfUse* getTermsOfUse() const { return mTermsOfUse; }
   F32 getQueueCountdown() const { return mQueueCountdown; }
   const Point2I& getLoginBackgroundPos() const { return mLoginBackgroundPos; }

private:
   void createMenuButtons(const std::string& language);
   void createLoginPanel();
   template <class Screen> Screen* createHiddenScreen();
   void replaceMessageBox(GuiMessageBox* box);
   GuiMessageBox* newLoginBox(const char* titlePhrase, const std::string& text);
   void deleteMessageBox();
   void showLoginProgress();
   // The account form, once the update check found nothing.
   void openCreateAccount();

   GFXTexHandle mTitleBackground;
   GFXTexHandle mLoginBackground;
   Point2I mLoginBackgroundPos;
   SimObjectPtr<GuiMLTextCtrl> mVersionText;
   SimObjectPtr<GuiResizableBox> mMenuBox;
   std::vector<SimObjectPtr<GuiCallbackBitmapButton>> mMenuButtons;
   std::vector<SimObjectPtr<GuiControl>> mInactiveControls;
   SimObjectPtr<GuiCallbackBitmapButton> mLoginButton;
   SimObjectPtr<GuiCallbackBitmapButton> mTermsOkButton;
   SimObjectPtr<GuiMLTextCtrl> mUserNameLabel;
   SimObjectPtr<GuiMLTextCtrl> mPasswordLabel;
   SimObjectPtr<GuiDynamicTextEdit> mUserNameEdit;
   SimObjectPtr<GuiDynamicTextEdit> mPasswordEdit;
   SimObjectPtr<GuiCheckBoxCtrl> mRememberLoginBox;
   SimObjectPtr<GuiCreateAccount> mCreateAccount;
   SimObjectPtr<GuiCreatePatria> mCreatePatria;
   SimObjectPtr<GuiFrameCredits> mCredits;
   SimObjectPtr<GuiMessageBox> mQueueBox;
   SimObjectPtr<GuiTermsOfUse> mTermsOfUse;
   SimObjectPtr<GuiMessageBox> mMessageBox;
   std::shared_ptr<CallbackTimer> mTimer;
   F32 mQueueCountdown = 0.0f;
   bool mQueueRetried = false;
};

// The title screen registered as "GUI_Mainmenu", or null.
GuiFrameMainmenu* findMainmenu();
} // namespace Thaumarchs
