// InteriorInstance: loading and checking the resource, the scene's zones,
// collision, the network form, the script interface and the inside scale.
// Drawing is in interiorInstanceRender.cpp.
#include "interior/interiorInstance.h"

#include "audio/audioDataBlock.h"
#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "editor/editorFlag.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureObject.h"
#include "interior/interiorRes.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(InteriorInstance);

namespace
{
constexpr U32 kInteriorBit = 0x10000000; // type bit 28
constexpr const char* kClientObjectMessage =
    "InteriorInstance: client objects may not receive console commands.  Ignored";

bool gShowEnvironmentMaps = true;
bool gVertexLighting = false;
bool gTexturedFog = false;
bool gLockArrays = true;
F32 gDetailAdjust = 1.0f;
} // namespace

InteriorInstance::InteriorInstance()
{
   // ScopeAlways keeps the object ghosted to clients wherever their camera is, so visibility
   // through zones does not decide whether they have it.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= StaticObjectType | InteriorObjectType | StaticRenderedObjectType | kInteriorBit;
   mSkinBase = StringTable::insert("base");
}

InteriorInstance::~InteriorInstance()
{
   mConvexList.deleteAll();
}

void InteriorInstance::registerFields()
{
   Parent::registerFields();
   addGroup("Media");
   addField("interiorFile", TypeFilename, Offset(mInteriorFileName, InteriorInstance));
   endGroup("Media");
   addGroup("Audio");
   addField("audioProfile", TypeAudioProfilePtr, Offset(mAudioProfile, InteriorInstance));
   addField("audioEnvironment", TypeAudioEnvironmentPtr, Offset(mAudioEnvironment, InteriorInstance));
   endGroup("Audio");
   addGroup("Misc");
   addField("showTerrainInside", TypeBool, Offset(mShowTerrainInside, InteriorInstance));
   endGroup("Misc");

   // The console variables are bound to this file's globals by address, so an assignment in script
   // changes the globals directly.
   Con::addVariable("pref::Interior::ShowEnvironmentMaps", &gShowEnvironmentMaps);
   Con::addVariable("pref::Interior::VertexLighting", &gVertexLighting);
   Con::addVariable("pref::Interior::TexturedFog", &gTexturedFog);
   Con::addVariable("pref::Interior::lockArrays", &gLockArrays);
   Con::addVariable("pref::Interior::detailAdjust", &gDetailAdjust);
   SceneState::setInteriorZoneRenderer(&InteriorInstance::renderQueued);
}

// --- the resource ----------------------------------------------------------------------------

InteriorResource* InteriorInstance::getResource() const
{
   return mInteriorRes.getObject();
}

U32 InteriorInstance::getNumDetailLevels() const
{
   InteriorResource* res = getResource();
   return res ? res->getNumDetailLevels() : 0;
}

// Null stands for both a resource that is not loaded and an index out of range, which is why
// callers test the result even for level 0.
Interior* InteriorInstance::getDetailLevel(U32 index) const
{
   InteriorResource* res = getResource();
   return res && index < res->getNumDetailLevels() ? res->getDetailLevel(index) : nullptr;
}

// Drops the resource held before, then loads the named file. Success guarantees at least one
// detail level, which onAdd and addClientSide rely on when they use level 0 without a test. On
// failure nothing stays locked and the reason goes to both the console and the connection's packet
// error.
bool InteriorInstance::loadResource()
{
   mInteriorRes.unlock();
   const char* name = mInteriorFileName ? mInteriorFileName : "";
   // A ghost's file name is the host's choice: only a ".dif" data file of
   // the mod paths is opened for it.
   if (isGhost() && !(ResourceManager && ResManager::hasExtension(name, ".dif") &&
                      ResourceManager->isDataFileAllowed(name, false)))
   {
      Con::errorf("InteriorInstance: refused the interior file name '%s'", name);
      NetConnection::setPacketError("InteriorInstance: refused the interior file name '%s'", name);
      return false;
   }
   // An empty name skips the load and ends in the same failure below as a file that cannot be
   // loaded.
   if (ResourceManager && *name)
      mInteriorRes = ResourceManager->load(name, true);
   InteriorResource* res = getResource();
   if (!res || res->getNumDetailLevels() == 0)
   {
      mInteriorRes.unlock();
      Con::errorf("Unable to load interior: %s", name);
      NetConnection::setPacketError("Unable to load interior: %s", name);
      return false;
   }
   return true;
}

