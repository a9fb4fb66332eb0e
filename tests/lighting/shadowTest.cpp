// Shape shadows on the null device: the shadow texture cache (reuse, the
// 30-second idle limit on a clock the test drives, a wrapped tick, the
// statistics), shadow sets (one projector in single-shadow mode, idle
// projectors and sets dropped) and projectors (LOD sizes, the visible
// distance, a point light out of range).
#include "../core/consoleCapture.h"
#include "lightingTestSupport.h"

#include "../fileTestSupport.h"
#include "core/resManager.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxShader.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "lighting/objectShadows.h"
#include "lighting/shadowCache.h"
#include "lighting/shadowProjector.h"
#include "platform/platformTimer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The one clock of these tests. SetUp sets it to 100000 and installs shadowTestTick as the
// platform's tick source, so time passes only where a test adds to this variable; two calls
// without such a step happen at the same tick.
U32 gShadowTestTick = 0;
U32 shadowTestTick()
{
   return gShadowTestTick;
}

// The recording device with programs: every shader it is asked for is a
// program of its own, kept until the device goes.
class ShaderRecordingDevice : public GFXRecordingDevice
{
public:
   U32 reservedQuery() const override { return 1; } // it makes programs
   // The file names and the version are ignored, which is why the ShaderData objects of SetUp can
   // be empty. The caller gets a bare pointer; the device owns the program, so the pointer is good
   // only until the device is destroyed.
   GFXShader* createShader(const char*, const char*, F32) override
   {
      mShaders.push_back(std::make_unique<GFXShader>());
      return mShaders.back().get();
   }
   std::vector<std::unique_ptr<GFXShader>> mShaders;

   U32 drawsInto(GFXTextureObject* target) const
   {
      U32 count = 0;
      const void* current = nullptr;
      for (const GFXRecord& record : mLog)
      {
         if (record.kind == GFXRecord::RenderTarget && record.a == 0)
            current = record.object;
         count += record.kind == GFXRecord::Draw && current == target;
      }
      return count;
   }
};

// A shape ghost in the client scene with the given datablock.
class ShadowShape : public ShapeBase
{
public:
   ShadowShape() { mNetFlags |= IsGhost; }
   // shapeAt puts the shape into the scene itself, without registering it as a sim object, and
   // mShapes deletes it directly. The destructor therefore has to take it out, or the scene would
   // keep a pointer to a deleted shape.
   ~ShadowShape() override { removeFromScene(); }
};

// Adds a recording device, a clock the test drives and an empty set of shader and datablock
// objects to the lighting world. The cache, the shared depth target and the list of shadow sets
// are static and outlive a test, so TearDown has to empty what the tests filled.
class ShadowTest : public LightingWorld
{
protected:
   void SetUp() override
   {
      LightingWorld::SetUp();
      // The device is made active by its index and is freed by GFXDevice::destroyAll in TearDown.
      // The fixture's pointer is only a view of it and must not be deleted.
      mDevice = new ShaderRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      {
         ConsoleCapture quiet;
         mDevice->init(GFXVideoMode());
      }
      // Set before the clock is installed, so that the first reading is already 100000. That lies
      // well above the 30000 ms idle limit, and each test starts from the same tick whatever the
      // one before it did.
      gShadowTestTick = 100000;
      Platform::setTickCountSource(&shadowTestTick);
      // Shaders of the game's data, by name; the null device makes any.
      evalScript("new ShaderData(ShadowBuilderShader_1_1) {};"
                 "new ShaderData(ShadowShader_1_1) {};"
                 "new ShaderData(ShadowBuilderShader_2_0) {};"
                 "new ShaderData(ShadowShader_2_0) {};"
                 "new ShaderData(ShadowShaderHigh_2_0) {};"
                 "datablock ShapeBaseData(ShadowedData) { shadowEnable = true; shadowSize = 128;"
                 " shadowMaxVisibleDistance = 40; };");
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& object : mMade)
         if (object)
            object->deleteObject();
      // The shapes go before the flush, because their shadow sets hold projectors and these hold
      // atlas regions. With a region still out, its page would survive and the page count checked
      // below would not be 0.
      mShapes.clear();
      lxShadowTextureCache::flushShadowTextures();
      EXPECT_EQ(0u, lxShadowTextureCache::pageCount()) << "a region was never given back";
      // The depth target belongs to the device, so it is given up while the device still exists;
      // destroyAll follows a few lines on.
      lxShadowProjector::releaseSharedDepthTarget();
      evalScript("ShadowBuilderShader_1_1.delete(); ShadowShader_1_1.delete(); ShadowedData.delete();"
                 "ShadowBuilderShader_2_0.delete(); ShadowShader_2_0.delete();"
                 "ShadowShaderHigh_2_0.delete();");
      Platform::setTickCountSource(nullptr);
      GFXDevice::destroyAll();
      LightingWorld::TearDown();
   }
   // Returns a pointer that mShapes owns: it is good until mShapes is cleared, in TearDown at the
   // latest. The position goes into both the simulation and the render transform, so the two agree
   // from the first draw. The default datablock names no shape file, so a test that needs real
   // geometry passes its own.
   ShadowShape* shapeAt(const Point3F& position, const char* dataBlock = "ShadowedData")
   {
      auto* shape = new ShadowShape;
      shape->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
      MatrixF transform;
      transform.setPosition(position);
      shape->setTransform(transform);
      shape->setRenderTransform(transform);
      shape->addToScene();
      mShapes.emplace_back(shape);
      return shape;
   }
   // Gives a copy, a snapshot that later cache calls do not change, so the tests call it afresh
   // for each expectation. A kind the cache has no bucket for gives a default Bucket in place of a
   // null pointer.
   static lxShadowTextureCache::Bucket bucketOf(U32 width, U32 height, GFXFormat format)
   {
      const lxShadowTextureCache::Bucket* bucket =
         lxShadowTextureCache::findBucket(lxShadowTextureCache::bucketKey(width, height, format));
      return bucket ? *bucket : lxShadowTextureCache::Bucket();
   }

   std::vector<std::unique_ptr<ShadowShape>> mShapes;
   std::vector<SimObjectPtr<SimObject>> mMade;
   ShaderRecordingDevice* mDevice = nullptr;
};

