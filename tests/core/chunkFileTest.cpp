// Chunk files: the compressed U32 of the headers, and whole files written by
// tests/fixtures/chunk/makeChunkFixtures.py from the format's description,
// loaded and saved through the script functions and the resource manager.
#include "../consoleTestSupport.h"
#include "resTestSupport.h"

#include "core/bitStream.h"
#include "core/chunkFile.h"

#include <filesystem>

namespace
{
const std::string kChunkFixtures = std::string(THAUM_FIXTURES) + "/chunk/";

class ChunkFiles : public DataRoot
{
protected:
   // The data root comes first and, in TearDown, goes last, so the console and the simulation run
   // only while the directory exists.
   void SetUp() override
   {
      DataRoot::SetUp();
      startConsoleAndSimulation();
      initChunkMappings();
   }
   void TearDown() override
   {
      stopConsoleAndSimulation();
      DataRoot::TearDown();
   }

   // Copies a fixture into the data root as data/<name>.
   void putFixture(const std::string& name)
   {
      std::filesystem::create_directories(mRoot / std::string("data"));
      writeFileBytes(mRoot / ("data/" + name), readFileBytes(kChunkFixtures + name));
      // The file was written past the resource manager, which therefore has to be told of it
      // before a script can load it by this path.
      ResManager::get()->addWrittenFile(("data/" + name).c_str());
   }
   // As putFixture, but with contents made by the test, for files that are damaged on purpose.
   void putBytes(const std::string& name, const std::vector<U8>& bytes)
   {
      std::filesystem::create_directories(mRoot / std::string("data"));
      writeFileBytes(mRoot / ("data/" + name), bytes);
      ResManager::get()->addWrittenFile(("data/" + name).c_str());
   }
   // Loads through the script function, which returns the object's id as text, or "0" on failure.
   // The result is null for a failed load and also for an object that is not a SimChunk.
   SimChunk* load(const std::string& path)
   {
      S32 id = std::atoi(callScriptTexts({"loadChunkFile", path}).c_str());
      return id ? dynamic_cast<SimChunk*>(Sim::findObject(U32(id))) : nullptr;
   }
};

// The chunk's code as text; anything else gives a text that matches no code, so a wrong type shows
// up as a readable mismatch instead of a crash.
std::string codeText(SimObject* object)
{
   SimChunk* chunk = dynamic_cast<SimChunk*>(object);
   return chunk ? chunk->getChunkCodeText() : "(not a chunk)";
}
} // namespace

TEST(ChunkCompressedU32, TakesTheBitsOfItsSizeClassAndReadsBack)
{
   // The values sit on both sides of each change of size. 15 needs 4 bits and takes 6, 255 needs 8
   // and takes 11, 65535 needs 16 and takes 20: the part that tells the size grows with it.
   const struct
   {
      U32 value;
      S32 bits;
   } cases[] = {{0, 1},      {15, 6},     {16, 11},       {255, 11},      {256, 20},
                {65535, 20}, {65536, 29}, {16777215, 29}, {16777216, 36}, {0x7FFFFFFF, 36}};
   for (const auto& c : cases)
   {
      U8 buffer[8] = {};
      BitStream stream(buffer, sizeof(buffer));
      writeCompressedU32(stream, c.value);
      EXPECT_EQ(c.bits, stream.getCurPos()) << c.value;
      stream.setCurPos(0);
      EXPECT_EQ(c.value, readCompressedU32(stream)) << c.value;
      EXPECT_FALSE(stream.hasError()) << c.value;
   }
}

