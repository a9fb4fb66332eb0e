// The mission area and the mission markers over a local connection pair:
// the area's script methods, its process-wide copies on host and client,
// its update bytes against a hand-made layout; waypoints, spawn spheres and
// the editor-active flag.
#include "../gameViewTestSupport.h"

#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "game/objects/missionArea.h"
#include "game/objects/missionMarker.h"
#include "sim/container.h"

#include <cstring>

namespace
{
// Bits written lowest first, as the engine's bit streams lay them out.
class BitLayout
{
public:
   void bit(bool on) { put(on ? 1u : 0u, 1); }
   void u32(U32 value) { put(value, 32); }
   // The float's bit pattern is copied out with memcpy; a plain cast to U32 would convert the
   // value and lose the fraction and the sign.
   void f32(F32 value)
   {
      U32 bits;
      std::memcpy(&bits, &value, 4);
      put(bits, 32);
   }
   std::vector<U8> bytes() const { return mBytes; }

private:
   // Appends the low count bits of value at the running position mBit, so fields follow each other
   // without byte alignment. After bit(true), u32(6) puts its bits 0, 1, 1 at positions 1 to 3,
   // and the first byte becomes 1 + 4 + 8 = 13.
   void put(U32 value, U32 count)
   {
      for (U32 i = 0; i < count; ++i, ++mBit)
      {
         // A byte is added only when its first bit is due, so the vector's size is the bit count
         // rounded up to whole bytes.
         if (mBit / 8 >= mBytes.size())
            mBytes.push_back(0);
         if ((value >> i) & 1)
            mBytes[mBit / 8] |= U8(1u << (mBit % 8));
      }
   }
   std::vector<U8> mBytes;
   U32 mBit = 0;
};

class MissionObjectsTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      // SetUp runs before every test of the process; the isObject guard skips the declaration when
      // an earlier run has left the datablock in place.
      eval("if (!isObject(MarkerData)) datablock MissionMarkerData(MarkerData) { category = \"test\"; };");
   }
   // Runs the script, then finds the object by the name the script gave it. The result is null
   // when the script made nothing or made another class, so callers assert on it before use. Only
   // a found object is recorded in mMade.
   template <class T>
   T* hostObject(const char* script, const char* name)
   {
      eval(script);
      T* object = dynamic_cast<T*>(Sim::findObject(name));
      if (object)
         mMade.emplace_back(object);
      return object;
   }
   // Exchanges packets first, since the host hands out the ghost index and the client creates its
   // copy only through them. Pending changes to other objects travel in the same exchange.
   template <class T>
   T* ghostOf(T* object)
   {
      exchange();
      return dynamic_cast<T*>(mClient->resolveGhost(mHost->getGhostIndex(object)));
   }
   // The returned std::string is a copy, so results of several calls can be compared although
   // getArea reuses one buffer.
   std::string call(SimObject* object, const char* method)
   {
      return Con::executefObject(object, 1, method);
   }
};

TEST_F(MissionObjectsTest, TheAreaReachesTheGhostAndTheProcessWideCopy)
{
   auto* area = hostObject<MissionArea>("new MissionArea(TheArea);", "TheArea");
   ASSERT_TRUE(area);
   // The script sets no area, so these are the defaults of a new object.
   EXPECT_EQ("768 768 512 512", call(area, "getArea"));
   MissionArea* ghost = ghostOf(area);
   ASSERT_TRUE(ghost);
   EXPECT_EQ("768 768 512 512", call(ghost, "getArea"));

   eval("TheArea.setArea(0, 0, 1024, 2048);");
   EXPECT_EQ("0 0 1024 2048", call(area, "getArea"));
   // setArea on the host's object writes the process-wide copy at once, before any packet is
   // exchanged.
   EXPECT_EQ(RectI(0, 0, 1024, 2048), MissionArea::getGlobalArea());
   EXPECT_EQ("768 768 512 512", call(ghost, "getArea")) << "the ghost has not heard yet";
   // Another process's copy: the ghost's update writes it again.
   const_cast<RectI&>(MissionArea::getGlobalArea()) = RectI(1, 1, 1, 1);
   // Host and client share one process here, so setArea has already stored the final value. Only
   // because the copy now holds 1 1 1 1 does the check below show that unpacking writes it.
   exchange();
   EXPECT_EQ("0 0 1024 2048", call(ghost, "getArea"));
   EXPECT_EQ(RectI(0, 0, 1024, 2048), MissionArea::getGlobalArea());

   // A client object cannot be changed from script.
   ConsoleCapture capture;
   // The count of 5 includes the method name and its four arguments.
   Con::executefObject(ghost, 5, "setArea", "1", "2", "3", "4");
   EXPECT_EQ(std::vector<std::string>{"MissionArea::cSetArea - cannot alter client object!"}, capture.errors());
   EXPECT_EQ("0 0 1024 2048", call(ghost, "getArea"));
}

