// The player's requests on the world map: the bytes they put on the wire
// (frames written by makeWorldMap.py), the checks that keep a request from
// being sent, the attack rule, the territory information view and the
// map's script methods.
#include "worldMapTestSupport.h"

#include "console/console.h"

using namespace worldmap;

namespace
{
using Lines = std::vector<std::string>;

// The tests start in Ashen Vale, whose rating range is 1000 to 1500, with a player rated 1200.
// Requests that depend on the rating therefore pass unless a test changes the rating or the zone's
// bounds.
class BattleMapRequests : public BattleMapSuite
{
protected:
   void SetUp() override
   {
      BattleMapSuite::SetUp();
      enterAshenVale();
      coupling->setRating(1200);
   }
   // The local user 12 in another convergence (0: none) and with roles.
   void setLocal(S32 convergence, bool archmage = false)
   {
      // The result is used without a check, so the delivered map must already hold user 12.
      BattleMapUser* local = map->findUser(12);
      local->convergence = convergence;
      // The role is written on each call, so leaving out the second argument also clears a role
      // set for an earlier case.
      local->archmage = archmage;
   }
   // Runs a line of script and answers the variable $WM::result.
   std::string script(const std::string& expression)
   {
      // The value travels through a global script variable and comes back as text, so callers
      // compare numbers and booleans with strings such as "6" or "1". The argument must be one
      // expression without its closing semicolon.
      Con::evaluate(("$WM::result = " + expression + ";").c_str());
      return Con::getVariable("$WM::result");
   }
};

struct SentCase
{
   const char* name;
   // A plain function pointer: the lambdas below capture nothing and get the map as an argument,
   // and those for moveToZone also check its return value.
   void (*request)(BattleMap&);
   const char* frame; // the fixture frame sent, or null for nothing
};

// The cases run in this order on one map. The return value of moveToZone does not tell whether a
// frame went out: unknown zone 300 gives true and a frame, current zone 1 gives true and no frame,
// and zone 2, which has no territories, gives false and no frame.
const SentCase kSentCases[] = {
    {"move to a zone the map does not know", [](BattleMap& m) { EXPECT_TRUE(m.moveToZone(300)); },
     "out_bm_move300.bin"},
    {"move to the current zone", [](BattleMap& m) { EXPECT_TRUE(m.moveToZone(1)); }, nullptr},
    {"move to a zone without territories", [](BattleMap& m) { EXPECT_FALSE(m.moveToZone(2)); },
     nullptr},
    {"contest an unclaimed territory", [](BattleMap& m) { m.contest(3); }, "out_bm_contest3.bin"},
    {"contest a territory the zone lacks", [](BattleMap& m) { m.contest(99); }, nullptr},
    {"cancel", [](BattleMap& m) { m.cancel(); }, "out_bm_cancel.bin"},
    {"ask for territory information", [](BattleMap& m) { m.requestTerritoryInfo(2); },
     "out_bm_info_request2.bin"},
    {"abandon an unclaimed territory", [](BattleMap& m) { m.abandon(4); }, "out_bm_abandon4.bin"},
    {"abandon a territory the zone lacks", [](BattleMap& m) { m.abandon(99); }, nullptr},
};
} // namespace

TEST_F(BattleMapRequests, RequestsPutTheirFramesOnTheWire)
{
   for (const SentCase& c : kSentCases)
   {
      c.request(*map);
      // Each case expects just its own frame, so sent() must hand over only the bytes written
      // since the previous call. An empty Bytes means that the request was held back.
      EXPECT_EQ(c.frame ? readFixture(c.frame) : Bytes(), sent()) << c.name;
   }
}

TEST_F(BattleMapRequests, OpeningTheWorldTabShowsTheHeldMapOrAsksForOne)
{
   // The callback joins its four arguments with bars, so a single comparison checks both their
   // values and their order.
   Con::evaluate("function BattleMap::onEnterZone(%this, %id, %name, %min, %max)"
                 "{ $WM::entered = %id @ \"|\" @ %name @ \"|\" @ %min @ \"|\" @ %max; }");
   // With a map already held, the request is answered locally: the screen gets the zone and the
   // script callback runs, but nothing goes to the server.
   coupling->requestBattleMap();
   EXPECT_TRUE(sent().empty());
   EXPECT_EQ((Lines{"setZone 1"}), screens.calls);
   EXPECT_EQ(std::string("1|Ashen Vale|1000|1500"), Con::getVariable("$WM::entered"));
   // Closing deletes the map, and the handle kept by the test then reads as null.
   coupling->close();
   EXPECT_TRUE(map.isNull());
   coupling->requestBattleMap(); // neither a map nor a connection: nothing
   EXPECT_TRUE(sent().empty());
}

