// A host and its own client over a local battle connection (the network
// path of connection, ghosting and events in one process): the client's
// copy of a location follows the host's capture tick by tick, an action
// point's ghost tells the client's own action point, the host's
// buildings are the units' buildings through the connection's list, and the
// notices of a capture reach the client's event log with their kind.
#include "locationWorld.h"

#include "game/gameProcess.h"
#include "sim/net/netConnection.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/actionNetEvent.h"
#include "stormgild/gameserver/match/match.h"

#include <algorithm>
#include <cmath>

using namespace Thaumarchs;

namespace
{
class LocationHostClient : public LocationWorld
{
protected:
   void SetUp() override
   {
      LocationWorld::SetUp();
      eval("if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      // The host's own client stands for player 1.
      connections[1]->setPlayerId(-1);
      client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      ASSERT_EQ(host.getObject(), ThaumarchsConnection::findByPlayerId(1));
      host->activateGhosting();
   }
   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      LocationWorld::TearDown();
   }
   void frame()
   {
      Sim::advanceTime(32);
      serverProcess(32);
      clientProcess(32);
      NetObject::collapseDirtyList();
      if (host)
         host->checkPacketSend(true);
      if (client)
         client->checkPacketSend(true);
   }
   template <class T> T* ghostOf(T* object)
   {
      return dynamic_cast<T*>(client->resolveGhost(host->getGhostIndex(object)));
   }
   template <class T> T* ghosted(T* object)
   {
      for (int i = 0; i < 100 && !ghostOf(object); ++i)
         frame();
      return ghostOf(object);
   }

   SimObjectPtr<ThaumarchsConnection> client;
   SimObjectPtr<ThaumarchsConnection> host;
};

TEST_F(LocationHostClient, TheClientsCopyFollowsTheCaptureWithinATick)
{
   auto* location = makeLocation<StrategicLocation>(320, 640, 320, Point3F(4, 0, 0));
   const std::vector<SceneObject*> buildings = BattleRoster::get(false).getBuildings();
   EXPECT_NE(buildings.end(), std::find(buildings.begin(), buildings.end(), location)) << "the units' buildings";
   StrategicLocation* ghost = ghosted(static_cast<StrategicLocation*>(location));
   ASSERT_TRUE(ghost);
   EXPECT_EQ(10, ghost->getCaptureTicks());
   EXPECT_EQ(20, ghost->getDecayTicks());

   // (An empty squad's tick would give up a location target: the capture
   // is asked for directly.)
   Squad* squad = squadOf(2);
   ASSERT_TRUE(location->tryCapture(connections[2], squad));
   S32 owned = 0;
   for (S32 t = 1; t <= 30 && !owned; ++t)
   {
      frame();
      EXPECT_EQ(location->getState(), ghost->getState()) << "tick " << t;
      EXPECT_EQ(location->getCapturerId(), ghost->getCapturerId()) << "tick " << t;
      EXPECT_LE(std::fabs(location->getProgress() - ghost->getSentProgress()), 0.1f + 1e-6f) << "tick " << t;
      if (location->getOwnerId() == 2)
         owned = t;
   }
   EXPECT_EQ(10, owned);
   frame();
   EXPECT_EQ(2, ghost->getOwnerId());
   EXPECT_EQ(StrategicLocation::Owned, ghost->getState());
   EXPECT_EQ(ColorF(1, 0, 0, 1), ghost->getCaptureColor());
   EXPECT_EQ(0.0f, ghost->getSentProgress());
}

TEST_F(LocationHostClient, AGhostStandsWhereTheHostsLocationStandsWhateverTheControlObject)
{
   // The packets carry the control object's position first, and the ghosts
   // after it are packed relative to it: a control object high above the
   // ground must not lift the location's copy.
   SoldierProbe* lookout = makeSoldier(Point3F(0, -50, 110), nullptr);
   host->setControlObject(lookout);
   ASSERT_TRUE(ghosted(static_cast<Unit*>(lookout)));
   for (S32 t = 0; t < 50 && !client->getControlObject(); ++t)
      frame();
   ASSERT_TRUE(client->getControlObject());
   auto* location = makeLocation<StrategicLocation>(320, 0, 0, Point3F(4, -60, 10));
   StrategicLocation* ghost = ghosted(static_cast<StrategicLocation*>(location));
   ASSERT_TRUE(ghost);
   for (S32 t = 0; t < 3; ++t)
      frame();
   EXPECT_LE((ghost->getPosition() - location->getPosition()).len(), 0.1f)
      << ghost->getPosition().x << " " << ghost->getPosition().y << " " << ghost->getPosition().z;
}

// The notice a client's event log took for a location, or -1.
S32 noticeKind(const GameServer::Match& match, const StrategicLocation& location)
{
   for (const auto& event : match.getEventLog()->getEvents())
      if (event->mKey == S32(location.getId()) && event->mPosition == location.getPosition())
         for (S32 kind = 0; kind < GameServer::ActionNetEvent::KindCount; ++kind)
            if (event->mIcon == GameServer::ActionNetEvent::getKindIcon(kind))
               return kind;
   return -1;
}

TEST_F(LocationHostClient, TheTakerAndTheOthersHearOfACaptureByItsKind)
{
   // This client is player 1: it hears the taker's notice when its own
   // squad takes the location, the others' when player 2's does, and as
   // the owner the closing notice when player 2 starts on its location (the
   // log keeps the first notice of a location for ten seconds).
   const struct
   {
      bool victory;
      S32 owner;
      S32 taker;
      S32 kind;
   } cases[] = {{true, 0, 1, 8}, {true, 0, 2, 10}, {false, 0, 1, 9}, {false, 0, 2, 11},
                {true, 1, 2, 4},  {false, 1, 2, 6}};
   F32 x = 0.0f;
   for (const auto& c : cases)
   {
      x += 10.0f;
      StrategicLocation* location = nullptr;
      if (c.victory)
         location = makeLocation<VictoryObjective>(64, 0, 0, Point3F(x, 0, 0));
      else
         location = makeLocation<TacticalLocation>(64, 0, 0, Point3F(x, 0, 0));
      ASSERT_TRUE(ghosted(location));
      if (c.owner)
         location->setOwnerByIndex(c.owner - 1);
      Squad* squad = squadOf(c.taker);
      ThaumarchsConnection* taker = c.taker == 1 ? host.getObject() : connections[2];
      ASSERT_TRUE(location->tryCapture(taker, squad));
      for (S32 t = 0; t < 20 && noticeKind(*match, *location) < 0; ++t)
         frame();
      EXPECT_EQ(c.kind, noticeKind(*match, *location)) << (c.victory ? "victory" : "tactical") << c.taker;
      for (S32 t = 0; t < 20 && location->getOwnerId() != c.taker; ++t)
         frame();
      EXPECT_EQ(c.taker, location->getOwnerId());
   }
}
} // namespace