TEST_F(ChunkFiles, AWrittenTreeLoadsAndSavesByteIdentical)
{
   putFixture("tree.chunk");
   ConsoleCapture capture;
   SimChunk* root = load("data/tree.chunk");
   ASSERT_NE(nullptr, root);
   EXPECT_STREQ("SimChunk", root->getClassName());
   // A loaded root is put into this group, which is why later tests can count the group to find
   // leftovers.
   EXPECT_EQ(Sim::getStandardObject("ChunkFileGroup"), root->getGroup());
   ASSERT_EQ(3u, root->size());

   TextChunk* text = dynamic_cast<TextChunk*>(root->at(0));
   ASSERT_NE(nullptr, text);
   EXPECT_STREQ("Hello, chunk reader!", text->mTextData);

   // A chunk with an unknown code keeps its code, version and data, which lets it be saved again
   // unchanged. Its children are still loaded as their own types.
   UnknownChunk* unknown = dynamic_cast<UnknownChunk*>(root->at(1));
   ASSERT_NE(nullptr, unknown);
   EXPECT_EQ("QZYX", codeText(unknown));
   EXPECT_EQ(7u, unknown->getVersion());
   EXPECT_EQ((std::vector<U8>{1, 2, 3, 0xFE, 0xFF}), unknown->getData());
   ASSERT_EQ(1u, unknown->size());
   EXPECT_STREQ("SimChunk", unknown->at(0)->getClassName());

   // The code is known here but the version, 9, is above the supported 2, so the data stays raw
   // bytes instead of being read as text.
   UnknownChunk* tooNew = dynamic_cast<UnknownChunk*>(root->at(2));
   ASSERT_NE(nullptr, tooNew);
   EXPECT_EQ("TEXT", codeText(tooNew));
   EXPECT_EQ((std::vector<U8>{'a', 'b', 'c'}), tooNew->getData());

   // The messages come in tree order. The first spells the code backwards compared with
   // getChunkCodeText: 'XYZQ' for the chunk that answers "QZYX".
   const std::vector<std::string> errors = {
       "SimChunk::createChunkFromFourCC - encountered unknown fourCC 'XYZQ'",
       "ChunkFile::loadInner - found a 'TEXT' chunk with version 9; highest supported version is "
       "2. Treating as unknown chunk..."};
   EXPECT_EQ(errors, capture.errors());

   EXPECT_EQ("1",
             callScriptTexts({"saveChunkFile", std::to_string(root->getId()), "out/tree.chunk"}));
   // Equal bytes are possible only if the unknown chunks were written back with everything they
   // were read with.
   EXPECT_EQ(readFileBytes(kChunkFixtures + "tree.chunk"), readFileBytes(mRoot / "out/tree.chunk"));
}

TEST_F(ChunkFiles, AVersionOneTextReadsAndSavesAsVersionTwo)
{
   putFixture("text1.chunk");
   TextChunk* text = dynamic_cast<TextChunk*>(load("data/text1.chunk"));
   ASSERT_NE(nullptr, text);
   EXPECT_STREQ("An old text", text->mTextData);
   ASSERT_EQ("1", callScriptTexts({"saveChunkFile", std::to_string(text->getId()), "out/t.chunk"}));
   text->deleteObject();

   TextChunk* again = dynamic_cast<TextChunk*>(load("out/t.chunk"));
   ASSERT_NE(nullptr, again);
   EXPECT_STREQ("An old text", again->mTextData);
   // The version is that of the writer, not the one the text was first loaded with.
   EXPECT_EQ(2u, again->getChunkVersion());
}

TEST_F(ChunkFiles, AnEmptySimChunkSavesItsHeaderOnly)
{
   SimChunk* chunk = new SimChunk;
   ASSERT_TRUE(chunk->registerObject("EmptyChunk"));
   ASSERT_EQ("1", callScriptTexts({"saveChunkFile", "EmptyChunk", "out/empty.chunk"}));
   std::vector<U8> bytes = readFileBytes(mRoot / "out/empty.chunk");
   // The fixed start of a file: four letters, the version 2 as four bytes with the low one first,
   // and one byte with the length of the chunk header.
   ASSERT_GE(bytes.size(), 9u);
   EXPECT_EQ(std::vector<U8>({'T', 'C', 'H', 'K', 2, 0, 0, 0}),
             std::vector<U8>(bytes.begin(), bytes.begin() + 8));
   U8 length = bytes[8];
   // Nothing may follow the header, as the chunk has neither data nor children.
   ASSERT_EQ(bytes.size(), 9u + length);
   BitStream header(bytes.data() + 9, length);
   EXPECT_EQ(1u, readCompressedU32(header));
   EXPECT_EQ(0u, readCompressedU32(header));
   char code[256];
   header.readString(code);
   EXPECT_STREQ("SCHK", code);
   EXPECT_EQ(0u, readCompressedU32(header));
   // Starts at 0, so the expected 0xFFFFFFFF can only have come from the stream.
   U32 crc = 0;
   EXPECT_TRUE(header.read(&crc));
   EXPECT_EQ(0xFFFFFFFFu, crc);
   // The position is rounded up to whole bytes, so it matches the length even though the fields
   // end inside a byte.
   EXPECT_EQ(length, header.getPosition());
   chunk->deleteObject();
}

