#include "gameConnectionSupport.h"

#include "../../netPump.h"
#include "console/console.h"
#include "core/bitStream.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

IMPLEMENT_CONOBJECT(RequestConnection);

RequestConnection::Request RequestConnection::request;

void RequestConnection::writeConnectRequest(BitStream* stream)
{
   NetConnection::writeConnectRequest(stream);
   stream->writeString(request.game.c_str());
   stream->write(request.version);
   stream->write(request.lowest);
   stream->writeString(request.password.c_str());
   stream->write(U32(request.args.size()));
   for (const std::string& argument : request.args)
      stream->writeString(argument.c_str());
}

namespace
{
// The host's loop: a connection a script named in $dropClient is deleted
// with $dropReason (scripts cannot delete a connection inside its own
// handshake notice).
[[noreturn]] void runHost(const std::string& setUp, int readyPipe)
{
   // A parent that dies without ending the host (a test killed by its time
   // limit) leaves it to another parent: then the host ends too.
   const pid_t parent = getppid();
   NetInterface host;
   PacketForwarder game(host);
   Con::evaluate(setUp.c_str());
   const U16 port = Net::openPort(0) ? Net::getOwnPort() : 0;
   if (write(readyPipe, &port, sizeof(port)) != sizeof(port))
      _exit(1);
   for (;;)
   {
      pumpUntil([&host, parent] {
         if (getppid() != parent)
            _exit(0);
         host.processConnections();
         const char* drop = Con::getVariable("dropClient");
         if (*drop)
         {
            if (auto* connection = dynamic_cast<GameConnection*>(Sim::findObject(drop)))
            {
               connection->setDisconnectReason(Con::getVariable("dropReason"));
               connection->deleteObject();
            }
            Con::setVariable("dropClient", "");
         }
         return false;
      });
   }
}
} // namespace

ForkedHost::ForkedHost(const std::string& setUp)
{
   int fds[2];
   if (pipe(fds) != 0)
      return;
   mPid = fork();
   if (mPid == 0)
   {
      close(fds[0]);
      runHost(setUp, fds[1]);
   }
   close(fds[1]);
   if (mPid > 0 && read(fds[0], &mPort, sizeof(mPort)) != sizeof(mPort))
      mPort = 0;
   close(fds[0]);
}

ForkedHost::~ForkedHost()
{
   if (mPid > 0)
   {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
   }
}
