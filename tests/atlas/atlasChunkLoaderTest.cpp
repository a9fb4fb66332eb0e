// The chunk terrain's shared resource and its loader: sharing between terrain
// objects, request queues and priorities, the per-frame service, synchronous
// mode, precaching and texture tiles (makeTQT.py's files on the null device).
#include "../core/consoleCapture.h"
#include "atlas/old/atlasTQTFile.h"
#include "chunkLoaderTestSupport.h"
#include "gfx/Null/gfxNullDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// A stand-in for a terrain object: only its address is used, as the key of
// its requests.
struct LoaderUser
{
   int unused = 0;
};

// Lines printed at any level that contain text.
size_t loaderLinesWith(const ConsoleCapture& capture, const std::string& text)
{
   // Each captured entry is a pair of level and text. A line counts once, however often it
   // contains the text.
   return size_t(std::count_if(capture.all().begin(), capture.all().end(), [&](const auto& line) {
      return line.second.find(text) != std::string::npos;
   }));
}

// Synchronous loading for the life of the guard.
class SynchronousLoad
{
public:
   // The guard only changes the variable; the thread follows at a later serviceLoader(), as
   // SynchronousModeStopsAndRestartsTheThread shows. Its end sets false and not the earlier value,
   // so an inner guard would also end an outer one.
   SynchronousLoad() { Con::setBoolVariable("$AtlasInstance::synchronousLoad", true); }
   ~SynchronousLoad() { Con::setBoolVariable("$AtlasInstance::synchronousLoad", false); }
};

// Loads a three-level file, 1 + 4 + 16 = 21 chunks, into a resource that has no terrain object
// yet. Each test decides whether to open the streams with initialize(), and whether to add an
// instance, which starts the thread.
class AtlasChunkLoader : public testing::Test
{
protected:
   void SetUp() override
   {
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
      ASSERT_TRUE(root.written());
      resource = root.load();
      ASSERT_NE(nullptr, resource);
      ASSERT_EQ(3, resource->mTreeDepth);
   }

   AtlasResourceEntry* chunk(S32 level, S32 x, S32 y)
   {
      // nodeIndex() takes y before x, while this helper takes x first: chunk(1, 1, 0) is the level
      // 1 chunk with x 1 and y 0.
      return resource->getEntry(AtlasTOC::nodeIndex(level, y, x));
   }

   ChunkLoaderRoot root;
   AtlasResource* resource = nullptr;
   // serviceLoader() works once for each frame number, so every call that should do something
   // needs a new one, hence the ++frame throughout.
   S32 frame = 0;
   LoaderUser first, second;
};

TEST_F(AtlasChunkLoader, TwoObjectsOnOneFileShareOneResourceAndThread)
{
   EXPECT_EQ(resource, root.load());
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   ConsoleCapture capture;
   resource->addInstance();
   const Thread* thread = resource->getLoaderThread();
   ASSERT_NE(nullptr, thread);
   EXPECT_TRUE(resource->isLoaderRunning());

   // Done while the thread runs. The loader is stopped for the change of streams and started
   // again, which accounts for one of the two death lines counted at the end.
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr)); // the second object's onAdd
   resource->addInstance();
   EXPECT_EQ(2u, resource->getInstanceCount());
   EXPECT_TRUE(resource->isLoaderRunning());

   // The loader still loads after the second initialisation.
   resource->requestGeometry(resource->getRoot(), &first, 1.0f, 2);
   ASSERT_TRUE(serviceUntil(*resource, frame, [&] { return resource->getRoot()->isResident(0); }));

   // From two instances to one: thread and chunks stay. Only the step from one to none stops the
   // loader and purges.
   resource->removeInstance();
   EXPECT_TRUE(resource->isLoaderRunning());
   EXPECT_TRUE(resource->getRoot()->isResident(0));
   resource->removeInstance();
   EXPECT_FALSE(resource->isLoaderRunning());
   EXPECT_EQ(nullptr, resource->getLoaderThread());
   EXPECT_FALSE(resource->getRoot()->isResident(0)); // purged
   // One line from the second initialize() and one from the last removeInstance().
   EXPECT_EQ(2u, loaderLinesWith(capture, "iterations before death."));
   EXPECT_EQ(1u, loaderLinesWith(capture, "AtlasResource::purge - purging!"));
}

