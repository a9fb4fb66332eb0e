// The slash commands: what each line returns, which command text it leaves
// for the scripts, which command message it prepares and what it sends at
// once, with a logged-in connection that may mute and announce.
#include "chatTestSupport.h"

#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"

using namespace Thaumarchs::Chat;

namespace
{
// Every test starts with Alice logged in and four users known by id and name. The order in SetUp
// matters: the base clears the callback record first, so the login's own callback stays in it, and
// the user list can only follow the login.
class CommandParserTest : public ChatSuite
{
protected:
   void SetUp() override
   {
      ChatSuite::SetUp();
      logIn(peer, {1, 0, 0, 0});
      // Ids 1 to 4 are what the admin commands and member lists below refer to. "Dave Smith" tests
      // names with a blank, and Eve is already muted.
      peer.send(statusFrame(3, Wire()
                                   .u32(4)
                                   .user(1, "Alice")
                                   .user(2, "Bob")
                                   .user(3, "Dave Smith")
                                   .user(4, "Eve", 1, User::MutedFlag)));
      // send returned with the bytes in the client's socket, but only a poll in simulation time
      // reads them.
      advance(200);
   }

   // A member, so that it listens before SetUp connects and outlives the connection, which
   // TearDown deletes.
   ChatPeer peer;
};
} // namespace

TEST_F(CommandParserTest, EachLineDoesWhatItsCommandSays)
{
   const std::string none;
   // Each row gives a line, whether it counts as a command, the text left for scripts, the
   // prepared frame and the bytes sent at once. Mute times are minutes sent as milliseconds: 10
   // becomes 600000, -5 is raised to 0 and 99999999999 is capped at 0x7FFFFFFF. Muting Eve again
   // or unmuting Bob sends nothing, as neither would change. "/t Dave Smith hi there" splits after
   // the full known name, not after its first word.
   struct
   {
      const char* line;
      bool command;
      const char* text;
      std::string pending;
      std::string sent;
   } cases[] = {
       {"hello there", false, "", none, none},
       {" /ignore Bob", false, "", none, none},
       {"/IGNORE Bob", true, "", frameHex(CommandMessage(2, {"Bob"})), none},
       {"/ignore", true, "", frameHex(CommandMessage(2, {})), none},
       {"/ignore alice", true, "", none, none},
       {"/ignore Alice", true, "", frameHex(CommandMessage(2, {"Alice"})), none},
       {"/addfriend", true, "", none, none},
       {"/addfriend Bob", true, "", frameHex(CommandMessage(5, {"Bob"})), none},
       {"/addfriend alice", true, "", none, none},
       {"/removefriend Dave Smith", true, "", frameHex(CommandMessage(6, {"Dave Smith"})), none},
       {"/t Dave Smith hi there", true, "", none,
        frameHex(PrivateMessage("Dave Smith", "hi there"))},
       {"/tell bob hi", true, "", none, frameHex(PrivateMessage("bob", "hi"))},
       {"/tell Bob", true, "", none, frameHex(PrivateMessage("Bob", ""))},
       {"/tell alice hi", true, "", none, none},
       {"/tell  Bob hi", true, "", none, none},
       {"/tell Nobody hi", true, "", none, none},
       {"/mute Bob 10", true, "", none, frameHex(AdminCommand(4, {2, 600000}))},
       {"/mute Bob -5", true, "", none, frameHex(AdminCommand(4, {2, 0}))},
       {"/mute Bob 99999999999", true, "", none, frameHex(AdminCommand(4, {2, 0x7FFFFFFF}))},
       {"/mute Bob", true, "", none, none},
       {"/mute Eve 10", true, "", none, none},
       {"/unmute Eve", true, "", none, frameHex(AdminCommand(5, {4}))},
       {"/unmute Bob", true, "", none, none},
       {"/ann Server restarts", true, "", none, frameHex(Announcement("Server restarts"))},
       {"/ann", true, "", none, none},
       {"/help", true, "HELP", none, none},
       {"/Help Mute me", true, "HELP Mute", none, none},
       {"/r", true, "REPLY", none, none},
       {"/reply to you", true, "REPLY", none, none},
       {"/channels", true, "CHANNELS", none, none},
       {"/2 hello all", true, "CHANNELMSG 2 hello all", none, none},
       {"/2", true, "", none, none},
       {"/2 ", true, "", none, none},
       {"/0 text", true, "", none, none},
       {"/x text", true, "", none, none},
   };
   CommandParser& parser = *CommandParser::getInstance();
   // One parser serves all rows, so they also show that a line drops what the one before it left:
   // "/t" follows "/removefriend" and has nothing pending.
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.command, parser.parseString(c.line)) << c.line;
      EXPECT_EQ(c.text, parser.getCommand()) << c.line;
      EXPECT_EQ(c.pending, parser.getPending() ? frameHex(*parser.getPending()) : none) << c.line;
      // Reading drains the socket, so a row sees its own bytes. An empty expectation does not
      // wait; a stray frame that arrives late fails a later row instead.
      EXPECT_EQ(c.sent, peer.receivedHex(c.sent)) << c.line;
   }
   // The first entry comes from SetUp's login. Only the three tells that were sent add one; the
   // refused ones raise no callback.
   EXPECT_EQ("onLogin(,);onPrivateMessageSent(Dave Smith,hi there);onPrivateMessageSent(bob,hi);"
             "onPrivateMessageSent(Bob,);",
             calls());
}

