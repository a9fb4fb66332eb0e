// The streamed terrain object: host and client set-up over the generated
// terrain (both schemas), every texturing error text, the safe forms of the
// host's names and light-map size, the ghost update against the bit
// writer's bytes, rays and polygon lists, two objects over one file and the
// movers on them, the script interface.
#include "atlas/runtime/atlasInstance2.h"
#include "atlas/runtime/atlasClipMap.h"
#include "atlas/runtime/atlasClipMapBlenderCache.h"
#include "atlasTerrainSupport.h"
#include "collision/concretePolyList.h"
#include "lookingDownSupport.h"
#include "console/consoleInternal.h"
#include "core/bitStream.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformThread.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// A client's copy, as ghosting makes it.
class GhostAtlasInstance2 : public AtlasInstance2
{
public:
   typedef AtlasInstance2 Parent;
   DECLARE_CONOBJECT(GhostAtlasInstance2);
   // The flag is set in the constructor so that it is already there when make() registers the
   // object: onAdd then takes the client's path and builds a clip map and a light map, which a
   // plain AtlasInstance2 host goes without its clip map for.
   GhostAtlasInstance2() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(GhostAtlasInstance2);

std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// Relative names, because the object refuses absolute ones. They resolve only after SetUp has made
// the terrain's root the current directory.
const std::string Unique = std::string(AtlasTerrainFolder) + "/unique.atlas";
const std::string Blender = std::string(AtlasTerrainFolder) + "/blender.atlas";

// Gives each test its own resource manager, recording device and working directory, and scene
// graphs where there are none. Tests create terrains through make(), which names each one
// "Terrain"; TearDown relies on that name to find what a test left behind, also after a failed
// ASSERT.
class AtlasInstance2Test : public ::testing::Test
{
protected:
   // Runs once for the whole suite. The variant files written here are read by the texturing error
   // test and by the light-map size test.
   static void SetUpTestSuite()
   {
      GFXTextureManager::init();
      // The schema variants beside the terrain.
      runAtlasCommand(atlasTerrainScript() + "variants '" + atlasTerrainRoot().path() + "/vexa/variants'");
   }
   void SetUp() override
   {
      // The current directory belongs to the whole process, so the old one is kept and TearDown
      // puts it back.
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(atlasTerrainRoot().path());
      ResManager::create();
      ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      // Every file name the tests ask for begins with this folder, so it has to be a mod path
      // before the first terrain is made.
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      // Graphs are made only when neither side has one, and mMadeGraphs records it, so that
      // TearDown deletes just those that this fixture made.
      if (!gClientSceneGraph && !gServerSceneGraph)
      {
         gClientSceneGraph = new SceneGraph(true);
         gServerSceneGraph = new SceneGraph(false);
         mMadeGraphs = true;
      }
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      ConsoleCapture quiet;
      mDevice->init(GFXVideoMode());
   }
   void TearDown() override
   {
      // A name can be held by more than one object, as in the test with two terrains, so the
      // lookup is repeated until it finds none. Terrains go first, while the scene graphs, the
      // device and the resource manager they use still exist.
      while (SimObject* object = Sim::findObject("Terrain"))
         object->deleteObject();
      if (mMadeGraphs)
      {
         delete gClientSceneGraph;
         delete gServerSceneGraph;
         gClientSceneGraph = gServerSceneGraph = nullptr;
      }
      GFXDevice::destroyAll();
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
      // Console variables outlive a test; without this the 256 that many tests set would carry
      // over into the next one.
      Con::setVariable("$Pref::Atlas::clipMapSize", "");
   }

   // A registered object (host or client) on the file; null when onAdd failed.
   template <typename T = AtlasInstance2>
   T* make(const std::string& file, const std::string& detail = "", S32 lightMapSize = 1024)
   {
      // The fields are set before registration because onAdd reads them to open the file and size
      // the maps. A value set afterwards would come too late for that.
      T* object = new T;
      object->setDataField(StringTable::insert("atlasFile"), nullptr, file.c_str());
      if (!detail.empty())
         object->setDataField(StringTable::insert("detailTex"), nullptr, detail.c_str());
      // Fields take text. The number is passed on unchecked, so that a test can hand onAdd a size
      // out of range, such as 100000.
      object->setDataField(StringTable::insert("lightMapSize"), nullptr, std::to_string(lightMapSize).c_str());
      if (!object->registerObject("Terrain"))
      {
         // An object that failed to register is still the caller's, so it is deleted directly. A
         // registered one is ended with deleteObject() instead.
         delete object;
         return nullptr;
      }
      return object;
   }