TEST_F(BattleMapRequests, AFailedSendClosesTheConnectionAndTheMap)
{
   Con::evaluate("function LoginGui::disconnected() { $WM::disconnected = 1; }");
   // Cleared first, so that a value left in this global variable cannot make the check below pass.
   Con::setVariable("$WM::disconnected", "0");
   coupling->setRating(1200);
   // The contest below is valid in itself (territory 3 is unclaimed and 1200 is in range), so it
   // gets as far as the send, which fails because the other end is gone.
   closePeer();
   ConsoleCapture capture;
   map->contest(3);
   // The map is already gone when contest returns, so code that follows the send inside that
   // method must not touch the map's members.
   EXPECT_TRUE(map.isNull());
   EXPECT_FALSE(coupling->isConnected());
   EXPECT_EQ(0, coupling->getRating());
   EXPECT_EQ(std::string("1"), Con::getVariable("$WM::disconnected"));
   // An assertion rather than an expectation, because back() on an empty list would be undefined.
   ASSERT_FALSE(capture.errors().empty());
   // With start position 0, rfind can match only at the beginning and gives 0 for a matching
   // prefix. The rest of the message may vary and is printed on failure.
   EXPECT_EQ(0u, capture.errors().back().rfind("Failed to send battle map message: ", 0))
       << capture.errors().back();
}

TEST_F(BattleMapRequests, ContestChecksTheZonesRatingRange)
{
   // Both bounds are inclusive: 1200 passes a minimum of 1200 and 1500 passes a maximum of 1500,
   // while 1150 and 1501 are refused. A refusal opens a box that names the bound that was missed,
   // and sends nothing.
   struct Case
   {
      S32 minRating, maxRating, rating;
      bool sent;
      const char* box;
   } cases[] = {
       {1200, 0, 1150, false,
        "GUI_Lobby box [battlemap_ratingoutofrange]|[battlemap_ratingtoolow 1200]||"},
       {1200, 0, 1200, true, nullptr},
       {1200, 0, 99999, true, nullptr}, // no upper bound
       {1000, 1500, 1501, false,
        "GUI_Lobby box [battlemap_ratingoutofrange]|[battlemap_ratingtoohigh 1500]||"},
       {1000, 1500, 1500, true, nullptr},
   };
   for (const Case& c : cases)
   {
      // The bounds are written straight into the held zone, so one map serves all the cases
      // without new frames.
      map->getCurrentZone()->minRating = c.minRating;
      map->getCurrentZone()->maxRating = c.maxRating;
      coupling->setRating(c.rating);
      screens.calls.clear();
      map->contest(3);
      EXPECT_EQ(c.sent ? readFixture("out_bm_contest3.bin") : Bytes(), sent()) << c.rating;
      // A null box stands for no call at all. The condition also keeps the null pointer from being
      // turned into a std::string.
      EXPECT_EQ(c.box ? Lines{c.box} : Lines{}, screens.calls) << c.rating;
   }
}

TEST_F(BattleMapRequests, OwnTerritoryIsContestedOnlyWhileSomeoneElseContestsIt)
{
   // Convergence 7 is the player's own. While it simply holds the territory there is nothing to
   // contest, and the request ends without a frame.
   setState(3, Claimed, 7);
   map->contest(3);
   EXPECT_TRUE(sent().empty());
   // User 44 belongs to another convergence, so the same request now serves to defend the
   // territory and is sent.
   setState(3, Contested, 7, 44);
   map->contest(3);
   EXPECT_EQ(readFixture("out_bm_contest3.bin"), sent());
}

TEST_F(BattleMapRequests, AbandonSendsUnlessAnotherConvergenceClaimedTheTerritory)
{
   // Only the Claimed status looks at the owner, and it lets through convergence 7 alone: owner 9
   // is refused and so is owner 0. Contested and Battle send even with owner 9.
   struct Case
   {
      S32 status, owner;
      bool sent;
   } cases[] = {
       {Unclaimed, 0, true}, {Claimed, 7, true}, {Claimed, 9, false},
       {Contested, 9, true}, {Battle, 9, true},  {Claimed, 0, false},
   };
   for (const Case& c : cases)
   {
      setState(4, c.status, c.owner);
      map->abandon(4);
      EXPECT_EQ(c.sent ? readFixture("out_bm_abandon4.bin") : Bytes(), sent())
          << "status " << c.status << " owner " << c.owner;
   }
}

