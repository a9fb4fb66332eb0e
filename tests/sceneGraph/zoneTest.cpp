// Zones: the root's zone 0, a zone manager's zones and the re-zoning of what
// stands in its box, the current terrain, sky and water, and the zone
// reference blocks.
#include "sceneGraphTestSupport.h"

#include <algorithm>

namespace
{
// Sorting makes the comparisons independent of the order in which the graph lists an object's
// zones, so expected values are written in ascending order.
std::vector<U32> zonesOf(const SceneObject* object)
{
   Vector<U32> zones;
   SceneGraph::getObjectZones(object, zones);
   std::vector<U32> out(zones.begin(), zones.end());
   std::sort(out.begin(), out.end());
   return out;
}

class ZoneTest : public SceneGraphTest
{
protected:
   // A manager with a 20-unit box centred at (100, 100, 10): zones split at x 100.
   TestZoneManager* addManager()
   {
      // In world space the box runs from 90 to 110 in x and y and from 0 to 20 in z, so the lower
      // zone covers x 90 to 100 and the upper one x 100 to 110.
      auto* manager = keep(new TestZoneManager(Box3F(-10, -10, -10, 10, 10, 10), Point3F(100, 100, 10)));
      manager->addToScene();
      return manager;
   }
};

TEST_F(ZoneTest, WithOnlyTheRootEveryObjectIsInZoneZero)
{
   TestBox* a = addBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(5, 5, 5));
   TestBox* b = addBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(-300, 40, 2));
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(a));
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(b));
   EXPECT_EQ(1u, gClientSceneGraph->getZoneSlotCount());
   Vector<SceneObject*> inZero;
   gClientSceneGraph->getZoneObjects(0, inZero);
   EXPECT_EQ(2u, inZero.size());
   // One point near the objects and one a million units out: zone 0 has no outer limit.
   for (const Point3F& p : {Point3F(0, 0, 0), Point3F(1e6f, -1e6f, 300)})
   {
      SceneObject* manager;
      U32 zone;
      gClientSceneGraph->findZone(p, manager, zone);
      EXPECT_EQ(gClientSceneRoot, manager);
      EXPECT_EQ(0u, zone);
   }
   // The server side keeps its own.
   gServerSceneGraph->getZoneObjects(0, inZero);
   // The vector still held the two client objects, so this also relies on getZoneObjects replacing
   // the contents rather than appending.
   EXPECT_TRUE(inZero.empty());
}

TEST_F(ZoneTest, AManagerTakesInWhatStandsInItsBoxAndGivesItBackWhenItGoes)
{
   // The four boxes enter the scene before the manager does, so their zones below come from
   // re-zoning at the manager's arrival, not from their own insertion.
   TestBox* inside = addBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(95, 100, 10));
   // Spans x 107 to 117 and so crosses the manager's face at 110: it belongs to the upper zone and
   // to the zone outside.
   TestBox* straddling = addBox(Box3F(-5, -1, -1, 5, 1, 1), Point3F(112, 100, 10));
   // Encloses the manager's box on every side, yet is expected in zone 0 alone although it
   // overlaps both inner zones.
   TestBox* containing = addBox(Box3F(-50, -50, -50, 50, 50, 50), Point3F(100, 100, 10));
   TestBox* away = addBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(0, 0, 0));

   TestZoneManager* manager = addManager();
   const U32 low = U32(manager->firstZone()), high = low + 1;
   EXPECT_EQ(1u, low);
   EXPECT_EQ(3u, gClientSceneGraph->getZoneSlotCount());
   EXPECT_EQ(std::vector<U32>{low}, zonesOf(inside));
   EXPECT_EQ((std::vector<U32>{0, high}), zonesOf(straddling));
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(containing));
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(away));
   // The manager itself lies in the zone around it, not in the ones it owns.
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(manager));

   // Moving in and out follows.
   away->setPosition(Point3F(105, 100, 10));
   EXPECT_EQ(std::vector<U32>{high}, zonesOf(away));
   inside->setPosition(Point3F(0, 0, 0));
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(inside));

   SceneObject* owner;
   U32 zone;
   gClientSceneGraph->findZone(Point3F(95, 100, 10), owner, zone);
   EXPECT_EQ(manager, owner);
   EXPECT_EQ(low, zone);
   // x 150 is past the box's face at 110, so the search falls back to the root.
   gClientSceneGraph->findZone(Point3F(150, 100, 10), owner, zone);
   EXPECT_EQ(gClientSceneRoot, owner);
   EXPECT_EQ(0u, zone);

   gClientSceneGraph->removeObjectFromScene(manager);
   EXPECT_EQ(-1, manager->firstZone());
   // The live count drops to the root's zone while the slot count stays at 3, so the two must not
   // be used interchangeably.
   EXPECT_EQ(1u, gClientSceneGraph->getLiveZoneCount());
   EXPECT_EQ(3u, gClientSceneGraph->getZoneSlotCount()); // ids are not reused
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(away));
   // It was already in zone 0 as well as the upper zone, and must not end up listed there twice.
   EXPECT_EQ(std::vector<U32>{0}, zonesOf(straddling));
   Vector<SceneObject*> inZero;
   gClientSceneGraph->getZoneObjects(0, inZero);
   // The four boxes, each counted once; the manager has left the list.
   EXPECT_EQ(4u, inZero.size());

   // A second manager gets fresh ids.
   TestZoneManager* again = addManager();
   // Slots 0 to 2 are spent, so the new zones are 3 and 4; the box at x 105 falls in the upper
   // one.
   EXPECT_EQ(3, again->firstZone());
   EXPECT_EQ(std::vector<U32>{4}, zonesOf(away));
}

