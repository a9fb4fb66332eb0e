// Physical zones: the clamps of their values, the volume's script form, the
// object test, switching on and off, the single box convex, the network
// form and volumes a host cannot have sent.
#include "../player/playerTestSupport.h"

#include "../../core/consoleCapture.h"
#include "sim/net/netConnection.h"

namespace
{
// Zones are made by evaluating script text, found again through the global $zone and then checked
// from C++ or by more script on that global, which names the latest zone made. The player test
// drives a single move by hand. The network tests pack bits or write them by hand and unpack them
// into a GhostZone. Packet errors are static state of NetConnection, so a case that provokes one
// clears it before the next case runs.
class PhysicalZoneTest : public PlayerWorld
{
protected:
   PhysicalZone* zone(const std::string& fields)
   {
      eval("$zone = new PhysicalZone() { " + fields + " };");
      auto* made = dynamic_cast<PhysicalZone*>(Sim::findObject(Con::getVariable("zone")));
      EXPECT_TRUE(made);
      return keep(made);
   }
};

TEST_F(PhysicalZoneTest, OutOfRangeValuesAreReportedAndClamped)
{
   ConsoleCapture console;
   PhysicalZone* z = zone("velocityMod = 50; gravityMod = -50; appliedForce = \"0 50000 -3\";");
   EXPECT_FLOAT_EQ(40.0f, z->getVelocityMod());
   EXPECT_FLOAT_EQ(-40.0f, z->getGravityMod());
   // Each axis is clamped by itself: y drops from 50000 to 40000, z keeps its -3, and the one
   // message about the force names only y.
   EXPECT_EQ(Point3F(0, 40000, -3), z->getForce());
   EXPECT_EQ((std::vector<std::string>{"PhysicalZone: velocity mod out of range.  [-40, 40]",
                                       "PhysicalZone: GravityMod out of range.  [-40, 40]",
                                       "PhysicalZone: applied force: y out of range.  [-40000, 40000]"}),
             console.errors());
}

TEST_F(PhysicalZoneTest, TheVolumeTextMakesABoxAndReadsBack)
{
   // Twelve numbers: a corner, then three edge vectors. From (-1, 2, 0) the edges (2, 0, 0), (0,
   // -4, 0) and (0, 0, 3) span x -1..1, y 2 down to -2 and z 0..3, which is the box expected
   // below.
   PhysicalZone* z = zone("polyhedron = \"-1 2 0 2 0 0 0 -4 0 0 0 3\";");
   const Polyhedron& p = z->getPolyhedron();
   ASSERT_EQ(8u, p.pointList.size());
   EXPECT_EQ(6u, p.planeList.size());
   EXPECT_EQ(12u, p.edgeList.size());
   EXPECT_EQ(Box3F(-1, -2, 0, 1, 2, 3), z->getObjBox());
   EXPECT_EQ("-1.0000000 2.0000000 0.0000000 2.0000000 0.0000000 0.0000000 0.0000000 -4.0000000 0.0000000 "
             "0.0000000 0.0000000 3.0000000",
             eval("return $zone.polyhedron;"));
   // Every plane faces out: the centre lies behind all of them.
   for (const PlaneF& plane : p.planeList)
      EXPECT_LT(plane.distToPlane(Point3F(0, 0, 1.5f)), 0.0f);
   // Three numbers are too few for a volume. The refusal is reported once and the eight points of
   // the earlier volume stay.
   ConsoleCapture console;
   eval("$zone.polyhedron = \"1 2 3\";");
   EXPECT_EQ(8u, z->getPolyhedron().pointList.size());
   ASSERT_EQ(1u, console.all().size());
   EXPECT_EQ("Bad polyhedron!", console.all()[0].second);
}

TEST_F(PhysicalZoneTest, TheObjectTestNeedsAVolumeAndSeesWhatReachesIn)
{
   PhysicalZone* empty = zone("");
   EXPECT_EQ(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), empty->getObjBox());
   // The block lies wholly inside the unit box, so the false below can only come from the missing
   // volume.
   TestBlock* inside = keep(TestBlock::make(Box3F(-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f), true));
   EXPECT_FALSE(empty->testObject(inside));

   // In world space x runs from 9 to 11: the near block starts at 10.5 and reaches in, the far one
   // starts at 12.5.
   PhysicalZone* z = zone("position = \"10 0 0\"; polyhedron = \"-1 1 -1 2 0 0 0 -2 0 0 0 2\";");
   TestBlock* near = keep(TestBlock::make(Box3F(10.5f, -0.2f, -0.2f, 11.5f, 0.2f, 0.2f), true));
   TestBlock* far = keep(TestBlock::make(Box3F(12.5f, -0.2f, -0.2f, 13.5f, 0.2f, 0.2f), true));
   EXPECT_TRUE(z->testObject(near));
   EXPECT_FALSE(z->testObject(far));
}