   std::filesystem::path mOldDir;
   bool mMadeGraphs = false;
   // The fixture never deletes the device itself; TearDown hands that to GFXDevice::destroyAll().
   GFXRecordingDevice* mDevice = nullptr;
};

TEST_F(AtlasInstance2Test, AHostKeepsEveryLeafResidentAndAnswersRaysWithoutAClipMap)
{
   AtlasInstance2* host = make(Unique);
   ASSERT_NE(nullptr, host);
   EXPECT_EQ(nullptr, host->getClipMap());
   EXPECT_EQ(AtlasInstance2::TypeMask, host->getType() & AtlasInstance2::TypeMask);
   ASSERT_NE(nullptr, host->getGeomTOC());
   EXPECT_TRUE(host->getGeomTOC()->isCollisionMode());
   Vector<AtlasResourceGeomStub*> leaves;
   host->collectLeafChunks(leaves);
   // The tree is three levels deep and each level splits a chunk in four, so the deepest level
   // holds 4 x 4 = 16 leaves.
   ASSERT_EQ(16, leaves.size());
   for (AtlasResourceGeomStub* leaf : leaves)
      EXPECT_NE(nullptr, leaf->mChunk);
   // x then y.
   EXPECT_EQ(host->getGeomTOC()->getResourceTOC()->getStub(2, 0, 1), leaves[1]);
   // The object box is the root's bounds.
   EXPECT_FLOAT_EQ(0.0f, host->getObjBox().minExtents.x);
   EXPECT_FLOAT_EQ(256.0f, host->getObjBox().maxExtents.x);

   // The expected heights come from the script's own reading of the file, so the engine's ray code
   // is not checked against itself.
   const auto heights = atlasTerrainReading("heights", "unique.atlas", "100 100\n17.5 203.25\n");
   ASSERT_EQ(2u, heights.size());
   const Point2F points[] = {{100, 100}, {17.5f, 203.25f}};
   for (U32 i = 0; i < 2; ++i)
   {
      // The ray runs from z = 200 down to -200, a length of 400, and info.t is the fraction
      // covered at the hit. A t of 0.45, for example, is a height of 200 - 180 = 20.
      RayInfo info;
      ASSERT_TRUE(host->castRay(Point3F(points[i].x, points[i].y, 200), Point3F(points[i].x, points[i].y, -200), &info));
      EXPECT_EQ(host, info.object);
      EXPECT_NEAR(std::stof(heights[i]), 200.0f - 400.0f * info.t, 0.01f);
   }
   // Debug level 3: the object box only.
   eval("$AtlasInstance2::rayCollisionDebugLevel = 3;");
   RayInfo info;
   ASSERT_TRUE(host->castRay(Point3F(100, 100, 200), Point3F(100, 100, -200), &info));
   eval("$AtlasInstance2::rayCollisionDebugLevel = 0;");
   // With only the box tested, the ray stops at its top: if the top were at z = 40, t would be 160
   // / 400 = 0.4.
   EXPECT_FLOAT_EQ((200.0f - host->getObjBox().maxExtents.z) / 400.0f, info.t);

   // A polygon list of a small world box holds the ground's triangles there.
   ConcretePolyList list;
   EXPECT_TRUE(host->buildPolyList(&list, Box3F(99, 99, 0, 101, 101, 100), SphereF()));
   EXPECT_FALSE(list.mPolyList.empty());
}

// A mover as a player or an item is to the ground: a convex of its own in
// its side's container, whose working list each tick refreshes.
class Mover : public SceneObject
{
public:
   // The ghost flag picks the container, so a mover meets only the terrains of its own side. Flag,
   // box and transform are all in place before the container gets the object, which files it by
   // where it stands.
   Mover(bool ghost, const Point3F& at)
   {
      if (ghost)
         mNetFlags |= IsGhost;
      mConvex.mObject = this;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      MatrixF transform;
      transform.setPosition(at);
      setTransform(transform);
      (ghost ? gClientContainer : gServerContainer).addObject(this);
   }
   // Leaves the container while the object is still whole, so that the container keeps no pointer
   // to a mover that is gone.
   ~Mover() override { getContainer()->removeObject(this); }
   void tick(const Box3F& box) { mConvex.updateWorkingList(box, AtlasObjectType); }
   // The working list's convexes whose owner is at that address.
   U32 convexesOf(const void* owner)
   {
      // The list is a ring whose head holds no convex: the walk starts after the head and stops on
      // returning to it, so an empty list gives 0. The owner is only compared as an address and
      // never read, which lets callers ask about a terrain already deleted.
      U32 count = 0;
      WorkingListEntry* head = mConvex.getWorkingList();
      for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
         count += e->mConvex->getObject() == owner;
      return count;
   }

