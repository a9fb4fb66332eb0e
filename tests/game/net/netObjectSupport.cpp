/*
 * Drives a child peer process by text lines and logs script callbacks into one shared list for
 * tests to compare. Commands go out through the child's input; replies are collected while
 * pumpUntil runs, and lines nobody asked for yet are kept in arrival order. The suite defines the
 * callbacks once, after the console starts, and empties the list before each test.
 */
#include "netObjectSupport.h"

#include "console/consoleObject.h"
#include "console/simObjects/simSet.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string>& netRecords()
{
   static std::vector<std::string> records;
   return records;
}

ConsoleFunction(netRecord, void, 2, 2, "(text)")
{
   netRecords().push_back(argv[1]);
}

std::string toHex(const std::string& bytes)
{
   static const char kDigits[] = "0123456789abcdef";
   std::string hex;
   // Bytes are read unsigned because a negative char would index before the digit table; 0xab
   // gives "ab".
   for (unsigned char c : bytes)
   {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
   }
   return hex;
}

std::string fromHex(const std::string& hex)
{
   std::string bytes;
   // Testing i + 1 drops an odd last digit and keeps an empty string from underflowing the size.
   for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
   return bytes;
}

NetPeer::NetPeer(std::vector<std::string> args)
    : mProcess(
          [&]
          {
             args.insert(args.begin(), {pythonInterpreter(), THAUM_TOOLS "/netPeer.py"});
             return args;
          }())
{
   std::string line;
   if (args.at(0) != "tcp-client" && mProcess.readLine(line, 60000) && line.rfind("PORT ", 0) == 0)
      mPort = U16(std::stoi(line.substr(5)));
}

void NetPeer::sendBytes(const std::string& bytes)
{
   command("send " + toHex(bytes));
}

bool NetPeer::takeWaiting(const std::string& prefix, std::string& found)
{
   // The oldest match is taken and removed, so repeated calls with one prefix return lines in
   // arrival order.
   for (size_t i = 0; i < mWaiting.size(); ++i)
      if (mWaiting[i].rfind(prefix, 0) == 0)
      {
         found = mWaiting[i];
         mWaiting.erase(mWaiting.begin() + S32(i));
         return true;
      }
   return false;
}

std::string NetPeer::awaitLine(const std::string& prefix)
{
   std::string found;
   pumpUntil(
       [&]
       {
          std::string line;
          // Everything the child has printed is moved to mWaiting before the search, so lines with
          // other prefixes are not lost. If pumping gives up, found stays empty.
          while (mProcess.readLine(line, 0))
             mWaiting.push_back(line);
          return takeWaiting(prefix, found);
       });
   return found;
}

std::string NetPeer::awaitBytes(size_t count)
{
   std::string bytes;
   // The last line is taken whole, so the result can exceed count; it is shorter when no further
   // line comes.
   while (bytes.size() < count)
   {
      const std::string line = awaitLine("GOT ");
      if (line.empty())
         break;
      bytes += fromHex(line.substr(4));
   }
   return bytes;
}

std::string NetPeer::pack(const std::string& formatAndValues)
{
   command("pack " + formatAndValues);
   const std::string line = awaitLine("PACKED ");
   return line.empty() ? "" : line.substr(7);
}

void NetObjectSuite::SetUpTestSuite()
{
   startConsoleAndSimulation();
   // Every callback of the objects records its name and arguments.
   for (const char* callback :
        {"onDNSResolved", "onDNSFailed", "onConnected", "onConnectFailed", "onDisconnect"})
      Con::evaluatef("function TCPObject::%s(%%this) { netRecord(%%this.getName() SPC \"%s\"); }",
                     callback, callback);
   evalScript("function TCPObject::onLine(%this, %line) { netRecord(%this.getName() SPC "
              "\"onLine|\" @ %line); }");
   evalScript("function TCPObject::onConnectRequest(%this, %address, %tag) {"
              " netRecord(%this.getName() SPC \"onConnectRequest|\" @ %address); }");
}

void NetObjectSuite::TearDownTestSuite()
{
   stopConsoleAndSimulation();
   Net::shutdown();
   StringTable::destroy();
}

void NetObjectSuite::SetUp()
{
   netRecords().clear();
   Con::setVariable("Pref::Net::BindAddress", "127.0.0.1");
}

void NetObjectSuite::TearDown()
{
   // The test's objects close their sockets before the layer forgets them.
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("TCPGroup")))
      while (group->size() > 0)
         group->last()->deleteObject();
}

bool NetObjectSuite::awaitRecord(const std::string& entry)
{
   auto& records = netRecords();
   // The whole entry must match, and one logged earlier in the test counts at once.
   return pumpUntil([&]
                    { return std::find(records.begin(), records.end(), entry) != records.end(); });
}
