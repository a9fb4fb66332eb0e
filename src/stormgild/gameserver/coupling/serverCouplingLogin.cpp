// The login and connection flow: the connect paths, the login message as the
// controller fills it, the login results (refusals on the reader, the rest on
// the main thread), the leave-queue and request-carrying re-logins, logout
// and the server's shutdown notice.
//
// Login results:
//   0      accepted (main thread)
//   1 2 4 5 and any unknown result: refused, "onLoginFailed" (reader)
//   6      the terms of use must be accepted: "LoginGui.checkTermsOfUse();"
//          (reader)
//   7      create a patria        8  patria creation refused
//   9      customise the hero    10  result of a customisation request
//   11     the server is full: the place in its queue (all main thread)
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include "console/console.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "stormgild/gameserver/coupling/accountRegistration.h"
#include "stormgild/gameserver/update/autoUpdate.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/gameServerUDP.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCouplingEvents.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/secureWipe.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
namespace
{
enum LoginResult : U32
{
   Accepted = 0,
   WrongCredentials = 1,
   AlreadyLoggedIn = 2,
   NoPatria = 4,
   NoAccess = 5,
   TermsOfUse = 6,
   CreatePatria = 7,
   PatriaCreationFailed = 8,
   CustomizationNeeded = 9,
   CustomizationResult = 10,
   ServerFull = 11,
};

std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}

std::string hostSetting()
{
   return Con::getVariable("$Pref::MatchServer::IP");
}

U16 portSetting(const char* name)
{
   return U16(Con::getIntVariable(name, 0));
}

// The engine's CRC of the client's own program file ($Game::argv0); 0 when
// it cannot be read. Computed once per file name.
U32 programChecksum()
{
   static std::string lastPath;
   static U32 lastChecksum = 0;
   std::string path = Con::getVariable("$Game::argv0");
   if (path == lastPath)
      return lastChecksum;
   FileStream file;
   U32 checksum = !path.empty() && file.open(path.c_str(), FileStream::Read)
                     ? calculateCRCStream(file)
                     : 0;
   lastPath = path;
   lastChecksum = checksum;
   return checksum;
}

// The seconds a queued client waits before it logs in again: a quarter of
// the server's waiting value, but at least MinQueueWait, so that a server
// answering 0 (or less) is not asked again at once, over and over.
S32 queueWaitSeconds(const LoginResponseMessage& response)
{
   constexpr S32 MinQueueWait = 1;
   return std::max(MinQueueWait, S32(response.waitingValue) / 4);
}

// The title screen, built by the scripts when it is missing.
MainMenuScreen* buildMainMenu()
{
   if (MainMenuScreen* menu = findMainMenu())
      return menu;
   Con::evaluate("GUI_Build_Mainmenu();");
   return findMainMenu();
}

ManagementScreen* buildManagementFrame()
{
   if (ManagementScreen* frame = findManagementFrame())
      return frame;
   Con::executef(1, "GUI_Build_Customization");
   return findManagementFrame();
}

// The title screen becomes the canvas's content when something else is.
void showMainMenuOnCanvas()
{
   if (Sim::findObject("Canvas"))
      Con::evaluate("if (Canvas.getContent() != GUI_Mainmenu.getId()) "
                    "Canvas.setContent(GUI_Mainmenu);");
}
} // namespace

// --- the reader's side ---------------------------------------------------------------------

SimEvent* ServerCoupling::makeLoginFailureNotice(const LoginResponseMessage& response)
{
   std::string caption, text;
   switch (response.result)
   {
   case TermsOfUse: return new EvaluateEvent("LoginGui.checkTermsOfUse();");
   case CreatePatria:
   case PatriaCreationFailed:
   case CustomizationNeeded:
   case CustomizationResult:
   case ServerFull: return nullptr;
   case WrongCredentials:
      caption = phrase("network_loginfailed");
      text = "Incorrect username or password";
      break;
   case AlreadyLoggedIn:
      caption = "Already logged in";
      text = "User already logged in.";
      break;
   case NoPatria:
      caption = "No patria";
      text = "User has no patria.";
      break;
   case NoAccess:
      caption = "No access";
      text = "User has no access.";
      break;
   default: break; // unknown results, 3 among them: a refusal with the server's text
   }
   if (!response.text.empty())
      text = response.text;
   return new ExecuteEvent("", {"onLoginFailed", caption, text});
}

// --- sending the login ----------------------------------------------------------------------