   Convex mConvex;
};

// Two terrain objects over one file (the hosting player's own host object
// and its client copy, or two objects on one side) share its leaf chunks.
// When one goes, movers that stood on it keep no convex of it, and the
// other keeps all of its ground.
TEST_F(AtlasInstance2Test, RemovingOneOfTwoTerrainsOverAFileLeavesTheOtherItsGround)
{
   // The first object is a host in all cases; secondGhost decides whether the other shares its
   // side. removeFirst chooses which goes, so in the first case objects[1], the client copy, is
   // deleted and the host kept.
   struct Case
   {
      const char* name;
      bool firstGhost, secondGhost;
      bool removeFirst;
   } cases[] = {
       {"the client copy goes", false, true, false},
       {"the host object goes", false, true, true},
       {"one of two host objects goes", false, false, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      Con::setVariable("$Pref::Atlas::clipMapSize", "256");
      AtlasInstance2* objects[2] = {};
      {
         ConsoleCapture quiet;
         objects[0] = c.firstGhost ? make<GhostAtlasInstance2>(Unique) : make(Unique);
         objects[1] = c.secondGhost ? make<GhostAtlasInstance2>(Unique) : make(Unique);
      }
      ASSERT_NE(nullptr, objects[0]);
      ASSERT_NE(nullptr, objects[1]);
      AtlasInstance2* gone = objects[c.removeFirst ? 0 : 1];
      AtlasInstance2* kept = objects[c.removeFirst ? 1 : 0];
      RayInfo ground;
      ASSERT_TRUE(kept->castRay(Point3F(100, 100, 200), Point3F(100, 100, -200), &ground));
      // Turns the ray fraction back into the ground's height. The box around it is 8 units on each
      // side, so with ground at z = 20 it spans 16 to 24 and is sure to cut the surface.
      const F32 z = 200.0f - 400.0f * ground.t;
      const Box3F box(96, 96, z - 4, 104, 104, z + 4);

      // The mover stands on the side of the terrain that will go. It is held by pointer so that it
      // can be ended before the kept terrain at the foot of the loop.
      auto mover = std::make_unique<Mover>(gone->isGhost(), Point3F(100, 100, z));
      mover->tick(box);
      ASSERT_GT(mover->convexesOf(gone), 0u);
      // True only for the two host objects. In the other cases the kept terrain is in the other
      // container and the mover must never see it.
      const bool sameSide = gone->isGhost() == kept->isGhost();
      if (sameSide)
         EXPECT_GT(mover->convexesOf(kept), 0u); // each object's own triangles
      // Kept as a bare address, since after deleteObject() it may be compared but not followed.
      const void* goneAddress = gone;
      gone->deleteObject();
      // Asked before the next tick on purpose: the removal itself must have taken the convexes off
      // the list, not the refresh that follows.
      EXPECT_EQ(0u, mover->convexesOf(goneAddress));
      mover->tick(box); // reads every convex left on the list
      EXPECT_EQ(0u, mover->convexesOf(goneAddress));
      // Both directions count: on the same side the kept terrain must still supply convexes, and
      // across sides it must supply none.
      EXPECT_EQ(sameSide, mover->convexesOf(kept) > 0);

      Vector<AtlasResourceGeomStub*> leaves;
      kept->collectLeafChunks(leaves);
      for (AtlasResourceGeomStub* leaf : leaves)
      {
         EXPECT_NE(nullptr, leaf->mChunk);
         // Each leaf was wanted by two instance tables over the same file. Exactly one request is
         // left, so the removed terrain withdrew its own and left the other's alone.
         EXPECT_EQ(1u, leaf->getRequesterCount());
      }
      RayInfo again;
      ASSERT_TRUE(kept->castRay(Point3F(100, 100, 200), Point3F(100, 100, -200), &again));
      EXPECT_FLOAT_EQ(ground.t, again.t);
      ConcretePolyList list;
      EXPECT_TRUE(kept->buildPolyList(&list, box, SphereF()));
      EXPECT_FALSE(list.mPolyList.empty());
      // A fresh mover on the kept terrain's side, because the first one may belong to the other
      // side and could then say nothing about this ground.
      Mover standing(kept->isGhost(), Point3F(100, 100, z));
      standing.tick(box);
      EXPECT_GT(standing.convexesOf(kept), 0u);

      // The mover goes first, then the kept terrain, so that the next case starts with no terrain
      // and no leaf requests from this one.
      mover.reset();
      kept->deleteObject();
   }
}

TEST_F(AtlasInstance2Test, AClientTexturesTheUniqueSchemaAndFillsTheClipMap)
{
   Con::setVariable("$Pref::Atlas::clipMapSize", "256");
   GhostAtlasInstance2* client = nullptr;
   std::vector<std::string> added;
   {
      ConsoleCapture capture;
      client = make<GhostAtlasInstance2>(Unique, std::string(AtlasTerrainFolder) + "/detail.png", 64);
      // The lines are copied out because the capture ends with this block.
      added = capture.at(Con::Normal);
   }
   ASSERT_NE(nullptr, client);
   ASSERT_NE(nullptr, client->getClipMap());
   EXPECT_EQ(256u, client->getClipMap()->getSize());
   EXPECT_EQ(1024u, client->getClipMap()->getSourceSize());
   // Each level covers twice the width of the one before it at the same texture size: 256, 512 and
   // 1024 texels of the source make three levels.
   EXPECT_EQ(3u, client->getClipMap()->getLevelCount());
   // The time taken differs from run to run, so only the text before and after it is compared.
   // rfind with position 0 tests for a prefix.
   bool filled = false;
   for (const std::string& line : added)
      filled |= line.rfind("AtlasInstance2::onAdd - took ", 0) == 0 &&
                line.find(" ms to fill clipmap with texture data.") != std::string::npos;
   EXPECT_TRUE(filled);
   ASSERT_TRUE(client->getLightMap());
   EXPECT_EQ(64u, client->getLightMap()->getBitmapWidth());

   std::vector<std::string> lines;
   {
      ConsoleCapture purge;
      eval("Terrain.purgeClipmap();");
      eval("Terrain.purgeClipmapTimed();");
      lines = purge.at(Con::Normal);
   }
   // Exactly one line for each call: the timed form reports a single average over its four trials,
   // not a line for each.
   ASSERT_EQ(2u, lines.size());
   EXPECT_EQ(0u, lines[0].rfind("AtlasInstance2::purgeClipmap - took ", 0));
   EXPECT_NE(std::string::npos, lines[0].find(" ms to refill clipmap."));
   EXPECT_NE(std::string::npos, lines[1].find(" avg ms to refill clipmap (4 trials)."));
   // An extra argument is refused by the console.
   ConsoleCapture refused;
   eval("Terrain.purgeClipmap(1);");
   // A line at either level will do as the refusal.
   EXPECT_FALSE(refused.at(Con::Warning).empty() && refused.at(Con::Error).empty());
}

TEST_F(AtlasInstance2Test, AClientTexturesTheBlenderSchemaWithItsSourceImages)
{
   ConsoleCapture capture;
   Con::setVariable("$Pref::Atlas::clipMapSize", "256");
   GhostAtlasInstance2* client = make<GhostAtlasInstance2>(Blender);
   ASSERT_NE(nullptr, client);
   ASSERT_NE(nullptr, client->getClipMap());
   EXPECT_EQ(1024u, client->getClipMap()->getSourceSize());
   // The cast succeeds only if the schema in the file led onAdd to choose the blender's cache, and
   // it gives access to the source images.
   auto* cache = dynamic_cast<AtlasClipMapImageCache_Blender*>(client->getClipMap()->getCache());
   ASSERT_NE(nullptr, cache);
   ASSERT_EQ(4, cache->getSourceImages().size());
   for (const GFXTexHandle& image : cache->getSourceImages())
      EXPECT_TRUE(image);
   // Opacity tiles 64 (depth 3) and shadow tiles 64 (depth 2): V = 4.
   EXPECT_EQ(4u, cache->getVirtualLevels());
}

// Draws one frame of the client's terrain from a camera at the position
// looking straight down.
void renderFrom(GFXDevice* device, AtlasInstance2* terrain, const Point3F& eye)
{
   renderLookingDown(device, terrain, eye);
}

U32 queuedChunks(AtlasClipMapBatcher& batcher)
{
   // A queued chunk waits either in the untextured list or in the list for its number of clip map
   // levels, so the total is the sum over them all.
   U32 count = U32(batcher.getUntexturedList().size());
   for (U32 levels = 2; levels <= 4; ++levels)
      count += U32(batcher.getLevelList(levels).size());
   return count;
}

TEST_F(AtlasInstance2Test, WithTheFrustumLockedAtMostTheRootIsDrawnAndTheLevelOfDetailWaits)
{
   Con::setVariable("$Pref::Atlas::clipMapSize", "256");
   GhostAtlasInstance2* client = nullptr;
   {
      ConsoleCapture quiet;
      client = make<GhostAtlasInstance2>(Unique);
   }
   ASSERT_NE(nullptr, client);
   AtlasInstanceGeomTOC* toc = client->getGeomTOC();
   AtlasResourceGeomTOC* resource = toc->getResourceTOC();
   // Low over a corner: the walk wants leaves there; the chunks arrive
   // through the file's threads over a few frames.
   ConsoleCapture quiet;
   // Each try draws a frame, since it is the drawing that asks for finer chunks. Four queued
   // chunks cannot be the root alone, so the root has been split by then.
   waitUntil(
       [&] {
          renderFrom(mDevice, client, Point3F(40, 40, 60));
          return queuedChunks(client->getBatcher()) >= 4;
       },
       AtlasFile::SyncIntervalMs + 1);
   // The outcome of the wait is not looked at, so the condition is checked again here and fails
   // the test if time ran out.
   EXPECT_GE(queuedChunks(client->getBatcher()), 4u);
   EXPECT_NE(0u, mDevice->recordsOf(GFXRecord::DrawIndexed).size());
   // Every state the frame changed was put back.
   EXPECT_EQ(0u, mDevice->getStateLogDepth());

   // The switch is static and shared by all terrains, so it is on for this one frame only and off
   // again before anything can fail.
   AtlasInstance2::smLockFrustrum = true;
   renderFrom(mDevice, client, Point3F(40, 40, 60));
   AtlasInstance2::smLockFrustrum = false;
   const U32 locked = queuedChunks(client->getBatcher());
   EXPECT_LE(locked, 1u);
   if (locked == 1)
      EXPECT_NE(nullptr, resource->getStub(0u)->mChunk);
   // The earlier frames had split the root, so zero everywhere shows that the locked frame cleared
   // the old flags and set no new ones.
   for (U32 i = 0; i < toc->getStubCount(); ++i)
      EXPECT_EQ(0, toc->getStub(i)->mSplit) << i;
}

TEST_F(AtlasInstance2Test, ACameraBelowTheGroundRecentresTheClipMapThroughTheUpwardRay)
{
   Con::setVariable("$Pref::Atlas::clipMapSize", "256");
   GhostAtlasInstance2* client = nullptr;
   {
      ConsoleCapture quiet;
      client = make<GhostAtlasInstance2>(Unique);
   }
   ASSERT_NE(nullptr, client);
   AtlasClipMap* clipMap = client->getClipMap();
   ASSERT_NE(nullptr, clipMap);
   ConsoleCapture quiet;
   // Under the ground at (200, 60): s = 200 / 256, t = 60 / 256. A level
   // moves once the texels of its new window have arrived.
   waitUntil(
       [&] {
          renderFrom(mDevice, client, Point3F(200, 60, 0));
          return std::fabs(clipMap->getEntry(0).mClipCenterS - 0.78125f) <= 0.01f;
       },
       AtlasFile::SyncIntervalMs + 1);
   // The wait watches S alone. T, 60 / 256 = 0.234375, is first checked here, and S again in case
   // the wait ran out.
   EXPECT_NEAR(200.0f / 256.0f, clipMap->getEntry(0).mClipCenterS, 0.01f);
   EXPECT_NEAR(60.0f / 256.0f, clipMap->getEntry(0).mClipCenterT, 0.01f);
}

TEST_F(AtlasInstance2Test, EveryTexturingProblemIsReportedAndLeavesAnUntexturedTerrain)
{
   // The last two rows expect a clip map: trouble with the source images is reported, but unlike
   // the other problems it does not stop the clip map from being set up.
   struct Case
   {
      const char* file;
      std::vector<std::string> errors; // in order, before "failed to initialize clipmap!"
      bool clipMap;
   } cases[] = {
       {"noSchema.atlas", {"AtlasInstance2::onAdd - no texture schema present."}, false},
       {"noType.atlas", {"AtlasInstance2::onAdd - no texture schema type specified"}, false},
       {"unknownType.atlas", {"AtlasInstance2::onAdd - unknown texture schema type 'marble'"}, false},
       {"uniqueNoTex.atlas",
        {"AtlasInstance2::onAdd - no texture TOC present, cannot initialize unique texturing!"},
        false},
       {"blenderNoSlots.atlas",
        {"AtlasInstance2::onAdd - unable to get opacity or shadow TOC slot information from config block."},
        false},
       {"blenderBadSlot.atlas", {"AtlasInstance2::onAdd - unable to grab opacity or shadow TOC."}, false},
       {"blenderZeroSize.atlas",
        {"AtlasInstance2::onAdd - no virtual texture Size specified in config block or got zero size."},
        false},
       {"blenderNoCount.atlas", {"AtlasInstance2::onAdd - no source image count specified."}, true},
       {"blenderMissingImage.atlas", {"AtlasInstance2::onAdd - no source image specified at index 1!"}, true},
   };
   Con::setVariable("$Pref::Atlas::clipMapSize", "256");
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      GhostAtlasInstance2* client = make<GhostAtlasInstance2>(std::string("vexa/variants/") + c.file);
      ASSERT_NE(nullptr, client) << c.file;
      EXPECT_EQ(c.clipMap, client->getClipMap() != nullptr) << c.file;
      const auto errors = capture.at(Con::Error);
      // Each text is looked for anywhere among the errors, so further messages beside it do not
      // fail the case.
      for (const std::string& want : c.errors)
         EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), want)) << c.file << ": " << want;
      const bool failed = std::find(errors.begin(), errors.end(), "AtlasInstance2::onAdd - failed to initialize clipmap!") !=
                          errors.end();
      // The closing error must appear exactly when there is no clip map: it is required for
      // noSchema.atlas and forbidden for blenderNoCount.atlas.
      EXPECT_EQ(!c.clipMap, failed) << c.file;
      // Geometry and collision are there all the same.
      EXPECT_TRUE(client->getGeomTOC()->isCollisionMode()) << c.file;
      client->deleteObject();
   }
   // Without geometry the object is not added.
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, make<GhostAtlasInstance2>("vexa/variants/noGeometry.atlas"));
   EXPECT_EQ(std::vector<std::string>{"AtlasInstance2::onAdd - no geometry TOC present."},
             capture.at(Con::Error));
}