// Runs on ghosts after loadResource. The local file's checksum must equal the one unpackUpdate
// read, because zone, surface and light-map numbers only mean the same thing on both sides if the
// files agree. Each level is then prepared for rendering, and one failure refuses the object.
bool InteriorInstance::addClientSide()
{
   const ResourceObject* entry = mInteriorRes.getEntry();
   if (entry->mCrc != mCrc)
   {
      Con::errorf("Local interior file '%s' does not match version on server.", mInteriorFileName);
      NetConnection::setPacketError("Local interior file '%s' does not match version on server.",
                                    mInteriorFileName);
      return false;
   }
   const char* path = entry->getFullPath();
   for (U32 i = 0; i < getNumDetailLevels(); ++i)
      if (!getDetailLevel(i)->prepForRendering(path))
         return false;
   // The reflecting planes are copied from level 0 only; an interior without such planes stays out
   // of reflectiveSet.
   mReflectPlanes = getDetailLevel(0)->mReflectPlanes;
   if (!mReflectPlanes.empty())
      if (auto* set = dynamic_cast<SimSet*>(Sim::findObject("reflectiveSet")))
         set->addObject(this);
   return true;
}

// The steps depend on their order: the resource must be loaded before its checksum is compared or
// recorded, and the object box must come from level 0 before resetWorldBox derives the world box
// from it. The object enters the scene last, when its box and zones can be read.
bool InteriorInstance::onAdd()
{
   if (!loadResource())
      return false;
   if (isGhost() && !addClientSide())
      return false;
   // The server records the checksum of its own file here; packUpdate sends it and the ghost
   // checks its file against it.
   if (!isGhost())
      mCrc = mInteriorRes.getEntry()->mCrc;
   if (!Parent::onAdd())
      return false;
   mObjBox = getDetailLevel(0)->mBoundingBox;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   if (isGhost())
   {
      // Each detail level has its own light-map handle, while the single mLMEntry identifies this
      // placed copy under all of them.
      InteriorLightMapManager& manager = InteriorLightMapManager::get();
      for (U32 i = 0; i < getNumDetailLevels(); ++i)
      {
         const S32 handle = getDetailLevel(i)->mLMHandle;
         manager.addInstance(handle, mLMEntry, this);
         if (isEditingMission())
         {
            manager.useBaseTextures(handle, mLMEntry);
            manager.refreshTextures(handle);
         }
      }
   }
   addToScene();
   return true;
}

// Gives back what onAdd registered for a ghost. It does nothing on the server or without a
// resource, since the handles live in the detail levels. Resetting mLMEntry after the loop makes a
// second call harmless, as entries below 0 are passed over.
void InteriorInstance::removeLightMapEntries()
{
   if (!isGhost() || !getResource())
      return;
   for (U32 i = 0; i < getNumDetailLevels(); ++i)
   {
      const S32 handle = getDetailLevel(i)->mLMHandle;
      if (handle >= 0 && mLMEntry >= 0)
         InteriorLightMapManager::get().removeInstance(handle, mLMEntry);
   }
   mLMEntry = -1;
}

void InteriorInstance::onRemove()
{
   // The convexes point back at this object and its interior, so they go before the object leaves
   // the scene.
   mConvexList.deleteAll();
   removeLightMapEntries();
   removeFromScene();
   Parent::onRemove();
}

