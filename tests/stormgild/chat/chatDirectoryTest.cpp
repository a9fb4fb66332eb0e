// What the chat knows of users and channels, fed frame by frame from a server
// end over loopback TCP: the user directory and its name keys, the lobby's
// online, friend and ignore rows, the channel filter of the online list, the
// unranked-attack button, the channel list and the notices about friends and
// convergence members; and the script methods that read them.
#include "chatTestSupport.h"

#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/utility/languageParser.h"

#include <chrono>
#include <functional>

using namespace Thaumarchs::Chat;

namespace
{
// A button aimed at one player.
class TestTargetButton : public SimObject, public UserTargetControl
{
public:
   std::string getTargetUserName() const override { return target; }
   void setTargetAvailable(bool isAvailable) override { available = isAvailable ? 1 : 0; }

   std::string target;
   int available = -1; // never told
};

class ChatDirectoryTest : public ChatSuite
{
protected:
   void SetUp() override
   {
      ChatSuite::SetUp();
      ASSERT_TRUE(
          Thaumarchs::LanguageParser::getInstance()->loadFile(THAUM_FIXTURES "/chat/chatPhrases.xml"));
      lobbyChat->selectedKey = "PM";
      logIn(peer);
   }
   void receive(std::initializer_list<Bytes> frames)
   {
      peer.send(concat(frames));
      advance(200);
   }
   std::string mainTab() { return chat().getChatTabs()->getTabText(MainTab); }
   // Runs the polls until done holds, for at most a minute of real time: what
   // the server sent may fill the client's socket several times over, and
   // after each poll the rest comes on once the client's system took it in.
   void pollUntil(const std::function<bool()>& done)
   {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!done() && std::chrono::steady_clock::now() < giveUp)
      {
         advance(200);
         peer.waitWhileInFlight();
      }
   }

   Named<TestChatWindow> lobbyChat{"GUI_L_LobbyChat"};
   Named<TestUserList> online{"GUI_L_OnlineList", std::make_unique<OnlineUserList>()};
   Named<TestUserList> friends{"GUI_L_FriendsList", std::make_unique<FriendUserList>()};
   Named<TestUserList> ignored{"GUI_L_IgnoreList", std::make_unique<IgnoreUserList>()};
   ChatPeer peer;
};

Bytes users(std::initializer_list<std::pair<U32, const char*>> list)
{
   Wire wire;
   wire.u32(U32(list.size()));
   for (const auto& [id, name] : list)
      wire.user(id, name);
   return statusFrame(3, wire);
}

Bytes userStatus(U32 id, const char* name, U16 status)
{
   return statusFrame(4, Wire().user(id, name, status));
}

Bytes ids(U16 kind, std::initializer_list<U32> list)
{
   Wire wire;
   wire.u32(U32(list.size()));
   for (U32 id : list)
      wire.u32(id);
   return statusFrame(kind, wire);
}
} // namespace

TEST_F(ChatDirectoryTest, NamesDifferingOnlyInCaseKeepTheFirstUnderTheName)
{
   receive({users({{2, "Bob"}, {3, "BOB"}, {1, "Alice"}})});
   ChatUserDirectory& directory = *chat().getUsers();
   EXPECT_EQ(2u, directory.findByName("bOb")->id);
   EXPECT_EQ("BOB", directory.findById(3)->name);
   EXPECT_EQ(3u, directory.getAllUsers().size());
   // The online list shows the users that hold a name key, in id order.
   EXPECT_EQ("Alice Bob", online->describe());

   // A second full list replaces the directory and the online rows.
   receive({users({{5, "Eve"}})});
   EXPECT_EQ(nullptr, chat().getUsers()->findByName("Bob"));
   EXPECT_EQ("Eve", online->describe());
}