TEST_F(BattleMapRequests, TerritoryInformationIsAskedForOncePerState)
{
   screens.selected = 2;
   map->requestTerritoryInfo(2);
   EXPECT_EQ(readFixture("out_bm_info_request2.bin"), sent());
   // The answer is stored with the territory, so the next request shows it at once and sends
   // nothing.
   deliver({"bm11_battle_info.bin"});
   screens.calls.clear();
   map->requestTerritoryInfo(2);
   EXPECT_TRUE(sent().empty());
   EXPECT_EQ((Lines{"showTerritoryInfo 2"}), screens.calls);
   // A change of state drops the stored information, since it described the earlier state. The
   // request after it has to ask the server again.
   deliver({"bm09_claimed.bin"});
   EXPECT_EQ(nullptr, territory(2)->getInfo());
   map->requestTerritoryInfo(2);
   EXPECT_EQ(readFixture("out_bm_info_request2.bin"), sent());
}

TEST_F(BattleMapRequests, AttackRule)
{
   // A state to lay over the otherwise unclaimed zone. The contester is a user id, where 30 is in
   // the player's convergence and 44 is not, while the owner is a convergence id.
   struct State
   {
      S32 territory, status, owner, contester;
   };
   // An edge territory can be attacked when it is unclaimed, claimed by others or contested by
   // others. An inner one also needs a player with a convergence, and either a neighbour owned by
   // that convergence or its own ownership under contest. In a neighbour list a leading 0 is
   // skipped, but a later 0 means territory 0: with territory 0 owned by convergence 7, the list 0
   // 4 0 2 allows the attack and 0 4 does not.
   struct Case
   {
      const char* name;
      S32 territory;
      std::vector<State> states;
      // With 0, meaning no convergence, a free edge territory still counts as attackable here. The
      // information view is stricter and refuses that player with its own error text.
      S32 localConvergence;
      bool attackable;
   } cases[] = {
       {"edge, unclaimed", 1, {}, 7, true},
       {"edge, contested by another convergence", 1, {{1, Contested, 0, 44}}, 7, true},
       {"edge, contested by the player's convergence", 1, {{1, Contested, 0, 30}}, 7, false},
       {"edge, claimed by another convergence", 1, {{1, Claimed, 9, 0}}, 7, true},
       {"edge, claimed by the player's convergence", 1, {{1, Claimed, 7, 0}}, 7, false},
       {"edge, in battle", 1, {{1, Battle, 0, 44}}, 7, false},
       {"edge, combat resolution", 1, {{1, CombatResolution, 0, 44}}, 7, false},
       {"edge, unknown status", 1, {{1, 9, 0, 0}}, 7, false},
       {"edge, player without convergence", 1, {}, 0, true},
       {"inner, player without convergence", 2, {{1, Claimed, 7, 0}}, 0, false},
       {"inner, no neighbour of the player's", 2, {{1, Claimed, 9, 0}}, 7, false},
       {"inner, beside the player's territory", 2, {{1, Claimed, 7, 0}}, 7, true},
       {"inner, the player's own, contested", 2, {{2, Contested, 7, 44}}, 7, true},
       {"inner, neighbours 0 4 0 2: the second 0 counts", 3, {{0, Claimed, 7, 0}}, 7, true},
       {"inner, neighbours 0 4: the leading 0 is skipped", 5, {{0, Claimed, 7, 0}}, 7, false},
       {"a territory the zone lacks", 99, {}, 7, false},
       {"a rating above the zone's still attacks", 1, {}, 7, true},
   };
   // Far above the zone's maximum of 1500 for the whole table, which shows that this rule ignores
   // the rating. The range is checked by contest and by the information view instead.
   coupling->setRating(99999);
   for (const Case& c : cases)
   {
      // States stay on the map between cases, so all six territories are reset before the case's
      // own states are applied. Otherwise a neighbour claimed earlier could make an inner
      // territory attackable.
      for (S32 id : {0, 1, 2, 3, 4, 5})
         setState(id, Unclaimed);
      for (const State& s : c.states)
         setState(s.territory, s.status, s.owner, s.contester);
      setLocal(c.localConvergence);
      EXPECT_EQ(c.attackable, map->isTerritoryAttackable(c.territory)) << c.name;
   }
}

