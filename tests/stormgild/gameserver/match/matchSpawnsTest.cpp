// The match's spawns on the host: squads made from the game server's spawn
// parts (delivered as whole frames), placed, ordered and kept by spawn id,
// the units raised back into a squad, and the mission's mobs.
#include "../../unit/soldierWorld.h"

#include "../matchTrafficSupport.h"
#include "../../recordSupport.h"
#include "../socketPair.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/match/squadCreation.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/unit/squad/mob.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squadSummon.h"
#include "stormgild/unit/unitType.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
// Opens the handlers so a part of the wrong class can be handed to them.
template <class Base> class OpenMatch : public Base
{
public:
   using Base::handleResurrectMessage;
   using Base::handleSpawnMobMessage;
   using Base::handleSpawnUnitWaveMessage;
};

// Adds the mob template handler to the three that OpenMatch opens, so that a test can call it
// directly with a part the mission's own dispatch would not bring there.
class OpenMission : public OpenMatch<SinglePlayerMission>
{
public:
   using SinglePlayerMission::handleSpawnMobTemplateMessage;
};

// A map that ends at x = 20: the way out crosses it there.
class EndsAtTwenty : public MapBoundary
{
public:
   // The comparison is strict, so a point at x = 20 itself already counts as outside. y and z play
   // no part.
   bool isInsideMap(const Point3F& p) const override { return p.x < 20.0f; }
   Point3F findClosestIntersection(const Point3F& a, const Point3F& b) const override
   {
      // The zero point is the answer when the way does not lead from inside to outside. Past this
      // check a.x < 20 <= b.x holds, so the divisor below is greater than zero.
      if (b.x < 20.0f || a.x >= 20.0f)
         return {0, 0, 0};
      // t is the share of the way from a to b that lies inside. From x 0 to x 30 it is 20/30, and
      // the point returned has x 20.
      const F32 t = (20.0f - a.x) / (b.x - a.x);
      return a + (b - a) * t;
   }
   // Answers that no edge is crossed and leaves the Edge argument unwritten, so a caller must not
   // read it after this false.
   bool findCrossedBoundaryEdge(const Point3F&, const Point3F&, Edge*) const override { return false; }
   std::vector<Point3F> getIntersections(const Point3F&, const Point3F&) const override { return {}; }
};

// One unit as the spawn parts name it: the id first, then the unit type.
struct Unit2
{
   U32 id;
   U32 type;
};

// A SpawnedSquad record.
void writeSquad(BufferStream& body, U32 squadId, U32 owner, U32 type, const std::vector<Unit2>& units)
{
   // The frame carries no field names, so the order of these writes is the format. The two zero
   // counts mean that no ability or modifier entries stand between the type and the units.
   body.writeU32(squadId);
   body.writeU32(owner);
   body.writeU32(type);
   body.writeU32(0); // abilities
   body.writeU32(0); // modifiers
   // The count goes ahead of its entries and is written for an empty list too; the "no units"
   // fallback case depends on that.
   body.writeU32(U32(units.size()));
   for (const Unit2& unit : units)
   {
      body.writeU32(unit.id);
      body.writeU32(unit.type);
   }
}

// A SpawnedMobSquad record at an action point, without orders.
void writeMob(BufferStream& body, U32 squadId, U32 type, const std::vector<Unit2>& units, U32 actionPoint,
              bool ownSide = false, bool playerControl = false)
{
   // The owner is written as 0 because a mob squad gets its player id another way: the AI script
   // test expects 10, the mob team 9 plus 1.
   writeSquad(body, squadId, 0, type, units);
   body.writeU32(actionPoint);
   body.writeBool(ownSide);
   body.writeBool(playerControl);
   body.writeU32(0);
}

// Wraps a part in a frame and reads it back as a received message would be: two bytes, the message
// type in one byte, the body's length in four, then the body. The result can be null when the
// frame is not readable, so callers assert on it.
std::unique_ptr<MatchUpdateMessage> update(const BufferStream& body)
{
   BufferStream frame;
   frame.writeU16(0x21);
   frame.writeU8(U8(MatchUpdateMessage::Type));
   // The length leaves out the seven bytes of header before the body. A part of two words writes 8
   // here.
   frame.writeU32(body.size());
   frame.writeBuffer(body);
   return matchTraffic::receiveWhole<MatchUpdateMessage>(std::vector<U8>(frame.data(), frame.data() + frame.size()));
}

