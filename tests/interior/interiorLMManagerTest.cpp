// The interior light-map manager on the null device: base textures taken
// from a detail level's light maps, the base fall-back of instance entries,
// own copies, moving records and entries, refreshing from kept bitmaps and
// reloading the base light maps from the interior file.
#include "interior/interiorLMManager.h"
#include "../core/consoleCapture.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"

#include <gtest/gtest.h>

namespace
{
// A 2x2 light map whose bytes all hold the mark.
GBitmap* markedBitmap(U8 mark)
{
   GBitmap* bitmap = new GBitmap(2, 2);
   U8* bits = bitmap->getWritableBits();
   for (U32 i = 0; i < 2 * 2 * 3; ++i)
      bits[i] = mark;
   return bitmap;
}

U8 markOf(const GFXTexHandle& texture)
{
   return texture && texture->getBitmap() ? texture->getBitmap()->getBits()[0] : 0;
}

// A placed interior whose file read gives bitmaps marked from a base.
class FakeOwner : public InteriorLightMapOwner
{
public:
   InteriorResource* resource = nullptr;
   bool readable = true;
   U8 firstMark = 100;
   U32 reads = 0;

   InteriorResource* getLightMapResource() override { return resource; }
   bool reloadLightMaps(std::vector<std::vector<std::unique_ptr<GBitmap>>>& bitmaps) override
   {
      ++reads;
      if (!readable)
         return false;
      bitmaps.clear();
      U8 mark = firstMark;
      for (U32 level = 0; level < resource->getNumDetailLevels(); ++level)
      {
         bitmaps.emplace_back();
         for (U32 n = 0; n < 3; ++n)
            bitmaps.back().emplace_back(markedBitmap(mark++));
      }
      return true;
   }
};

class InteriorLightMaps : public testing::Test
{
protected:
   void SetUp() override
   {
      GFXNullDevice* device = new GFXNullDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
      // One detail level with three light maps (marks 10, 11, 12) and
      // their direction maps (20, 21, 22), owned by the resource.
      level = new Interior;
      for (U8 n = 0; n < 3; ++n)
      {
         level->mLightmaps.push_back(markedBitmap(U8(10 + n)));
         level->mLightDirMaps.push_back(markedBitmap(U8(20 + n)));
      }
      resource.mDetailLevels.push_back(level);
      manager.addInterior(level->mLMHandle, 3, level);
      owner.resource = &resource;
   }
   void TearDown() override
   {
      manager.purgeTextures();
      GFXDevice::destroyAll();
   }

   GFXTextureObject* object(S32 entry, U32 n)
   {
      return manager.getLightMapTexture(level->mLMHandle, entry, n);
   }

   InteriorLightMapManager& manager = InteriorLightMapManager::get();
   InteriorResource resource; // destroying its level drops the level's record
   Interior* level = nullptr;
   FakeOwner owner;
};
} // namespace

TEST_F(InteriorLightMaps, TheBaseEntryTakesOverTheLightMaps)
{
   EXPECT_EQ(0, level->mLMHandle);
   EXPECT_TRUE(level->mLightmaps.empty());
   EXPECT_TRUE(level->mLightDirMaps.empty());
   for (U32 n = 0; n < 3; ++n)
   {
      EXPECT_EQ(10 + n, markOf(manager.getLightMapTexture(0, 0, n))) << n;
      EXPECT_EQ(20 + n, markOf(manager.getLightDirTexture(0, 0, n))) << n;
      EXPECT_EQ(GFXDefaultPersistentProfile.getFlags(), manager.getLightMapFlags(0, 0, n));
   }
}

