// Deferred file IO: positioned transfers on the IO thread and on the
// caller's, their flags and their outcome.
#include "atlasTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
// Queues a deferred request and waits (at most a minute) until its callback
// ran.
void queueAndWait(AtlasDeferredFile& file, AtlasDeferredIO* request, std::atomic<int>& done)
{
   // The count is taken before queuing because the request may complete before queue() returns.
   // Taken afterwards, it could already include this callback and the wait would run out. The
   // request itself is not touched after queuing, since it may have deleted itself.
   const int before = done.load();
   file.queue(request);
   EXPECT_TRUE(waitUntil([&] { return done.load() != before; })) << "the callback never ran";
}

std::vector<U8> bytesOf(const char* text)
{
   // The terminating zero is left out, so the vector's size equals the text's length: "abcd" gives
   // 4 bytes.
   return std::vector<U8>(text, text + strlen(text));
}

// The buffer comes from new[] and has no terminator. Ownership passes to the caller, and the tests
// hand it on to a request carrying OwnsBuffer, which frees it on completion.
U8* copyOf(const char* text)
{
   U8* buffer = new U8[strlen(text)];
   memcpy(buffer, text, strlen(text));
   return buffer;
}

// A scratch file holding the given bytes, opened by a deferred file.
struct ScratchFile
{
   // The bytes are on disk before the stream is opened on them. In these tests mode 0 gives a
   // read-only stream and mode 2 one that can be written from the start.
   ScratchFile(const std::vector<U8>& bytes, U32 accessMode) : path(dir / "scratch.bin")
   {
      writeAtlasBytes(path, bytes);
      EXPECT_TRUE(file.initStream(path.c_str(), accessMode));
   }
   // Members are built in declaration order and destroyed in reverse. The path is made from dir,
   // so dir must come first, and the deferred file must come last so that it goes before the
   // folder does.
   TempDir dir;
   std::string path;
   AtlasDeferredFile file;
};
} // namespace

TEST(AtlasDeferredIO, AppendedWriteLandsAtTheEndAndItsCallbackSeesWhere)
{
   ScratchFile scratch(std::vector<U8>(100, 'a'), 2);
   AtlasDeferredFile& file = scratch.file;
   file.start();
   std::atomic<int> done{0};
   std::atomic<U32> landed{0};
   auto* request = new AtlasDeferredIO(AtlasDeferredIO::WriteDeferred, 5, 3, copyOf("xyz"),
                                       AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer |
                                           AtlasDeferredIO::Append);
   // The outcome is read inside the callback because DeleteOnComplete frees the request
   // afterwards. The position is stored before the counter is raised, so the waiting thread cannot
   // see the new count with an old position. A failed write stores 0, which the check for 100
   // would catch.
   request->setCallback([&](AtlasDeferredIO& io) {
      landed = io.succeeded() ? io.mOffset : 0;
      ++done;
   });
   queueAndWait(file, request, done);
   // The request asked for offset 5, but Append overrides it: the 3 bytes land at the old end,
   // 100, and mOffset is updated to say so.
   EXPECT_EQ(landed.load(), 100u);
   std::vector<U8> expected(100, 'a');
   expected.insert(expected.end(), {'x', 'y', 'z'});
   EXPECT_EQ(readAtlasBytes(scratch.path), expected);
   EXPECT_FALSE(file.hasPendingIO());
}

TEST(AtlasDeferredIO, DeferredWritesArePerformedInTheOrderQueued)
{
   ScratchFile scratch(bytesOf("........"), 2);
   AtlasDeferredFile& file = scratch.file;
   // Queued before the thread starts, so that both wait together.
   std::atomic<int> done{0};
   const char* texts[] = {"1111", "22"};
   for (const char* text : texts)
   {
      auto* request = new AtlasDeferredIO(AtlasDeferredIO::WriteDeferred, 2, U32(strlen(text)), copyOf(text),
                                          AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer);
      request->setCallback([&](AtlasDeferredIO&) { ++done; });
      file.queue(request);
   }
   // No IO thread runs yet, so neither request can have been taken and the queue must still report
   // work.
   EXPECT_TRUE(file.hasPendingIO());
   file.start();
   EXPECT_TRUE(waitUntil([&] { return done.load() == 2; })) << "the callbacks never ran";
   // Both writes start at offset 2. In queue order the text becomes "..1111.." and then
   // "..2211.."; the other way round, the longer write would cover the shorter and leave
   // "..1111..".
   EXPECT_EQ(bytesText(readAtlasBytes(scratch.path)), "..2211..");
}

