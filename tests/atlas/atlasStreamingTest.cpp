// Streaming: requesters on stubs, the ranking pass, the IO and deserializer
// threads and the installation of chunks by sync.
#include "atlasTestSupport.h"

namespace
{
bool sawLine(const ConsoleCapture& console, const std::string& line)
{
   for (const auto& entry : console.all())
      if (entry.second == line)
         return true;
   return false;
}

template <typename TOC, typename Stub>
void want(TOC* toc, Stub* stub, void* requester, F32 priority)
{
   stub->setRequester(requester, priority, 7);
   toc->requestLoad(stub, 7, priority);
}

template <typename TOC, typename Stub>
void drop(TOC* toc, Stub* stub, void* requester)
{
   stub->removeRequester(requester);
   toc->cancelLoad(stub, 7);
}
} // namespace

TEST(AtlasStreaming, TwoRequestersShareOneLoadAndTheLastCancelUnloads)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   file.startLoaderThreads();
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   AtlasResourceGeomStub* stub = geom->getStub(2, 1, 3);
   int a = 0, b = 0;
   want(geom, stub, &a, 1.0f);
   want(geom, stub, &b, 0.5f);
   EXPECT_EQ(stub->getRequesterCount(), 2u);
   EXPECT_EQ(geom->getCandidates().size(), 1u);
   EXPECT_EQ(stub->mState, AtlasStubRequested);
   EXPECT_FLOAT_EQ(stub->mActivity, 0.1f);

   ASSERT_TRUE(syncUntil(file, [&] { return stub->mState == AtlasStubLoaded; }));
   ASSERT_NE(stub->mChunk, nullptr);
   EXPECT_EQ(chunkText(*stub->mChunk), atlasPayloadText("geom", 2, 1, 3));
   EXPECT_EQ(stub->mChunk->mOwningTOC, geom);
   EXPECT_FLOAT_EQ(stub->getMaxPriority(), 1.0f);

   drop(geom, stub, &a);
   EXPECT_EQ(stub->mState, AtlasStubLoaded);
   EXPECT_NE(stub->mChunk, nullptr);
   drop(geom, stub, &b);
   EXPECT_EQ(stub->mState, AtlasStubIdle);
   EXPECT_EQ(stub->mChunk, nullptr);
   EXPECT_TRUE(geom->getCandidates().empty());
   EXPECT_EQ(AtlasRequesterPool::getNodesInUse(), 0u);

   // Wanted again, it loads again.
   want(geom, stub, &a, 1.0f);
   ASSERT_TRUE(syncUntil(file, [&] { return stub->mState == AtlasStubLoaded; }));
   drop(geom, stub, &a);
}

TEST(AtlasStreaming, ChunkArrivingAfterItsCancelIsDiscarded)
{
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   AtlasResourceGeomStub* stub = geom->getStub(2, 3, 0);
   int a = 0;
   want(geom, stub, &a, 1.0f);
   // Ranked and dispatched while the IO thread does not run yet: the read
   // waits in its queue.
   ASSERT_TRUE(syncPass(file));
   ASSERT_EQ(file.getDispatched().size(), 1u);
   drop(geom, stub, &a);
   EXPECT_EQ(stub->mState, AtlasStubIdle);
   file.startLoaderThreads();
   const std::string discarded =
       "AtlasResourceTOC<StubType>::cbOnChunkReadComplete - discarding cancelled chunk (2 @ 3, 0)!";
   ASSERT_TRUE(syncUntil(file, [&] { return sawLine(console, discarded); }));
   EXPECT_EQ(stub->mChunk, nullptr);
   // The stub was never marked loading after its cancel: it can be wanted again.
   EXPECT_EQ(stub->mState, AtlasStubIdle);
   want(geom, stub, &a, 1.0f);
   ASSERT_TRUE(syncUntil(file, [&] { return stub->mState == AtlasStubLoaded; }));
   drop(geom, stub, &a);
}

