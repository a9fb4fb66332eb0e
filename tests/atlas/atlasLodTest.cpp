// Chunk level of detail over the generated terrain: desired values, the
// morph gate of a split, requests of a root that is not resident, the
// chunks five cameras queue against the script's oracle, 10,000 vertical
// rays against the script's reading of the file, the collision leaves.
#include "atlasTerrainSupport.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/runtime/atlasClipMapBatcher.h"
#include "atlas/runtime/atlasInstanceTOC.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace
{
// A geometry TOC that logs (stub index, reason, priority) of its requests.
class RecordingGeomTOC : public AtlasResourceGeomTOC
{
public:
   struct Request
   {
      U32 index;
      S32 reason;
      F32 priority;
   };
   void requestLoad(AtlasResourceGeomStub* stub, S32 reason, F32 priority) override
   {
      requests.push_back({getStubIndex(stub), reason, priority});
      AtlasResourceGeomTOC::requestLoad(stub, reason, priority);
   }
   void cancelLoad(AtlasResourceGeomStub* stub, S32 reason) override
   {
      cancels.push_back({getStubIndex(stub), reason, 0.0f});
      AtlasResourceGeomTOC::cancelLoad(stub, reason);
   }
   std::vector<Request> requests, cancels;
};

// A camera at the position looking along forward (its y axis), its x axis
// level with the ground (or along x when it looks straight down).
MatrixF cameraMatrix(const Point3F& position, const Point3F& forward)
{
   Point3F y = forward;
   y.normalize();
   Point3F x = mCross(y, Point3F(0, 0, 1));
   if (x.lenSquared() < 1e-6f)
      x.set(1, 0, 0);
   x.normalize();
   const Point3F z = mCross(x, y);
   MatrixF m;
   const Point3F axes[3] = {x, y, z};
   for (U32 column = 0; column < 3; ++column)
      for (U32 row = 0; row < 3; ++row)
         m.m[row * 4 + column] = axes[column][row];
   m.setPosition(position);
   return m;
}

class AtlasLodTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mFile.open(atlasTerrainPath("unique.atlas").c_str()));
      mGeom = mFile.findTOC<AtlasResourceGeomTOC>();
      ASSERT_NE(nullptr, mGeom);
      ASSERT_EQ(3, mGeom->mTreeDepth);
   }
   // Every chunk resident, held by a requester of its own so that the
   // walks' cancels do not unload them.
   void loadAll()
   {
      for (U32 i = 0; i < mGeom->getStubCount(); ++i)
      {
         ASSERT_TRUE(mGeom->immediateLoad(mGeom->getStub(i), 4));
         mGeom->getStub(i)->setRequester(&mPin, 1.0f, 4);
      }
   }
   int mPin = 0;
   AtlasFile mFile;
   AtlasResourceGeomTOC* mGeom = nullptr;
};

TEST_F(AtlasLodTest, TheDesiredValueFallsOneLevelPer50UnitsAndIsHighestInsideABox)
{
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   toc.getCuller().setup(cameraMatrix(Point3F(10, 10, 30), Point3F(0, 1, 0)), -1, 1, -1, 1, 1, 2000, false);
   const Box3F box(0, 0, 0, 20, 20, 40);
   EXPECT_EQ(3 * 256 - 1, toc.computeLod(box));
   struct Case
   {
      F32 x;
      S32 lod;
   } cases[] = {{70, 3 * 256 - 256 - 1}, {45, 767 - 128}, {160, 767 - 716}, {210, 0}};
   for (const Case& c : cases)
   {
      toc.getCuller().setup(cameraMatrix(Point3F(c.x, 10, 30), Point3F(0, 1, 0)), -1, 1, -1, 1, 1, 2000, false);
      EXPECT_EQ(c.lod, toc.computeLod(box)) << c.x;
   }
}

TEST_F(AtlasLodTest, AReadyChunkWithMorph035IsRefusedThreeTimesThenSplits)
{
   loadAll();
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   AtlasInstanceGeomStub* root = toc.getStub(0u);
   root->mMorph = 0.35f;
   const F32 after[3] = {0.25f, 0.15f, 0.05f};
   for (F32 want : after)
   {
      EXPECT_FALSE(toc.canSplit(root));
      EXPECT_NEAR(want, root->mMorph, 1e-6f);
   }
   EXPECT_TRUE(toc.canSplit(root));
   // A chunk whose children are not all resident is refused and asks for
   // them (reason 5, priority 1); its morph stays.
   delete mGeom->getStub(1, 1, 1)->mChunk;
   mGeom->getStub(1, 1, 1)->mChunk = nullptr;
   AtlasInstanceGeomTOC other;
   other.initialize(mGeom);
   other.getStub(0u)->mMorph = 0.35f;
   EXPECT_FALSE(other.canSplit(other.getStub(0u)));
   EXPECT_FLOAT_EQ(0.35f, other.getStub(0u)->mMorph);
}

