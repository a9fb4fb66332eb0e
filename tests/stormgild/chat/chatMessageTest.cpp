// The chat frames byte for byte: what the client writes for every message it
// sends, and what it reads from every frame the server sends, against frames
// written by hand from the protocol's description; every cut of a frame waits
// for the rest, and refused frames say why.
#include "chatTestSupport.h"

#include "../exceptionText.h"

#include "stormgild/chat/chatInbox.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/chatReader.h"
#include "stormgild/chat/messages/statusMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"

using namespace Thaumarchs::Chat;

namespace
{
// Joins the fields in a fixed order, so that a reader mixing up two of them shows: id 7, status 1,
// flags 2, roles 8 and race 3 give "7:Bob:1:2:8:3".
std::string describeUser(const User& user)
{
   return std::to_string(user.id) + ":" + user.name + ":" + std::to_string(user.status) + ":" +
          std::to_string(user.flags) + ":" + std::to_string(user.roles) + ":" +
          std::to_string(user.race);
}

// The set hands out its ids in ascending order, whatever their order in the frame: 9 then 4 reads
// "4,9".
std::string describeIds(const std::set<U32>& ids)
{
   std::string text;
   for (U32 id : ids)
      text += (text.empty() ? "" : ",") + std::to_string(id);
   return text;
}

// Tries the payload types in turn until one fits. Each text starts with a space because describe
// puts it straight after the status number; a status without a payload, such as 2, adds nothing.
std::string describePayload(const StatusMessage& status)
{
   if (auto* ok = status.payloadAs<LoginOkData>())
      return " avatar=" + ok->mAvatarName + " flags=" + std::to_string(ok->mFlagA) +
             std::to_string(ok->mFlagB) + std::to_string(ok->mFlagC) + std::to_string(ok->mFlagD);
   if (auto* list = status.payloadAs<UserListData>())
   {
      std::string text = " users=";
      for (const auto& user : list->mUsers)
         text += describeUser(*user) + ";";
      return text;
   }
   if (auto* user = status.payloadAs<UserStatusData>())
      return " user=" + describeUser(*user->mUser);
   if (auto* ids = status.payloadAs<UserIdList>())
      return " ids=" + describeIds(ids->mIds);
   if (auto* update = status.payloadAs<UserIdListUpdate>())
      return " op=" + std::to_string(update->mOperation) + " id=" + std::to_string(update->mUserId);
   if (auto* list = status.payloadAs<ChannelListData>())
   {
      std::string text = " channels=";
      for (const auto& [id, channel] : list->mChannels)
         text += std::to_string(id) + ":" + channel.name + ";";
      return text;
   }
   if (auto* join = status.payloadAs<JoinData>())
      return " join=" + std::to_string(join->mChannelId) + ":" + join->mName;
   if (auto* leave = status.payloadAs<LeaveData>())
      return " leave=" + std::to_string(leave->mChannelId);
   if (auto* members = status.payloadAs<ChannelUserListData>())
      return " members " + std::to_string(members->mChannelId) + "=" +
             describeIds(members->mMembers);
   if (auto* change = status.payloadAs<ChannelUserStatusData>())
      return " member " + std::to_string(change->mChannelId) + ":" +
             std::to_string(change->mUserId) + ":" + std::to_string(change->mJoined);
   // A payload that no branch above knows shows as " ?", so it cannot pass for a status without
   // one.
   return status.mPayload ? " ?" : "";
}

// The casts are unchecked: getType alone decides which class the message is taken for. A type
// without a case here reads "?". No branch gives an empty text, which lets readOne use "" for a
// frame that is still waiting.
std::string describe(const ChatMessage& message)
{
   switch (message.getType())
   {
   case StatusMessageType:
   {
      auto& status = static_cast<const StatusMessage&>(message);
      return "status " + std::to_string(status.mKind) + describePayload(status);
   }
   case ChannelMessageType:
   {
      auto& channel = static_cast<const ChannelMessage&>(message);
      return "channel " + std::to_string(channel.mChannelId) + " " + channel.mText + " from " +
             channel.mSenderName;
   }
   case PrivateMessageType:
   {
      auto& tell = static_cast<const PrivateMessage&>(message);
      return "private " + tell.mName + " " + tell.mText;
   }
   case AnnouncementType:
      return "announcement " + static_cast<const Announcement&>(message).mText;
   case SystemMessageType:
      return "system " + static_cast<const SystemMessage&>(message).mText;
   case LoginChallengeType:
      return "challenge " + hexOf(static_cast<const LoginChallenge&>(message).mChallenge);
   default:
      return "?";
   }
}

// Reads one frame through an inbox; "" when it waited for more bytes.
std::string readOne(const Bytes& bytes, bool* consumedAll = nullptr)
{
   // A new inbox for each call, so bytes of an earlier cut cannot complete a later one.
   ChatInbox inbox;
   inbox.append(bytes.data(), bytes.size());
   std::unique_ptr<ChatMessage> message = inbox.next();
   // Asked after the single next(): bytes still held then mean that the reader stopped before the
   // frame's end.
   if (consumedAll)
      *consumedAll = !inbox.holdsPartialFrame();
   return message ? describe(*message) : "";
}
} // namespace