TEST_F(AtlasChunkLoader, InitializeRefusesFilesItCannotOpen)
{
   // A null or an empty tile path both mean terrain without tiles. In the last row the file exists
   // but is no tile file, and it gets the same error as a missing one.
   struct Case
   {
      const char* chunkPath;
      const char* tqtPath;
      bool ok;
      const char* error;
   } cases[] = {
       {"t/terrain.chu", nullptr, true, nullptr},
       {"t/terrain.chu", "", true, nullptr},
       {"t/missing.chu", nullptr, false, "Atlas::load - error opening 't/missing.chu' for read!"},
       {"t/terrain.chu", "t/missing.tqt", false, "Atlas::load - error opening 't/missing.tqt' for read!"},
       {"t/terrain.chu", "t/terrain.chu", false, "Atlas::load - error opening 't/terrain.chu' for read!"},
   };
   for (const Case& c : cases)
   {
      // A new capture for each case, so the count of 1 covers that case's lines alone.
      ConsoleCapture capture;
      EXPECT_EQ(c.ok, resource->initialize(c.chunkPath, c.tqtPath)) << c.chunkPath << " " << c.tqtPath;
      if (c.error)
         EXPECT_EQ(1u, loaderLinesWith(capture, c.error)) << c.error;
      else
         EXPECT_TRUE(capture.errors().empty());
   }
}

TEST_F(AtlasChunkLoader, RepeatedRequestsKeepOneRequestAtTheHighestPriority)
{
   // Each requester's latest wish counts, and the request takes the highest of them. In the third
   // row the first user asks for 5, the second for 2, then the first for 1: the wishes are now 1
   // and 2, so the result is 2 and not the old 5.
   struct Case
   {
      F32 firstPriority, secondPriority, firstAgain, expected;
   } cases[] = {
       {2.0f, 5.0f, 2.0f, 5.0f},
       {5.0f, 2.0f, 5.0f, 5.0f},
       {5.0f, 2.0f, 1.0f, 2.0f}, // the first lowered its own wish
       {3.0f, 3.0f, 3.0f, 3.0f},
   };
   for (const Case& c : cases)
   {
      AtlasResourceEntry* entry = resource->getRoot();
      resource->requestGeometry(entry, &first, c.firstPriority, 2);
      resource->requestGeometry(entry, &second, c.secondPriority, 2);
      resource->requestGeometry(entry, &first, c.firstAgain, 2);
      ASSERT_EQ(1u, resource->getQueuedGeometryCount());
      EXPECT_EQ(c.expected, resource->getQueuedGeometry(0)->mPriority) << c.firstPriority;
      EXPECT_EQ(2u, entry->countRequesters());
      // Each release removes that user's requester record, so none may be left after the second.
      entry->release(0, &first);
      entry->release(0, &second);
      EXPECT_EQ(0u, entry->countRequesters());
      // Dispatched and loaded on the main thread, the request goes back.
      SynchronousLoad sync;
      // Two calls are needed: the first dispatches the request and loads it, the second takes the
      // result and returns the request to its pool.
      resource->serviceLoader(++frame);
      resource->serviceLoader(++frame);
      EXPECT_EQ(0u, resource->getQueuedGeometryCount());
      EXPECT_EQ(0u, resource->getRequestsInUse());
      // Leaves the root without geometry, so the next case starts as this one did.
      entry->doUnload(0);
   }
}

TEST_F(AtlasChunkLoader, ChildrenWaitForTheirParentsData)
{
   // The root has no geometry or texture at this point, so the child's ordinary requests are
   // dropped, whether they name a requester or not.
   AtlasResourceEntry* child = chunk(1, 1, 0);
   resource->requestGeometry(child, &first, 1.0f, 1);
   resource->requestTexture(child, &first, 1.0f, 4);
   resource->requestTexture(child, nullptr, 1.0f, 4);
   EXPECT_EQ(0u, resource->getQueuedGeometryCount());
   EXPECT_EQ(0u, resource->getQueuedTextureCount());
   resource->requestGeometry(child, nullptr, 1.0f, 3); // the leaf preload's way
   resource->requestGeometry(resource->getRoot(), &first, 1.0f, 2);
   resource->requestTexture(resource->getRoot(), &first, 1.0f, 4);
   // The child's preload request and the root's make two; the root needs no parent, so its texture
   // request is the only one queued.
   EXPECT_EQ(2u, resource->getQueuedGeometryCount());
   EXPECT_EQ(1u, resource->getQueuedTextureCount());
}