TEST_F(PhysicalZoneTest, ZonesChangeTheGravityAndForceOfShapesInside)
{
   zone("gravityMod = 0.5; appliedForce = \"0 0 90\"; polyhedron = \"-5 5 0 10 0 0 0 -10 0 0 0 10\";");
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 1));
   player->updateContainer();
   EXPECT_FLOAT_EQ(0.5f, player->getGravityMod());
   MoveRecord move = neutralMove;
   player->refreshCollisionSet();
   // The two parts cancel: halved gravity gives -20 * 0.5 * 0.032 = -0.32 and the force gives 10 *
   // 0.032 = +0.32, so the expected vertical speed is 0.
   player->applyMove(&move);
   // Gravity halved, lifted by 90 / mass 9 a second.
   EXPECT_NEAR(-20.0f * 0.5f * 0.032f + 90.0f / 9.0f * 0.032f, player->getVelocity().z, 1e-5f);
}

TEST_F(PhysicalZoneTest, SwitchingSendsOnlyTheActiveFlagAndGhostsDoNotSwitch)
{
   PhysicalZone* z = zone("velocityMod = 0.5; polyhedron = \"0 1 0 1 0 0 0 -1 0 0 0 1\";");
   z->clearMaskBits(0xFFFFFFFF);
   eval("$zone.deactivate();");
   EXPECT_FALSE(z->isActive());
   EXPECT_EQ(U32(PhysicalZone::ActiveMask), z->getDirtyMask() & 0x6);
   NetConnection connection;
   U8 bytes[64] = {};
   BitStream out(bytes, sizeof(bytes));
   z->packUpdate(&connection, PhysicalZone::ActiveMask, &out);
   EXPECT_EQ(2, out.getCurPos()); // no full update, the active flag

   // A full update builds the same zone on a ghost.
   U8 full[2048] = {};
   BitStream fullOut(full, sizeof(full));
   // Taken while the zone is switched off, so the ghost has to arrive inactive as well.
   z->packUpdate(&connection, 0xFFFFFFFF, &fullOut);
   auto* ghost = new GhostZone;
   BitStream fullIn(full, sizeof(full));
   ghost->unpackUpdate(&connection, &fullIn);
   ASSERT_TRUE(ghost->registerObject());
   keep(ghost);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_FALSE(ghost->isActive());
   EXPECT_FLOAT_EQ(0.5f, ghost->getVelocityMod());
   EXPECT_EQ(8u, ghost->getPolyhedron().pointList.size());
   EXPECT_EQ(z->getWorldBox(), ghost->getWorldBox());
   // $zone still names the server's zone, so the ghost is addressed by its id. Calling activate
   // there has no effect.
   eval(std::string(ghost->getIdString()) + ".activate();");
   EXPECT_FALSE(ghost->isActive());
}

TEST_F(PhysicalZoneTest, OneBoxConvexPerZoneInAWorkingList)
{
   PhysicalZone* z = zone("polyhedron = \"0 1 0 1 0 0 0 -1 0 0 0 1\";");
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0.5f, 0.5f, 0));
   Convex working;
   working.mObject = player;
   const Box3F box(-1, -1, -1, 2, 2, 2);
   z->collectConvexes(box, &working);
   z->collectConvexes(box, &working);
   U32 count = 0;
   // The list is a ring whose head is its own end mark. Only convexes of this zone are counted, so
   // 1 means that the second collectConvexes call added no other.
   for (WorkingListEntry* e = working.getWorkingList()->wLink.next; e != working.getWorkingList(); e = e->wLink.next)
      count += e->mConvex->getObject() == z;
   EXPECT_EQ(1u, count);
}

TEST_F(PhysicalZoneTest, VolumesBeyondTheLimitsArePacketErrors)
{
   struct Case
   {
      const char* what;
      U32 points, planes, edges;
      U32 badEdgeVertex;
      const char* error;
   };
   const Case cases[] = {
      {"33 planes", 8, 33, 0, 0, "Invalid packet (physical zone planes)."},
      {"a huge point count", 0xFFFFFFF0u, 0, 0, 0, "Invalid packet (physical zone points)."},
      {"too many edges", 8, 6, 100000, 0, "Invalid packet (physical zone edges)."},
      {"an edge beyond the points", 8, 6, 1, 8, "Invalid packet (physical zone edge)."},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      U8 bytes[4096] = {};
      BitStream s(bytes, sizeof(bytes));
      s.writeFlag(true);
      const MatrixF identity;
      for (U32 i = 0; i < 16; ++i)
         s.write(identity[i]);
      for (int i = 0; i < 3; ++i)
         s.write(1.0f);
      // Two face indices, then two point indices. With 8 points the valid ones are 0..7, so 8 is
      // the first beyond them.
      const U32 edge[4] = {0, 1, 0, c.badEdgeVertex};
      writeVolume(s, c.points, c.planes, c.edges, edge);
      auto* ghost = new GhostZone;
      BitStream in(bytes, sizeof(bytes));
      NetConnection connection;
      ghost->unpackUpdate(&connection, &in);
      EXPECT_STREQ(c.error, NetConnection::getPacketError());
      EXPECT_TRUE(ghost->getPolyhedron().pointList.empty());
      // Never registered, so it is freed with a plain delete.
      delete ghost;
      NetConnection::clearPacketError();
   }
}
} // namespace