TEST_F(ChunkFiles, AForeignMemberBecomesAnEmptyPlaceholder)
{
   SimChunk* chunk = new SimChunk;
   ASSERT_TRUE(chunk->registerObject("Holder"));
   // A plain SimObject can be a member of the chunk but has no chunk form of its own.
   SimObject* foreign = new SimObject;
   ASSERT_TRUE(foreign->registerObject());
   chunk->addObject(foreign);
   // Added behind the foreign object, to show that the members after it are still written and keep
   // their index.
   TextChunk* text = new TextChunk;
   text->mTextData = StringTable::insert("after");
   ASSERT_TRUE(text->registerObject());
   chunk->addObject(text);
   {
      ConsoleCapture capture;
      // The save reports the foreign member as an error and still succeeds.
      ASSERT_EQ("1", callScriptTexts({"saveChunkFile", "Holder", "out/holder.chunk"}));
      const std::vector<std::string> errors = {
          "ChunkFile::saveInner - got unexpected class 'SimObject' as child of object " +
          std::to_string(chunk->getId()) + "!"};
      EXPECT_EQ(errors, capture.errors());
   }
   chunk->deleteObject();
   SimChunk* loaded = load("out/holder.chunk");
   ASSERT_NE(nullptr, loaded);
   ASSERT_EQ(2u, loaded->size());
   EXPECT_STREQ("UnknownChunk", loaded->at(0)->getClassName());
   ASSERT_NE(nullptr, dynamic_cast<TextChunk*>(loaded->at(1)));
   EXPECT_STREQ("after", static_cast<TextChunk*>(loaded->at(1))->mTextData);
}

TEST_F(ChunkFiles, BadHeadersAndCutFilesAreRefusedWithTheirMessages)
{
   std::vector<U8> tree = readFileBytes(kChunkFixtures + "tree.chunk");
   std::vector<U8> badMagic = tree, past = tree, future = tree;
   badMagic[0] = 'X';
   // Byte 4 is the low byte of the version, right behind the four letters: 2 becomes 1 or 3.
   past[4] = 1;
   future[4] = 3;
   // The cut file loses its last two bytes and so fails inside the tree. The short one ends after
   // 6 bytes, in the middle of the version, and gets the same message as wrong letters.
   const struct
   {
      const char* name;
      std::vector<U8> bytes;
      std::string error;
   } cases[] = {
       {"magic.chunk", badMagic, "ChunkFile::load - unexpected header value!"},
       {"past.chunk", past, "ChunkFile::load - encountered file header version from the past!"},
       {"future.chunk", future,
        "ChunkFile::load - encountered file header version from the future!"},
       {"cut.chunk", std::vector<U8>(tree.begin(), tree.end() - 2),
        "ChunkFile::load - the chunk tree is cut short or corrupt."},
       {"short.chunk", std::vector<U8>(tree.begin(), tree.begin() + 6),
        "ChunkFile::load - unexpected header value!"},
   };
   SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("ChunkFileGroup"));
   ASSERT_NE(nullptr, group);
   for (const auto& c : cases)
   {
      putBytes(c.name, c.bytes);
      ConsoleCapture capture;
      EXPECT_EQ("0", callScriptTexts({"loadChunkFile", std::string("data/") + c.name})) << c.name;
      std::vector<std::string> errors = capture.errors();
      // The loader may report more detail first, so only the last two messages are compared: the
      // reason, then the script function's own line with the path.
      ASSERT_GE(errors.size(), 2u) << c.name;
      EXPECT_EQ(c.error, errors[errors.size() - 2]) << c.name;
      EXPECT_EQ("loadChunkFile - failed to open 'data/" + std::string(c.name) + "'", errors.back());
   }
   // No refused file may leave a partly built tree in the group.
   EXPECT_EQ(0u, group->size());
}