TEST_F(InteriorLightMaps, AnEntryDrawsTheBaseWhereItHasNoTextureOfItsOwn)
{
   S32 entry = -1;
   manager.addInstance(0, entry, &owner);
   ASSERT_EQ(1, entry);
   ASSERT_EQ(3u, manager.getLightMapList(0, entry)->size());
   for (U32 n = 0; n < 3; ++n)
      EXPECT_FALSE((*manager.getLightMapList(0, entry))[n]) << n;

   // Own copies of light map 0 and direction map 1; map 2 stays the base's.
   GFXTexHandle* own = manager.getOwnLightMap(0, entry, 0);
   ASSERT_TRUE(own && *own);
   EXPECT_NE(object(0, 0), own->get());
   EXPECT_EQ(10, markOf(*own));
   own->get()->getBitmap()->getWritableBits()[0] = 77;
   EXPECT_EQ(10, markOf(manager.getLightMapTexture(0, 0, 0)));
   EXPECT_EQ(77, markOf(manager.getLightMapTexture(0, entry, 0)));
   // Asking again keeps the own texture (it keeps a bitmap).
   EXPECT_EQ(77, markOf(*manager.getOwnLightMap(0, entry, 0)));
   GFXTexHandle* ownDir = manager.getOwnLightDirMap(0, entry, 1);
   ASSERT_TRUE(ownDir && *ownDir);
   EXPECT_NE(manager.getLightDirTexture(0, 0, 1).get(), ownDir->get());

   EXPECT_EQ(object(0, 2), object(entry, 2));
   EXPECT_EQ(manager.getLightDirTexture(0, 0, 2).get(),
             manager.getLightDirTexture(0, entry, 2).get());

   manager.releaseInstanceTextures(0, entry);
   EXPECT_EQ(object(0, 0), object(entry, 0));
   EXPECT_EQ(manager.getLightDirTexture(0, 0, 1).get(),
             manager.getLightDirTexture(0, entry, 1).get());
}

TEST_F(InteriorLightMaps, RemovingMovesTheLastIntoThePlaceAndUpdatesItsIndex)
{
   FakeOwner others[3];
   S32 entries[3];
   for (int i = 0; i < 3; ++i)
      manager.addInstance(0, entries[i], &others[i]);
   EXPECT_EQ(3, entries[2]);
   GFXTextureObject* lastOwn = manager.getOwnLightMap(0, entries[2], 1)->get();

   manager.removeInstance(0, entries[1]);
   EXPECT_EQ(-1, entries[1]);
   EXPECT_EQ(1, entries[0]);
   EXPECT_EQ(2, entries[2]);
   EXPECT_EQ(3u, manager.getRecord(0)->entries.size());
   EXPECT_EQ(&others[2], manager.getRecord(0)->entries[2]->instance);
   EXPECT_EQ(lastOwn, object(entries[2], 1));

   // Records move the same way.
   Interior second;
   second.mLightmaps.push_back(markedBitmap(50));
   Interior third;
   manager.addInterior(second.mLMHandle, 1, &second);
   manager.addInterior(third.mLMHandle, 0, &third);
   EXPECT_EQ(1, second.mLMHandle);
   EXPECT_EQ(2, third.mLMHandle);
   manager.removeInterior(second.mLMHandle);
   EXPECT_EQ(-1, second.mLMHandle);
   EXPECT_EQ(1, third.mLMHandle);
   EXPECT_EQ(&third, manager.getRecord(1)->interior);
   EXPECT_EQ(2u, manager.getRecordCount());

   // A destroyed detail level takes its record with it.
   {
      Interior fourth;
      manager.addInterior(fourth.mLMHandle, 0, &fourth);
      EXPECT_EQ(3u, manager.getRecordCount());
   }
   EXPECT_EQ(2u, manager.getRecordCount());
   manager.removeInterior(third.mLMHandle);

   // Bad indices are ignored.
   EXPECT_FALSE(manager.getLightMapTexture(7, 0, 0));
   EXPECT_FALSE(manager.getLightMapTexture(0, 9, 0));
   EXPECT_FALSE(manager.getLightMapTexture(0, 0, 3));
   EXPECT_EQ(nullptr, manager.getOwnLightMap(0, -1, 0));
   manager.removeInstance(0, 9);
   manager.removeInterior(-1);
   EXPECT_EQ(1u, manager.getRecordCount());
}

