// The scene graph's membership, zones and network scoping.
#include "sceneGraph/sceneGraph.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lightManager.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "sim/net/netConnection.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <strings.h>

// Ties objects to zones through ZoneRefs that sit in two lists at once, the zone's and the
// object's, so a reference has to leave both together. Adding an object hands over to its
// onSceneAdd; placement runs through zoneInsert and rezone, which asks the registered managers for
// zone ids. A manager must therefore be registered before anything can be placed in its zones, and
// the first one registered is treated as the scene root. scopeScene starts from the zone findZone
// gives, lets managers flag zones and marks members of the flagged ones for a connection.
SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;
// Static, so both graphs draw on one counter. An object whose mLastStateKey equals it was already
// handled in the current pass, which spares clearing marks between passes.
U32 SceneGraph::smStateKey = 0;

namespace
{
bool boxContains(const Box3F& outer, const Box3F& inner)
{
   // Bounds that touch count as inside, so a box contains itself.
   return outer.minExtents.x <= inner.minExtents.x && outer.minExtents.y <= inner.minExtents.y &&
          outer.minExtents.z <= inner.minExtents.z && outer.maxExtents.x >= inner.maxExtents.x &&
          outer.maxExtents.y >= inner.maxExtents.y && outer.maxExtents.z >= inner.maxExtents.z;
}

// Whether the object's class is the named one or derives from it (the sky
// class is known here only by its name).
bool isOfClass(const SceneObject* object, const char* name)
{
   for (AbstractClassRep* rep = object->getClassRep(); rep; rep = rep->getParentClass())
      if (strcasecmp(rep->getClassName(), name) == 0)
         return true;
   return false;
}

} // namespace

SceneGraph::SceneGraph(bool isClient) : mIsClient(isClient)
{
   if (isClient)
      mLightManager = std::make_unique<LightManager>();
}

// Objects still in the graph are let go without their callbacks: they only
// forget the graph and their zones.
SceneGraph::~SceneGraph()
{
   for (SceneObject* object : mObjects)
   {
      object->mZoneRefHead = nullptr;
      object->mNumCurrZones = 0;
      object->mSceneManager = nullptr;
   }
   for (ZoneManager& manager : mZoneManagers)
      manager.object->mZoneRangeStart = -1;
   for (ZoneRef* head : mZoneLists)
      delete head;
   for (ZoneRef* block : mZoneRefBlocks)
      delete[] block;
}

// --- membership --------------------------------------------------------------------------

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (!object || object->mSceneManager)
      return false;
   const U32 type = object->getType();
   if (type & TerrainObjectType)
      mCurrTerrain = object;
   if ((type & EnvironmentObjectType) && isOfClass(object, "Sky"))
      mCurrSky = object;
   if ((type & DecalManagerObjectType) && dynamic_cast<DecalManager*>(object))
      mCurrDecalManager = object;
   if (type & WaterObjectType)
      mWaterObjects.push_back(object);
   mObjects.push_back(object);
   return object->onSceneAdd(this);
}

void SceneGraph::removeObjectFromScene(SceneObject* object)
{
   if (!object || object->mSceneManager != this)
      return;
   if (mCurrSky == object)
      mCurrSky = nullptr;
   if (mCurrTerrain == object)
      mCurrTerrain = nullptr;
   if (mCurrDecalManager == object)
      mCurrDecalManager = nullptr;
   if (object->getType() & WaterObjectType)
   {
      const S32 index = mWaterObjects.find_next(object);
      if (index >= 0)
         mWaterObjects.erase(U32(index));
   }
   object->onSceneRemove();
   // A manager leaving from its base destructor no longer reaches its own
   // onSceneRemove: its zones go here.
   if (object->mZoneRangeStart != -1)
      unregisterZones(object);
   const S32 index = mObjects.find_next(object);
   if (index >= 0)
      mObjects.erase_fast(U32(index));
}

// --- zone references ---------------------------------------------------------------------