TEST(AtlasDeferredIO, ImmediateReadsAndTheirBuffers)
{
   // start() is not called in this test: immediate requests are performed inside queue() on the
   // calling thread. They live on the stack, so none of them carries DeleteOnComplete.
   ScratchFile scratch(bytesOf("0123456789"), 0);
   AtlasDeferredFile& file = scratch.file;
   // No buffer given: one is allocated; OwnsBuffer frees it after completion.
   AtlasDeferredIO owned(AtlasDeferredIO::ReadImmediate, 3, 4, nullptr, AtlasDeferredIO::OwnsBuffer);
   std::string seen;
   // The bytes are copied during the callback, the last moment they exist: with OwnsBuffer the
   // buffer is freed after it and mBuffer is reset to null.
   owned.setCallback([&](AtlasDeferredIO& io) { seen.assign(io.mBuffer, io.mBuffer + io.mLength); });
   file.queue(&owned);
   EXPECT_TRUE(owned.isComplete());
   EXPECT_TRUE(owned.succeeded());
   EXPECT_EQ(seen, "3456");
   EXPECT_EQ(owned.mBuffer, nullptr);
   // Without OwnsBuffer the bytes outlive completion for whoever takes them.
   AtlasDeferredIO kept(AtlasDeferredIO::ReadImmediate, 8, 2, nullptr, 0);
   file.queue(&kept);
   ASSERT_NE(kept.mBuffer, nullptr);
   EXPECT_EQ(std::string(kept.mBuffer, kept.mBuffer + 2), "89");
   // A read past the end is a failure, not a success with stale bytes.
   AtlasDeferredIO shortRead(AtlasDeferredIO::ReadImmediate, 8, 4, nullptr, 0);
   // Offset 8 plus length 4 is 12, but the file holds 10 bytes, so only 2 could be read. The
   // request still counts as complete; completion and success are separate answers.
   file.queue(&shortRead);
   EXPECT_TRUE(shortRead.isComplete());
   EXPECT_FALSE(shortRead.succeeded());
}