// --- texture cache -----------------------------------------------------------------------------

TEST(ShadowTimerTest, IntervalRuleFiresOnceDueAndResetsWhenTheClockGoesBack)
{
   struct Row
   {
      U32 now, last, interval;
      bool fires;
      U32 lastAfter;
   };
   // The first two rows stand on either side of the limit: 5000 - 3000 is 2000 and fires, 4999 -
   // 3000 is 1999 and does not. In the last row the difference is 0xFFFFFFF0, which would be -16
   // as a signed number, so it fires only if the comparison is unsigned.
   const std::vector<Row> rows = {
      {5000, 3000, 2000, true, 5000},  // exactly due
      {4999, 3000, 2000, false, 3000}, // one short
      {100, 3000, 2000, false, 0},     // the tick wrapped: reset, not fired
      {0xFFFFFFF0u, 0, 30000, true, 0xFFFFFFF0u},
   };
   for (const Row& row : rows)
   {
      // A copy, because intervalElapsed writes the new time back through this argument. The row
      // keeps its old value for the failure messages.
      U32 last = row.last;
      EXPECT_EQ(row.fires, lxShadowTimers::intervalElapsed(row.now, last, row.interval))
         << row.now << " after " << row.last;
      EXPECT_EQ(row.lastAfter, last) << row.now << " after " << row.last;
   }
}

TEST_F(ShadowTest, AGivenBackTextureIsTakenAgainAndFreedAfterThirtyIdleSeconds)
{
   lxShadowTextureHandle first;
   lxShadowTextureCache::acquireShadowTexture(first, 32, 32, GFXFormatR8G8B8A8);
   ASSERT_TRUE(first.texture);
   GFXTextureObject* texture = first.texture;
   // Copied now, since releasing the handle empties it and the same region is expected back
   // further down.
   const RectI region = first.region;
   EXPECT_EQ(Point2I(32, 32), region.extent);
   EXPECT_EQ(1, bucketOf(32, 32, GFXFormatR8G8B8A8).allocated);

   lxShadowTextureCache::releaseShadowTexture(first);
   EXPECT_FALSE(first.texture);
   EXPECT_EQ(1u, bucketOf(32, 32, GFXFormatR8G8B8A8).cached.size());
   // 29000 ms is inside the 30 second limit, so the waiting region is handed out again: same page,
   // same place.
   gShadowTestTick += 29000;
   lxShadowTextureHandle again;
   lxShadowTextureCache::acquireShadowTexture(again, 32, 32, GFXFormatR8G8B8A8);
   EXPECT_EQ(texture, (GFXTextureObject*)again.texture);
   EXPECT_EQ(region, again.region);
   // The allocated count covers regions in use and regions waiting alike. It stays at 1 because
   // taking a cached region makes no new one.
   EXPECT_EQ(1, bucketOf(32, 32, GFXFormatR8G8B8A8).allocated);

   // Another kind is another bucket and another texture.
   lxShadowTextureHandle other;
   lxShadowTextureCache::acquireShadowTexture(other, 16, 16, GFXFormatR8G8B8A8);
   EXPECT_NE(texture, (GFXTextureObject*)other.texture);
   EXPECT_EQ(1, bucketOf(16, 16, GFXFormatR8G8B8A8).allocated);

   lxShadowTextureCache::releaseShadowTexture(again);
   // One millisecond short of the limit, counted from the release just above and not from the
   // first one: the second use started the idle time anew.
   gShadowTestTick += 29999;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(1u, bucketOf(32, 32, GFXFormatR8G8B8A8).cached.size());
   // The region has now been idle for 29999 + 2000 = 31999 ms. The step is also long enough for
   // the cleanup timer, which lets a run through only every 2000 ms, to fire again.
   gShadowTestTick += 2000;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(0u, bucketOf(32, 32, GFXFormatR8G8B8A8).cached.size());
   EXPECT_EQ(0, bucketOf(32, 32, GFXFormatR8G8B8A8).allocated);
   // The held one stays.
   EXPECT_EQ(1, bucketOf(16, 16, GFXFormatR8G8B8A8).allocated);
   // The test still holds this region; without the release TearDown would find its page alive.
   lxShadowTextureCache::releaseShadowTexture(other);
}

