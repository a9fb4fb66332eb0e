/*
 * Keeps the light map textures of interiors and of their placed instances. A record holds one
 * interior's entries: entry 0 is the base, made from the interior's own bitmaps, and later entries
 * belong to instances and start empty. Reads fall back from an empty instance slot to the base,
 * and an instance gets a copy when it asks for a slot to change. Handles and entries are plain
 * indices into vectors; removal moves the last element into the gap and corrects the moved owner's
 * index through a stored pointer. An interior must be added before its instances.
 */
#include "interior/interiorLMManager.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"

namespace
{
// A texture made from a copy of the bitmap another texture keeps (null when
// it keeps none).
GFXTexHandle copyOf(const GFXTexHandle& source)
{
   // The new texture gets a bitmap of its own, so changing it leaves the source untouched.
   GFXTexHandle made;
   if (source && source->getBitmap())
      made.setFromBitmap(new GBitmap(*source->getBitmap()), &GFXDefaultPersistentProfile, true);
   return made;
}

// Makes the texture again from the bitmap it keeps; false when it has none.
bool recreate(GFXTexHandle& texture)
{
   if (!texture || !texture->getBitmap())
      return false;
   GFXTexHandle old = texture; // keeps the bitmap alive while the new one copies it
   texture.setFromBitmap(old->getBitmap(), &GFXDefaultPersistentProfile, false);
   return true;
}
} // namespace

InteriorLightMapManager& InteriorLightMapManager::get()
{
   static InteriorLightMapManager manager;
   return manager;
}

InteriorLightMapManager::InteriorLightMapManager() = default;
InteriorLightMapManager::~InteriorLightMapManager() = default;

// A handle is an index, valid until a removal moves the record. The -1 of an unregistered
// interior, like any index out of range, gives null.
const InteriorLightMapManager::InteriorRecord* InteriorLightMapManager::getRecord(S32 handle) const
{
   return handle >= 0 && size_t(handle) < mRecords.size() ? mRecords[size_t(handle)].get()
                                                          : nullptr;
}

InteriorLightMapManager::InstanceEntry* InteriorLightMapManager::entryOf(S32 handle,
                                                                         S32 entry) const
{
   const InteriorRecord* record = getRecord(handle);
   if (!record || entry < 0 || size_t(entry) >= record->entries.size())
      return nullptr;
   return record->entries[size_t(entry)].get();
}

// The address of the caller's handle is stored, because removeInterior writes to it later; that
// variable must stay in place as long as the record exists. A missing bitmap leaves an empty
// texture in its slot, so the indices still match the interior's light map numbers.
void InteriorLightMapManager::addInterior(S32& handle, U32 lightMapCount, Interior* interior)
{
   auto record = std::make_unique<InteriorRecord>();
   record->interior = interior;
   record->handle = &handle;
   record->lightMapCount = lightMapCount;
   auto base = std::make_unique<InstanceEntry>();
   base->lightMaps.setSize(lightMapCount);
   base->lightDirMaps.setSize(lightMapCount);
   for (U32 i = 0; i < lightMapCount; ++i)
   {
      if (i < interior->mLightmaps.size() && interior->mLightmaps[i])
         base->lightMaps[i].setFromBitmap(interior->mLightmaps[i], &GFXDefaultPersistentProfile,
                                          true);
      if (i < interior->mLightDirMaps.size() && interior->mLightDirMaps[i])
         base->lightDirMaps[i].setFromBitmap(interior->mLightDirMaps[i],
                                             &GFXDefaultPersistentProfile, true);
   }
   // Bitmaps beyond the count were not handed over: they stay the interior's
   // to free, so only the handed ones leave its lists.
   const U32 handed = lightMapCount;
   // With 5 bitmaps and a count of 3, numbers 0 to 2 now belong to the textures and 3 and 4 are
   // deleted. Clearing the list keeps the interior from freeing the handed ones again.
   auto drop = [handed](Vector<GBitmap*>& list)
   {
      for (U32 i = handed; i < list.size(); ++i)
         delete list[i];
      list.clear();
   };
   drop(interior->mLightmaps);
   drop(interior->mLightDirMaps);
   record->entries.push_back(std::move(base));
   mRecords.push_back(std::move(record));
   handle = S32(mRecords.size() - 1);
}

// The handle is taken by value on purpose: the caller's variable is set to -1 on the way, while
// the index is still needed.
void InteriorLightMapManager::removeInterior(S32 handle)
{
   if (!getRecord(handle))
      return;
   InteriorRecord& record = *mRecords[size_t(handle)];
   if (record.handle)
      *record.handle = -1;
   record.entries.clear();
   if (size_t(handle) != mRecords.size() - 1)
   {
      // With records A, B and C, removing index 0 moves C there, and C's interior sees its handle
      // change from 2 to 0. The order of records is not kept.
      mRecords[size_t(handle)] = std::move(mRecords.back());
      if (mRecords[size_t(handle)]->handle)
         *mRecords[size_t(handle)]->handle = handle;
   }
   mRecords.pop_back();
}

