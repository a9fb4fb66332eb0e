// Triggers: the volume's script form, objects entering through the
// player's ground contact, the periodic re-test with its leave and tick
// scripts, the datablock's default handlers telling the trigger's group,
// scripts that delete the trigger or the object, editor-only ghosting, and
// the update the Python bit writer lays out
// (tests/fixtures/game/statics/makeStatics.py).
#include "../player/playerTestSupport.h"
#include "../shapeDataRoot.h"

#include "../../core/consoleCapture.h"
#include "console/simObjects/simSet.h"
#include "game/gameProcess.h"
#include "game/objects/trigger.h"
#include "sim/net/netConnection.h"

#include <fstream>
#include <iterator>

namespace
{
// Triggers are made by script and followed through the global $log, to which their handlers
// append. An object gets in through potentialEnterObject, called by the test or reached from a
// player's own tick; it gets out at a periodic re-test, or at once when it is deleted. Tests that
// count exact ticks switch the player's ticking off and enter it by hand. The others check the
// volume's text and geometry and the packed form, one of them against bytes read whole from a
// fixture; a file that cannot be opened gives an empty vector, which the caller must check for.
std::vector<U8> staticsFixture(const char* name)
{
   std::ifstream file(kStatics + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class GhostTrigger : public Trigger
{
public:
   GhostTrigger() { mNetFlags |= IsGhost; }
};

// What $onEnter, $onLeave and $onTick hold is evaluated inside the handler, so that text can use
// the handler's own %t and %o. They are empty unless a test fills them, and SetUp empties them
// again.
class TriggerTest : public PlayerWorld
{
protected:
   static void SetUpTestSuite()
   {
      // This static function hides the base's, which would not run by itself.
      PlayerWorld::SetUpTestSuite();
      // Every callback appends to $log; the leave and tick scripts also
      // run what $onLeave / $onTick / $onEnter hold.
      eval("datablock TriggerData(LoggedTrigger) { tickPeriodMS = 100; };"
           "datablock TriggerData(EagerTrigger) { tickPeriodMS = 0; };"
           "datablock TriggerData(PlainTrigger) { category = \"plain\"; };"
           "function LoggedTrigger::onEnterTrigger(%db, %t, %o) { $log = $log @ \"enter \" @ %o @ \";\";"
           "  eval($onEnter); }"
           "function LoggedTrigger::onLeaveTrigger(%db, %t, %o) { $log = $log @ \"leave \" @ %o @ \";\";"
           "  eval($onLeave); }"
           "function LoggedTrigger::onTickTrigger(%db, %t) { $log = $log @ \"tick \" @ %t.getNumObjects() @ \";\";"
           "  eval($onTick); }"
           "function EagerTrigger::onLeaveTrigger(%db, %t, %o) { $log = $log @ \"leave;\"; }"
           "function EagerTrigger::onTickTrigger(%db, %t) { $log = $log @ \"tick;\"; }");
   }
   void SetUp() override
   {
      eval("$log = \"\"; $onEnter = \"\"; $onLeave = \"\"; $onTick = \"\";");
      keep(TestBlock::make(Box3F(-50, -50, -1, 50, 50, 0), true)); // the floor
   }

   // A trigger over x, y -2..2, z 0..3 around (x, 0, 0), made by script.
   Trigger* trigger(const char* dataBlock, F32 x = 0.0f, const char* name = "")
   {
      const std::string id =
          eval(std::string("return new Trigger(") + name + ") { dataBlock = " + dataBlock + "; position = \"" +
               std::to_string(x) + " 0 0\"; polyhedron = \"-2 2 0 4 0 0 0 -4 0 0 0 3\"; };");
      auto* made = dynamic_cast<Trigger*>(Sim::findObject(id.c_str()));
      EXPECT_TRUE(made);
      return made ? keep(made) : nullptr;
   }
   static void tick(int count = 1)
   {
      // Time is advanced before the server processes it, and by the same 32 ms, so each round is
      // one tick.
      for (int i = 0; i < count; ++i)
      {
         Sim::advanceTime(32);
         serverProcess(32);
      }
   }
   static std::string log() { return Con::getVariable("log"); }
   static void clearLog() { Con::setVariable("log", ""); }
   static std::string id(SimObject* object) { return object->getIdString(); }
   // Moves the player without telling the trigger, which notices at its next re-test. The rotation
   // is reset to none.
   static void moveTo(Player* player, const Point3F& position)
   {
      MatrixF at;
      at.setPosition(position);
      player->setTransform(at);
   }
};

// --- the volume's script form --------------------------------------------------------------------

TEST_F(TriggerTest, TheVolumeTextBuildsTheBoxAndReadsBackToSevenDecimals)
{
   struct Case
   {
      const char* text;
      const char* formatted; // null: refused, the previous volume stays
   };
   // The fractions are sums of powers of two that fit in seven decimals, 0.0078125 being 1/128, so
   // writing and reading lose nothing. The refused texts have too few numbers, a word as the
   // twelfth, or nothing at all.
   const Case cases[] = {
       {"1 -1 0.5 2 0 0 0 -3 0 0 0 4",
        "1.0000000 -1.0000000 0.5000000 2.0000000 0.0000000 0.0000000 0.0000000 -3.0000000 0.0000000 0.0000000 "
        "0.0000000 4.0000000"},
       {"12.5 -7.25 0.0078125 1.25 0.5 0 -0.5 -2 0 0.125 0.375 3.3125",
        "12.5000000 -7.2500000 0.0078125 1.2500000 0.5000000 0.0000000 -0.5000000 -2.0000000 0.0000000 0.1250000 "
        "0.3750000 3.3125000"},
       {"1 2 3", nullptr},
       {"1 2 3 4 5 6 7 8 9 10 11 twelve", nullptr},
       {"", nullptr},
   };
   Polyhedron volume;
   const char* start = "9 9 9 1 0 0 0 -1 0 0 0 1";
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, &start);
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      const std::string before = Con::getData(TypeTriggerPolyhedron, &volume, 0);
      ConsoleCapture console;
      const char* text = c.text;
      Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, &text);
      const std::string after = Con::getData(TypeTriggerPolyhedron, &volume, 0);
      if (!c.formatted)
      {
         EXPECT_EQ(before, after);
         ASSERT_EQ(1u, console.all().size());
         EXPECT_EQ("Bad polyhedron!", console.all()[0].second);
         continue;
      }
      EXPECT_EQ(c.formatted, after);
      // The formatted text parses into the same volume.
      Polyhedron again;
      const char* formatted = after.c_str();
      Con::setData(TypeTriggerPolyhedron, &again, 0, 1, &formatted);
      EXPECT_EQ(after, Con::getData(TypeTriggerPolyhedron, &again, 0));
   }
   ConsoleCapture console;
   // The first text has its twelve numbers, so the refusal comes from the argument count alone. It
   // is printed as a normal message, not as an error.
   const char* two[] = {"0 0 0 1 0 0 0 1 0 0 0 1", "1"};
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 2, two);
   EXPECT_EQ(std::vector<std::string>{"(TypeTriggerPolyhedron) multiple args not supported for polyhedra"},
             console.at(Con::Normal));
   // The last text the loop accepted was the second; the three refused ones and the call with two
   // arguments left it in place.
   EXPECT_EQ(cases[1].formatted, std::string(Con::getData(TypeTriggerPolyhedron, &volume, 0)));
}

