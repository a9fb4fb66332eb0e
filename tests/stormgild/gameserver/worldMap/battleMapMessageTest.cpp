// The player-versus-player world map driven by type 27 frames that
// makeWorldMap.py wrote field by field: each server kind brings the map to
// the state its layout describes; the client's own kinds read nothing.
#include "worldMapTestSupport.h"

#include "console/console.h"
#include "math/mRandom.h"
#include "stormgild/utility/exception.h"
#include "stormgild/utility/unitCustomizeData.h"

#include "../../../core/consoleCapture.h"

using namespace worldmap;

namespace
{
using Lines = std::vector<std::string>;

// Collects the keys in the table's own iteration order, so the comparisons below check that order
// as well as the contents.
std::vector<S32> keys(const auto& table)
{
   std::vector<S32> found;
   for (const auto& entry : table)
      found.push_back(S32(entry.first));
   return found;
}

// Adds nothing to the suite it derives from; it gives these tests their own group name.
class BattleMapMessages : public BattleMapSuite
{
};
} // namespace

TEST_F(BattleMapMessages, InitRegistersTheMapKeepingTheFirstZoneAndTerritoryOfEachKey)
{
   // Starts before the delivery because the whole list of normal lines is compared at the end.
   ConsoleCapture capture;
   deliver({"bm05_init.bin"});
   ASSERT_TRUE(map);
   EXPECT_EQ(map.getObject(), BattleMap::findRegistered());
   EXPECT_EQ(6, map->getWidth());
   EXPECT_EQ(4, map->getHeight());
   EXPECT_EQ((std::vector<S32>{1, 2, 3, 4}), keys(map->getZones()));
   std::shared_ptr<BattleMapZone> vale = map->findZone(1);
   EXPECT_EQ("Ashen Vale", vale->name);
   // 0x102 does not fit in one byte, so a reader that took only a byte of this field would fail
   // here.
   EXPECT_EQ(0x102, vale->gridValue);
   EXPECT_EQ("unused", vale->secondText);
   EXPECT_EQ(1000, vale->minRating);
   EXPECT_EQ(1500, vale->maxRating);
   // Ids share a slot when their low bytes match: 257 is 256 + 1 and falls on slot 1. It therefore
   // adds no key of its own, and seven territories are counted.
   EXPECT_EQ((std::vector<S32>{0, 1, 2, 3, 4, 5, 200}), keys(vale->territories));
   EXPECT_TRUE(vale->findTerritory(1)->isEdge);
   // A nonzero byte is not enough to make an edge.
   EXPECT_FALSE(vale->findTerritory(3)->isEdge); // edge byte 2
   EXPECT_EQ((std::vector<U8>{0, 4, 0, 2}), vale->findTerritory(3)->neighbours);
   // As a signed byte 0x80 is -128, and a count below zero gives an empty list rather than 128
   // entries.
   EXPECT_TRUE(vale->findTerritory(4)->neighbours.empty()); // count 0x80
   EXPECT_EQ(Unclaimed, vale->findTerritory(200)->status);
   // 257 lost its slot to 1 and answers for no id, 1's slot only for 1.
   EXPECT_EQ(nullptr, vale->findTerritory(257));
   EXPECT_EQ(1, vale->findTerritory(1)->id);
   // As a signed 16-bit number 0xFFFF is -1, so the zone is kept but gets no territories.
   EXPECT_TRUE(map->findZone(3)->territories.empty()); // count 0xFFFF
   // 258 came first and holds 2's slot: neither id is found there.
   std::shared_ptr<BattleMapZone> twins = map->findZone(4);
   // 258 is 256 + 2, so both ids want slot 2 and only the first is stored. A lookup of 2 reaches
   // that slot but finds another id in it, and 258 is not found either.
   EXPECT_EQ(1u, twins->territories.size());
   EXPECT_EQ(nullptr, twins->findTerritory(2));
   EXPECT_EQ(nullptr, twins->findTerritory(258));
   EXPECT_EQ(nullptr, map->findZone(5));
   EXPECT_EQ(nullptr, map->getCurrentZone());
   // -1 stands for no territory under attack; 0 could not, since it is a territory id in this
   // zone.
   EXPECT_EQ(-1, map->getAttackedTerritory());
   EXPECT_EQ(ColorI(255, 255, 255, 0), map->getConvergenceColour(12)); // no colours yet
   EXPECT_EQ((Lines{"Initializing battle map...", "Battle map has 4 zones",
                    "Ashen Vale has 7 territories", "Empty Reach has 0 territories",
                    "Cinder Isle has 0 territories", "Twin Reach has 1 territories"}),
             capture.at(Con::Normal));
}