// Shadow textures are regions of shared atlas pages: one page per format
// and cell size (the larger side rounded up to a power of two), cells
// handed out without overlap, a new page when one is full, a page freed
// with its last region.
TEST_F(ShadowTest, ShadowTexturesShareAtlasPagesByCellWithoutOverlap)
{
   const GFXFormat format = GFXFormatR8G8B8A8;
   const U32 perPage = (lxShadowTextureCache::kPageSide / 128) * (lxShadowTextureCache::kPageSide / 128);
   // One region more than a page has cells, so the last, full[perPage], is the one that has to
   // open the second page.
   std::vector<lxShadowTextureHandle> full(perPage + 1);
   for (lxShadowTextureHandle& handle : full)
      lxShadowTextureCache::acquireShadowTexture(handle, 128, 128, format);
   EXPECT_EQ(2u, lxShadowTextureCache::pageCount());
   GFXTextureObject* firstPage = full[0].texture;
   ASSERT_TRUE(firstPage);
   EXPECT_EQ(lxShadowTextureCache::kPageSide, full[0].texture.getWidth());
   for (U32 i = 0; i < full.size(); ++i)
   {
      const RectI& region = full[i].region;
      EXPECT_EQ(i < perPage, (GFXTextureObject*)full[i].texture == firstPage) << i;
      EXPECT_EQ(Point2I(128, 128), region.extent);
      EXPECT_EQ(0, region.point.x % 128);
      EXPECT_EQ(0, region.point.y % 128);
      EXPECT_LE(region.point.x + 128, S32(lxShadowTextureCache::kPageSide));
      EXPECT_LE(region.point.y + 128, S32(lxShadowTextureCache::kPageSide));
      // Compares the region with every one handed out before it. Equal places on different pages
      // are no overlap, so the textures are compared first. intersect is called on a copy, which
      // leaves the region itself as it was for the next comparison.
      for (U32 j = 0; j < i; ++j)
      {
         RectI overlap = region;
         EXPECT_FALSE(full[j].texture == full[i].texture && overlap.intersect(full[j].region))
            << i << " overlaps " << j;
      }
   }

   // Another kind of the same cell fills the second page's next cell; a
   // smaller cell opens a page of its own, of 8 x 8 cells; a region larger
   // than a page gets a page of its side.
   struct Case
   {
      U32 width, height;
      bool onSecondPage;
      U32 pageSide;
   };
   // The cell is the larger side rounded up to a power of two. 100 x 90 gives 128 and joins the
   // half-empty second page; 64 x 64 gives 8 cells of 64, a page of 512; 5 x 4 gives cells of 8
   // and a page of 64; 2048 exceeds the usual page and gets a page of exactly its own side.
   const Case cases[] = {{100, 90, true, lxShadowTextureCache::kPageSide},
                         {64, 64, false, 512},
                         {5, 4, false, 64},
                         {2048, 2048, false, 2048}};
   std::vector<lxShadowTextureHandle> more(std::size(cases));
   for (U32 i = 0; i < std::size(cases); ++i)
   {
      const Case& row = cases[i];
      lxShadowTextureCache::acquireShadowTexture(more[i], row.width, row.height, format);
      ASSERT_TRUE(more[i].texture) << row.width;
      EXPECT_EQ(row.onSecondPage, more[i].texture == full[perPage].texture) << row.width;
      EXPECT_NE(firstPage, (GFXTextureObject*)more[i].texture) << row.width;
      // The region has the size that was asked for, not the size of its cell: 100 x 90 stays 100 x
      // 90 inside a cell of 128.
      EXPECT_EQ(Point2I(S32(row.width), S32(row.height)), more[i].region.extent);
      EXPECT_EQ(row.pageSide, more[i].texture.getWidth()) << row.width;
   }
   // Two pages of 128 cells and one each for the cells of 64, 8 and 2048; the 100 x 90 region
   // added none.
   EXPECT_EQ(5u, lxShadowTextureCache::pageCount());

   // Given back and idle for 30 seconds, the regions free their pages.
   for (lxShadowTextureHandle& handle : full)
      lxShadowTextureCache::releaseShadowTexture(handle);
   for (lxShadowTextureHandle& handle : more)
      lxShadowTextureCache::releaseShadowTexture(handle);
   EXPECT_EQ(5u, lxShadowTextureCache::pageCount()) << "given back, they wait";
   // (Twice: the cleanup timer may still hold a later test clock's time,
   // which the first call resets.)
   gShadowTestTick += 31000;
   lxShadowTextureCache::cleanupShadowTextures();
   gShadowTestTick += 2000;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(0u, lxShadowTextureCache::pageCount());
}

