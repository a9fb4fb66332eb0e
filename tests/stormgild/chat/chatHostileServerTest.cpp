// The chat client against a stand-in chat server that misbehaves: one that
// stops reading what the client sends, one that floods the client with
// lines. The main thread never waits for the server: every send returns at
// once, the connection ends once the bytes the server has not taken pass
// their bound, and each chat tab keeps only its newest lines, with the
// server's text shown as text.
#include "chatTestSupport.h"

#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/utility/languageParser.h"

#include "../../fileTestSupport.h"
#include "../../core/consoleCapture.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Thaumarchs::Chat;

namespace
{
using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
   return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

size_t countOf(const std::string& text, const std::string& part)
{
   size_t count = 0;
   for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
   return count;
}

class ChatHostileServer : public ChatSuite
{
protected:
   // Starts the stand-in with the world (the login's welcome gives the
   // channel 2, "Main"; extra adds fields) and logs in as Alice.
   void start(const std::string& extra)
   {
      ASSERT_TRUE(Thaumarchs::LanguageParser::getInstance()->loadFile(THAUM_FIXTURES
                                                                      "/chat/chatPhrases.xml"));
      writeFileText(mRoot / "world.json",
                    R"({"accounts": {"Alice": "secret"}, "welcome": [)"
                    R"({"op": "loginOk", "avatar": "Alice"},)"
                    R"({"op": "channels", "channels": [[2, "Main"]]}])" +
                       extra + "}");
      mServer = std::make_unique<StandInChatServer>(mRoot / "world.json");
      const std::string port = mServer->readLine(60000);
      ASSERT_EQ("PORT\t", port.substr(0, 5)) << "the stand-in chat server did not start";
      ASSERT_TRUE(chat().connect("127.0.0.1", U16(std::stoi(port.substr(5)))));
      chat().login("Alice", "secret");
      ASSERT_TRUE(pumpUntil([] { return chat().getState() == 3 && chat().getChannels().has(2); }));
   }
   // The server's next report that starts with prefix (others are skipped);
   // "" when none came within a minute.
   std::string reportStartingWith(const std::string& prefix)
   {
      for (std::string line = mServer->readLine(60000); !line.empty();
           line = mServer->readLine(60000))
         if (line.rfind(prefix, 0) == 0)
            return line;
      return "";
   }
   // Polls until done holds, for at most a minute of real time. Simulation
   // time goes on by one poll of a backlog at a time: a flood the stand-in
   // is slow to send (a loaded machine may keep Python waiting) must not
   // pass for a frame the server stopped in the middle of.
   static bool pumpUntil(const std::function<bool()>& done)
   {
      const Clock::time_point start = Clock::now();
      while (!done())
      {
         if (msSince(start) > 60000)
            return false;
         advance(ChatConnection::BacklogPollMs);
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return true;
   }
   static const ChatTabStore::Tab& mainTab()
   {
      return chat().getChatTabs()->getTabs().at(MainTab);
   }

   TempDir mRoot;
   std::unique_ptr<StandInChatServer> mServer;
};
} // namespace

// The server takes no more: the client's sends queue up without waiting;
// once more would wait than the outbox holds, the send is refused and the
// next poll ends the connection and tells the scripts.
TEST_F(ChatHostileServer, AServerThatStopsReadingIsDroppedWithoutWaiting)
{
   start(R"(, "receiveBuffer": 4096)");
   mServer->op(R"({"op": "stopReading"})");
   ASSERT_EQ("STOPPED-READING", reportStartingWith("STOPPED-READING"));

   const std::string text(60000, 'x');
   Con::setVariable("$chatCalls", "");
   ConsoleCapture console;
   int sends = 0;
   int longestMs = 0;
   const std::string refusal =
      std::string("Error when sending chat message: ") + ChatConnection::UnsentOverflowText;
   auto refused = [&console, &refusal] {
      const std::vector<std::string> errors = console.errors();
      return std::find(errors.begin(), errors.end(), refusal) != errors.end();
   };
   while (sends < 400 && !refused())
   {
      const Clock::time_point start = Clock::now();
      chat().sendMessage(2, text);
      longestMs = std::max(longestMs, msSince(start));
      ++sends;
   }
   ASSERT_TRUE(refused()) << "after " << sends << " sends of " << text.size() << " bytes";
   // A send that waited for the server would wait until it read again, which
   // it never does, or until a time-out of seconds; a send's own work, a copy
   // of 60 kB, takes a few milliseconds even on a loaded machine.
   EXPECT_LT(longestMs, 2000) << "a send waited for the server";
   EXPECT_LT(sends, 400);
   EXPECT_EQ(3u, chat().getState()) << "ended by the next poll, not inside the send";

   advance(200);
   EXPECT_EQ(std::string("onDisconnected(") + ChatConnection::UnsentOverflowText + ",);", calls());
   EXPECT_EQ(0u, chat().getState());
}

// A flood of system lines: the main tab keeps its newest lines only, by
// count and by bytes, and shows the server's tags as text.
TEST_F(ChatHostileServer, AFloodKeepsTheNewestLinesOfEachTab)
{
   start("");
   Named<TestChatWindow> lobbyChat("GUI_L_LobbyChat");
   struct Case
   {
      size_t count;
      size_t textBytes;
   };
   for (const Case& c : {Case{1200, 0}, Case{120, 8000}})
   {
      SCOPED_TRACE(c.count);
      const std::string spam = "<color:ff0000>spam" + std::string(c.textBytes, '.');
      mServer->op(R"({"op": "flood", "count": )" + std::to_string(c.count) +
                  R"(, "frame": {"op": "system", "text": ")" + spam + R"("}})");
      const std::string last = "last words " + std::to_string(c.count);
      mServer->op(R"({"op": "system", "text": ")" + last + R"("})");
      ASSERT_TRUE(pumpUntil([&last] { return mainTab().text.find(last) != std::string::npos; }));

      const ChatTabStore::Tab& tab = mainTab();
      EXPECT_LE(tab.lineBytes.size(), ChatTabStore::MaxLinesPerTab);
      EXPECT_LE(tab.text.size(), ChatTabStore::MaxBytesPerTab);
      EXPECT_EQ(tab.lineBytes.size() - 1, countOf(tab.text, "spam"));
      EXPECT_GT(tab.lineBytes.size(), c.textBytes ? 20u : 499u);
      EXPECT_EQ(0u, countOf(tab.text, "<color:ff0000>"));
      EXPECT_EQ(0u, tab.text.rfind("<spush>", 0)) << "the oldest line kept is whole";
      EXPECT_EQ(tab.text, lobbyChat->texts[MainTab]);
   }
   EXPECT_NE(std::string::npos, mainTab().text.find("System: \u2039color:ff0000>spam"));
}

// A flood of small frames is taken a few messages a poll: the main loop
// never spends long on it, the rest follows at the next polls and the
// connection stays.
TEST_F(ChatHostileServer, AFloodIsTakenAFewMessagesAPoll)
{
   start("");
   Named<TestChatWindow> lobbyChat("GUI_L_LobbyChat");
   const size_t most = ChatConnection::MaxMessagesPerPoll;
   const size_t count = 3 * most + 5;
   mServer->op(R"({"op": "flood", "count": )" + std::to_string(count) +
               R"(, "frame": {"op": "system", "text": "x"}})");
   ASSERT_NE("", reportStartingWith("FLOODED"));
   // Every frame is in the client's socket: the next poll finds them all.
   mServer->op(R"({"op": "awaitDelivery"})");
   ASSERT_EQ("DELIVERED\t0", reportStartingWith("DELIVERED"));
   const size_t before = lobbyChat->shown.size();
   for (int ms = 0; ms < 1000 && lobbyChat->shown.size() == before; ms++)
      advance(1);
   EXPECT_EQ(most, lobbyChat->shown.size() - before) << "one poll";
   advance(4 * ChatConnection::BacklogPollMs);
   EXPECT_EQ(count, lobbyChat->shown.size() - before);
   EXPECT_EQ(ChatConnection::Available, chat().getState());
}