bool InteriorInstance::reloadLightMaps(std::vector<std::vector<std::unique_ptr<GBitmap>>>& bitmaps)
{
   // A copy of the file of our own: the loaded resource is shared by every
   // placed copy and stays as it is.
   const ResourceObject* entry = mInteriorRes.getEntry();
   if (!entry || !ResourceManager)
      return false;
   // Owned by this function alone and deleted on return, unlike mInteriorRes. The early returns
   // come before bitmaps.clear(), so a failed reload leaves the caller's bitmaps as they were.
   std::unique_ptr<ResourceInstance> fresh(ResourceManager->loadInstanceByPath(entry->getFullPath()));
   auto* res = dynamic_cast<InteriorResource*>(fresh.get());
   if (!res)
      return false;
   bitmaps.clear();
   for (U32 i = 0; i < res->getNumDetailLevels(); ++i)
   {
      bitmaps.emplace_back();
      for (GBitmap*& bitmap : res->getDetailLevel(i)->mLightmaps)
      {
         bitmaps.back().emplace_back(bitmap);
         // Ownership has moved to the caller's unique_ptr; without clearing the pointer, the
         // temporary resource would still refer to a bitmap that is no longer its own.
         bitmap = nullptr;
      }
   }
   return true;
}

// --- fields, transform -----------------------------------------------------------------------

void InteriorInstance::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   // The render transform follows at once, so the drawn position does not lag behind the collision
   // position. Only the server marks the change for sending; a ghost gets here from unpackUpdate.
   setRenderTransform(transform);
   if (!isGhost())
      markDirty(TransformMask);
}

void InteriorInstance::beforeFieldEdit()
{
   Parent::beforeFieldEdit();
   // Remembers the audio pointers so that afterFieldEdit can tell whether the edit touched them.
   mEditAudioProfile = mAudioProfile;
   mEditAudioEnvironment = mAudioEnvironment;
}

void InteriorInstance::afterFieldEdit()
{
   Parent::afterFieldEdit();
   if (isGhost())
      return;
   const bool audio =
       mEditAudioProfile != mAudioProfile || mEditAudioEnvironment != mAudioEnvironment;
   // The placement is resent after every edit, while the audio blocks are sent only if one of the
   // two pointers changed.
   markDirty(TransformMask | (audio ? AudioMask : 0));
}

void InteriorInstance::setAlarmMode(bool alarm)
{
   Interior* level = getDetailLevel(0);
   // A level without alarm lighting ignores the request, and so does an object whose resource is
   // not loaded. An unchanged state returns too, so repeating a call causes no network update.
   if (!level || !level->mHasAlarmState || alarm == mAlarmMode)
      return;
   mAlarmMode = alarm;
   if (!isGhost())
      markDirty(AlarmMask);
}

void InteriorInstance::setSkinBase(const char* name)
{
   // Names are compared without regard to case, so changing "base" to "Base" counts as no change
   // and sends nothing.
   if (!name || (mSkinBase && !strcasecmp(name, mSkinBase)))
      return;
   mSkinBase = StringTable::insert(name);
   markDirty(SkinBaseMask);
}

// --- network form ----------------------------------------------------------------------------

void InteriorInstance::packAudio(BitStream* stream) const
{
   if (stream->writeFlag(mAudioProfile != nullptr))
      stream->writeInt(S32(mAudioProfile->getId() - SimDataBlock::FirstId), 17);
   if (stream->writeFlag(mAudioEnvironment != nullptr))
      stream->writeInt(S32(mAudioEnvironment->getId() - SimDataBlock::FirstId), 17);
}

void InteriorInstance::unpackAudio(BitStream* stream)
{
   // Both pointers are cleared first, so an absent block means none rather than the old one. An id
   // that names nothing, or an object of another type, also ends as null through the dynamic_cast.
   mAudioProfile = nullptr;
   mAudioEnvironment = nullptr;
   if (stream->readFlag())
      mAudioProfile =
          dynamic_cast<AudioProfile*>(Sim::findObject(U32(stream->readInt(17)) + SimDataBlock::FirstId));
   if (stream->readFlag())
      mAudioEnvironment = dynamic_cast<AudioEnvironment*>(
          Sim::findObject(U32(stream->readInt(17)) + SimDataBlock::FirstId));
}