TEST_F(ShadowTest, AWrappedTickResetsTheTimersInsteadOfFreeingEverything)
{
   lxShadowTextureHandle handle;
   lxShadowTextureCache::acquireShadowTexture(handle, 8, 8, GFXFormatR8G8B8A8);
   // Moves the clock close to the top of its 32-bit range, so that both the timer's last run and
   // the give-back time recorded by the release below are large values, which the wrapped clock
   // then falls behind.
   gShadowTestTick = 0xFFFF0000u;
   lxShadowTextureCache::cleanupShadowTextures(); // the timer runs at this tick
   lxShadowTextureCache::releaseShadowTexture(handle);
   // The tick wraps round to a small value.
   gShadowTestTick = 50000;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(1u, bucketOf(8, 8, GFXFormatR8G8B8A8).cached.size());
   // The timer now counts from 0 and runs; the texture's give-back time
   // lies after now, so it is reset to 0 and the texture stays once more.
   gShadowTestTick = 52000;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(1u, bucketOf(8, 8, GFXFormatR8G8B8A8).cached.size());
   // The give-back time now counts as 0, so the region has been idle for 54000 ms, and 2000 ms
   // have passed since the last run. Both conditions hold and the region is freed at last.
   gShadowTestTick = 54000;
   lxShadowTextureCache::cleanupShadowTextures();
   EXPECT_EQ(0u, bucketOf(8, 8, GFXFormatR8G8B8A8).cached.size());
}

TEST_F(ShadowTest, StatisticsListTheRootBucketFirstThenEachKindAndTheTotals)
{
   lxShadowTextureHandle held, given;
   // A 16 x 8 region at four bytes a pixel takes 512 bytes. Two are allocated, 1024 bytes, and the
   // one given back is the cached 512 bytes in the line expected below.
   lxShadowTextureCache::acquireShadowTexture(held, 16, 8, GFXFormatR8G8B8A8);
   lxShadowTextureCache::acquireShadowTexture(given, 16, 8, GFXFormatR8G8B8A8);
   lxShadowTextureCache::releaseShadowTexture(given);
   ConsoleCapture capture;
   lxShadowTextureCache::printStats();
   const std::vector<std::string> lines = capture.warnings();
   // An assertion and not an expectation, because the lines are then read by index from both ends.
   ASSERT_GE(lines.size(), 9u);
   EXPECT_EQ("", lines[0]);
   EXPECT_EQ("-------------------------------------", lines[1]);
   EXPECT_EQ("Lighting System - Texture Cache Stats", lines[2]);
   EXPECT_EQ(" 0x0 - alloc: 0, cached: 0, alloc size: 0, cached size: 0", lines[3]);
   const std::string line = " 16x8 - alloc: 2, cached: 1, alloc size: 1024, cached size: 512";
   // Searched for anywhere after the root bucket's line, since the order in which the other kinds
   // are listed is not part of what is tested.
   EXPECT_NE(lines.end(), std::find(lines.begin() + 4, lines.end(), line));
   EXPECT_EQ("-------------------------------------", lines[lines.size() - 2]);
   EXPECT_EQ(0u, lines[lines.size() - 3].find(" Total - alloc: "));
   lxShadowTextureCache::releaseShadowTexture(held);
}

// --- shadow sets -------------------------------------------------------------------------------

TEST_F(ShadowTest, SingleShadowModeKeepsOneProjectorForTheShapesOwnLight)
{
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.direction = Point3F(0, 0.6f, -0.8f);
   SceneLight lamp = pointLight(Point3F(1, 0, 2), 10.0f, ColorF(1, 1, 1, 1));
   manager().registerLight(&sun, nullptr, true);
   manager().registerLight(&lamp, nullptr, true);
   manager().setupLights(shape);
   // Both lights must have been chosen for the shape. With a single light the two modes would both
   // end with one projector and the count below would prove nothing.
   ASSERT_GE(manager().getBestLights().size(), 2u);

   ObjectShadows& shadows = shape->getShadows();
   LightManager::prefs().multipleDynamicShadows = true;
   shadows.render(shape, shape->getShapeInstance(), 5.0f);
   EXPECT_TRUE(shadows.getProjector(&sun));
   EXPECT_TRUE(shadows.getProjector(&lamp));
   // Drops the projectors of the sun and the lamp, so that the count after the loop comes from the
   // single-shadow mode alone.
   shadows.clear();

   LightManager::prefs().multipleDynamicShadows = false;
   // Drawn three times, because a projector made anew each frame would show only as a growing
   // count.
   for (int frame = 0; frame < 3; ++frame)
      shadows.render(shape, shape->getShapeInstance(), 5.0f);
   EXPECT_EQ(1u, shadows.getProjectorCount());
   // In this mode the projector is filed under the set's own light, not under the sun or the lamp
   // it stands for.
   EXPECT_TRUE(shadows.getProjector(&shadows.getOwnLight()));
   EXPECT_TRUE(shadows.isActive());
   manager().clearBestLights();
   // The lights are local variables and the manager was given their addresses, so they have to be
   // unregistered before the test returns.
   manager().unregisterAllLights();
}