TEST_F(TriggerTest, TheBoxHasItsEightPointsSixOutwardPlanesAndTwelveEdges)
{
   Polyhedron p;
   buildTriggerPolyhedron(Point3F(1, -1, 0.5f), Point3F(2, 0, 0), Point3F(0, -3, 0), Point3F(0, 0, 4), p);
   // The corner, then the corner plus each edge vector, then plus two of them (first and second,
   // first and third, second and third), then plus all three. Point 5, for example, is (1, -1,
   // 0.5) + (2, 0, 0) + (0, 0, 4) = (3, -1, 4.5). Edges refer to points by these positions.
   const Point3F points[8] = {{1, -1, 0.5f}, {3, -1, 0.5f}, {1, -4, 0.5f}, {1, -1, 4.5f},
                              {3, -4, 0.5f}, {3, -1, 4.5f}, {1, -4, 4.5f}, {3, -4, 4.5f}};
   ASSERT_EQ(8u, p.pointList.size());
   for (U32 i = 0; i < 8; ++i)
      EXPECT_EQ(points[i], p.pointList[i]) << i;
   // Normals: 0 +y, 1 -z, 2 -x through the corner; 3 +z, 4 +x, 5 -y through the far point.
   const PlaneF planes[6] = {{0, 1, 0, 1}, {0, 0, -1, 0.5f}, {-1, 0, 0, 1}, {0, 0, 1, -4.5f}, {1, 0, 0, -3}, {0, -1, 0, -4}};
   ASSERT_EQ(6u, p.planeList.size());
   for (U32 i = 0; i < 6; ++i)
   {
      EXPECT_EQ(Point3F(planes[i].x, planes[i].y, planes[i].z), Point3F(p.planeList[i].x, p.planeList[i].y, p.planeList[i].z)) << i;
      EXPECT_FLOAT_EQ(planes[i].d, p.planeList[i].d) << i;
      // The point is the box's centre, behind every face: for plane 0 the distance is -2.5 + 1 =
      // -1.5, for plane 3 it is 2.5 - 4.5 = -2.
      EXPECT_LT(p.planeList[i].distToPlane(Point3F(2, -2.5f, 2.5f)), 0.0f) << i;
   }
   ASSERT_EQ(12u, p.edgeList.size());
   // Each edge joins two points that lie on both of its faces.
   for (const Polyhedron::Edge& e : p.edgeList)
      for (U32 f : e.face)
         for (U32 v : e.vertex)
            EXPECT_NEAR(0.0f, p.planeList[f].distToPlane(p.pointList[v]), 1e-5f);
   // The geometric check above would also pass with the edges in another order. These two values
   // pin the numbering for edge 1.
   EXPECT_EQ(5u, p.edgeList[1].vertex[1]);
   EXPECT_EQ(4u, p.edgeList[1].face[1]);
}