TEST_F(AtlasChunkLoader, AChunkWhoseParentLeftIsForceDiscarded)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   SynchronousLoad sync;
   AtlasResourceEntry* top = resource->getRoot();
   AtlasResourceEntry* child = chunk(1, 1, 1);
   // The only reference to the root, so that the release further down takes the count to 0 and
   // unloads it at once.
   top->addRef(0);
   resource->requestGeometry(top, &first, 1.0f, 2);
   resource->precache();
   ASSERT_TRUE(top->isResident(0));

   ConsoleCapture capture;
   // Accepted because the parent is resident now; whether it still is gets checked again when the
   // chunk is installed.
   resource->requestGeometry(child, &first, 1.0f, 1);
   ASSERT_EQ(1u, resource->getQueuedGeometryCount());
   // The result is loaded but waits for the next service to install it. The test uses that gap to
   // remove the parent.
   EXPECT_TRUE(resource->serviceLoader(++frame)); // dispatched and loaded
   EXPECT_FALSE(child->isResident(0));
   top->release(0, &first); // the parent leaves before the child is installed
   EXPECT_FALSE(top->isResident(0));
   resource->serviceLoader(++frame);
   EXPECT_FALSE(child->isResident(0));
   // The message gives x, y and then the level.
   EXPECT_EQ(1u, loaderLinesWith(capture, "  - Force-discarding chunk (1, 1) @ 1"));
   EXPECT_EQ(0u, resource->getRequestsInUse());

   // A precache installs it all the same.
   resource->requestGeometry(child, nullptr, 1.0f, 3);
   resource->precache();
   EXPECT_TRUE(child->isResident(0));
   EXPECT_FALSE(top->isResident(0));
   // Still the one from before, so the precache discarded nothing.
   EXPECT_EQ(1u, loaderLinesWith(capture, "Force-discarding"));
}

TEST_F(AtlasChunkLoader, AServerPrecacheMakesEveryLeafResident)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   ConsoleCapture capture;
   // Preloading asks for the leaves without their parents, which is why level 1 is not resident
   // afterwards.
   resource->preloadLeafGeometry(nullptr);
   EXPECT_TRUE(levelResident(*resource, 2, 0));
   EXPECT_FALSE(levelResident(*resource, 1, 0));
   // The preload holds a reference on the leaf, checked on one of them, so it stays loaded without
   // a terrain object asking for it.
   EXPECT_EQ(1u, chunk(2, 3, 2)->mRefCount[0]);
   EXPECT_EQ(0u, resource->getRequestsInUse());
   const std::string completed = "AtlasInstance( - ) - Completed precache in ";
   ASSERT_EQ(1u, loaderLinesWith(capture, completed));
   // Finds the line that starts with the message and reads the number right after it. The time
   // must print as at least 1, even when the load was quicker.
   for (const auto& line : capture.all())
      if (line.second.find(completed) == 0)
         EXPECT_GE(std::atoi(line.second.c_str() + completed.size()), 1) << line.second;
   // Outside synchronous mode the loader runs again afterwards.
   EXPECT_TRUE(resource->isLoaderRunning());
   // No instance was added, so no removeInstance() will stop the thread; the test has to do it.
   resource->stopLoader();
}

