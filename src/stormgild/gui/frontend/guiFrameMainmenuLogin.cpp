// The title screen's side of logging in: the login button and Return, the
// boxes shown while connecting and waiting, the accepted login, the
// server-full queue with its count-down, and the account result.
#include "stormgild/gui/frontend/guiFrameMainmenu.h"

#include "console/console.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/accountRegistration.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/frontend/guiCreateAccount.h"
#include "stormgild/gui/frontend/guiCreatePatria.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/secureWipe.h"
#include "stormgild/utility/settingsManager.h"

namespace Thaumarchs
{
using namespace FrontEnd;
using GameServer::ServerCoupling;

namespace
{
U16 portVariable(const char* name)
{
   return U16(Con::getIntVariable(name, 0));
}
} // namespace

GuiMessageBox* GuiFrameMainmenu::newLoginBox(const char* titlePhrase, const std::string& text)
{
   return new GuiMessageBox(phrase(titlePhrase), text, GuiMessageBox::TypeInformation, "", "");
}

void GuiFrameMainmenu::onLoginButton()
{
   ServerCoupling::getInstance()->clearCredentials();
   GuiDynamicTextEdit* user = mUserNameEdit;
   GuiDynamicTextEdit* password = mPasswordEdit;
   const bool filled = user && password && !user->getText().empty() && !password->getText().empty();
   if (filled || mQueueBox)
      connectToMatchServer();
   else
      openMessageBox(newLoginBox("network_loginfailed", "Please enter username and password."));
}

// Sound stops while connecting; closing the box that reports the outcome
// brings the title music back. The update check and the connect run off the
// main thread: the screen answers meanwhile and the progress box shows.
void GuiFrameMainmenu::connectToMatchServer()
{
   if (auto sounds = SoundManager::getInstance())
      sounds->stopAll();
   SimObjectPtr<GuiFrameMainmenu> self = this;
   showLoginProgress();
   if (!self)
      return;
   auto connectOnceChecked = [self] {
      if (GuiFrameMainmenu* menu = self)
         menu->connectAfterUpdateCheck();
   };
   if (ServerCoupling::getInstance()->checkForUpdates(connectOnceChecked) || !self)
      return;
   connectAfterUpdateCheck();
}

// An open connection sends the login itself (sendLoginRequest); a failed
// one shows the connection error box.
void GuiFrameMainmenu::connectAfterUpdateCheck()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   auto reportFailure = [self](bool connected) {
      if (GuiFrameMainmenu* menu = self; menu && !connected)
         menu->replaceMessageBox(
            menu->newLoginBox("network_connectionerror", phrase("network_couldnotconnect")));
   };
   ServerCoupling::getInstance()->connect(Con::getVariable("$Pref::MatchServer::IP"),
                                          portVariable("$Pref::Matchserver::SSLPort"), true,
                                          reportFailure);
}

// The progress box, with Cancel on its button; none while queued (the
// server-full box stays).
void GuiFrameMainmenu::showLoginProgress()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   deleteMessageBox();
   if (mQueueBox || !self)
      return;
   replaceMessageBox(newLoginBox("gui_loginprogress", phrase("network_loggin_in")));
   if (GuiMessageBox* shown = self ? mMessageBox.getObject() : nullptr) // its scripts may delete us
      shown->setOkText(phrase("gui_cancel"));
}

void GuiFrameMainmenu::sendLoginRequest()
{
   SimObjectPtr<GuiFrameMainmenu> self = this;
   showLoginProgress();
   if (!self)
      return;
   GuiDynamicTextEdit* user = mUserNameEdit;
   GuiDynamicTextEdit* password = mPasswordEdit;
   const std::string userName = user ? user->getText() : std::string();
   const std::string secret = password ? password->getText() : std::string();
   const U16 port = portVariable("$ServerCoupling::Port");
   if (Chat::ChatConnection* chat = Chat::ChatConnection::getInstance())
      chat->storeCredentials(userName, secret);
   ServerCoupling::getInstance()->login(userName, secret, port);
}

void GuiFrameMainmenu::onLoginOk(S32 mission)
{
   deleteMessageBox();
   deleteIfSet(mQueueBox);
   GuiCheckBoxCtrl* remember = mRememberLoginBox;
   GuiDynamicTextEdit* user = mUserNameEdit;
   const std::string name = remember && remember->isStateOn() && user ? user->getText() : "";
   SettingsManager::getInstance()->set("player::name", name);
   Con::setVariable("$pref::Player::Name", name.c_str());

   SimObjectPtr<GuiFrameMainmenu> self = this;
   Con::evaluate("GUI_Destroy_Customization();");
   Con::setBoolVariable("$ServerCoupling::loginOK", true);
   Con::printf("Login Ok.");
   if (Chat::ChatConnection* chat = Chat::ChatConnection::getInstance())
      chat->connect(Con::getVariable("$Pref::ChatServer::IP"),
                    portVariable("$Pref::ChatServer::Port"));
   Con::evaluate("loadStartMatchGui2(true);");
   if (mission != 0)
      ServerCoupling::getInstance()->requestMission(U32(mission), 2);
}

void GuiFrameMainmenu::showQueuePosition(S32 position, S32 wait)
{
   if (GuiCreatePatria* patria = mCreatePatria; patria && patria->isVisible())
      patria->setVisible(false);
   GuiCanvas* canvas = nullptr;
   SimObjectPtr<GuiFrameMainmenu> self = this;
   if (Sim::findObject("Canvas", canvas) && canvas->getContent() != this)
      Con::evaluatef("Canvas.setContent(%d);", getId());
   if (!self)
      return;
   setVisible(true);
   if (!self || !showLoginControls(true))
      return;
   if (GuiCreateAccount* account = mCreateAccount; account && account->isVisible())
      account->setVisible(false);

   LocalizedText text(LanguageParser::getInstance(), "network_queueposition");
   text.addIntArg(position);
   if (GuiMessageBox* queue = mQueueBox)
      queue->setMessage(text.format());
   else
   {
      GuiMessageBox* box = newLoginBox("network_serverisfull", text.format());
      box->mYesCallback.bind(this, &GuiFrameMainmenu::leaveQueue);
      GuiMessageBox* shown = openMessageBox(box);
      if (!self)
         return;
      mQueueBox = shown;
      if (shown)
         shown->setOkText("Cancel");
   }
   mQueueRetried = false;
   mQueueCountdown = F32(wait);
}

// A queued client reconnects once when the wait runs out, with the texts
// still in the fields; the server's next queue result arms it again.
void GuiFrameMainmenu::onTimerTick()
{
   if (!mQueueBox || mQueueRetried)
      return;
   mQueueCountdown -= 0.032f;
   if (mQueueCountdown > 0.0f)
      return;
   mQueueRetried = true;
   connectToMatchServer();
}

// The box deletes itself after this; its pointer empties with it.
void GuiFrameMainmenu::leaveQueue()
{
   ServerCoupling::getInstance()->connectForLeaveQueue();
}

void GuiFrameMainmenu::onAccountCreated(const GameServer::AccountRegistrationResponse& response)
{
   GuiCreateAccount* account = mCreateAccount;
   if (!account || !account->checkResponse(response))
      return;
   const U16 port = portVariable("$ServerCoupling::Port");
   const std::string userName = account->getUserName();
   std::string password = account->getPassword();
   if (GuiDynamicTextEdit* user = mUserNameEdit)
      user->setText(userName);
   ServerCoupling* coupling = ServerCoupling::getInstance();
   coupling->clearCredentials();
   coupling->login(userName, password, port);
   wipeString(password);
}
} // namespace Thaumarchs