namespace
{
// One territory information case: the map's state of the territory and
// the information received (its status is the map's), then what the view
// must show. Territory 1 is on the edge, 2 inside beside 1 and 3.
struct InfoCase
{
   // The defaults describe a free edge territory that a player of convergence 7 may attack, so a
   // case names only what differs. Designated initializers must follow the declaration order, so
   // moving a field here means reordering the cases too.
   const char* name;
   S32 territory = 1;
   S32 status = Unclaimed;
   S32 owner = 0;
   S32 contester = 0;
   S32 challenger = 0;
   S32 localConvergence = 7;
   // Passed to setLocal as the archmage role.
   bool localRole = false;
   S32 rating = 1200;
   // Whether the information carries the owner's details. This is separate from the owner id on
   // the map, so a case can have an owner without its record.
   bool ownerRecord = false;
   bool contesterRecord = false;
   bool challengerRecord = false;
   S32 claimingUser = 0; // 0: none sent
   // From here on the fields are expected results; those above are input.
   bool canAttack = true;
   const char* attackError = "";
   bool ratingOutOfRange = false;
   bool isOwn = false;
   bool canAbandon = false;
   const char* abandonError = "";
   bool showsContest = false;
   bool showsBattle = false;
   const char* stateText = "[territory_info_state_territory]";
};

const char* const kClaimed = "[territory_info_state_territory_claimed]";

// A missing convergence is reported before the rating: at 1600 the player sees only that error,
// and ratingOutOfRange stays false. An own claimed territory can be given up by the user who
// claimed it (12) or by a member with a role, but not by a plain member when user 30 claimed it.
// Once it is contested it no longer counts as own in the view, although its owner is still 7, and
// the player may attack to defend it.
const InfoCase kInfoCases[] = {
    {.name = "free edge territory"},
    {.name = "no convergence comes first",
     .localConvergence = 0,
     .rating = 1600,
     .canAttack = false,
     .attackError = "[battlemap_cant_attack]\n[battlemap_no_cv]"},
    {.name = "rating too high",
     .rating = 1501,
     .canAttack = false,
     .attackError = "[battlemap_cant_attack]\n[battlemap_to_high_rating]",
     .ratingOutOfRange = true},
    {.name = "rating too low",
     .rating = 999,
     .canAttack = false,
     .attackError = "[battlemap_cant_attack]\n[battlemap_to_low_rating]",
     .ratingOutOfRange = true},
    {.name = "inner, not beside the player's",
     .territory = 2,
     .canAttack = false,
     .attackError = "[battlemap_cant_attack]\n[battlemap_not_edge_territory]"},
    {.name = "claimed by another convergence",
     .status = Claimed,
     .owner = 9,
     .ownerRecord = true,
     .stateText = kClaimed},
    {.name = "own, claimed by the player",
     .status = Claimed,
     .owner = 7,
     .ownerRecord = true,
     .claimingUser = 12,
     .canAttack = false,
     .isOwn = true,
     .canAbandon = true,
     .stateText = kClaimed},
    {.name = "own, claimed by another member",
     .status = Claimed,
     .owner = 7,
     .ownerRecord = true,
     .claimingUser = 30,
     .canAttack = false,
     .isOwn = true,
     .abandonError = "[battlemap_cantabandon]",
     .stateText = kClaimed},
    {.name = "own, the player holds a role",
     .status = Claimed,
     .owner = 7,
     .localRole = true,
     .ownerRecord = true,
     .claimingUser = 30,
     .canAttack = false,
     .isOwn = true,
     .canAbandon = true,
     .stateText = kClaimed},
    {.name = "own without the owner's record",
     .status = Claimed,
     .owner = 7,
     .canAttack = false,
     .isOwn = true,
     .abandonError = "[battlemap_cantabandon]",
     .stateText = kClaimed},
    {.name = "own, contested: the owner defends",
     .territory = 2,
     .status = Contested,
     .owner = 7,
     .contester = 44,
     .ownerRecord = true,
     .contesterRecord = true,
     .showsContest = true,
     .stateText = "[territory_info_state_contested]"},
    {.name = "contested by the player's convergence",
     .status = Contested,
     .contester = 30,
     .contesterRecord = true,
     .canAttack = false,
     .showsContest = true,
     .stateText = "[territory_info_state_contested]"},
    {.name = "in battle",
     .status = Battle,
     .contester = 44,
     .challenger = 30,
     .contesterRecord = true,
     .challengerRecord = true,
     .canAttack = false,
     .showsBattle = true,
     .stateText = "[territory_info_state_battle]"},
    {.name = "combat resolution without users",
     .status = CombatResolution,
     .stateText = "[territory_info_state_combatresolution]"},
};

std::shared_ptr<BattleMapTerritoryInfoData> makeInfo(const InfoCase& c)
{
   auto info = std::make_shared<BattleMapTerritoryInfoData>();
   info->territoryId = c.territory;
   info->status = c.status;
   // Records that a case does not ask for stay null, so the view is also tested without them.
   if (c.ownerRecord)
   {
      info->owner = std::make_shared<BattleMapConvergenceInfoData>();
      info->owner->id = c.owner;
      info->owner->name = "Owner";
      // The suffix brings its own leading space, because the view joins it directly to the name:
      // "Owner" and " [O]" become "Owner [O]".
      info->owner->nameSuffix = " [O]";
      info->owner->position = 3;
   }
   if (c.contesterRecord)
      (info->contester = std::make_shared<BattleMapUserInfoData>())->heroName = "Contester";
   if (c.challengerRecord)
      (info->challenger = std::make_shared<BattleMapUserInfoData>())->heroName = "Challenger";
   // The flag tells whether a claiming user was sent, so the id alone need not express absence.
   info->hasClaimingUser = c.claimingUser != 0;
   info->claimingUserId = c.claimingUser;
   return info;
}
} // namespace

