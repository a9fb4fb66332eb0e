// The two kinds of match: a battle between players takes its players'
// upgrade tables and the strategic-location actions, a single-player mission
// keeps its description for the screens and ends only through its own
// outcome; and the quest entries of the single-player list as read from
// bytes laid out field by field.
#include "../../recordSupport.h"

#include "gui/core/guiControl.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/pvpMatch.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/utility/exception.h"

#include "../../../core/consoleCapture.h"
#include "../matchTrafficSupport.h"

#include <algorithm>
#include <functional>

using namespace records;
using Thaumarchs::ActionPointLocation;
using Thaumarchs::APUpgradeable;
using Thaumarchs::UnitType;

namespace
{
constexpr const char* kPvpMissionScripts = R"(
$log = "";
function Match::setOverviewMap(%this, %map) { if ($deleteAt $= "setup") %this.delete(); }
function loadCombatResolutionGui(%outcome) { $log = $log @ "results " @ %outcome @ " "; if ($deleteAt $= "results") $match.delete(); }
function disableClientLogic() { $log = $log @ "disable "; if ($deleteAt $= "disable") $match.delete(); }
function endGameDisconnect2() { $log = $log @ "disconnect "; }
function replicateFoliage() {}
)";

class PvpMission : public RecordSuite
{
protected:
   void SetUp() override
   {
      Con::evaluate(kPvpMissionScripts);
      Con::setVariable("$deleteAt", "");
   }
   void TearDown() override
   {
      ServerCoupling::destroyInstance();
      if (mMatch)
         mMatch->deleteObject();
      UnitType::clearRegistry();
   }

   // A registered match of class T with players 1 (local, the host) and 2,
   // the one scripts find as $match.
   template <class T> T& makeKind(std::initializer_list<U16> players = {1, 2})
   {
      if (mMatch)
         mMatch->deleteObject();
      auto* match = new T;
      EXPECT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      for (U16 id : players)
         match->addPlayer(id);
      match->setHostPlayer(1);
      Con::setIntVariable("$match", S32(match->getId()));
      mMatch = match;
      return *match;
   }

   template <class Message> static std::unique_ptr<Message> matchData(const char* fixture)
   {
      auto message = std::make_unique<Message>();
      RecordStream in(readFixture(fixture, "matchdata"));
      message->unpack(in.stream());
      return message;
   }

   static std::unique_ptr<MatchUpdateMessage> updateOf(const char* fixture)
   {
      return matchTraffic::receiveWhole<MatchUpdateMessage>(matchTraffic::fixture(fixture));
   }

   SimObjectPtr<Match> mMatch;
};

// Every error and normal line the console took.
std::vector<std::string> loggedLines(const ConsoleCapture& console)
{
   std::vector<std::string> lines;
   for (const auto& [level, line] : console.all())
      lines.push_back(line);
   return lines;
}
} // namespace

// --- the battle between players --------------------------------------------------------------------

// Player 1's table arrives (its first record of an id kept); a table for
// player 9, whom the match does not list, is dropped; player 2, whose table
// the data lacks, answers with the shared default upgrade.
TEST_F(PvpMission, UpgradeTablesGoToTheListedPlayers)
{
   PvpMatch& match = makeKind<PvpMatch>();
   auto data = matchData<PvpMatchDataMessage>("pvp.bin");
   ASSERT_EQ(1u, data->mUpgradeTables.count(2));
   data->mUpgradeTables[9] = data->mUpgradeTables[1];
   data->mUpgradeTables.erase(2);
   match.setup(*data);

   const StrategicLocationUpgrade& fallback = match.getPlayer(1)->getUpgrade(999);
   struct Case
   {
      U16 player;
      U32 upgradeId;
      const char* name; // null: the shared default
   };
   for (const Case& c : {Case{1, 21, "Palisade"}, Case{1, 22, nullptr}, Case{2, 21, nullptr}})
   {
      const StrategicLocationUpgrade& upgrade = match.getPlayer(c.player)->getUpgrade(c.upgradeId);
      if (c.name)
         EXPECT_EQ(c.name, upgrade.mName) << c.player << "/" << c.upgradeId;
      else
         EXPECT_EQ(&fallback, &upgrade) << c.player << "/" << c.upgradeId;
   }
   EXPECT_EQ(30000u, match.getPlayer(1)->getUpgrade(21).mBuildTime);
   EXPECT_TRUE(match.getPlayer(2)->mUpgrades.empty());
   EXPECT_EQ(nullptr, match.getPlayer(9)) << "no player is made for a table";
}

