// The chunk terrain's level of detail on scripted cameras: one terrain
// object over a generated depth-3 chunk file (32 units square) drawn on the
// recording device, its chunks loaded on the main thread. Without a sky the
// view reaches 1000 units. A drawn chunk
// shows as its centre written to vertex register 45.
#include "../core/consoleCapture.h"
#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasInstance.h"
#include "atlas/old/atlasResourceInfo.h"
#include "chunkLoaderTestSupport.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "lookingDownSupport.h"

#include <gtest/gtest.h>

namespace
{
class AtlasChunkLod : public testing::Test
{
protected:
   void SetUp() override
   {
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", true);
      Con::setBoolVariable("$AtlasInstance::lockCamera", false);
      ASSERT_TRUE(root.written());
      resource = root.load();
      ASSERT_NE(nullptr, resource);
      ASSERT_EQ(3, resource->mTreeDepth);
      ASSERT_FLOAT_EQ(8.0f, resource->mLeafChunkSize);
      ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
      resource->addInstance();
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->init(GFXVideoMode());
      terrain = std::make_unique<AtlasInstance>();
      terrain->attachResource(resource);
   }
   void TearDown() override
   {
      terrain.reset();
      resource->removeInstance(); // unloads every chunk while the device lives
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
      Con::setBoolVariable("$AtlasInstance::lockCamera", false);
      GFXDevice::destroyAll();
   }

   AtlasResourceEntry* chunk(S32 level, S32 x, S32 y)
   {
      return resource->getEntry(AtlasTOC::nodeIndex(level, y, x));
   }
   AtlasInstanceEntry* entryOf(const AtlasResourceEntry* entry)
   {
      return terrain->getEntry(U32(entry - resource->getEntryAt(0)));
   }

   // Heights over the terrain's highest point (the field reaches ~250).
   F32 above(F32 height) const { return resource->getRoot()->mBox.maxExtents.z + height; }

   // One frame from a camera at eye looking straight down (x right, y up
   // the screen); the centres (x, y, half extent) of the chunks drawn and,
   // for each, the tile placement (register 44) in effect, (0, 0, 0) for
   // none.
   std::vector<Point3F> frameFrom(const Point3F& eye, std::vector<Point3F>* tiles = nullptr)
   {
      device->clearLog();
      renderLookingDown(device, terrain.get(), eye);
      std::vector<Point3F> drawn;
      Point3F tile(0, 0, 0);
      for (const GFXRecord& record : device->recordsOf(GFXRecord::ShaderConstant))
      {
         const Point3F value(record.values[0], record.values[1], record.values[2]);
         if (record.a == 0 && record.b == 44)
            tile = value;
         if (record.a == 0 && record.b == 45)
         {
            drawn.push_back(value);
            if (tiles)
               tiles->push_back(tile);
         }
      }
      return drawn;
   }

   ChunkLoaderRoot root;
   AtlasResource* resource = nullptr;
   GFXRecordingDevice* device = nullptr;
   std::unique_ptr<AtlasInstance> terrain;
};

TEST_F(AtlasChunkLod, FromAfarOnlyTheRootDrawsAndItsChildrenAreWarmedByDistance)
{
   // Root lod = (3 - floor(log2(distance / 100))) * 256 - 1, kept in 0..255.
   struct Case
   {
      F32 height;
      U16 rootLod;
      F32 childPriority;
   } cases[] = {{900.0f, 0x0000, 0.5f}, {500.0f, 0x00FF, 1.0f}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.height);
      terrain = std::make_unique<AtlasInstance>();
      terrain->attachResource(resource);
      terrain->warmUpRoot(1.0f);
      resource->precache();
      ASSERT_TRUE(resource->getRoot()->isResident(AtlasChunkGeometry));
      for (S32 frame = 0; frame < 3; ++frame)
      {
         const std::vector<Point3F> drawn = frameFrom(Point3F(16, 16, above(c.height)));
         ASSERT_EQ(1u, drawn.size());
         EXPECT_EQ(Point3F(16, 16, 16), drawn[0]);
      }
      AtlasInstanceEntry* top = terrain->getRootEntry();
      EXPECT_EQ(c.rootLod, top->mLod);
      EXPECT_FALSE(top->isSplit());
      for (AtlasInstanceEntry* child : top->mChildren)
      {
         EXPECT_TRUE(child->mGeometryHeld);
         EXPECT_FLOAT_EQ(c.childPriority,
                         child->mResourceEntry->getMaxPriority(AtlasChunkGeometry));
         // Grandchildren are not wanted yet.
         for (AtlasInstanceEntry* grandchild : child->mChildren)
            EXPECT_FALSE(grandchild->mGeometryHeld);
      }
      terrain->releaseChunks();
      for (AtlasInstanceEntry* child : top->mChildren)
         EXPECT_EQ(0u, child->mResourceEntry->countRequesters());
   }
}

