// The match data through the connection controller, sent by the stand-in
// game server over TLS: read on the reader thread, set up on the main
// thread by the current match; invalid data reported to the scripts, a body
// that breaks the format ending the connection.
#include "couplingTestSupport.h"

#include "stormgild/gameserver/matchDataMessage.h"
#include "stormgild/gameserver/matchSettings.h"
#include "stormgild/gameserver/patria.h"
#include "stormgild/unit/unitType.h"

using namespace couplingTest;

namespace
{
class MatchDataCoupling : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      Con::evaluate("function ServerCoupling::onInvalidMatchData(%text) "
                    "{ $log = $log @ \"invalid(\" @ %text @ \") \"; }");
   }
   void TearDown() override
   {
      CouplingTest::TearDown();
      UnitType::clearRegistry();
   }
};
} // namespace

// Without a current match the data is dropped; with one, the match sets
// itself up from it.
TEST_F(MatchDataCoupling, PvpMatchDataSetsTheMatchUp)
{
   logIn();
   server->command("send pvp_match_data");
   ASSERT_TRUE(settle([] { return coupling()->getQueuedMessageCount() == 1; }));
   ASSERT_TRUE(pumpUntil([] { return coupling()->getQueuedMessageCount() == 0; }));

   SimObjectPtr<Match> match = makeMatch(1);
   server->command("send pvp_match_data mission=Glade%20of%20Ash level=echo(1);");
   ASSERT_TRUE(pumpUntil([&] { return match && match->getSettings(); }));
   EXPECT_EQ("Glade of Ash", match->mMapName);
   EXPECT_STREQ("echo(1);", match->mMissionScript->getText());
   EXPECT_EQ(1u, match->getPatriaOf(2)->mRace);
   EXPECT_NE(nullptr, UnitType::findById(1));
   EXPECT_EQ("", log());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
}

// Set-up failures reach the scripts with their reason; the match stays.
TEST_F(MatchDataCoupling, SinglePlayerDataForAMatchOfTwoIsInvalid)
{
   logIn();
   SimObjectPtr<Match> match = makeMatch(1);
   server->command("send single_player_data kind=2 level=script compress=1");
   ASSERT_TRUE(pumpUntil([] { return log() != ""; }));
   EXPECT_EQ("invalid(Could not find patria) ", log());
   ASSERT_TRUE(match);
   EXPECT_EQ(nullptr, match->mMissionScript); // the set-up stopped at the patrias

   match->mPlayers.erase(2);
   server->command("send single_player_data kind=2 level=script compress=1");
   ASSERT_TRUE(pumpUntil([&] { return match->mMissionScript != nullptr; }));
   EXPECT_STREQ("script", match->mMissionScript->getText());
}

// A wrong trailer magic breaks the body: the reader drops the connection
// and the scripts hear of it.
TEST_F(MatchDataCoupling, WrongTrailerMagicEndsTheConnection)
{
   logIn();
   makeMatch(1);
   server->command("send pvp_match_data magic=16711934");
   ASSERT_TRUE(pumpUntil([] { return log() == "disconnected() "; }));
   EXPECT_EQ(nullptr, coupling()->getMatch());
   EXPECT_FALSE(coupling()->isConnected());
}