TEST_F(ChunkFiles, SavingNeedsAChunkAndAWritablePath)
{
   SimObject* plain = new SimObject;
   ASSERT_TRUE(plain->registerObject("NotAChunk"));
   SimChunk* chunk = new SimChunk;
   ASSERT_TRUE(chunk->registerObject("AChunk"));
   ConsoleCapture capture;
   // The object exists but is not a chunk, so the lookup of the root fails before a file is
   // opened.
   EXPECT_EQ("0", callScriptTexts({"saveChunkFile", "NotAChunk", "out/x.chunk"}));
   EXPECT_EQ("0", callScriptTexts({"saveChunkFile", "AChunk", "../x.chunk"}));
   // The first message belongs to the wrong object. The other three are one failure, reported by
   // each layer in turn: the resource manager, the chunk file and the script function.
   const std::vector<std::string> errors = {
       "writeChunkFile - Unable to locate root chunk 'NotAChunk'",
       "ResManager::openForWrite - refused to write '../x.chunk': only relative paths below a "
       "directory of the working directory are written",
       "ChunkFile::save - cannot open '../x.chunk' for write.",
       "writeChunkFile - Failed to save 'AChunk' to '../x.chunk'"};
   EXPECT_EQ(errors, capture.errors());
   plain->deleteObject();
   chunk->deleteObject();
}

TEST_F(ChunkFiles, ScriptsBuildSaveAndLoadATree)
{
   EXPECT_EQ("1", evalScript("$root = new SimChunk(ScriptRoot);"
                             "$root.add(new TextChunk() { textData = \"from a script\"; });"
                             "return saveChunkFile(ScriptRoot, \"out/script.chunk\");"));
   // Deletes the tree that was built, so the text read next must come from the file.
   evalScript("ScriptRoot.delete();");
   // SPC joins its two sides with a space, so a single result shows both the class and the text of
   // the loaded child.
   EXPECT_EQ("TextChunk from a script",
             evalScript("$id = loadChunkFile(\"out/script.chunk\");"
                        "$text = $id.getObject(0);"
                        "return $text.getClassName() SPC $text.textData;"));
}

TEST_F(ChunkFiles, TreesDeeperThanTheLimitAreRefused)
{
   for (U32 depth : {ChunkFile::MaxDepth, ChunkFile::MaxDepth + 1})
   {
      SimChunk* root = new SimChunk;
      ASSERT_TRUE(root->registerObject());
      SimChunk* parent = root;
      // The root is level 1, so depth - 1 children are added, each inside the one before it.
      for (U32 level = 1; level < depth; ++level)
      {
         SimChunk* child = new SimChunk;
         ASSERT_TRUE(child->registerObject());
         parent->addObject(child);
         parent = child;
      }
      std::string path = "out/depth" + std::to_string(depth) + ".chunk";
      // Saving works at both depths; the limit applies to loading.
      ASSERT_EQ("1", callScriptTexts({"saveChunkFile", std::to_string(root->getId()), path}));
      root->deleteObject();
      SimChunk* loaded = load(path);
      EXPECT_EQ(depth <= ChunkFile::MaxDepth, loaded != nullptr) << depth;
      if (loaded)
         loaded->deleteObject();
   }
   // The accepted tree was deleted above, so anything counted here would be left over from the
   // refused one.
   EXPECT_EQ(0u, static_cast<SimGroup*>(Sim::getStandardObject("ChunkFileGroup"))->size());
}