// Writes one of two forms, chosen by the first flag. The initial form carries everything, and its
// audio part follows without a flag of its own; the later form puts a flag before the placement,
// the skin and the audio. Any change here needs the same change in unpackUpdate, because the
// stream has no field markers and one bit too many shifts all that follows.
U32 InteriorInstance::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitMask))
   {
      stream->writeInt(S32(mCrc), 32);
      stream->writeString(mInteriorFileName ? mInteriorFileName : "", 255);
      stream->writeFlag(mShowTerrainInside);
      writePlacement(stream, mObjToWorld, mObjScale);
      stream->writeFlag(mAlarmMode);
      stream->writeString(mSkinBase ? mSkinBase : "", 255);
   }
   else
   {
      if (stream->writeFlag(mask & TransformMask))
         writePlacement(stream, mObjToWorld, mObjScale);
      // The alarm state goes into every later update, whatever the mask says; AlarmMask serves to
      // get an update sent at all.
      stream->writeFlag(mAlarmMode);
      if (stream->writeFlag(mask & SkinBaseMask))
         stream->writeString(mSkinBase ? mSkinBase : "", 255);
      if (!stream->writeFlag(mask & AudioMask))
         return retMask;
   }
   packAudio(stream);
   return retMask;
}

void InteriorInstance::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Room for the 255 characters packUpdate allows and the terminator.
   char text[256];
   MatrixF transform;
   Point3F scale;
   if (stream->readFlag())
   {
      mCrc = U32(stream->readInt(32));
      stream->readString(text);
      mInteriorFileName = StringTable::insert(text, true);
      mShowTerrainInside = stream->readFlag();
      // A placement that readPlacement rejects leaves the current scale and transform alone, and
      // reading goes on with the next field. The scale is set before the transform in both forms.
      if (readPlacement(stream, transform, scale, "InteriorInstance"))
      {
         setScale(scale);
         setTransform(transform);
      }
      // Assigned directly because setAlarmMode needs a loaded detail level and would drop the
      // value when the initial update arrives before onAdd.
      mAlarmMode = stream->readFlag();
      stream->readString(text);
      mSkinBase = StringTable::insert(text, true);
   }
   else
   {
      if (stream->readFlag() && readPlacement(stream, transform, scale, "InteriorInstance"))
      {
         setScale(scale);
         setTransform(transform);
      }
      setAlarmMode(stream->readFlag());
      if (stream->readFlag())
      {
         stream->readString(text);
         mSkinBase = StringTable::insert(text, true);
      }
      if (!stream->readFlag())
         return;
   }
   unpackAudio(stream);
}

// --- zones -----------------------------------------------------------------------------------

Point3F InteriorInstance::toInterior(const Point3F& world) const
{
   Point3F p;
   mWorldToObj.mulPoint(world, p);
   p.set(p.x / mObjScale.x, p.y / mObjScale.y, p.z / mObjScale.z);
   return p;
}

bool InteriorInstance::onSceneAdd(SceneGraph* graph)
{
   // Zone 0 is the outside and belongs to the scene, so it is not registered: a level with 4 zones
   // asks for 3. A level with zone 0 alone asks for none, and mZoneRangeStart then gives the other
   // methods nothing to map.
   Interior* level = getDetailLevel(0);
   if (level && level->mZones.size() > 1)
      graph->registerZones(this, level->mZones.size() - 1);
   return Parent::onSceneAdd(graph);
}

void InteriorInstance::onSceneRemove()
{
   // Zones are given back while mSceneManager is still set, before the parent's part of the
   // removal.
   if (mSceneManager && mZoneRangeStart != -1)
      mSceneManager->unregisterZones(this);
   Parent::onSceneRemove();
}

U32 InteriorInstance::getZoneOfPoint(const Point3F& point)
{
   Interior* level = getDetailLevel(0);
   if (!level)
      return 0;
   const S32 zone = level->getZoneForPoint(toInterior(point));
   // Interior zone 1 is the first of the registered range, hence the - 1: with a range start of 5,
   // zone 3 becomes 7. Zone 0, solid space (-1) and a missing range all map to scene zone 0.
   return zone <= 0 || mZoneRangeStart < 0 ? 0 : U32(mZoneRangeStart + zone - 1);
}