namespace
{
// An action point record of id made in code, with a "TimeFromStart" rule.
GameServer::ActionPoint* waitingRecord(U32 id)
{
   auto* record = new GameServer::ActionPoint;
   record->mActionPointId = id;
   record->mType = GameServer::ActionPoint::Waypoint;
   auto rule = std::make_unique<GameServer::ActivationRule>();
   rule->mActivationType = GameServer::ActivationRule::TimeFromStart;
   rule->mTime = 10;
   record->setPendingRule(std::move(rule));
   EXPECT_TRUE(record->registerObject());
   return record;
}
} // namespace

// The client's own location 12 learns from the ghost of the host's location
// 12 who owns its building and where it stands; one still waiting for the
// match's start arrives as INCOMPLETE.
TEST_F(LocationHostClient, AnActionPointsGhostTellsTheClientsOwnLocation)
{
   auto* hosted = new ActionPointLocation;
   ASSERT_TRUE(hosted->registerObject());
   keep(hosted);
   hosted->setRecord(waitingRecord(12));
   ASSERT_EQ(ActionPointLocation::WaitingForStart, hosted->getState());
   auto* building = makeLocation<StrategicLocation>(320, 0, 0, Point3F(7, 8, 0));
   building->setOwner(match->getPlayer(2));
   hosted->setLinkedBuilding(building);

   // The client's own location of the same id, as the match made it.
   auto* own = new ActionPointLocation(false);
   ASSERT_TRUE(own->registerObject());
   keep(own);
   own->setRecord(waitingRecord(12));
   match->mActionPoints[12] = own;
   EXPECT_EQ(0, own->getOwnerId());

   ActionPointLocation* ghost = ghosted(hosted);
   ASSERT_TRUE(ghost);
   EXPECT_EQ(ActionPointLocation::Incomplete, ghost->getState());
   EXPECT_EQ(2, own->getOwnerId());
   EXPECT_EQ(Point3F(7, 8, 0), own->getLinkedPosition());
   EXPECT_EQ(Point3F(7, 8, 0), own->getPanelPosition());
   EXPECT_EQ(12, own->getMirrorId());
   EXPECT_EQ(ActionPointLocation::WaitingForStart, own->getState()) << "its own state stays";
   EXPECT_EQ(ActionPointLocation::WaitingForStart, hosted->getState());
}
