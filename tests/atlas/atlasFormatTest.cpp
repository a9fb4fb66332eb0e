// The ".atlas" container: files tools/makeAtlas.py writes byte by byte open
// (or fail) as their layout says; TOCs written again equal the script's
// bytes; framed chunks are checked against hand-made frames.
#include "atlasTestSupport.h"

#include "atlas/core/atlasChunk.h"

#include <thread>

namespace
{
// The text a loaded chunk carries (atlasTextChunks.h).
template <typename StubType>
std::string loadedText(AtlasResourceTOC<StubType>* toc, U32 index)
{
   StubType* stub = toc->getStub(index);
   if (!toc->immediateLoad(stub, 0))
      return "<not loaded>";
   std::string text = chunkText(*stub->mChunk);
   toc->unloadChunk(stub);
   return text;
}

// The bytes a TOC writes.
std::vector<U8> writtenBody(AtlasTOC* toc)
{
   // 64 KiB is ample for the bodies written here; the largest, Geom with 21 stubs, takes 793
   // bytes. The stream writes straight into the vector, which is then cut to the bytes actually
   // written.
   std::vector<U8> buffer(1 << 16);
   MemStream stream(U32(buffer.size()), buffer.data());
   EXPECT_TRUE(toc->write(stream));
   buffer.resize(stream.getPosition());
   return buffer;
}
} // namespace

TEST(AtlasFormat, QuadtreeNumbering)
{
   // Levels are stored one after another, level L holding 4^L nodes. Level 3 therefore starts
   // after 1 + 4 + 16 = 21 nodes, and a tree of depth 4 holds 21 + 64 = 85.
   EXPECT_EQ(AtlasTOC::levelBase(0), 0u);
   EXPECT_EQ(AtlasTOC::levelBase(3), 21u);
   EXPECT_EQ(AtlasTOC::stubCountForDepth(1), 1u);
   EXPECT_EQ(AtlasTOC::stubCountForDepth(4), 85u);
   EXPECT_EQ(AtlasTOC::stubCountForDepth(15), 357913941u);
   // Level 2 starts at 5 and each x takes a block of 4, so the node (3, 1) is 5 + 3 * 4 + 1 = 18.
   EXPECT_EQ(AtlasTOC::nodeIndex(2, 3, 1), 18u);

   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(geom, nullptr);
   // Every stub knows its node; x picks the block of 2^L, y the place in it.
   for (S32 level = 0; level < 3; ++level)
      for (S32 x = 0; x < (1 << level); ++x)
         for (S32 y = 0; y < (1 << level); ++y)
         {
            AtlasResourceGeomStub* stub = geom->getStub(level, x, y);
            EXPECT_EQ(stub->mLevel, level);
            EXPECT_EQ(stub->mX, x);
            EXPECT_EQ(stub->mY, y);
            // Each payload names its own level, x and y, so a stub that pointed at another node's
            // frame would be noticed here.
            EXPECT_EQ(loadedText(geom, geom->getStubIndex(stub)), atlasPayloadText("geom", level, x, y));
         }
}

