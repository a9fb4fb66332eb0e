// Action points on a headless host: the match builds their locations from
// the game server's action-point parts (byte frames read as the connection's
// reader reads them), the locations tick under the test's hand and their
// reports reach a stand-in game server as type-23 frames, the verdicts come
// back as parts.
#include "locationWorld.h"

#include "core/bitStream.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "sim/net/netConnection.h"
#include "stormgild/ambience/worldProps.h"
#include "stormgild/battle/actionPointBuildingKinds.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/lootPickup.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/squad/mobSquad.h"

#include "../../core/consoleCapture.h"
#include "../recordSupport.h"
#include "../gameserver/matchTrafficSupport.h"

#include <fstream>
#include <functional>

using namespace Thaumarchs;
using Thaumarchs::GameServer::ActionPoint;
using Thaumarchs::GameServer::BufferStream;
using Thaumarchs::GameServer::MatchUpdateMessage;

namespace
{
using Fields = std::function<void(BufferStream&)>;
using Report = std::vector<U32>; // state kind, then the part's fields

// An action point record as the game server writes it (actionPoint.h).
struct Record
{
   U32 type = ActionPoint::Waypoint;
   U32 id = 1;
   F32 x = 0.0f, y = 0.0f;
   std::string name = "Gate";
   std::string splash;
   // The rule's type and fields, or none.
   S32 ruleType = -1;
   Fields rule;
   bool showBuildingOnActivation = false;
   Fields fields;
};

void aura(BufferStream& out)
{
   out.writeU32(0);
   out.writeU32(0);
   out.writeU8(0);
   out.writeU8(0);
}

// The type's own fields, all zero (no shape, no aura) but for the values
// given: the spawn interval and count of types 1 and 14, the time limit of 5.
Fields typeFields(U32 type, U32 interval = 0, U32 count = 0)
{
   return [=](BufferStream& out)
   {
      switch (type)
      {
      case 0: return aura(out);
      case 1: out.writeU32(interval), out.writeU32(count); return aura(out);
      case 2: out.writeU32(1), aura(out), out.writeU8(0); return;
      case 5:
         out.writeU8(0);
         for (U32 value : {0u, 0u, interval, 0u})
            out.writeU32(value);
         out.writeU8(0), out.writeU8(0);
         return;
      case 3: case 4:
         out.writeU8(0);
         for (U32 value : {1u, 0u, 0u, 0u, interval})
            out.writeU32(value);
         out.writeU8(0), out.writeU8(0);
         return;
      case 6: case 7: out.writeU8(0); return aura(out);
      case 8: out.writeU8(0), out.writeU32(0), out.writeU32(0), out.writeU32(0), out.writeU8(0), out.writeU8(0); return;
      case 9:
         out.writeU32(0), out.writeU32(0), out.writeU32(3200), out.writeU8(0), out.writeU8(0);
         out.writeF32(0.0f), out.writeF32(0.0f);
         return;
      case 11: out.writeU32(1), aura(out), out.writeF32(0.0f), out.writeF32(0.0f); return;
      case 15: out.writeString("Heading"), out.writeString(""); return;
      case 10: out.writeU32(0), out.writeU32(0), out.writeU32(3200), out.writeU8(0), out.writeU8(0); return;
      case 14: out.writeU32(interval), out.writeU32(count); return;
      default: return;
      }
   };
}

Record point(U32 type, U32 id, F32 x = 0.0f, F32 y = 0.0f)
{
   Record record;
   record.type = type;
   record.id = id;
   record.x = x;
   record.y = y;
   return record;
}

std::vector<U8> frame(const BufferStream& body)
{
   BufferStream out;
   out.writeU16(0x21);
   out.writeU8(U8(MatchUpdateMessage::Type));
   out.writeU32(body.size());
   out.writeBuffer(body);
   return std::vector<U8>(out.data(), out.data() + out.size());
}

std::vector<U8> infoFrame(const Record& record)
{
   BufferStream body;
   body.writeU32(0);
   body.writeU32(ActionPoint::Magic);
   body.writeU32(record.type);
   body.writeU32(record.id);
   body.writeF32(record.x);
   body.writeF32(record.y);
   body.writeF32(0.0f);
   body.writeString(record.name);
   body.writeString(record.splash);
   body.writeU8(0);
   body.writeString("");
   body.writeU8(0);
   body.writeString("");
   body.writeString("0 0 0");
   body.writeString("");
   body.writeU32(record.ruleType >= 0 ? 1 : 0);
   if (record.ruleType >= 0)
   {
      body.writeU32(record.id);
      body.writeU32(U32(record.ruleType));
      record.rule(body);
   }
   body.writeU8(record.showBuildingOnActivation ? 1 : 0);
   (record.fields ? record.fields : typeFields(record.type))(body);
   return frame(body);
}

std::vector<U8> partFrame(U32 kind, std::vector<U32> values = {})
{
   BufferStream body;
   body.writeU32(kind);
   for (U32 value : values)
      body.writeU32(value);
   return frame(body);
}

class ActionPointTest : public LocationWorld
{
protected:
   static void SetUpTestSuite()
   {
      LocationWorld::SetUpTestSuite();
      eval("datablock UnitData(VictoryObjectiveData : TestSoldierData) { maxDamage = 1; };");
      eval("datablock UnitData(PveTacticalLocationData : TestSoldierData) { maxDamage = 1; };");
      eval("function ThaumarchsConnection::sendActionPointSplash(%this, %id)"
           " { $splash = $splash @ %this.getPlayerId() @ \":\" @ %id @ \";\"; }");
   }
   void SetUp() override
   {
      LocationWorld::SetUp();
      eval("$splash = \"\"; if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      server = std::make_unique<SocketPair>();
      GameServer::ServerCoupling::getInstance()->attachSocket(
         std::shared_ptr<GameServer::Socket>(std::move(server->client)));
      match->setHostPlayer(1);
   }
   void TearDown() override
   {
      LocationWorld::TearDown();
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      server.reset();
   }

   void deliver(const std::vector<U8>& bytes)
   {
      std::unique_ptr<MatchUpdateMessage> message = matchTraffic::receiveWhole<MatchUpdateMessage>(bytes);
      ASSERT_TRUE(message);
      message->completeOnMainThread(match);
      match->handleMatchUpdate(*message);
   }
   ActionPointLocation* add(const Record& record)
   {
      deliver(infoFrame(record));
      return match->findActionPointLocation(record.id);
   }
   void verdict(U32 kind, U32 id) { deliver(partFrame(kind, {id})); }
   // The match-state parts the game server received since the last call.
   std::vector<Report> reports()
   {
      std::vector<Report> found;
      const std::vector<U8> bytes = server->drain();
      for (size_t at = 0; at + 7 <= bytes.size();)
      {
         const U32 length = U32(bytes[at + 3]) << 24 | U32(bytes[at + 4]) << 16 | U32(bytes[at + 5]) << 8 | bytes[at + 6];
         EXPECT_EQ(23, bytes[at + 2]) << "a match state";
         Report report;
         for (size_t word = at + 7; word + 4 <= at + 7 + length; word += 4)
            report.push_back(U32(bytes[word]) << 24 | U32(bytes[word + 1]) << 16 | U32(bytes[word + 2]) << 8 |
                             bytes[word + 3]);
         found.push_back(report);
         at += 7 + length;
      }
      return found;
   }
   // Ticks the location up to limit times; the tick of the first report, or 0.
   S32 ticksUntilReport(ActionPointLocation* location, S32 limit, Report* first = nullptr)
   {
      for (S32 t = 1; t <= limit; ++t)
      {
         location->tick();
         std::vector<Report> sent = reports();
         if (!sent.empty())
         {
            if (first)
               *first = sent.front();
            return t;
         }
      }
      return 0;
   }
   // A squad of the game server's id with one unit at position.
   template <class S = Squad> S* squadAt(S32 squadId, const Point3F& at)
   {
      auto* squad = new S;
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      squad->setSpawnTemplateId(squadId);
      squad->setRememberedTeam(makeSoldier(at, squad)->getTeam());
      return squad;
   }

   std::unique_ptr<SocketPair> server;
};

Fields rule(std::vector<U32> values)
{
   return [values](BufferStream& out)
   {
      for (U32 value : values)
         out.writeU32(value);
   };
}

Fields rangeRule(U32 rangeType, F32 range, U32 spawnedFrom = 0)
{
   return [=](BufferStream& out)
   {
      out.writeU32(rangeType);
      out.writeF32(range);
      if (rangeType == GameServer::ActivationRule::MobFromActionPoint)
         out.writeU32(spawnedFrom);
   };
}
} // namespace

// --- creation ------------------------------------------------------------------------------------------

// Each type makes its kind of location, named after its id; the types whose
// kinds are not built make none and say so.
TEST_F(ActionPointTest, EachTypeMakesItsKindNamedAfterItsId)
{
   const struct
   {
      U32 type;
      const char* className; // null: no location
   } cases[] = {
      {0, "APMobSpawnLocation"},  {1, "APMobSpawnLocation"},        {2, "APPlayerSpawnLocation"},
      {3, "APDestructablePoint"}, {4, "APDestructablePoint"},       {5, "APCapturePoint"},
      {6, "APWaypoint"},          {7, "APLootObjectPoint"},         {8, "APHospitalLocation"},
      {9, "APTacticalLocation"},    {10, "APVictoryLocation"},        {11, "APStronghold"},
      {12, "APExpeditionSpawnLocation"}, {13, "APCivilianSpawnLocation"}, {14, "APCivilianSpawnLocation"},
      {15, "APDialog"},           {16, nullptr},
   };
   for (const auto& c : cases)
   {
      const U32 id = 100 + c.type;
      ConsoleCapture capture;
      ActionPointLocation* location = add(point(c.type, id));
      const std::string name = "AP" + std::to_string(id);
      if (!c.className)
      {
         EXPECT_EQ(nullptr, location) << c.type;
         EXPECT_EQ(nullptr, Sim::findObject(name.c_str())) << c.type;
         EXPECT_TRUE(logged(capture, "Failed to create action point with ID " + std::to_string(id))) << c.type;
         continue;
      }
      ASSERT_NE(nullptr, location) << c.type;
      EXPECT_STREQ(c.className, location->getClassName()) << c.type;
      EXPECT_EQ(location, Sim::findObject(name.c_str())) << c.type;
      EXPECT_EQ(S32(id), location->getActionPointId());
      EXPECT_EQ(match->findActionPoint(id), location->getRecord());
      EXPECT_TRUE(location->getNetFlags() & NetObject::Ghostable) << c.type;
   }
}

// A second description of an id makes no second location, only the
// building again (the first one goes); the victory building is the host's.
TEST_F(ActionPointTest, ARepeatedIdMakesOnlyTheBuildingAgain)
{
   ActionPointLocation* location = add(point(ActionPoint::VictoryLocation, 40, 6.0f, 2.0f));
   ASSERT_TRUE(location);
   SimObjectPtr<Building> first = location->getLinkedBuilding();
   ASSERT_TRUE(first);
   EXPECT_STREQ("VictoryObjective", first->getClassName());
   EXPECT_EQ(40, first->getActionPointId());
   EXPECT_EQ(Point3F(6, 2, 0), location->getLinkedPosition());

   ConsoleCapture capture;
   EXPECT_EQ(location, add(point(ActionPoint::VictoryLocation, 40, 9.0f, 9.0f)));
   EXPECT_TRUE(logged(capture, "Error, actionpoint with id 40 already exists"));
   EXPECT_EQ(1u, match->mActionPoints.size());
   EXPECT_FALSE(first) << "the first building went";
   ASSERT_TRUE(location->getLinkedBuilding());
   EXPECT_EQ(Point3F(6, 2, 0), location->getLinkedBuilding()->getPosition()) << "at the first record's place";

   // A client that does not host makes its victory location a local one,
   // without a building.
   match->setHostPlayer(2);
   ActionPointLocation* local = add(point(ActionPoint::VictoryLocation, 41));
   ASSERT_TRUE(local);
   EXPECT_FALSE(local->getNetFlags() & NetObject::Ghostable);
   EXPECT_EQ(nullptr, local->getLinkedBuilding());
}

// The activation's splash goes to each client connection once, by ids only:
// the server's splash text is never spliced into script.
TEST_F(ActionPointTest, ASplashGoesToEachClientConnectionOnce)
{
   Record record = point(ActionPoint::Waypoint, 7);
   record.splash = "\"); $hacked = 1; (\"";
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   location->getRecord()->mWaitingForServer = true;
   verdict(2, 7);
   EXPECT_EQ("1:7;2:7;", eval("return $splash;"));
   EXPECT_EQ("", eval("return $hacked;"));
   EXPECT_EQ(ActionPointLocation::Active, location->getState());
   EXPECT_EQ(ActionPoint::Active, location->getRecord()->mState);
   EXPECT_FALSE(location->getRecord()->mWaitingForServer);

   verdict(2, 7);
   EXPECT_EQ("1:7;2:7;1:7;2:7;", eval("return $splash;")) << "each activation part tells the clients";
   ActionPointLocation* silent = add(point(ActionPoint::Waypoint, 8));
   verdict(2, 8);
   EXPECT_EQ(ActionPointLocation::Active, silent->getState());
   EXPECT_EQ("1:7;2:7;1:7;2:7;", eval("return $splash;")) << "no splash text, no splash";

   const struct
   {
      U32 kind;
      S32 state;
   } verdicts[] = {{3, ActionPointLocation::Failed}, {4, ActionPointLocation::Completed}, {2, ActionPointLocation::Active}};
   for (const auto& v : verdicts)
   {
      location->getRecord()->mWaitingForServer = true;
      verdict(v.kind, 7);
      EXPECT_EQ(v.state, location->getState()) << v.kind;
      EXPECT_EQ(v.state, S32(location->getRecord()->mState)) << v.kind;
      EXPECT_FALSE(location->getRecord()->mWaitingForServer) << v.kind;
   }
   ConsoleCapture capture;
   verdict(3, 99);
   EXPECT_TRUE(logged(capture, "Error, could not find actionpoint 99"));
}

// --- the rule tick ------------------------------------------------------------------------------------

// "TimeFromStart" waits for the match's start, then reports on its 313th
// tick (10.016 s), once: the record waits for the server's verdict.
TEST_F(ActionPointTest, TimeFromStartReportsOnTheTickAfterItsTime)
{
   Record record = point(ActionPoint::Waypoint, 9);
   record.ruleType = GameServer::ActivationRule::TimeFromStart;
   record.rule = rule({10});
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   EXPECT_EQ(ActionPointLocation::WaitingForStart, location->getState());
   EXPECT_EQ(0, ticksUntilReport(location, 400)) << "nothing before the start";

   deliver(partFrame(22));
   EXPECT_EQ(ActionPointLocation::Incomplete, location->getState());
   Report first;
   EXPECT_EQ(313, ticksUntilReport(location, 400, &first));
   EXPECT_EQ((Report{0, 9, 2, 0}), first);
   EXPECT_EQ("Time is up", location->getTimerText());
   EXPECT_TRUE(location->getRecord()->mWaitingForServer);
   EXPECT_EQ(0, ticksUntilReport(location, 100)) << "no second report before a verdict";
   verdict(4, 9);
   EXPECT_EQ(0, ticksUntilReport(location, 100)) << "the timer fired";
}

// "TimeFromActionPoint" counts only while its point is active.
TEST_F(ActionPointTest, TimeFromActionPointCountsWhileItsPointIsActive)
{
   ASSERT_TRUE(add(point(ActionPoint::Waypoint, 30)));
   Record record = point(ActionPoint::Waypoint, 31);
   record.ruleType = GameServer::ActivationRule::TimeFromActivation;
   record.rule = rule({30, 1});
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   EXPECT_EQ(0, ticksUntilReport(location, 100));
   EXPECT_EQ("Infinite", location->getTimerText());

   verdict(2, 30);
   EXPECT_EQ("Time Left: 1.000000", location->getTimerText());
   Report first;
   EXPECT_EQ(32, ticksUntilReport(location, 100, &first));
   EXPECT_EQ((Report{0, 31, 3, 0}), first);
}

// The range rules: the nearest unit of a squad that counts, by range type;
// "MobFromAP" counts only the mobs spawned at its point.
TEST_F(ActionPointTest, UnitInRangeCountsTheUnitsOfItsRangeType)
{
   ActionPointLocation* home = add(point(ActionPoint::MobSpawnLocation, 20));
   ActionPointLocation* other = add(point(ActionPoint::MobSpawnLocation, 21));
   ASSERT_TRUE(home && other);
   ASSERT_TRUE(squadAt(501, Point3F(3, 0, 0)));
   MobSquad* near = squadAt<MobSquad>(502, Point3F(1, 0, 0));
   MobSquad* far = squadAt<MobSquad>(503, Point3F(40, 0, 0));
   // A mob that changed sides is friendly.
   MobSquad* swapped = squadAt<MobSquad>(504, Point3F(60, 0, 0));
   swapped->setRememberedTeam(swapped->getCommander()->getTeam() + 1);
   ActionPointLocation::setSquadSpawnLocation(other, near);
   ActionPointLocation::setSquadSpawnLocation(home, far);
   using Rule = GameServer::ActivationRule;
   const struct
   {
      U32 activation;
      U32 rangeType;
      F32 range;
      U32 spawnedFrom;
      Report expected; // empty: no report
   } cases[] = {
      {Rule::UnitInRange, Rule::PlayerUnit, 0.0f, 0, {0, 0, 1, 501}},
      {Rule::UnitInRange, Rule::PlayerUnit, 2.0f, 0, {}},
      {Rule::UnitInRange, Rule::MobHostile, 0.0f, 0, {0, 0, 1, 502}},
      {Rule::UnitInRange, Rule::MobFriendly, 0.0f, 0, {0, 0, 1, 504}},
      {Rule::UnitInRange, Rule::MobFriendly, 50.0f, 0, {}},
      {Rule::UnitInRange, Rule::MobFromActionPoint, 0.0f, 20, {0, 0, 1, 503}},
      {Rule::UnitInRange, Rule::MobFromActionPoint, 10.0f, 20, {}},
      {Rule::UnitInRange, Rule::MobFromActionPoint, 0.0f, 21, {0, 0, 1, 502}},
      {Rule::UnitInRangeWhileActive, Rule::PlayerUnit, 5.0f, 0, {0, 0, 5, 501}},
   };
   U32 id = 60;
   for (const auto& c : cases)
   {
      Record record = point(ActionPoint::Waypoint, ++id);
      record.ruleType = S32(c.activation);
      record.rule = rangeRule(c.rangeType, c.range, c.spawnedFrom);
      ActionPointLocation* location = add(record);
      ASSERT_TRUE(location);
      if (c.activation == Rule::UnitInRangeWhileActive)
      {
         EXPECT_EQ(0, ticksUntilReport(location, 3)) << "not before it is active";
         verdict(2, id);
      }
      Report first;
      const S32 tick = ticksUntilReport(location, 3, &first);
      Report expected = c.expected;
      if (!expected.empty())
         expected[1] = id;
      EXPECT_EQ(expected.empty() ? 0 : 1, tick) << "case " << id;
      EXPECT_EQ(expected, tick ? first : Report{}) << "case " << id;
   }
}

// --- kinds --------------------------------------------------------------------------------------------

// A repeating spawn asks for a squad every interval while spawns remain: a
// count of 3 gives two requests, and a count that ran out stays at 0.
TEST_F(ActionPointTest, RepeatingSpawnsAskWhileSpawnsRemain)
{
   const struct
   {
      U32 type;
      U32 count;
      std::vector<S32> ticks;
   } cases[] = {
      {ActionPoint::MobIteratingSpawnLocation, 3, {157, 314}},
      {ActionPoint::TimedCivilianSpawnLocation, 3, {157, 314}},
      {ActionPoint::MobIteratingSpawnLocation, 1, {}},
   };
   U32 id = 80;
   for (const auto& c : cases)
   {
      Record record = point(c.type, ++id);
      record.fields = typeFields(c.type, 5, c.count);
      ActionPointLocation* location = add(record);
      ASSERT_TRUE(location);
      EXPECT_EQ(0, ticksUntilReport(location, 200)) << "nothing before the activation";
      verdict(2, id);
      std::vector<S32> ticks;
      for (S32 t = 1; t <= 1000; ++t)
      {
         location->tick();
         for (const Report& report : reports())
         {
            EXPECT_EQ((Report{6, id}), report);
            ticks.push_back(t);
         }
      }
      EXPECT_EQ(c.ticks, ticks) << "type " << c.type << ", count " << c.count;
      EXPECT_EQ(0u, c.type == ActionPoint::TimedCivilianSpawnLocation ? location->getRecord()->mCivilianCount
                                                                        : location->getRecord()->mRemainingSpawns);
      EXPECT_FALSE(location->getRecord()->mWaitingForServer);
   }
}

// A capture point reports its capture when its building's team is 0, and
// keeps counting toward its limit while the building is another team's.
TEST_F(ActionPointTest, ACapturePointReportsItsCaptureOrItsTimeout)
{
   const struct
   {
      S32 team;
      S32 tick;
      Report expected;
   } cases[] = {
      {0, 1, {5, 0, 701, 1}},
      {1, 63, {6, 0}}, // limit 2 s: 63 x 0.032 = 2.016
   };
   U32 id = 90;
   for (const auto& c : cases)
   {
      Record record = point(ActionPoint::CapturePoint, ++id);
      record.fields = typeFields(ActionPoint::CapturePoint, 2);
      ActionPointLocation* location = add(record);
      ASSERT_TRUE(location);
      auto* building = makeLocation<CapturePointLocation>(0);
      building->setCapturerUnit(squadAt(701, Point3F(0, 0, 0))->getCommander());
      location->setLinkedBuilding(building);
      building->setTeam(c.team);
      verdict(2, id);
      EXPECT_TRUE(building->isCapturable());
      EXPECT_FALSE(building->isAttackable()) << "taken by capture, not by blows";
      Report first;
      EXPECT_EQ(c.tick, ticksUntilReport(location, 100, &first)) << "team " << c.team;
      Report expected = c.expected;
      expected[1] = id;
      EXPECT_EQ(expected, first) << "team " << c.team;
   }
}

// The capture timer reaches the battle display as one text made safe for
// the markup: a name with quotes, script and tags runs nothing.
TEST_F(ActionPointTest, TheCaptureTimerTextIsOneSafeArgument)
{
   eval("new ScriptObject(PlayGui); function PlayGui::pveShowTimer(%this, %text) { $timer = %text; }");
   Record record = point(ActionPoint::CapturePoint, 95);
   record.name = "Gate\" ); $hacked = 1; ( \"<color:ff0000>";
   record.fields = typeFields(ActionPoint::CapturePoint, 30);
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   location->tick();
   EXPECT_EQ("", eval("return $timer;")) << "only while active";
   verdict(2, 95);
   location->tick();
   EXPECT_EQ("<color:ffffff>" + neutraliseMLText(record.name) + ": 30", eval("return $timer;"));
   EXPECT_EQ(std::string::npos, eval("return $timer;").find("<color:ff0000>"));
   EXPECT_EQ("", eval("return $hacked;"));
   eval("PlayGui.delete();");
}

// A victory location follows its building: verdicts leave it INCOMPLETE, a
// capture and a loss go to the server.
TEST_F(ActionPointTest, AVictoryLocationFollowsItsBuildingOnly)
{
   auto* location = dynamic_cast<APVictoryLocation*>(add(point(ActionPoint::VictoryLocation, 50)));
   ASSERT_TRUE(location);
   for (U32 kind : {2u, 3u, 4u})
   {
      verdict(kind, 50);
      EXPECT_EQ(ActionPointLocation::Incomplete, location->getState()) << kind;
   }
   EXPECT_EQ(0, ticksUntilReport(location, 10));
   location->locationCaptured(squadAt(801, Point3F(0, 0, 0)));
   EXPECT_EQ((std::vector<Report>{{13, 50, 2, 801}}), reports());
   EXPECT_TRUE(location->takePanelChanged());
   location->locationLost();
   EXPECT_EQ((std::vector<Report>{{13, 50, 1, U32(-1)}}), reports());
   EXPECT_EQ("Victory location", location->getTypeName());
}

// The mission's capture point takes a server shape only below the mod
// paths; without a shape it stands on the ready-made datablock.
TEST_F(ActionPointTest, AMissionsCapturePointRefusesShapesOutsideTheModPaths)
{
   match = new GameServer::SinglePlayerMission;
   ASSERT_TRUE(match->registerObject());
   GameServer::ServerCoupling::getInstance()->setMatch(match);
   const struct
   {
      const char* shape;
      bool built;
   } cases[] = {{"", true}, {"../../etc/passwd.dts", false}, {"/etc/passwd.dts", false}};
   U32 id = 110;
   for (const auto& c : cases)
   {
      Record record = point(ActionPoint::CapturePoint, ++id);
      record.fields = [&c](BufferStream& out)
      {
         out.writeU8(c.shape[0] ? 1 : 0);
         if (c.shape[0])
            out.writeString(c.shape);
         for (U32 value : {0u, 0u, 0u, 320u})
            out.writeU32(value);
         out.writeU8(0), out.writeU8(0);
      };
      ConsoleCapture capture;
      ActionPointLocation* location = add(record);
      ASSERT_TRUE(location) << c.shape;
      auto* building = dynamic_cast<CapturePointLocation*>(location->getLinkedBuilding());
      EXPECT_EQ(c.built, building != nullptr) << c.shape;
      if (building)
      {
         EXPECT_STREQ("PveTacticalLocationData", building->getDataBlock()->getName());
         EXPECT_EQ(10, building->getCaptureTicks());
         EXPECT_EQ(-1, building->getOwnerId());
      }
      else
      {
         EXPECT_TRUE(logged(capture, "must lie below the mod paths")) << c.shape;
         EXPECT_EQ(nullptr, Sim::findObject(("CapturePoint" + std::to_string(id)).c_str()));
      }
   }
}

// --- the network form ------------------------------------------------------------------------------

// A client's copy.
template <class T> class Ghost : public T
{
public:
   Ghost() { this->mNetFlags |= NetObject::IsGhost; }
};

std::vector<U8> actionPointFixture(const char* name)
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/battle/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The whole update of a location, its bits and its length.
std::vector<U8> packed(ActionPointLocation* location, U32* bits)
{
   NetConnection connection;
   std::vector<U8> out(512, 0);
   BitStream stream(out.data(), S32(out.size()));
   EXPECT_EQ(0u, location->packUpdate(&connection, 0, &stream)) << "nothing left to send";
   *bits = U32(stream.getCurPos());
   out.resize((*bits + 7) / 8);
   return out;
}

// The updates carry the bits of the writer; a location waiting for the
// start goes out as INCOMPLETE, and a ghost's update reaches the client's
// own location of the same id.
TEST_F(ActionPointTest, UpdatesCarryTheBitsOfTheWriterAndReachTheClientsOwnLocation)
{
   Record waiting = point(ActionPoint::Waypoint, 12, 3.0f, 4.0f);
   waiting.ruleType = GameServer::ActivationRule::TimeFromStart;
   waiting.rule = rule({10});
   ActionPointLocation* host = add(waiting);
   ActionPointLocation* victory = add(point(ActionPoint::VictoryLocation, 50, 6.0f, 2.0f));
   ASSERT_TRUE(host && victory);
   ASSERT_EQ(ActionPointLocation::WaitingForStart, host->getState());
   static_cast<APVictoryLocation*>(victory)->locationLost(); // sets the panel flag
   reports();
   const struct
   {
      ActionPointLocation* location;
      const char* fixture;
   } cases[] = {{host, "actionPointWaiting.bin"}, {victory, "actionPointVictory.bin"}};
   for (const auto& c : cases)
   {
      U32 bits = 0;
      std::vector<U8> update = packed(c.location, &bits);
      EXPECT_EQ(actionPointFixture(c.fixture), update) << c.fixture;

      // A ghost of it: its fields, and the client's own location (here the
      // host's, as both sides share the match) keeps its own values.
      ActionPointLocation* ghost = c.location == victory ? static_cast<ActionPointLocation*>(new Ghost<APVictoryLocation>)
                                                         : new Ghost<ActionPointLocation>;
      ASSERT_TRUE(ghost->registerObject());
      keep(ghost);
      NetConnection connection;
      update.resize(update.size() + 8, 0);
      BitStream stream(update.data(), S32(update.size()));
      ghost->unpackUpdate(&connection, &stream);
      EXPECT_EQ(bits, U32(stream.getCurPos())) << c.fixture;
      EXPECT_EQ(c.location->getPosition(), ghost->getPosition()) << c.fixture;
      EXPECT_EQ(c.location->getActionPointId(), ghost->getMirrorId());
      EXPECT_EQ(ActionPointLocation::Incomplete, ghost->getState());
      EXPECT_EQ(-1, ghost->getOwnerId());
   }
   EXPECT_EQ(12, host->getMirrorId()) << "the client's own location learns its mirror";
   EXPECT_EQ(-1, host->getOwnerId());
   EXPECT_EQ("", victory->getOwnerName());
   EXPECT_EQ(ColorF(127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 1.0f), victory->getOwnerColour());
}

// A ghost's update without a panel change leaves a change the client's own
// location still has to show (a canceled action) pending.
TEST_F(ActionPointTest, AGhostUpdateKeepsThePanelChangeOfTheOwnLocation)
{
   ActionPointLocation* victory = add(point(ActionPoint::VictoryLocation, 50, 6.0f, 2.0f));
   ASSERT_TRUE(victory);
   victory->takePanelChanged();
   U32 bits = 0;
   std::vector<U8> update = packed(victory, &bits); // the wire's flag: no change
   static_cast<APVictoryLocation*>(victory)->locationLost(); // a change not shown yet
   auto* ghost = new Ghost<APVictoryLocation>;
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   NetConnection connection;
   update.resize(update.size() + 8, 0);
   BitStream stream(update.data(), S32(update.size()));
   ghost->unpackUpdate(&connection, &stream);
   ASSERT_EQ(victory->getActionPointId(), ghost->getMirrorId());
   EXPECT_TRUE(victory->takePanelChanged()) << "the ghost's update dropped the pending change";
   EXPECT_FALSE(victory->takePanelChanged());
}

// An update that does not hold finite numbers is refused as a packet error.
TEST_F(ActionPointTest, AnUpdateWithoutFiniteNumbersIsRefused)
{
   auto* ghost = new Ghost<ActionPointLocation>;
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   std::vector<U8> update(128, 0xFF); // NaN everywhere
   BitStream stream(update.data(), S32(update.size()));
   NetConnection connection;
   ghost->unpackUpdate(&connection, &stream);
   EXPECT_NE('\0', NetConnection::getPacketError()[0]);
   NetConnection::clearPacketError();
   EXPECT_EQ(-1, ghost->getMirrorId());
   EXPECT_EQ(Point3F(0, 0, 0), ghost->getPosition());
}

// --- diagnostics and auras ------------------------------------------------------------------------

// "debugAP()" lists every location with its record: id, place, type, state,
// timer and splash, and whether it waits for the server.
TEST_F(ActionPointTest, DebugApListsEachLocation)
{
   Record capture = point(ActionPoint::CapturePoint, 3, 1.5f, 2.0f);
   capture.fields = typeFields(ActionPoint::CapturePoint, 30);
   capture.splash = "Take it";
   ActionPointLocation* location = add(capture);
   ASSERT_TRUE(location);
   location->getRecord()->mWaitingForServer = true;
   ConsoleCapture output;
   eval("debugAP();");
   EXPECT_EQ((std::vector<std::string>{"=================", "Action Point Data", "=================", "Id: 3",
                                       "Position: 1.500000 2.000000", "Type: CapturePoint", "TotalTime: 30",
                                       "State: INCOMPLETE", "Time: ", "Splash: Take it",
                                       "The actionpoint is waiting for server data", "================="}),
             output.errors());
}

// An aura whose modifier the match does not know is an error, and the
// waypoint goes on without one.
TEST_F(ActionPointTest, AnUnknownAuraModifierLeavesTheLocationWithoutAura)
{
   Record record = point(ActionPoint::Waypoint, 4);
   record.fields = [](BufferStream& out)
   {
      out.writeU8(0);
      out.writeU32(77);
      out.writeU32(10);
      out.writeU8(0);
      out.writeU8(0);
   };
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   ConsoleCapture capture;
   verdict(2, 4);
   EXPECT_TRUE(logged(capture, "Error, could not find Aura 77"));
   EXPECT_EQ(ActionPointLocation::Active, location->getState());
   EXPECT_EQ(nullptr, location->getAura());
}

// A waypoint's decorative building stands from its description on, hidden
// until the activation when the record asks so; a second activation
// changes nothing.
TEST_F(ActionPointTest, AWaypointShowsItsBuildingOnActivation)
{
   Record record = point(ActionPoint::Waypoint, 5, 2.0f, 3.0f);
   record.showBuildingOnActivation = true;
   record.fields = [](BufferStream& out)
   {
      out.writeU8(1);
      out.writeString("common/shapes/soldier.dts");
      aura(out);
   };
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(location);
   SimObjectPtr<StaticBuilding> building = location->getStaticBuilding();
   ASSERT_TRUE(building);
   EXPECT_EQ(Point3F(2, 3, 0), building->getPosition());
   EXPECT_TRUE(building->isBuildingHidden());
   verdict(2, 5);
   EXPECT_FALSE(building->isBuildingHidden());
   building->setHidden(true);
   verdict(2, 5);
   EXPECT_TRUE(building->isBuildingHidden()) << "an active location shows nothing again";
}

// A decorative building's shape is the game server's text: one outside the
// mod paths is refused and no building stands.
TEST_F(ActionPointTest, AWaypointRefusesABuildingShapeOutsideTheModPaths)
{
   U32 id = 30;
   for (const char* shape : {"../common/shapes/soldier.dts", "/common/shapes/soldier.dts", "elsewhere/soldier.dts"})
   {
      SCOPED_TRACE(shape);
      Record record = point(ActionPoint::Waypoint, ++id, 2.0f, 3.0f);
      record.fields = [shape](BufferStream& out)
      {
         out.writeU8(1);
         out.writeString(shape);
         aura(out);
      };
      ConsoleCapture capture;
      ActionPointLocation* location = add(record);
      ASSERT_TRUE(location);
      EXPECT_EQ(nullptr, location->getStaticBuilding());
      EXPECT_TRUE(logged(capture, std::string("Error, refused the static building shape \"") + shape));
   }
}

// --- destructable, loot and hospital points --------------------------------------------------------

namespace
{
// A destructable point's fields: shape (none when empty), maximum damage
// 100, defence 10, the aura's modifier 900 of radius 10, the time limit.
Fields destructableFields(U32 limit, const std::string& shape = "")
{
   return [=](BufferStream& out)
   {
      out.writeU8(shape.empty() ? 0 : 1);
      if (!shape.empty())
         out.writeString(shape);
      for (U32 value : {100u, 10u, 900u, 10u, limit})
         out.writeU32(value);
      out.writeU8(0), out.writeU8(0);
   };
}

// A loot point's fields: its shape (none when empty), no aura.
Fields lootFields(const std::string& shape)
{
   return [=](BufferStream& out)
   {
      out.writeU8(shape.empty() ? 0 : 1);
      if (!shape.empty())
         out.writeString(shape);
      aura(out);
   };
}

class BuildingPointTest : public ActionPointTest
{
protected:
   static void SetUpTestSuite()
   {
      ActionPointTest::SetUpTestSuite();
      eval("datablock StrongholdData(StandardProtectionLocation : TestSoldierData) { maxDamage = 1; };");
      eval("datablock LootPickupData(StandardLootPickup) { shapeFile = \"common/shapes/soldier.dts\"; };");
   }
   // Makes the match a mission of player 1 that knows the aura modifier 900.
   void startMission()
   {
      match = new GameServer::SinglePlayerMission;
      ASSERT_TRUE(match->registerObject());
      match->mLocalPlayerId = 1;
      match->addPlayer(1);
      match->mItems.push_back([] { records::ModifierRecord aura; aura.id = 900; return aura.read(); }());
      GameServer::ServerCoupling::getInstance()->setMatch(match);
      eval("$ThaumarchsMobTeam = 3;");
   }
   ProtectionLocation* protectionOf(ActionPointLocation* location)
   {
      return location ? dynamic_cast<ProtectionLocation*>(location->getLinkedBuilding()) : nullptr;
   }
};
} // namespace

// A mission's destructable point stands on a protection location of the
// local player (a hostile one: of the mob team, without owner); with no
// time limit it reports only its destruction, naming the destroyer's squad
// even once the unit and its squad are gone.
TEST_F(BuildingPointTest, ADestructablePointWithoutLimitReportsOnlyItsDestruction)
{
   startMission();
   for (const U32 type : {3u, 4u})
   {
      const U32 id = 120 + type;
      Record record = point(type, id, 5.0f, 6.0f);
      record.fields = destructableFields(0);
      ActionPointLocation* location = add(record);
      ProtectionLocation* building = protectionOf(location);
      ASSERT_TRUE(building) << type;
      EXPECT_EQ(type == 3 ? 1 : -1, building->getOwnerId()) << type;
      if (type == 4)
         EXPECT_EQ(3, building->getTeam()) << "the mob team";
      EXPECT_EQ(100.0f, building->getMaxDamage());
      EXPECT_EQ(10.0f, building->getDefence());
      EXPECT_FALSE(building->isHospital);
      EXPECT_FALSE(building->isAttackable()) << "until the point is active";
      verdict(2, id);
      EXPECT_TRUE(building->isAttackable());
      EXPECT_EQ(0, ticksUntilReport(location, 400)) << "no time limit";
      Squad* squad = squadAt(77, Point3F(5, 6, 0));
      building->takeDamage(squad->getCommander(), 1000.0f, 1.0f);
      squad->getCommander()->deleteObject();
      squad->deleteObject();
      Report first;
      EXPECT_EQ(1, ticksUntilReport(location, 5, &first));
      EXPECT_EQ((Report{5, id, 77, 0}), first) << type;
      EXPECT_EQ(0, ticksUntilReport(location, 50)) << "one report until the verdict";
   }
}

TEST_F(BuildingPointTest, AHostileDestructableKeepsItsAuraWhenItFailsAndLosesItWhenItCompletes)
{
   startMission();
   // (type, verdict kind: 3 failed, 4 completed) -> the building keeps its aura.
   const struct
   {
      U32 type;
      U32 verdict;
      bool kept;
   } cases[] = {{4, 3, true}, {4, 4, false}, {3, 3, false}, {3, 4, true}};
   U32 id = 130;
   for (const auto& c : cases)
   {
      Record record = point(c.type, ++id);
      record.fields = destructableFields(0);
      ActionPointLocation* location = add(record);
      ProtectionLocation* building = protectionOf(location);
      ASSERT_TRUE(building);
      verdict(2, id);
      SimObjectPtr<ModifierAura> aura = building->getModifierAura();
      ASSERT_TRUE(aura) << "an aura on activation";
      EXPECT_TRUE(aura->isEnabled());
      verdict(c.verdict, id);
      EXPECT_EQ(c.kept, building->getModifierAura() != nullptr) << c.type << " " << c.verdict;
      EXPECT_EQ(c.kept, aura && aura->isEnabled()) << c.type << " " << c.verdict;
      if (aura)
         keep(aura.getObject());
   }
}

// A loot point makes its chest when it becomes active and reports the
// pick-up once with the taker's squad; a chest shape outside the mod paths
// makes no datablock and no chest.
TEST_F(BuildingPointTest, ALootPointReportsThePickUpOnceWithTheTakersSquad)
{
   const struct
   {
      const char* shape;
      bool chest;
   } cases[] = {{"", true}, {"../../etc/chest.dts", false}, {"/etc/chest.dts", false}};
   U32 id = 140;
   for (const auto& c : cases)
   {
      Record record = point(ActionPoint::LootPickupPoint, ++id, 20.0f, 0.0f);
      record.fields = lootFields(c.shape);
      auto* location = dynamic_cast<APLootObjectPoint*>(add(record));
      ASSERT_TRUE(location);
      ConsoleCapture capture;
      verdict(2, id);
      LootPickup* loot = location->getLoot();
      EXPECT_EQ(c.chest, loot != nullptr) << c.shape;
      if (!loot)
      {
         EXPECT_TRUE(logged(capture, "Error, could not spawn loot.")) << c.shape;
         EXPECT_EQ(nullptr, Sim::findObject(("LootObject" + std::to_string(id)).c_str())) << c.shape;
         continue;
      }
      keep(loot);
      EXPECT_EQ(Point3F(20, 0, 0), Point3F(loot->getPosition().x, loot->getPosition().y, 0));
      EXPECT_EQ(0, ticksUntilReport(location, 5)) << "nobody took it";
      squadAt(55, Point3F(21, 0, 0));
      for (S32 t = 0; t < LootPickup::SearchTicks; ++t)
         loot->simulateTick(nullptr);
      ASSERT_TRUE(loot->isTaken());
      Report first;
      EXPECT_EQ(1, ticksUntilReport(location, 5, &first));
      EXPECT_EQ((Report{7, id, 55}), first);
      EXPECT_EQ(0, ticksUntilReport(location, 50)) << "once";
      verdict(4, id);
      EXPECT_EQ(0, ticksUntilReport(location, 50)) << "a completed point reports nothing";
   }
}

TEST_F(BuildingPointTest, ACompletedHospitalStaysAttackableAndAFailedOneDoesNot)
{
   const struct
   {
      U32 verdict;
      bool attackable;
   } cases[] = {{4, true}, {3, false}};
   U32 id = 150;
   for (const auto& c : cases)
   {
      ActionPointLocation* location = add(point(ActionPoint::HospitalLocation, ++id));
      ASSERT_TRUE(location);
      auto* building = makeLocation<StrategicLocation>(0);
      location->setLinkedBuilding(building);
      verdict(2, id);
      EXPECT_TRUE(building->isAttackable());
      verdict(c.verdict, id);
      EXPECT_EQ(c.attackable, building->isAttackable()) << c.verdict;
      EXPECT_EQ(c.verdict == 4 ? ActionPointLocation::Completed : ActionPointLocation::Failed, location->getState());
   }
}

TEST_F(BuildingPointTest, ADestructablePointWithALimitReportsItsTimeout)
{
   startMission();
   Record record = point(ActionPoint::FriendlyDestructablePoint, 160);
   record.fields = destructableFields(2);
   ActionPointLocation* location = add(record);
   ASSERT_TRUE(protectionOf(location));
   EXPECT_EQ("", location->getTimerText()) << "no rule, not active";
   verdict(2, 160);
   location->tick();
   EXPECT_EQ("Time Left: 1.968000", location->getTimerText());
   Report first;
   EXPECT_EQ(62, ticksUntilReport(location, 100, &first)) << "63 x 0.032 = 2.016 passes 2 s";
   EXPECT_EQ((Report{6, 160}), first);
}