TEST_F(BattleMapMessages, ANewInitReplacesTheMapAndANegativeZoneCountGivesNoZones)
{
   deliver({"bm05_init.bin"});
   // This pointer does not own the map and turns null when the object is deleted, which is how the
   // test sees that the second init destroyed the first map.
   SimObjectPtr<BattleMap> first = map.getObject();
   // Begun after the first init so that only the lines of the second one are compared.
   ConsoleCapture capture;
   deliver({"bm05_empty.bin"});
   EXPECT_TRUE(first.isNull());
   ASSERT_TRUE(map);
   EXPECT_EQ(map.getObject(), BattleMap::findRegistered());
   EXPECT_TRUE(map->getZones().empty());
   EXPECT_EQ((Lines{"Initializing battle map...", "Battle map has 0 zones"}),
             capture.at(Con::Normal));
}

TEST_F(BattleMapMessages, ZoneEntryTakesUsersConvergencesAndStatesAndTellsTheScreens)
{
   deliver({"bm05_init.bin"});
   ConsoleCapture capture;
   deliver({"bm06_zone.bin"});
   EXPECT_EQ(1, map->getCurrentZone()->id);
   EXPECT_EQ(12, map->getLocalUserId());
   // 12 was sent twice but appears once: a repeated id does not replace the record that came
   // first.
   EXPECT_EQ((std::vector<S32>{12, 30, 44, 50}), keys(map->getUsers()));
   const BattleMapUser* aldric = map->findUser(12);
   EXPECT_EQ("Aldric", aldric->name); // the second record of 12 was dropped
   EXPECT_EQ(1, aldric->zoneId);
   // A zone of -1 marks a user who is known to the map but not present in the zone.
   EXPECT_EQ(-1, map->findUser(44)->zoneId);
   EXPECT_TRUE(map->findUser(44)->warlord);
   EXPECT_TRUE(map->findUser(30)->archmage);
   // Convergence 7 keeps its record; 9 is made from its user; the colour of
   // a convergence is that of its user with the lowest id.
   EXPECT_EQ((std::vector<S32>{7, 9}), keys(map->getConvergences()));
   EXPECT_EQ(ColorI(200, 10, 10), map->findConvergence(7).colour);
   EXPECT_EQ("Ember Court", map->findConvergence(9).name);
   EXPECT_EQ(ColorI(0, 255, 0), map->findConvergence(9).colour);
   // getConvergenceColour takes a user id, while findConvergence takes a convergence id; 30 here
   // is a user.
   EXPECT_EQ(ColorI(255, 0, 0), map->getConvergenceColour(30));
   EXPECT_EQ(ColorI(1, 2, 3), map->getConvergenceColour(50));
   EXPECT_EQ(ColorI(1, 2, 3), map->getConvergenceColour(99)); // no user: convergence 0
   // The state was applied twice: the previous contester equals the current.
   std::shared_ptr<BattleMapTerritory> contested = territory(2);
   EXPECT_EQ(Contested, contested->status);
   EXPECT_EQ(12, contested->contestingUser);
   EXPECT_EQ(12, contested->previousContestingUser);
   // While a territory is contested, captureTime is the tick at which the capture ends, so the
   // time left is that tick minus the clock.
   EXPECT_EQ(testClock() + 40000, contested->captureTime);
   EXPECT_EQ(300000, contested->captureDuration);
   EXPECT_EQ(40000, contested->getRemainingMs());
   // testClock returns a reference, so the test moves time by hand: 40000 - 1500 leaves 38500.
   testClock() += 1500;
   EXPECT_EQ(38500, contested->getRemainingMs());
   EXPECT_EQ((Lines{"setZone 1", "refreshMinimap"}), screens.calls);
   EXPECT_EQ((Lines{"Local user has ID 12", "Zone 1 contains 4 patrias.",
                    "Zone 1 has 1 referenced patrias outside the zone.",
                    "Zone 1 has 1 referenced convergences."}),
             capture.errors());
   const Lines normal = capture.at(Con::Normal);
   // The packed colour is printed as a signed 32-bit number: 0xFF0000FF is 4278190335, and minus
   // 4294967296 that is -16776961.
   EXPECT_EQ("12: Aldric Iron Pact (7) - -16776961 )", normal.at(0)); // 0xFF0000FF
}