// --- entering, the re-test and the scripts -------------------------------------------------------

TEST_F(TriggerTest, ATriggerWithoutAVolumeHasAUnitBoxAndNeverTakesAnyone)
{
   const std::string made = eval("return new Trigger() { dataBlock = LoggedTrigger; };");
   auto* empty = keep(dynamic_cast<Trigger*>(Sim::findObject(made.c_str())));
   ASSERT_TRUE(empty);
   EXPECT_EQ(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), empty->getObjBox());
   EXPECT_EQ("", eval("return " + made + ".polyhedron;"));
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   empty->potentialEnterObject(player);
   tick(3);
   EXPECT_EQ(0u, empty->getNumObjects());
   EXPECT_EQ("", log());
   // Not ghosted (until the editor runs) and a trigger in type.
   EXPECT_FALSE(empty->getNetFlags() & NetObject::Ghostable);
   EXPECT_EQ(TriggerObjectType, empty->getType() & TriggerObjectType);
}

TEST_F(TriggerTest, OnlyATriggerDataWillDo)
{
   ConsoleCapture console;
   // The volume is valid, so the datablock's type is what keeps the trigger from being registered;
   // %t then names no object.
   EXPECT_EQ("0", eval("%t = new Trigger() { dataBlock = PlainPlayer; polyhedron = \"0 0 0 1 0 0 0 -1 0 0 0 1\"; };"
                       "return isObject(%t);"));
}

TEST_F(TriggerTest, AWalkingPlayerEntersOnceAndLeavesAtTheRetestAfterItWalkedOut)
{
   Trigger* t = trigger("LoggedTrigger");
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   // The player's own tick offers it to the trigger under its feet.
   tick();
   EXPECT_EQ("enter " + id(player) + ";", log());
   ASSERT_EQ(1u, t->getNumObjects());
   EXPECT_EQ(id(player), eval("return " + id(t) + ".getObject(0);"));
   EXPECT_EQ("-1", eval("return " + id(t) + ".getObject(1);"));
   EXPECT_EQ("-1", eval("return " + id(t) + ".getObject(-1);"));
   EXPECT_EQ("1", eval("return " + id(t) + ".getNumObjects();"));
   // Once per stay: the re-tests keep it and tick, no second entry.
   clearLog();
   // Ten ticks hold two re-tests, each followed by the tick script because the player is still
   // inside.
   tick(10);
   EXPECT_EQ("tick 1;tick 1;", log());
   t->potentialEnterObject(player);
   EXPECT_EQ("tick 1;tick 1;", log());

   // Out of the volume: the leave comes at a re-test, every fifth tick
   // (0, 32, 64, 96, 128 > 100) counted from the last one.
   moveTo(player, Point3F(20, 0, 0));
   clearLog();
   int ticks = 0;
   // The bound of 20 makes a leave that never comes fail instead of hanging. The log must then
   // hold the leave and nothing else: the re-test that empties the trigger runs no tick script.
   while (log().empty() && ticks < 20)
   {
      tick();
      ++ticks;
   }
   EXPECT_EQ("leave " + id(player) + ";", log());
   EXPECT_LE(ticks, 5);
   EXPECT_EQ(0u, t->getNumObjects());
   // Once empty, the counter stops and nothing more comes.
   clearLog();
   tick(12);
   EXPECT_EQ("", log());
}

