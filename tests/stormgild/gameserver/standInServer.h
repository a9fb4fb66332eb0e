// The stand-in game server (tools/standInGameServer/gameserver.py) as a test
// peer: started over TLS with the suite's certificates (or plain TCP), driven
// through its control channel, its events read as lines.
//
//   StandInServer server(certificates);
//   server.command("on 1 send login_response result=0");  // canned reply
//   server.waitFor("FRAME 1 ", pump);                      // the login came
//
// Commands and events are described at the top of gameserver.py. Waits call
// pump between reads, so that the client's main thread keeps running, and
// give up after 30 s (they measure nothing: a loaded machine may take
// seconds for what is at once on an idle one). A short wait that expects
// nothing sees only what came in its time.
#pragma once

#include "childProcess.h"
#include "testCertificates.h"

#include <chrono>
#include <deque>
#include <functional>
#include <sstream>
#include <string>

class StandInServer
{
public:
   // A loaded machine can take many seconds to start Python; the wait ends
   // as soon as the server says it is ready.
   static constexpr int kStartMs = 60000;
   // The longest wait for an answer or an event.
   static constexpr int kPatienceMs = 30000;

   // options: further command-line options of the server ("--account").
   explicit StandInServer(const Certificates* certificates,
                          const std::vector<std::string>& options = {})
      : mProcess(arguments(certificates, options))
   {
      std::string line;
      if (mProcess.readLine(line, kStartMs) && line.rfind("READY ", 0) == 0)
      {
         std::istringstream words(line.substr(6));
         words >> mTcpPort >> mUdpPort;
      }
   }

   bool ready() const { return mTcpPort != 0; }
   U16 tcpPort() const { return mTcpPort; }
   U16 udpPort() const { return mUdpPort; }

   // Runs a command; its answer ("OK", "OK <value>" or "ERROR <reason>").
   // Event lines read meanwhile are kept for waitFor.
   std::string command(const std::string& line)
   {
      if (!mProcess.writeLine(line))
         return "ERROR the server is gone";
      std::string answer;
      while (mProcess.readLine(answer, kPatienceMs))
      {
         if (answer.rfind("OK", 0) == 0 || answer.rfind("ERROR", 0) == 0)
            return answer;
         mEvents.push_back(answer);
      }
      return "ERROR no answer";
   }

   // The first event starting with prefix, taken out of the kept events
   // (the others stay); "" when none came within timeoutMs. pump runs
   // between reads.
   std::string waitFor(const std::string& prefix, const std::function<void()>& pump = nullptr,
                       int timeoutMs = kPatienceMs)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      for (;;)
      {
         readAvailable();
         for (auto event = mEvents.begin(); event != mEvents.end(); ++event)
            if (event->rfind(prefix, 0) == 0)
            {
               std::string found = *event;
               mEvents.erase(event);
               return found;
            }
         if (std::chrono::steady_clock::now() > deadline)
            return "";
         if (pump)
            pump();
         std::string line;
         if (mProcess.readLine(line, 2))
            mEvents.push_back(line);
      }
   }

   // Every event that arrived so far and was not consumed.
   std::deque<std::string> drainEvents()
   {
      readAvailable();
      std::deque<std::string> events;
      events.swap(mEvents);
      return events;
   }

private:
   void readAvailable()
   {
      std::string line;
      while (mProcess.readLine(line, 0))
         mEvents.push_back(line);
   }

   static std::vector<std::string> arguments(const Certificates* certificates,
                                             const std::vector<std::string>& options)
   {
      std::vector<std::string> args = {pythonInterpreter(),
                                       THAUM_TOOLS "/standInGameServer/gameserver.py"};
      if (!certificates)
         args.push_back("--plain");
      else
      {
         args.insert(args.end(), {"--cert", (*certificates) / "server.pem"});
         args.insert(args.end(), {"--key", (*certificates) / "server.key"});
      }
      args.insert(args.end(), options.begin(), options.end());
      return args;
   }

   ChildProcess mProcess;
   std::deque<std::string> mEvents;
   U16 mTcpPort = 0;
   U16 mUdpPort = 0;
};