TEST_F(BattleMapMessages, AZoneTheMapLacksChangesNothing)
{
   // The entry leaves screens.calls empty, so the check at the end sees only what the unknown zone
   // caused.
   enterAshenVale();
   deliver({"bm06_unknown_zone.bin"});
   EXPECT_EQ(1, map->getCurrentZone()->id);
   EXPECT_EQ(12, map->getLocalUserId());
   EXPECT_EQ(4u, map->getUsers().size());
   EXPECT_TRUE(screens.calls.empty());
}

TEST_F(BattleMapMessages, ReopeningTheLobbyShowsTheCurrentZoneAndCallsTheScript)
{
   // The script joins its arguments with "|" into one variable, so a single comparison checks
   // their values and their order.
   Con::evaluate("function BattleMap::onEnterZone(%this, %id, %name, %min, %max)"
                 "{ $WM::entered = %id @ \"|\" @ %name @ \"|\" @ %min @ \"|\" @ %max; }");
   // Console variables outlive a test, so the variable is cleared before it can serve as proof
   // that the script was not called.
   Con::setVariable("$WM::entered", "");
   deliver({"bm05_init.bin"});
   // Without zone data the call reopens the current zone. Before the first zone entry there is
   // none, so neither the screens nor the script are told.
   map->enterZone(nullptr);
   EXPECT_TRUE(screens.calls.empty());
   EXPECT_EQ(std::string(""), Con::getVariable("$WM::entered"));
   deliver({"bm06_zone.bin"});
   // The zone entry itself reported setZone; clearing the list leaves only what the reopening
   // adds.
   screens.calls.clear();
   map->enterZone(nullptr);
   EXPECT_EQ((Lines{"setZone 1"}), screens.calls);
   EXPECT_EQ(std::string("1|Ashen Vale|1000|1500"), Con::getVariable("$WM::entered"));
}

TEST_F(BattleMapMessages, UsersEnterAndLeaveTheZone)
{
   enterAshenVale();
   ConsoleCapture capture;
   // The convergence record that comes with a user overwrites the stored one, so the new name and
   // colour also show for user 12, who belongs to convergence 7.
   deliver({"bm07_existing.bin"});
   EXPECT_EQ("Iron Pact Reborn", map->findConvergence(7).name);
   EXPECT_EQ(ColorI(10, 20, 30), map->findConvergence(7).colour);
   EXPECT_EQ(ColorI(10, 20, 30), map->getConvergenceColour(12));

   // User 44 was already known with zone -1 and the warlord role. The message brings 44 into zone
   // 1 and replaces the roles, so warlord is gone and chancellor is set.
   deliver({"bm07_new.bin"});
   const BattleMapUser* corvin = map->findUser(44);
   EXPECT_EQ(1, corvin->zoneId);
   EXPECT_TRUE(corvin->chancellor);
   EXPECT_FALSE(corvin->warlord);
   EXPECT_EQ(ColorI(0, 128, 0), map->findConvergence(9).colour);
   EXPECT_EQ(ColorI(0, 128, 0), map->getConvergenceColour(44));

   // Leaving has two forms: the first keeps the record and sets its zone to -1, the second erases
   // the user.
   deliver({"bm08_left_keep.bin", "bm08_left_remove.bin"});
   EXPECT_EQ(-1, map->findUser(30)->zoneId);
   EXPECT_EQ(nullptr, map->findUser(44));
   EXPECT_EQ((Lines{"Existing user entered map.", "New user entered map.",
                    "User 30 left, do not remove.", "User 44 left, remove."}),
             capture.errors());
}