// A script of the match's own set-up that deletes it: neither kind touches
// the match after that.
TEST_F(PvpMission, SetUpStopsWhenAScriptDeletedTheMatch)
{
   Con::setVariable("$deleteAt", "setup");
   makeKind<PvpMatch>().setup(*matchData<PvpMatchDataMessage>("pvp.bin"));
   EXPECT_EQ(nullptr, mMatch.getObject());
   makeKind<SinglePlayerMission>({1}).setup(*matchData<SinglePlayerDataMessage>("singlePlayer.bin"));
   EXPECT_EQ(nullptr, mMatch.getObject());
}

namespace
{
// An upgradeable location of the match under id whose current level offers
// upgrade 21.
APUpgradeable* placeUpgradeable(Match& match, U32 id, ActionPointLocation* location)
{
   EXPECT_TRUE(location->registerObject());
   auto* record = new ActionPoint;
   record->mActionPointId = id;
   EXPECT_TRUE(record->registerObject());
   location->setRecord(record);
   match.mActionPoints[id] = location;
   auto* upgradeable = dynamic_cast<APUpgradeable*>(location);
   if (upgradeable)
   {
      StrategicLocationUpgrade level;
      level.mNextUpgrades = {21};
      upgradeable->setCurrentUpgrade(level);
   }
   return upgradeable;
}
} // namespace

