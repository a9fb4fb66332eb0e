// libFuzzer target: collision against a streamed terrain file. The input is
// the whole ".atlas" file; two terrain objects on the hosting side open it
// (sharing its leaf chunks, as the hosting player's own objects do) and
// answer rays, a point, polygon lists of a box and a mover's convex
// working list. The last eight bytes of the input also place the box and
// aim a ray, as four little-endian u16 fractions (box centre x and y, box
// size, ray slant). Then the first object goes while the mover still holds
// its convexes, and the second answers again.
// Seeds: tools/makeAtlas.py collision DIR (small terrains whose leaves carry
// collision data).
#include "atlas/core/atlasFile.h"
#include "atlas/runtime/atlasInstance2.h"
#include "collision/concretePolyList.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "sim/container.h"

#include <cstdio>
#include <filesystem>

namespace
{
// Where the queries go, from the input's last eight bytes.
struct Aim
{
   F32 x = 0.5f, y = 0.5f, size = 0.25f, slant = 0.0f;
};

Aim aimOf(const uint8_t* data, size_t size)
{
   Aim aim;
   if (size < 8)
      return aim;
   F32 f[4];
   for (U32 i = 0; i < 4; ++i)
      f[i] = F32(data[size - 8 + 2 * i] | data[size - 7 + 2 * i] << 8) / 65535.0f;
   aim.x = f[0], aim.y = f[1], aim.size = f[2], aim.slant = f[3] * 2.0f - 1.0f;
   return aim;
}

// A mover on the hosting side: a convex of its own whose working list each
// tick refreshes around a box, and whose contacts are asked for their
// geometry as the collision tests ask.
class Mover : public SceneObject
{
public:
   Mover()
   {
      mConvex.mObject = this;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      gServerContainer.addObject(this);
   }
   ~Mover() override { gServerContainer.removeObject(this); }

   void tick(const Box3F& box, const Point3F& direction)
   {
      mConvex.updateWorkingList(box, AtlasObjectType);
      WorkingListEntry* head = mConvex.getWorkingList();
      for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
      {
         Convex* convex = e->mConvex;
         convex->getBoundingBox();
         convex->support(direction);
         convex->support(-direction);
         ConvexFeature feature;
         convex->getFeatures(MatrixF(), direction, &feature);
         ConcretePolyList list;
         convex->getPolyList(&list);
      }
   }

private:
   Convex mConvex;
};

void query(AtlasInstance2* terrain, Mover& mover, const Aim& aim)
{
   const Box3F& bounds = terrain->getObjBox();
   const Point3F extent = bounds.maxExtents - bounds.minExtents;
   const Point3F centre(bounds.minExtents.x + aim.x * extent.x,
                        bounds.minExtents.y + aim.y * extent.y, bounds.getCenter().z);
   const Point3F half(aim.size * extent.x, aim.size * extent.y, extent.z * 0.5f + 1.0f);
   const Box3F box(centre - half, centre + half);
   const Point3F top(centre.x, centre.y, bounds.maxExtents.z + 1.0f);
   const Point3F bottom(centre.x + aim.slant * extent.x, centre.y - aim.slant * extent.y,
                        bounds.minExtents.z - 1.0f);

   for (S32 debugLevel = 0; debugLevel < 3; ++debugLevel)
   {
      Con::setIntVariable("$AtlasInstance2::rayCollisionDebugLevel", debugLevel);
      RayInfo info;
      terrain->castRay(top, bottom, &info);
      terrain->castRay(bounds.minExtents, bounds.maxExtents, &info);
   }
   Con::setIntVariable("$AtlasInstance2::rayCollisionDebugLevel", 0);
   RayInfo point;
   terrain->castRay(centre, centre, &point);

   ConcretePolyList list;
   terrain->buildPolyList(&list, box, SphereF());
   ConcretePolyList atPoint;
   terrain->buildPolyList(&atPoint, Box3F(centre, centre), SphereF());

   mover.tick(box, bottom - top);
}

AtlasInstance2* addTerrain()
{
   auto* terrain = new AtlasInstance2;
   terrain->setDataField(StringTable::insert("atlasFile"), nullptr, "t/in.atlas");
   if (terrain->registerObject())
      return terrain;
   delete terrain;
   return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = [] {
      startQuietSimulation();
      enterScratchDirectory("atlasCollisionFuzz");
      std::filesystem::create_directories("t");
      ResManager::create();
      ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
      return true;
   }();
   (void)started;
   if (size > 1 << 20)
      return 0;
   putResourceFile("t", "in.atlas", data, size);
   const Aim aim = aimOf(data, size);

   AtlasInstance2* first = addTerrain();
   AtlasInstance2* second = first ? addTerrain() : nullptr;
   {
      Mover mover;
      if (first)
         query(first, mover, aim);
      if (second)
      {
         query(second, mover, aim);
         // The mover holds both objects' convexes; the first goes.
         first->deleteObject();
         first = nullptr;
         query(second, mover, aim);
         second->deleteObject();
      }
      if (first)
         first->deleteObject();
   }
   ResourceManager->purge();
   return 0;
}