// Makes count units with consecutive ids: units(11, 2) gives 11 and 12. The default type 5 is the
// one that host() registers, and a count of 0 gives an empty list.
std::vector<Unit2> units(U32 first, U32 count, U32 type = 5)
{
   std::vector<Unit2> out;
   for (U32 i = 0; i < count; ++i)
      out.push_back({first + i, type});
   return out;
}

// Compares the distance in three dimensions, so a difference in height counts. headsFor sets z to
// 0 on both sides for this reason.
bool near(const Point3F& a, const Point3F& b) { return (a - b).len() < 0.01f; }

// Whether the squad's units walk to a formation around point (x and y).
bool headsFor(const Squad* squad, const Point3F& point)
{
   // Takes the mean of the units' goals, in which the offsets of a formation centred on its point
   // cancel out. The place of a single unit in the formation is therefore not checked.
   Point3F sum(0, 0, 0);
   const std::vector<Unit*> members = squad->getUnits();
   for (const Unit* unit : members)
      sum += unit->getGoal();
   // Without members the sum is left undivided, which avoids a division by zero. An empty squad
   // then seems to head for the origin, so check the unit count as well when the point is the
   // origin.
   const Point3F mean = members.empty() ? sum : sum / F32(members.size());
   return near(Point3F(mean.x, mean.y, 0), Point3F(point.x, point.y, 0));
}
} // namespace