TEST(AtlasLod, ARootThatIsNotResidentIsRequestedWithPriority1AndReason4AndNothingIsDrawn)
{
   RecordingGeomTOC resource;
   resource.initEmpty(2);
   for (U32 i = 0; i < resource.getStubCount(); ++i)
      resource.getStub(i)->mBounds = Box3F(0, 0, 0, 100, 100, 10);
   AtlasInstanceGeomTOC toc;
   toc.initialize(&resource);
   toc.getCuller().setup(cameraMatrix(Point3F(50, -500, 5), Point3F(0, 1, 0)), -1, 1, -1, 1, 1, 2000, false);
   toc.clearSplitFlags();
   toc.updateLod();
   ASSERT_FALSE(resource.requests.empty());
   EXPECT_EQ(0u, resource.requests[0].index);
   EXPECT_EQ(AtlasRequestReason::OwnData, resource.requests[0].reason);
   EXPECT_EQ(1.0f, resource.requests[0].priority);
   AtlasClipMapBatcher batcher;
   batcher.init(nullptr, nullptr, nullptr);
   toc.queueVisibleChunks(batcher);
   EXPECT_TRUE(batcher.getUntexturedList().empty());
}

TEST_F(AtlasLodTest, FiveCamerasQueueTheChunksTheOracleComputes)
{
   loadAll();
   struct Camera
   {
      Point3F position, forward;
   } cameras[] = {
       {{128, 128, 300}, {0, 0, -1}},   // high above the centre, straight down
       {{30, 30, 35}, {1, 1, -0.3f}},   // low over a corner, looking in
       {{128, -40, 60}, {0, 1, -0.4f}}, // outside the edge, looking across
       {{200, 60, 30}, {0, 0, -1}},     // low, straight down
       {{250, 250, 90}, {-1, -0.7f, -0.6f}}, // far corner, looking back
   };
   std::string input;
   std::vector<std::set<std::string>> queued;
   for (const Camera& c : cameras)
   {
      const MatrixF m = cameraMatrix(c.position, c.forward);
      AtlasInstanceGeomTOC toc;
      toc.initialize(mGeom);
      toc.getCuller().setup(m, -0.5f, 0.5f, -0.375f, 0.375f, 0.5f, 1500.0f, false);
      toc.clearSplitFlags();
      toc.updateLod();
      AtlasClipMapBatcher batcher;
      batcher.init(nullptr, nullptr, nullptr);
      toc.queueVisibleChunks(batcher);
      std::set<std::string> names;
      for (const auto* record : batcher.getUntexturedList())
         for (U32 i = 0; i < mGeom->getStubCount(); ++i)
            if (mGeom->getStub(i)->mChunk == record->chunk)
            {
               const AtlasInstanceGeomStub* s = toc.getStub(i);
               names.insert(std::to_string(s->mLevel) + "," + std::to_string(s->mX) + "," + std::to_string(s->mY));
            }
      EXPECT_FALSE(names.empty()) << "camera " << queued.size();
      queued.push_back(names);
      char line[512];
      std::snprintf(line, sizeof(line), "%.9g %.9g %.9g", c.position.x, c.position.y, c.position.z);
      input += line;
      for (U32 i = 0; i < 16; ++i)
      {
         std::snprintf(line, sizeof(line), " %.9g", m.m[i]);
         input += line;
      }
      input += " -0.5 0.5 -0.375 0.375 0.5 1500\n";
   }
   const auto oracle = atlasTerrainReading("lod", "unique.atlas", input);
   ASSERT_EQ(5u, oracle.size());
   U32 leafCameras = 0;
   for (U32 i = 0; i < 5; ++i)
   {
      std::set<std::string> want;
      std::istringstream words(oracle[i]);
      for (std::string w; words >> w;)
         want.insert(w);
      EXPECT_EQ(want, queued[i]) << "camera " << i;
      for (const std::string& name : queued[i])
         leafCameras += name[0] == '2';
   }
   // The cameras see more than the root: some leaves are drawn.
   EXPECT_GT(leafCameras, 0u);
}

