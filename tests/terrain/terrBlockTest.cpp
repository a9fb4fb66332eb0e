// Terrain blocks made by scripts: placement and heights through
// "getTerrainHeight", the test terrain "makeTestTerrain" writes, hole runs
// (the 100-run limit, bad runs that change nothing), ghost updates (a peer's
// 101 runs are a packet error), host-named files outside the mod paths, the
// script methods and the editor refreshes.
#include "terrainTestSupport.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"

namespace
{
// Makes terrain blocks from fixture files and checks them from three sides: script calls run
// through eval, direct calls on the block and its file, and bit streams that stand for the
// network. Squares are numbered y * 256 + x, and a hole run keeps its first square in the low 16
// bits and its length in the bits above. unpackEmpties carries runs from the block's list to the
// flags in the file, and packEmptySquares carries them back. Failures show up as captured console
// lines, return values or the packet error in NetConnection, which is shared state and is
// therefore cleared before it is checked.
std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// A client's copy of a block, as ghosting makes it.
class GhostTerrainBlock : public TerrainBlock
{
public:
   // The console class macros look up the base class under the name Parent.
   typedef TerrainBlock Parent;
   DECLARE_CONOBJECT(GhostTerrainBlock);
   // The flag has to be set before registerObject runs, since the tests below rely on registration
   // taking the client's path with its packet errors.
   GhostTerrainBlock() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(GhostTerrainBlock);

using TerrainBlockTest = TerrainWorld;

TEST_F(TerrainBlockTest, ABlockCentresItsFirstRepetitionAndAnswersHeights)
{
   TerrainBlock* block = makeBlock(install("hills.ter"), 4);
   ASSERT_TRUE(block);
   // One repetition is 256 squares of 4 units, 1024 in all, so centring it puts the corner at
   // -512.
   EXPECT_EQ(Point3F(-512.0f, -512.0f, 0.0f), block->getPosition());
   EXPECT_NE(0u, block->getType() & TerrainObjectType);
   const auto rows = referenceRows("heights 7 200 4");
   ASSERT_EQ(200u, rows.size());
   for (const auto& row : rows)
   {
      // getTerrainHeight takes world x, y; the reference answers in object space.
      const std::string at = std::to_string(row[0] - 512.0) + " " + std::to_string(row[1] - 512.0);
      // The query goes through script text: std::to_string keeps six decimals of the position, and
      // the height comes back as a string, so the comparison allows a small difference.
      const F32 height = std::stof(eval("return getTerrainHeight(\"" + at + "\");"));
      EXPECT_NEAR(row[3], height, 2e-3) << at;
   }
   // A block that is no TerrainBlock, or none at all, gives 0.
   eval("Terrain.delete(); new SimObject(Terrain);");
   EXPECT_EQ("0", eval("return getTerrainHeight(\"10 10\");"));
}

TEST_F(TerrainBlockTest, MakeTestTerrainWritesFourDomesWithoutMaterialNames)
{
   // The three names cover the extension rule: none gets .ter added, .TER counts as the extension
   // whatever its case, and .txt is kept with .ter added after it.
   eval("makeTestTerrain(\"game/terrains/dome\", \"grass.png\");"
        "makeTestTerrain(\"game/terrains/caps.TER\");"
        "makeTestTerrain(\"game/terrains/notes.txt\", \"a.png\", \"b.png\");");
   EXPECT_TRUE(std::filesystem::exists(mRoot / "game/terrains/caps.TER"));
   EXPECT_TRUE(std::filesystem::exists(mRoot / "game/terrains/notes.txt.ter"));
   const std::vector<U8> bytes = readFileBytes(mRoot / "game/terrains/dome.ter");
   // Version, heights, squares, eight empty names, two empty scripts.
   ASSERT_EQ(1u + 131072 + 65536 + 8 + 8, bytes.size());
   // The first byte is the file version.
   EXPECT_EQ(3, bytes[0]);
   // These 16 bytes are the eight name lengths and two four-byte script lengths. They are zero
   // although the call passed grass.png, so material arguments do not reach the file.
   EXPECT_EQ(std::vector<U8>(16, 0), std::vector<U8>(bytes.end() - 16, bytes.end()));
   std::unique_ptr<TerrainFile> file = loadTerrainBytes(bytes);
   ASSERT_TRUE(file);
   const S32 points[][2] = {{64, 64}, {0, 0}, {10, 20}, {100, 70}, {192, 200}, {40, 64}, {64, 127}};
   std::string arguments = "dome";
   for (const auto& p : points)
      arguments += " " + std::to_string(p[0]) + " " + std::to_string(p[1]);
   // The script prints one height for each point in argument order, so both loops must walk the
   // same array.
   std::istringstream expected(commandOutput(makeTerrainScript() + arguments));
   for (const auto& p : points)
   {
      U32 height = 0;
      expected >> height;
      EXPECT_EQ(height, file->getHeight(p[0], p[1])) << p[0] << " " << p[1];
   }
   // Stored heights are in 1/32 units, which makes this 625 units.
   EXPECT_EQ(20000, file->getHeight(192, 64));
}

TEST_F(TerrainBlockTest, HoleRunsSetEmptySquaresAndAreCheckedBeforeUse)
{
   // 65636 is 65536 + 100, one square from 100; 131972 is 2 * 65536 + 900, two squares from 900.
   // Since 900 is 3 * 256 + 132, the second run covers (132, 3) and (133, 3).
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, "emptySquares = \"65636 131972\";");
   ASSERT_TRUE(block);
   TerrainFile* file = block->getFile();
   // 100 | 1 << 16 and 900 | 2 << 16.
   EXPECT_TRUE(file->getFlags(100, 0) & TerrainFile::Empty);
   EXPECT_TRUE(file->getFlags(133, 3) & TerrainFile::Empty);
   EXPECT_FALSE(file->getFlags(134, 3) & TerrainFile::Empty);
   EXPECT_TRUE(file->findSquare(0, 100, 0).flags & PyramidSquare::AllEmpty);
   // A level-1 square covers four level-0 squares, and just one of these is a hole.
   EXPECT_FALSE(file->findSquare(1, 100, 0).flags & PyramidSquare::AllEmpty);
   // x 803 divided by 8 lies in square 100, so the query lands in the hole. A null normal or
   // height pointer is accepted here.
   EXPECT_FALSE(block->getHeight(Point2F(100 * 8 + 3, 5), nullptr));

