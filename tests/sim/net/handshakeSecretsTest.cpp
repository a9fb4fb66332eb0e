// Where the handshake's secrets come from: the system's random source
// normally; while a journal records or plays back, the virtual time and a
// generator seeded from the journal, so that a replay computes the same.
#include "handshakeSupport.h"

#include "../../fileTestSupport.h"
#include "math/mRandom.h"
#include "platform/gameInterface.h"
#include "sim/net/connectCookie.h"

#include <gtest/gtest.h>

namespace
{
std::vector<U32> cookieOf(NetInterface& netInterface)
{
   U32 cookie[4];
   netInterface.computeConnectCookie(loopbackAddress(5001), 77, cookie);
   return std::vector<U32>(cookie, cookie + 4);
}

U32 sequenceOfNewConnection(Wire& wire)
{
   auto* connection = new TestConnection;
   connection->registerObject();
   connection->setNetAddress(wire.hostAddress);
   wire.client.startConnection(connection);
   return connection->getHandshakeSequence();
}

TEST(HandshakeSecrets, JournalRecordsTheSeedAndPlaybackReusesIt)
{
   TempDir dir;
   GameInterface game;
   ASSERT_TRUE(game.startJournalRecording((dir / "net.jrn").c_str()));
   std::vector<U32> recorded;
   {
      Wire wire;
      recorded = cookieOf(wire.host);
      EXPECT_EQ(Platform::getVirtualTime(), sequenceOfNewConnection(wire));
   }
   game.stopJournal();

   // The journal holds the seed: the secret is that generator's next twelve words.
   std::vector<U8> bytes = readFileBytes(dir / "net.jrn");
   ASSERT_EQ(4u, bytes.size());
   MRandomR250 generator{S32(U32(bytes[0]) | U32(bytes[1]) << 8 | U32(bytes[2]) << 16 |
                             U32(bytes[3]) << 24)};
   U32 secret[ConnectCookie::SecretWords];
   for (U32& word : secret)
      word = generator.nextRaw();
   U32 expected[4];
   ConnectCookie::compute(loopbackAddress(5001), 77, secret, expected);
   EXPECT_EQ(std::vector<U32>(expected, expected + 4), recorded);

   ASSERT_TRUE(game.startJournalPlayback((dir / "net.jrn").c_str(), false));
   {
      Wire wire;
      EXPECT_EQ(recorded, cookieOf(wire.host));
   }
   game.stopJournal();
}

TEST(HandshakeSecrets, WithoutJournalTheyComeFromTheSystem)
{
   Wire first;
   std::vector<U32> cookie = cookieOf(first.host);
   EXPECT_EQ(cookie, cookieOf(first.host)); // filled once
   // Random, yet increasing, so that a reconnect replaces the old connection.
   U32 a = sequenceOfNewConnection(first);
   U32 b = sequenceOfNewConnection(first);
   EXPECT_LT(a, 0x80000000u);
   EXPECT_GT(b, a);
   EXPECT_LE(b - a, 0x10000u);
   EXPECT_NE(cookie, cookieOf(first.client)); // another process's secret
}
} // namespace