TEST_F(ZoneTest, TheNewestTerrainIsCurrentUntilItLeaves)
{
   auto* first = keep(new StandInTerrain);
   first->addToScene();
   EXPECT_EQ(first, gClientSceneGraph->getCurrentTerrain());
   auto* second = keep(new StandInTerrain);
   second->addToScene();
   EXPECT_EQ(second, gClientSceneGraph->getCurrentTerrain());
   gClientSceneGraph->removeObjectFromScene(second);
   // There is no fallback to the earlier terrain, even though it is still in the scene.
   EXPECT_EQ(nullptr, gClientSceneGraph->getCurrentTerrain());
   EXPECT_EQ(nullptr, gServerSceneGraph->getCurrentTerrain());

   auto* water = keep(new TestBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(), true, WaterObjectType));
   water->addToScene();
   Vector<SceneObject*> waters;
   gClientSceneGraph->getWaterObjectList(waters);
   ASSERT_EQ(1u, waters.size());
   EXPECT_EQ(water, waters[0]);
   gClientSceneGraph->removeObjectFromScene(water);
   gClientSceneGraph->getWaterObjectList(waters);
   EXPECT_TRUE(waters.empty());
}

TEST_F(ZoneTest, ZoneReferencesComeFromBlocksOf4096AndAreReused)
{
   std::vector<TestBox*> boxes;
   // A grid of 100 by 50 boxes, 3 units apart. Each needs one reference for zone 0, and 5000
   // exceeds one block of 4096, hence two blocks.
   for (U32 i = 0; i < 5000; ++i)
      boxes.push_back(addBox(Box3F(-1, -1, -1, 1, 1, 1), Point3F(F32(i % 100) * 3, F32(i / 100) * 3, 0)));
   EXPECT_EQ(2u, gClientSceneGraph->getZoneRefBlockCount());
   for (TestBox* box : boxes)
      gClientSceneGraph->removeObjectFromScene(box);
   // Without reuse the second round would bring the total to 10000 references, which needs a third
   // block.
   for (TestBox* box : boxes)
      gClientSceneGraph->addObjectToScene(box);
   EXPECT_EQ(2u, gClientSceneGraph->getZoneRefBlockCount());
   Vector<SceneObject*> inZero;
   gClientSceneGraph->getZoneObjects(0, inZero);
   EXPECT_EQ(5000u, inZero.size());
}

TEST_F(ZoneTest, ADeletedObjectLeavesItsZones)
{
   TestZoneManager* manager = addManager();
   {
      // The box lives on the stack and is never removed explicitly, so its destructor at the end
      // of this scope has to take it out of the zone; otherwise the list would keep a dangling
      // pointer.
      TestBox box(Box3F(-1, -1, -1, 1, 1, 1), Point3F(95, 100, 10));
      box.addToScene();
      Vector<SceneObject*> members;
      gClientSceneGraph->getZoneObjects(U32(manager->firstZone()), members);
      EXPECT_EQ(1u, members.size());
   }
   Vector<SceneObject*> members;
   gClientSceneGraph->getZoneObjects(U32(manager->firstZone()), members);
   EXPECT_TRUE(members.empty());
   EXPECT_EQ(2u, gClientSceneGraph->getObjectCount()); // the manager and the root remain
}
} // namespace