TEST_F(AtlasInstance2Test, OnlyRelativeAtlasNamesBelowTheRootAreOpened)
{
   // Each name breaks a rule: a step upwards, an absolute path, a drive, a step upwards inside the
   // path, a wrong extension, backslashes, no name. The fourth leads back to the terrain's real
   // file, so it is the ".." that is refused and not a file that is absent.
   const char* refused[] = {"../unique.atlas",
                            "/tmp/unique.atlas",
                            "c:/unique.atlas",
                            "vexa/data/terrains/atlasTest/../atlasTest/unique.atlas",
                            "vexa/data/terrains/atlasTest/detail.png",
                            "vexa\\..\\unique.atlas",
                            ""};
   for (const char* name : refused)
   {
      ConsoleCapture capture;
      EXPECT_EQ(nullptr, make(name)) << name;
      // The text is compared whole and must be the only error. It says "AtlasInstance", without
      // the 2 that the texturing errors carry.
      EXPECT_EQ(std::vector<std::string>{"AtlasInstance::onAdd - cannot open atlas file."}, capture.at(Con::Error))
          << name;
   }
   // A file that does not exist fails the same way.
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, make("vexa/data/terrains/atlasTest/none.atlas"));
   EXPECT_NE(capture.at(Con::Error).end(), std::find(capture.at(Con::Error).begin(), capture.at(Con::Error).end(),
                                                     "AtlasInstance::onAdd - cannot open atlas file."));
   // Extensions are separated by semicolons, and an empty entry, as in ";.png", also admits a name
   // without one. Case does not matter, a dot in a folder's name is no extension ("a.b/c"), and
   // only a whole ".." step is refused, so "..b" passes.
   struct Name
   {
      const char* name;
      const char* extensions;
      bool safe;
   } names[] = {
       {"a/b.atlas", ".atlas", true},     {"a/b.ATLAS", ".atlas", true},    {"a/b.atlas.txt", ".atlas", false},
       {"a/b", ";.png", true},             {"a/b.png", ";.png", true},        {"a/b.jpg", ";.png", false},
       {"a/..b/c.atlas", ".atlas", true},  {"a/../c.atlas", ".atlas", false}, {"..", ".atlas", false},
       {"\\a.atlas", ".atlas", false},     {"d:a.atlas", ".atlas", false},    {"a.b/c", ";.png", true},
   };
   for (const Name& n : names)
      EXPECT_EQ(n.safe, AtlasInstance2::isSafeFileName(n.name, n.extensions)) << n.name;
}