// Each test starts with a hosted match, two connected players and unit type 5. Tests write a part
// into a BufferStream, pass it to deliver() and then look at the match, at the console and at
// $sent, where the script side notes the units it was told of.
class MatchSpawnsTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      // The base's set-up comes first because root, used below, has to exist by then.
      SoldierWorld::SetUpTestSuite();
      namespace fs = std::filesystem;
      // A script is written for Ghoul+x too. When that name still yields DefaultAI, the cause is
      // the name and not an absent script.
      const std::string ai = root->path() + "/vexa/server/scripts/pve/ai/";
      fs::create_directories(ai);
      for (const char* name : {"Wolf", "DefaultAI", "Ghoul+x"})
         std::ofstream(ai + name + ".cs") << "$aiRan = \"" << name << "\";\n";
      const char* paths[] = {"common", "vexa"};
      // The paths are set before compile() so that the sources can be found by their vexa/ names.
      ResourceManager->setModPaths(2, paths);
      // exec runs compiled scripts only.
      for (const char* name : {"Wolf", "DefaultAI", "Ghoul+x"})
         eval(std::string("compile(\"vexa/server/scripts/pve/ai/") + name + ".cs\");");
      // The same paths are set again because the compiled scripts did not exist yet at the first
      // call.
      ResourceManager->setModPaths(2, paths);
      // The number at the end of the datablock's name is the unit type: units of type 5 are made
      // from UnitDataBlock5.
      eval("datablock UnitData(UnitDataBlock5 : TestSoldierData) { maxDamage = 100; };");
      // Notes each announcement in $sent as player:unit>squad; with the object ids of unit and
      // squad. With $deleteOnSend set, the script also deletes the squad or the match in the
      // middle of the spawn that is announcing.
      eval("function ThaumarchsConnection::sendUnitSquad(%this, %unit, %squad)"
           "{ $sent = $sent @ %this.getPlayerId() @ \":\" @ %unit @ \">\" @ %squad @ \";\";"
           "  if ($deleteOnSend $= \"squad\") %squad.delete();"
           "  if ($deleteOnSend $= \"match\") $match.delete(); }");
   }
   void SetUp() override { host(new OpenMatch<Match>); }
   // A registered match of class T (the current one) hosted by player 1;
   // players 1 and 2 have battle connections in "ClientGroup" (teams 0, 1).
   template <class T> T* host(T* made)
   {
      match = keep(made);
      EXPECT_TRUE(match->registerObject());
      // The local player is also the one set as host below, which makes this client the host. The
      // test of host-only spawns undoes just this by naming player 2.
      match->mLocalPlayerId = 1;
      match->addPlayer(1);
      match->addPlayer(2);
      match->setHostPlayer(1);
      ServerCoupling::getInstance()->setMatch(match);
      // Script globals outlive a test, so the ones that steer or record a spawn are reset here.
      // $match holds the id through which the sending script can delete the match.
      eval("$sent = \"\"; $aiRan = \"\"; $deleteOnSend = \"\"; $match = " + std::to_string(match->getId()) +
           "; $ThaumarchsMobTeam = 9; if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
      // The battle teams are one less than the player ids: player 1 has team 0 and player 2 has
      // team 1. The civilians' test relies on the second.
      for (S32 id = 1; id <= 2 && clients; ++id)
      {
         auto* connection = keep(new ThaumarchsConnection);
         EXPECT_TRUE(connection->registerObject());
         connection->setPlayerId(id);
         connection->receiveTeam(id - 1);
         clients->addObject(connection);
         eval(std::to_string(connection->getId()) + ".squads = new SimSet(); " +
              std::to_string(connection->getId()) + ".units = new SimSet();");
      }
      unitType(5, "Wolf Pack");
      return made;
   }
   void TearDown() override
   {
      UnitType::clearRegistry();
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
      // host() makes MissionCleanup just when there is none, so deleting it here gives the next
      // test a fresh group.
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
   }
   // Expects the registration to succeed, so the id must still be free. A test that calls host() a
   // second time has to clear the registry first.
   static void unitType(S32 id, const char* name)
   {
      auto* type = new UnitType;
      type->setUnitId(id);
      type->setUnitName(name);
      EXPECT_TRUE(type->registerObject());
      EXPECT_TRUE(UnitType::registerType(type));
   }
   // A player spawn location under id at position.
   ActionPointLocation* location(U32 id, const Point3F& at)
   {
      ActionPointLocation* made = match->createActionPoint(2);
      MatrixF transform;
      transform.setPosition(at);
      made->setTransform(transform);
      EXPECT_TRUE(made->registerObject());
      // The parts name an action point by this key, so a test must use the same id here and in the
      // body it delivers.
      match->mActionPoints[id] = made;
      return made;
   }
   // Takes a part the way a received one goes: read from a whole frame, completed on the main
   // thread, then handled. The body is only read, so the same one can be delivered twice. The
   // handler may delete the match, and nothing here touches it afterwards.
   void deliver(const BufferStream& body)
   {
      std::unique_ptr<MatchUpdateMessage> message = update(body);
      // A failed assertion leaves this helper but not the test that called it.
      ASSERT_TRUE(message);
      message->completeOnMainThread(match);
      match->handleMatchUpdate(*message);
   }
   void spawnUnitSquad(U32 squadId, U32 owner, const std::vector<Unit2>& members, U32 actionPoint = 3)
   {
      // Kind 8 is followed by the action point and one squad record; the units' ids come from the
      // caller.
      BufferStream body;
      body.writeU32(8);
      body.writeU32(actionPoint);
      writeSquad(body, squadId, owner, 5, members);
      deliver(body);
   }
   static std::string sent() { return eval("return $sent;"); }
   static size_t count(const std::string& text, const std::string& what)
   {
      // The search goes on one character after each hit. Callers enclose a squad's id in > and ;
      // so that 12 is not also found in 120.
      size_t found = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         ++found;
      return found;
   }

   // Turns null by itself when the match is deleted, which lets a test ask whether a script or the
   // coupling has deleted it.
   SimObjectPtr<Match> match;
};

// --- army squads ------------------------------------------------------------------------------------