   // A run past the last square is refused and leaves the holes as they were.
   Vector<S32> bad;
   // 65530 + 10 is 65540, past the grid's 65536 squares. The mission text further down writes the
   // same value in decimal, 720890.
   bad.push_back(S32(65530u | (10u << 16)));
   // Storing the runs does not touch the file's flags; they are checked and applied by
   // unpackEmpties.
   block->setEmptyRuns(bad);
   ConsoleCapture capture;
   EXPECT_FALSE(block->unpackEmpties());
   EXPECT_EQ(std::vector<std::string>{"TerrainBlock::unpackEmpties: invalid entry."},
             capture.errors());
   EXPECT_TRUE(file->getFlags(100, 0) & TerrainFile::Empty);
   // Square 65530 itself lies inside the grid, so finding it solid shows that the run was refused
   // before its first square was marked.
   EXPECT_FALSE(file->getFlags(65530 & 255, 65530 >> 8) & TerrainFile::Empty);
   block->deleteObject();

   // The same run in a mission makes the block fail to add.
   EXPECT_FALSE(makeBlock(install("hills.ter"), 8, "emptySquares = \"720890\";"));
}

TEST_F(TerrainBlockTest, PackingKeepsAtMostOneHundredRuns)
{
   TerrainBlock* block = makeBlock(install("hills.ter"));
   ASSERT_TRUE(block);
   TerrainFile* file = block->getFile();
   // With the extra run at the end of the grid the true totals are 101 and 102, so both rounds go
   // over the limit.
   for (U32 count : {100u, 101u})
   {
      for (U16& flags : file->mFlagMap)
         flags &= ~TerrainFile::Empty;
      // Using every third square leaves two solid ones between holes, so neighbouring holes cannot
      // join into one run.
      for (U32 i = 0; i < count; ++i)
         file->mFlagMap[i * 3 + 1] |= TerrainFile::Empty;
      file->mFlagMap[TerrainGrid::Points - 1] |= TerrainFile::Empty; // a run at the very end
      ConsoleCapture capture;
      block->packEmptySquares();
      EXPECT_EQ(std::vector<std::string>{"TerrainBlock::packEmptySquares: More than 100 run pairs "
                                         "encountered.  Extras will not persist."},
                capture.warnings());
      const Vector<S32>& runs = block->getEmptyRuns();
      // The runs that are kept are the first 100 in grid order; the one at the end of the grid is
      // among those dropped.
      ASSERT_EQ(100, runs.size());
      for (U32 i = 0; i < 100; ++i)
         ASSERT_EQ(S32((i * 3 + 1) | (1u << 16)), runs[i]) << i;
      EXPECT_NE(0u, block->getDirtyMask() & TerrainBlock::EmptyMask);
   }
   // Fewer runs: the last one closes at the end of the grid, no warning.
   for (U16& flags : file->mFlagMap)
      flags &= ~TerrainFile::Empty;
   // Squares 65530 to 65535 make a run of 6 with no solid square after it, so the end of the grid
   // has to close it.
   for (U32 i = 65530; i < TerrainGrid::Points; ++i)
      file->mFlagMap[i] |= TerrainFile::Empty;
   ConsoleCapture capture;
   block->packEmptySquares();
   EXPECT_TRUE(capture.warnings().empty());
   ASSERT_EQ(1, block->getEmptyRuns().size());
   EXPECT_EQ(S32(65530u | (6u << 16)), block->getEmptyRuns()[0]);
}

// --- ghost updates -------------------------------------------------------------------------

TEST_F(TerrainBlockTest, TheInitialUpdateCarriesEveryField)
{
   // bumpScale is deliberately out of range: the correction and its console error are expected
   // while packing, after the capture has started.
   TerrainBlock* block = makeBlock(install("hills.ter"), 16,
                                   "emptySquares = \"65636 131972\"; detailTexture = "
                                   "\"game/detail\"; bumpScale = -1; zeroBumpScale = 5;");
   ASSERT_TRUE(block);
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   ConsoleCapture capture;
   // A return of 0 means that no mask bits are left over for a later update.
   EXPECT_EQ(0u, block->packUpdate(nullptr, 0xFFFFFFFF, &out));
   EXPECT_EQ(std::vector<std::string>{
                 "Bump scale cannot be less than or equal to 0.  Setting to 0.0001."},
             capture.errors());
   // The ghost is not registered, so no terrain file is loaded and the fields below can come from
   // the stream alone.
   GhostTerrainBlock ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_EQ(block->mCRC, ghost.mCRC);
   // Two zero CRCs would also be equal, so this makes sure that the host really had one to send.
   EXPECT_NE(0u, ghost.mCRC);
   EXPECT_STREQ("game/terrains/hills.ter", ghost.mTerrFileName);
   EXPECT_STREQ("game/detail", ghost.mDetailTextureName);
   EXPECT_EQ(0.0001f, ghost.mBumpScale);
   EXPECT_EQ(5, ghost.mZeroBumpScale);
   EXPECT_EQ(16, ghost.getSquareSize());
   ASSERT_EQ(2, ghost.getEmptyRuns().size());
   EXPECT_EQ(131972, ghost.getEmptyRuns()[1]);
}

// Writes a hole update of `count` runs of `length` squares, every other
// square from firstSquare on.
void writeHoleUpdate(BitStream& out, U32 count, U32 firstSquare, U32 length)
{
   // The first flag says that the full set of fields does not follow, the second that hole runs
   // do: a 32-bit count, then one 32-bit word for each run.
   out.writeFlag(false);
   out.writeFlag(true);
   out.write(count);
   for (U32 i = 0; i < count; ++i)
      out.write(U32((firstSquare + i * 2) | (length << 16)));
}

TEST_F(TerrainBlockTest, APeersHoleUpdateOfMoreThanOneHundredRunsChangesNothing)
{
   // Square 100 starts as a hole and serves as the marker that a refused update must leave in
   // place.
   TerrainBlock* block = makeBlock(install("hills.ter"), 8, "emptySquares = \"65636\";");
   ASSERT_TRUE(block);
   struct Case
   {
      U32 count;
      U32 first;
      U32 length;
      bool applied;
      bool packetError;
   } cases[] = {{101, 0, 1, false, true}, {1, 65535, 2, false, false}, {100, 0, 1, true, false}};
   // The order matters: the refused cases come first, because the applied one replaces the
   // starting hole that they check. A count above 100 is a packet error, while a run past the end
   // (65535 + 2) is refused without one.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.count);
      Vector<S32> before = block->getEmptyRuns();
      U8 buffer[2048];
      BitStream out(buffer, sizeof(buffer));
      writeHoleUpdate(out, c.count, c.first, c.length);
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearPacketError();
      ConsoleCapture capture;
      // The block is registered and has its file, so runs that are accepted show up in the file's
      // flags at once.
      block->unpackUpdate(nullptr, &in);
      EXPECT_EQ(c.packetError, *NetConnection::getPacketError() != 0);
      // Square 0 starts the first and third updates. In the second it is where index 65536 would
      // land if the run wrapped around the grid.
      const bool firstHole = block->getFile()->getFlags(0, 0) & TerrainFile::Empty;
      EXPECT_EQ(c.applied, firstHole);
      if (c.applied)
         EXPECT_EQ(S32(c.count), block->getEmptyRuns().size());
      else
      {
         EXPECT_EQ(before.size(), block->getEmptyRuns().size());
         EXPECT_TRUE(block->getFile()->getFlags(100, 0) & TerrainFile::Empty);
      }
   }
   NetConnection::clearPacketError();
}