// Sets and projectors go after 3 s without a draw, but the check itself runs at most every 2 s.
// Measured from the first draw, cleanup is called at 2.5 s (runs, nothing is old enough), 3.5 s
// (too soon after the last run) and 4.5 s (runs and drops).
TEST_F(ShadowTest, IdleProjectorsAndSetsAreDroppedAfterThreeSeconds)
{
   ShadowShape* drawn = shapeAt(Point3F(0, 0, 0));
   ShadowShape* hidden = shapeAt(Point3F(20, 0, 0));
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.direction = Point3F(0, 0, -1);
   SceneLight other = sun;
   LightManager::prefs().multipleDynamicShadows = true;
   manager().registerLight(&sun, nullptr, true);
   manager().registerLight(&other, nullptr, true);
   ObjectShadows::cleanupShadowSets(); // the timer runs at the start tick
   // The list of active sets is shared by the whole process, so the test counts from what is
   // already there.
   const U32 before = ObjectShadows::getActiveSetCount();
   // setupLights leaves the chosen lights in the manager, where render finds them. They are
   // cleared after each shape so that the next does not draw with the lights of the one before.
   for (ShadowShape* shape : {drawn, hidden})
   {
      manager().setupLights(shape);
      shape->getShadows().render(shape, shape->getShapeInstance(), 5.0f);
      manager().clearBestLights();
   }
   EXPECT_EQ(before + 2, ObjectShadows::getActiveSetCount());
   ASSERT_TRUE(drawn->getShadows().getProjector(&sun));
   ASSERT_TRUE(drawn->getShadows().getProjector(&other));

   // 2.5 s later only the drawn shape draws again, with one light.
   gShadowTestTick += 2500;
   // A light that casts no shadow is passed over by the next render. Its projector therefore keeps
   // its old draw time while the sun's is renewed.
   other.castsShadows = false;
   manager().setupLights(drawn);
   drawn->getShadows().render(drawn, drawn->getShapeInstance(), 5.0f);
   manager().clearBestLights();
   ObjectShadows::cleanupShadowSets();
   EXPECT_TRUE(drawn->getShadows().getProjector(&other)) << "idle for 2.5 s only";

   gShadowTestTick += 1000;
   // The hidden set has been idle for 3.5 s, over its limit, yet it stays: only 1 s has passed
   // since the last run, so the call does nothing.
   ObjectShadows::cleanupShadowSets(); // under 2 s since the last run
   EXPECT_TRUE(hidden->getShadows().isActive());
   gShadowTestTick += 1000;
   // 2 s after the last run the check happens. The hidden set and the projector of the second
   // light have been idle for 4.5 s and go; the sun's projector was used 2 s ago and stays, and
   // with it the drawn set.
   ObjectShadows::cleanupShadowSets();
   EXPECT_FALSE(hidden->getShadows().isActive());
   EXPECT_EQ(0u, hidden->getShadows().getProjectorCount());
   EXPECT_TRUE(drawn->getShadows().isActive());
   EXPECT_TRUE(drawn->getShadows().getProjector(&sun));
   EXPECT_FALSE(drawn->getShadows().getProjector(&other));
   EXPECT_EQ(before + 1, ObjectShadows::getActiveSetCount());
   manager().unregisterAllLights();
}