TEST_F(AtlasInstance2Test, TheLightMapIsAPowerOfTwoFrom16To4096)
{
   // Pairs of the size asked for and the size given. Both ends of the range are allowed. Anything
   // else becomes 1024 and is not moved to the nearest allowed size: 8 does not become 16, nor
   // 8192 become 4096.
   const S32 table[][2] = {{16, 16}, {4096, 4096}, {512, 512}, {8, 1024}, {8192, 1024}, {1000, 1024}, {0, 1024}, {-64, 1024}};
   for (const auto& row : table)
      EXPECT_EQ(row[1], AtlasInstance2::sanitizeLightMapSize(row[0])) << row[0];
   ConsoleCapture capture;
   // The same rule reached through the field and onAdd. The file has no texture schema, which
   // shows that the light map is made even when the clip map is not.
   GhostAtlasInstance2* client = make<GhostAtlasInstance2>("vexa/variants/noSchema.atlas", "", 100000);
   ASSERT_NE(nullptr, client);
   EXPECT_EQ(1024, client->getLightMapSize());
   ASSERT_TRUE(client->getLightMap());
   EXPECT_EQ(1024u, client->getLightMap()->getBitmapWidth());
}

TEST_F(AtlasInstance2Test, TheGhostUpdateIsTheBitWritersBytes)
{
   const std::string hex = runAtlasCommand(std::string("python3 '") + THAUM_FIXTURES +
                                           "/atlas/makeInstanceBits.py'");
   // The expected bytes arrive as hex text from a separate script. Two digits make one byte, and
   // reading stops at the first character that is not a digit, such as the line end. 730 bits
   // round up to 92 bytes.
   std::vector<U8> golden;
   for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(U8(hex[i])); i += 2)
      golden.push_back(U8(std::stoi(hex.substr(i, 2), nullptr, 16)));
   // Two flags, two lengths, 9 characters, the size, 19 floats: 730 bits.
   ASSERT_EQ((2u + 16 + 72 + 32 + 19 * 32 + 7) / 8, golden.size());

   // Never registered, so onAdd does not run and no file is opened; packing needs only the fields.
   // The names, 4 and 5 characters long, lie wholly above 127 to show that such bytes pass
   // unchanged.
   AtlasInstance2 host;
   host.setDataField(StringTable::insert("detailTex"), nullptr, "\xc4\xd6\xdc\xe4");
   host.setDataField(StringTable::insert("atlasFile"), nullptr, "\xf6\xfc\xdf\xe9\xe8");
   host.setDataField(StringTable::insert("lightMapSize"), nullptr, "256");
   MatrixF transform;
   // Stored row by row: a quarter turn about z, with the position 10, -20, 5 at the end of the
   // first three rows.
   const F32 m[16] = {0, -1, 0, 10, 1, 0, 0, -20, 0, 0, 1, 5, 0, 0, 0, 1};
   std::memcpy(transform.m, m, sizeof(m));
   host.setTransform(transform);
   host.setScale(Point3F(1, 2, 0.5f));
   // Zeroed because 730 bits leave 6 spare bits in the last of the 92 bytes, and those are
   // compared too.
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // With every mask bit set all parts are written, and the 0 returned means that nothing is left
   // for a later update.
   EXPECT_EQ(0u, host.packUpdate(nullptr, 0xFFFFFFFF, &out));
   ASSERT_EQ(golden.size(), size_t(out.getPosition()));
   EXPECT_EQ(golden, std::vector<U8>(buffer, buffer + golden.size()));

   // A ghost reads the same bytes back.
   GhostAtlasInstance2 ghost;
   BitStream in(golden.data(), S32(golden.size()));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_STREQ("\xc4\xd6\xdc\xe4", ghost.getDetailTexName());
   EXPECT_STREQ("\xf6\xfc\xdf\xe9\xe8", ghost.getAtlasFileName());
   EXPECT_EQ(256, ghost.getLightMapSize());
   EXPECT_EQ(Point3F(10, -20, 5), ghost.getTransform().getPosition());
   // The render transform is held apart from the other, so the ghost must set both or it would be
   // drawn in the wrong place until it next moved.
   EXPECT_EQ(Point3F(10, -20, 5), ghost.getRenderTransform().getPosition());
   EXPECT_EQ(Point3F(1, 2, 0.5f), ghost.getScale());

   // A cut update is a packet error and changes nothing.
   GhostAtlasInstance2 other;
   // 40 of the 92 bytes, so the stream ends in the middle of the update.
   BitStream cut(golden.data(), 40);
   // The error text is shared by the whole process: cleared first so that only this read can set
   // it, and cleared after so that it does not reach later tests.
   NetConnection::clearPacketError();
   other.unpackUpdate(nullptr, &cut);
   EXPECT_STRNE("", NetConnection::getPacketError());
   NetConnection::clearPacketError();
   // 1024 is the size of a new object, while the full update carries 256, so nothing read before
   // the cut was stored.
   EXPECT_EQ(1024, other.getLightMapSize());
}