TEST(AtlasStreaming, DispatchAlternatesOverTheTOCs)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   auto* config = file.findTOC<AtlasResourceConfigTOC>();
   int a = 0;
   for (U32 i = 0; i < 2; ++i)
   {
      want(geom, geom->getStub(i + 1), &a, 1.0f);
      want(tex, tex->getStub(i + 1), &a, 1.0f);
      want(config, config->getStub(i), &a, 1.0f);
   }
   ASSERT_TRUE(syncPass(file)); // ranks six requests and dispatches the first
   EXPECT_EQ(file.getPendingCount(), 5u);
   // Nothing more while the first read waits; forced, one per call.
   file.serviceLoadQueue(false);
   EXPECT_EQ(file.getDispatched().size(), 1u);
   for (int i = 0; i < 5; ++i)
      file.serviceLoadQueue(true);
   const auto dispatched = file.getDispatched();
   ASSERT_EQ(dispatched.size(), 6u);
   AtlasTOC* expected[] = {geom, tex, config, geom, tex, config};
   const U32 stubs[] = {1, 1, 0, 2, 2, 1};
   for (int i = 0; i < 6; ++i)
   {
      EXPECT_EQ(dispatched[i].first, expected[i]) << i;
      EXPECT_EQ(dispatched[i].second, stubs[i]) << i;
   }
   // The file is destroyed with six reads queued and no thread to run them.
}

TEST(AtlasStreaming, HigherPrioritiesAreOfferedFirstAndAtMostFive)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   int a = 0, b = 0;
   for (U32 i = 0; i < 8; ++i)
      want(geom, geom->getStub(i), &a, F32(i) * 0.1f);
   want(geom, geom->getStub(2u), &b, 5.0f); // its maximum counts
   std::vector<AtlasLoadRequest*> offered;
   geom->gatherLoadCandidates(offered, 5);
   ASSERT_EQ(offered.size(), 5u);
   const U32 order[] = {2, 7, 6, 5, 4};
   for (int i = 0; i < 5; ++i)
      EXPECT_EQ(offered[i]->mStubIndex, order[i]);
   for (AtlasLoadRequest* load : offered)
      delete load;
   // A candidate that moved on is pruned from the list.
   geom->immediateLoad(geom->getStub(7u), 0);
   offered.clear();
   geom->gatherLoadCandidates(offered, 10);
   EXPECT_EQ(offered.size(), 7u);
   EXPECT_EQ(geom->getCandidates().size(), 7u);
   for (AtlasLoadRequest* load : offered)
      delete load;
}

TEST(AtlasStreaming, RejectedChunksReturnTheirStubsToIdle)
{
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("badFrames.atlas").c_str()));
   file.startLoaderThreads();
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   int a = 0;
   for (U32 i = 0; i < 5; ++i)
      want(geom, geom->getStub(i), &a, 1.0f);
   ASSERT_TRUE(syncUntil(file, [&] {
      for (U32 i = 0; i < 5; ++i)
         if (geom->getStub(i)->mState != (i == 0 ? AtlasStubLoaded : AtlasStubIdle))
            return false;
      return geom->getCandidates().empty();
   }));
   EXPECT_GE(console.errors().size(), 3u);
   EXPECT_TRUE(sawLine(console, "AtlasChunk::readFromStream - (sent2) invalid chunk head sentinel!"));
   for (U32 i = 0; i < 5; ++i)
      drop(geom, geom->getStub(i), &a);
}