TEST(ChatFrames, ClientMessagesAreWrittenByteForByte)
{
   // The digest counts up from 0 to 31, so a byte lost or out of place shows in the hex text.
   Bytes digest(32);
   for (U8 i = 0; i < 32; ++i)
      digest[i] = i;
   // Each frame starts with a 16-bit size, the 16-bit version 5 and a one-byte type, high bytes
   // first. The size is mostly 6 plus the body's bytes: the join has a body of 12 and declares 18
   // (00 12). Three kinds differ: the own status declares 10 for 8 bytes, the channel message 14
   // for 6, the challenge response 6 for 40. The text with a zero byte is built with its length,
   // 5, since the literal alone would end at the zero.
   struct
   {
      const char* name;
      Bytes frame;
      std::string expected;
   } cases[] = {
       {"log-in", frameOf(LoginMessage()), "00 06 00 05 01"},
       {"own status AFK", frameOf(StatusMessage(std::make_unique<UserStatusData>(9, 1))),
        "00 0A 00 05 02 00 04 00 09 00 00 00 01"},
       {"channel message", frameOf(ChannelMessage(2, "hi")), "00 0E 00 05 03 00 02 00 02 68 69"},
       {"text cut at its zero byte", frameOf(ChannelMessage(1, std::string("ab\0cd", 5))),
        "00 0E 00 05 03 00 01 00 02 61 62"},
       {"private message", frameOf(PrivateMessage("Bob", "yo")),
        "00 0F 00 05 04 00 03 42 6F 62 00 02 79 6F"},
       {"log-out", frameOf(CommandMessage()), "00 0A 00 05 05 00 01 00 00"},
       {"join", frameOf(CommandMessage(4, {"Zone 3"})),
        "00 12 00 05 05 00 04 00 01 00 06 5A 6F 6E 65 20 33"},
       {"ignore without a name", frameOf(CommandMessage(2, {})), "00 0A 00 05 05 00 02 00 00"},
       {"mute", frameOf(AdminCommand(4, {7, 600000})),
        "00 12 00 05 06 00 04 00 02 00 00 00 07 00 09 27 C0"},
       {"unmute", frameOf(AdminCommand(5, {7})), "00 0E 00 05 06 00 05 00 01 00 00 00 07"},
       {"announcement", frameOf(Announcement("Hi!")), "00 0B 00 05 07 00 03 48 69 21"},
       {"challenge response", frameOf(LoginChallengeResponse("Al", digest)),
        "00 06 00 05 0A 00 02 41 6C 00 00 00 20 " + hexOf(digest)},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, hexOf(c.frame)) << c.name;

   // The declared size is kept modulo 65,536; a text too long for a string is refused.
   Bytes big = frameOf(Announcement(std::string(65530, 'x')));
   // 6 + 2 length bytes + 65,530 letters make 65,538, which leaves 2 after the wrap. The text's
   // own length, FF FA, is still the full 65,530.
   EXPECT_EQ("00 02 00 05 07 FF FA", hexOf(Bytes(big.begin(), big.begin() + 7)));
   // 65,536 is the first length that a string's 16-bit length field cannot hold.
   EXPECT_EQ("String too long for a message: 65536 bytes",
             thrownText([] { frameOf(PrivateMessage("Bob", std::string(65536, 'x'))); }));
}

