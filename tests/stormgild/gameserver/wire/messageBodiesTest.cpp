// The catalogue's receive factory and the message bodies of the login,
// relay and account messages and the records inside them, against bytes
// written by hand from their layouts, received through a real socket.
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/wire/messageCatalogue.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/coupling/relayMessages.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/languageParser.h"

#include "../../../core/consoleCapture.h"
#include "../../../fileTestSupport.h"
#include "../socketPair.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;
using Bytes = std::vector<U8>;

namespace
{
// The header is seven bytes: the magic 0x0021, the type, then the body length with its high byte
// first. A 300-byte body therefore gets the length bytes 00 00 01 2C, each cast to U8 keeping only
// the low eight bits of the shifted value.
Bytes frame(U8 type, const Bytes& body)
{
   U32 n = U32(body.size());
   Bytes bytes = {0x00, 0x21, type, U8(n >> 24), U8(n >> 16), U8(n >> 8), U8(n)};
   bytes.insert(bytes.end(), body.begin(), body.end());
   return bytes;
}

// Each part is a Bytes of its own, so a nested brace such as {1} stands for the single byte 1, not
// for a length or a count.
Bytes concat(std::initializer_list<Bytes> parts)
{
   Bytes all;
   for (const Bytes& part : parts)
      all.insert(all.end(), part.begin(), part.end());
   return all;
}

// Builds a wire string: a two-byte count, high byte first, then the characters without a
// terminator. "Full" becomes 00 04 46 75 6C 6C and an empty string is just 00 00. The value must
// stay within 65535 characters, or the count would lose its upper bits.
Bytes text(const std::string& value)
{
   Bytes bytes = {U8(value.size() >> 8), U8(value.size())};
   for (char c : value)
      bytes.push_back(U8(c));
   return bytes;
}

// The message the factory makes of one frame, which it must read whole (the
// receiver warns about bytes left unread).
template <class T>
std::unique_ptr<T> receive(U8 type, const Bytes& body)
{
   SocketPair pair;
   pair.feed(frame(type, body));
   // Capturing starts only after the bytes are fed and ends with this function, so the warnings
   // counted are those of this one receive.
   ConsoleCapture capture;
   std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(pair.client.get());
   EXPECT_EQ(0u, capture.warnings().size()) << "body bytes left unread";
   // A missing message or one of another class leaves typed null. The failure is recorded without
   // stopping, since a fatal assertion cannot be used in a function that returns a value, so
   // callers may get null back.
   auto* typed = dynamic_cast<T*>(message.get());
   EXPECT_NE(nullptr, typed);
   // typed points at the same object, so message has to give up ownership before the new pointer
   // takes it; otherwise both would delete it.
   message.release();
   return std::unique_ptr<T>(typed);
}

// Reads body into message as the receiver would; false when it overran.
bool unpackBody(NetworkMessage& message, const Bytes& body)
{
   SocketPair pair;
   pair.feed(body);
   NetworkStream stream(pair.client.get());
   // No header was fed, so the body length is handed to the stream directly. It sets the limit
   // that the reads in unpack are held to.
   stream.readFrameBody(U32(body.size()));
   try
   {
      message.unpack(stream);
   }
   catch (const Exception&)
   {
      return false;
   }
   // Leftover bytes count as failure too: true means that unpack consumed the body exactly.
   return stream.getFrameRemaining() == 0;
}

// Yields the body alone, without the seven header bytes, because pack writes into a plain buffer
// and nothing is sent.
Bytes packed(const NetworkMessage& message)
{
   BufferStream body;
   message.pack(body);
   return body.bytes();
}
} // namespace