TEST_F(BattleMapMessages, UserAndStateMessagesBeforeTheFirstZoneEntryChangeNothing)
{
   // The map exists but has no current zone. Both messages depend on one, so neither users nor
   // territory states are taken.
   deliver({"bm05_init.bin", "bm07_new.bin", "bm09_battle.bin"});
   EXPECT_TRUE(map->getUsers().empty());
   EXPECT_EQ(Unclaimed, map->findZone(1)->findTerritory(2)->status);
   EXPECT_TRUE(screens.calls.empty());
}

TEST_F(BattleMapMessages, TerritoryStatesMoveTheCaptureTimerAndTheAttackedTerritory)
{
   enterAshenVale();
   ConsoleCapture capture;
   deliver({"bm09_battle.bin"});
   // Held across both deliveries: the checks after the second one work only because the territory
   // is updated in place and not replaced.
   std::shared_ptr<BattleMapTerritory> fought = territory(2);
   EXPECT_EQ(Battle, fought->status);
   // In a battle captureTime changes its meaning from an end tick to the milliseconds left. Code
   // that reads the field must look at the status first.
   EXPECT_EQ(40000u, fought->captureTime); // paused: the time left
   // Moving the clock by five seconds shows that the paused timer no longer depends on it.
   testClock() += 5000;
   EXPECT_EQ(40000, fought->getRemainingMs());
   EXPECT_EQ(44, fought->challengingUser);
   EXPECT_EQ(0, fought->previousChallengingUser);
   ASSERT_TRUE(fought->contesterLooks);
   EXPECT_EQ(1u, fought->contesterLooks->patternIndex);
   EXPECT_EQ(4u, fought->contesterLooks->variationIndex);
   EXPECT_EQ((std::vector<std::string>{"helm", "cape"}), fought->contesterLooks->imageNames);
   // The looks are optional for each side: only the contester's came with this message, so the
   // challenger's pointer stays null.
   EXPECT_EQ(nullptr, fought->challengerLooks);
   EXPECT_EQ(2, map->getAttackedTerritory());
   EXPECT_EQ((Lines{"Processing battle map message", "Territory 2 has status BATTLE",
                    "Territory 2 is contested by user 12",
                    "User 44 is challenging user 12 for control of territory 2",
                    "Capture paused with 40 seconds remaining."}),
             capture.at(Con::Normal));

   deliver({"bm09_claimed.bin"});
   EXPECT_EQ(Claimed, fought->status);
   EXPECT_EQ(7, fought->ownerConvergence);
   // The change of state moves the users of the battle, 12 and 44, into the previous fields.
   EXPECT_EQ(12, fought->previousContestingUser);
   EXPECT_EQ(44, fought->previousChallengingUser);
   EXPECT_EQ(nullptr, fought->contesterLooks);
   // The attack ends with the battle, so the value goes back to -1.
   EXPECT_EQ(-1, map->getAttackedTerritory());
   // One entry for each of the two states delivered.
   EXPECT_EQ((Lines{"territoryChanged 0 2", "territoryChanged 0 2"}), screens.calls);
}

TEST_F(BattleMapMessages, TimersBeyondWhatTheTickCountHoldsStopAtItsLimit)
{
   enterAshenVale();
   // The last argument is in seconds: 3000000 s are 3000000000 ms, more than the 2147483647 that
   // S32 can hold, so the result stops at S32_MAX instead of turning negative.
   setState(3, Contested, 0, 44, 0, 3000000); // about 35 days
   EXPECT_EQ(S32_MAX, territory(3)->getRemainingMs());
   // The paused form has to be limited too: the largest U32 count of seconds times 1000 does not
   // fit in 32 bits.
   setState(3, Battle, 0, 44, 30, 0xFFFFFFFFu);
   EXPECT_EQ(S32_MAX, territory(3)->getRemainingMs());
}