TEST_F(AtlasChunkLoader, SynchronousModeStopsAndRestartsTheThread)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   resource->addInstance();
   ASSERT_TRUE(resource->isLoaderRunning());
   {
      SynchronousLoad sync;
      resource->requestGeometry(resource->getRoot(), &first, 1.0f, 2);
      // This call stops the thread and does the load itself. True says there is more to do, namely
      // installing the result.
      EXPECT_TRUE(resource->serviceLoader(++frame));
      EXPECT_FALSE(resource->isLoaderRunning());
      EXPECT_FALSE(resource->getRoot()->isResident(0));
      EXPECT_FALSE(resource->serviceLoader(++frame)); // installed; nothing more to do
      EXPECT_TRUE(resource->getRoot()->isResident(0));
      EXPECT_FALSE(resource->serviceLoader(frame)); // once a frame
   }
   // The guard has gone, and the first service after it starts the thread again.
   resource->serviceLoader(++frame);
   EXPECT_TRUE(resource->isLoaderRunning());
   EXPECT_TRUE(serviceUntil(
       *resource, frame, [&] { return levelResident(*resource, 1, 0); },
       [&] {
          // Run again for each frame waited. Repeating is harmless, since a chunk keeps one
          // request, and the children are accepted because the root is already resident.
          for (S32 i = 0; i < 4; ++i)
             resource->requestGeometry(resource->getRoot()->mChildren[i], &first, 1.0f + F32(i), 1);
       }));
   resource->removeInstance();
   EXPECT_FALSE(resource->isLoaderRunning());
}

TEST_F(AtlasChunkLoader, StreamsAreReplacedOnlyWithTheLoaderStopped)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   resource->addInstance();
   for (S32 round = 0; round < 3; ++round)
   {
      // Keep the loader busy while the streams are replaced.
      const auto requestAll = [&] {
         // Asks for all 21 chunks in the way that does not wait for parents, so the leaves can
         // load in any order.
         for (U32 i = 0; i < resource->mChunkCount; ++i)
            resource->requestGeometry(resource->getEntryAt(i), nullptr, F32(i), 3);
      };
      requestAll();
      resource->serviceLoader(++frame);
      // Called with requests queued and dispatched, when the thread may be reading from the old
      // stream. The loader must have stopped before that stream is replaced, and be running again
      // on return.
      ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
      EXPECT_TRUE(resource->isLoaderRunning());
      EXPECT_TRUE(serviceUntil(*resource, frame, [&] { return levelResident(*resource, 2, 0); },
                               requestAll));
      // Without this the leaves would still be resident in the next round, and its wait would end
      // at once without loading anything.
      resource->purge();
   }
   resource->removeInstance();
}

TEST_F(AtlasChunkLoader, AStepOfAStoppingLoaderEatsWhatItLoaded)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
   AtlasResourceEntry* top = resource->getRoot();
   AtlasResourceEntry* children[3] = {chunk(1, 0, 0), chunk(1, 1, 0), chunk(1, 0, 1)};
   for (AtlasResourceEntry* child : children)
      resource->requestGeometry(child, nullptr, 1.0f, 3);
   {
      SynchronousLoad sync;
      // A service loads one chunk, so one result waits to be installed and two requests remain for
      // the steps below.
      EXPECT_TRUE(resource->serviceLoader(++frame)); // three dispatched, one loaded
   }
   // Neither a running loader nor synchronous mode: the step's result has
   // no taker and is freed.
   ConsoleCapture capture;
   // Takes the second request on the test's own thread and loads it with nobody to hand it to.
   EXPECT_TRUE(resource->processThreadGeomRequests());
   EXPECT_EQ(1u, loaderLinesWith(capture, "had to eat a geom!"));
   EXPECT_EQ(1u, capture.warnings().size());
   {
      SynchronousLoad sync;
      resource->precache(); // installs the first and loads the last
   }
   S32 resident = 0;
   for (AtlasResourceEntry* child : children)
      resident += child->isResident(0);
   // Three requested, one eaten: the first and the last remain.
   EXPECT_EQ(2, resident);
   EXPECT_FALSE(top->isResident(0));
}

// --- texture tiles ---------------------------------------------------------------------------

// makeTQT.py's files, written once for the test program.
const TempDir& loaderTileFiles()
{
   // Static locals are set up once and in this order, so the folder exists before the script
   // writes to it. The exit code is checked at every call, so each test that needs the files
   // reports a failed script.
   static TempDir folder;
   static const int made = std::system(
       ("python3 '" + std::string(THAUM_TOOLS) + "/makeTQT.py' fixtures '" + folder.path() + "'").c_str());
   EXPECT_EQ(0, made);
   return folder;
}