TEST_F(ChatDirectoryTest, UserStatusesAddUpdateAndRemoveRows)
{
   receive({users({{1, "Alice"}, {2, "Bob"}, {3, "Carol"}}), ids(11, {2, 4}), ids(5, {3})});
   EXPECT_EQ("Bob", friends->describe());
   EXPECT_EQ("Carol", ignored->describe());
   std::shared_ptr<User> bob = chat().getUsers()->findByName("Bob");

   // A known user takes the received fields in place; every holder sees them.
   receive({userStatus(2, "BOB", 9)});
   EXPECT_EQ(bob, chat().getUsers()->findByName("bob"));
   EXPECT_EQ(9, bob->status);
   EXPECT_EQ("BOB", bob->name);

   // An unknown user coming online is added; a friend also to the friend rows.
   receive({userStatus(4, "Dave", 1)});
   EXPECT_EQ("Alice BOB Carol Dave", online->describe());
   EXPECT_EQ("BOB Dave", friends->describe());

   // Going offline removes the rows but keeps the friend and ignore sets.
   receive({userStatus(2, "Bob", 2), userStatus(3, "carol", 2), userStatus(9, "Nobody", 2)});
   EXPECT_EQ("Alice Dave", online->describe());
   EXPECT_EQ("Dave", friends->describe());
   EXPECT_EQ("", ignored->describe());
   EXPECT_EQ(nullptr, chat().getUsers()->findById(2));
   EXPECT_TRUE(chat().isFriend(2));
   EXPECT_TRUE(chat().isIgnored(3));
   EXPECT_EQ(nullptr, chat().getUsers()->findByName("Nobody"));

   // The ignore buttons change the set until the server's next list.
   chat().addIgnoredUser(4);
   chat().removeIgnoredUser(3);
   EXPECT_TRUE(chat().isIgnored(4));
   EXPECT_FALSE(chat().isIgnored(3));
   receive({ids(5, {1})});
   EXPECT_FALSE(chat().isIgnored(4));
   EXPECT_TRUE(chat().isIgnored(1));
}

// The directory holds at most MaxUsers users: a server listing more, or
// sending more users online, leaves the rest out until others have gone.
TEST_F(ChatDirectoryTest, AFullDirectoryLeavesFurtherUsersOutUntilOthersGoOffline)
{
   const U32 most = U32(ChatUserDirectory::MaxUsers);
   Wire wire;
   wire.u32(most + 3);
   for (U32 id = 1; id <= most + 3; id++)
      wire.user(id, ("u" + std::to_string(id)).c_str());
   ConsoleCapture capture;
   receive({statusFrame(3, wire)});
   // A long frame may take several polls to arrive.
   pollUntil([&] { return chat().getUsers() && chat().getUsers()->size() == most; });
   ASSERT_NE(nullptr, chat().getUsers());
   ChatUserDirectory& directory = *chat().getUsers();
   EXPECT_EQ(size_t(most), directory.size());
   EXPECT_NE(nullptr, directory.findById(most));
   EXPECT_EQ(nullptr, directory.findById(most + 1));
   EXPECT_EQ(nullptr, directory.findByName("u" + std::to_string(most + 3)));

   struct Case
   {
      U32 id;
      U16 status;
      size_t users;   // in the directory afterwards
      bool listed;    // whether the user is known afterwards
   } cases[] = {
       {most + 10, StatusOnline, most, false},   // full: left out
       {7, StatusAfk, most, true},               // a known user still changes
       {7, StatusOffline, most - 1, false},      // one leaves
       {most + 11, StatusOnline, most, true},    // so one more fits
       {most + 12, StatusOnline, most, false},   // and the next does not
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.id);
      const std::string name = "u" + std::to_string(c.id);
      receive({userStatus(c.id, name.c_str(), c.status)});
      EXPECT_EQ(c.users, chat().getUsers()->size());
      EXPECT_EQ(c.listed, chat().getUsers()->findById(c.id) != nullptr);
   }
   size_t warnings = 0;
   for (const std::string& line : capture.at(Con::Warning))
      warnings += line.find("users online") != std::string::npos ? 1 : 0;
   EXPECT_EQ(1u, warnings);
}