void InteriorLightMapManager::addInstance(S32 handle, S32& entry, InteriorLightMapOwner* instance)
{
   // Cleared first, so an unknown handle leaves the instance with -1, which the lookups answer
   // with null.
   entry = -1;
   if (!getRecord(handle))
      return;
   InteriorRecord& record = *mRecords[size_t(handle)];
   auto made = std::make_unique<InstanceEntry>();
   // The instance is not owned and the address of its entry is kept, so the instance has to call
   // removeInstance before it goes away.
   made->instance = instance;
   made->handle = &entry;
   made->lightMaps.setSize(record.lightMapCount);
   made->lightDirMaps.setSize(record.lightMapCount);
   record.entries.push_back(std::move(made));
   entry = S32(record.entries.size() - 1);
}

void InteriorLightMapManager::removeInstance(S32 handle, S32 entry)
{
   InstanceEntry* removed = entryOf(handle, entry);
   if (!removed)
      return;
   InteriorRecord& record = *mRecords[size_t(handle)];
   releaseInstanceTextures(handle, entry);
   // The removed index must not be followed again, whatever moves into it.
   if (removed->handle)
      *removed->handle = -1;
   auto& entries = record.entries;
   // The last entry needs no move; moving it onto itself and correcting its index would bring back
   // the -1 just written.
   if (size_t(entry) != entries.size() - 1)
   {
      entries[size_t(entry)] = std::move(entries.back());
      if (entries[size_t(entry)]->handle)
         *entries[size_t(entry)]->handle = entry;
   }
   entries.pop_back();
}

GFXTexHandle InteriorLightMapManager::textureOf(Vector<GFXTexHandle> InstanceEntry::*list,
                                                S32 handle, S32 entry, U32 lightMap) const
{
   const InstanceEntry* own = entryOf(handle, entry);
   if (!own || lightMap >= (own->*list).size())
      return GFXTexHandle();
   if ((own->*list)[lightMap])
      return (own->*list)[lightMap];
   // An empty slot means the instance has no map of its own. Both entries were sized from the same
   // count, so the index fits the base too; the result may still be empty if the base has no
   // texture.
   return (entryOf(handle, 0)->*list)[lightMap];
}

GFXTexHandle InteriorLightMapManager::getLightMapTexture(S32 handle, S32 entry, U32 lightMap) const
{
   return textureOf(&InstanceEntry::lightMaps, handle, entry, lightMap);
}

GFXTexHandle InteriorLightMapManager::getLightDirTexture(S32 handle, S32 entry, U32 lightMap) const
{
   return textureOf(&InstanceEntry::lightDirMaps, handle, entry, lightMap);
}

U32 InteriorLightMapManager::getLightMapFlags(S32 handle, S32 entry, U32 lightMap) const
{
   const GFXTexHandle texture = getLightMapTexture(handle, entry, lightMap);
   return texture && texture->getProfile() ? texture->getProfile()->getFlags() : 0;
}

Vector<GFXTexHandle>* InteriorLightMapManager::getLightMapList(S32 handle, S32 entry)
{
   InstanceEntry* own = entryOf(handle, entry);
   return own ? &own->lightMaps : nullptr;
}

Vector<GFXTexHandle>* InteriorLightMapManager::getLightDirList(S32 handle, S32 entry)
{
   InstanceEntry* own = entryOf(handle, entry);
   return own ? &own->lightDirMaps : nullptr;
}

// Fills the slot from the base the first time it is wanted, or again once its texture has lost its
// bitmap. Null means a bad index, but a valid pointer may still lead to an empty texture when the
// base keeps no bitmap, so callers have to test both. The pointer leads into the entry's list and
// ends with the entry.
GFXTexHandle* InteriorLightMapManager::ownSlot(Vector<GFXTexHandle> InstanceEntry::*list,
                                               S32 handle, S32 entry, U32 lightMap)
{
   InstanceEntry* own = entryOf(handle, entry);
   if (!own || lightMap >= (own->*list).size())
      return nullptr;
   GFXTexHandle& slot = (own->*list)[lightMap];
   if (!slot || !slot->getBitmap())
   {
      GFXTexHandle made = copyOf((entryOf(handle, 0)->*list)[lightMap]);
      if (made)
         slot = made;
   }
   return &slot;
}

GFXTexHandle* InteriorLightMapManager::getOwnLightMap(S32 handle, S32 entry, U32 lightMap)
{
   return ownSlot(&InstanceEntry::lightMaps, handle, entry, lightMap);
}