TEST_F(BattleMapMessages, TerritoryInformationIsReadCachedAndShown)
{
   enterAshenVale();
   // Must be set before the delivery, because information is kept only for the selected territory.
   screens.selected = 1;
   deliver({"bm11_info.bin"});
   const auto& info = territory(1)->getInfo();
   // A fatal check, since the lines below follow these pointers.
   ASSERT_TRUE(info && info->owner && info->contester);
   EXPECT_EQ(Contested, info->status);
   EXPECT_EQ(" [IP]", info->owner->nameSuffix);
   EXPECT_EQ(ColorI(9, 8, 7), info->owner->colour);
   EXPECT_EQ(500, info->owner->gnosis);
   EXPECT_EQ((std::vector<std::string>{"a", "b"}), info->owner->texts);
   // A side that the message leaves out is a null pointer and not an empty record.
   EXPECT_EQ(nullptr, info->challenger);
   EXPECT_TRUE(info->hasClaimingUser);
   EXPECT_EQ(12, info->claimingUserId);
   // The owner record replaces the convergence's entry.
   EXPECT_EQ(ColorI(9, 8, 7), map->findConvergence(7).colour);

   const UserInfoView& contester = screens.territoryInfo.firstUser;
   EXPECT_TRUE(screens.territoryInfo.showsContest);
   EXPECT_EQ("Corvin", contester.heroName);
   EXPECT_EQ("Level 9", contester.levelText);
   EXPECT_EQ(9, contester.level);
   EXPECT_EQ(2, contester.race);
   // The six numbers are compared as one list, so two fields read in the wrong order show up at
   // once.
   EXPECT_EQ(
       (std::vector<S32>{11, 1450, 5, 20, 12, 6}),
       (std::vector<S32>{contester.firstStatistic, contester.rating, contester.eras,
                         contester.matchesPlayed, contester.matchesWon, contester.sixthStatistic}));
   // The titles come in a fixed order: chancellor, archmage, warlord.
   EXPECT_EQ(
       (std::vector<std::string>{"[title_chancellor]", "[title_archmage]", "[title_warlord]"}),
       contester.titles);
   EXPECT_EQ((Lines{"showTerritoryInfo 1"}), screens.calls);
}

TEST_F(BattleMapMessages, UserInformationWithoutStatisticsHasTheLevelRightAfterTheRoles)
{
   enterAshenVale();
   screens.selected = 2;
   deliver({"bm11_battle_info.bin"});
   const TerritoryInfoView& view = screens.territoryInfo;
   EXPECT_TRUE(view.showsBattle);
   EXPECT_EQ("Corvin", view.firstUser.heroName); // the challenger first
   EXPECT_EQ(1300, view.firstUser.rating);
   EXPECT_EQ("Aldric", view.secondUser.heroName);
   // The level is read correctly only if the reader skips the missing statistics; reading them
   // anyway would take the level's bytes for a statistic.
   EXPECT_EQ(4, view.secondUser.level);
   EXPECT_EQ("Level 4", view.secondUser.levelText);
   // Without statistics the rating keeps 0, so 0 does not tell a missing rating from a real one.
   EXPECT_EQ(0, view.secondUser.rating);
   EXPECT_TRUE(view.secondUser.titles.empty());
}

TEST_F(BattleMapMessages, InformationOnATerritoryOtherThanTheSelectedOneIsDropped)
{
   enterAshenVale();
   screens.selected = 2;
   deliver({"bm11_info.bin"});
   EXPECT_EQ(nullptr, territory(1)->getInfo());
   // The frame's owner record would have changed this colour to 9, 8, 7. The old colour shows that
   // a dropped message has no side effect on the convergences.
   EXPECT_EQ(ColorI(200, 10, 10), map->findConvergence(7).colour);
   EXPECT_TRUE(screens.calls.empty());
   // The whole id is compared: 200 is not taken for -56.
   screens.selected = 200;
   // Built by hand and passed straight to the map, so the id comparison is tested without a frame.
   auto info = std::make_shared<BattleMapTerritoryInfoData>();
   info->territoryId = 200;
   map->onTerritoryInfo(info);
   // Compares pointers: the map keeps the very object it was given.
   EXPECT_EQ(info, territory(200)->getInfo());
   EXPECT_EQ((Lines{"showTerritoryInfo 200"}), screens.calls);
}

