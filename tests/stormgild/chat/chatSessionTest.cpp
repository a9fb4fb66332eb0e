// A whole chat session against the stand-in chat server
// (tools/standInChatServer/chatserver.py, which speaks the protocol from its
// own reading of it): the challenge login, then the user list, the friend and
// ignore lists, channels, joins, member changes, channel and private messages
// both ways, an announcement and a system message, ending in the lobby's
// online-list rows and the chat tab texts.
#include "chatTestSupport.h"

#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/utility/languageParser.h"

#include <chrono>
#include <thread>

using namespace Thaumarchs::Chat;

namespace
{
// The session the server plays after the login, and the chat's phrases.
const char* const kWorld = THAUM_FIXTURES "/chat/standInWorld.json";
const char* const kPhrases = THAUM_FIXTURES "/chat/chatPhrases.xml";

class ChatSession : public ChatSuite
{
protected:
   // Runs polls until done holds, for at most a minute of real time.
   bool pumpUntil(const std::function<bool()>& done)
   {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done())
      {
         if (std::chrono::steady_clock::now() > until)
            return false;
         advance(200);
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return true;
   }
   // Polls until the server reports the line expected.
   void expectReport(StandInChatServer& server, const std::string& expected)
   {
      advance(200);
      EXPECT_EQ(expected, server.readLine());
   }
   std::string tab(U16 key) { return chat().getChatTabs()->getTabText(key); }
};

bool tellFrom(const char* name)
{
   return ChatConnection::findInstance()->getLastTell() == name;
}
} // namespace

