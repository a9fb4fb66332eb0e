// Server queries against a datagram peer (tools/netPeer.py udp) with the
// clock driven by the test: the single-server ping cycle and its reports,
// the LAN query with its favourites and its broadcast (taken at Net::sendto,
// never sent), the master list request and the end of an older generation's
// timers, heartbeats, cancelling, and the server records in script
// variables. Packets are compared with struct.pack's bytes.
#include "netObjectSupport.h"

#include "../../core/consoleCapture.h"
#include "console/sim.h"
#include "game/net/serverQuery.h"
#include "platform/platformTimer.h"

#include <cstring>

namespace
{
struct SentDatagram
{
   // Virtual milliseconds, moved only by the test, so gaps between datagrams can be compared
   // exactly.
   U32 time;
   std::string address;
   std::string bytes;
};

std::vector<SentDatagram>& sentDatagrams()
{
   // The list lives outside the fixture because the send hook is a plain function and cannot
   // capture the test; SetUp empties it.
   static std::vector<SentDatagram> sent;
   return sent;
}

// Records every datagram; keeps broadcasts from the network.
bool watchDatagrams(const NetAddress& address, const U8* data, U32 size)
{
   char text[256];
   Net::formatAddress(address, text);
   sentDatagrams().push_back(
       {Platform::getVirtualTime(), text, std::string(reinterpret_cast<const char*>(data), size)});
   // True withholds the datagram, false lets it go on to the peer. The 13 characters are the
   // prefix without the port, so a broadcast to any port matches.
   return std::strncmp(text, "IP:Broadcast:", 13) == 0;
}

class ServerQueryTest : public NetObjectSuite
{
protected:
   static void SetUpTestSuite()
   {
      // A static function here hides the base's, so the console and the TCP callbacks start only
      // through this call.
      NetObjectSuite::SetUpTestSuite();
      // Each report becomes one entry such as "done|One server found.|1", which tests wait for and
      // compare as a whole.
      evalScript("function onServerQueryStatus(%kind, %text, %value) {"
                 " netRecord(%kind @ \"|\" @ %text @ \"|\" @ %value); }");
   }
   void SetUp() override
   {
      NetObjectSuite::SetUp();
      ServerQuery::reset();
      // Port 0 lets the system choose a free one.
      ASSERT_TRUE(Net::openPort(0));
      sentDatagrams().clear();
      Net::setSendToHook(&watchDatagrams);
      // Without the peer's port no address can be built, so the test ends here.
      ASSERT_NE(0, mPeer.port());
      // Written the way Net::formatAddress writes it, because sentTo compares addresses as text.
      mTarget = "IP:127.0.0.1:" + std::to_string(mPeer.port());
   }
   void TearDown() override
   {
      // The query and the heartbeat are ended while the hook and the port still exist, so no timer
      // of this test sends through a closed port or into the next test.
      callScriptTexts({"cancelServerQuery"});
      callScriptTexts({"stopHeartbeat"});
      Net::setSendToHook(nullptr);
      Net::closePort();
      NetObjectSuite::TearDown();
   }

   // Advances the platform's virtual time and the simulation together, a
   // millisecond at a time, until until() holds or ms have passed.
   void advance(
       U32 ms, const std::function<bool()>& until = [] { return false; })
   {
      // Steps of one millisecond let each timer run at its own time. In one large step the
      // platform clock would already stand at the end, and all datagrams would carry the same
      // time. The condition is tested before each step, so the clock stops where it first holds.
      for (U32 i = 0; i < ms && !until(); ++i)
      {
         Platform::advanceTime(1);
         Sim::advanceTime(1);
      }
   }
   bool hasRecord(const std::string& entry) const
   {
      const auto& records = netRecords();
      // Only looks at what is there, without running socket passes as awaitRecord does, so it can
      // serve as a condition for advance.
      return std::find(records.begin(), records.end(), entry) != records.end();
   }
   std::vector<SentDatagram> sentTo(const std::string& address) const
   {
      std::vector<SentDatagram> found;
      for (const SentDatagram& sent : sentDatagrams())
         if (sent.address == address)
            found.push_back(sent);
      return found;
   }
   // The next datagram the peer received, as hexadecimal text.
   std::string received()
   {
      // Each call uses up one line, so successive calls give the datagrams in the order the peer
      // printed them; "" means that none came.
      const std::string line = mPeer.awaitLine("DGRAM ");
      return line.empty() ? "" : line.substr(6);
   }
   static std::string word(U32 generation, U32 key)
   {
      // The generation fills the upper 16 bits and the key's low 16 bits the rest: generation 2
      // and key 5 give 2 * 65536 + 5 = 131077.
      return std::to_string(generation * 65536u + (key & 0xFFFF));
   }