// The shadow bin draws every shadow texture before any receivers: the
// frame's target is left once for all the shadows, not once a shape. A set
// the bin did not prepare (drawn on its own) still draws both halves.
TEST_F(ShadowTest, TheShadowBinDrawsEveryShadowTextureBeforeAnyReceivers)
{
   TempDir root;
   std::filesystem::create_directories(root.path() + "/common/shapes");
   std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/game/shapeBasePlain.dts",
                              root.path() + "/common/shapes/shapeBasePlain.dts");
   // Declared after root, so it is destroyed first and the process has left the directory before
   // root goes.
   WorkingDirectory cwd(root.path());
   TSShape::initStatics();
   ResManager::create();
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* mods[] = {"common"};
   ResourceManager->setModPaths(1, mods);
   // Inherits the shadow settings and adds real geometry, so that the log holds draws whose order
   // can be checked.
   evalScript("datablock ShapeBaseData(DrawnShadowData : ShadowedData) {"
              " shapeFile = \"common/shapes/shapeBasePlain.dts\"; shadowCanMove = true; };");
   // Lies one unit below the shapes and gives the shadows something to fall on; without polygons
   // to receive them no draw would reach the frame.
   FlatGround ground(60.0f, -1.0f);
   ground.addToScene();
   std::vector<ShadowShape*> shapes;
   ConsoleCapture quiet; // the fixture's shape has no textures
   for (F32 x : {0.0f, 10.0f, 20.0f})
   {
      shapes.push_back(shapeAt(Point3F(x, 0, 0), "DrawnShadowData"));
      ASSERT_TRUE(shapes.back()->getShapeInstance());
      shapes.back()->getShapeInstance()->setCurrentDetail(0);
   }
   SceneLight sun;
   sun.type = SceneLight::Vector;
   sun.direction = Point3F(0, 0.6f, -0.8f);
   LightManager::prefs().multipleDynamicShadows = true;
   manager().registerLight(&sun, nullptr, true);

   MatrixF camera;
   camera.setPosition(Point3F(10, -5, 5));
   SceneState state(nullptr, 1, -1, 1, -1, 1, 0.1, 1000, RectI(0, 0, 64, 64),
                    camera.getPosition(), camera, 0.0f, 1000.0f, ColorF(0, 0, 0, 1), 0, nullptr,
                    1.0f);
   // Sized once, because the bin is given the addresses of the elements. The vector must not grow
   // while the bin is in use.
   std::vector<RenderInst> insts(shapes.size());
   RenderObjectMgr bin;
   for (size_t i = 0; i < shapes.size(); ++i)
   {
      insts[i].type = RenderInst::Shadow;
      insts[i].obj = shapes[i];
      insts[i].state = &state;
      bin.addElement(&insts[i]);
   }
   const auto projectorOf = [&](ShadowShape* shape)
   { return shape->getShadows().getProjector(&sun); };
   // Whether some draw into a shadow texture followed a draw into the
   // frame (the back buffer); and whether the frame was drawn into at all.
   const auto drawOrder = [&]
   {
      // Null stands for the back buffer, which is the target when the log starts. The order
      // texture, texture, frame, frame gives (true, false); texture, frame, texture gives (true,
      // true), which is what drawing shape by shape would produce.
      const void* current = nullptr;
      bool frameDrawn = false, textureAfterFrame = false;
      for (const GFXRecord& record : mDevice->mLog)
      {
         if (record.kind == GFXRecord::RenderTarget && record.a == 0)
            current = record.object;
         if (record.kind != GFXRecord::Draw)
            continue;
         textureAfterFrame |= current && frameDrawn;
         frameDrawn |= !current;
      }
      return std::make_pair(frameDrawn, textureAfterFrame);
   };
   // A texture is drawn again only when something about the shadow changed. Each shape is moved by
   // half a unit before a frame so that every frame has to draw all three textures.
   const auto step = [](ShadowShape* shape)
   {
      MatrixF moved;
      moved.setPosition(shape->getRenderPosition() + Point3F(0, 0.5f, 0));
      shape->setTransform(moved);
      shape->setRenderTransform(moved);
   };

   for (U32 frame = 1; frame <= 2; ++frame)
   {
      for (ShadowShape* shape : shapes)
         step(shape);
      // Clears the log so that drawOrder sees this frame alone; draws into the frame left from the
      // first pass would otherwise count as coming before the second pass's textures.
      mDevice->clearLog();
      bin.render();
      for (ShadowShape* shape : shapes)
      {
         ASSERT_TRUE(projectorOf(shape));
         EXPECT_EQ(frame, projectorOf(shape)->getTextureDrawCount());
         EXPECT_EQ(frame, projectorOf(shape)->getReceiverPassCount());
      }
      const auto [frameDrawn, textureAfterFrame] = drawOrder();
      // Without this check a frame that drew no receivers at all would pass the one on the order.
      EXPECT_TRUE(frameDrawn) << "frame " << frame;
      EXPECT_FALSE(textureAfterFrame) << "frame " << frame;
      EXPECT_EQ(projectorOf(shapes[0])->getTextureSlot().texture,
                projectorOf(shapes[2])->getTextureSlot().texture)
         << "one atlas page for the three";
   }

   // Drawn through its render hook alone, a set draws its texture and its
   // receivers together, once.
   step(shapes[1]);
   // The bin has just drawn this set, so the test also shows that its preparation does not outlast
   // the frame: the third texture and the third receiver pass both happen here. The first shape
   // keeps its count of 2.
   shapes[1]->renderHook(&state, &insts[1]);
   EXPECT_EQ(3u, projectorOf(shapes[1])->getTextureDrawCount());
   EXPECT_EQ(3u, projectorOf(shapes[1])->getReceiverPassCount());
   EXPECT_EQ(2u, projectorOf(shapes[0])->getReceiverPassCount());

   bin.clear();
   for (ShadowShape* shape : shapes)
      shape->getShadows().clear();
   manager().unregisterAllLights();
   // These shapes use a datablock and a shape file that end with this test, so they are deleted
   // here and not in TearDown, before the datablock and the resource manager go.
   mShapes.clear();
   evalScript("DrawnShadowData.delete();");
   ResManager::destroy();
}