TEST_F(MatchSpawnsTest, AWaveOfFiveFillsThreeColumnsFifteenApartAndPullsACellBackInsideTheMap)
{
   EndsAtTwenty map;
   MapBoundary::install(&map);
   location(3, Point3F(0, 0, 0));
   BufferStream body;
   body.writeU32(7);
   body.writeU32(3);
   body.writeU32(5);
   // Each squad gets its own pair of unit ids: 1 and 2, 11 and 12, up to 41 and 42.
   for (U32 i = 0; i < 5; ++i)
      writeSquad(body, 100 + i, 1, 5, units(10 * i + 1, 2));
   deliver(body);

   // The cell at x 30 ends twice the commander's radius short of the
   // boundary at x 20.
   ASSERT_TRUE(match->getSquad(102) && match->getSquad(102)->getCommander());
   const F32 pulled = 20.0f - 2.0f * match->getSquad(102)->getCommander()->getScaledRadius();
   // The cells fill row by row: squad i stands in column i % 3 and row i / 3, each 15 apart. Squad
   // 104 has i = 4, hence column 1, row 1 and the centre (15, 15).
   const struct
   {
      U32 squadId;
      Point3F centre;
   } cases[] = {
      {100, {0, 0, 0}}, {101, {15, 0, 0}}, {102, {pulled, 0, 0}}, {103, {0, 15, 0}}, {104, {15, 15, 0}},
   };
   for (const auto& c : cases)
   {
      Squad* squad = match->getSquad(c.squadId);
      ASSERT_TRUE(squad) << c.squadId;
      EXPECT_TRUE(near(c.centre, squad->getCenter()))
         << c.squadId << " at " << squad->getCenter().x << ", " << squad->getCenter().y;
      EXPECT_EQ(2u, squad->getUnitCount());
      EXPECT_EQ(S32(c.squadId), squad->getSpawnId()) << "the id its clients learn";
      EXPECT_TRUE(headsFor(squad, Point3F(0, 0, 0))) << c.squadId << " goes to the rally point";
   }
   ThaumarchsConnection* owner = ThaumarchsConnection::findByPlayerId(1);
   EXPECT_TRUE(owner->isWaveSeen()) << "the first wave only marks the connection";
}

TEST_F(MatchSpawnsTest, EveryCreatedOrRaisedUnitIsAnnouncedToEveryClient)
{
   location(3, Point3F(5, 5, 0));
   spawnUnitSquad(100, 2, units(1, 3));
   Squad* squad = match->getSquad(100);
   ASSERT_TRUE(squad);
   EXPECT_EQ(3u, squad->getUnitCount());
   EXPECT_EQ(2, squad->getPlayerId());
   // Three units told to two clients make six entries.
   EXPECT_EQ(6u, count(sent(), ">" + std::to_string(squad->getId()) + ";")) << sent();
   EXPECT_EQ(3u, count(sent(), "1:"));

   // Two of three are lost; the raise brings back at most the squad's three.
   squad->getUnits()[2]->deleteObject();
   // The units are deleted from the back, so that index 1 still names the second unit after the
   // first deletion.
   squad->getUnits()[1]->deleteObject();
   eval("$sent = \"\";");
   BufferStream body;
   // Kind 25 carries the number of units, an id and a type for each, and the squad's spawn id
   // last.
   body.writeU32(25);
   body.writeU32(3);
   for (U32 id : {20u, 21u, 22u})
   {
      body.writeU32(id);
      body.writeU32(5);
   }
   body.writeU32(100);
   deliver(body);
   // One unit was left and three are offered; two are raised and the third is dropped, since the
   // squad was made with three.
   EXPECT_EQ(3u, squad->getUnitCount());
   // Two raised units times two clients give four entries; $sent was emptied before the raise.
   EXPECT_EQ(4u, count(sent(), ">" + std::to_string(squad->getId()) + ";")) << sent();
}

TEST_F(MatchSpawnsTest, FallbacksYieldNoSquadWithTheirLogLines)
{
   location(3, Point3F(0, 0, 0));
   const struct
   {
      const char* what;
      U32 type;
      U32 unitCount;
      bool datablock;
      const char* line;
   } cases[] = {
      {"no unit type", 77, 2, true, "Could not find unitType: 77"},
      {"no units", 5, 0, true, "Warning, could not create any units: 5"},
      {"no squad datablock", 5, 2, false, "Error, could not spawn squad"},
   };
   U32 squadId = 200;
   for (const auto& c : cases)
   {
      // The pointer is fetched while the datablock still has its name. Once the name is blank,
      // findObject could no longer find it to give the name back.
      SimObjectPtr<SimObject> data = Sim::findObject("SquadDataBlock");
      if (!c.datablock)
         data->assignName("");
      ConsoleCapture capture;
      BufferStream body;
      body.writeU32(8);
      body.writeU32(3);
      // The id goes up before its use, so the cases spawn 201, 202 and 203 and none can find an
      // earlier case's squad.
      writeSquad(body, ++squadId, 1, c.type, units(1, c.unitCount));
      deliver(body);
      if (!c.datablock)
         data->assignName("SquadDataBlock");
      EXPECT_FALSE(match->getSquad(squadId)) << c.what;
      EXPECT_TRUE(logged(capture, c.line)) << c.what;
      // The general line is expected besides the specific one. In the last case both are the same
      // line.
      EXPECT_TRUE(logged(capture, "Error, could not spawn squad")) << c.what;
   }
}