   NetPeer mPeer{{"udp"}};
   std::string mTarget;
};

TEST_F(ServerQueryTest, SingleServerIsPingedFourTimesThenTheQueryIsDone)
{
   // Both counters carry over from earlier queries, so expected values are worked out from what
   // they hold before the call.
   const U32 generation = ServerQuery::getGeneration() + 1;
   const U32 key = ServerQuery::getLastPacketKey();
   callScriptTexts({"querySingleServer", "127.0.0.1:" + std::to_string(mPeer.port()), "0"});
   EXPECT_EQ(generation, ServerQuery::getGeneration());
   // Ten seconds is only the limit; four pings 801 ms apart span 2403 ms, and the report ends the
   // wait.
   advance(10000, [&] { return hasRecord("done|One server found.|1"); });

   const std::vector<SentDatagram> pings = sentTo(mTarget);
   ASSERT_EQ(4u, pings.size());
   // A gap of exactly 800 ms is not yet more than 800, so the next ping leaves one millisecond
   // later.
   for (size_t i = 1; i < pings.size(); ++i)
      EXPECT_EQ(801u, pings[i].time - pings[i - 1].time) << "more than 800 ms after the last";
   // Each ping takes a new key, so the four datagrams differ only in the word: key + 1 up to key +
   // 4. The format is little-endian: two single bytes, then the 32-bit word.
   for (U32 i = 0; i < 4; ++i)
      EXPECT_EQ(mPeer.pack("<BBI 14 0 " + word(generation, key + 1 + i)), received())
          << "ping " << i;
   // The server never answered, yet it still counts as found in the closing report.
   EXPECT_EQ((std::vector<std::string>{"start|Refreshing server...|0",
                                       "ping|Pinging servers: 0 left...|0.5",
                                       "done|One server found.|1"}),
             netRecords());
   EXPECT_FALSE(ServerQuery::isActive());

   // The record: timed out alone; an index equal to the count is refused.
   ASSERT_EQ("1", callScriptTexts({"getServerCount"}));
   EXPECT_EQ("1", callScriptTexts({"setServerInfo", "0"}));
   EXPECT_EQ(std::to_string(ServerInfo::TimedOut),
             std::string(Con::getVariable("$ServerInfo::Status")));
   EXPECT_EQ(mTarget, std::string(Con::getVariable("$ServerInfo::Address")));
   EXPECT_EQ("0", std::string(Con::getVariable("$ServerInfo::Favorite")));
   EXPECT_EQ("0", callScriptTexts({"setServerInfo", "1"}));
}

TEST_F(ServerQueryTest, LanQueryPingsFavouritesWithATabAndTheBroadcastIsNeverSent)
{
   Con::setIntVariable("$pref::Client::ServerFavoriteCount", 2);
   // Name and address are separated by a tab. The name is longer than the record keeps, which is
   // checked below: 24 characters remain.
   Con::setVariable("$pref::Client::ServerFavorite0",
                    ("A name longer than twenty-four\t" + mTarget).c_str());
   // A space in place of the tab makes this no entry; if it were accepted, a second server would
   // show in the count.
   Con::setVariable("$pref::Client::ServerFavorite1", ("NoTab " + mTarget).c_str());
   const U32 generation = ServerQuery::getGeneration() + 1;
   const U32 key = ServerQuery::getLastPacketKey();
   callScriptTexts(
       {"queryLanServers", "29123", "0", "CTF", "Siege", "0", "64", "8", "1", "100", "0", "0"});

   // The favourite first, then the broadcast: both at once.
   ASSERT_EQ(2u, sentDatagrams().size());
   EXPECT_EQ(mTarget, sentDatagrams()[0].address);
   EXPECT_EQ("IP:Broadcast:29123", sentDatagrams()[1].address);
   // The broadcast never reaches the peer, so its bytes are taken from the hook's record. It went
   // out second and therefore has key + 2.
   EXPECT_EQ(mPeer.pack("<BBI 14 0 " + word(generation, key + 2)), toHex(sentDatagrams()[1].bytes));
   EXPECT_EQ(mPeer.pack("<BBI 14 0 " + word(generation, key + 1)), received());

   ASSERT_EQ(1u, ServerQuery::getServerCount());
   EXPECT_EQ("A name longer than twent", ServerQuery::getServer(0)->name);
   EXPECT_TRUE(ServerQuery::getServer(0)->isFavorite);

   advance(10000, [&] { return hasRecord("done|One server found.|1"); });
   EXPECT_EQ(4u, sentTo(mTarget).size());
   // The broadcast is not repeated, while the favourite gets the full four pings.
   EXPECT_EQ(1u, sentTo("IP:Broadcast:29123").size());
   EXPECT_EQ((std::vector<std::string>{
                 "start|Querying LAN servers|0", "ping|Pinging servers: 1 left...|0",
                 "ping|Pinging servers: 0 left...|0.5", "done|One server found.|1"}),
             netRecords());
}

// A preference file naming billions of favourites: the first ones are read
// and the query goes on.
TEST_F(ServerQueryTest, AHugeFavouriteCountIsCut)
{
   // The largest signed 32-bit value; a loop over that many script variables would hold up the
   // test.
   Con::setIntVariable("$pref::Client::ServerFavoriteCount", 2147483647);
   Con::setVariable("$pref::Client::ServerFavorite0", ("Far\t" + mTarget).c_str());
   ConsoleCapture capture;
   callScriptTexts(
       {"queryLanServers", "29123", "0", "CTF", "Siege", "0", "64", "8", "1", "100", "0", "0"});
   // One warning for the whole list, not one for each entry left out.
   ASSERT_EQ(1u, capture.warnings().size());
   EXPECT_NE(std::string::npos, capture.warnings()[0].find("the first 1024 read"));
   ASSERT_EQ(1u, ServerQuery::getServerCount());
   EXPECT_EQ("Far", ServerQuery::getServer(0)->name);
}

TEST_F(ServerQueryTest, MasterListRequestMatchesAndAnOlderGenerationsTimersStop)
{
   // This entry has no number and colon in front. It must cost one error message and leave the
   // next master usable.
   Con::setVariable("$Pref::Master0", "not an entry");
   Con::setVariable("$Pref::Master1", ("3:" + mTarget).c_str());
   Con::setIntVariable("$pref::Net::RegionMask", 3);
   const U32 generation = ServerQuery::getGeneration() + 1;
   const U32 key = ServerQuery::getLastPacketKey();
   {
      ConsoleCapture capture;
      callScriptTexts(
          {"queryMasterServer", "5", "CTF", "Mission", "2", "32", "4", "3", "250", "500", "128"});
      EXPECT_EQ(std::vector<std::string>{"Bad master server address: not an entry"},
                capture.errors());
   }
   // In struct's format 4p is a length byte and three characters, which "CTF" fills, and 8p
   // likewise holds the seven of "Mission".
   EXPECT_EQ(mPeer.pack("<BBIB4p8pBBIIBBHB 6 5 " + word(generation, key + 1) +
                        " 255 CTF Mission 2 32 3 1000 128 4 500 0"),
             received());

   // The second request two seconds later, as a retry.
   advance(2001);
   EXPECT_EQ(2u, sentTo(mTarget).size());
   EXPECT_TRUE(hasRecord("update|Retrying the master server...|0"));

   // A new query: the master cycle of the old generation does nothing more.
   callScriptTexts({"querySingleServer", "127.0.0.1:1", "0"});
   // The four pings span 2403 ms, longer than the 2001 ms within which the retry came, so a master
   // timer still alive would show as a third datagram.
   advance(6000, [&] { return hasRecord("done|One server found.|1"); });
   EXPECT_EQ(2u, sentTo(mTarget).size());
   EXPECT_EQ(4u, sentTo("IP:127.0.0.1:1").size());
   // Script variables outlive the test because the suite shares one console; the heartbeat test
   // would otherwise send to this master too.
   Con::setVariable("$Pref::Master0", "");
   Con::setVariable("$Pref::Master1", "");
}

TEST_F(ServerQueryTest, HeartbeatsGoToEveryMasterUntilStopped)
{
   Con::setVariable("$Pref::Master0", ("0:" + mTarget).c_str());
   callScriptTexts({"startHeartbeat"});
   callScriptTexts({"startHeartbeat"});
   // Each start beats at once, so two starts give two datagrams before any time passes.
   EXPECT_EQ(2u, sentTo(mTarget).size());
   // Only the newest cycle beats again.
   Sim::advanceTime(120000);
   // If the first start's timer were still running, there would be four by now.
   EXPECT_EQ(3u, sentTo(mTarget).size());
   callScriptTexts({"stopHeartbeat"});
   Sim::advanceTime(240000);
   // Twice the earlier wait, so a cycle that had survived the stop would have beaten again.
   EXPECT_EQ(3u, sentTo(mTarget).size());
   // Heartbeats carry the generation with key 0, so all three are the same bytes.
   const std::string beat = mPeer.pack("<BBI 22 0 " + word(ServerQuery::getGeneration(), 0));
   for (int i = 0; i < 3; ++i)
      EXPECT_EQ(beat, received());
   Con::setVariable("$Pref::Master0", "");
}

TEST_F(ServerQueryTest, CancelEndsTheQueryAndPendingServersTimeOut)
{
   callScriptTexts({"querySingleServer", "127.0.0.1:" + std::to_string(mPeer.port()), "0"});
   // The first ping leaves within the script call, so there is a pending server to cancel without
   // advancing the clock.
   ASSERT_EQ(1u, sentTo(mTarget).size());
   {
      ConsoleCapture capture;
      callScriptTexts({"cancelServerQuery"});
      EXPECT_EQ(std::vector<std::string>{"Server query canceled."}, capture.at(Con::Normal));
   }
   EXPECT_FALSE(ServerQuery::isActive());
   // The other three pings would have come within 2403 ms, so 3000 is enough to show that they do
   // not.
   advance(3000);
   EXPECT_EQ(1u, sentTo(mTarget).size());
   EXPECT_EQ(U32(ServerInfo::TimedOut), ServerQuery::getServer(0)->status);
   // Cancelling marks the server as timed out but sends no closing report.
   EXPECT_FALSE(hasRecord("done|One server found.|1"));
}
} // namespace
