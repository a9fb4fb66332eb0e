// InteriorLightMapManager: the light-map textures of interiors. Every
// prepared detail level has a record (its index is the level's light-map
// handle, Interior::mLMHandle); in it, entry 0 is the base entry with the
// textures made from the file's light maps, and every placed copy of the
// building has an entry of its own whose null slots mean "draw the base's".
// The mission lighting gives a placed copy textures of its own
// (getOwnLightMap), purges and re-creates them; the textures keep their
// bitmaps (GFXDefaultPersistentProfile) so they can be re-created, and when
// the base bitmaps are gone they are read again from the interior file.
//
// Records and entries move: removing one moves the last into its place and
// updates the moved one's handle slot. Bad handles or entry indices are
// ignored (getters answer null), never followed.
//
// Main thread only. One global instance (get()); tests may make their own.
#pragma once

#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"

#include <memory>
#include <vector>

class GBitmap;
class Interior;
class InteriorResource;

// What a placed interior offers the manager (the interior instance
// implements it).
class InteriorLightMapOwner
{
public:
   virtual ~InteriorLightMapOwner() = default;
   // The instance's interior resource, or null while it is not loaded.
   virtual InteriorResource* getLightMapResource() = 0;
   // The light maps of every detail level read afresh from the interior
   // file, one list per detail level (the caller owns them); false when the
   // file cannot be read.
   virtual bool reloadLightMaps(std::vector<std::vector<std::unique_ptr<GBitmap>>>& bitmaps) = 0;
};

class InteriorLightMapManager
{
public:
   struct InstanceEntry
   {
      InteriorLightMapOwner* instance = nullptr; // none for the base entry
      S32* handle = nullptr;                     // where the instance keeps its index
      Vector<GFXTexHandle> lightMaps;            // null where the base's is used
      Vector<GFXTexHandle> lightDirMaps;
   };
   struct InteriorRecord
   {
      Interior* interior = nullptr;
      S32* handle = nullptr; // where the interior keeps its handle
      U32 lightMapCount = 0;
      U32 baseEntry = 0;
      std::vector<std::unique_ptr<InstanceEntry>> entries; // [0] is the base
   };

   static InteriorLightMapManager& get();

   InteriorLightMapManager();
   ~InteriorLightMapManager();
   InteriorLightMapManager(const InteriorLightMapManager&) = delete;
   InteriorLightMapManager& operator=(const InteriorLightMapManager&) = delete;

   // A record for the detail level; its base textures take over the
   // interior's light maps and light-direction maps (the interior's two
   // bitmap lists are emptied). handle receives the record's index.
   void addInterior(S32& handle, U32 lightMapCount, Interior* interior);
   // Drops the record; handle becomes -1 and the last record moves in.
   void removeInterior(S32 handle);
   // An entry for a placed copy, every slot null; entry receives its index.
   void addInstance(S32 handle, S32& entry, InteriorLightMapOwner* instance);
   // Releases the entry's textures and drops it (its instance's index
   // becomes -1); the last entry moves into its place.
   void removeInstance(S32 handle, S32 entry);

   // The entry's texture, else the base entry's.
   GFXTexHandle getLightMapTexture(S32 handle, S32 entry, U32 lightMap) const;
   GFXTexHandle getLightDirTexture(S32 handle, S32 entry, U32 lightMap) const;
   // The profile flags of the texture getLightMapTexture answers (0 when none).
   U32 getLightMapFlags(S32 handle, S32 entry, U32 lightMap) const;
   // The entry's own slots (null when the index is bad).
   Vector<GFXTexHandle>* getLightMapList(S32 handle, S32 entry);
   Vector<GFXTexHandle>* getLightDirList(S32 handle, S32 entry);
   // The entry's own slot, filled first with a copy of the base texture
   // when it has none that keeps a bitmap. Null when an index is bad.
   GFXTexHandle* getOwnLightMap(S32 handle, S32 entry, U32 lightMap);
   GFXTexHandle* getOwnLightDirMap(S32 handle, S32 entry, U32 lightMap);

   void releaseInstanceTextures(S32 handle, S32 entry);
   // Every texture of every entry of every record goes; the slots stay, null.
   void purgeTextures();
   // Re-creates the record's textures from their kept bitmaps; a base
   // texture only where a later entry had nothing of its own to re-create.
   void refreshTextures(S32 handle);
   void refreshAllTextures();

   // Makes sure the base light maps have bitmaps, reading them from the
   // entry's interior file when they are gone. False for entry 0, for a
   // record without light maps, and when the file cannot be read.
   bool reloadBaseLightMaps(S32 handle, S32 entry);
   // reloadBaseLightMaps, then the entry shares the base entry's textures.
   void useBaseTextures(S32 handle, S32 entry);

   U32 getRecordCount() const { return U32(mRecords.size()); }
   const InteriorRecord* getRecord(S32 handle) const;

private:
   InstanceEntry* entryOf(S32 handle, S32 entry) const;
   GFXTexHandle textureOf(Vector<GFXTexHandle> InstanceEntry::*list, S32 handle, S32 entry,
                          U32 lightMap) const;
   GFXTexHandle* ownSlot(Vector<GFXTexHandle> InstanceEntry::*list, S32 handle, S32 entry,
                         U32 lightMap);

   std::vector<std::unique_ptr<InteriorRecord>> mRecords;
};