TEST_F(CommandParserTest, ScriptsParseAndSendThePreparedCommand)
{
   Con::evaluate("$parser = CommandParser::getInstance();"
                 "$wasCommand = $parser.parseString(\"/addfriend Dave Smith\");"
                 "$text = $parser.getCommand();"
                 "ChatConnection::getInstance().sendCommand($parser);");
   EXPECT_STREQ("1", Con::getVariable("$wasCommand"));
   // The expected text is passed in as well because its length tells the peer how many bytes to
   // wait for.
   EXPECT_EQ(frameHex(CommandMessage(5, {"Dave Smith"})),
             peer.receivedHex(frameHex(CommandMessage(5, {"Dave Smith"}))));
   EXPECT_EQ(nullptr, CommandParser::getInstance()->getPending()) << "the command was taken";
   Con::evaluate("$parser.parseString(\"/help\"); $text = $parser.getCommand();");
   EXPECT_STREQ("HELP", Con::getVariable("$text"));
}

TEST_F(CommandParserTest, DumpsWriteFriendsAndChannelMembersToTheMainTab)
{
   // These frames carry user ids only, so the names come from SetUp's list. Channel 2 gets users 2
   // and 3, channel 1 gets none, and friend 99 is unknown and left out of the dump.
   peer.send(concat({statusFrame(6, Wire().u32(2).u32(1).str("Friends").u32(2).str("Main")),
                     statusFrame(9, Wire().u32(2).u32(2).u32(2).u32(3)),
                     statusFrame(11, Wire().u32(2).u32(4).u32(99))}));
   advance(200);
   CommandParser& parser = *CommandParser::getInstance();
   EXPECT_TRUE(parser.parseString("/dumpfriends"));
   EXPECT_TRUE(parser.parseString("/dumpusers"));
   EXPECT_EQ("Eve\n\nFriends (0): \nMain (2): Bob, Dave Smith\n",
             chat().getChatTabs()->getTabText(MainTab));
}

// Needs no console or connection, hence no fixture. Quotes do not group words: they stay part of
// the pieces.
TEST(SplitWords, BlanksAndTabsSeparateAndEmptyPiecesCountButATrailingOne)
{
   struct
   {
      const char* text;
      std::vector<std::string> words;
   } cases[] = {
       {"", {}},          {"a b", {"a", "b"}},      {"a\tb ", {"a", "b"}},
       {" a", {"", "a"}}, {"a  b", {"a", "", "b"}}, {"\"a b\"", {"\"a", "b\""}},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.words, splitWords(c.text)) << c.text;
}