TEST(ChatFrames, ServerFramesAreReadWholeAndEveryCutWaitsForTheRest)
{
   // The four log-in flags are read only after a byte of exactly 1: the bytes 1 1 0 1 0 give
   // "1010", while a 2 gives "0000". A member has joined only when the byte is 1, so 7 reads as
   // left. Users keep the frame's order, but ids and channels come out sorted. A count of
   // 0x80000001 reads as an empty list and is not refused.
   struct
   {
      const char* name;
      Bytes frame;
      std::string expected;
   } cases[] = {
       {"login accepted with flags",
        statusFrame(1, Wire().str("Zed").u8(1).u8(1).u8(0).u8(1).u8(0)),
        "status 1 avatar=Zed flags=1010"},
       {"login accepted, flags byte not 1", statusFrame(1, Wire().str("Zed").u8(2)),
        "status 1 avatar=Zed flags=0000"},
       {"login refused", statusFrame(2), "status 2"},
       {"user list",
        statusFrame(3, Wire().u32(2).user(7, "Bob", 1, 2, 8, 3).user(9, "", 9, 0, 16, 2)),
        "status 3 users=7:Bob:1:2:8:3;9::9:0:16:2;"},
       {"user status", statusFrame(4, Wire().user(7, "Bob", 2)), "status 4 user=7:Bob:2:0:0:1"},
       {"ignore list", statusFrame(5, Wire().u32(2).u32(9).u32(4)), "status 5 ids=4,9"},
       {"channel list", statusFrame(6, Wire().u32(2).u32(2).str("Main").u32(1).str("Help")),
        "status 6 channels=1:Help;2:Main;"},
       {"join", statusFrame(7, Wire().u32(3).str("CV")), "status 7 join=3:CV"},
       {"leave", statusFrame(8, Wire().u32(3)), "status 8 leave=3"},
       {"members", statusFrame(9, Wire().u32(2).u32(2).u32(5).u32(1)), "status 9 members 2=1,5"},
       {"member joined", statusFrame(10, Wire().u32(2).u32(5).u8(1)), "status 10 member 2:5:1"},
       {"member left", statusFrame(10, Wire().u32(2).u32(5).u8(7)), "status 10 member 2:5:0"},
       {"friend list", statusFrame(11, Wire().u32(1).u32(5)), "status 11 ids=5"},
       {"friend removed", statusFrame(12, Wire().u8(1).u32(5)), "status 12 op=1 id=5"},
       {"unknown kind", statusFrame(13), "status 13"},
       {"empty lists", statusFrame(3, Wire().u32(0)), "status 3 users="},
       {"count with the top bit", statusFrame(6, Wire().u32(0x80000001)), "status 6 channels="},
       {"channel message", serverFrame(3, Wire().u16(2).str("hey").str("Bob")),
        "channel 2 hey from Bob"},
       {"empty text", serverFrame(3, Wire().u16(1).str("").str("Bob")), "channel 1  from Bob"},
       {"private message", serverFrame(4, Wire().str("Bob").str("psst")), "private Bob psst"},
       {"announcement", serverFrame(7, Wire().str("Restart")), "announcement Restart"},
       {"system message", serverFrame(8, Wire().str("Muted")), "system Muted"},
       {"challenge", serverFrame(9, Wire().u32(2).u8(0x01).u8(0xAB)), "challenge 01 AB"},
       {"empty challenge", serverFrame(9, Wire().u32(0)), "challenge "},
   };
   for (const auto& c : cases)
   {
      bool consumedAll = false;
      EXPECT_EQ(c.expected, readOne(c.frame, &consumedAll)) << c.name;
      EXPECT_TRUE(consumedAll) << c.name << ": the frame's bytes were not all read";
      // Goes from no bytes at all to all but the last one, since a TCP stream may be split
      // anywhere. An exception on a cut frame fails the test just as a message made from too few
      // bytes does.
      for (size_t cut = 0; cut < c.frame.size(); ++cut)
         EXPECT_EQ("", readOne(Bytes(c.frame.begin(), c.frame.begin() + cut)))
             << c.name << " cut after " << cut << " bytes";
   }
}