// Joins, channel members and friends arrive one message at a time: each
// stops at its bound however many the server sends.
TEST_F(ChatDirectoryTest, ChannelsMembersAndFriendsStopAtTheirBounds)
{
   receive({users({{1, "Alice"}}), statusFrame(6, Wire().u32(1).u32(2).str("Main"))});
   const U32 most = U32(ChatUserDirectory::MaxUsers);
   const U32 channels = U32(ChannelList::MaxChannels);
   Bytes flood;
   const auto add = [&flood](const Bytes& frame) { flood.insert(flood.end(), frame.begin(), frame.end()); };
   for (U32 id = 100; id < 100 + channels + 3; id++)
      add(statusFrame(7, Wire().u32(id).str("extra")));
   for (U32 id = 1000; id < 1000 + most + 3; id++)
   {
      add(statusFrame(10, Wire().u32(2).u32(id).u8(1)));
      add(statusFrame(12, Wire().u8(0).u32(id)));
   }
   // The last frame marks the end of the flood.
   add(userStatus(2, "Marker", 1));
   ConsoleCapture capture;
   peer.send(flood);
   pollUntil([] { return chat().getUsers()->findByName("Marker") != nullptr; });
   ASSERT_NE(nullptr, chat().getUsers()->findByName("Marker"));

   const ChannelList& list = chat().getChannels();
   EXPECT_EQ(size_t(channels), list.size());
   EXPECT_TRUE(list.has(2));
   EXPECT_FALSE(list.has(S32(100 + channels - 1)));
   EXPECT_EQ(size_t(most), list.findById(2).members.size());
   EXPECT_FALSE(list.findById(2).isMember(1000 + most));
   EXPECT_TRUE(chat().isFriend(1000 + most - 1));
   EXPECT_FALSE(chat().isFriend(1000 + most));
   EXPECT_EQ(4u, capture.at(Con::Warning).size());
   // A member who joins again while the channel is full stays a member.
   receive({statusFrame(10, Wire().u32(2).u32(1000).u8(1))});
   EXPECT_TRUE(chat().getChannels().findById(2).isMember(1000));

   // A channel already joined is joined again; one that left makes room.
   receive({statusFrame(7, Wire().u32(2).str("Lobby")), statusFrame(8, Wire().u32(100)),
            statusFrame(7, Wire().u32(500).str("Late"))});
   EXPECT_EQ("Lobby", chat().getChannels().findById(2).name);
   EXPECT_TRUE(chat().getChannels().has(500));
   EXPECT_EQ(size_t(channels), chat().getChannels().size());
}

TEST_F(ChatDirectoryTest, AnOnlineListPutOnScreenLaterFillsItselfAndTheFriendAndIgnoreRows)
{
   receive({users({{3, "Carol"}, {1, "Alice"}, {2, "Bob"}}), ids(11, {2}), ids(5, {3})});
   Named<TestUserList> later("GUI_L_OnlineWindowList", std::make_unique<OnlineUserList>());
   friends->getUserRows().clear();
   ignored->getUserRows().clear();
   static_cast<OnlineUserList&>(later->getUserRows()).fillFromDirectory();
   EXPECT_EQ("Alice Bob Carol", later->describe());
   EXPECT_EQ("Bob", friends->describe());
   EXPECT_EQ("Carol", ignored->describe());
}

TEST_F(ChatDirectoryTest, FriendChangesMoveRowsFromTheOnlineList)
{
   receive({users({{1, "Alice"}, {2, "Bob"}})});
   receive({statusFrame(12, Wire().u8(0).u32(2)), statusFrame(12, Wire().u8(0).u32(7))});
   EXPECT_EQ("Bob", friends->describe());
   EXPECT_TRUE(chat().isFriend(7)) << "a friend who is not online is still a friend";
   receive({statusFrame(12, Wire().u8(1).u32(2)), statusFrame(12, Wire().u8(5).u32(1))});
   EXPECT_EQ("", friends->describe());
   EXPECT_FALSE(chat().isFriend(2));
   EXPECT_FALSE(chat().isFriend(1));
}

TEST_F(ChatDirectoryTest, TheUnrankedAttackButtonFollowsItsTarget)
{
   Named<TestTargetButton> button("GUI_L_UnrankedAttackButton");
   button->target = "Bob";
   receive({users({{2, "Bob"}, {3, "bobby"}})});
   receive({userStatus(3, "bobby", 1)});
   EXPECT_EQ(-1, button->available) << "another player's status";
   receive({userStatus(2, "bob", 3)});
   EXPECT_EQ(-1, button->available) << "the name compares exactly, after the update";
   receive({userStatus(2, "Bob", 3)});
   EXPECT_EQ(0, button->available);
   receive({userStatus(2, "Bob", 1)});
   EXPECT_EQ(1, button->available);
}