namespace
{
size_t linesContaining(const ConsoleCapture& console, const std::string& part)
{
   size_t count = 0;
   for (const auto& entry : console.all())
      count += entry.second.find(part) != std::string::npos;
   return count;
}

// Streams a damaged chunk and a good one of the same level, then asks for the
// damaged one again as a terrain object or an image cache does every frame.
template <typename TOC>
void checkRejectedChunkStaysRejected(const char* name, S32 level, S32 x, S32 y, U32 goodIndex,
                                     const char* reason)
{
   SCOPED_TRACE(name);
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture(name).c_str()));
   file.startLoaderThreads();
   auto* toc = file.findTOC<TOC>();
   auto* bad = toc->getStub(level, x, y);
   auto* good = toc->getStub(goodIndex);
   int a = 0;
   want(toc, bad, &a, 1.0f);
   want(toc, good, &a, 1.0f);
   ASSERT_TRUE(syncUntil(file, [&] {
      return good->mState == AtlasStubLoaded && bad->mState == AtlasStubIdle && toc->getCandidates().empty();
   }));
   for (int pass = 0; pass < 20; ++pass)
   {
      want(toc, bad, &a, 1.0f);
      EXPECT_EQ(bad->mState, AtlasStubIdle);
      EXPECT_TRUE(toc->getCandidates().empty());
      ASSERT_TRUE(syncPass(file));
   }
   EXPECT_EQ(file.getPendingCount(), 0u);
   EXPECT_TRUE(file.getDispatched().empty());
   // An immediate load does not read it again either.
   EXPECT_FALSE(toc->immediateLoad(bad, 0));
   // Read once: one reason, and one report naming the file and the stub.
   EXPECT_EQ(linesContaining(console, reason), 1u);
   const std::string report = "AtlasResourceTOC<StubType>::cbOnChunkReadComplete - '" + atlasFixture(name) +
                              "': the " + getTOCTypeName(toc) + " chunk (" + std::to_string(level) + " @ " +
                              std::to_string(x) + ", " + std::to_string(y) +
                              ") cannot be used; it is not read again.";
   EXPECT_EQ(linesContaining(console, report), 1u);
   // A chunk installed on it (a store) makes it an ordinary stub again.
   toc->instateChunk(bad, textChunk(toc, "stored"));
   toc->unloadChunk(bad);
   want(toc, bad, &a, 1.0f);
   EXPECT_EQ(bad->mState, AtlasStubRequested);
   drop(toc, bad, &a);
   drop(toc, good, &a);
}
} // namespace

TEST(AtlasStreaming, ARejectedChunkIsReportedOnceAndNeverReadAgain)
{
   checkRejectedChunkStaysRejected<AtlasResourceTexTOC>("badTile.atlas", 1, 1, 0, 1,
                                                        "(sent2) invalid chunk head sentinel!");
   // Stub 4 of badFrames has a wrong tail sentinel, stub 0 is good.
   checkRejectedChunkStaysRejected<AtlasResourceGeomTOC>("badFrames.atlas", 1, 1, 1, 0,
                                                         "(sent3) invalid chunk tail sentinel!");
}

TEST(AtlasStreaming, RequesterListsAndTheirPool)
{
   AtlasResourceTexStub one, two;
   int keys[3];
   one.setRequester(&keys[0], 0.25f, 1);
   one.setRequester(&keys[1], 0.75f, 2);
   one.setRequester(&keys[0], 0.5f, 3); // overwritten, not added
   two.setRequester(&keys[2], 0.1f, 4);
   EXPECT_EQ(one.getRequesterCount(), 2u);
   EXPECT_FLOAT_EQ(one.getMaxPriority(), 0.75f);
   EXPECT_EQ(one.getRequesters()->mRequester, &keys[1]); // newest first
   EXPECT_EQ(one.getRequesters()->mNext->mReason, 3);
   EXPECT_EQ(AtlasRequesterPool::getNodesInUse(), 3u);
   EXPECT_EQ(AtlasRequesterPool::getBlockCount(), 1u);
   one.removeRequester(&keys[2]); // absent: nothing
   one.removeRequester(&keys[1]);
   EXPECT_FLOAT_EQ(one.getMaxPriority(), 0.5f);
   one.clearRequesters();
   EXPECT_EQ(one.getRequesterCount(), 0u);
   EXPECT_FLOAT_EQ(one.getMaxPriority(), 0.0f);
   EXPECT_EQ(AtlasRequesterPool::getBlockCount(), 1u);
   two.removeRequester(&keys[2]);
   EXPECT_EQ(AtlasRequesterPool::getNodesInUse(), 0u);
   EXPECT_EQ(AtlasRequesterPool::getBlockCount(), 0u);
   // Negative priorities are compared as they are.
   one.setRequester(&keys[0], -2.0f, 0);
   one.setRequester(&keys[1], -1.0f, 0);
   EXPECT_FLOAT_EQ(one.getMaxPriority(), -1.0f);
}