TEST_F(TerrainBlockTest, AGhostLoadsOnlyFilesBelowTheModPaths)
{
   install("hills.ter");
   std::filesystem::create_directories(mRoot / "other");
   // A real copy outside the mod path shows that the first two names are refused for where they
   // lead and not because the file is absent. The second begins with the mod path but climbs out
   // of it.
   std::filesystem::copy_file(terrainFixtures() + "/hills.ter", mRoot / "other/hills.ter");
   for (const char* name : {"other/hills.ter", "game/../other/hills.ter", "/etc/passwd",
                            "game/terrains/missing.ter"})
   {
      GhostTerrainBlock* ghost = new GhostTerrainBlock;
      ghost->mTerrFileName = StringTable::insert(name);
      NetConnection::clearPacketError();
      EXPECT_FALSE(ghost->registerObject()) << name;
      // A forbidden path gives the same message as a file that does not exist.
      EXPECT_EQ(std::string("You are missing a file needed to play this mission: ") + name,
                NetConnection::getPacketError());
      // Registration failed, so the object manager does not hold the ghost and the test deletes it
      // directly.
      delete ghost;
   }
   // A file below the mod path loads; a CRC that differs from the host's fails.
   GhostTerrainBlock* ghost = new GhostTerrainBlock;
   ghost->mTerrFileName = StringTable::insert("game/terrains/hills.ter");
   // This differs from the file's own CRC. The file is found first, so the message is the one
   // about a mismatch and not the one about a missing file.
   ghost->mCRC = 1234;
   NetConnection::clearPacketError();
   EXPECT_FALSE(ghost->registerObject());
   EXPECT_STREQ("Your terrain file doesn't match the version that is running on the server.",
                NetConnection::getPacketError());
   delete ghost;
   NetConnection::clearPacketError();
}