TEST_F(AtlasLodTest, TenThousandVerticalRaysLandOnTheFilesSurface)
{
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   {
      ConsoleCapture capture;
      toc.loadCollisionLeafChunks();
      EXPECT_EQ((std::vector<std::string>{
                    "AtlasInstanceGeomTOC::loadCollisionLeafChunks - Loading leaf collision chunks...",
                    "AtlasInstanceGeomTOC::loadCollisionLeafChunks - DONE."}),
                capture.at(Con::Normal));
   }
   std::mt19937 random(66);
   std::uniform_real_distribution<F32> along(0.0f, 256.0f);
   std::vector<Point2F> points(10000);
   std::string input;
   char line[64];
   for (Point2F& p : points)
   {
      p.set(along(random), along(random));
      std::snprintf(line, sizeof(line), "%.9g %.9g\n", p.x, p.y);
      input += line;
   }
   const auto heights = atlasTerrainReading("heights", "unique.atlas", input);
   ASSERT_EQ(points.size(), heights.size());
   U32 wrong = 0, misses = 0;
   for (size_t i = 0; i < points.size(); ++i)
   {
      RayInfo info;
      const Point3F start(points[i].x, points[i].y, 100.0f), end(points[i].x, points[i].y, -100.0f);
      if (!toc.castRay(start, end, &info))
      {
         ++misses;
         continue;
      }
      const F32 z = 100.0f - 200.0f * info.t;
      if (std::fabs(z - std::stof(heights[i])) > 0.01f)
         ++wrong;
   }
   EXPECT_EQ(0u, misses);
   EXPECT_EQ(0u, wrong);
}

TEST_F(AtlasLodTest, DebugLevel2HitsALeafBoxBeforeTheSurface)
{
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   {
      ConsoleCapture quiet;
      toc.loadCollisionLeafChunks();
   }
   RayInfo info;
   ASSERT_TRUE(toc.castRay(Point3F(100, 100, 100), Point3F(100, 100, -100), &info));
   const F32 surface = info.t;
   Con::setVariable("$AtlasInstance2::rayCollisionDebugLevel", "2");
   RayInfo boxed;
   ASSERT_TRUE(toc.castRay(Point3F(100, 100, 100), Point3F(100, 100, -100), &boxed));
   Con::setVariable("$AtlasInstance2::rayCollisionDebugLevel", "0");
   const Box3F& leaf = toc.getStub(2, 1, 1)->mBounds;
   EXPECT_FLOAT_EQ((100.0f - leaf.maxExtents.z) / 200.0f, boxed.t);
   EXPECT_LT(boxed.t, surface);
   EXPECT_FLOAT_EQ(1.0f, boxed.normal.z);
}

TEST(AtlasLod, CollisionLeavesLoadedElsewhereAreNotReadAgainAndStayThroughCancelAll)
{
   TempDir folder;
   // Reuse the generated terrain through a recording TOC over a copy.
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasTerrainPath("unique.atlas").c_str()));
   AtlasResourceGeomTOC* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(nullptr, geom);
   // Another table already has leaf (2, 0, 0).
   ASSERT_TRUE(geom->immediateLoad(geom->getStub(2, 0, 0), 4));
   AtlasResourceGeomStub* already = geom->getStub(2, 0, 0);
   const AtlasGeomChunk* loadedElsewhere = already->mChunk;
   auto toc = std::make_unique<AtlasInstanceGeomTOC>();
   toc->initialize(geom);
   {
      ConsoleCapture quiet;
      toc->loadCollisionLeafChunks();
   }
   EXPECT_TRUE(toc->isCollisionMode());
   // Not read again, but wanted by this table too: it stays while this
   // table lives, whatever the other does.
   EXPECT_EQ(loadedElsewhere, already->mChunk);
   EXPECT_EQ(1u, already->getRequesterCount());
   EXPECT_EQ(1u, geom->getStub(2, 3, 3)->getRequesterCount());
   for (S32 x = 0; x < 4; ++x)
      for (S32 y = 0; y < 4; ++y)
         EXPECT_NE(nullptr, geom->getStub(2, x, y)->mChunk);
   toc->cancelAllLoads(AtlasRequestReason::Destructor);
   for (S32 x = 0; x < 4; ++x)
      for (S32 y = 0; y < 4; ++y)
         EXPECT_NE(nullptr, geom->getStub(2, x, y)->mChunk);
   {
      // A second call is refused.
      ConsoleCapture capture;
      toc->loadCollisionLeafChunks();
      EXPECT_EQ(1u, capture.at(Con::Error).size());
   }
   // The table's end takes its requests off the leaves: with no other
   // table wanting them they go.
   toc.reset();
   for (S32 x = 0; x < 4; ++x)
      for (S32 y = 0; y < 4; ++y)
      {
         EXPECT_EQ(0u, geom->getStub(2, x, y)->getRequesterCount());
         EXPECT_EQ(nullptr, geom->getStub(2, x, y)->mChunk);
      }
}