ZoneRef* SceneGraph::allocZoneRef()
{
   if (!mFreeRefPool)
   {
      ZoneRef* block = new ZoneRef[ZoneRefBlockSize];
      mZoneRefBlocks.push_back(block);
      // Each element is pushed in front of the last, so block[4095] is handed out first and
      // block[0], whose link is null, ends the list.
      for (U32 i = 0; i < ZoneRefBlockSize; ++i)
      {
         block[i].nextInObj = mFreeRefPool;
         mFreeRefPool = &block[i];
      }
   }
   ZoneRef* ref = mFreeRefPool;
   mFreeRefPool = ref->nextInObj;
   return ref;
}

void SceneGraph::freeZoneRef(ZoneRef* ref)
{
   ref->object = nullptr;
   ref->nextInBin = ref->prevInBin = nullptr;
   ref->zone = U32(-1);
   // The object's chain link becomes the free list's link here, so a caller walking the chain must
   // read nextInObj before this call.
   ref->nextInObj = mFreeRefPool;
   mFreeRefPool = ref;
}

void SceneGraph::releaseZoneRefs(SceneObject* object)
{
   ZoneRef* ref = object->mZoneRefHead;
   while (ref)
   {
      ZoneRef* next = ref->nextInObj;
      // prevInBin needs no null test: the first reference of a zone points back at the zone's
      // head, which belongs to no object's chain.
      ref->prevInBin->nextInBin = ref->nextInBin;
      if (ref->nextInBin)
         ref->nextInBin->prevInBin = ref->prevInBin;
      freeZoneRef(ref);
      ref = next;
   }
   object->mZoneRefHead = nullptr;
   object->mNumCurrZones = 0;
}

// --- zones ----------------------------------------------------------------------------------

void SceneGraph::registerZones(SceneObject* manager, U32 count)
{
   // mNumZones only grows and each zone adds one entry to mZoneLists, so an id is also its index
   // there. With 4 slots taken, a manager of 3 zones gets 4, 5 and 6; the next gets 7 even if
   // those were given up meanwhile.
   const U32 first = mNumZones;
   mNumZones += count;
   mNumActiveZones += count;
   for (U32 i = 0; i < count; ++i)
   {
      ZoneRef* head = new ZoneRef;
      head->object = manager;
      head->zone = first + i;
      mZoneLists.push_back(head);
   }
   mZoneManagers.push_back({manager, first, count});
   manager->mZoneRangeStart = S32(first);
}

void SceneGraph::unregisterZones(SceneObject* manager)
{
   U32 index = 0;
   while (index < mZoneManagers.size() && mZoneManagers[index].object != manager)
      ++index;
   if (index == mZoneManagers.size())
      return;
   const ZoneManager record = mZoneManagers[index];
   for (U32 zone = record.zoneRangeStart; zone < record.zoneRangeStart + record.numZones; ++zone)
   {
      ZoneRef* head = mZoneLists[zone];
      // The slot stays behind as null, because taking it out would shift the ids of the zones
      // after it.
      mZoneLists[zone] = nullptr;
      for (ZoneRef* ref = head->nextInBin; ref;)
      {
         ZoneRef* next = ref->nextInBin;
         SceneObject* object = ref->object;
         // The chain links only forwards, so it is searched from the object's head for the pointer
         // that leads to ref. Holding that pointer's address lets the first element be unlinked
         // like the others. The zone's own list is not repaired, since all of it goes.
         ZoneRef** link = &object->mZoneRefHead;
         while (*link && *link != ref)
            link = &(*link)->nextInObj;
         if (*link)
            *link = ref->nextInObj;
         --object->mNumCurrZones;
         freeZoneRef(ref);
         ref = next;
      }
      delete head;
   }
   mZoneManagers.erase(index);
   mNumActiveZones -= record.numZones;
   manager->mZoneRangeStart = -1;

   // The scene root leaves last: nothing is left to re-zone.
   if (index == 0)
      return;
   Vector<SceneObject*> found;
   findGraphObjects(manager->getWorldBox(), found);
   for (SceneObject* object : found)
      rezone(object);
}