// --- script methods and editing --------------------------------------------------------------

TEST_F(TerrainBlockTest, ScriptMethodsEditAndSaveTheFile)
{
   ASSERT_TRUE(makeBlock(install("v2.ter", "plain.ter")));
   EXPECT_EQ("", eval("return Terrain.getTextureScript();"));
   eval("Terrain.setTextureScript(\"tex\"); Terrain.setHeightfieldScript(\"hf\");");
   EXPECT_EQ("tex", eval("return Terrain.getTextureScript();"));
   EXPECT_EQ("hf", eval("return Terrain.getHeightfieldScript();"));
   EXPECT_EQ("1", eval("return Terrain.save(\"game/terrains/saved\");"));
   // A path that climbs out of the game directory makes save return 0.
   EXPECT_EQ("0", eval("return Terrain.save(\"../outside\");"));
   std::unique_ptr<TerrainFile> saved =
       loadTerrainBytes(readFileBytes(mRoot / "game/terrains/saved.ter"));
   ASSERT_TRUE(saved);
   EXPECT_STREQ("tex", saved->getTextureScript());
   EXPECT_STREQ("hf", saved->getHeightfieldScript());
   // The material name was never set here; it comes from the loaded file and has to survive the
   // load and the save.
   EXPECT_STREQ("rock.png", saved->mMaterialFileName[1]);
}