TEST_F(BattleMapMessages, TimeOutsCallTheScriptsAndACaptureOpensTheLobbyBox)
{
   // Both handlers store their text in variables. The brackets in the first make a call with no
   // text, "[]", differ from no call at all.
   Con::evaluate("function BattleMap::refuseTimeoutMessage(%this, %text)"
                 "{ $WM::refused = \"[\" @ %text @ \"]\"; }"
                 "function BattleMap::disconnectTimeoutMessage(%this, %text)"
                 "{ $WM::disconnected = %text; }");
   enterAshenVale();
   deliver({"bm15_refuse.bin", "bm13_disconnect.bin", "bm14_capture.bin"});
   EXPECT_EQ(std::string("[]"), Con::getVariable("$WM::refused"));
   EXPECT_EQ(std::string("Your opponent left the battle."), Con::getVariable("$WM::disconnected"));
   // Only the capture reaches the screens; the other two messages end in the scripts.
   EXPECT_EQ((Lines{"GUI_Lobby box [battlemap_territoryclaimed]|Iron Pact claimed Ashen Vale.||"}),
             screens.calls);
}

TEST_F(BattleMapMessages, ConvergenceNotificationsKeepTheLastOfEachType)
{
   enterAshenVale();
   // Decoded on its own first, to look at the list as read, before the same file is delivered to
   // the map.
   std::unique_ptr<BattleMapMessage> message = receive<BattleMapMessage>("bm16_notifications.bin");
   auto* list = message->getPayloadAs<BattleMapConvergenceNotification>();
   ASSERT_EQ(4u, list->notifications.size());
   // An entry that cannot be used stays in the list as null, so whoever walks the list must check
   // each pointer.
   EXPECT_EQ(nullptr, list->notifications[0]);
   EXPECT_EQ(7, list->notifications[2]->type);
   deliver({"bm16_notifications.bin"});

   std::shared_ptr<ConvergenceTerritoryCapNotification> cap = map->getTerritoryCapNotification();
   ASSERT_TRUE(cap);
   EXPECT_EQ((std::vector<U32>{5, 3, 2}),
             (std::vector<U32>{cap->claimCap, cap->claimCount, cap->conquestTerritories}));
   // 1.5 and 0.25 have exact binary forms, so comparing the floats for equality is sound here.
   EXPECT_EQ(1.5f, cap->territoryBonus);
   EXPECT_EQ(0.25f, cap->warlordBonus);
   std::shared_ptr<ConvergenceMembershipNotification> membership = map->getMembershipNotification();
   // Stops before the member list is read if the notification is missing or marked as not present.
   ASSERT_TRUE(membership && membership->present);
   EXPECT_EQ("Iron Pact", membership->convergenceName);
   ASSERT_EQ(2u, membership->members.size());
   const auto& aldric = membership->members.front();
   EXPECT_EQ("Aldric", aldric.name);
   EXPECT_EQ((std::vector<bool>{true, false, true}),
             (std::vector<bool>{aldric.chancellor, aldric.archmage, aldric.warlord}));
   EXPECT_TRUE(membership->members.back().archmage);
   // The cap comes before the count, and each screen call appears once although the list has four
   // entries.
   EXPECT_EQ((Lines{"setClaimCap 5 3", "updateConquestStatus"}), screens.calls);
}