GFXTexHandle* InteriorLightMapManager::getOwnLightDirMap(S32 handle, S32 entry, U32 lightMap)
{
   return ownSlot(&InstanceEntry::lightDirMaps, handle, entry, lightMap);
}

// Drops the textures but keeps the slots, so the entry stays valid and reads go to the base again.
void InteriorLightMapManager::releaseInstanceTextures(S32 handle, S32 entry)
{
   InstanceEntry* own = entryOf(handle, entry);
   if (!own)
      return;
   for (GFXTexHandle& texture : own->lightMaps)
      texture = GFXTexHandle();
   for (GFXTexHandle& texture : own->lightDirMaps)
      texture = GFXTexHandle();
}

// The base entries are emptied too, while records and indices stay as they are. Reads then give
// empty textures until the base is filled again, as reloadBaseLightMaps does for the light maps.
void InteriorLightMapManager::purgeTextures()
{
   for (S32 handle = 0; handle < S32(mRecords.size()); ++handle)
      for (S32 entry = 0; entry < S32(mRecords[size_t(handle)]->entries.size()); ++entry)
         releaseInstanceTextures(handle, entry);
}

void InteriorLightMapManager::refreshTextures(S32 handle)
{
   if (!getRecord(handle))
      return;
   InteriorRecord& record = *mRecords[size_t(handle)];
   // Marks the light maps for which some instance has no bitmap of its own and so relies on the
   // base. Entries are walked from last to first so that the base, at index 0, comes after all of
   // these marks are known.
   std::vector<bool> baseWanted(record.lightMapCount, false);
   for (size_t e = record.entries.size(); e-- > 0;)
   {
      InstanceEntry& entry = *record.entries[e];
      for (U32 n = entry.lightMaps.size(); n-- > 0;)
      {
         // If both instances of an interior have their own map 0 but one lacks map 1, only map 1
         // of the base is made again. Without instances the base is left alone.
         if (e == record.baseEntry && !baseWanted[n])
            continue;
         if (recreate(entry.lightMaps[n]))
            recreate(entry.lightDirMaps[n]);
         else
            baseWanted[n] = true;
      }
   }
}

void InteriorLightMapManager::refreshAllTextures()
{
   for (S32 handle = S32(mRecords.size()); handle-- > 0;)
      refreshTextures(handle);
}

// Brings back base bitmaps that were dropped, reading them through the instance's resource.
// Returns true if the base has them already or they could be read, and false for the base entry
// itself or an interior without light maps.
bool InteriorLightMapManager::reloadBaseLightMaps(S32 handle, S32 entry)
{
   InstanceEntry* own = entryOf(handle, entry);
   if (!own || entry == 0 || mRecords[size_t(handle)]->lightMapCount == 0)
      return false;
   // The first light map stands for the whole set: if it keeps its bitmap, nothing is read.
   const GFXTexHandle& first = entryOf(handle, 0)->lightMaps[0];
   if (first && first->getBitmap())
      return true;

   InteriorLightMapOwner* instance = own->instance;
   InteriorResource* resource = instance ? instance->getLightMapResource() : nullptr;
   if (!resource)
      return false;
   std::vector<std::vector<std::unique_ptr<GBitmap>>> bitmaps;
   if (!instance->reloadLightMaps(bitmaps))
      return false;

   // One read covers every detail level, so the bases of all registered levels are filled here,
   // not just the one behind this handle. Levels without a record are passed over.
   for (U32 level = 0; level < resource->getNumDetailLevels() && level < bitmaps.size(); ++level)
   {
      const Interior* detail = resource->getDetailLevel(level);
      if (!detail || !getRecord(detail->mLMHandle))
         continue;
      InteriorRecord& record = *mRecords[size_t(detail->mLMHandle)];
      Vector<GFXTexHandle>& base = record.entries[record.baseEntry]->lightMaps;
      for (U32 n = 0; n < base.size() && n < bitmaps[level].size(); ++n)
      {
         if (!bitmaps[level][n])
            continue;
         if (base[n])
            base[n]->mBitmap = std::move(bitmaps[level][n]); // uploaded at the next refresh
         else
            base[n].setFromBitmap(bitmaps[level][n].release(), &GFXDefaultPersistentProfile, true);
      }
   }
   return true;
}

void InteriorLightMapManager::useBaseTextures(S32 handle, S32 entry)
{
   InstanceEntry* own = entryOf(handle, entry);
   if (!own)
      return;
   // The reload comes first so that the handles copied below refer to filled textures; if it
   // fails, whatever the base holds is shared. The copies are handles, so the instance and the
   // base then point at the same textures.
   reloadBaseLightMaps(handle, entry);
   const InstanceEntry& base = *entryOf(handle, 0);
   own->lightMaps = base.lightMaps;
   own->lightDirMaps = base.lightDirMaps;
}