TEST(AtlasDeferredIO, CompletionOnTheMainThreadWaitsForProcessCompleted)
{
   ScratchFile scratch(bytesOf("abcd"), 0);
   AtlasDeferredFile& file = scratch.file;
   file.start();
   // Atomic because the callback would run on the IO thread if CompleteOnMainThread were ignored.
   // The thread id needs no such care as long as the callback runs on this thread, which the last
   // check confirms.
   std::atomic<bool> called{false};
   std::thread::id where;
   auto* request = new AtlasDeferredIO(AtlasDeferredIO::ReadDeferred, 0, 4, nullptr,
                                       AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer |
                                           AtlasDeferredIO::CompleteOnMainThread);
   request->setCallback([&](AtlasDeferredIO&) {
      where = std::this_thread::get_id();
      called = true;
   });
   file.queue(request);
   // Both conditions are needed to know that the read is over and not merely out of the queue.
   // Only then does the next check show that the callback is being held back, not that the read is
   // late.
   EXPECT_TRUE(waitUntil([&] { return !file.hasPendingIO() && !file.isPerforming(); }));
   EXPECT_FALSE(called.load());
   // Finished requests marked CompleteOnMainThread get their callbacks here, on whichever thread
   // makes this call.
   file.processCompleted();
   EXPECT_TRUE(called.load());
   EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(AtlasDeferredIO, EnsureStreamWritableSwitchesOnlyAReadOnlyStream)
{
   TempDir dir;
   const std::string path = dir / "rw.bin";
   writeAtlasBytes(path, bytesOf("abcd"));
   AtlasDeferredFile file;
   {
      ConsoleCapture console;
      // Mode 2 is writable already, so ensureStreamWritable() has nothing to switch and must stay
      // silent.
      ASSERT_TRUE(file.initStream(path.c_str(), 2));
      file.ensureStreamWritable();
      EXPECT_TRUE(console.all().empty());
   }
   ConsoleCapture console;
   // The same object is initialised again with mode 0, which replaces the writable stream by a
   // read-only one.
   ASSERT_TRUE(file.initStream(path.c_str(), 0));
   EXPECT_FALSE(file.isWritable());
   // An immediate write switches the stream first.
   AtlasDeferredIO write(AtlasDeferredIO::WriteImmediate, 1, 2, copyOf("XY"), AtlasDeferredIO::OwnsBuffer);
   // Two bytes at offset 1 turn "abcd" into "aXYd". The untouched first and last bytes show that
   // switching to a writable stream does not truncate the file.
   file.queue(&write);
   EXPECT_TRUE(write.succeeded());
   EXPECT_TRUE(file.isWritable());
   ASSERT_EQ(console.all().size(), 1u);
   // rfind with position 0 matches only at the start of the line, so this is a prefix test and
   // whatever follows the fixed text is ignored.
   EXPECT_EQ(console.all()[0].second.rfind("AtlasDeferredFile::ensureStreamWritable - switching file into "
                                           "writable mode...", 0),
             0u);
   EXPECT_EQ(bytesText(readAtlasBytes(path)), "aXYd");
   // A failed initStream() also drops the stream that was open before, so the object is left with
   // none.
   EXPECT_FALSE(file.initStream((dir / "none/missing.bin").c_str(), 0));
   EXPECT_FALSE(file.hasStream());
}

TEST(AtlasDeferredIO, WaitForPendingWritesOnAnIdleFilePrintsTwoLines)
{
   // Nothing was opened, no thread started and nothing queued, so the wait must return at once,
   // yet still print both its lines.
   AtlasFile file;
   ConsoleCapture console;
   file.waitForPendingWrites();
   ASSERT_EQ(console.all().size(), 2u);
   EXPECT_EQ(console.all()[0].second, "AtlasFile::waitForPendingWrites - Waiting for pending output to finish.");
   EXPECT_EQ(console.all()[1].second, "AtlasFile::waitForPendingWrites - Done!");
}

TEST(AtlasDeferredIO, LoadOpensTheResourceOnceThroughTheResourceManager)
{
   TempDir root;
   // Declared after root, so it is destroyed first, while the temporary folder still exists. The
   // relative path "game" below is resolved against this directory.
   WorkingDirectory cwd(root.path());
   std::filesystem::create_directories(root / "game");
   // The name on disk has a capital T, while the loads below ask for "terrain" and "TERRAIN", so
   // both depend on a lookup that ignores case.
   writeAtlasBytes(root / "game/Terrain.atlas", readAtlasBytes(atlasFixtures() / "three.atlas"));
   writeAtlasBytes(root / "game/broken.atlas", readAtlasBytes(atlasFixtures() / "badFourcc.atlas"));
   ResManager::create();
   // The manager needs the constructor for ".atlas" before any load, or it could not build an
   // AtlasFile from the path.
   ResourceManager->registerExtension(".atlas", constructAtlasFileResource);
   const char* paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   {
      ConsoleCapture console;
      Resource<AtlasFile> first = AtlasFile::load("game/terrain.atlas");
      ASSERT_TRUE(first);
      EXPECT_EQ(first->getTOCs().size(), 3u);
      Resource<AtlasFile> second = AtlasFile::load("game/TERRAIN.atlas");
      // The second load returns the very object the first one made, which is why the loading line
      // counted below appears once for two calls.
      EXPECT_EQ(second.getObject(), first.getObject());
      int loading = 0;
      for (const auto& line : console.all())
         loading += line.second.rfind("AtlasFile::load - loading Atlas resource ", 0) == 0;
      EXPECT_EQ(loading, 1);

      // A broken file fails every time, not only the first.
      EXPECT_FALSE(AtlasFile::load("game/broken.atlas"));
      EXPECT_FALSE(AtlasFile::load("game/broken.atlas"));
      EXPECT_FALSE(AtlasFile::load("game/missing.atlas"));
      const std::vector<std::string> errors = console.errors();
      // The counts follow the calls: one load of the missing file and two of the broken one. A
      // failure that was remembered silently would print the broken file's error only once.
      EXPECT_EQ(std::count(errors.begin(), errors.end(), "AtlasFile::load - cannot open atlas file 'game/missing.atlas'."), 1);
      EXPECT_EQ(std::count(errors.begin(), errors.end(), "AtlasFile::load - cannot open atlas file 'game/broken.atlas'."), 2);
   }
   // The Resource handles went out of scope with the block above, so no reference into the manager
   // remains when it is destroyed.
   ResManager::destroy();
}