TEST_F(BattleMapRequests, TerritoryInformationView)
{
   for (const InfoCase& c : kInfoCases)
   {
      SCOPED_TRACE(c.name);
      // The view combines the map's state with the received record, so the state has to be in
      // place before the information arrives.
      setState(c.territory, c.status, c.owner, c.contester, c.challenger);
      setLocal(c.localConvergence, c.localRole);
      coupling->setRating(c.rating);
      screens.selected = c.territory;
      // Handed over directly instead of as a frame, so that each case can build its own record.
      map->onTerritoryInfo(makeInfo(c));

      const TerritoryInfoView& v = screens.territoryInfo;
      EXPECT_EQ(c.territory, v.territoryId);
      EXPECT_TRUE(v.isTerritory);
      EXPECT_EQ("Ashen Vale", v.zoneName);
      EXPECT_EQ(1000, v.minRating);
      EXPECT_EQ(c.canAttack, v.canAttack);
      EXPECT_EQ(c.attackError, v.attackError);
      EXPECT_EQ(c.ratingOutOfRange, v.ratingOutOfRange);
      // The owner id on the map decides this, while the text and position below need the owner's
      // record.
      EXPECT_EQ(c.owner != 0, v.hasOwner);
      EXPECT_EQ(c.ownerRecord ? "Owner [O]" : "", v.ownerText);
      EXPECT_EQ(c.ownerRecord ? 3 : 0, v.ownerPosition);
      EXPECT_EQ(c.isOwn, v.isOwnTerritory);
      EXPECT_EQ(c.canAbandon, v.canAbandon);
      EXPECT_EQ(c.abandonError, v.abandonError);
      EXPECT_EQ(c.showsContest, v.showsContest);
      EXPECT_EQ(c.showsBattle, v.showsBattle);
      // The first user changes with the state: the contester during a contest, the challenger in
      // battle. In battle the contester moves to second place.
      EXPECT_EQ(c.showsBattle    ? "Challenger"
                : c.showsContest ? "Contester"
                                 : "",
                v.firstUser.heroName);
      EXPECT_EQ(c.showsBattle ? "Contester" : "", v.secondUser.heroName);
      EXPECT_EQ(c.stateText, v.stateText);
   }
}