TEST_F(AtlasChunkLod, AChunkWithAbsentChildrenRequestsAllFourAndDoesNotSplit)
{
   terrain->warmUpRoot(1.0f);
   resource->precache();
   // The frame's service runs before the selection: what it asks for
   // arrives a frame later at the soonest.
   const std::vector<Point3F> drawn = frameFrom(Point3F(4, 4, above(30)));
   EXPECT_EQ(std::vector<Point3F>{Point3F(16, 16, 16)}, drawn);
   AtlasInstanceEntry* top = terrain->getRootEntry();
   EXPECT_FALSE(top->isSplit());
   for (AtlasInstanceEntry* child : top->mChildren)
   {
      EXPECT_FALSE(child->mResourceEntry->isResident(AtlasChunkGeometry));
      EXPECT_TRUE(child->mGeometryHeld);
      EXPECT_EQ(1u, child->mResourceEntry->mRefCount[AtlasChunkGeometry]);
      EXPECT_FLOAT_EQ(1.0f, child->mResourceEntry->getMaxPriority(AtlasChunkGeometry));
      EXPECT_TRUE(resource->isPending(child->mResourceEntry, AtlasChunkGeometry));
   }
}

TEST_F(AtlasChunkLod, TheMorphFallsAtMostAFrameStepAndRisesAtOnce)
{
   terrain->warmUpRoot(1.0f);
   resource->precache();
   // Root lod 0x00FF: the root wants its own fine shape but no split yet.
   AtlasInstanceEntry* top = terrain->getRootEntry();
   for (S32 frame = 0; frame < 25; ++frame)
   {
      frameFrom(Point3F(16, 16, above(500)));
      EXPECT_NEAR(std::max(1.0f - 0.05f * F32(frame + 1), 0.0f), top->mMorph, 1e-5f) << frame;
   }
   EXPECT_FALSE(top->isSplit());
   frameFrom(Point3F(16, 16, above(900)));
   EXPECT_FLOAT_EQ(1.0f, top->mMorph);
}

TEST_F(AtlasChunkLod, NearTheGroundChunksSplitFrontToBackAndMorphBackAtOnce)
{
   terrain->warmUpRoot(1.0f);
   resource->precache();
   // Low over the corner (0, 0): frames until the leaves there are drawn.
   std::vector<Point3F> drawn;
   for (S32 frame = 0; frame < 200; ++frame)
   {
      drawn = frameFrom(Point3F(2, 2, chunk(2, 0, 0)->mBox.maxExtents.z + 3));
      resource->precache();
      if (!drawn.empty() && drawn[0].z == 4.0f)
         break;
   }
   ASSERT_FALSE(drawn.empty());
   // Nearest first: the leaf (0, 0), then its neighbours (1, 0) and (0, 1).
   EXPECT_EQ(Point3F(4, 4, 4), drawn[0]);
   EXPECT_TRUE(terrain->getRootEntry()->isSplit());
   EXPECT_TRUE(entryOf(chunk(1, 0, 0))->isSplit());
   EXPECT_EQ(0x0200, entryOf(chunk(2, 0, 0))->mLod & 0xFF00);

   // Far away again: the root alone, its morph back at 1 in one frame.
   drawn = frameFrom(Point3F(16, 16, above(900)));
   EXPECT_EQ(std::vector<Point3F>{Point3F(16, 16, 16)}, drawn);
   EXPECT_FLOAT_EQ(1.0f, terrain->getRootEntry()->mMorph);
}