TEST_F(TerrainBlockTest, MaterialSlotsAndAlphasFollowTheirRules)
{
   TerrainBlock* block = makeBlock(install("v3.ter", "plain.ter"));
   ASSERT_TRUE(block);
   // Names are compared without regard to case, so this finds the existing slot 1 and takes no new
   // one.
   EXPECT_EQ(1, block->addMaterialSlot("ROCK.PNG"));
   // An unknown name takes the first free slot.
   EXPECT_EQ(3, block->addMaterialSlot("mud"));
   U8 alphas[8];
   block->readAlphas(3, 4, alphas);
   // The slot just added has an alpha map, and it starts out as zeros; slot 7 has none and reads
   // the same.
   EXPECT_EQ(0, alphas[3]);
   EXPECT_EQ(0, alphas[7]);
   const U8 written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
   block->writeAlphas(3, 4, written);
   // Coordinates wrap every 256 points: 259 is 3 and -252 is 4, so this reads the point that was
   // just written.
   block->readAlphas(3 + 256, 4 - 256, alphas);
   // Slots without an alpha map read 0 and are skipped on write.
   EXPECT_EQ((std::vector<U8>{1, 2, 3, 4, 0, 0, 0, 0}), std::vector<U8>(alphas, alphas + 8));
   // Four more names take slots 4 to 7 and fill all eight, so the next name gets -1.
   for (S32 i = 0; i < 4; ++i)
      EXPECT_EQ(S32(4 + i), block->addMaterialSlot(("extra" + std::to_string(i)).c_str()));
   EXPECT_EQ(-1, block->addMaterialSlot("oneTooMany"));
}

TEST_F(TerrainBlockTest, EditorRefreshesKeepTheDerivedDataCurrent)
{
   TerrainBlock* block = makeBlock(install("hills.ter", "edit.ter"));
   ASSERT_TRUE(block);
   TerrainFile* file = block->getFile();
   // Kept from before the edit, to show below that a height refresh leaves deviance as it was.
   const U16 deviance = file->findSquare(3, 40, 40).deviance;
   block->setGridHeight(Point2I(41, 42), 2000.0f);
   // 2000 units times 32 gives 64000, which still fits the 16-bit height.
   EXPECT_EQ(64000, file->getHeight(41, 42));
   // setGridHeight changes the point itself; this call brings the pyramid of minimum and maximum
   // heights up to date.
   block->refreshHeightRange(Point2I(41, 42), Point2I(41, 42));
   for (U32 level = 0; level < TerrainGrid::Levels; ++level)
      EXPECT_EQ(64000, file->findSquare(level, 41, 42).maxHeight) << level;
   // The raised point is the far corner of square (40, 41), so squares on the lower side of a
   // point must be refreshed as well.
   EXPECT_EQ(64000, file->findSquare(0, 40, 41).maxHeight);
   EXPECT_EQ(deviance, file->findSquare(3, 40, 40).deviance);
   // Square (42, 42) starts one point to the right of the peak and does not touch it.
   EXPECT_LT(file->findSquare(0, 42, 42).maxHeight, 64000);

   // Four holes under one level-1 square: AllEmpty there, AnyEmpty as at load.
   for (S32 k = 0; k < 4; ++k)
      file->mFlagMap[TerrainGrid::index(20 + (k & 1), 30 + (k >> 1))] |= TerrainFile::Empty;
   // The flags were written straight into the map, so the derived bits are stale until this call.
   block->refreshEmptyBits();
   EXPECT_TRUE(file->findSquare(1, 20, 30).flags & PyramidSquare::AllEmpty);
   EXPECT_FALSE(file->findSquare(1, 20, 30).flags & PyramidSquare::AnyEmpty);
   // The level-2 square covers 16 squares, x 20 to 23 and y 28 to 31, and four of them are holes.
   EXPECT_FALSE(file->findSquare(2, 20, 30).flags & PyramidSquare::AllEmpty);
   // A chunk is 4 by 4 squares, so (20, 30) falls in chunk (5, 7), in its third row. With four
   // bits to a row, the holes are bits 8 and 9 and, one row on, 12 and 13: 0x0300 + 0x3000.
   EXPECT_EQ(0x3300, file->chunk(5, 7).emptyMask);
}
} // namespace