TEST_F(BattleMapRequests, ScriptMethods)
{
   deliver({"bm09_battle.bin"});
   // A name of 101 bytes; the final mark shows that its last byte survives the way through script.
   map->findUser(30)->name = std::string(100, 'n') + "!";
   // With user 30 as contester and no challenger, getUserName(1, 3) gives the long name and
   // getUserName(0, 3) an empty string. The first argument therefore selects the contester with 1
   // and the challenger with 0.
   setState(3, Contested, 0, 30);
   struct Case
   {
      const char* expression;
      std::string result;
   } cases[] = {
       {"BattleMap.getWidth()", "6"},
       {"BattleMap.getHeight()", "4"},
       {"BattleMap.getAttackedTerritory()", "2"},
       {"BattleMap.isCapturingTerritory()", "1"},
       {"BattleMap.getLocalPlayer()", "Aldric"},
       {"BattleMap.getUserName(1, 2)", "Aldric"},
       {"BattleMap.getUserName(0, 2)", "Corvin"},
       {"BattleMap.getUserName(1, 3)", std::string(100, 'n') + "!"}, // longer than 63 bytes
       {"BattleMap.getUserName(0, 3)", ""},
       {"BattleMap.getUserName(1, 99)", ""},
       {"BattleMap.getCurrentZoneId()", "1"},
       {"BattleMap.isTerritoryAttackable(200)", "1"},
       {"BattleMap.isTerritoryAttackable(4)", "0"},
       {"BattleMap.isEmptyZone(1)", "0"},
       {"BattleMap.isEmptyZone(2)", "1"},
       {"BattleMap.isEmptyZone(42)", "1"},
       {"BattleMap.moveToZone(1)", "1"},
       {"BattleMap.moveToZone(\"2\")", "0"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.result, script(c.expression)) << c.expression;
   // None of these calls may reach the server, and that includes both moves, to the current zone
   // and to one without territories.
   EXPECT_TRUE(sent().empty());
}

TEST_F(BattleMapRequests, ScriptContestWaitsUntilThePlayerIsFree)
{
   // User 12 is the local player, so contesting territory 2 makes it the attacked territory and
   // blocks further contests from script.
   setState(2, Contested, 0, 12);
   ASSERT_EQ(2, map->getAttackedTerritory());
   script("BattleMap.contest(3)");
   EXPECT_TRUE(sent().empty());
   // A claim by convergence 9 ends the player's contest, and the same script call now sends its
   // frame.
   setState(2, Claimed, 9);
   script("BattleMap.contest(3)");
   EXPECT_EQ(readFixture("out_bm_contest3.bin"), sent());
   // No answer from the server has arrived since the contest, so cancel must go out without
   // waiting for one.
   script("BattleMap.cancel()");
   EXPECT_EQ(readFixture("out_bm_cancel.bin"), sent());
}

TEST_F(BattleMapRequests, AMapWithoutAZoneAnswersItsDefaults)
{
   SimObjectPtr<BattleMap> empty = new BattleMap;
   // Registered under its own name so that script can address it beside the map of the fixture.
   ASSERT_TRUE(empty->registerObject("EmptyBattleMap"));
   EXPECT_EQ("-1", script("EmptyBattleMap.getCurrentZoneId()"));
   EXPECT_EQ("", script("EmptyBattleMap.getLocalPlayer()"));
   EXPECT_EQ("0", script("EmptyBattleMap.isCapturingTerritory()"));
   EXPECT_EQ("0", script("EmptyBattleMap.isTerritoryAttackable(1)"));
   // Without a zone there is no territory to look up, so both requests must end quietly although
   // the connection is open.
   empty->contest(1);
   empty->abandon(1);
   EXPECT_TRUE(sent().empty());
   // The handle only follows the object and does not own it, so the test has to delete it.
   empty->deleteObject();
}

TEST_F(BattleMapRequests, TheShippedPhrasesHoldEveryWorldMapText)
{
   for (const char* language : {"en", "de"})
   {
      // The phrases are loaded before the view is built, because its texts are resolved at that
      // moment. The other tests see the bracketed keys instead.
      records::loadShippedPhrases(language);
      for (S32 id : {1, 2})
      {
         screens.selected = id;
         setState(id, Contested, 7, 44);
         auto info = std::make_shared<BattleMapTerritoryInfoData>();
         info->territoryId = id;
         info->status = Contested;
         info->contester = std::make_shared<BattleMapUserInfoData>();
         // All three roles are set, so that each one needs its title and the count below must be
         // 3.
         info->contester->chancellor = info->contester->archmage = info->contester->warlord = true;
         map->onTerritoryInfo(info);
         const TerritoryInfoView& view = screens.territoryInfo;
         // An exclamation mark is taken as the sign of a phrase that could not be resolved, so the
         // shipped wording of these texts must not contain one itself.
         for (const std::string& text : {view.stateText, view.attackError, view.abandonError})
            EXPECT_EQ(std::string::npos, text.find('!')) << language << ": " << text;
         EXPECT_EQ(3u, view.firstUser.titles.size());
      }
      // The player's rating of 1200 is now below the minimum, so contest opens its refusal box,
      // which is the last call recorded.
      map->getCurrentZone()->minRating = 5000;
      map->contest(3);
      EXPECT_EQ(std::string::npos, screens.calls.back().find('!')) << screens.calls.back();
   }
}