TEST_F(TriggerTest, TheRetestComesAtOneHundredSixtyOrEverySecondTickForPeriodZero)
{
   struct Case
   {
      const char* dataBlock;
      int leaveTick;
   };
   // The counter is compared before the tick's 32 ms are added. With period 100 the ticks see 0,
   // 32, 64, 96 and 128, and the fifth passes; with period 0 they see 0 and 32, and since 0 is not
   // greater than 0 the second passes.
   for (const Case& c : {Case{"LoggedTrigger", 5}, Case{"EagerTrigger", 2}})
   {
      SCOPED_TRACE(c.dataBlock);
      Trigger* t = trigger(c.dataBlock, 30.0f);
      // A player that does not tick: entered by hand, then taken out.
      PlayerProbe* player = makePlayer("PlainPlayer", Point3F(30, 0, 0));
      // A ticking player could enter at a tick of its own. With that switched off, the call below
      // is the moment the count starts from.
      player->setTicking(false);
      t->potentialEnterObject(player);
      ASSERT_EQ(1u, t->getNumObjects());
      moveTo(player, Point3F(30, 10, 0));
      clearLog();
      for (int i = 1; i <= c.leaveTick; ++i)
      {
         tick();
         EXPECT_EQ(i == c.leaveTick, log().rfind("leave", 0) == 0) << "tick " << i << ": " << log();
      }
      t->deleteObject();
      player->deleteObject();
   }
   // Period 0 with the object staying: a tick script every second tick.
   Trigger* t = trigger("EagerTrigger", 30.0f);
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(30, 0, 0));
   player->setTicking(false);
   t->potentialEnterObject(player);
   clearLog();
   tick(6);
   EXPECT_EQ("tick;tick;tick;", log());
}

TEST_F(TriggerTest, AnObjectDeletedInsideLeavesAtOnce)
{
   Trigger* t = trigger("LoggedTrigger");
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   player->setTicking(false);
   t->potentialEnterObject(player);
   const std::string playerId = id(player);
   clearLog();
   player->deleteObject();
   // No tick has run since the entry, so the leave comes from the deletion itself and not from a
   // re-test.
   EXPECT_EQ("leave " + playerId + ";", log());
   EXPECT_EQ(0u, t->getNumObjects());
}