// --- projectors --------------------------------------------------------------------------------

TEST_F(ShadowTest, DetailSizeHalvesTheTextureDownToSixtyFourThenTheLodsHalveToFour)
{
   struct Row
   {
      S32 detailSize, shadowSize;
      std::vector<S32> sizes;
   };
   // The size is halved once per detail step and never falls below 64: 128 with detail 2 would be
   // 32 and becomes 64, while 256 with detail 1 gives 128. Sizes out of range are brought back, 1
   // << 20 to 2048 and -5 to 64. Four further halvings give the remaining LODs, so 64 ends at 4.
   const std::vector<Row> rows = {
      {2, 128, {64, 32, 16, 8, 4}},
      {0, 256, {256, 128, 64, 32, 16}},
      {1, 256, {128, 64, 32, 16, 8}},
      {0, 64, {64, 32, 16, 8, 4}},
      // A server's datablock asks for more than a texture can be.
      {0, 1 << 20, {2048, 1024, 512, 256, 128}},
      {0, -5, {64, 32, 16, 8, 4}},
   };
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.direction = Point3F(0, 0, -1);
   auto* data = dynamic_cast<ShapeBaseData*>(Sim::findObject("ShadowedData"));
   for (const Row& row : rows)
   {
      LightManager::prefs().dynamicShadowDetailSize = row.detailSize;
      data->shadowSize = row.shadowSize;
      lxShadowProjector projector(shape, &sun, shape->getShapeInstance());
      // The sizes are worked out by render, so they are read only after it. At a distance of 2 the
      // largest size is in use, which the region's extent confirms below.
      projector.render(2.0f);
      std::vector<S32> sizes;
      for (U32 lod = 0; lod < projector.getLodSizeCount(); ++lod)
      {
         EXPECT_EQ(projector.getLodSize(lod).x, projector.getLodSize(lod).y);
         sizes.push_back(projector.getLodSize(lod).x);
      }
      EXPECT_EQ(row.sizes, sizes) << row.detailSize << " " << row.shadowSize;
      EXPECT_EQ(row.sizes[0], projector.getTextureSlot().region.extent.x);
      // All projectors draw with one depth target, so it has to be at least as large as the
      // largest texture.
      EXPECT_LE(row.sizes[0], lxShadowProjector::getSharedDepthSize().x);
   }
}

TEST_F(ShadowTest, ANewShadowSizeInTheDatablockTakesNewTexturesAtTheNextRender)
{
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.direction = Point3F(0, 0, -1);
   auto* data = dynamic_cast<ShapeBaseData*>(Sim::findObject("ShadowedData"));
   lxShadowProjector projector(shape, &sun, shape->getShapeInstance());
   projector.render(2.0f);
   GFXTextureObject* first = projector.getTextureSlot().texture;
   const RectI firstRegion = projector.getTextureSlot().region;
   ASSERT_TRUE(first);
   EXPECT_EQ(Point2I(128, 128), firstRegion.extent);
   // Nothing has changed since the first render, so the same region is kept and the texture is not
   // drawn a second time.
   projector.render(2.0f);
   EXPECT_EQ(first, (GFXTextureObject*)projector.getTextureSlot().texture);
   EXPECT_EQ(firstRegion, projector.getTextureSlot().region);
   EXPECT_EQ(1u, projector.getTextureDrawCount());

   // Changed under a living projector: the size is compared at each render and not fixed when the
   // projector is made.
   data->shadowSize = 256;
   projector.render(2.0f);
   EXPECT_EQ(Point2I(256, 256), projector.getTextureSlot().region.extent);
   EXPECT_EQ(2u, projector.getTextureDrawCount());
   // The old texture waits in its bucket for the next projector of its size.
   EXPECT_EQ(1u, bucketOf(128, 128, first->getFormat()).cached.size());
}

TEST_F(ShadowTest, SelfShadowingModesFollowTheQualityAndThePixelShaderVersion)
{
   struct Row
   {
      bool selfShadow;
      S32 quality;
      F32 pixelShaderVersion;
      S32 mode;
   };
   // With pixel shaders 2.0 and self-shadowing on, quality 0, 1 and 2 give the modes 2, 1 and 0.
   // The last row has the settings of the second but shader version 1.4, and that alone brings the
   // mode down to 0.
   const std::vector<Row> rows = {
      {false, 0, 2.0f, 0}, {true, 0, 2.0f, 2}, {true, 1, 2.0f, 1},
      {true, 2, 2.0f, 0},  {true, 0, 1.4f, 0},
   };
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.direction = Point3F(0, 0, -1);
   auto* data = dynamic_cast<ShapeBaseData*>(Sim::findObject("ShadowedData"));
   // One projector serves all rows, so the mode has to follow each change at the next render
   // instead of staying as first chosen.
   lxShadowProjector projector(shape, &sun, shape->getShapeInstance());
   for (const Row& row : rows)
   {
      data->shadowSelfShadow = row.selfShadow;
      LightManager::prefs().dynamicShadowQuality = row.quality;
      mDevice->setPixelShaderVersion(row.pixelShaderVersion);
      projector.render(2.0f);
      EXPECT_EQ(row.mode, projector.getMode()) << row.selfShadow << " " << row.quality << " "
                                               << row.pixelShaderVersion;
   }
}