TEST(AtlasFormat, OpensThreeTOCsAndWritesTheirBodiesBackByteForByte)
{
   AtlasFile file;
   const std::vector<U8> original = readAtlasBytes(atlasFixture("three.atlas"));
   ASSERT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   ASSERT_EQ(file.getTOCs().size(), 3u);
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   auto* config = file.findTOC<AtlasResourceConfigTOC>();
   ASSERT_TRUE(geom && tex && config);
   EXPECT_EQ(geom->mTreeDepth, 3);
   // Depth 3 means 1 + 4 + 16 stubs; the Tex TOC's 5 stubs below are a tree of depth 2.
   EXPECT_EQ(geom->getStubCount(), 21u);
   EXPECT_EQ(geom->mDecimationGoal, 1500u);
   EXPECT_EQ(geom->getVersion(), 140u);
   EXPECT_EQ(tex->getStubCount(), 5u);
   ASSERT_EQ(config->getStubCount(), 2u);
   for (U32 i = 0; i < 2; ++i)
   {
      AtlasResourceConfigStub* stub = config->getStub(i);
      EXPECT_EQ(stub->mLevel, -1);
      EXPECT_EQ(stub->mX, -1);
      EXPECT_EQ(stub->mY, -1);
      EXPECT_STREQ(stub->mName, ("slot" + std::to_string(i)).c_str());
      EXPECT_EQ(loadedText(config, i), "config " + std::to_string(i));
   }
   // Stub 4 is the last node of level 1: base 1 plus 1 * 2 plus 1.
   EXPECT_EQ(loadedText(tex, 4), atlasPayloadText("tex", 1, 1, 1));

   // The header is "ATLS", 3, then each name and body: written again, the
   // bodies are the script's bytes (and record sizes 37, 12 and 140).
   size_t at = 5;
   const char* names[] = {"Geom", "Tex", "Config"};
   const U32 recordSizes[] = {37, 12, 140};
   for (int i = 0; i < 3; ++i)
   {
      // A name is stored as one length byte and its characters, without a terminator. This is an
      // ASSERT because a wrong length would put every later position out of step.
      ASSERT_EQ(original[at], strlen(names[i]));
      EXPECT_EQ(std::string(original.begin() + at + 1, original.begin() + at + 1 + original[at]), names[i]);
      at += 1 + original[at];
      AtlasTOC* toc = file.getTOCs()[i];
      const std::vector<U8> body = writtenBody(toc);
      const U32 prefix = i == 0 ? 16 : 12;
      const U32 stubs = i == 0 ? 21 : i == 1 ? 5 : 2;
      // The sizes come to 16 + 21 * 37 = 793, 12 + 5 * 12 = 72 and 12 + 2 * 140 = 292 bytes.
      EXPECT_EQ(body.size(), prefix + stubs * recordSizes[i]) << names[i];
      EXPECT_TRUE(std::equal(body.begin(), body.end(), original.begin() + at)) << names[i];
      // The next name follows the body directly, so a body of the wrong size would also show as a
      // wrong name on the next pass.
      at += body.size();
   }
}

TEST(AtlasFormat, Version100GeometryIsWrittenAgainAsVersion140)
{
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("v100.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(geom, nullptr);
   EXPECT_EQ(geom->getVersion(), 100u);
   const std::string legacy = "AtlasResourceGeomStub::read - pre v101 file format, no bounding box data present!";
   const std::vector<std::string> errors = console.errors();
   // The message is printed once per stub, and this tree of depth 2 has 5 of them.
   EXPECT_EQ(std::count(errors.begin(), errors.end(), legacy), 5);
   EXPECT_EQ(geom->getStub(0u)->mBounds, Box3F(-100, -100, -100, 100, 100, 100));
   // The TOC still reports version 100 as read, but write() puts out the current layout, so the
   // result is compared with a separate version 140 body.
   EXPECT_EQ(writtenBody(geom), readAtlasBytes(atlasFixture("v100.atlas.v140")));
   EXPECT_EQ(loadedText(geom, 3), atlasPayloadText("geom", 1, 1, 0));
}

TEST(AtlasFormat, UnknownTOCTypeIsSkippedByItsLength)
{
   ConsoleCapture console;
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("unknown.atlas").c_str()));
   // The unknown TOC leaves no placeholder in the list; only the type that could be built is kept.
   ASSERT_EQ(file.getTOCs().size(), 1u);
   EXPECT_EQ(console.warnings(),
             std::vector<std::string>{"AtlasFile::open - encountered unknown TOC type, attempting to skip..."});
   auto* tex = file.findTOC<AtlasResourceTexTOC>();
   ASSERT_NE(tex, nullptr);
   for (S32 x = 0; x < 2; ++x)
      for (S32 y = 0; y < 2; ++y)
         EXPECT_EQ(loadedText(tex, AtlasTOC::nodeIndex(1, x, y)), atlasPayloadText("tex", 1, x, y));
}

TEST(AtlasFormat, BadFourccFailsWithoutHoldingTheFileMutexAndTheNextOpenWorks)
{
   ConsoleCapture console;
   AtlasFile file;
   EXPECT_FALSE(file.open(atlasFixture("badFourcc.atlas").c_str()));
   EXPECT_EQ(console.errors(), std::vector<std::string>{
                                   "AtlasFile::open - encountered unexpected fourcc at start of file, aborting!"});
   EXPECT_TRUE(file.getTOCs().empty());
   EXPECT_FALSE(file.getDeferredFile().hasStream());
   // A plain bool is enough: the other thread writes it, and this one reads it only after join().
   bool lockedElsewhere = false;
   std::thread other([&] {
      // The attempt is made from another thread because a mutex that its holder may enter again
      // would let this thread in even if open() had kept it. Passing false makes the call return
      // at once instead of blocking, so a held mutex fails the test rather than hanging it.
      lockedElsewhere = Mutex::lock(file.getDeferredFile().getFileMutex(), false);
      if (lockedElsewhere)
         Mutex::unlock(file.getDeferredFile().getFileMutex());
   });
   other.join();
   EXPECT_TRUE(lockedElsewhere);
   // The same object is used again, which shows that the failed open left nothing behind that
   // stands in the way.
   EXPECT_TRUE(file.open(atlasFixture("three.atlas").c_str()));
   EXPECT_EQ(file.getTOCs().size(), 3u);
}

