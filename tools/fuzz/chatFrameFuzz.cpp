// Fuzz target: arbitrary bytes from the chat server, read by a chat connection
// over real loopback TCP and handed to its handlers, with the lobby's chat
// window and user lists on screen. Nothing may crash, hang, leak or read
// outside its buffers; bad frames end the connection with a callback.
#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/userRowList.h"

#include "fuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

using namespace Thaumarchs::Chat;

namespace
{
class FuzzChatWindow : public SimObject, public ChatWindow
{
public:
   void setChannelText(const std::string&, U16, bool) override {}
   void createChannelTabs(const std::string&) override {}
   void clearChannelTabs() override {}
   std::string getSelectedTabKey() const override { return "2"; }
};

class FuzzUserList : public SimObject, public UserListControl
{
public:
   explicit FuzzUserList(UserRowList* rows) : mRows(rows) {}
   UserRowList& getUserRows() override { return *mRows; }

private:
   std::unique_ptr<UserRowList> mRows;
};

int gListener = -1;
U16 gPort = 0;

bool setUp()
{
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
   Con::setVariable("$Con::logBufferEnabled", "0"); // millions of error lines otherwise
   (new FuzzChatWindow)->registerObject("GUI_L_LobbyChat");
   (new FuzzUserList(new OnlineUserList))->registerObject("GUI_L_OnlineList");
   (new FuzzUserList(new FriendUserList))->registerObject("GUI_L_FriendsList");
   (new FuzzUserList(new IgnoreUserList))->registerObject("GUI_L_IgnoreList");
   gListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t size = sizeof(address);
   if (::bind(gListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
       ::listen(gListener, 4) != 0)
      abort();
   ::getsockname(gListener, reinterpret_cast<sockaddr*>(&address), &size);
   gPort = ntohs(address.sin_port);
   return true;
}
} // namespace

// Freed blocks held back 16 MB, no fill of new blocks (see fuzzSupport.h).
extern "C" const char* __asan_default_options()
{
   return kWideTargetAsanOptions;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   usePlainSchedule(argc, argv);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool ready = setUp();
   (void)ready;
   ChatConnection* connection = ChatConnection::getInstance();
   connection->storeCredentials("Fuzz", "secret");
   if (!connection->connect("127.0.0.1", gPort))
      abort();
   // libFuzzer's once-a-second timer signal can interrupt the wait.
   int server;
   do
      server = ::accept4(gListener, nullptr, nullptr, SOCK_CLOEXEC);
   while (server < 0 && errno == EINTR);
   if (server < 0)
      abort();
   for (size_t done = 0; done < size;)
   {
      ssize_t sent = ::send(server, data + done, size - done, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
         continue;
      if (sent <= 0)
         break;
      done += size_t(sent);
   }
   ::shutdown(server, SHUT_WR);
   // The connect ends on a thread of its own, which may not be done yet
   // although the listener took the connection: the polls wait for it in
   // real time (the connect's time-out bounds the wait), so that every input
   // reaches the handlers rather than ending while it connects.
   for (ChatConnection* waiting; (waiting = ChatConnection::findInstance()) &&
                                 waiting->getState() == ChatConnection::Connecting;)
   {
      Sim::advanceToTime(Sim::getCurrentTime() + ChatConnection::ConnectPollMs);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
   }
   // The server's end of the bytes closes the connection, at the latest.
   for (int poll = 0; poll < 64 && ChatConnection::findInstance() &&
                      ChatConnection::findInstance()->getState() != ChatConnection::NotConnected;
        ++poll)
      Sim::advanceToTime(Sim::getCurrentTime() + ChatConnection::BusyPollMs);
   if (ChatConnection* left = ChatConnection::findInstance())
      left->deleteObject();
   ::close(server);
   return 0;
}