void SceneGraph::rezone(SceneObject* object)
{
   releaseZoneRefs(object);

   U32 zones[MaxZonesPerObject];
   U32 count = 0;
   const Box3F& box = object->getWorldBox();
   // The latest manager is asked first and the root last, so one that leaves more false keeps
   // those registered earlier from being asked at all.
   for (S32 i = S32(mZoneManagers.size()) - 1; i >= 0; --i)
   {
      SceneObject* manager = mZoneManagers[U32(i)].object;
      // A manager is not placed in its own zones. One whose box lies wholly within the object's
      // box is passed over too, so a large interior is not filed in the zones of a small one it
      // encloses.
      if (manager == object || !manager->getWorldBox().isOverlapped(box) ||
          boxContains(box, manager->getWorldBox()))
         continue;
      U32 managerZones[MaxZonesPerObject];
      U32 managerCount = 0;
      const bool more = manager->listOverlappedZones(object, managerZones, &managerCount);
      if (managerCount > MaxZonesPerObject)
         managerCount = MaxZonesPerObject;
      if (count + managerCount > MaxZonesPerObject)
      {
         Con::warnf("Zone Overflow!  Object will NOT render correctly.  Copying out as many as "
                    "possible");
         // With 120 zones collected and 20 offered, only 8 are copied; managers asked after that
         // can add none.
         managerCount = MaxZonesPerObject - count;
      }
      for (U32 k = 0; k < managerCount; ++k)
         zones[count++] = managerZones[k];
      if (!more)
         break;
   }

   for (U32 k = 0; k < count; ++k)
   {
      // A manager may only name zones that exist.
      if (zones[k] >= mZoneLists.size() || !mZoneLists[zones[k]])
         continue;
      // Both lists grow at the front, so a zone lists its latest arrival first and the object's
      // chain begins with the last zone filed. For a manager, that first reference is what
      // findZone and scopeScene take as the zone it stands in.
      ZoneRef* head = mZoneLists[zones[k]];
      ZoneRef* ref = allocZoneRef();
      ref->object = object;
      ref->zone = zones[k];
      ref->prevInBin = head;
      ref->nextInBin = head->nextInBin;
      if (head->nextInBin)
         head->nextInBin->prevInBin = ref;
      head->nextInBin = ref;
      ref->nextInObj = object->mZoneRefHead;
      object->mZoneRefHead = ref;
      ++object->mNumCurrZones;
   }
}

void SceneGraph::zoneInsert(SceneObject* object)
{
   rezone(object);
   // -1 marks an object that owns no zones. A manager must have called registerZones by now, or
   // its neighbours keep their old placement.
   if (object->mZoneRangeStart == -1)
      return;
   Vector<SceneObject*> found;
   findGraphObjects(object->getWorldBox(), found);
   for (SceneObject* other : found)
      if (other != object)
         rezone(other);
}

void SceneGraph::zoneRemove(SceneObject* object)
{
   releaseZoneRefs(object);
}

void SceneGraph::findGraphObjects(const Box3F& box, Vector<SceneObject*>& out) const
{
   Vector<SceneObject*> found;
   (mIsClient ? gClientContainer : gServerContainer).findObjects(box, U32(-1), found);
   for (SceneObject* object : found)
      if (object->mSceneManager == this)
         out.push_back(object);
}

void SceneGraph::findZone(const Point3F& point, SceneObject*& manager, U32& zone)
{
   if (mZoneManagers.empty())
   {
      manager = nullptr;
      zone = 0;
      return;
   }
   // Starts at the root and descends: if a manager standing in zone 0 answers 2 for the point, the
   // next round looks for managers standing in zone 2. An answer of 0 means the point is not
   // claimed, and among several claimants the earliest registered wins.
   manager = mZoneManagers[0].object;
   zone = mZoneManagers[0].zoneRangeStart;
   // Each step goes one manager inwards; no chain is longer than the managers.
   for (U32 steps = 0; steps < mZoneManagers.size(); ++steps)
   {
      bool claimed = false;
      for (U32 i = 1; i < mZoneManagers.size() && !claimed; ++i)
      {
         SceneObject* candidate = mZoneManagers[i].object;
         if (!candidate->mZoneRefHead || candidate->mZoneRefHead->zone != zone)
            continue;
         const U32 inner = candidate->getZoneOfPoint(point);
         if (inner != 0)
         {
            manager = candidate;
            zone = inner;
            claimed = true;
         }
      }
      if (!claimed)
         return;
   }
}