TEST_F(MatchSpawnsTest, ASummonGoesFourTowardsTheOrigin)
{
   location(3, Point3F(0, 0, 0));
   spawnUnitSquad(100, 1, units(1, 2));
   // The part holds the target point, the life time, a flag, a number, the squad record and, at
   // the end, the summoner's spawn id.
   const auto summon = [this](U32 squadId, U32 summonerId) {
      BufferStream body;
      body.writeU32(24);
      for (F32 v : {10.0f, 0.0f, 5.0f})
         body.writeF32(v);
      body.writeU32(9000);
      body.writeBool(false);
      body.writeU32(0);
      writeSquad(body, squadId, 1, 5, units(10 * squadId, 2));
      body.writeU32(summonerId);
      deliver(body);
   };
   summon(30, 100);
   auto* made = dynamic_cast<SquadSummon*>(match->getSquad(30));
   ASSERT_TRUE(made);
   EXPECT_EQ(match->getSquad(100), made->getSummoner());
   EXPECT_FLOAT_EQ(9000.0f, made->getLifeTime());
   // From x 10 a step of 4 leads to 6. The step is measured in x and y alone: along the slanted
   // way from height 5 it would end near x 6.4. headsFor ignores the height, so the 5 is not
   // checked.
   EXPECT_TRUE(headsFor(made, Point3F(6, 0, 5)));

   // A missing summoner spawns nothing.
   ConsoleCapture capture;
   summon(31, 999);
   EXPECT_FALSE(match->getSquad(31));
   EXPECT_TRUE(logged(capture, "Error, could not spawn squadsummon"));
}

TEST_F(MatchSpawnsTest, HostOnlySpawnsChangeNothingOnAClientThatDoesNotHost)
{
   match->setHostPlayer(2);
   location(3, Point3F(0, 0, 0));
   spawnUnitSquad(100, 1, units(1, 2));
   // Looks at the table itself, so a squad kept under another id would show as well.
   EXPECT_TRUE(match->mSquads.empty());
   EXPECT_EQ("", sent());
}

TEST_F(MatchSpawnsTest, PartsOfTheWrongClassAreRefused)
{
   auto* open = dynamic_cast<OpenMatch<Match>*>(match.getObject());
   BufferStream body;
   // Kind 2 with one word is a readable part but not one of the spawn classes. The handlers are
   // called directly, because handleMatchUpdate picks the handler by the part's kind.
   body.writeU32(2);
   body.writeU32(3);
   std::unique_ptr<MatchUpdateMessage> wrong = update(body);
   ASSERT_TRUE(wrong);
   ConsoleCapture capture;
   open->handleSpawnUnitWaveMessage(*wrong);
   open->handleResurrectMessage(*wrong);
   open->handleSpawnMobMessage(*wrong);
   const std::vector<std::string> errors = capture.errors();
   // The wave and the resurrect handler share this line; the mob handler has its own.
   EXPECT_EQ(2, std::count(errors.begin(), errors.end(), "Error, data from MatchUpdateMessage was faulty"));
   EXPECT_EQ(1, std::count(errors.begin(), errors.end(), "Error, data was not a spawn mob data"));
}

TEST_F(MatchSpawnsTest, AFullSquadTableRefusesTheSpawn)
{
   location(3, Point3F(0, 0, 0));
   // Null entries fill the table just as well, so the limit counts entries and not living squads.
   // The ids start at 10000 to stay clear of squad 100.
   for (U32 id = 0; id < MaxMatchSquads; ++id)
      match->mSquads.emplace(10000 + id, SimObjectPtr<SimObject>());
   ConsoleCapture capture;
   spawnUnitSquad(100, 1, units(1, 2));
   EXPECT_FALSE(match->getSquad(100));
   EXPECT_EQ(MaxMatchSquads, match->mSquads.size());
   EXPECT_EQ("", sent()) << "nothing was made";
   EXPECT_TRUE(logged(capture, "spawn is refused"));
}

