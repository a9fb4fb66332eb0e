// Two processes over loopback UDP: a forked child hosts, the test connects to
// it through the socket layer, keeps the connection alive with a ping and
// ends it with a disconnect packet, which the child reports in its exit code.
#include "handshakeSupport.h"

#include "../../netPump.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The game object of these processes: datagrams go to one net interface.
class PacketForwarder : public GameInterface
{
public:
   explicit PacketForwarder(NetInterface& netInterface) : mInterface(netInterface) {}
   void handlePacketReceiveEvent(const PacketReceiveEvent& event) override
   {
      mInterface.handlePacket(event);
   }

private:
   NetInterface& mInterface;
};

bool logHas(const std::string& line)
{
   const std::vector<std::string>& log = handshakeLog();
   return std::find(log.begin(), log.end(), line) != log.end();
}

// The child: hosts on a port of its own, tells the parent which, and exits 0
// once a connection it accepted was dropped with the reason "bye".
[[noreturn]] void runHost(int readyPipe)
{
   NetInterface host;
   PacketForwarder game(host);
   handshakeLog().clear();
   U16 port = Net::openPort(0) ? Net::getOwnPort() : 0;
   bool told = write(readyPipe, &port, sizeof(port)) == sizeof(port);
   bool done = told && pumpUntil([] { return logHas("host dropped bye"); });
   _exit(done && logHas("host established host") ? 0 : 1);
}

// Ends the child if the test returns early.
struct ChildGuard
{
   pid_t pid;
   bool reaped = false;
   ~ChildGuard()
   {
      if (!reaped)
      {
         kill(pid, SIGKILL);
         waitpid(pid, nullptr, 0);
      }
   }
};

TEST(NetLoopback, TwoProcessesConnectKeepAliveAndDisconnect)
{
   Con::setVariable("Pref::Net::BindAddress", "");
   handshakeLog().clear();
   int fds[2];
   ASSERT_EQ(0, pipe(fds));
   pid_t pid = fork();
   ASSERT_GE(pid, 0);
   if (pid == 0)
   {
      close(fds[0]);
      runHost(fds[1]);
   }
   close(fds[1]);
   ChildGuard child{pid};
   U16 hostPort = 0;
   ASSERT_EQ(ssize_t(sizeof(hostPort)), read(fds[0], &hostPort, sizeof(hostPort)));
   close(fds[0]);
   ASSERT_NE(0, hostPort);

   NetInterface client;
   PacketForwarder game(client);
   ASSERT_TRUE(Net::openPort(0));
   auto* connection = new TestConnection;
   ASSERT_TRUE(connection->registerObject());
   connection->setNetAddress(loopbackAddress(hostPort));
   client.startConnection(connection);
   ASSERT_TRUE(pumpUntil([connection] { return connection->isConnectionEstablished(); }));
   EXPECT_EQ(std::vector<std::string>{"client established initiator"}, handshakeLog());

   // After 4.5 s of silence a ping goes out; the host's acknowledgement
   // counts as hearing from it.
   Platform::advanceTime(NetConnection::PingTimeout + 500);
   client.processConnections();
   EXPECT_EQ(1u, connection->getPingSendCount());
   EXPECT_TRUE(pumpUntil([connection] { return connection->getPingSendCount() == 0; }));

   client.sendDisconnectPacket(connection, "bye");
   int status = 0;
   ASSERT_EQ(pid, waitpid(pid, &status, 0));
   child.reaped = true;
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
   connection->deleteObject();
   Net::shutdown();
}
TEST(NetLoopback, SetNetPortScriptFunctionOpensTheDatagramPort)
{
   Con::setVariable("Pref::Net::BindAddress", "");
   EXPECT_STREQ("1", Con::executef(2, "setNetPort", "0"));
   EXPECT_NE(0, Net::getOwnPort());
   Net::shutdown();
}
} // namespace