SceneObject* SceneGraph::getZoneOwner(U32 zone) const
{
   // Slots of unregistered zones are null, so an old id yields null and not some other manager.
   return zone < mZoneLists.size() && mZoneLists[zone] ? mZoneLists[zone]->object : nullptr;
}

void SceneGraph::getZoneObjects(U32 zone, Vector<SceneObject*>& out) const
{
   out.clear();
   if (zone >= mZoneLists.size() || !mZoneLists[zone])
      return;
   for (const ZoneRef* ref = mZoneLists[zone]->nextInBin; ref; ref = ref->nextInBin)
      out.push_back(ref->object);
}

void SceneGraph::getObjectZones(const SceneObject* object, Vector<U32>& out)
{
   out.clear();
   for (const ZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
      out.push_back(ref->zone);
}

// --- scoping --------------------------------------------------------------------------------

namespace
{
bool scopesOnItsOwn(const SceneObject* object)
{
   // ScopeAlways objects fail this test, so scopeScene does not mark them itself.
   return (object->getNetFlags() & NetObject::Ghostable) &&
          !(object->getNetFlags() & NetObject::ScopeAlways);
}
} // namespace

void SceneGraph::scopeScene(const Point3F& cameraPosition, F32 visibleDistance,
                            NetConnection* connection)
{
   if (!connection || mZoneManagers.empty())
      return;
   SceneObject* object;
   U32 zone;
   findZone(cameraPosition, object, zone);
   Vector<U8> scoped;
   scoped.setSize(mNumZones);
   for (U8& flag : scoped)
      flag = 0;
   const U32 key = ++smStateKey;

   // Outwards from the camera's zone.
   for (U32 steps = 0; object && steps <= mZoneManagers.size(); ++steps)
   {
      if (scopesOnItsOwn(object))
         connection->markInScope(object);
      object->mLastStateKey = key;
      if (!object->scopeZones(cameraPosition, visibleDistance, scoped.address()))
         break;
      // Reported without ending the walk, which goes on through the first reference and stops only
      // when there is none.
      if (object->mNumCurrZones != 1)
         Con::errorf(SceneGraph::TraversalRootError, object->getName() ? object->getName() : "",
                     S32(object->mNumCurrZones));
      if (!object->mZoneRefHead)
         break;
      object = getZoneOwner(object->mZoneRefHead->zone);
   }

   for (U32 i = 1; i < mZoneManagers.size(); ++i)
   {
      SceneObject* manager = mZoneManagers[i].object;
      if (manager->mLastStateKey != key && scoped[mZoneManagers[i].zoneRangeStart])
      {
         manager->mLastStateKey = key;
         manager->scopeZones(cameraPosition, visibleDistance, scoped.address());
      }
   }

   const F32 visibleSquared = visibleDistance * visibleDistance;
   for (U32 z = 0; z < mNumZones; ++z)
   {
      if (!scoped[z] || !mZoneLists[z])
         continue;
      for (ZoneRef* ref = mZoneLists[z]->nextInBin; ref; ref = ref->nextInBin)
      {
         SceneObject* member = ref->object;
         // An object may stand in several flagged zones; the key lets it be tested in the first of
         // them only.
         if (member->mLastStateKey == key)
            continue;
         member->mLastStateKey = key;
         if (!scopesOnItsOwn(member))
            continue;
         const SphereF& sphere = member->getWorldSphere();
         const F32 squared = (sphere.center - cameraPosition).lenSquared();
         // Comparing squares settles centres within range without a square root. Beyond that the
         // sphere's near edge decides: at a visible distance of 500, a centre 520 away with radius
         // 30 gives 490 and is marked, while radius 10 gives 510 and is not.
         if (squared < visibleSquared || std::sqrt(squared) - sphere.radius < visibleDistance)
            connection->markInScope(member);
      }
   }
}