// Adds tile files and a null device to a two-level terrain of 1 + 4 = 5 chunks. In these tests
// kind 1 is an entry's texture, as kind 0 is its geometry.
class AtlasChunkLoaderTextures : public testing::Test
{
protected:
   void SetUp() override
   {
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
      for (const char* name : {"two.tqt", "notDDS.tqt"})
         std::filesystem::copy_file(loaderTileFiles() / name, root / (std::string("t/") + name));
      ResourceManager->setModPaths(1, paths); // finds the copied files
      resource = root.load();
      ASSERT_NE(nullptr, resource);
      device = new GFXNullDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->init(GFXVideoMode());
   }
   // Both tests call removeInstance() first, which purges the textures while their device still
   // exists.
   void TearDown() override { GFXDevice::destroyAll(); }

   const char* paths[1] = {"t"};
   ChunkLoaderRoot root{2, 3};
   AtlasResource* resource = nullptr;
   GFXNullDevice* device = nullptr;
   LoaderUser user;
   S32 frame = 0;
};

TEST_F(AtlasChunkLoaderTextures, TilesBecomeTheEntriesTextures)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", "t/two.tqt"));
   resource->addInstance();
   resource->requestTexture(resource->getRoot(), &user, 1.0f, 4);
   ASSERT_TRUE(serviceUntil(*resource, frame, [&] { return resource->getRoot()->isResident(1); }));
   EXPECT_EQ(8u, resource->getRoot()->getTexture()->getBitmapWidth());
   // The children can only be asked for now, since requests made before the root had its texture
   // would have been ignored.
   ASSERT_TRUE(serviceUntil(
       *resource, frame, [&] { return levelResident(*resource, 1, 1); },
       [&] {
          for (AtlasResourceEntry* child : resource->getRoot()->mChildren)
             resource->requestTexture(child, &user, 1.0f, 4);
       }));
   resource->removeInstance();
   EXPECT_FALSE(levelResident(*resource, 0, 1)); // purged
}

TEST_F(AtlasChunkLoaderTextures, ATileWithoutAnImageLeavesTheEntryUntextured)
{
   ASSERT_TRUE(resource->initialize("t/terrain.chu", "t/notDDS.tqt"));
   // The loader thread may add lines while it runs, so the text is looked at only after
   // stopLoader().
   ConsoleCapture capture; // read once the loader has stopped
   resource->addInstance();
   resource->requestTexture(resource->getRoot(), &user, 1.0f, 4);
   ASSERT_TRUE(serviceUntil(*resource, frame, [&] { return resource->getRoot()->isResident(1); }));
   // x 1 and y 0 on level 1, the chunk the message at the end names as (1, 0@1).
   AtlasResourceEntry* broken = resource->getEntry(AtlasTOC::nodeIndex(1, 0, 1));
   ASSERT_EQ(1, broken->mX);
   // Leaves out the broken chunk, which would otherwise keep the wait from ever ending.
   const auto goodResident = [&] {
      for (AtlasResourceEntry* child : resource->getRoot()->mChildren)
         if (child != broken && !child->isResident(1))
            return false;
      return true;
   };
   const auto requestGood = [&] {
      for (AtlasResourceEntry* child : resource->getRoot()->mChildren)
         if (child != broken)
            resource->requestTexture(child, &user, 1.0f, 4);
   };
   // The broken tile is asked for once and goes through the loader alone.
   ASSERT_TRUE(serviceUntil(*resource, frame, goodResident, requestGood));
   resource->requestTexture(broken, &user, 9.0f, 4);
   ASSERT_TRUE(resource->isPending(broken, 1));
   // Waits until the request is finished and not until the chunk is resident, because this one
   // never gets a texture.
   ASSERT_TRUE(serviceUntil(*resource, frame, [&] { return !resource->isPending(broken, 1); }));
   resource->stopLoader();
   EXPECT_FALSE(broken->isResident(1));
   EXPECT_FALSE(bool(broken->getTexture()));
   // One request, one message: a failed tile is reported once and not tried again by itself.
   EXPECT_EQ(1u, loaderLinesWith(capture, "encountered problem reading DDS (1, 0@1)"));
   resource->removeInstance();
}
} // namespace
