// A storm of geometry requests, references, releases, purges, reopened
// streams and switches of synchronous mode over a chunk file while the loader thread runs:
// references and requester records stay one per holder, the pools come back
// empty, and the loader still loads afterwards. Built a
// second time with ThreadSanitizer (THAUM_TSAN), which checks the hand-offs
// through the slots.
#include "chunkLoaderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace
{
struct ChunkStorm
{
   explicit ChunkStorm(AtlasResource& r, U32 seed) : resource(r), rng(seed) {}

   U32 pick(U32 n) { return U32(rng() % n); }
   AtlasResourceEntry* entry() { return resource.getEntryAt(pick(resource.mChunkCount)); }

   // One terrain object's frame of wishes and lets-go.
   void step(S32 user)
   {
      const void* instance = &users[user];
      AtlasResourceEntry* e = entry();
      const U32 what = pick(20);
      if (what < 12)
      {
         if (e->mParent && !e->mParent->isResident(0))
            return; // the request would be ignored
         resource.requestGeometry(e, instance, F32(pick(40)) * 0.25f, 1);
         if (!held[user][e->mLabel])
         {
            e->addRef(0);
            held[user][e->mLabel] = true;
         }
      }
      else if (what < 18 && held[user][e->mLabel])
      {
         e->release(0, instance);
         held[user][e->mLabel] = false;
      }
      else if (what == 18 && pick(10) == 0)
         resource.purge();
      else if (what == 18 && pick(10) == 0)
         ASSERT_TRUE(resource.initialize("t/terrain.chu", nullptr)); // a new object's onAdd
      else if (what == 19 && pick(10) == 0)
         Con::setBoolVariable("$AtlasInstance::synchronousLoad", pick(4) == 0);
   }

   // Each entry holds one reference and one requester record per user
   // holding it, and says it is resident exactly when it has geometry.
   void check()
   {
      for (U32 label = 0; label < resource.mChunkCount; ++label)
      {
         const AtlasResourceEntry* e = resource.getEntry(label);
         const U32 holders = U32(held[0][label]) + U32(held[1][label]) + U32(held[2][label]);
         ASSERT_EQ(holders, e->mRefCount[0]) << "chunk " << label;
         ASSERT_EQ(holders, e->countRequesters()) << "chunk " << label;
         ASSERT_EQ(e->getGeometry() != nullptr, e->isResident(0)) << "chunk " << label;
      }
   }

   U32 residentCount() const
   {
      U32 count = 0;
      for (U32 label = 0; label < resource.mChunkCount; ++label)
         count += resource.getEntry(label)->isResident(0);
      return count;
   }

   void releaseAll()
   {
      for (S32 user = 0; user < 3; ++user)
         for (U32 label = 0; label < resource.mChunkCount; ++label)
            if (held[user][label])
            {
               resource.getEntry(label)->release(0, &users[user]);
               held[user][label] = false;
            }
   }

   AtlasResource& resource;
   std::mt19937 rng;
   int users[3] = {};
   std::vector<bool> held[3];
};

TEST(AtlasChunkLoaderStorm, RequestsAndReleasesAgainstTheLoaderThread)
{
   const U32 seed = std::random_device()();
   SCOPED_TRACE("seed " + std::to_string(seed));
   Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
   const U32 recordsBefore = AtlasChunkRequesterPool::getRecordsInUse();
   {
      ChunkLoaderRoot root(4, 5); // 85 chunks
      ASSERT_TRUE(root.written());
      AtlasResource* resource = root.load();
      ASSERT_NE(nullptr, resource);
      ASSERT_TRUE(resource->initialize("t/terrain.chu", nullptr));
      resource->addInstance();
      ChunkStorm storm(*resource, seed);
      for (auto& held : storm.held)
         held.assign(resource->mChunkCount, false);

      // Frames of three users' steps until 300 chunks were installed, most
      // of them by the thread.
      S32 frame = 0;
      U32 installs = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (installs < 300 && std::chrono::steady_clock::now() < deadline)
      {
         for (S32 user = 0; user < 3; ++user)
            storm.step(user);
         const U32 before = storm.residentCount();
         resource->serviceLoader(++frame);
         const U32 after = storm.residentCount();
         installs += after > before ? after - before : 0;
         if (frame % 50 == 0)
            storm.check();
         Platform::sleep(1);
      }
      EXPECT_GE(installs, 300u);
      Con::setBoolVariable("$AtlasInstance::synchronousLoad", false);
      storm.releaseAll();
      resource->purge();
      resource->serviceLoader(++frame);
      ASSERT_TRUE(resource->isLoaderRunning());

      // The loader still loads: the whole top level, asked for every frame.
      EXPECT_TRUE(serviceUntil(
          *resource, frame, [&] { return levelResident(*resource, 1, 0); },
          [&] {
             resource->requestGeometry(resource->getRoot(), &storm.users[0], 1.0f, 2);
             for (AtlasResourceEntry* child : resource->getRoot()->mChildren)
                resource->requestGeometry(child, &storm.users[0], 1.0f, 1);
          }));
      resource->removeInstance();
      EXPECT_FALSE(resource->isLoaderRunning());
   }
   EXPECT_EQ(recordsBefore, AtlasChunkRequesterPool::getRecordsInUse());
}
} // namespace