TEST_F(MatchSpawnsTest, AScriptThatDeletesTheSquadOrTheMatchLeavesNothingDangling)
{
   location(3, Point3F(0, 0, 0));
   // The squad goes at its first announcement, while the handler still has a second unit and a
   // second client to tell.
   eval("$deleteOnSend = \"squad\";");
   spawnUnitSquad(100, 1, units(1, 2));
   EXPECT_FALSE(match->getSquad(100));

   eval("$deleteOnSend = \"match\";");
   spawnUnitSquad(101, 1, units(5, 2));
   // The handler has returned to deliver() although its own match was deleted under it.
   EXPECT_FALSE(match);
}

// --- mobs -----------------------------------------------------------------------------------------------

TEST_F(MatchSpawnsTest, AMobSquadRunsTheAiScriptOfItsTypesFirstWordOnlyForAPlainNameAndSharesItsStats)
{
   // The name is cut at the first space and kept if it is plain and has a script. Bear is plain
   // but has no script; the empty name, Ghoul+x and ../Wolf are not plain. These take DefaultAI.
   const struct
   {
      const char* name;
      const char* script;
   } cases[] = {
      {"Wolf Pack", "Wolf"}, {"Wolf", "Wolf"},           {"Ghoul+x", "DefaultAI"}, {"Bear Cub", "DefaultAI"},
      {"", "DefaultAI"},     {"../Wolf", "DefaultAI"},
   };
   ASSERT_EQ("1", eval("return isFile(\"vexa/server/scripts/pve/ai/Wolf.cs\");"));
   for (const auto& c : cases)
      EXPECT_EQ(c.script, mobScriptName(c.name)) << c.name;

   // Set before the spawn, since the stats are handed over when the mobs are made. 90 points among
   // two mobs give 45 each.
   UnitType::findById(5)->setHitPoints(90.0f);
   location(4, Point3F(30, 40, 0));
   BufferStream body;
   body.writeU32(1);
   writeMob(body, 500, 5, units(60, 2), 4);
   deliver(body);
   auto* mob = dynamic_cast<MobSquad*>(match->getSquad(500));
   ASSERT_TRUE(mob);
   // The type's stats reach the mobs, shared out among them.
   ASSERT_EQ(2u, mob->getUnits().size());
   for (const Unit* unit : mob->getUnits())
      EXPECT_FLOAT_EQ(45.0f, unit->getHitPoints());
   EXPECT_EQ("Wolf", mob->getScriptName());
   EXPECT_EQ("Wolf", eval("return $aiRan;"));
   EXPECT_EQ(10, mob->getPlayerId()) << "the mob team plus 1";
   EXPECT_EQ(9, mob->getUnits().front()->getTeam());
   ASSERT_EQ(1u, match->findActionPointLocation(4)->getSpawnedSquads().size());
   // The action point notes the squad's object id, not its spawn id 500.
   EXPECT_EQ(S32(mob->getId()), match->findActionPointLocation(4)->getSpawnedSquads().front());
   EXPECT_EQ(4u, count(sent(), ">" + std::to_string(mob->getId()) + ";"));
}

TEST_F(MatchSpawnsTest, MissionMobsNeedTheirActionPointAndTheRightPart)
{
   // host() registers type 5 again and expects that to succeed, so the old entry has to go first.
   UnitType::clearRegistry();
   ServerCoupling::getInstance()->setMatch(nullptr);
   // Taking the match from the coupling can already delete it, so it is deleted here only if it is
   // still there.
   if (match)
      match->deleteObject();
   auto* mission = host(new OpenMission);
   ConsoleCapture capture;
   BufferStream body;
   body.writeU32(1);
   writeMob(body, 600, 5, units(70, 2), 8);
   // Action point 8 does not exist yet. The same body spawns the squad further down, once
   // location() has made it.
   deliver(body);
   EXPECT_TRUE(mission->mSquads.empty());
   EXPECT_TRUE(logged(capture, "Error, could not find actionpoint: 8"));

   location(8, Point3F(0, 10, 0));
   deliver(body);
   auto* mob = dynamic_cast<MobSquad*>(mission->getSquad(600));
   ASSERT_TRUE(mob);
   EXPECT_TRUE(mob->isAiActive());

   BufferStream wrongBody;
   wrongBody.writeU32(2);
   wrongBody.writeU32(8);
   std::unique_ptr<MatchUpdateMessage> wrong = update(wrongBody);
   ASSERT_TRUE(wrong);
   mission->handleSpawnMobTemplateMessage(*wrong);
   mission->handleSpawnMobMessage(*wrong);
   const std::vector<std::string> errors = capture.errors();
   // One line from each of the two handlers: the mission's template handler refuses in the same
   // words as the plain one.
   EXPECT_EQ(2, std::count(errors.begin(), errors.end(), "Error, data was not a spawn mob data"));
}