TEST_F(MissionObjectsTest, ThereIsOneAreaPerServerAndGetAreaSharesItsBuffer)
{
   auto* area = hostObject<MissionArea>("new MissionArea(FirstArea);", "FirstArea");
   ASSERT_TRUE(area);
   EXPECT_EQ(area, MissionArea::getServerObject());
   {
      ConsoleCapture capture;
      // The second area fails to register, so new yields no object and isObject gives 0.
      EXPECT_EQ("0", eval("return isObject(new MissionArea(SecondArea));"));
      EXPECT_EQ(std::vector<std::string>{"MissionArea::onAdd - MissionArea already instantiated!"},
                capture.errors());
   }
   MissionArea* ghost = ghostOf(area);
   ASSERT_TRUE(ghost) << "ghosts are no second server area";
   // No exchange follows, so the ghost keeps the default area, and the two calls below return
   // different texts.
   eval("FirstArea.setArea(5, 6, 7, 8);");
   // The raw pointers are kept instead of going through call(), whose copy would hide that both
   // results share one address.
   const char* first = Con::executefObject(area, 1, "getArea");
   EXPECT_STREQ("5 6 7 8", first);
   const char* second = Con::executefObject(ghost, 1, "getArea");
   // EXPECT_EQ on two char pointers compares addresses; EXPECT_STREQ compares the text.
   EXPECT_EQ(first, second);
   EXPECT_STREQ("768 768 512 512", first) << "the first result was overwritten";
}

TEST_F(MissionObjectsTest, TheAreaUpdateHasTheHandMadeLayout)
{
   // The negative x and floor and the fractional ceiling make the layout check cover signs and
   // fractions too.
   auto* area = hostObject<MissionArea>(
       "new MissionArea(PackedArea) { area = \"-5 6 700 800\"; flightCeiling = 300.5;"
       "flightCeilingRange = 25; flightFloor = -2; };",
       "PackedArea");
   ASSERT_TRUE(area);
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   // A return of 0 means no part of the mask is left over for a later update.
   EXPECT_EQ(0u, area->packUpdate(mHost, MissionArea::UpdateMask, &out));
   BitLayout expected;
   // One flag, four integers and three floats make 1 + 7 * 32 = 225 bits, which is 29 bytes with
   // seven unused bits at the end.
   expected.bit(true);
   for (S32 value : {-5, 6, 700, 800})
      expected.u32(U32(value));
   for (F32 value : {300.5f, 25.0f, -2.0f})
      expected.f32(value);
   const std::vector<U8> bytes = expected.bytes();
   // getPosition counts bytes, while getCurPos, used further down, counts bits.
   ASSERT_EQ(bytes.size(), size_t(out.getPosition()));
   EXPECT_EQ(bytes, std::vector<U8>(buffer, buffer + bytes.size()));

   // Read back into another object: the copies follow.
   MissionArea reader;
   BitStream in(buffer, sizeof(buffer));
   reader.unpackUpdate(mClient, &in);
   EXPECT_EQ(RectI(-5, 6, 700, 800), reader.getArea());
   EXPECT_EQ(RectI(-5, 6, 700, 800), MissionArea::getGlobalArea());
   EXPECT_FLOAT_EQ(-2.0f, MissionArea::getGlobalFlightFloor());
   EXPECT_FLOAT_EQ(300.5f, reader.getFlightCeiling());
   EXPECT_FLOAT_EQ(25.0f, reader.getFlightCeilingRange());

   // Without the bit only the flag.
   U8 empty[4] = {};
   BitStream none(empty, sizeof(empty));
   area->packUpdate(mHost, 0, &none);
   EXPECT_EQ(1, none.getCurPos());
}

