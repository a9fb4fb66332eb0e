// A storm of random requests, cancels, stores and sync passes over a file
// with three TOCs while its IO and deserializer threads run: every chunk a
// stub ever shows is one stored for it, states agree with chunks, and the
// file read again holds each stub's last store. Built a second time with
// ThreadSanitizer (THAUM_TSAN), which checks the threads' hand-offs.
#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "atlas/resource/atlasTexChunk.h"
#include "atlasTextChunks.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "gfx/texture/ddsFile.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Storm
{
   std::mt19937 rng;
   std::vector<std::set<std::string>> everStored[3];
   std::vector<std::string> lastStored[3];
   int keys[3] = {};
   U32 storeCount = 0;

   U32 pick(U32 n) { return U32(rng() % n); }
};

template <typename TOC>
void store(Storm& storm, int t, TOC* toc, U32 index, bool wait)
{
   const std::string text = "store " + std::to_string(storm.storeCount++) + " of " + std::to_string(index);
   auto* chunk = textChunk(toc, text);
   storm.everStored[t][index].insert(text);
   storm.lastStored[t][index] = text;
   ASSERT_TRUE(toc->setChunk(toc->getStub(index), chunk, wait));
}

template <typename TOC>
void step(Storm& storm, int t, TOC* toc)
{
   const U32 index = storm.pick(toc->getStubCount());
   auto* stub = toc->getStub(index);
   void* requester = &storm.keys[storm.pick(3)];
   const U32 what = storm.pick(10);
   if (what < 5)
   {
      const F32 priority = F32(storm.pick(100)) / 100.0f;
      stub->setRequester(requester, priority, 0);
      toc->requestLoad(stub, 0, priority);
   }
   else if (what < 8)
   {
      stub->removeRequester(requester);
      toc->cancelLoad(stub, 0);
   }
   else if (what < 9)
      store(storm, t, toc, index, false);
   // What a stub shows is consistent and was stored for it.
   ASSERT_EQ(stub->mState == AtlasStubLoaded, stub->mChunk != nullptr);
   if (stub->mChunk)
   {
      const std::string text = chunkText(*stub->mChunk);
      ASSERT_TRUE(storm.everStored[t][index].count(text)) << text;
   }
}

template <typename TOC>
void releaseAll(TOC* toc)
{
   for (U32 i = 0; i < toc->getStubCount(); ++i)
   {
      toc->getStub(i)->clearRequesters();
      toc->cancelLoad(toc->getStub(i), 0);
   }
}

template <typename TOC>
void checkLastStores(Storm& storm, int t, TOC* toc)
{
   for (U32 i = 0; i < toc->getStubCount(); ++i)
   {
      auto* stub = toc->getStub(i);
      ASSERT_TRUE(toc->immediateLoad(stub, 0)) << t << " " << i;
      EXPECT_EQ(chunkText(*stub->mChunk), storm.lastStored[t][i]);
      toc->unloadChunk(stub);
   }
}
} // namespace

TEST(AtlasStorm, RandomRequestsCancelsAndStoresAcrossTheThreads)
{
   const U32 seed = std::getenv("ATLAS_STORM_SEED") ? U32(std::atoi(std::getenv("ATLAS_STORM_SEED")))
                                                    : U32(std::random_device{}());
   std::printf("atlas storm seed %u (ATLAS_STORM_SEED repeats it)\n", seed);
   SCOPED_TRACE("seed " + std::to_string(seed));
   Storm storm;
   storm.rng.seed(seed);

   char folder[] = "/tmp/thaumStormXXXXXX";
   ASSERT_NE(mkdtemp(folder), nullptr);
   const std::string path = std::string(folder) + "/storm.atlas";
   {
      AtlasFile file;
      auto* geom = new AtlasResourceGeomTOC;
      auto* tex = new AtlasResourceTexTOC;
      auto* config = new AtlasResourceConfigTOC;
      geom->initEmpty(4);
      tex->initEmpty(3);
      config->initEmpty(0, 6);
      file.addTOC(geom);
      file.addTOC(tex);
      file.addTOC(config);
      ASSERT_TRUE(file.createNew(path.c_str()));
      file.startLoaderThreads();
      const U32 counts[] = {geom->getStubCount(), tex->getStubCount(), config->getStubCount()};
      for (int t = 0; t < 3; ++t)
      {
         storm.everStored[t].resize(counts[t]);
         storm.lastStored[t].resize(counts[t]);
      }
      for (U32 i = 0; i < counts[0]; ++i)
         store(storm, 0, geom, i, false);
      for (U32 i = 0; i < counts[1]; ++i)
         store(storm, 1, tex, i, false);
      for (U32 i = 0; i < counts[2]; ++i)
         store(storm, 2, config, i, i + 1 == counts[2]);
      releaseAll(geom);
      releaseAll(tex);
      releaseAll(config);

      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      for (U32 round = 0; std::chrono::steady_clock::now() < until && !testing::Test::HasFailure(); ++round)
      {
         const U32 t = storm.pick(3);
         if (t == 0)
            step(storm, 0, geom);
         else if (t == 1)
            step(storm, 1, tex);
         else
            step(storm, 2, config);
         file.sync();
         if (round % 8 == 0)
            Platform::sleep(1);
      }
      releaseAll(geom);
      releaseAll(tex);
      releaseAll(config);
      // Stores already queued land before the file closes.
   }
   std::printf("atlas storm: %u stores\n", storm.storeCount);
   AtlasFile again;
   ASSERT_TRUE(again.open(path.c_str()));
   checkLastStores(storm, 0, again.findTOC<AtlasResourceGeomTOC>());
   checkLastStores(storm, 1, again.findTOC<AtlasResourceTexTOC>());
   checkLastStores(storm, 2, again.findTOC<AtlasResourceConfigTOC>());
   EXPECT_EQ(AtlasRequesterPool::getNodesInUse(), 0u);
   std::filesystem::remove_all(folder);
}

