// A host and a client in one process over a local game connection with
// 100 ms of simulated latency each way: the client drives its player with
// moves built from the move variables, predicts it and catches up with the
// host's corrections. Over a floor with a slowing zone, a ledge, an item
// and a wall, the player walks, jumps, lands hard and recovers, is slowed,
// climbs, touches the item (whose "onCollision" runs on the host) and runs
// into the wall; each time it stands, both sides agree within 0.05. On
// another floor it walks through a trigger (entered once, left once; the
// trigger stays on the host) into a static mesh, whose hull stops it, and
// into the outer wall of a placed interior.
#include "../../interior/interiorTestSupport.h"
#include "../connection/hostedPlayerWorld.h"

#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "game/connection/moveRecord.h"
#include "game/objects/trigger.h"
#include "game/objects/tsStatic.h"
#include "interior/interiorInstance.h"
#include "sim/net/netConnection.h"
#include "../../localConnectionFrame.h"

#include <cmath>

namespace
{
class PlayerHostClient : public HostedPlayerWorld
{
protected:
   PlayerHostClient() { playerData = "RunnerData"; }

   static void SetUpTestSuite()
   {
      HostedPlayerWorld::SetUpTestSuite();
      std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/statics/staticPair.dts",
                                 root->path() + "/common/shapes/staticPair.dts");
      std::filesystem::copy_file(interiorFixtures() + "/house.dif",
                                 root->path() + "/common/shapes/house.dif");
      ResourceManager->registerExtension(".dif", createInteriorResource);
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths); // finds the new file
      eval("datablock PlayerData(RunnerData) { boundingBox = \"0.5 0.5 2\"; minImpactSpeed = 6;"
           " recoverDelay = 10; };"
           "datablock ItemData(TouchedItem) { shapeFile = \"common/shapes/playerTest.dts\"; };"
           "function TouchedItem::onCollision(%db, %obj, %col) { $touched++; }");
   }

   // Both sides' copies of a block of static geometry.
   void block(const Box3F& box)
   {
      keep(TestBlock::make(box, true));
      keep(TestBlock::make(box, true, 0.0f, true));
   }

   // One 32 ms pass of the main loop.
   void frame() override { stepLocalFrame(host, client); }
   // Runs frames until the host's player has stood still for a while.
   void settle()
   {
      eval("$mvForwardAction = 0;");
      for (int i = 0; i < 40; ++i)
         frame();
      for (int i = 0; i < 300 && served->getVelocity().len() > 0.001f; ++i)
         frame();
      for (int i = 0; i < 20; ++i)
         frame();
   }
   void expectAgreement(const char* phase)
   {
      Player* mine = clientPlayer();
      ASSERT_TRUE(mine) << phase;
      const F32 gap = (mine->getPosition() - served->getPosition()).len();
      EXPECT_TRUE(mine->isGhost());
      EXPECT_LT(gap, 0.05f) << phase << ": host " << served->getPosition().y << " " << served->getPosition().z
                            << ", client " << mine->getPosition().y << " " << mine->getPosition().z;
   }
};

TEST_F(PlayerHostClient, TheClientsPlayerFollowsTheHostsThroughEveryPhase)
{
   zeroMoveVariables();
   block(Box3F(-20, -20, -2, 20, 120, 0));  // the floor
   block(Box3F(-20, 40, 0, 20, 70, 0.5f));  // a ledge
   block(Box3F(-20, 90, 0, 20, 92, 5));     // a wall
   eval("new PhysicalZone(Mud) { position = \"0 20 0\"; velocityMod = 0.5;"
        " polyhedron = \"-20 6 0 40 0 0 0 -6 0 0 0 4\"; };");
   keep(Sim::findObject("Mud"));
   eval("$touched = 0; new Item(Pickup) { dataBlock = TouchedItem; position = \"0 60 0.5\"; static = true; };");
   keep(Sim::findObject("Pickup"));

   connect(Point3F(0, 0, 0));
   if (HasFatalFailure())
      return;
   settle();
   expectAgreement("start");

   // Walk, and stop before the zone.
   eval("$mvForwardAction = 1;");
   for (int i = 0; i < 20; ++i)
      frame();
   EXPECT_NEAR(10.0f, served->getVelocity().y, 0.1f);
   settle();
   expectAgreement("walk");
   EXPECT_GT(served->getPosition().y, 4.0f);
   EXPECT_LT(served->getPosition().y, 14.0f);

   // Jump: the landing at over 6 is an impact, the player recovers.
   bool recovered = false;
   eval("$mvTriggerCount2++;");
   for (int i = 0; i < 80; ++i)
   {
      frame();
      recovered = recovered || served->getMoveState() == Player::MoveStateRecover;
      if (i == 0)
         eval("$mvTriggerCount2++;");
   }
   EXPECT_TRUE(recovered);
   EXPECT_EQ(Player::MoveStateMove, served->getMoveState());
   settle();
   expectAgreement("jump and landing");

   // Into the zone: the entering tick halves the speed.
   F32 slowest = 100.0f;
   eval("$mvForwardAction = 1;");
   for (int i = 0; i < 200 && served->getPosition().y < 19.0f; ++i)
      frame();
   for (int i = 0; i < 10; ++i)
   {
      frame();
      slowest = std::min(slowest, served->getVelocity().y);
   }
   EXPECT_LT(slowest, 6.0f);

   // Up the ledge, over the item, into the wall.
   for (int i = 0; i < 400 && served->getPosition().y < 70.0f; ++i)
      frame();
   EXPECT_NEAR(0.51f, served->getPosition().z, 0.02f);
   EXPECT_GT(Con::getIntVariable("touched"), 0);
   for (int i = 0; i < 150; ++i)
      frame();
   EXPECT_LT(served->getPosition().y, 90.0f - 0.49f);
   settle();
   expectAgreement("at the wall");
   EXPECT_STREQ("", NetConnection::getPacketError());

   host->setControlObject(nullptr);
   for (int i = 0; i < 10; ++i)
      frame();
}