// The factory makes exactly the received types whose classes exist; only
// the catalogue's received types can ever have one.
TEST(MessageCatalogue, FactoryKnowsTheReceivedTypesBuiltHere)
{
   const U8 built[] = {2, 3, 8, 9, 10, 11, 12, 13, 14, 16, 28, 35, 38};
   // The counter is wider than U8 because a U8 would wrap from 255 to 0 and the loop would never
   // end. The condition reads as an implication: a type that has a maker must also be a received
   // type.
   for (U32 type = 0; type < 256; ++type)
      EXPECT_TRUE(!NetworkMessage::getMaker(U8(type)) || isReceivedMessageType(U8(type))) << type;
   for (U8 type : built)
   {
      // Stops the test on a null maker, which the next line would otherwise call.
      ASSERT_NE(nullptr, NetworkMessage::getMaker(type)) << S32(type);
      EXPECT_EQ(U32(type), NetworkMessage::getMaker(type)()->getType());
   }
   // The remaining checks are single samples: 31 has a name and 32 has none, while 1 is not a
   // received type and 45 is.
   EXPECT_STREQ("FirewallCheckFeedback", getMessageTypeName(31));
   EXPECT_EQ(nullptr, getMessageTypeName(32));
   EXPECT_FALSE(isReceivedMessageType(1));
   EXPECT_TRUE(isReceivedMessageType(45));
}

TEST(MessageCatalogue, UnknownTypeFromTheServerYieldsNothing)
{
   SocketPair pair;
   pair.feed(frame(1, {0xAA}));
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, NetworkMessage::receive(pair.client.get()));
   // Comparing the whole list fixes both the text and the number of errors: an unknown type is
   // logged once and yields null instead of throwing.
   EXPECT_EQ(std::vector<std::string>{"NetworkMessage:receive(): Unknown message type 1"},
             capture.errors());
}

// Each optional code follows only a presence byte of exactly 1.
TEST(LoginMessages, LoginResponsePresenceBytes)
{
   // In {1, 7, 0} the first code is present with value 7 and the second is absent. In {2, 0} the 2
   // does not count as present, so the 0 is the second presence byte; taking 2 as present would
   // swallow that 0 as a code and shift everything behind it.
   const struct
   {
      Bytes codes;
      U8 patria, customization;
   } cases[] = {
      {{0, 0}, 0, 0},
      {{1, 7, 0}, 7, 0},
      {{0, 1, 9}, 0, 9},
      {{1, 7, 1, 9}, 7, 9},
      {{2, 0}, 0, 0},
   };
   for (const auto& c : cases)
   {
      // The codes sit in the middle of the body, so a code read wrongly also spoils "Amber" and
      // the two numbers after it.
      Bytes body = concat({{0, 0, 0, 11}, text("Full"), {1}, {0, 0, 0, 5}, c.codes, text("Amber"),
                           {0, 0, 0, 3}, {0, 0, 0, 10}});
      auto response = receive<LoginResponseMessage>(2, body);
      ASSERT_NE(nullptr, response);
      EXPECT_EQ(11u, response->result);
      EXPECT_EQ("Full", response->text);
      EXPECT_TRUE(response->getCustomizationFlag());
      EXPECT_EQ(5u, response->requiredQuest);
      EXPECT_EQ(c.patria, response->patriaCreationCode);
      EXPECT_EQ(c.customization, response->customizationCode);
      EXPECT_EQ("Amber", response->secondText);
      EXPECT_EQ(3u, response->queuePosition);
      EXPECT_EQ(10u, response->waitingValue);
   }
}