// The loader thread names chunk entries through the string table while the
// main thread names things too: insertions from two threads at once, enough
// of them to rebuild the buckets several times, each find its own text.
TEST(AtlasStorm, TheStringTableTakesInsertionsFromTwoThreadsAtOnce)
{
   constexpr int kEach = 4000;
   auto insertAll = [](char prefix, std::vector<StringTableEntry>* entries) {
      for (int i = 0; i < kEach; ++i)
         entries->push_back(
             StringTable::insert((std::string(1, prefix) + "storm" + std::to_string(i)).c_str()));
   };
   std::vector<StringTableEntry> fromMain, fromOther;
   std::thread other(insertAll, 'b', &fromOther);
   insertAll('a', &fromMain);
   other.join();
   for (int i = 0; i < kEach; ++i)
   {
      EXPECT_EQ("astorm" + std::to_string(i), fromMain[size_t(i)]);
      EXPECT_EQ("bstorm" + std::to_string(i), fromOther[size_t(i)]);
      EXPECT_EQ(fromOther[size_t(i)], StringTable::lookup(("bstorm" + std::to_string(i)).c_str()));
   }
}

// Texture chunks in DDS form are read on the loader thread and freed on the
// main thread: images made and freed on several threads at once leave the
// count of live images where it started.
TEST(AtlasStorm, DDSImagesMadeAndFreedOnSeveralThreadsAreCountedRight)
{
   // A 4 x 4 DXT1 texture chunk: the format byte, the 128-byte header, one block.
   std::vector<U8> payload(1 + 128 + 8, 0);
   auto put = [&](size_t at, U32 value) { std::memcpy(&payload[1 + at], &value, 4); };
   payload[0] = AtlasTexChunk::FormatDDS;
   std::memcpy(&payload[1], "DDS ", 4);
   put(4, 124);         // header size
   put(8, 0x81007);     // caps, height, width, pixel format, linear size
   put(12, 4);          // height
   put(16, 4);          // width
   put(20, 8);          // linear size
   put(76, 32);         // pixel format size
   put(80, 0x4);        // four-character code
   std::memcpy(&payload[1 + 84], "DXT1", 4);
   put(108, 0x1000);    // caps: texture
   const U32 before = DDSFile::getExtantCount();
   constexpr int kThreads = 4, kEach = 500;
   std::atomic<int> read{0};
   auto work = [&] {
      for (int i = 0; i < kEach; ++i)
      {
         AtlasTexChunk chunk;
         MemStream stream(U32(payload.size()), payload.data(), true, false);
         if (chunk.read(stream) && chunk.mDDS)
         {
            ++read;
            DDSFile copy(*chunk.mDDS);
         }
      }
   };
   std::vector<std::thread> threads;
   for (int t = 0; t < kThreads; ++t)
      threads.emplace_back(work);
   for (std::thread& thread : threads)
      thread.join();
   EXPECT_EQ(kThreads * kEach, read.load());
   EXPECT_EQ(before, DDSFile::getExtantCount());
}