TEST_F(PlayerHostClient, APlayerWalksThroughATriggerAndStopsAtAStaticMesh)
{
   zeroMoveVariables();
   block(Box3F(-20, -20, -2, 20, 60, 0)); // the floor
   // The gate spans y 10..16; the wall (the 2-unit hull scaled) y 29..31.
   eval("datablock TriggerData(GateData) { tickPeriodMS = 100; };"
        "function GateData::onEnterTrigger(%db, %t, %o) { $entered = $entered @ %o @ \";\"; }"
        "function GateData::onLeaveTrigger(%db, %t, %o) { $left = $left @ %o @ \";\"; }"
        "$entered = \"\"; $left = \"\";"
        "new Trigger(Gate) { dataBlock = GateData; position = \"0 10 0\";"
        " polyhedron = \"-20 6 0 40 0 0 0 -6 0 0 0 4\"; };"
        "new TSStatic(Wall) { shapeName = \"common/shapes/staticPair.dts\"; position = \"0 30 1\";"
        " scale = \"20 1 3\"; };");
   auto* gate = keep(dynamic_cast<NetObject*>(Sim::findObject("Gate")));
   auto* wall = keep(dynamic_cast<NetObject*>(Sim::findObject("Wall")));
   ASSERT_TRUE(gate && wall);

   connect(Point3F(0, 0, 0));
   if (HasFatalFailure())
      return;
   settle();
   const std::string me = served->getIdString();
   eval("$mvForwardAction = 1;");
   for (int i = 0; i < 300 && served->getPosition().y < 20.0f; ++i)
      frame();
   EXPECT_EQ(me + ";", std::string(Con::getVariable("entered")));
   for (int i = 0; i < 200; ++i)
      frame();
   EXPECT_EQ(me + ";", std::string(Con::getVariable("entered")));
   EXPECT_EQ(me + ";", std::string(Con::getVariable("left")));
   // The wall's hull stops it on both sides.
   EXPECT_LT(served->getPosition().y, 29.0f - 0.24f);
   EXPECT_GT(served->getPosition().y, 28.0f);
   settle();
   expectAgreement("at the static mesh");
   EXPECT_GE(host->getGhostIndex(wall), 0);
   EXPECT_EQ(-1, host->getGhostIndex(gate)); // triggers stay on the host
   EXPECT_STREQ("", NetConnection::getPacketError());

   host->setControlObject(nullptr);
   for (int i = 0; i < 10; ++i)
      frame();
}

TEST_F(PlayerHostClient, APlayerStopsAtAHousesWall)
{
   zeroMoveVariables();
   block(Box3F(-20, -20, -2, 20, 60, 0)); // the floor
   // The two-room house's shell spans x -1..22, y -1..11 of its own space:
   // placed at (-10, 20, 0) its outer wall faces the player at y 19 (its
   // room wall behind at y 20), x 0 being its wall between the rooms.
   eval("new InteriorInstance(House) { interiorFile = \"common/shapes/house.dif\";"
        " position = \"-10 20 0\"; };");
   auto* house = keep(dynamic_cast<NetObject*>(Sim::findObject("House")));
   ASSERT_TRUE(house);

   connect(Point3F(0, 0, 0));
   if (HasFatalFailure())
      return;
   settle();
   eval("$mvForwardAction = 1;");
   for (int i = 0; i < 200; ++i)
      frame();
   EXPECT_LT(served->getPosition().y, 19.0f - 0.24f);
   EXPECT_GT(served->getPosition().y, 18.0f);
   settle();
   expectAgreement("at the house's wall");
   EXPECT_GE(host->getGhostIndex(house), 0);
   EXPECT_STREQ("", NetConnection::getPacketError());

   host->setControlObject(nullptr);
   for (int i = 0; i < 10; ++i)
      frame();
}
} // namespace