// Kind 31 reaches the upgradeable location of its id in a battle between
// players only: queued there, upgrade 21 waits and leaves the offers. A
// location of another kind, a mission and a plain match change nothing and
// log nothing.
TEST_F(PvpMission, StrategicLocationActionsReachOnlyUpgradeableLocations)
{
   struct Case
   {
      const char* what;
      std::function<Match&()> make;
      bool upgradeable;
      std::vector<std::string> lines; // what the console shows
   };
   const Case cases[] = {
      {"battle between players", [&]() -> Match& { return makeKind<PvpMatch>(); }, true,
       {"ActionPoint: 201, Action 64: Upgrade type 21 queued."}},
      {"location that is not upgradeable", [&]() -> Match& { return makeKind<PvpMatch>(); }, false, {}},
      {"mission", [&]() -> Match& { return makeKind<SinglePlayerMission>(); }, true, {}},
      {"plain match", [&]() -> Match& { return makeKind<Match>(); }, true, {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Match& match = c.make();
      match.getPlayer(1)->mUpgrades = matchData<PvpMatchDataMessage>("pvp.bin")->mUpgradeTables[1];
      ServerCoupling::getInstance()->setMatch(&match);
      APUpgradeable* location =
         placeUpgradeable(match, 201, c.upgradeable ? new APUpgradeable(false) : new ActionPointLocation(false));
      auto update = updateOf("mu31_upgrade");
      ConsoleCapture console;
      match.handleMatchUpdate(*update);
      EXPECT_EQ(c.lines, loggedLines(console));
      if (location)
      {
         const bool taken = c.lines.size() == 1;
         EXPECT_EQ(taken ? 1u : 0u, location->getQueue()->getWaiting().size());
         EXPECT_EQ(!taken, location->getCurrentUpgrade().isUpgradeAvailable(21));
      }
      ServerCoupling::getInstance()->setMatch(nullptr);
   }
}

// A kind-31 update whose part did not arrive, and one for an id without
// location, are refused with their errors.
TEST_F(PvpMission, StrategicLocationActionErrors)
{
   PvpMatch& match = makeKind<PvpMatch>();
   MatchUpdateMessage partless;
   RecordStream in({0, 0, 0, 31, 0, 0});
   EXPECT_THROW(partless.unpack(in.stream()), MessageFormatException);
   ASSERT_EQ(31u, partless.getPartKind());
   ASSERT_EQ(nullptr, partless.getPart());
   auto missing = updateOf("mu31_upgrade");
   ConsoleCapture console;
   match.handleMatchUpdate(partless);
   match.handleMatchUpdate(*missing);
   EXPECT_EQ((std::vector<std::string>{"Error, data was not a strategic location message",
                                       "Error, could not find actionpoint 201"}),
             console.errors());
}

// --- the single-player mission ----------------------------------------------------------------------

// The mission information by kind and type: a mission's type phrase and
// value (a type beyond 5 has no phrase but keeps the value), a quest's
// phrase without value; the description, the player's level and the
// expedition's health in every case.
TEST_F(PvpMission, MissionInformationByKindAndType)
{
   loadPhrases({{"missioninfo_type_basic", "Basic"},
                {"missioninfo_type_boss", "Boss"},
                {"missioninfo_type_special", "Special"},
                {"missioninfo_type_convergence", "Convergence"},
                {"missioninfo_type_expedition", "Expedition"},
                {"missioninfo_type_treasure", "Treasure"},
                {"questinfo_spiritquest", "Spirit quest"},
                {"questinfo_quest", "Quest"}});
   struct Case
   {
      S32 kind;
      U32 type;
      bool spirit;
      const char* typeText;
      U32 value;
   };
   const Case cases[] = {
      {1, 0, false, "Basic", 777},       {1, 1, false, "Boss", 777},       {1, 2, false, "Special", 777},
      {1, 3, false, "Convergence", 777}, {1, 4, false, "Expedition", 777}, {1, 5, true, "Treasure", 777},
      {1, 6, false, "", 777},            {2, 1, true, "Spirit quest", 0},  {2, 1, false, "Quest", 0},
      {3, 1, true, "", 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(c.type));
      SinglePlayerMission& mission = makeKind<SinglePlayerMission>({1});
      mission.getPlayer(1)->mInfo = std::make_shared<UserInfo>();
      mission.getPlayer(1)->mInfo->valueI = 17;
      auto data = matchData<SinglePlayerDataMessage>("singlePlayer.bin");
      data->mMissionKind = c.kind;
      data->mMissionType = c.type;
      data->mSpiritQuest = c.spirit;
      mission.setup(*data);
      const MissionInfo info = mission.getMissionInfo();
      EXPECT_EQ(c.typeText, info.mTypeText);
      EXPECT_EQ(c.value, info.mValue);
      EXPECT_EQ("Hold the glade", info.mDescription);
      EXPECT_EQ(17, info.mPlayerLevel);
      EXPECT_EQ(12345u, mission.mMissionExtra);
      EXPECT_EQ(c.kind, mission.mMissionKind);
      EXPECT_EQ(c.spirit, mission.mSpiritQuest);
   }
}

// The icon name goes into the bitmap markup only as a plain relative name;
// any other gives no icon and an error.
TEST_F(PvpMission, IconMarkupTakesOnlyPlainNames)
{
   struct Case
   {
      std::string name;
      std::string icon;
   };
   const Case cases[] = {
      {"quest_icon", "<bitmap:vexa/data/icons/items/quest_icon>"},
      {"runes/quest_icon.png", "<bitmap:vexa/data/icons/items/runes/quest_icon.png>"},
      {"", ""},
      {"a>b", ""},
      {"x><bitmap:/etc/passwd", ""},
      {"..", ""},
      {"runes/../../../client/prefs", ""},
      {"/etc/passwd", ""},
      {"c:/icon", ""},
      {"tab\ticon", ""},
      {"bell\x7f", ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      SinglePlayerMission& mission = makeKind<SinglePlayerMission>({1});
      auto data = matchData<SinglePlayerDataMessage>("singlePlayer.bin");
      data->mIcon = c.name;
      ConsoleCapture console;
      mission.setup(*data);
      EXPECT_EQ(c.icon, mission.getMissionInfo().mIcon);
      const std::vector<std::string> errors = console.errors();
      const bool refused = c.icon.empty() && !c.name.empty();
      EXPECT_EQ(refused ? 1 : 0, std::count_if(errors.begin(), errors.end(), [](const std::string& line)
                                               { return line.rfind("Error, mission icon", 0) == 0; }));
   }
}

// The hide-chat flag hides the combat chat; without it the chat stays.
TEST_F(PvpMission, HideChatFlagHidesTheCombatChat)
{
   SimObjectPtr<GuiControl> chat = new GuiControl;
   ASSERT_TRUE(chat->registerObject("GUI_C_CombatChat"));
   for (bool hide : {false, true})
   {
      chat->setVisible(true);
      auto data = matchData<SinglePlayerDataMessage>("singlePlayer.bin");
      data->mHideCombatChat = hide;
      makeKind<SinglePlayerMission>({1}).setup(*data);
      EXPECT_EQ(!hide, chat->isVisible()) << hide;
   }
   chat->deleteObject();
   auto data = matchData<SinglePlayerDataMessage>("singlePlayer.bin");
   makeKind<SinglePlayerMission>({1}).setup(*data); // no chat: nothing to hide
   EXPECT_NE(nullptr, mMatch.getObject());
}

// Kinds 5 and 6 end the mission with the results screen and the defeat or
// victory music; a surrender does nothing. A script that deletes the
// mission stops the end there.
TEST_F(PvpMission, MissionOutcomes)
{
   struct Case
   {
      const char* fixture;
      const char* deleteAt;
      const char* log;
      std::vector<std::string> lines; // the outcome and music lines
   };
   const std::string failed = "Pve Mission has failed! We may now init combat resolution!";
   const std::string completed = "Pve Mission is completed! We may now init combat resolution!";
   const Case cases[] = {
      {"mu05_mission_failed", "", "results defeat disable disconnect ", {failed, "PLAYING MUSIC: 1"}},
      {"mu06_mission_completed", "", "results victory disable disconnect ",
       {completed, "PLAYING MUSIC: 0"}},
      {"mu06_mission_completed", "results", "results victory ", {completed}},
      {"mu05_mission_failed", "disable", "results defeat disable ", {failed}},
      {"mu14_surrendered", "", "", {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.fixture) + " deleting at " + c.deleteAt);
      SinglePlayerMission& mission = makeKind<SinglePlayerMission>({1});
      mission.mState = Match::Running;
      Con::setVariable("$log", "");
      Con::setVariable("$deleteAt", c.deleteAt);
      auto update = updateOf(c.fixture);
      ConsoleCapture console;
      mission.handleMatchUpdate(*update);
      EXPECT_EQ(c.log, std::string(Con::getVariable("$log")));
      std::vector<std::string> lines;
      for (const std::string& line : loggedLines(console))
         if (line.rfind("Pve Mission", 0) == 0 || line.rfind("PLAYING MUSIC", 0) == 0 ||
             line.rfind("A player", 0) == 0)
            lines.push_back(line);
      EXPECT_EQ(c.lines, lines);
      EXPECT_EQ(std::string(c.deleteAt).empty(), mMatch.getObject() != nullptr);
      if (mMatch && c.lines.empty())
         EXPECT_EQ(Match::Running, mMatch->mState) << "a surrender leaves the mission running";
   }
}

// --- the quest entries of the single-player list ------------------------------------------------------

namespace
{
struct QuestBytes
{
   S8 objectives = 1;
   U32 objectiveRecords = 1; // how many objective records follow
   bool cutDescription = false;
};

// One quest record: id 9, a spirit quest "Walk" described "spirit_icon",
// its objectives ("a", "b", "c", 5), then the flags 1, 2 (false), the byte 7
// and the final flag 1.
void writeQuest(BufferStream& out, const QuestBytes& quest)
{
   out.writeU32(9);
   out.writeU8(1);
   out.writeString("Walk");
   if (quest.cutDescription)
   {
      out.writeU16(40);
      out.writeBytes("spirit", 6);
      return;
   }
   out.writeString("spirit_icon");
   out.writeU8(U8(quest.objectives));
   for (U32 i = 0; i < quest.objectiveRecords; ++i)
   {
      out.writeString("a");
      out.writeString("b");
      out.writeString("c");
      out.writeU32(5);
   }
   out.writeU8(1);
   out.writeU8(2);
   out.writeU8(7);
   out.writeU8(1);
}

// A list body: no missions, the quests (count as given), then one name.
std::vector<U8> questListBody(S32 count, U32 records, const QuestBytes& quest)
{
   BufferStream out;
   out.writeU32(0);
   out.writeU32(U32(count));
   for (U32 i = 0; i < records; ++i)
      writeQuest(out, quest);
   out.writeU32(1);
   out.writeU32(20);
   out.writeString("First");
   return out.bytes();
}
} // namespace

// An objective keeps the second text read as its third and the third as
// its second; counts of 0 or less read nothing and the fields after them
// are still in place.
TEST_F(PvpMission, QuestEntriesReadFromBytes)
{
   struct Case
   {
      S32 quests;
      U32 records;
      QuestBytes quest;
      size_t objectives;
   };
   const Case cases[] = {
      {1, 1, {1, 1}, 1}, {2, 2, {3, 3}, 3}, {1, 1, {0, 0}, 0}, {1, 1, {-1, 0}, 0}, {0, 0, {}, 0}, {-5, 0, {}, 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::to_string(c.quests) + " quests of " + std::to_string(c.quest.objectives) + " objectives");
      SinglePlayerListMessage list;
      readWhole(questListBody(c.quests, c.records, c.quest), list);
      ASSERT_EQ(c.records, list.mQuests.size());
      EXPECT_EQ((std::vector<U32>{20}), list.mQuestIds);
      for (const QuestEntry& quest : list.mQuests)
      {
         EXPECT_EQ(9, quest.mId);
         EXPECT_TRUE(quest.mSpiritQuest);
         EXPECT_EQ("Walk", quest.mTitle);
         EXPECT_EQ("spirit_icon", quest.mDescription);
         ASSERT_EQ(c.objectives, quest.mObjectives.size());
         for (const QuestObjective& objective : quest.mObjectives)
         {
            EXPECT_EQ("a", objective.mFirstText);
            EXPECT_EQ("c", objective.mSecondText);
            EXPECT_EQ("b", objective.mThirdText);
            EXPECT_EQ(5u, objective.mValue);
         }
         EXPECT_TRUE(quest.mFirstListFlag);
         EXPECT_FALSE(quest.mSecondListFlag);
         EXPECT_EQ(7, quest.mListByte);
         EXPECT_TRUE(quest.mFinalFlag);
      }
   }
}

// More quests or objectives than a list shows cost the frame with the
// reason; a quest cut short names itself.
TEST_F(PvpMission, QuestListRefusals)
{
   const U32 tooMany = SinglePlayerListMessage::MaxQuests + 1;
   const S8 tooManyObjectives = S8(QuestEntry::MaxObjectives + 1);
   struct Case
   {
      std::vector<U8> body;
      bool formatOnly; // the frame alone is lost
      const char* error;
   };
   const Case cases[] = {
      {questListBody(S32(tooMany), tooMany, {0, 0}), true, "Quest list of 257 entries is beyond the 256 it may hold"},
      {questListBody(1, 1, {tooManyObjectives, U32(tooManyObjectives)}), true,
       "Quest objective list of 33 entries is beyond the 32 it may hold"},
      {questListBody(1, 1, {1, 1, true}), false, "Quest entry 1 of 1 is cut short: "},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.error);
      SinglePlayerListMessage list;
      RecordStream in(c.body);
      try
      {
         list.unpack(in.stream());
         ADD_FAILURE() << "read whole";
      }
      catch (const ProtocolException& error)
      {
         EXPECT_EQ(c.formatOnly, dynamic_cast<const MessageFormatException*>(&error) != nullptr);
         EXPECT_EQ(0u, std::string(error.what()).rfind(c.error, 0)) << error.what();
      }
   }
}