TEST(ChatFrames, RefusedFramesSayWhy)
{
   // One name cannot pass the frame limit, as a string holds at most 65,535 bytes, so many users
   // have to. 70 × 60,017 + 4 is 4,201,194 bytes, over the limit of 4,194,304; 69 records would
   // stay below it.
   Wire users;
   users.u32(70); // 70 records of 60,017 bytes: just over 4 MiB
   for (int i = 0; i < 70; ++i)
      users.user(U32(i), std::string(60000, 'n'));
   Bytes hugeUsers = statusFrame(3, users);
   // The challenge and list cases carry a count and nothing after it, so they must be refused on
   // the count alone; a reader that waited for the entries would throw nothing. 1025 is one above
   // the challenge limit, and 1,048,576 entries of even 4 bytes would fill the whole 4 MiB by
   // themselves.
   struct
   {
      const char* name;
      Bytes frame;
      const char* expected;
   } cases[] = {
       {"version 4", Wire().u16(0).u16(4).u8(2).bytes, "Incorrect protocol version."},
       {"type 1", serverFrame(1), "Unknown message type received."},
       {"type 5", serverFrame(5), "Unknown message type received."},
       {"type 6", serverFrame(6), "Unknown message type received."},
       {"type 10", serverFrame(10), "Unknown message type received."},
       {"type 0", serverFrame(0), "Unknown message type received."},
       {"challenge over its limit", serverFrame(9, Wire().u32(1025)),
        "Chat block of 1025 bytes exceeds the limit of 1024"},
       {"a list no frame can hold", statusFrame(3, Wire().u32(0x00100000)),
        "Chat list of 1048576 entries does not fit a frame"},
       {"a frame over the limit", hugeUsers, "Chat frame larger than 4194304 bytes"},
   };
   // What readOne returns does not matter here; only the text of the exception is compared.
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, thrownText([&] { readOne(c.frame); })) << c.name;
}

TEST(ChatFrames, FramesFollowEachOtherWithoutSeparators)
{
   ChatInbox inbox;
   Bytes two = concat({serverFrame(7, Wire().str("one")), serverFrame(8, Wire().str("two")),
                       serverFrame(7, Wire().str("thr"))});
   // Holds back the last two bytes, so the third frame ends after the "t" of "thr", though its
   // length field already promises three letters.
   inbox.append(two.data(), two.size() - 2);
   EXPECT_EQ("announcement one", describe(*inbox.next()));
   EXPECT_EQ("system two", describe(*inbox.next()));
   // A next() that finds too little must leave the partial frame in place, or the two bytes
   // appended below could not complete it.
   EXPECT_EQ(nullptr, inbox.next());
   EXPECT_TRUE(inbox.holdsPartialFrame());
   inbox.append(two.data() + two.size() - 2, 2);
   EXPECT_EQ("announcement thr", describe(*inbox.next()));
   EXPECT_FALSE(inbox.holdsPartialFrame());
}
