/*
 * Builds the world that the location tests share. The suite's set-up makes the datablock and the
 * script callbacks once; each test then gets an empty $calls, a match and two players, each with a
 * connection, before the match goes to the coupling. placeLocation and squadOf work on that state
 * and need SetUp to have run, since squadOf reads the players' connections by id.
 */
#include "locationWorld.h"

#include "console/simObjects/simSet.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/pvpMatch.h"

using namespace Thaumarchs;
using Thaumarchs::GameServer::Patria;

void LocationWorld::SetUpTestSuite()
{
   SoldierWorld::SetUpTestSuite();
   eval("datablock UnitData(LocationTestData : TestSoldierData) { maxDamage = 1; };");
   const char* events[] = {"onStartCapture", "onStopCapture", "onCaptured", "onLost"};
   // Sixteen functions, each adding one entry to $calls: a capture by player 2 reads "onCaptured
   // 2;", and a call without a connection just "onLost;".
   for (const char* event : events)
      for (const char* kind : {"StrategicLocation", "VictoryObjective", "TacticalLocation", "CapturePointLocation"})
         eval(std::string("function ") + kind + "::" + event + "(%this, %connection) { $calls = $calls @ \"" +
              event + "\" @ (%connection $= \"\" ? \"\" : \" \" @ %connection.getPlayerId()) @ \";\"; }");
}

void LocationWorld::SetUp()
{
   eval("$calls = \"\";");
   match = keep(new GameServer::PvpMatch);
   ASSERT_TRUE(match->registerObject());
   auto* settings = keep(new GameServer::MatchSettings);
   ASSERT_TRUE(settings->registerObject());
   match->mSettings = settings;
   match->mLocalPlayerId = 1;
   const ColorF colours[] = {ColorF(0, 0, 1, 1), ColorF(1, 0, 0, 1)};
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   // The player id is the index into connections, so slot 0 stays null; teams and colours count
   // from 0, so player 2 has team 1 and colours[1].
   for (S32 id = 1; id <= 2; ++id)
   {
      auto* patria = new Patria;
      ASSERT_TRUE(patria->registerObject());
      patria->mRace = U32(id);
      patria->mTeamColour = colours[id - 1];
      match->addPlayer(U16(id)).mPatria = patria;
      auto* connection = new ThaumarchsConnection;
      ASSERT_TRUE(connection->registerObject());
      connection->setPlayerId(id);
      connection->receiveTeam(id - 1);
      clients->addObject(connection);
      connections[id] = keep(connection);
   }
   GameServer::ServerCoupling::getInstance()->setMatch(match);
}

void LocationWorld::TearDown()
{
   SoldierWorld::TearDown();
   GameServer::ServerCoupling::destroyInstance();
}

bool LocationWorld::placeLocation(Building* building, const Point3F& at)
{
   building->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("LocationTestData")));
   MatrixF transform;
   transform.setPosition(at);
   building->setTransform(transform);
   if (!building->registerObject())
   {
      // keep has not been given the building yet, so a refused one is deleted here and
      // makeLocation answers null.
      delete building;
      return false;
   }
   keep(building);
   return true;
}

Squad* LocationWorld::squadOf(S32 player, S32 units, const Point3F& at)
{
   Squad* squad = makeSquad();
   squad->setPlayerId(player);
   for (S32 i = 0; i < units; ++i)
   {
      SoldierProbe* unit = makeSoldier(at + Point3F(F32(i), 0, 0), squad);
      unit->setTeam(player - 1);
      unit->setUnitConnection(connections[player]);
   }
   return squad;
}