void ServerCoupling::login(const std::string& userName, const std::string& password, U16 port)
{
   BusyScope busy(this);
   try
   {
      if (mLeaveQueueMode)
      {
         mLeaveQueueMode = false;
         sendOrThrow(LeaveQueueMessage(mUserName, mPassword));
      }
      else
         sendOrThrow(*makeLoginMessage(userName, password, port));
   }
   catch (const std::exception& error)
   {
      onLoginSendFailed(std::string("Login failed due to failed server connection: ") +
                           error.what(),
                        error.what());
      return;
   }
   catch (...)
   {
      onLoginSendFailed("Login failed due to failed server connection.",
                        "Unknown error when logging in.");
      return;
   }
   poll();
}

// Both texts given: they become the stored credentials; otherwise the stored
// ones go out. The two requests and the accepted terms ride on this login
// only.
std::unique_ptr<LoginMessage> ServerCoupling::makeLoginMessage(const std::string& userName,
                                                               const std::string& password,
                                                               U16 port)
{
   if (!userName.empty() && !password.empty())
   {
      clearCredentials();
      mUserName = userName;
      mPassword = password;
   }
   auto message = std::make_unique<LoginMessage>();
   message->userName = mUserName;
   message->password = mPassword;
   message->patriaRequest = std::move(mCreatePatriaRequest);
   message->customizeRequest = std::move(mCustomizeRequest);
   message->termsAccepted = mTermsAccepted;
   mTermsAccepted = false;
   if (!mSocket)
      throw SocketException("Trying to send message with NULL socket.");
   message->localAddress = mSocket->getLocalAddress();
   message->clientPort = port;
   message->programChecksum = programChecksum();
   message->systemInfo.gather();
   return message;
}

void ServerCoupling::onLoginSendFailed(const std::string& log, const std::string& error)
{
   Con::errorf("%s", log.c_str());
   mLastError = error;
   if (MainMenuScreen* menu = findMainMenu())
      menu->showMessageBox(phrase("network_loginfailed"), "Server connection failed.");
   close();
}

// --- results on the main thread ---------------------------------------------------------

void ServerCoupling::handleLoginResponse(NetworkMessage& message)
{
   auto* response = dynamic_cast<LoginResponseMessage*>(&message);
   if (!response)
      return;
   switch (response->result)
   {
   case Accepted: acceptLogin(*response); break;
   case CreatePatria:
      if (MainMenuScreen* menu = buildMainMenu())
      {
         menu->openCreatePatria(response->secondText, mUserName, mPassword);
         showMainMenuOnCanvas();
      }
      else
         mState = Idle;
      break;
   case PatriaCreationFailed:
      if (MainMenuScreen* menu = findMainMenu())
         menu->showCreatePatriaFailure(response->patriaCreationCode);
      else
         Con::printf("Handle patria creation failure.");
      break;
   case CustomizationNeeded:
      if (ManagementScreen* frame = buildManagementFrame())
         frame->openCustomization(response->getCustomizationFlag());
      break;
   case CustomizationResult:
      if (ManagementScreen* frame = findManagementFrame())
         frame->showCustomizeResult(response->customizationCode);
      break;
   case ServerFull:
      if (MainMenuScreen* menu = buildMainMenu())
         menu->showQueuePosition(S32(response->queuePosition), queueWaitSeconds(*response));
      break;
   default: break;
   }
}

// Without the title screen nothing happens: the login stays unanswered. The
// state is logged in before the screen hears of it, so that what the screen
// runs (a mission request, a logout) meets a logged-in controller.
void ServerCoupling::acceptLogin(const LoginResponseMessage& response)
{
   MainMenuScreen* menu = findMainMenu();
   if (!menu)
      return;
   GameServerUDP::getInstance().start();
   mRequiredQuest = S32(response.requiredQuest);
   mState = LoggedIn;
   mLoginDeadlineArmed = false;
   menu->onLoginOk(mRequiredQuest);
}

void ServerCoupling::handleServerShutdown(NetworkMessage&)
{
   mState = Idle;
   Con::evaluate("ServerCoupling::serverShutdown();");
}

// --- the other ways in and out -----------------------------------------------------------

void ServerCoupling::logout()
{
   BusyScope busy(this);
   if (mSocket && !mQuiet)
   {
      Con::printf("Logging out.");
      try
      {
         sendOrThrow(LogoutMessage());
      }
      catch (const std::exception& error)
      {
         Con::printf("Logout error: %s", error.what());
      }
      catch (...)
      {
         Con::printf("Logout error");
      }
   }
   mState = Idle;
   clearCredentials();
   close();
}

bool ServerCoupling::reconnectForLogin(ConnectDone done)
{
   return connect(hostSetting(), portSetting("$Pref::Matchserver::SSLPort"), true,
                  std::move(done));
}