TEST(AtlasStreaming, ActivityDecaysFromAtMostFiveAndNeverBelowZero)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   tex->getStub(0u)->mActivity = 7.0f;
   tex->getStub(1u)->mActivity = 0.3f;
   tex->getStub(2u)->mActivity = 3.0f;
   tex->decayActivity(1.0f);
   EXPECT_FLOAT_EQ(tex->getStub(0u)->mActivity, 4.0f);
   EXPECT_FLOAT_EQ(tex->getStub(1u)->mActivity, 0.0f);
   EXPECT_FLOAT_EQ(tex->getStub(2u)->mActivity, 2.0f);
   // Loads and unloads count: +1 installed, +0.5 unloaded.
   AtlasResourceTexStub* stub = tex->getStub(3u);
   ASSERT_TRUE(tex->immediateLoad(stub, 0));
   tex->unloadChunk(stub);
   EXPECT_FLOAT_EQ(stub->mActivity, 1.5f);
}

TEST(AtlasStreaming, DumpStubPrintsItsNodeAndRequesters)
{
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   int a = 0;
   geom->getStub(18u)->setRequester(&a, 0.5f, 0);
   geom->dumpStub(18);
   EXPECT_TRUE(sawLine(console, "  Geom - priority 0.500000, pos = 2@(3, 1), refCount=1"));
   geom->getStub(18u)->clearRequesters();
}

TEST(AtlasStreaming, APassInstallsAtMostItsBudgetAndTheRestFollowInOrder)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   file.setInstallsPerPass(2);
   EXPECT_EQ(file.getInstallsPerPass(), 2u);
   file.startLoaderThreads();
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   // Twelve leaves and nodes, wanted in index order (the first the most).
   constexpr U32 Wanted = 12;
   int a = 0;
   for (U32 i = 0; i < Wanted; ++i)
      want(geom, geom->getStub(i), &a, F32(Wanted - i));
   const auto installed = [&] {
      U32 count = 0;
      while (count < Wanted && geom->getStub(count)->mState == AtlasStubLoaded)
         ++count;
      // Nothing beyond the first not installed: they come in the wanted order.
      for (U32 i = count; i < Wanted; ++i)
         EXPECT_NE(geom->getStub(i)->mState, AtlasStubLoaded) << "stub " << i << " before " << count;
      return count;
   };

   // One pass ranks the best five and the threads read and build them all,
   // with no pass to install them.
   ASSERT_TRUE(syncPass(file));
   EXPECT_EQ(installed(), 0u);
   ASSERT_TRUE(waitUntil([&] { return file.getArrivedCount() == AtlasFile::CandidatesPerTOC; }));
   // Five ready: the pass installs the first two, the other three wait.
   ASSERT_TRUE(syncPass(file));
   EXPECT_EQ(installed(), 2u);
   EXPECT_GE(file.getArrivedCount(), 3u);
   // Every later pass installs two when two are ready (fewer only when
   // fewer are), the next ones in the wanted order, until all are in.
   U32 before = installed();
   ASSERT_TRUE(waitUntil([&] {
      const U32 ready = file.getArrivedCount();
      if (!syncPass(file))
         return true; // reported below
      const U32 now = installed();
      EXPECT_LE(now - before, 2u);
      EXPECT_GE(now - before, std::min(ready, 2u));
      before = now;
      return now == Wanted;
   }));
   EXPECT_EQ(installed(), Wanted);
   EXPECT_EQ(file.getArrivedCount(), 0u);
   for (U32 i = 0; i < Wanted; ++i)
   {
      ASSERT_NE(geom->getStub(i)->mChunk, nullptr);
      EXPECT_EQ(chunkText(*geom->getStub(i)->mChunk),
                atlasPayloadText("geom", geom->getStub(i)->mLevel, geom->getStub(i)->mX, geom->getStub(i)->mY));
      drop(geom, geom->getStub(i), &a);
   }
}