TEST_F(MissionObjectsTest, WayPointsCarryNameTeamAndHiddenFlag)
{
   // Flag is the object's name in the simulation; the name field is separate and supplies the
   // label.
   auto* point = hostObject<WayPoint>(
       "new WayPoint(Flag) { dataBlock = MarkerData; name = \"North Gate\"; team = 2; position = \"1 2 3\"; };",
       "Flag");
   ASSERT_TRUE(point);
   WayPoint* ghost = ghostOf(point);
   ASSERT_TRUE(ghost);
   EXPECT_STREQ("North Gate", ghost->getLabel());
   EXPECT_EQ(2, ghost->getTeam());
   EXPECT_NEAR(0.0f, (ghost->getPosition() - Point3F(1, 2, 3)).len(), 1e-4f);
   auto* waypoints = dynamic_cast<SimSet*>(Sim::findObject("WayPointSet"));
   ASSERT_TRUE(waypoints);
   // Host object and ghost live in the same simulation, so the set could hold either; it holds the
   // client's copy alone.
   EXPECT_TRUE(waypoints->isMember(ghost));
   EXPECT_FALSE(waypoints->isMember(point));
   EXPECT_EQ("2", eval("return Flag.team;"));

   // A new team number marks only the team bit.
   NetObject::collapseDirtyList();
   exchange();
   point->clearMaskBits(~0u);
   eval("Flag.team = 5;");
   EXPECT_EQ(U32(WayPoint::TeamMask), point->getDirtyMask());
   exchange();
   EXPECT_EQ(5, ghost->getTeam());

   point->setHidden(true);
   EXPECT_TRUE(point->isHidden());
   exchange();
   EXPECT_TRUE(ghost->isHidden());
}

TEST_F(MissionObjectsTest, SpawnSpheresDefaultToOneHundredAndReachTheGhost)
{
   auto* sphere = hostObject<SpawnSphere>("new SpawnSphere(Spawn) { dataBlock = MarkerData; };", "Spawn");
   ASSERT_TRUE(sphere);
   for (F32 value : {sphere->getRadius(), sphere->getSphereWeight(), sphere->getIndoorWeight(),
                     sphere->getOutdoorWeight()})
      EXPECT_FLOAT_EQ(100.0f, value);
   // The ghost does not exist yet, so its first update carries the edited values, along with the
   // outdoor weight still at its default.
   eval("Spawn.radius = 12; Spawn.indoorWeight = 3;");
   sphere->afterFieldEdit();
   SpawnSphere* ghost = ghostOf(sphere);
   ASSERT_TRUE(ghost);
   EXPECT_FLOAT_EQ(12.0f, ghost->getRadius());
   EXPECT_FLOAT_EQ(3.0f, ghost->getIndoorWeight());
   EXPECT_FLOAT_EQ(100.0f, ghost->getOutdoorWeight());
}

TEST_F(MissionObjectsTest, MarkersNeedTheirDataBlockAndShowOnlyInTheEditor)
{
   ConsoleCapture quiet;
   // A missing datablock and one of the wrong class both make registration fail, so isObject gives
   // 0.
   EXPECT_EQ("0", eval("return isObject(new MissionMarker(NoData));"));
   EXPECT_EQ("0", eval("return isObject(new MissionMarker(WrongData) { dataBlock = ViewCameraData; });"));

   // The editor flag is process-wide, and a marker's place in the scene depends on it, so the
   // steps below need it off.
   ASSERT_FALSE(isEditingMission());
   auto* marker = hostObject<MissionMarker>(
       "new MissionMarker(Hidden) { dataBlock = MarkerData; position = \"0 0 10\"; };", "Hidden");
   ASSERT_TRUE(marker);
   EXPECT_FALSE(marker->isInScene());
   EXPECT_FALSE(marker->getContainer());
   MissionMarker* ghost = ghostOf(marker);
   ASSERT_TRUE(ghost) << "ghosted although never shown";
   EXPECT_FALSE(ghost->getContainer());

   marker->onEditorEnter();
   EXPECT_TRUE(marker->isInScene());
   EXPECT_EQ(&gServerContainer, marker->getContainer());
   // Entering twice is not counted: a single leave takes the marker out of the container again.
   marker->onEditorEnter();
   marker->onEditorLeave();
   EXPECT_FALSE(marker->getContainer());

   setEditingMission(true);
   auto* shown = hostObject<MissionMarker>("new MissionMarker(Shown) { dataBlock = MarkerData; };", "Shown");
   // The flag goes back before the assertion, which would otherwise leave the test early with the
   // flag still set for later ones. The marker made meanwhile stays in the scene.
   setEditingMission(false);
   ASSERT_TRUE(shown);
   EXPECT_TRUE(shown->isInScene());
}
} // namespace