TEST(LoginMessages, ClientBodies)
{
   UnitCustomizeData hero;
   hero.patternIndex = 2;
   hero.headIndex = 1;
   hero.baseValue = 7;
   hero.variationIndex = 3;
   hero.imageNames = {"cape"}; // never sent by the client
   // Four u32 values in the order pattern, head, base value, variation. They all differ, so two
   // swapped fields cannot go unnoticed.
   const Bytes heroBytes = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 3};
   // The leading 1 announces the customization record. The hero's name has a presence byte of its
   // own: an empty name is sent as a single 0, without a string count.
   EXPECT_EQ(concat({{1}, heroBytes, {0}}), packed(CustomizeMessage(hero, "")));
   EXPECT_EQ(concat({{1}, heroBytes, {1}, text("Vexa")}), packed(CustomizeMessage(hero, "Vexa")));
   EXPECT_EQ(concat({text("ada"), text("pw")}), packed(LeaveQueueMessage("ada", "pw")));
   // Here an empty text is still written, as its two-byte zero count, unlike the name in
   // CustomizeMessage.
   EXPECT_EQ(concat({{1}, text("")}), packed(SingleSignOnMessage(true, "")));
   EXPECT_EQ((Bytes{0, 0, 0, 4}), packed(FirewallCheckFeedbackMessage(4)));
   EXPECT_EQ((Bytes{}), packed(FirewallCheckMessage()));
   EXPECT_EQ((Bytes{}), packed(PingMessage()));
   EXPECT_EQ((Bytes{0, 0, 1, 0}), packed(PlayerInfoRequestMessage(256)));
   // The constructor decides the type: without an argument the request is type 4 with an empty
   // body, with a number it is type 5 and carries that number as four bytes.
   EXPECT_EQ(4u, MatchRequestMessage().getType());
   EXPECT_EQ((Bytes{}), packed(MatchRequestMessage()));
   EXPECT_EQ(5u, MatchRequestMessage(0x01020304).getType());
   EXPECT_EQ((Bytes{1, 2, 3, 4}), packed(MatchRequestMessage(0x01020304)));

   LoginMessage login;
   login.userName = "a";
   // Only userName is set, so the other bytes pin what an otherwise untouched message sends. The
   // second string still takes its two count bytes.
   EXPECT_EQ(concat({{0, 0, 0, 0, 0x21, 0xD5}, text("a"), text(""), {0, 0, 0, 0}, {0, 0},
                     {0, 0, 0, 0}, {0}, {0}, {0}, {0}}),
             packed(login));
}

TEST(LoginMessages, ServerBodies)
{
   // The server's form has a u32 count and the image names after the four numbers, which the
   // client's form above leaves out.
   auto customize = receive<CustomizeMessage>(
      35, concat({{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 2}, text("cape"),
                  text("staff")}));
   ASSERT_NE(nullptr, customize);
   EXPECT_EQ(2u, customize->customization.getPatternIndex());
   EXPECT_EQ(1u, customize->customization.getHeadIndex());
   EXPECT_EQ(7u, customize->customization.getBaseValue());
   EXPECT_EQ(3u, customize->customization.getVariationIndex());
   EXPECT_EQ((std::vector<std::string>{"cape", "staff"}), customize->customization.imageNames);

   // A presence byte of 0 is the whole body, and the record keeps its default values.
   auto none = receive<CustomizeMessage>(35, {0});
   EXPECT_EQ(0u, none->customization.getHeadIndex());
   // The count FF FF FF FE is -2 when read as signed. It means no images rather than an error, and
   // the body ends there.
   auto negative = receive<CustomizeMessage>(
      35, {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFE});
   EXPECT_TRUE(negative->customization.imageNames.empty());

   auto signOn = receive<SingleSignOnMessage>(38, concat({{0}, text("https://x.example/")}));
   EXPECT_FALSE(signOn->requestFlag);
   EXPECT_EQ("https://x.example/", signOn->text);

   RequestErrorMessage error;
   // The first two bytes give the kind, 1, and the next two the code, 0x0102, with the high byte
   // first.
   ASSERT_TRUE(unpackBody(error, concat({{0, 1, 0x01, 0x02}, text("No")})));
   EXPECT_EQ(1, error.requestKind);
   EXPECT_EQ(0x0102, error.errorCode);
   EXPECT_EQ("No", error.text);
   MatchCancelMessage cancel;
   ASSERT_TRUE(unpackBody(cancel, text("Opponent left")));
   EXPECT_EQ("Opponent left", cancel.reason);
   // The reason is read from the server but not written back: the message packs to an empty body
   // even after a reason was received.
   EXPECT_EQ(Bytes{}, packed(cancel));
}

