// Stores, rebuilding and copying: chunks appended through the IO thread,
// stub records rewritten in place, files read back by a second AtlasFile.
#include "atlasTestSupport.h"

#include <cstring>

namespace
{
// A new file at path with one geometry TOC of that depth, threads running.
std::unique_ptr<AtlasFile> newGeomFile(const std::string& path, S32 depth)
{
   auto file = std::make_unique<AtlasFile>();
   auto* geom = new AtlasResourceGeomTOC;
   geom->initEmpty(depth);
   file->addTOC(geom);
   EXPECT_TRUE(file->createNew(path.c_str()));
   file->startLoaderThreads();
   return file;
}

std::string loadText(AtlasResourceGeomTOC* geom, AtlasResourceGeomStub* stub)
{
   if (!geom->immediateLoad(stub, 0))
      return "<not loaded>";
   std::string text = chunkText(*stub->mChunk);
   geom->unloadChunk(stub);
   return text;
}
} // namespace

// A chunk is written in the current layout; a table read at version 100
// would read it back in the old one, so the store is refused and nothing is
// queued.
TEST(AtlasStore, AnOlderGeometryTableRefusesStores)
{
   TempDir dir;
   const std::string path = dir / "old.atlas";
   writeAtlasBytes(path, readAtlasBytes(atlasFixture("v100.atlas")));
   AtlasFile file;
   ASSERT_TRUE(file.open(path.c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(geom, nullptr);
   AtlasResourceGeomStub* stub = geom->getStub(0u);
   const U32 offset = stub->getOffset();
   ConsoleCapture console;
   EXPECT_FALSE(geom->setChunk(stub, textChunk(geom, "new"), false));
   EXPECT_EQ(console.errors(),
             std::vector<std::string>{"AtlasResourceGeomTOC::queueChunkUpdate - this table was "
                                      "read at version 100; chunks are stored at version 140 only."});
   EXPECT_EQ(stub->getOffset(), offset);
   EXPECT_EQ(stub->getWriteCount(), 0u);
   EXPECT_FALSE(file.getDeferredFile().hasPendingIO());
}

TEST(AtlasStore, SetChunkWaitsUntilTheStoreLandedAndTheRecordIsRewritten)
{
   TempDir dir;
   const std::string path = dir / "store.atlas";
   {
      auto file = newGeomFile(path, 2);
      auto* geom = file->findTOC<AtlasResourceGeomTOC>();
      const U32 headerSize = U32(readAtlasBytes(path).size());
      EXPECT_EQ(headerSize, 5u + 5 + 16 + 5 * 37);
      AtlasResourceGeomStub* stub = geom->getStub(1, 1, 0);
      AtlasGeomChunk* chunk = textChunk(geom, "first");
      chunk->mBounds = Box3F(1, 2, 3, 4, 5, 6);
      ASSERT_TRUE(geom->setChunk(stub, chunk, true));
      EXPECT_EQ(stub->getOffset(), headerSize);
      // Geometry payload of five vertices and no triangles: 45 + 5 x 52 bytes.
      EXPECT_EQ(stub->getLength(), 16u + 45 + 5 * 52);
      EXPECT_EQ(stub->getWriteCount(), 1u);
      EXPECT_EQ(stub->mState, AtlasStubLoaded);
      EXPECT_EQ(stub->mBounds, Box3F(1, 2, 3, 4, 5, 6));
      // A second store appends a second frame; the stub moves to it and its
      // chunk remembers the first.
      AtlasGeomChunk* second = textChunk(geom, "second");
      second->mBounds = Box3F(1, 2, 3, 4, 5, 6);
      ASSERT_TRUE(geom->setChunk(stub, second, true));
      EXPECT_EQ(stub->getOffset(), headerSize + 321);
      EXPECT_EQ(stub->getWriteCount(), 2u);
      file->waitForPendingWrites();
   }
   const std::vector<U8> bytes = readAtlasBytes(path);
   const U32 first = 5 + 5 + 16 + 5 * 37;
   ASSERT_EQ(bytes.size(), first + 321 + 373);
   EXPECT_EQ(std::string(bytes.begin() + first, bytes.begin() + first + 12), std::string("ATSP\x31\x01\0\0agch", 12));
   EXPECT_EQ(u32At(bytes, first + 12), 0u); // never stored before
   F32 minY = 0, firstX = 0;
   std::memcpy(&minY, bytes.data() + first + 20, 4);
   EXPECT_EQ(minY, 2.0f);                                        // the chunk's bounds
   EXPECT_EQ(u32At(bytes, first + 40), 0u);                      // no indices
   EXPECT_EQ(u32At(bytes, first + 48), 5u);                      // five vertices
   std::memcpy(&firstX, bytes.data() + first + 52, 4);
   EXPECT_EQ(firstX, F32('f'));
   EXPECT_EQ(u32At(bytes, first + 321 - 4), 0x74636761u);        // "agct"
   EXPECT_EQ(u32At(bytes, first + 321 + 12), first); // previous offset: the first frame
   // The stub record (index 3) on disk: offset, length, write count, bounds, 0xD0.
   const size_t record = 5 + 5 + 16 + 3 * 37;
   EXPECT_EQ(u32At(bytes, record), first + 321);
   EXPECT_EQ(u32At(bytes, record + 4), 373u);
   EXPECT_EQ(u32At(bytes, record + 8), 2u);
   F32 minX = 0;
   std::memcpy(&minX, bytes.data() + record + 12, 4);
   EXPECT_EQ(minX, 1.0f);
   EXPECT_EQ(bytes[record + 36], 0xD0);

   AtlasFile again;
   ASSERT_TRUE(again.open(path.c_str()));
   auto* geom = again.findTOC<AtlasResourceGeomTOC>();
   // Bounds are known from the record, before any load.
   EXPECT_EQ(geom->getStub(1, 1, 0)->mBounds, Box3F(1, 2, 3, 4, 5, 6));
   EXPECT_EQ(loadText(geom, geom->getStub(1, 1, 0)), "second");
}

TEST(AtlasStore, RegenerateRebuildsParentsFinestFirst)
{
   TempDir dir;
   const std::string path = dir / "regen.atlas";
   ConsoleCapture console;
   {
      auto file = newGeomFile(path, 3);
      auto* geom = file->findTOC<AtlasResourceGeomTOC>();
      for (S32 x = 0; x < 4; ++x)
         for (S32 y = 0; y < 4; ++y)
         {
            AtlasResourceGeomStub* leaf = geom->getStub(2, x, y);
            AtlasGeomChunk* chunk = textChunk(geom, atlasPayloadText("leaf", 2, x, y));
            chunk->mBounds = Box3F(F32(x), F32(y), 0, F32(x + 1), F32(y + 1), F32(x + y));
            ASSERT_TRUE(geom->setChunk(leaf, chunk, true));
            geom->unloadChunk(leaf);
         }
      geom->regenerate(0, 0, 1, 1);
      for (U32 i = 0; i < geom->getStubCount(); ++i)
         EXPECT_EQ(geom->getStub(i)->mChunk, nullptr) << i;
      file->waitForPendingWrites();
   }
   std::vector<std::string> generated;
   for (const auto& line : console.all())
      if (line.second.rfind(" generating", 0) == 0)
         generated.push_back(line.second);
   EXPECT_EQ(generated, (std::vector<std::string>{
                            " generating (1 @ 0, 0) from (2 @ 0, 0), (2 @ 0, 1), (2 @ 1, 0), (2 @ 1, 1)",
                            " generating (0 @ 0, 0) from (1 @ 0, 0), (1 @ 0, 1), (1 @ 1, 0), (1 @ 1, 1)"}));
   AtlasFile again;
   ASSERT_TRUE(again.open(path.c_str()));
   auto* geom = again.findTOC<AtlasResourceGeomTOC>();
   // Mesh reduction is not part of this engine: a generated parent has no
   // vertices and the box of its children.
   const Box3F parent(0, 0, 0, 2, 2, 2);
   for (AtlasResourceGeomStub* stub : {geom->getStub(1, 0, 0), geom->getStub(0, 0, 0)})
   {
      EXPECT_EQ(stub->mBounds, parent); // its other children hold nothing
      EXPECT_EQ(loadText(geom, stub), "");
      ASSERT_TRUE(geom->immediateLoad(stub, 0));
      EXPECT_EQ(stub->mChunk->getBounds(), parent);
      geom->unloadChunk(stub);
   }
   EXPECT_EQ(geom->getStub(1, 1, 1)->getOffset(), 0u);
}

TEST(AtlasStore, CopyChunksToTOCCopiesEveryStoredChunk)
{
   TempDir dir;
   const std::string path = dir / "copy.atlas";
   AtlasFile source;
   ASSERT_TRUE(source.open(atlasFixture("three.atlas").c_str()));
   source.startLoaderThreads();
   auto* from = source.findTOC<AtlasResourceGeomTOC>();
   {
      AtlasFile target;
      auto* to = new AtlasResourceGeomTOC;
      ASSERT_TRUE(to->initFromTOC(from));
      EXPECT_EQ(to->getVersion(), 140u);
      target.addTOC(to);
      ASSERT_TRUE(target.createNew(path.c_str()));
      target.startLoaderThreads();
      ConsoleCapture console;
      EXPECT_TRUE(from->copyChunksToTOC(to, 0));
      ASSERT_FALSE(console.all().empty());
      EXPECT_EQ(console.all().back().second.rfind("   - Copied 21 chunks via copyChunksToTOC, stream len approx. ", 0),
                0u);
      for (U32 i = 0; i < 21; ++i)
      {
         EXPECT_EQ(from->getStub(i)->mChunk, nullptr);
         EXPECT_EQ(to->getStub(i)->getWriteCount(), 1u);
      }
   }
   const std::vector<U8> sourceBytes = readAtlasBytes(atlasFixture("three.atlas"));
   const std::vector<U8> copyBytes = readAtlasBytes(path);
   AtlasFile again;
   ASSERT_TRUE(again.open(path.c_str()));
   auto* copied = again.findTOC<AtlasResourceGeomTOC>();
   for (U32 i = 0; i < 21; ++i)
   {
      AtlasResourceGeomStub* a = from->getStub(i);
      AtlasResourceGeomStub* b = copied->getStub(i);
      ASSERT_EQ(a->getLength(), b->getLength()) << i;
      // The frames agree byte for byte but for the previous offset.
      const auto sa = sourceBytes.begin() + a->getOffset(), sb = copyBytes.begin() + b->getOffset();
      EXPECT_TRUE(std::equal(sa, sa + 12, sb)) << i;
      EXPECT_TRUE(std::equal(sa + 16, sa + a->getLength(), sb + 16)) << i;
      EXPECT_EQ(loadText(copied, b), loadText(from, a)) << i;
   }
}

TEST(AtlasStore, ConfigurationChunksAreNotCopied)
{
   TempDir dir;
   AtlasFile source;
   ASSERT_TRUE(source.open(atlasFixture("three.atlas").c_str()));
   auto* from = source.findTOC<AtlasResourceConfigTOC>();
   AtlasFile target;
   auto* to = new AtlasResourceConfigTOC;
   to->initFromTOC(from);
   EXPECT_STREQ(to->getStub(1u)->mName, "slot1");
   target.addTOC(to);
   ASSERT_TRUE(target.createNew((dir / "config.atlas").c_str()));
   target.startLoaderThreads();
   EXPECT_TRUE(from->copyChunksToTOC(to, 0));
   EXPECT_EQ(to->getStub(0u)->getWriteCount(), 0u);
   EXPECT_EQ(to->getStub(1u)->getWriteCount(), 0u);
}

TEST(AtlasStore, FailedOrImpossibleStoresLeaveTheStubAndDoNotHang)
{
   TempDir dir;
   const std::string path = dir / "readonly.atlas";
   writeAtlasBytes(path, readAtlasBytes(atlasFixture("three.atlas")));
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(path.c_str())); // read only: stores cannot land
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   AtlasResourceTexStub* stub = tex->getStub(2u);
   const U32 offset = stub->getOffset();
   AtlasTexChunk* chunk = textChunk(tex, "new");
   // No IO thread: the wait gives up at once.
   EXPECT_FALSE(tex->setChunk(stub, chunk, true));
   EXPECT_EQ(stub->getOffset(), offset);
   file.startLoaderThreads();
   // The IO thread runs, but the stream refuses the write.
   AtlasTexChunk* other = textChunk(tex, "x");
   EXPECT_FALSE(tex->setChunk(stub, other, true));
   EXPECT_EQ(stub->getOffset(), offset);
   EXPECT_EQ(stub->getWriteCount(), 0u);
   EXPECT_EQ(readAtlasBytes(path), readAtlasBytes(atlasFixture("three.atlas")));
   // A chunk too large for a frame is refused before anything is queued.
   // (noise does not compress: its PNG is larger than its 8.7 MB of pixels)
   auto* huge = static_cast<AtlasTexChunk*>(tex->constructChunk());
   huge->mBitmap = std::make_unique<GBitmap>(1700u, 1700u);
   U32 noise = 1;
   U8* bits = huge->mBitmap->getWritableBits();
   for (U32 i = 0; i < 1700u * 1700u * 3u; ++i)
   {
      noise = noise * 1664525u + 1013904223u;
      bits[i] = U8(noise >> 24);
   }
   EXPECT_FALSE(tex->setChunk(stub, huge, true));
   EXPECT_EQ(stub->getOffset(), offset);
   EXPECT_FALSE(console.errors().empty());
}

TEST(AtlasStore, ImmediateLoadOfAnEmptyStubFails)
{
   ConsoleCapture console;
   TempDir dir;
   auto file = newGeomFile(dir / "empty.atlas", 2);
   auto* geom = file->findTOC<AtlasResourceGeomTOC>();
   EXPECT_FALSE(geom->immediateLoad(geom->getStub(0u), 0));
   EXPECT_EQ(geom->getStub(0u)->mState, AtlasStubIdle);
   EXPECT_EQ(console.errors(), std::vector<std::string>{"AtlasResourceTOC<T>::immediateLoad - got an empty stub!"});
}