// --- the match's ability hooks ------------------------------------------------------------------------

TEST_F(MatchSpawnsTest, WhileTheMatchLivesRaisingAndSummoningAbilitiesAskTheGameServer)
{
   SocketPair server;
   // The coupling gets the client's end of the pair; the other end stays with the test, which
   // reads there what was sent.
   ServerCoupling::getInstance()->attachSocket(std::shared_ptr<Socket>(std::move(server.client)));
   location(3, Point3F(0, 0, 0));
   spawnUnitSquad(100, 1, units(1, 2));
   // Held by a pointer that notices deletion, because the squad has to be alive still when the
   // hooks are asked after the match has gone.
   SimObjectPtr<Squad> squad = match->getSquad(100);
   ASSERT_TRUE(squad);
   records::AbilityRecord record;
   record.id = 44;
   Ability* ability = record.read().release();
   ASSERT_TRUE(ability->registerObject());
   // The match owns the ability from here on and deletes it with itself, so the second half of the
   // test needs a new one.
   match->adoptAbility(ability);

   // The part kinds of the match states sent: the state message's first word.
   const auto sentKinds = [&server] {
      std::vector<U32> kinds;
      const std::vector<U8> bytes = server.drain();
      // A frame has 7 bytes before its body, and the part kind is the body's first word, so 11
      // bytes must be left. Numbers stand highest byte first.
      for (size_t at = 0; at + 11 <= bytes.size();)
      {
         const U32 length = U32(bytes[at + 3]) << 24 | U32(bytes[at + 4]) << 16 | U32(bytes[at + 5]) << 8 | bytes[at + 6];
         EXPECT_EQ(23, bytes[at + 2]) << "a match state";
         kinds.push_back(U32(bytes[at + 7]) << 24 | U32(bytes[at + 8]) << 16 | U32(bytes[at + 9]) << 8 | bytes[at + 10]);
         // Steps over header and body to the next frame: with a length of 12 the next one starts
         // 19 bytes on.
         at += 7 + length;
      }
      return kinds;
   };
   AbilityHooks::get().resurrect(*squad, squad, *ability);
   AbilityHooks::get().summon(squad, *ability, Point3F(1, 2, 3));
   EXPECT_EQ((std::vector<U32>{RequestResurrectMessage::StateKind, RequestSummonMessage::StateKind}), sentKinds());

   // Without the match (which deletes its abilities) the default hooks
   // answer: nothing happens.
   ServerCoupling::getInstance()->setMatch(nullptr);
   ASSERT_FALSE(match);
   // No match is there to adopt this ability, so the fixture keeps it.
   Ability* other = keep(record.read().release());
   ASSERT_TRUE(other->registerObject());
   ASSERT_TRUE(squad);
   AbilityHooks::get().resurrect(*squad, squad, *other);
   AbilityHooks::get().summon(squad, *other, Point3F(1, 2, 3));
   EXPECT_TRUE(sentKinds().empty());
}

// --- army squads from templates ----------------------------------------------------------------------