// The record's wire order, the convergence block only behind its flag, the
// battle rating as float bits.
TEST(UserInfoRecord, ReadsTheWireOrder)
{
   // Writes each value as a u32 whose upper three bytes are zero, so 77 becomes 00 00 00 4D.
   auto numbers = [](std::initializer_list<U8> lows) {
      Bytes bytes;
      for (U8 low : lows)
         bytes.insert(bytes.end(), {0, 0, 0, low});
      return bytes;
   };
   // The record is split where the optional block belongs, so the fields in tail prove that
   // reading resumes at the right byte with and without it. The numbers run from 1 to 16, which
   // exposes any swapped fields.
   const Bytes head = concat({numbers({77}), text("Ada"), numbers({1, 2, 3, 4, 5, 6, 7, 8}),
                              text("g"), {1}, {2}, numbers({9, 10})});
   const Bytes tail = concat({text("Marshal"), text("Free"), numbers({11, 12, 13, 14, 15}),
                              {0x3F, 0xC0, 0, 0}, numbers({16})});
   const struct
   {
      Bytes convergence;
      std::string name, prefix;
      U8 titles;
   } cases[] = {
      {{0}, "", "", 0},
      {concat({{1}, text("Azure Pact"), text("Sir"), {5}}), "Azure Pact", "Sir", 5},
   };
   for (const auto& c : cases)
   {
      UserInfo info;
      SocketPair pair;
      Bytes body = concat({head, c.convergence, tail});
      pair.feed(body);
      NetworkStream stream(pair.client.get());
      stream.readFrameBody(U32(body.size()));
      info.read(stream);
      EXPECT_EQ(0u, stream.getFrameRemaining());
      EXPECT_EQ(77u, info.userId);
      EXPECT_EQ("Ada", info.name);
      // Lists the eight fields in the order in which they arrive, which is not the order their
      // names suggest.
      EXPECT_EQ((std::vector<U32>{1, 2, 3, 4, 5, 6, 7, 8}),
                (std::vector<U32>{info.valueA, info.battlesWon, info.valueB, info.eras, info.valueC,
                                  info.valueD, info.valueE, info.valueF}));
      EXPECT_EQ("g", info.textG);
      EXPECT_TRUE(info.flagH);
      EXPECT_EQ(2, info.raceCode);
      EXPECT_EQ(9u, info.valueI);
      EXPECT_EQ(10u, info.pvpRating);
      EXPECT_EQ(c.name, info.convergenceName);
      EXPECT_EQ(c.prefix, info.namePrefix);
      EXPECT_EQ(c.titles, info.titleFlags);
      EXPECT_EQ("Marshal", info.rankText);
      EXPECT_EQ("Free", info.patriaStatusText);
      EXPECT_EQ(11u, info.patriaStatusValues[0]);
      EXPECT_EQ(12u, info.patriaStatusValues[1]);
      EXPECT_EQ(13u, info.rankValues[0]);
      EXPECT_EQ(14u, info.rankValues[1]);
      EXPECT_EQ(15u, info.wonThisEra);
      // Exact comparison works because 1.5 has an exact float form, 3F C0 00 00.
      EXPECT_EQ(1.5f, info.battleRating);
      EXPECT_EQ(16u, info.medalCount);
   }
}

TEST(UserInfoRecord, RaceNames)
{
   TempDir dir;
   writeFileText(dir / "phrases.xml",
                 "<phrases lang=\"en\"><phrase id=\"race_thul\" text=\"Thul\"/><phrase "
                 "id=\"race_nihilim\" text=\"Nihilim\"/><phrase id=\"race_covenant\" "
                 "text=\"Covenant\"/></phrases>");
   // raceName takes its text from the loaded phrases, so the file must be read first. The ids
   // differ from the texts, which shows that a lookup happened; codes 0 and 4 have no race and
   // give an empty name.
   ASSERT_TRUE(LanguageParser::getInstance()->loadFile(dir / "phrases.xml"));
   const struct
   {
      U8 race;
      const char* name;
   } cases[] = {{0, ""}, {1, "Thul"}, {2, "Nihilim"}, {3, "Covenant"}, {4, ""}};
   for (const auto& c : cases)
   {
      UserInfo info;
      info.raceCode = c.race;
      EXPECT_EQ(c.name, info.raceName()) << S32(c.race);
   }
}