bool InteriorInstance::listOverlappedZones(SceneObject* object, U32* zones, U32* count)
{
   *count = 0;
   Interior* level = getDetailLevel(0);
   if (!level || mZoneRangeStart < 0)
      return true;
   MatrixF toInterior;
   const Point3F inverse(1.0f / mObjScale.x, 1.0f / mObjScale.y, 1.0f / mObjScale.z);
   // Builds the matrix from the other object's own space to interior space. Read from the last
   // factor to the first, it applies that object's scale, its transform, this object's inverse
   // transform and the inverse of this scale. The local variable hides the method of the same
   // name.
   toInterior.scale(inverse);
   toInterior.mul(mWorldToObj);
   toInterior.mul(object->getTransform());
   toInterior.scale(object->getScale());
   Vector<U16> found;
   found.setSize(level->mZones.size() + 1);
   U32 numFound = 0;
   const bool outside = level->scanZones(object->getObjBox(), toInterior, found.address(), &numFound);
   // Only the first MaxObjectZones entries are passed on, so the count reported never exceeds that
   // limit.
   if (numFound > MaxObjectZones)
   {
      Con::warnf("Too many zones returned for query on %s.  Returning first %d",
                 mInteriorFileName ? mInteriorFileName : "", S32(MaxObjectZones));
      numFound = MaxObjectZones;
   }
   for (U32 i = 0; i < numFound; ++i)
      zones[i] = U32(mZoneRangeStart) + found[i] - 1;
   *count = numFound;
   return outside;
}

bool InteriorInstance::scopeZones(const Point3F& camera, F32, U8* zoneFlags)
{
   Interior* level = getDetailLevel(0);
   if (!level)
      return false;
   const Point3F eye = toInterior(camera);
   // A camera in solid space gives -1, which is treated as the outside, zone 0.
   const S32 start = std::max(level->getZoneForPoint(eye), 0);
   Vector<bool> visible;
   visible.setSize(level->mZones.size());
   const bool outside = level->scopeZonesFromPoint(start, eye, visible.address());
   // Starts at 1 because zone 0 has no slot in the registered range; the range test keeps flags
   // from being written before the array when no zones are registered.
   for (U32 z = 1; z < visible.size() && mZoneRangeStart >= 0; ++z)
      if (visible[z])
         zoneFlags[mZoneRangeStart + z - 1] = 1;
   return outside;
}

U32 InteriorInstance::getSurfaceZone(U32 surface) const
{
   Interior* level = getDetailLevel(0);
   const S32 zone = level && surface < level->mSurfaceZone.size() ? level->mSurfaceZone[surface] : -1;
   if (zone >= 0 && mZoneRangeStart >= 0)
      return U32(mZoneRangeStart + zone);
   // Without a zone for the surface, the first zone the object itself lies in is used, or scene
   // zone 0 if it lies in none.
   const ZoneRef* first = getZoneRefHead();
   return first ? first->zone : 0;
}

// --- collision -------------------------------------------------------------------------------

void InteriorInstance::collectConvexes(const Box3F& box, Convex* convex)
{
   // The convexes made are kept in mConvexList, which this object owns and empties in onRemove and
   // the destructor.
   if (Interior* level = getDetailLevel(0))
      level->createConvexes(this, mWorldToObj, mObjScale, mObjBox, box, &mConvexList, convex);
}

bool InteriorInstance::buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF&)
{
   Interior* level = getDetailLevel(0);
   if (!level)
      return false;
   // The list must know the transform, scale and object before the level adds geometry, because
   // the level's points are in interior space.
   list->setTransform(&mObjToWorld, mObjScale);
   list->setObject(this);
   return level->buildPolyList(list, box, mWorldToObj, mObjScale);
}

bool InteriorInstance::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   Interior* level = getDetailLevel(0);
   if (!level)
      return false;
   // Set before the cast, so it is filled even on a miss; callers must go by the return value.
   info->object = this;
   return level->castRay(start, end, info);
}

// --- light and inside scale ------------------------------------------------------------------