TEST_F(ChatDirectoryTest, TheOnlineListShowsTheMembersOfTheSelectedChannel)
{
   receive({users({{1, "Alice"}, {2, "Bob"}, {3, "Carol"}}),
            statusFrame(6, Wire().u32(2).u32(1).str("Friends").u32(2).str("Main"))});
   lobbyChat->selectedKey = "2";
   receive({statusFrame(9, Wire().u32(2).u32(2).u32(1).u32(3))});
   EXPECT_EQ("Alice (Bob) Carol", online->describe());

   // A user added while channel 2 is shown is filtered for it at once.
   receive({userStatus(4, "Dave", 1)});
   EXPECT_EQ("Alice (Bob) Carol (Dave)", online->describe());
   receive({statusFrame(10, Wire().u32(2).u32(4).u8(1)), statusFrame(10, Wire().u32(2).u32(1).u8(0))});
   EXPECT_EQ("(Alice) (Bob) Carol Dave", online->describe());

   // Changes of another channel, or of one the client lacks, leave the rows.
   receive({statusFrame(9, Wire().u32(1).u32(2).u32(1).u32(2)),
            statusFrame(9, Wire().u32(8).u32(1).u32(2)),
            statusFrame(10, Wire().u32(8).u32(2).u8(1))});
   EXPECT_EQ("(Alice) (Bob) Carol Dave", online->describe());
   EXPECT_FALSE(chat().getChannels().has(8));

   lobbyChat->selectedKey = "PM";
   findOnlineList()->filterByCurrentTab();
   EXPECT_EQ("Alice Bob Carol Dave", online->describe());
   lobbyChat->selectedKey = "1";
   findOnlineList()->filterByCurrentTab();
   EXPECT_EQ("Alice Bob (Carol) (Dave)", online->describe());

   // A whole user list arriving while channel 1's tab is shown is filtered
   // for it as a whole.
   receive({users({{4, "Dave"}, {2, "Bob"}, {5, "Eve"}, {1, "Alice"}})});
   EXPECT_EQ("Alice Bob (Dave) (Eve)", online->describe());
}

TEST_F(ChatDirectoryTest, JoinsAndLeavesKeepTheChannelList)
{
   receive({statusFrame(6, Wire().u32(2).u32(2).str("Main").u32(1).str("Help")),
            statusFrame(9, Wire().u32(2).u32(1).u32(5))});
   receive({statusFrame(7, Wire().u32(2).str("Lobby")), statusFrame(8, Wire().u32(1)),
            statusFrame(8, Wire().u32(9))});
   EXPECT_EQ("Channel list\n2. Lobby\n", chat().getChannels().getListText());
   EXPECT_TRUE(chat().getChannels().findById(2).members.empty());
   EXPECT_EQ(-1, chat().getChannels().findByName("lobby").id);
   EXPECT_EQ(2, chat().getChannels().findByName("Lobby").id);
   receive({statusFrame(8, Wire().u32(2))});
   EXPECT_EQ("Channel list\nNot a member of any channels.", chat().getChannels().getListText());
}

TEST_F(ChatDirectoryTest, FirstJoinCountsFriendsAndConvergenceMembersOnce)
{
   struct
   {
      const char* name;
      std::initializer_list<U32> friendIds;
      std::initializer_list<U32> convergence;
      std::string notices;
   } cases[] = {
       {"alone", {}, {1}, "No friends online"},
       {"three friends, two others in the convergence", {2, 3, 4}, {1, 3, 5},
        "3 friends online|2 convergence members online"},
   };
   for (const auto& c : cases)
   {
      chat().deleteObject();
      ChatPeer fresh;
      logIn(fresh);
      fresh.send(concat({users({{1, "Alice"}, {2, "Bob"}, {3, "Carol"}, {4, "Dave"}, {5, "Eve"}}),
                         ids(11, c.friendIds),
                         statusFrame(6, Wire().u32(1).u32(3).str("Convergence")),
                         statusFrame(9, Wire().u32(3).u32(U32(c.convergence.size())))}));
      Wire members;
      for (U32 id : c.convergence)
         members.u32(id);
      fresh.send(members.bytes);
      fresh.send(concat({statusFrame(7, Wire().u32(2).str("Main")),
                         statusFrame(7, Wire().u32(4).str("Zone 1"))}));
      advance(200);
      std::string notices;
      for (size_t at = 0; (at = mainTab().find("<color:beee60>", at)) != std::string::npos;)
      {
         at += 14;
         notices += (notices.empty() ? "" : "|") + mainTab().substr(at, mainTab().find('<', at) - at);
      }
      EXPECT_EQ(c.notices, notices) << c.name;
      EXPECT_EQ("Channel list\n2. Main\n3. Convergence\n", lobbyChat->channelListText)
          << c.name << ": the tabs come from the first join only";
   }
}