TEST(AtlasFormat, DamagedHeadersAreRefusedWithAnError)
{
   // A fixture and the text that tells its failure apart from the others, so a file refused for
   // the wrong reason does not pass.
   struct Case
   {
      const char* file;
      const char* error; // a part of the error printed
   };
   const Case cases[] = {
       {"shortToc.atlas", "stub records pass the end of the file"},
       {"shortName.atlas", "inside a TOC name"},
       {"wrongCount.atlas", "a tree of depth 3 holds 21 stubs, not 20"},
       {"deepTree.atlas", "got a tree depth greater than our base data types can support!"},
       {"hugeCount.atlas", "stub records pass the end of the file"},
       {"unknownPastEnd.atlas", "the unknown TOC's length passes the end of the file"},
       {"badGeomSentinel.atlas", "did not encounter valid sentinel."},
       {"overlappingFrames.atlas", "the Tex chunk (0 @ 0, 0) and the Geom chunk (0 @ 0, 0) are stored in the "
                                   "same bytes"},
       {"missing.atlas", "failed to open"},
   };
   for (const Case& c : cases)
   {
      // A fresh capture for each case keeps an earlier file's error from satisfying this one's
      // search.
      ConsoleCapture console;
      AtlasFile file;
      EXPECT_FALSE(file.open(atlasFixture(c.file).c_str())) << c.file;
      EXPECT_TRUE(file.getTOCs().empty()) << c.file;
      bool found = false;
      for (const std::string& line : console.errors())
         found = found || line.find(c.error) != std::string::npos;
      EXPECT_TRUE(found) << c.file << " did not report: " << c.error;
   }
   ConsoleCapture console;
   AtlasFile file;
   // A null path is reported like an empty name, and the open fails before any file is touched.
   EXPECT_FALSE(file.open(nullptr));
   EXPECT_EQ(console.errors(), std::vector<std::string>{"AtlasFile::initStream - filename '' is invalid!"});
}

// A file whose stubs name one frame would have that frame parsed and held
// once per stub: it is refused before anything is read, naming the file and
// two of the stubs (the table above has the other overlaps).
TEST(AtlasFormat, StubsSharingAFrameRefuseTheFile)
{
   ConsoleCapture console;
   AtlasFile file;
   EXPECT_FALSE(file.open(atlasFixture("sharedFrame.atlas").c_str()));
   // The whole list is compared, so the refusal must be the only error and no chunk may have been
   // tried first.
   EXPECT_EQ(console.errors(),
             std::vector<std::string>{"AtlasFile::open - '" + atlasFixture("sharedFrame.atlas") +
                                      "': the Geom chunk (0 @ 0, 0) and the Geom chunk (1 @ 0, 0) are stored "
                                      "in the same bytes; the file is refused."});
   // Stubs whose frames cannot be read at all (in badFrames one passes the
   // end of the file, over its neighbour's) are refused alone, not the file.
   AtlasFile readable;
   EXPECT_TRUE(readable.open(atlasFixture("badFrames.atlas").c_str()));
}

TEST(AtlasFormat, ConfigurationNamesEndInsideTheirSlot)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("longName.atlas").c_str()));
   auto* config = file.findTOC<AtlasResourceConfigTOC>();
   ASSERT_NE(config, nullptr);
   // The conversion reads up to the terminator, so without one inside the slot the string would
   // run on into whatever follows it.
   EXPECT_EQ(std::string(config->getStub(0u)->mName), std::string(127, 'n'));
}