bool InteriorInstance::sampleLightMap(const RayInfo& hit, ColorF* colour)
{
   Interior* level = getDetailLevel(0);
   // A hit that started in solid space has face -1 from fillHit, so it has no light map to sample.
   if (!level || hit.face < 0 || U32(hit.face) >= level->mSurfaces.size())
      return false;
   const U32 face = U32(hit.face);
   const U32 map = level->mNormalLMapIndices[face];
   // The bitmaps go to the light-map manager when the level is prepared;
   // its textures keep them.
   GBitmap* bitmap = map < level->mLightmaps.size() ? level->mLightmaps[map] : nullptr;
   // Declared outside the block so that the texture, and with it the bitmap, stays held until the
   // colour has been read.
   GFXTexHandle texture;
   if (!bitmap && level->mLMHandle >= 0)
   {
      texture = InteriorLightMapManager::get().getLightMapTexture(level->mLMHandle, mLMEntry, map);
      bitmap = texture ? texture->getBitmap() : nullptr;
   }
   if (!bitmap || !bitmap->getWidth() || !bitmap->getHeight())
      return false;
   const Point3F p = toInterior(hit.point);
   const Interior::TexGenPlanes& tg = level->mLMTexGenEQs[face];
   const Interior::Surface& surface = level->mSurfaces[face];
   // Maps the point through one texture plane to a texel inside the surface's own patch of the
   // shared map. With size 256, offset 64 and extent 16, a coordinate of 0.3 gives 76.8, so texel
   // 76; 0.35 gives 89.6, which is clamped to 79. Treating an extent of 0 as 1 keeps high from
   // falling below low, and a value that is not finite takes low.
   auto texel = [&](const PlaneF& plane, U32 size, U32 offset, U32 extent) {
      const F32 value = (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d) * F32(size);
      const F32 low = F32(offset), high = F32(offset + std::max(extent, 1u) - 1);
      const F32 clamped = std::isfinite(value) ? std::clamp(value, low, high) : low;
      return std::min(U32(clamped), size - 1);
   };
   const U32 x = texel(tg.planeX, bitmap->getWidth(), surface.mapOffsetX, surface.mapSizeX);
   const U32 y = texel(tg.planeY, bitmap->getHeight(), surface.mapOffsetY, surface.mapSizeY);
   ColorI c;
   if (!bitmap->getColor(x, y, c))
      return false;
   *colour = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
   return true;
}

// Gives 0 in zone 0 and 1 in solid space or in a zone with no portal to zone 0. In other zones the
// scale drops as the point nears such portals. Without a level it stays 1.
bool InteriorInstance::getPointInsideScale(const Point3F& point, F32* scale) const
{
   *scale = 1.0f;
   Interior* level = getDetailLevel(0);
   if (!level)
      return true;
   const Point3F p = toInterior(point);
   const S32 zone = level->getZoneForPoint(p);
   if (zone == 0)
      *scale = 0.0f;
   if (zone <= 0)
      return true;
   const char* falloffText = Con::getVariable("Interior::insideDistanceFalloff");
   // An unset or empty variable means 10. A value of 0 or less makes every portal count as far
   // away, so the scale stays 1.
   const F32 falloff = *falloffText ? F32(std::atof(falloffText)) : 10.0f;
   const Interior::Zone& z = level->mZones[zone];
   F32 sum = 0.0f;
   bool doors = false;
   for (U32 i = 0; i < z.portalCount; ++i)
   {
      const Interior::Portal& portal = level->mPortals[level->mZonePortalList[z.portalStart + i]];
      // Only portals with zone 0 on one side count as doors; those between two inner zones do not
      // affect the scale.
      if (portal.zoneFront != 0 && portal.zoneBack != 0)
         continue;
      doors = true;
      for (U32 f = 0; f < portal.triFanCount; ++f)
      {
         const Interior::TriFan& fan = level->mWindingIndices[portal.triFanStart + f];
         if (!fan.windingCount)
            continue;
         Point3F centre(0, 0, 0);
         for (U32 k = 0; k < fan.windingCount; ++k)
            centre += level->mPoints[level->mWindings[fan.windingStart + k]];
         centre *= 1.0f / F32(fan.windingCount);
         // Each fan adds its nearness, measured in interior units from the mean of its points.
         // With a falloff of 10, centres at distances 4 and 9 add 0.6 and 0.1, so the scale
         // becomes 0.3. Several near doors can sum past 1, hence the clamp at the end.
         const F32 s = falloff > 0.0f ? std::clamp((centre - p).len() / falloff, 0.0f, 1.0f) : 1.0f;
         sum += 1.0f - s;
      }
   }
   if (doors)
      *scale = 1.0f - std::min(std::max(sum, 0.0f), 1.0f);
   return true;
}