TEST_F(AtlasInstance2Test, TheScriptInterfaceRegistersBothClassesToolsAndVariables)
{
   // Argument counts include the function name (and the object for methods).
   struct Entry
   {
      // With the name counted, {4, 4} means exactly three arguments in script, and {5, 20} means
      // four to nineteen.
      const char* name;
      S32 minArgs, maxArgs;
   } functions[] = {
       {"generateChunkFileFromRaw16", 8, 8}, {"atlasOldGenerateChunkFileFromRaw16", 8, 8},
       {"doChunkGen", 1, 1},                 {"testCHF", 1, 1},
       {"generateTQT", 5, 5},                {"mergeTQT", 6, 6},
       {"atlasGenerateBlenderTerrain", 5, 20}, {"atlasGenerateUniqueTerrain", 4, 4},
       {"atlasDumpFileInfo", 3, 3},          {"atlasConvertTextureTOC", 4, 4},
       {"atlasGenerateGeometryFromHeightfield", 6, 6}, {"atlasGenerateTextureTOCFromLargeJPEG", 4, 4},
       {"atlasGenerateTextureTOCFromTiles", 5, 5}, {"atlasGenerateOpacityTOC", 4, 4},
       {"importOldAtlasCHU", 3, 3},          {"importOldAtlasTQT", 3, 3},
       {"AtlasGeomChunk_dumpIOStatistics", 1, 1},
   };
   for (const Entry& e : functions)
   {
      // The name goes through the string table because namespaces look entries up by the table's
      // pointer, not by comparing letters.
      NamespaceEntry* entry = Namespace::global()->lookup(StringTable::insert(e.name));
      ASSERT_NE(nullptr, entry) << e.name;
      EXPECT_EQ(e.minArgs, entry->mMinArgs) << e.name;
      EXPECT_EQ(e.maxArgs, entry->mMaxArgs) << e.name;
   }
   // The file dump says that it does nothing yet, not as an error.
   ConsoleCapture capture;
   eval("atlasDumpFileInfo(1, 2);");
   EXPECT_TRUE(capture.at(Con::Error).empty());
   EXPECT_EQ(std::vector<std::string>{"atlasDumpFileInfo - not implemented yet"}, capture.at(Con::Normal));
   // The first-generation object names itself and is not added.
   ConsoleCapture first;
   eval("new AtlasInstance(Terrain) { chunkFile = \"a.chu\"; };");
   EXPECT_EQ(nullptr, Sim::findObject("Terrain"));
   ASSERT_FALSE(first.at(Con::Error).empty());
   // Only the prefix is checked, which tells that the message came from the old class's own onAdd.
   EXPECT_EQ(0u, first.at(Con::Error)[0].rfind("AtlasInstance::onAdd - ", 0));
   // Variables bound to the engine.
   eval("$AtlasInstance2::lockFrustrum = 1; $AtlasInstance2::renderChunkBoundsDebugLevel = 3;"
        "$AtlasInstance::synchronousLoad = 1;");
   EXPECT_TRUE(AtlasInstance2::smLockFrustrum);
   EXPECT_EQ(3, AtlasInstance2::smRenderChunkBoundsDebugLevel);
   // These are static members that every terrain reads, so they are put back for the tests that
   // follow.
   eval("$AtlasInstance2::lockFrustrum = 0; $AtlasInstance2::renderChunkBoundsDebugLevel = 0;");
   // The two texture profiles.
   EXPECT_NE(nullptr, GFXTextureProfile::find("AtlasClipMapTextureProfile"));
   EXPECT_NE(nullptr, GFXTextureProfile::find("AtlasClipMapTextureRTProfile"));
}
} // namespace