TEST_F(ShadowTest, TheSelfShadowPassRunsInTheDepthModesUpToLodThree)
{
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.direction = Point3F(0, 0, -1);
   auto* data = dynamic_cast<ShapeBaseData*>(Sim::findObject("ShadowedData"));
   // The receivers draw without culling; the shapes after them cull
   // counter-clockwise faces, and nothing sets culling back.
   const auto culledCounterClockwise = [&]
   { return mDevice->getRenderState(GFXRSCullMode) == GFXCullCCW; };
   struct Row
   {
      bool selfShadow;
      F32 distance; // 40 = shadowMaxVisibleDistance: LOD 4
      bool pass;
   };
   for (const Row& row : std::vector<Row>{{true, 5.0f, true}, {true, 40.0f, false},
                                          {false, 5.0f, false}})
   {
      data->shadowSelfShadow = row.selfShadow;
      lxShadowProjector projector(shape, &sun, shape->getShapeInstance());
      projector.render(1.0f);
      // A value that neither the receivers nor the shapes after them set. Counter-clockwise
      // culling found afterwards therefore comes from the second render and is not left over from
      // the first.
      mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
      projector.render(row.distance);
      EXPECT_EQ(row.pass, culledCounterClockwise()) << row.selfShadow << " " << row.distance;
      // Both renders drew their receivers, so the missing pass in the row at distance 40 is due to
      // its LOD and not to the shadow being skipped as too far away.
      EXPECT_EQ(2u, projector.getReceiverPassCount());
   }
}

TEST_F(ShadowTest, BeyondTheVisibleDistanceNothingIsDrawnAndTheTextureStays)
{
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   SceneLight sun;
   sun.direction = Point3F(0.6f, 0, -0.8f);
   lxShadowProjector projector(shape, &sun, shape->getShapeInstance());
   projector.render(10.0f);
   EXPECT_EQ(1u, projector.getTextureDrawCount());
   EXPECT_EQ(1u, projector.getReceiverPassCount());
   GFXTextureObject* texture = projector.getTextureSlot().texture;
   const RectI region = projector.getTextureSlot().region;
   ASSERT_TRUE(texture);

   // Forgets the first render, so that the two checks for an empty log speak of the distant one
   // alone.
   mDevice->clearLog();
   projector.render(40.5f); // shadowMaxVisibleDistance is 40
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::Shader).empty());
   EXPECT_TRUE(mDevice->recordsOf(GFXRecord::RenderTarget).empty());
   EXPECT_EQ(1u, projector.getReceiverPassCount());
   EXPECT_EQ(texture, (GFXTextureObject*)projector.getTextureSlot().texture);
   EXPECT_EQ(region, projector.getTextureSlot().region);
   // One allocated and none waiting means that the projector still holds its region: being out of
   // sight does not give it back.
   EXPECT_EQ(1, bucketOf(128, 128, texture->getFormat()).allocated);
   EXPECT_TRUE(bucketOf(128, 128, texture->getFormat()).cached.empty());
   projector.render(39.0f);
   EXPECT_EQ(2u, projector.getReceiverPassCount());
   EXPECT_EQ(1u, projector.getTextureDrawCount()) << "nothing moved: the texture stands";
}

TEST_F(ShadowTest, APointLightWhoseRangeEndsBeforeTheShapeCastsNoShadow)
{
   ShadowShape* shape = shapeAt(Point3F(0, 0, 0));
   struct Row
   {
      F32 distance;
      bool casts;
   };
   // The default model's range scales with the light's radius.
   for (const Row& row : std::vector<Row>{{2.0f, true}, {400.0f, false}})
   {
      // The radius is 5 in both rows and only the distance differs, 2 against 400. The viewing
      // distance of 3 used below is well within the datablock's 40, so only the light's range can
      // stop the shadow.
      SceneLight lamp = pointLight(Point3F(row.distance, 0, 0), 5.0f, ColorF(1, 1, 1, 1));
      lxShadowProjector projector(shape, &lamp, shape->getShapeInstance());
      projector.render(3.0f);
      EXPECT_EQ(row.casts ? 1u : 0u, projector.getReceiverPassCount()) << row.distance;
   }
}
} // namespace