TEST(AtlasFormat, LyingFramesRejectTheChunkAndLeaveTheStubIdle)
{
   AtlasFile file;
   // Opening succeeds although four of the frames are bad: these faults are found when the chunk
   // is loaded, so one bad chunk does not cost the whole file.
   ASSERT_TRUE(file.open(atlasFixture("badFrames.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(geom, nullptr);
   EXPECT_EQ(loadedText(geom, 0), atlasPayloadText("geom", 0, 0, 0));
   // Indexed by stub number. Entry 0 is only a filler, because stub 0 is sound and is loaded above
   // to show that its neighbours do it no harm.
   const char* why[] = {"", "payload length", "(sent2) invalid chunk head sentinel!", "passes the end of the file",
                        "(sent3) invalid chunk tail sentinel!"};
   for (U32 i = 1; i < 5; ++i)
   {
      ConsoleCapture console;
      AtlasResourceGeomStub* stub = geom->getStub(i);
      EXPECT_FALSE(geom->immediateLoad(stub, 0)) << i;
      EXPECT_EQ(stub->mChunk, nullptr);
      // Back at idle with no chunk, the stub is not left looking as if a load were still under
      // way.
      EXPECT_EQ(stub->mState, AtlasStubIdle);
      ASSERT_FALSE(console.errors().empty()) << i;
      // The first error names the cause found in the frame; anything printed after it is not
      // compared.
      EXPECT_NE(console.errors().front().find(why[i]), std::string::npos) << console.errors().front();
   }
}

TEST(AtlasFormat, FramedChunkMatchesTheHandMadeFrame)
{
   AtlasConfigChunk config;
   // Four different bytes make the byte order visible: stored lowest byte first, they appear as 4,
   // 3, 2, 1.
   config.mPreviousOffset = 0x01020304;
   config.setEntry("a", "b");
   // The request is never queued here, so its DeleteOnComplete flag has no effect and the
   // unique_ptr has to free it.
   std::unique_ptr<AtlasDeferredIO> io(AtlasChunk::writeToIO(&config));
   ASSERT_NE(io, nullptr);
   // Frame: "ATSP", N = 18, "CfgH"; payload: previous offset, one entry of
   // u32 length and characters each; then "CfgT".
   const std::vector<U8> expected = {'A', 'T', 'S', 'P', 18, 0, 0, 0, 'C', 'f', 'g', 'H', // frame
                                     4,   3,   2,   1,            // previous offset
                                     1,   0,   0,   0,            // one entry
                                     1,   0,   0,   0,   'a',       // name
                                     1,   0,   0,   0,   'b',       // value
                                     'C', 'f', 'g', 'T'};
   // The length 18 covers the payload alone: 4 for the previous offset, 4 for the count and 5 each
   // for name and value. The fourcc, the length itself and the two sentinels add 16 more, 34 bytes
   // in all.
   EXPECT_EQ(std::vector<U8>(io->mBuffer, io->mBuffer + io->mLength), expected);
   EXPECT_EQ(io->mAction, AtlasDeferredIO::WriteDeferred);
   // Append leaves the position to be settled when the write is performed, so the caller must take
   // the chunk's offset from the finished request.
   EXPECT_EQ(io->mFlags, U32(AtlasDeferredIO::DeleteOnComplete | AtlasDeferredIO::OwnsBuffer |
                             AtlasDeferredIO::Append));

   // A texture payload has no base fields: the format byte (1, PNG) follows
   // the head at once; the frame reads back.
   AtlasTexChunk tex;
   putText(tex, "xy");
   std::unique_ptr<AtlasDeferredIO> texIO(AtlasChunk::writeToIO(&tex));
   ASSERT_NE(texIO, nullptr);
   const std::vector<U8> frame(texIO->mBuffer, texIO->mBuffer + texIO->mLength);
   // The checks below take 17 bytes from the front and 4 from the back; this keeps both ranges
   // inside the frame and apart.
   ASSERT_GT(frame.size(), 21u);
   const U32 payload = U32(frame.size()) - AtlasChunk::FrameOverhead;
   // Only the two low bytes of the length are computed and the upper two are taken as 0, which
   // holds while the payload stays under 65536 bytes.
   const std::vector<U8> head = {'A', 'T', 'S', 'P', U8(payload), U8(payload >> 8), 0, 0, 'T', 'e', 'x', 'H', 1,
                                 0x89, 'P', 'N', 'G'};
   EXPECT_EQ(std::vector<U8>(frame.begin(), frame.begin() + 17), head);
   EXPECT_EQ(std::vector<U8>(frame.end() - 4, frame.end()), (std::vector<U8>{'T', 'e', 'x', 'T'}));
   AtlasTexChunk back;
   // The stream reads from the request's own buffer, so texIO has to stay alive until the chunk
   // has been read back.
   MemStream stream(texIO->mLength, texIO->mBuffer, true, false);
   EXPECT_TRUE(AtlasChunk::readFromStream(&back, stream, texIO->mLength));
   EXPECT_EQ(chunkText(back), "xy");
   EXPECT_EQ(back.mPayloadLength, payload);
}

TEST(AtlasFormat, ChunkPastTheLargestFrameIsNotWritten)
{
   ConsoleCapture console;
   // Payload: previous offset, count, name "n" (4 + 1), value (4 + V).
   const U32 room = AtlasChunk::MaxFramedSize - AtlasChunk::FrameOverhead;
   AtlasConfigChunk config;
   // The subtractions are the previous offset, the count, the name with its length and the value's
   // length. What remains is the longest value that fits, so the frame comes out at exactly
   // MaxFramedSize.
   config.setEntry("n", std::string(room - 4 - 4 - 5 - 4, 'q').c_str());
   std::unique_ptr<AtlasDeferredIO> fits(AtlasChunk::writeToIO(&config));
   ASSERT_NE(fits, nullptr);
   EXPECT_EQ(fits->mLength, AtlasChunk::MaxFramedSize);
   // One character more passes the limit, and writeToIO() must return null instead of a request
   // whose frame a reader would refuse.
   config.setEntry("n", std::string(room - 4 - 4 - 5 - 4 + 1, 'q').c_str());
   EXPECT_EQ(AtlasChunk::writeToIO(&config), nullptr);
   ASSERT_EQ(console.errors().size(), 1u);
   EXPECT_NE(console.errors()[0].find("does not fit a frame"), std::string::npos);
}

TEST(AtlasFormat, GeometryChunksTakeTheirTOCsVersionAndDecimationGoal)
{
   AtlasFile file;
   ASSERT_TRUE(file.open(atlasFixture("v100.atlas").c_str()));
   auto* geom = file.findTOC<AtlasResourceGeomTOC>();
   ASSERT_NE(geom, nullptr);
   // Changed from the default of 1500, so the chunk can only show 321 if it takes the value from
   // its TOC when constructed.
   geom->mDecimationGoal = 321;
   // constructChunk() does not attach the chunk to a stub; the caller owns it, hence the
   // unique_ptr.
   std::unique_ptr<AtlasGeomChunk> chunk(static_cast<AtlasGeomChunk*>(geom->constructChunk()));
   EXPECT_EQ(chunk->mFormatVersion, 100u);
   EXPECT_EQ(chunk->mDecimationGoal, 321u);
   EXPECT_EQ(chunk->mOwningTOC, geom);
   // A version-100 payload has no bounds of its own: the positions' box.
   AtlasResourceGeomStub* stub = geom->getStub(0u);
   ASSERT_TRUE(geom->immediateLoad(stub, 0));
   const std::string text = atlasPayloadText("geom", 0, 0, 0);
   // The payload's character codes serve as the x positions, with y and z at 0, so the smallest
   // and largest character give the expected box. The U8 cast keeps codes above 127 from turning
   // negative.
   const F32 low = F32(U8(*std::min_element(text.begin(), text.end())));
   const F32 high = F32(U8(*std::max_element(text.begin(), text.end())));
   EXPECT_EQ(stub->mChunk->getBounds(), Box3F(low, 0, 0, high, 0, 0));
   geom->unloadChunk(stub);
}

TEST(AtlasFormat, TOCRegistryByName)
{
   const char* names[] = {"Geom", "tex", "CONFIG"};
   const char* canonical[] = {"Geom", "Tex", "Config"};
   for (int i = 0; i < 3; ++i)
   {
      // The name is matched without regard to case, while getTOCTypeName() gives back the
      // registered spelling, the one compared here.
      std::unique_ptr<AtlasTOC> toc(createResourceTOC(names[i]));
      ASSERT_NE(toc, nullptr);
      EXPECT_STREQ(getTOCTypeName(toc.get()), canonical[i]);
      // A new TOC has no tree yet; -1 stands until it is initialised or read.
      EXPECT_EQ(toc->mTreeDepth, -1);
      EXPECT_EQ(toc->mIsQuadTree, i != 2);
   }
   // "Geometry" starts with a registered name, so this shows that the whole name must match and
   // not just its beginning.
   EXPECT_EQ(createResourceTOC("Geometry"), nullptr);
   EXPECT_EQ(createResourceTOC(nullptr), nullptr);
   auto* geom = static_cast<AtlasResourceGeomTOC*>(createResourceTOC("Geom"));
   EXPECT_EQ(geom->mDecimationGoal, 1500u);
   EXPECT_EQ(geom->mLODDistanceScale, 50.0f);
   // A TOC that has not been read from a file carries U32_MAX as its version, which no format
   // number seen in these files can be confused with.
   EXPECT_EQ(geom->getVersion(), U32_MAX);
   delete geom;
}