TEST_F(TriggerTest, TheDefaultHandlersTellTheGroupAndSayZeroOnlyWhenTheLastLeft)
{
   // $heard collects the %on values in order, 1 for an entry and 0 when the trigger has emptied,
   // so one string shows the whole sequence.
   eval("new SimGroup(TriggerRoom);"
        "function Listener::onTrigger(%this, %t, %on) { $heard = $heard @ %on; }"
        "function Listener::onTriggerTick(%this, %t) { $ticks++; }"
        "$heard = \"\"; $ticks = 0;"
        "TriggerRoom.add(new ScriptObject(RoomListener) { class = Listener; });");
   keep(Sim::findObject("TriggerRoom"));
   Trigger* t = trigger("PlainTrigger");
   // Has to come before the first entry: the default handlers reach the listener through the
   // trigger's group.
   eval("TriggerRoom.add(" + id(t) + ");");
   PlayerProbe* a = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   PlayerProbe* b = makePlayer("PlainPlayer", Point3F(1, 0, 0));
   a->setTicking(false);
   b->setTicking(false);
   t->potentialEnterObject(a);
   t->potentialEnterObject(b);
   EXPECT_EQ("11", std::string(Con::getVariable("heard")));
   // The second player is still inside, so this leave is not told as a 0, and the re-test goes on
   // to the tick handler: $ticks becomes 1.
   moveTo(a, Point3F(-20, 0, 0));
   tick(5);
   EXPECT_EQ("11", std::string(Con::getVariable("heard")));
   EXPECT_EQ(1, Con::getIntVariable("ticks"));
   // Now the last one leaves. The 0 is told, and $ticks stays at 1 because an empty trigger does
   // not tick.
   moveTo(b, Point3F(-20, 0, 0));
   tick(5);
   EXPECT_EQ("110", std::string(Con::getVariable("heard")));
   EXPECT_EQ(1, Con::getIntVariable("ticks"));
   // A handler asked about something that is not a trigger does nothing.
   EXPECT_EQ("", eval("PlainTrigger.onEnterTrigger(RoomListener, 0); PlainTrigger.onTickTrigger(Nothing);"
                      "return \"\";"));
   EXPECT_EQ("110", std::string(Con::getVariable("heard")));
}