TEST_F(AtlasChunkLod, ALockedCameraFreezesTheSelection)
{
   terrain->warmUpRoot(1.0f);
   resource->precache();
   frameFrom(Point3F(16, 16, above(900)));
   EXPECT_EQ(0x0000, terrain->getRootEntry()->mLod);
   Con::evaluate("$AtlasInstance::lockCamera = 1;");
   frameFrom(Point3F(16, 16, above(500)));
   EXPECT_EQ(0x0000, terrain->getRootEntry()->mLod);
   EXPECT_FLOAT_EQ(0.5f, terrain->getRootEntry()->mChildren[0]->mResourceEntry->getMaxPriority(
                             AtlasChunkGeometry));
   Con::evaluate("$AtlasInstance::lockCamera = 0;");
   frameFrom(Point3F(16, 16, above(500)));
   EXPECT_EQ(0x00FF, terrain->getRootEntry()->mLod);
}
} // namespace

namespace
{
TEST_F(AtlasChunkLod, TilesAreWantedAboveTheTileDepthAndGivenUpWithTheGeometry)
{
   // A depth-2 tile file: the root and the four level-1 chunks have tiles.
   ASSERT_EQ(0, std::system(("python3 '" + std::string(THAUM_TOOLS) + "/makeTQT.py' quadrants '" +
                             root / "t/quadrants.tqt" + "'")
                                .c_str()));
   const char* paths[] = {"t"};
   ResourceManager->setModPaths(1, paths);
   {
      ConsoleCapture quiet;
      ASSERT_TRUE(resource->initialize("t/terrain.chu", "t/quadrants.tqt"));
   }
   ASSERT_EQ(2, terrain->getTileDepth());
   terrain->warmUpRoot(1.0f);
   resource->precache();
   const Point3F low(2, 2, chunk(2, 0, 0)->mBox.maxExtents.z + 3);
   std::vector<Point3F> drawn;
   for (S32 frame = 0; frame < 200 && (drawn.empty() || drawn[0].z != 4.0f ||
                                       !chunk(1, 0, 0)->isResident(AtlasChunkTexture));
        ++frame)
   {
      drawn = frameFrom(low);
      resource->precache();
   }
   ASSERT_TRUE(chunk(1, 0, 0)->isResident(AtlasChunkTexture));
   for (U32 i = 0; i < resource->mChunkCount; ++i)
   {
      AtlasInstanceEntry* entry = terrain->getEntry(i);
      EXPECT_EQ(entry->mResourceEntry->mLevel < 2, entry->mTextureHeld) << i;
   }
   // Every chunk draws with a tile; the leaf (0, 0), drawn first, with its
   // parent's: (-x, -y, 1/s) of the level-1 chunk (0, 0), 16 units wide.
   std::vector<Point3F> tiles;
   drawn = frameFrom(low, &tiles);
   ASSERT_EQ(Point3F(4, 4, 4), drawn[0]);
   EXPECT_EQ(Point3F(0, 0, 1.0f / 16.0f), tiles[0]);
   for (const Point3F& tile : tiles)
      EXPECT_NE(0.0f, tile.z);
   EXPECT_EQ(drawn.size(), terrain->getDrawnTextured());

   // A chunk whose geometry went gives up the tiles of its whole subtree.
   resource->getRoot()->doUnload(AtlasChunkGeometry);
   frameFrom(low);
   for (U32 i = 0; i < 5; ++i)
   {
      EXPECT_FALSE(terrain->getEntry(i)->mTextureHeld) << i;
      EXPECT_EQ(0u, terrain->getEntry(i)->mResourceEntry->mRefCount[AtlasChunkTexture]) << i;
   }
}
} // namespace