bool ServerCoupling::connectForLeaveQueue(ConnectDone done)
{
   BusyScope busy(this);
   close();
   mLeaveQueueMode = true;
   return reconnectForLogin(std::move(done));
}

// A new connection whose login carries the stored credentials and the
// request just stored; the title screen stays out of it.
bool ServerCoupling::reloginWithRequest(ConnectDone done)
{
   mSuppressLoginBox = true;
   bool underWay = reconnectForLogin([this, done = std::move(done)](bool connected) {
      if (connected)
         login("", "", portSetting("$ServerCoupling::Port"));
      if (done)
         done(connected);
   });
   mSuppressLoginBox = false;
   return underWay;
}

bool ServerCoupling::connectWithCustomizeRequest(std::shared_ptr<CustomizeMessage> request,
                                                 ConnectDone done)
{
   BusyScope busy(this);
   close();
   mCustomizeRequest = std::move(request);
   return reloginWithRequest(std::move(done));
}

bool ServerCoupling::connectWithCreatePatriaRequest(std::shared_ptr<CreatePatriaRequest> request,
                                                    ConnectDone done)
{
   BusyScope busy(this);
   close();
   mCreatePatriaRequest = std::move(request);
   return reloginWithRequest(std::move(done));
}

bool ServerCoupling::sendAccountRegistration(
   std::shared_ptr<const AccountRegistrationRequest> request, ConnectDone done)
{
   BusyScope busy(this);
   close();
   mSuppressLoginBox = true;
   auto sendOnceOpen = [this, request = std::move(request), done = std::move(done)](bool connected) {
      bool sent = connected && request && sendRegistration(*request);
      if (done)
         done(sent);
   };
   bool underWay = reconnectForLogin(std::move(sendOnceOpen));
   mSuppressLoginBox = false;
   return underWay;
}

bool ServerCoupling::sendRegistration(const AccountRegistrationRequest& request)
{
   try
   {
      sendOrThrow(request);
   }
   catch (const std::exception& error)
   {
      Con::errorf("Login error: %s", error.what());
      close();
      return false;
   }
   catch (...)
   {
      Con::errorf("Unknown login error");
      close();
      return false;
   }
   poll();
   return true;
}

void ServerCoupling::handleAccountRegistrationResponse(NetworkMessage& message)
{
   auto* response = dynamic_cast<AccountRegistrationResponse*>(&message);
   if (!response)
      return;
   if (MainMenuScreen* menu = findMainMenu())
      menu->showAccountResult(*response);
}

// The check runs on the update client's thread; its outcome comes back
// through onUpdateCheckDone.
bool ServerCoupling::checkForUpdates(std::function<void()> thenLogIn)
{
   if (AutoUpdate* held = mAutoUpdate)
   {
      mAutoUpdate = nullptr;
      mAfterUpdateCheck = nullptr;
      held->deleteObject();
      return false;
   }
   auto* update = new AutoUpdate;
   if (!update->registerObject())
   {
      delete update;
      return false;
   }
   mAutoUpdate = update;
   mAfterUpdateCheck = std::move(thenLogIn);
   update->startCheck([update](S32 patches) {
      if (ServerCoupling* coupling = findInstance())
         coupling->onUpdateCheckDone(update, patches);
   });
   return true;
}

// Only the check of the client held now counts: one dropped meanwhile (a
// second login click) is over for good.
void ServerCoupling::onUpdateCheckDone(AutoUpdate* update, S32 patches)
{
   BusyScope busy(this);
   if (!update || update != mAutoUpdate.getObject())
      return;
   std::function<void()> thenLogIn = std::move(mAfterUpdateCheck);
   mAfterUpdateCheck = nullptr;
   if (patches > 0)
   {
      SimObjectPtr<AutoUpdate> alive(update);
      Con::evaluate("AutoUpdateGui.init();");
      Con::evaluate("Canvas.setContent( AutoUpdateGui );");
      // A script may have deleted the client meanwhile.
      if (alive)
         alive->downloadPatch();
      return;
   }
   mAutoUpdate = nullptr;
   update->deleteObject();
   if (thenLogIn)
      thenLogIn();
}

bool ServerCoupling::testConnection()
{
   BusyScope busy(this);
   mQuiet = true;
   bool connected = false;
   if (connect(hostSetting(), portSetting("$Pref::Matchserver::Port"), false,
               [&connected](bool opened) { connected = opened; }))
      finishConnectNow();
   if (connected)
      logout();
   mQuiet = false;
   return connected;
}
} // namespace Thaumarchs::GameServer
