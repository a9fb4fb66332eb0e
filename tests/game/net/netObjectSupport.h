// Shared by the TCP, HTTP and server query tests: a game object that hands
// the TCP socket events to the TCP script objects as the client's does, the
// peer process tools/netPeer.py, the script function netRecord that the
// tests' callbacks log through, and a suite that starts the console and the
// simulation.
#pragma once

#include "../../consoleTestSupport.h"
#include "../../netPump.h"
#include "../../stormgild/gameserver/childProcess.h"
#include "game/gameMain.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What netRecord(text) was given, in order.
std::vector<std::string>& netRecords();

class TcpEventGame : public GameInterface
{
public:
   void handleConnectedAcceptEvent(const ConnectedAcceptEvent& e) override
   {
      processConnectedAcceptEvent(e);
   }
   void handleConnectedReceiveEvent(const ConnectedReceiveEvent& e) override
   {
      processConnectedReceiveEvent(e);
   }
   void handleConnectedNotifyEvent(const ConnectedNotifyEvent& e) override
   {
      processConnectedNotifyEvent(e);
   }
};

// tools/netPeer.py in one of its modes.
class NetPeer
{
public:
   explicit NetPeer(std::vector<std::string> args);
   // The port of a listening peer ("PORT <n>"), 0 when it printed none.
   U16 port() const { return mPort; }
   void command(const std::string& line) { mProcess.writeLine(line); }
   void sendBytes(const std::string& bytes);
   // Runs socket-layer passes until the peer prints a line starting with
   // prefix; the line, or "" when none came. Other lines wait for their own
   // calls.
   std::string awaitLine(const std::string& prefix);
   // The bytes of "GOT" lines until at least count have come.
   std::string awaitBytes(size_t count);
   // struct.pack(format, values...) as hexadecimal text.
   std::string pack(const std::string& formatAndValues);

private:
   bool takeWaiting(const std::string& prefix, std::string& found);

   ChildProcess mProcess;
   U16 mPort = 0;
   std::vector<std::string> mWaiting;
};

std::string toHex(const std::string& bytes);
std::string fromHex(const std::string& hex);

// Console, simulation and the script callbacks of the tests' objects: every
// TCPObject callback records "<name> <callback>" and its arguments, joined
// by '|'.
class NetObjectSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
   void SetUp() override;
   void TearDown() override;
   // Runs socket-layer passes until netRecords() holds entry.
   bool awaitRecord(const std::string& entry);

   TcpEventGame mGame;
};