// The light map answers the colour under a hit: its render object-space x
// and y over the box's width and depth, kept inside the map.
TEST_F(AtlasInstance2Test, TheLightMapAnswersTheColourUnderAHit)
{
   GhostAtlasInstance2* client = make<GhostAtlasInstance2>(Unique, "", 64);
   ASSERT_NE(nullptr, client);
   // A light map that keeps its bitmap, as the lighting's cache makes one.
   auto* made = new GBitmap(64, 64, false, GFXFormatR8G8B8);
   // Three bytes a texel. The black ground makes a sample that lands one texel off differ from the
   // two coloured ones.
   std::memset(made->getWritableBits(), 0, size_t(64) * 64 * 3);
   made->setColor(16, 48, ColorI(10, 20, 30, 255));
   made->setColor(63, 0, ColorI(200, 100, 50, 255));
   client->setLightMap(GFXTexHandle(made, &GFXDefaultPersistentProfile, true));
   ASSERT_TRUE(client->getLightMap() && client->getLightMap()->getBitmap());
   const Box3F& box = client->getObjBox();
   const F32 width = box.maxExtents.x - box.minExtents.x, depth = box.maxExtents.y - box.minExtents.y;
   // The half aims at a texel's centre: 16.5 / 64 of the width falls in column 16, and 17.5 / 64
   // in the black column beside it. In the last case u = 1.5 is held to column 63 and v = -0.5 to
   // row 0.
   const struct
   {
      F32 u, v;
      ColorI want;
   } cases[] = {
       {16.5f / 64, 48.5f / 64, ColorI(10, 20, 30, 255)},
       {17.5f / 64, 48.5f / 64, ColorI(0, 0, 0, 255)},
       // Beyond the box: the nearest edge texel.
       {1.5f, -0.5f, ColorI(200, 100, 50, 255)},
   };
   for (const auto& c : cases)
   {
      RayInfo hit;
      // The point is built in the terrain's own space and then moved into the world, since a hit
      // carries a world position and sampleLightMap has to turn it back.
      client->getRenderTransform().mulPoint(Point3F(c.u * width, c.v * depth, 0), hit.point);
      ColorF colour;
      ASSERT_TRUE(client->sampleLightMap(hit, &colour));
      // The bitmap holds 0 to 255 and the answer 0 to 1, so a red of 10 must come back as 10 /
      // 255, about 0.039.
      EXPECT_NEAR(c.want.red / 255.0f, colour.red, 1e-6f) << c.u << "," << c.v;
      EXPECT_NEAR(c.want.green / 255.0f, colour.green, 1e-6f) << c.u << "," << c.v;
      EXPECT_NEAR(c.want.blue / 255.0f, colour.blue, 1e-6f) << c.u << "," << c.v;
   }
}