TEST_F(TriggerTest, ScriptsMayDeleteTheTriggerOrTheObjectInTheMiddleOfItsWork)
{
   struct Case
   {
      const char* what;
      const char* onEnter;
      const char* onLeave;
      const char* onTick;
      bool triggerStays, firstStays;
   };
   // In the fourth case the deleted object leaves at once, so the leave script starts again inside
   // its own run, while the re-test is still at work on the trigger's objects.
   const Case cases[] = {
       {"enter deletes the entering player in its own tick", "%o.delete();", "", "", true, false},
       {"enter deletes the trigger", "%t.delete();", "", "", false, true},
       {"leave deletes the trigger at the re-test", "", "%t.delete();", "", false, true},
       {"leave deletes the other object inside", "", "$second.delete();", "", true, true},
       {"tick deletes the trigger", "", "", "%t.delete();", false, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Con::setVariable("onEnter", c.onEnter);
      Con::setVariable("onLeave", c.onLeave);
      Con::setVariable("onTick", c.onTick);
      // Guarded pointers: the scripts may delete either object, and these then read as null.
      SimObjectPtr<Trigger> t = trigger("LoggedTrigger");
      SimObjectPtr<PlayerProbe> first = makePlayer("PlainPlayer", Point3F(0, 0, 0));
      tick(); // the player's ground contact enters it
      // The two enter cases have already lost one of the pair. The others get a second object
      // inside before the first is moved out, so the re-test finds one object leaving and one
      // staying, and the tick script still has a reason to run.
      if (first && t)
      {
         PlayerProbe* second = makePlayer("PlainPlayer", Point3F(1, 0, 0));
         second->setTicking(false);
         Con::setVariable("second", second->getIdString());
         t->potentialEnterObject(second);
         moveTo(first, Point3F(0, 30, 0));
      }
      tick(6);
      EXPECT_EQ(c.triggerStays, !t.isNull());
      EXPECT_EQ(c.firstStays, !first.isNull());
      if (t)
         t->deleteObject();
   }
   Con::setVariable("onEnter", "");
   Con::setVariable("onLeave", "");
   Con::setVariable("onTick", "");
}

TEST_F(TriggerTest, OnlyTheEditorMakesItGhostable)
{
   Trigger* t = trigger("LoggedTrigger");
   EXPECT_EQ(0u, t->getNetFlags() & (NetObject::Ghostable | NetObject::ScopeAlways));
   t->onEditorEnter();
   EXPECT_EQ(U32(NetObject::Ghostable | NetObject::ScopeAlways),
             t->getNetFlags() & (NetObject::Ghostable | NetObject::ScopeAlways));
   t->onEditorLeave();
   EXPECT_EQ(0u, t->getNetFlags() & (NetObject::Ghostable | NetObject::ScopeAlways));
}

// --- network -------------------------------------------------------------------------------------

TEST_F(TriggerTest, TheUpdateEqualsTheBitWritersAndBuildsTheSameTriggerOnAGhost)
{
   eval("$t = new Trigger() { dataBlock = LoggedTrigger; position = \"10 20 3\"; scale = \"1 2 3\";"
        " polyhedron = \"1 -1 0.5 2 0 0 0 -3 0 0 0 4\"; };");
   auto* t = keep(dynamic_cast<Trigger*>(Sim::findObject(Con::getVariable("t"))));
   ASSERT_TRUE(t);
   // Bytes laid out by a separate writer: a mistake made alike in packing and unpacking would pass
   // a round trip but not this comparison.
   const std::vector<U8> golden = staticsFixture("triggerUpdate.bin");
   ASSERT_FALSE(golden.empty());
   U8 bytes[2048] = {};
   BitStream out(bytes, sizeof(bytes));
   NetConnection connection;
   t->packUpdate(&connection, Trigger::InitialUpdateMask, &out);
   // The position counts bits and is rounded up to whole bytes, 9 bits giving (9 + 7) / 8 = 2. The
   // zeroed buffer leaves the unused bits of the last byte at 0.
   ASSERT_EQ(golden.size(), size_t((out.getCurPos() + 7) / 8));
   EXPECT_EQ(golden, std::vector<U8>(bytes, bytes + golden.size()));

   std::vector<U8> in = golden;
   in.resize(in.size() + 8);
   BitStream read(in.data(), S32(in.size()));
   GhostTrigger ghost;
   ghost.unpackUpdate(&connection, &read);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(t->getWorldBox(), ghost.getWorldBox());
   EXPECT_EQ(Point3F(1, 2, 3), ghost.getScale());
   EXPECT_EQ(Con::getData(TypeTriggerPolyhedron, const_cast<Polyhedron*>(&t->getTriggerPolyhedron()), 0),
             std::string(Con::getData(TypeTriggerPolyhedron, const_cast<Polyhedron*>(&ghost.getTriggerPolyhedron()), 0)));
}

TEST_F(TriggerTest, AVolumeNoHostSendsIsAPacketError)
{
   struct Case
   {
      const char* what;
      U32 points, planes, edges;
      U32 badFace;
      const char* error;
   };
   const Case cases[] = {
       {"33 planes", 8, 33, 0, 0, "Invalid packet (trigger planes)."},
       {"a huge point count", 0xFFFFFFF0u, 0, 0, 0, "Invalid packet (trigger points)."},
       {"too many edges", 8, 6, 513, 0, "Invalid packet (trigger edges)."},
       {"an edge beyond the planes", 8, 6, 1, 6, "Invalid packet (trigger edge)."},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      U8 bytes[4096] = {};
      BitStream s(bytes, sizeof(bytes));
      // From here on the bits follow the order in which unpackUpdate reads them: two flags, the
      // transform, three ones for the scale, then the volume.
      s.writeFlag(false);
      s.writeFlag(false);
      s.writeTransform(MatrixF());
      for (int i = 0; i < 3; ++i)
         s.write(1.0f);
      // Two faces, then two points. With 6 planes the valid faces are 0..5, so 6 is the first
      // beyond them.
      const U32 edge[4] = {c.badFace, 1, 0, 1};
      writeVolume(s, c.points, c.planes, c.edges, edge);
      GhostTrigger ghost;
      BitStream in(bytes, sizeof(bytes));
      NetConnection connection;
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ(c.error, NetConnection::getPacketError());
      EXPECT_TRUE(ghost.getTriggerPolyhedron().pointList.empty());
      NetConnection::clearPacketError();
   }
}

TEST_F(TriggerTest, TheDataBlockSendsItsPeriod)
{
   auto* data = dynamic_cast<TriggerData*>(Sim::findObject("EagerTrigger"));
   ASSERT_TRUE(data);
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   data->tickPeriodMS = 0x12345678;
   data->packData(&out);
   // Other tests use this datablock with period 0, so the value is put back.
   data->tickPeriodMS = 0;
   const U32 end = U32(out.getCurPos());
   ASSERT_GE(end, 32u);
   // The period is the last thing written: 32 bits, lowest byte first. The check above keeps end -
   // 32 from wrapping below zero.
   EXPECT_EQ((std::vector<U8>{0x78, 0x56, 0x34, 0x12}), streamBits(out, bytes, end - 32, end));
   TriggerData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   EXPECT_EQ(0x12345678, copy.tickPeriodMS);
}
} // namespace