TEST_F(MatchSpawnsTest, ATemplateSquadTakesTheRecordsValuesAndScattersAroundItsSpawn)
{
   // Units of a template use a datablock named after the template id, here UnitTemplateBlock7, and
   // not the one of their unit type.
   eval("datablock UnitData(UnitTemplateBlock7 : TestSoldierData) { maxDamage = 100; };");
   auto knights = std::make_shared<UnitTemplate>();
   knights->mTemplateId = 7;
   knights->mUnitName = "Knight";
   knights->mScale = 1.0f;
   match->mUnitTemplates[7] = knights;
   location(3, Point3F(40, 40, 0));
   // The squad record comes first, with the template's fields after it. The number of stats
   // follows StreamedStats, so a new stat lengthens this part along with the reader.
   const auto spawn = [this](U32 squadId, U32 templateId) {
      BufferStream body;
      body.writeU32(35);
      body.writeU32(3);
      writeSquad(body, squadId, 1, 5, units(10 * squadId, 2));
      body.writeU32(templateId);
      body.writeString("Order of the Rose");
      body.writeU32(120); // value
      for (U32 stat = 0; stat < UnitStats::StreamedStats; ++stat)
         body.writeF32(1.0f);
      for (U32 value : {0u, 0u, 0u, 4u}) // values A-C, D
         body.writeU32(value);
      for (F32 value : {1.5f, 2.0f, 30.0f}) // values E-G
         body.writeF32(value);
      deliver(body);
   };
   spawn(40, 7);
   Squad* squad = match->getSquad(40);
   ASSERT_TRUE(squad);
   // The name comes from the template; the string sent in the part is a different one.
   EXPECT_EQ("Knight", squad->getUnitName());
   EXPECT_EQ(120, squad->getUnitValue());
   // The fourth of the whole numbers arrives as the display order and the third of the last floats
   // as the scan range.
   EXPECT_EQ(4, squad->getDisplayOrder());
   EXPECT_FLOAT_EQ(30.0f, squad->getScanRange());
   Point3F goal(0, 0, 0);
   for (const Unit* unit : squad->getUnits())
      goal += unit->getGoal() / F32(squad->getUnitCount());
   // The scatter is at most 8 along each axis; the extra hundredth allows for rounding in the
   // mean.
   EXPECT_LE(std::fabs(goal.x - 40.0f), 8.01f);
   EXPECT_LE(std::fabs(goal.y - 40.0f), 8.01f);
   EXPECT_FALSE(near(Point3F(goal.x, goal.y, 0), Point3F(40, 40, 0))) << "a scattered target";

   ConsoleCapture capture;
   spawn(41, 99);
   EXPECT_FALSE(match->getSquad(41)) << "no such template";
   EXPECT_TRUE(logged(capture, "Error, could not spawn squad"));
}

// --- civilians and raised mobs ----------------------------------------------------------------------

TEST_F(MatchSpawnsTest, CiviliansTakeTheNamedPlayersTeamAndRaisedMobsCopyTheirCommander)
{
   location(4, Point3F(10, 10, 0));
   BufferStream body;
   // Kind 29 names a player before the mob record. It is player 2, whose connection has team 1.
   body.writeU32(29);
   body.writeU32(2);
   writeMob(body, 700, 5, units(80, 3), 4);
   deliver(body);
   auto* civilians = dynamic_cast<MobSquad*>(match->getSquad(700));
   ASSERT_TRUE(civilians);
   EXPECT_EQ(1, civilians->getUnits().front()->getTeam()) << "player 2's battle team";
   EXPECT_EQ(std::vector<S32>{S32(civilians->getId())}, match->findActionPointLocation(4)->getSpawnedSquads());

   // The last of three goes, so the raised unit takes index 2 again and the commander in front
   // stays.
   civilians->getUnits()[2]->deleteObject();
   eval("$sent = \"\";");
   BufferStream raise;
   raise.writeU32(25);
   raise.writeU32(1);
   raise.writeU32(90);
   raise.writeU32(5);
   raise.writeU32(700);
   deliver(raise);
   ASSERT_EQ(3u, civilians->getUnitCount());
   Unit* raised = civilians->getUnits()[2];
   EXPECT_TRUE(dynamic_cast<Mob*>(raised)) << "a mob squad raises mobs";
   // The team is the one the civilians took from player 2, not the mob team 9.
   EXPECT_EQ(1, raised->getTeam());
   EXPECT_EQ(2u, count(sent(), ">" + std::to_string(civilians->getId()) + ";"));

   ConsoleCapture capture;
   BufferStream unknown;
   unknown.writeU32(25);
   // With a count of 0 the squad id follows at once. The unknown squad is reported even though
   // there is nothing to raise.
   unknown.writeU32(0);
   unknown.writeU32(701);
   deliver(unknown);
   EXPECT_TRUE(logged(capture, "Error, could not resurrect units from squad 701 because it wasn't found"));
}