TEST_F(ChatDirectoryTest, LoginsAreAnnouncedForFriendsInChannelOneAndOthersInTheConvergence)
{
   receive({users({{1, "Alice"}, {2, "Bob"}, {3, "<spop>Carol"}}), ids(11, {2})});
   struct
   {
      const char* name;
      std::initializer_list<std::pair<U32, const char*>> channels;
      U32 channel;
      U32 user;
      U8 joined;
      std::string notice;
   } cases[] = {
       {"friend in channel 1", {{1, "F"}, {2, "M"}}, 1, 2, 1, "Bob logged in"},
       {"friend leaves channel 1", {{1, "F"}, {2, "M"}}, 1, 2, 0, "Bob logged out"},
       {"non-friend in channel 1", {{1, "F"}, {2, "M"}}, 1, 3, 1, ""},
       {"friend in channel 2", {{1, "F"}, {2, "M"}}, 2, 2, 1, ""},
       {"non-friend in 3, four channels", {{1, "F"}, {2, "M"}, {3, "C"}, {4, "Z"}}, 3, 3, 1,
        "\xE2\x80\xB9spop>Carol logged in"},
       {"non-friend in 3, three channels", {{1, "F"}, {2, "M"}, {3, "C"}}, 3, 3, 1, ""},
       {"non-friend in 4, three channels", {{1, "F"}, {2, "M"}, {4, "Z"}}, 4, 3, 1,
        "\xE2\x80\xB9spop>Carol logged in"},
       {"friend in 4, three channels", {{1, "F"}, {2, "M"}, {4, "Z"}}, 4, 2, 1, ""},
       {"unknown user", {{1, "F"}, {2, "M"}, {4, "Z"}}, 4, 9, 1, ""},
   };
   for (const auto& c : cases)
   {
      Wire list;
      list.u32(U32(c.channels.size()));
      for (const auto& [id, name] : c.channels)
         list.u32(id).str(name);
      receive({statusFrame(6, list)});
      std::string before = mainTab();
      receive({statusFrame(10, Wire().u32(c.channel).u32(c.user).u8(c.joined))});
      std::string expected =
          c.notice.empty() ? "" : "<spush><color:beee60>" + c.notice + "<spop>\n";
      EXPECT_EQ(expected, mainTab().substr(before.size())) << c.name;
      EXPECT_EQ(c.joined != 0, chat().getChannels().findById(S32(c.channel)).isMember(c.user))
          << c.name;
   }
}

TEST_F(ChatDirectoryTest, ScriptsReadTheChannelsAndUsers)
{
   receive({users({{1, "Alice"}, {2, "Bob"}}),
            statusFrame(6, Wire().u32(2).u32(2).str("Main").u32(4).str("Zone 1"))});
   Con::setVariable("$chatCalls", "");
   Con::evaluate("$c = ChatConnection::getInstance();"
                 "$r = $c.inChannel(\"Main\") @ $c.inChannel(\"main\") @ \"|\" @ $c.listChannels()"
                 " @ \"|\" @ $c.getPlayerName() @ \"|\" @ $c.getLastTell();"
                 "$c.initChannelNames();");
   EXPECT_STREQ("10|Channel list\n2. Main\n4. Zone 1\n|Alice|", Con::getVariable("$r"));
   EXPECT_EQ(S32(chat().getId()), std::atoi(Con::getVariable("$c")));
   EXPECT_EQ("onChannelName(2,Main);onChannelName(4,Zone 1);", calls());

   // muteUser needs the right to mute, given with the login.
   // What the client sends next comes first: the mute went nowhere.
   Con::evaluate("$c.muteUser(\"bob\", 10);");
   chat().sendMessage(2, "next");
   EXPECT_EQ(frameHex(ChannelMessage(2, "next")),
             peer.receivedHex(frameHex(ChannelMessage(2, "next"))));
}

TEST_F(ChatDirectoryTest, ModeratorsMuteByNameFromScripts)
{
   chat().deleteObject();
   ChatPeer moderated;
   logIn(moderated, {0, 1, 0, 0});
   moderated.send(users({{1, "Alice"}, {2, "Bob"}}));
   advance(200);
   Con::evaluate("ChatConnection::getInstance().muteUser(\"bob\", 2);"
                 "ChatConnection::getInstance().muteUser(\"nobody\", 2);");
   EXPECT_EQ(frameHex(AdminCommand(4, {2, 120000})),
             moderated.receivedHex(frameHex(AdminCommand(4, {2, 120000}))));
}