// --- script interface ------------------------------------------------------------------------

ConsoleMethod(InteriorInstance, setSkinBase, void, 3, 3, "(name)")
{
   if (object->isGhost())
   {
      Con::errorf("%s", kClientObjectMessage);
      return;
   }
   object->setSkinBase(argv[2]);
}

ConsoleMethod(InteriorInstance, setAlarmMode, void, 3, 3, "(\"On\" or \"Off\")")
{
   if (object->isGhost())
   {
      Con::errorf("%s", kClientObjectMessage);
      return;
   }
   // Any text other than "On", in any case, switches the alarm off.
   object->setAlarmMode(!strcasecmp(argv[2], "On"));
}

ConsoleMethod(InteriorInstance, getNumDetailLevels, S32, 2, 2, "()")
{
   return S32(object->getNumDetailLevels());
}

// Forces the level on the drawn object. A ghost is changed directly; on a server object the call
// finds the matching ghost through the local client connection, and does nothing if there is no
// such connection or ghost. Text that is not a number counts as level 0.
ConsoleMethod(InteriorInstance, setDetailLevel, void, 3, 3, "(level)")
{
   const S32 level = std::atoi(argv[2]);
   if (object->isGhost())
   {
      object->setForcedDetailLevel(level);
      return;
   }
   // The server object reaches its ghost on this process's own client.
   NetConnection* host = NetConnection::getLocalClientConnection();
   NetConnection* client = host ? host->getRemoteConnection() : nullptr;
   const S32 index = client ? host->getGhostIndex(object) : -1;
   if (index < 0)
      return;
   if (auto* ghost = dynamic_cast<InteriorInstance*>(client->resolveGhost(index)))
      ghost->setForcedDetailLevel(level);
}

namespace
{
// The last answer isPointInside worked out, returned again whenever a call cannot find a new one;
// false until the first success.
bool gLastInside = false;
}

// Casts 2000 units straight down through the client's interiors and judges by the first surface
// hit. argc counts the function's name, so 2 means one string and 4 means three numbers. A miss
// repeats the previous answer without a message, while the other failures log an error first.
ConsoleFunction(isPointInside, bool, 2, 4, "(\"x y z\" or x, y, z)")
{
   Point3F point;
   if (argc == 2)
      std::sscanf(argv[1], "%f %f %f", &point.x, &point.y, &point.z);
   else if (argc == 4)
      point.set(F32(std::atof(argv[1])), F32(std::atof(argv[2])), F32(std::atof(argv[3])));
   else
   {
      Con::errorf("cIsPointInside: invalid parameters");
      return gLastInside;
   }
   RayInfo hit;
   if (!gClientContainer.castRay(point, point - Point3F(0, 0, 2000), InteriorObjectType, &hit))
      return gLastInside;
   auto* interior = dynamic_cast<InteriorInstance*>(hit.object);
   if (!interior)
   {
      Con::errorf("cIsPointInside: invalid interior on collision");
      return gLastInside;
   }
   Interior* level = interior->getDetailLevel(0);
   // A point that starts inside solid space ends here, since castRay reports a hit without a face.
   if (hit.face < 0 || !level || U32(hit.face) >= level->mSurfaces.size())
   {
      Con::errorf("cIsPointInside: failed to find hit face on interior");
      return gLastInside;
   }
   // A surface that can be seen from outside counts as outside ground, so standing above it gives
   // false.
   gLastInside = !(level->mSurfaces[hit.face].surfaceFlags & Interior::SurfaceOutsideVisible);
   return gLastInside;
}