namespace
{
// A depth-5 file: chunks deep enough that a neighbour's grandparent is
// neither an ancestor nor the root.
class AtlasChunkSplitRule : public testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(root.written());
      resource = root.load();
      ASSERT_NE(nullptr, resource);
      ASSERT_EQ(5, resource->mTreeDepth);
      ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
      terrain.attachResource(resource);
      setCurrentAtlasInstance(&terrain);
      setCurrentAtlasResource(resource);
   }
   void TearDown() override
   {
      setCurrentAtlasInstance(nullptr);
      setCurrentAtlasResource(nullptr);
   }

   AtlasInstanceEntry* at(S32 level, S32 x, S32 y)
   {
      const AtlasResourceEntry* entry = resource->getEntry(AtlasTOC::nodeIndex(level, y, x));
      return terrain.getEntry(U32(entry - resource->getEntryAt(0)));
   }
   // Loads the chunks' geometry (and keeps it), all at once.
   void load(std::initializer_list<AtlasInstanceEntry*> entries)
   {
      for (AtlasInstanceEntry* entry : entries)
      {
         resource->requestGeometry(entry->mResourceEntry, nullptr, 1.0f, 0);
         entry->mResourceEntry->addRef(AtlasChunkGeometry);
      }
      ConsoleCapture quiet;
      resource->precache();
   }
   void loadChildren(AtlasInstanceEntry* entry)
   {
      load({entry->mChildren[0], entry->mChildren[1], entry->mChildren[2], entry->mChildren[3]});
   }

   ChunkLoaderRoot root{5, 6};
   AtlasResource* resource = nullptr;
   AtlasInstance terrain;
};

TEST_F(AtlasChunkSplitRule, ASplitWaitsForAncestorsTheNeighboursGrandparentAndTheMorph)
{
   // The chunk (3, 3, 0), its ancestors' and its own children resident;
   // its +x neighbour (3, 4, 0) has the grandparent (1, 1, 0), whose
   // children are not.
   AtlasInstanceEntry* chunk = at(3, 3, 0);
   load({at(0, 0, 0)});
   loadChildren(at(0, 0, 0));
   loadChildren(at(1, 0, 0));
   loadChildren(at(2, 1, 0));
   loadChildren(chunk);
   for (U32 i = 0; i < resource->mChunkCount; ++i)
      terrain.getEntry(i)->mMorph = 0.0f;
   EXPECT_FALSE(chunk->canSplit());
   AtlasInstanceEntry* grandparent = at(1, 1, 0);
   for (AtlasInstanceEntry* child : grandparent->mChildren)
   {
      EXPECT_TRUE(child->mGeometryHeld);
      EXPECT_FLOAT_EQ(1.0f, child->mResourceEntry->getMaxPriority(AtlasChunkGeometry));
   }

   // With those children there the split may go ahead, but not while the
   // chunk still shows the coarser shape: each refusal lowers it by 0.2.
   loadChildren(grandparent);
   chunk->mMorph = 0.45f;
   const F32 expected[] = {0.25f, 0.05f};
   for (F32 morph : expected)
   {
      EXPECT_FALSE(chunk->canSplit());
      EXPECT_NEAR(morph, chunk->mMorph, 1e-5f);
   }
   EXPECT_TRUE(chunk->canSplit());

   // An ancestor that cannot split holds it back too.
   at(2, 1, 0)->mChildren[3]->mResourceEntry->doUnload(AtlasChunkGeometry);
   EXPECT_FALSE(chunk->canSplit());
}
} // namespace