// Only http and https addresses reach the browser; the address is never
// logged.
TEST(SingleSignOn, OnlyWebAddressesAreOpened)
{
   // Static, so that the lambda can reach it without a capture. It outlives each case and is
   // therefore cleared at the start of every pass.
   static std::vector<std::string> opened;
   setUrlOpener([](const std::string& url) { opened.push_back(url); });
   const struct
   {
      // The scheme matches in any letter case, but something must follow the slashes, and a space
      // or a line break anywhere refuses the whole address.
      const char* text;
      bool open;
   } cases[] = {
      {"https://login.example/sso?token=abc", true},
      {"HTTP://login.example/", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://login.example/a b", false},
      {"https://login.example/\n--flag", false},
      {"", false},
      {"ms-settings:", false},
   };
   for (const auto& c : cases)
   {
      opened.clear();
      ConsoleCapture capture;
      openSingleSignOn(SingleSignOnMessage(false, c.text));
      EXPECT_EQ(c.open ? std::vector<std::string>{c.text} : std::vector<std::string>{}, opened)
         << c.text;
      EXPECT_EQ(c.open ? 0u : 1u, capture.errors().size()) << c.text;
      // "example" is part of the host in the two refused https addresses, so finding it in an
      // error line would mean the address had been logged.
      for (const std::string& line : capture.errors())
         EXPECT_EQ(std::string::npos, line.find("example")) << line;
   }
   // Removes the recording function, so that later tests do not go on adding to opened.
   setUrlOpener(nullptr);
}

TEST(RelayMessages, Bodies)
{
   // After the u32 come four address bytes and a two-byte port: 0x7530 is 117 * 256 + 48 = 30000.
   // Packing gives the same bytes back, so both directions share one layout.
   auto punch = receive<HolePunchMessage>(10, {0, 0, 0, 9, 0x0A, 0, 0, 5, 0x75, 0x30});
   EXPECT_EQ(9u, punch->punchValue);
   EXPECT_EQ("10.0.0.5", punch->peer.getHostText());
   EXPECT_EQ(30000, punch->peer.port);
   EXPECT_EQ((Bytes{0, 0, 0, 9, 0x0A, 0, 0, 5, 0x75, 0x30}), packed(*punch));

   EXPECT_EQ(42u, receive<HolePunchInitMessage>(11, {0, 0, 0, 42})->initCode);

   // The first byte selects the payload class. Kind 1 carries a port, 0x1F90 = 8080, and a u32
   // code, so the size figure is 1 + 2 + 4 = 7.
   auto init = receive<ProxyMessage>(28, {1, 0x1F, 0x90, 0, 0, 0, 0x2A});
   auto* initData = dynamic_cast<ProxyInitData*>(init->payload.get());
   ASSERT_NE(nullptr, initData);
   EXPECT_EQ(8080, initData->relayPort);
   EXPECT_EQ(42u, initData->initCode);
   EXPECT_EQ(7u, init->getSizeFigure());

   auto connect = receive<ProxyMessage>(28, {2, 0x1F, 0x91});
   auto* connectData = dynamic_cast<ProxyConnectData*>(connect->payload.get());
   ASSERT_NE(nullptr, connectData);
   EXPECT_EQ(8081, connectData->relayPort);

   // A kind without a payload class is not an error: payload stays null, which users of the
   // message must expect, and only the kind byte counts towards the size.
   auto other = receive<ProxyMessage>(28, {3});
   EXPECT_EQ(nullptr, other->payload);
   EXPECT_EQ(1u, other->getSizeFigure());
}