TEST_F(BattleMapMessages, TheClientsOwnKindsAndUnknownKindsCarryNothing)
{
   enterAshenVale();
   FrameFeed feed("bm_client_kinds.bin");
   ConsoleCapture capture;
   // The kinds are listed in the order in which the frames stand in the file, since each turn
   // takes the next frame.
   for (S32 kind : {1, 3, 4, 10, 12, 17, 2, 99})
   {
      std::unique_ptr<BattleMapMessage> message = feed.next<BattleMapMessage>();
      ASSERT_TRUE(message);
      EXPECT_EQ(kind, message->getKind());
      EXPECT_EQ(nullptr, message->getPayload()) << kind;
   }
   // The same frames now go through the connection, to show that they change no state, log no
   // warning and cause no reply.
   deliver({"bm_client_kinds.bin"});
   EXPECT_EQ(1, map->getCurrentZone()->id);
   EXPECT_EQ(ServerCoupling::AwaitingLoginResponse, coupling->getState()); // still connected
   EXPECT_TRUE(capture.warnings().empty());
   EXPECT_TRUE(screens.calls.empty());
   EXPECT_TRUE(sent().empty());
}

TEST_F(BattleMapMessages, BodiesCutShortOrCountingPastTheirEndAreRefused)
{
   const Bytes whole = readFixture("bm06_zone.bin");
   Bytes cut(whole.begin(), whole.end() - 3);
   // The header's length is set to the shortened body, so the frame as such is complete. The
   // refusal must then come from a field that runs past the end of the body, not from waiting for
   // more bytes.
   cut[6] = U8(cut.size() - NetworkMessage::HeaderSize);
   Bytes overcounted = whole;
   // With 0x7F as its high byte the count is at least 0x7F00, or 32512. It stays positive when
   // read as signed, so it is not taken for an empty list, and the body is far too short for it.
   overcounted[NetworkMessage::HeaderSize + 7] = 0x7F; // the zone's user count, high byte
   for (const Bytes& frame : {cut, overcounted})
   {
      // Each frame gets a fresh pair, so bytes left unread by one refusal cannot reach the next
      // frame.
      SocketPair pair;
      pair.feed(frame);
      EXPECT_THROW(NetworkMessage::receive(pair.client.get()), ProtocolException);
   }
}

TEST_F(BattleMapMessages, AScreenMayDeleteTheMapWhileItIsTold)
{
   // The two calls stand for two places where the map talks to a screen: during the zone entry and
   // while it handles notifications.
   for (const char* deletingCall : {"setZone 1", "setClaimCap 5 3"})
   {
      deliver({"bm05_init.bin"});
      // Runs inside the map's own method, so once the map is gone that method must not touch its
      // members or call another screen.
      screens.after = [&](const std::string& call)
      {
         if (call == deletingCall)
            map->deleteObject();
      };
      // When setZone deletes the map, the notifications arrive with no map left and must do
      // nothing.
      deliver({"bm06_zone.bin", "bm16_notifications.bin"});
      // The lambda refers to the loop variable, so the hook is removed before that variable goes
      // out of scope.
      screens.after = nullptr;
      EXPECT_TRUE(map.isNull()) << deletingCall;
      // The deleting call is the last one recorded: refreshMinimap does not follow setZone, and
      // updateConquestStatus does not follow setClaimCap.
      EXPECT_EQ(deletingCall, screens.calls.back());
   }
}

TEST(BattleMapUser, IconSpotsComeFromOneGeneratorSeededCafeBabe)
{
   // The generator is shared by all users, so those made in earlier tests have already advanced
   // it; seeding it again makes the draws predictable.
   BattleMapUser::getIconGenerator().setSeed(S32(0xCAFEBABE));
   BattleMapUser first(-1);
   BattleMapUser second(3);
   MRandomLCG reference(S32(0xCAFEBABE));
   // Y is drawn before X. The remainders keep Y at 1200 or less and X at 1084 or less; swapping
   // the draws would change both values.
   EXPECT_EQ(S32(reference.nextRaw() % 1201), first.iconY);
   EXPECT_EQ(S32(reference.nextRaw() % 1085), first.iconX);
   // The second user continues the same sequence with the third and fourth draws and does not
   // start again from the seed.
   EXPECT_EQ(S32(reference.nextRaw() % 1201), second.iconY);
   EXPECT_EQ(S32(reference.nextRaw() % 1085), second.iconX);
   EXPECT_EQ(3, second.zoneId);
}