TEST_F(InteriorLightMaps, RefreshingRecreatesOwnTexturesAndTheBaseOnlyWhereNeeded)
{
   GFXTextureObject* before[3] = {object(0, 0), object(0, 1), object(0, 2)};
   manager.refreshTextures(0);
   for (U32 n = 0; n < 3; ++n)
      EXPECT_EQ(before[n], object(0, n)) << "a lone base entry is left alone";

   // The entry owns light map 1 only: it is made again, and so is base
   // light map 0 and 2 (the entry had nothing there), base map 1 is not.
   S32 entry;
   manager.addInstance(0, entry, &owner);
   GFXTextureObject* own = manager.getOwnLightMap(0, entry, 1)->get();
   GFXTextureObject* ownDir = manager.getOwnLightDirMap(0, entry, 1)->get();
   manager.refreshTextures(0);
   EXPECT_NE(own, object(entry, 1));
   EXPECT_EQ(10 + 1, markOf(manager.getLightMapTexture(0, entry, 1)));
   EXPECT_NE(ownDir, manager.getLightDirTexture(0, entry, 1).get());
   EXPECT_NE(before[0], object(0, 0));
   EXPECT_EQ(before[1], object(0, 1));
   EXPECT_NE(before[2], object(0, 2));
   EXPECT_EQ(10, markOf(manager.getLightMapTexture(0, 0, 0)));

   // After a purge nothing keeps a bitmap: refreshing makes nothing.
   manager.purgeTextures();
   manager.refreshAllTextures();
   for (S32 e : {0, entry})
      for (U32 n = 0; n < 3; ++n)
         EXPECT_FALSE(manager.getLightMapTexture(0, e, n)) << e << " " << n;
}

TEST_F(InteriorLightMaps, ReloadingTheBaseLightMaps)
{
   S32 entry;
   manager.addInstance(0, entry, &owner);
   EXPECT_FALSE(manager.reloadBaseLightMaps(0, 0)) << "entry 0";
   EXPECT_TRUE(manager.reloadBaseLightMaps(0, entry)) << "the bitmaps are there";
   EXPECT_EQ(0u, owner.reads);

   // Base map 0 lost its bitmap, map 1 its texture.
   GFXTextureObject* kept = object(0, 0);
   kept->mBitmap.reset();
   (*manager.getLightMapList(0, 0))[1] = GFXTexHandle();

   owner.readable = false;
   EXPECT_FALSE(manager.reloadBaseLightMaps(0, entry));
   owner.readable = true;
   owner.resource = nullptr;
   EXPECT_FALSE(manager.reloadBaseLightMaps(0, entry)) << "no resource loaded";
   owner.resource = &resource;
   ASSERT_TRUE(manager.reloadBaseLightMaps(0, entry));
   EXPECT_EQ(kept, object(0, 0)) << "an existing texture only gets the bitmap";
   EXPECT_EQ(100, markOf(manager.getLightMapTexture(0, 0, 0)));
   EXPECT_EQ(101, markOf(manager.getLightMapTexture(0, 0, 1)));
   EXPECT_EQ(102, markOf(manager.getLightMapTexture(0, 0, 2)))
       << "every existing one takes its new bitmap";

   // Sharing: the entry's slots become the base's textures.
   manager.getOwnLightMap(0, entry, 2);
   manager.useBaseTextures(0, entry);
   for (U32 n = 0; n < 3; ++n)
      EXPECT_EQ((*manager.getLightMapList(0, 0))[n].get(),
                (*manager.getLightMapList(0, entry))[n].get());

   Interior dark;
   manager.addInterior(dark.mLMHandle, 0, &dark);
   S32 darkEntry;
   manager.addInstance(dark.mLMHandle, darkEntry, &owner);
   EXPECT_FALSE(manager.reloadBaseLightMaps(dark.mLMHandle, darkEntry)) << "no light maps";
}