TEST_F(AtlasLodTest, RaysSkipLeavesWithoutAResidentChunk)
{
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   RayInfo info;
   EXPECT_FALSE(toc.castRay(Point3F(100, 100, 100), Point3F(100, 100, -100), &info));
   ASSERT_TRUE(mGeom->immediateLoad(mGeom->getStub(2, 1, 1), 4));
   EXPECT_TRUE(toc.castRay(Point3F(100, 100, 100), Point3F(100, 100, -100), &info));
   EXPECT_FALSE(toc.castRay(Point3F(10, 10, 100), Point3F(10, 10, -100), &info));
}
} // namespace

namespace
{
// A flight over the terrain with the file's threads running, as a client
// draws it: each frame the chunks that arrived are installed, the ray
// under the camera is cast and the level of detail updated. Every frame's
// queued chunks are resident and unsplit. What the walks ask for comes in
// through the file's threads whenever they get to it; every tenth frame
// also waits until all of it has arrived, so that the walks see the finer
// chunks however slow the threads are.
TEST_F(AtlasLodTest, AFlightWithTheFilesThreadsRunningKeepsEveryWalkSound)
{
   mFile.startLoaderThreads();
   AtlasInstanceGeomTOC toc;
   toc.initialize(mGeom);
   {
      ConsoleCapture quiet;
      toc.loadCollisionLeafChunks();
   }
   const auto allArrived = [&] {
      for (U32 i = 0; i < mGeom->getStubCount(); ++i)
         if (mGeom->getStub(i)->mState == AtlasStubRequested ||
             mGeom->getStub(i)->mState == AtlasStubLoading)
            return false;
      return true;
   };
   U32 queuedFrames = 0, leafFrames = 0;
   for (U32 i = 0; i < 300; ++i)
   {
      const F32 along = F32(i) / 300.0f;
      const F32 x = 16.0f + 224.0f * (along < 0.5f ? 2.0f * along : 2.0f - 2.0f * along);
      const Point3F eye(x, 40.0f + 180.0f * along, 70.0f);
      mFile.sync();
      toc.getCuller().setup(cameraMatrix(eye, Point3F(along < 0.5f ? 1.0f : -1.0f, 0.5f, -0.6f)), -0.1f, 0.1f,
                            -0.075f, 0.075f, 0.1f, 1000.0f, false);
      RayInfo info;
      Point2F st;
      const Box3F& box = toc.getStub(0u)->mBounds;
      const Point3F from = box.getClosestPoint(eye);
      EXPECT_TRUE(toc.castRay(from, from - Point3F(0, 0, 60), &info, &st)) << i;
      toc.clearSplitFlags();
      toc.updateLod();
      AtlasClipMapBatcher batcher;
      batcher.init(nullptr, nullptr, nullptr);
      toc.queueVisibleChunks(batcher);
      queuedFrames += !batcher.getUntexturedList().empty();
      bool leaf = false;
      for (const auto* record : batcher.getUntexturedList())
      {
         U32 stub = 0;
         while (stub < mGeom->getStubCount() && mGeom->getStub(stub)->mChunk != record->chunk)
            ++stub;
         ASSERT_LT(stub, mGeom->getStubCount())
             << "frame " << i << " queued a chunk that is not resident";
         EXPECT_EQ(0, toc.getStub(stub)->mSplit) << "frame " << i << " queued a split chunk";
         leaf = leaf || toc.getStub(stub)->mLevel == 2;
      }
      leafFrames += leaf;
      if (i % 10 == 0)
         ASSERT_TRUE(syncUntil(mFile, allArrived))
             << "frame " << i << ": the chunks asked for never arrived";
   }
   // The root arrives after the first frame; from then on every frame draws.
   EXPECT_EQ(299u, queuedFrames);
   EXPECT_GT(leafFrames, 0u);
}
} // namespace