TEST_F(ChatSession, AgainstTheStandInServer)
{
   ASSERT_TRUE(Thaumarchs::LanguageParser::getInstance()->loadFile(kPhrases));
   StandInChatServer server(kWorld);
   // A loaded machine can take many seconds to start Python.
   std::string port = server.readLine(60000);
   ASSERT_EQ("PORT\t", port.substr(0, 5)) << "the stand-in server did not start";

   Named<TestChatWindow> lobbyChat("GUI_L_LobbyChat");
   lobbyChat->selectedKey = "2";
   Named<TestUserList> online("GUI_L_OnlineList", std::make_unique<OnlineUserList>());
   Named<TestUserList> friends("GUI_L_FriendsList", std::make_unique<FriendUserList>());
   Named<TestUserList> ignored("GUI_L_IgnoreList", std::make_unique<IgnoreUserList>());
   Named<TestRootFrame> lobby("GUI_Lobby");

   // Log in by challenge and response; the login goes out once the
   // connection is open.
   Con::evaluate(("$chat = ChatConnection::getInstance(); $chat.connect(\"127.0.0.1\", " +
                  port.substr(5) + "); $chat.login(\"Alice\", \"secret\");")
                     .c_str());
   waitWhileConnecting();
   EXPECT_EQ("LOGIN-REQUEST", server.readLine());
   ASSERT_TRUE(pumpUntil([] { return ChatConnection::findInstance()->getState() == 3; }));
   EXPECT_EQ("LOGIN\tok\tAlice", server.readLine());
   ASSERT_TRUE(pumpUntil([] { return chat().getChannels().findById(1).members.size() == 3; }));
   EXPECT_EQ("onLogin(,);onChannelName(1,Friends);onChannelName(2,Main);"
             "onChannelName(3,Convergence);onChannelName(4,Zone \"3\");"
             "onJoin(1,Friends);onJoin(2,Main);",
             calls());
   EXPECT_EQ("Channel list\n1. Friends\n2. Main\n3. Convergence\n4. Zone \"3\"\n",
             lobbyChat->channelListText);
   EXPECT_EQ("Alice Bob Carol (Dave) (Eve)", online->describe());
   EXPECT_EQ("Bob Dave", friends->describe());
   EXPECT_EQ("Eve", ignored->describe());

   // The server's reports: messages, users coming and going, members, friends.
   server.op(
       R"({"op": "say", "channel": 2, "sender": "Bob", "text": "hello <color:ff0000>all<br>"})");
   server.op(R"({"op": "say", "channel": 9, "sender": "Bob", "text": "nobody's channel"})");
   server.op(R"({"op": "tell", "name": "Carol", "text": "psst"})");
   server.op(R"({"op": "status", "user": {"id": 4, "name": "Dave", "status": 2}})");
   server.op(R"({"op": "status", "user": {"id": 6, "name": "Frank"}})");
   server.op(R"({"op": "status", "user": {"id": 3, "name": "carol", "status": 9, "roles": 16}})");
   server.op(R"({"op": "friend", "operation": 0, "id": 6})");
   server.op(R"({"op": "member", "channel": 1, "user": 2, "joined": 0})");
   server.op(R"({"op": "member", "channel": 1, "user": 2, "joined": 1})");
   server.op(R"({"op": "member", "channel": 2, "user": 6, "joined": 1})");
   server.op(R"({"op": "announce", "text": "Restart <b>soon"})");
   server.op(R"({"op": "system", "text": "Server <color:ff0000>going down"})");
   server.op(R"({"op": "tell", "name": "Zed", "text": "last"})");
   ASSERT_TRUE(pumpUntil([] { return tellFrom("Zed"); }));

   // What the player sends.
   chat().sendMessage(2, "hi all");
   expectReport(server, "CHANNEL\t2\thi all");
   ASSERT_TRUE(CommandParser::getInstance()->parseString("/tell bob see you"));
   expectReport(server, "PRIVATE\tbob\tsee you");
   Con::evaluate("$chat.setStatus(\"AFK\"); $chat.joinGeneralChannel(3);");
   expectReport(server, "STATUS\t9\t1");
   expectReport(server, "COMMAND\t4\tZone 3");
   ASSERT_TRUE(pumpUntil([this] { return tab(MainTab).find("hi all") != std::string::npos; }));

   EXPECT_EQ("Alice Bob carol (Eve) Frank", online->describe());
   EXPECT_EQ("Bob Frank", friends->describe());
   EXPECT_EQ("Eve", ignored->describe());
   EXPECT_EQ(9, chat().getUsers()->findByName("Carol")->status);
   lobbyChat->selectedKey = "PM";
   findOnlineList()->filterByCurrentTab();
   EXPECT_EQ("Alice Bob carol Eve Frank", online->describe());
   lobbyChat->selectedKey = "3";
   findOnlineList()->filterByCurrentTab();
   EXPECT_EQ("Alice (Bob) carol (Eve) (Frank)", online->describe());

   const std::string bobLink = "<spush><linkcolor:72abd3><color:72abd3>";
   const std::string carolLink = "<spush><linkcolor:6fbb3c><color:6fbb3c>";
   EXPECT_EQ("<spush><color:beee60>2 friends online<spop>\n"
             "<spush><color:beee60>2 convergence members online<spop>\n" +
                 bobLink +
                 "<a:PM\tBob>Bob</a>: hello all\xE2\x80\xB9"
                 "br>\n<spop>"
                 "<spush><color:beee60>Bob logged out<spop>\n"
                 "<spush><color:beee60>Bob logged in<spop>\n"
                 "<spush><color:9ed5ff>Announcement: Restart <b>soon<spop>\n"
                 "<spush><color:ea3f3f>System: Server \u2039color:ff0000>going down<spop>\n"
                 "<a:PM\tAlice>Alice</a>: hi all\n",
             tab(MainTab));
   EXPECT_EQ(carolLink +
                 "<a:PM\tCarol>Carol</a> whispers: psst\n<spop>"
                 "<a:PM\tZed>Zed</a> whispers: last\n" +
                 bobLink + "To <a:PM\tbob>bob</a>: see you\n<spop>",
             tab(PrivateTab));
   EXPECT_EQ("", tab(3));
   EXPECT_EQ(tab(MainTab), lobbyChat->texts[MainTab]);
   EXPECT_EQ(tab(PrivateTab), lobbyChat->texts[PrivateTab]);
   std::string labels;
   for (const auto& [key, entry] : chat().getChatTabs()->getTabs())
      labels += std::to_string(key) + "=" + entry.label + ";";
   EXPECT_EQ("0=PM;1=Help;2=Main;3=Convergence (CV);4=Island;", labels);
   EXPECT_EQ(std::vector<std::string>{"Announcement: Restart <b>soon"}, lobby->announcements);

   Con::evaluate("$chat.logout();");
   expectReport(server, "COMMAND\t1");
}

// A log-off and a second login in the same run against the stand-in server
// (its demonstration world): the lobby built for each login, gone again
// before the chat logs out as the log-off button has it, gets the channel
// tabs from that session's first join, and a line sent on the main channel
// reaches the server.
TEST_F(ChatSession, ASecondLoginBuildsTheChannelTabsAgain)
{
   StandInChatServer server(THAUM_TOOLS "/standInChatServer/demoWorld.json");
   std::string port = server.readLine(60000);
   ASSERT_EQ("PORT\t", port.substr(0, 5)) << "the stand-in server did not start";
   // The first report line starting with prefix (others pass by), or "".
   auto reported = [&](const std::string& prefix)
   {
      for (std::string line = server.readLine(); !line.empty(); line = server.readLine())
         if (line.rfind(prefix, 0) == 0)
            return line;
      return std::string();
   };
   for (int login = 1; login <= 2; ++login)
   {
      SCOPED_TRACE("login " + std::to_string(login));
      {
         Named<TestChatWindow> lobbyChat("GUI_L_LobbyChat");
         Con::evaluate(("$chat = ChatConnection::getInstance(); $chat.connect(\"127.0.0.1\", " +
                        port.substr(5) + "); $chat.login(\"Alice\", \"secret\");")
                           .c_str());
         waitWhileConnecting();
         ASSERT_TRUE(pumpUntil([] { return chat().getState() == ChatConnection::Available; }));
         EXPECT_EQ("LOGIN\tok\tAlice", reported("LOGIN\t"));
         ASSERT_TRUE(pumpUntil([&] { return !lobbyChat->channelListText.empty(); }))
            << "no channel tabs";
         EXPECT_EQ(0u, lobbyChat->channelListText.find("Channel list\n1. Friends\n"));
         chat().sendMessage(2, "hello again");
         advance(200);
         EXPECT_EQ("CHANNEL\t2\thello again", reported("CHANNEL\t"));
      }
      chat().logout();
      EXPECT_NE("", reported("COMMAND\t")) << "no log-out";
      EXPECT_EQ("CLOSED", reported("CLOSED"));
   }
}
