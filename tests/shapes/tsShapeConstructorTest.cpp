// Sequence files and shape constructors: sequence files written byte by byte
// by tools/dsqWriter.py (tests/fixtures/shapes/makeSequences.py) import into
// a fixture shape with their nodes mapped, keys, triggers and ground frames
// appended at the right offsets; refused files leave the shape as it was.
// Constructors import their slots through the resource manager, rename the
// last imported sequence and travel over the network; and the collision
// accelerators weld a detail's hull and list the features around each vertex.
#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "shapeTestSupport.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "shapes/convexHullAccelerator.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeConstructor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// The fixture shape's nodes: root, arm, arm (a second of the same name), hand.
enum Node : U32
{
   Root,
   Arm,
   SecondArm,
   Hand,
};

std::set<U32> members(const TSIntegerSet& set)
{
   std::set<U32> out;
   for (U32 i = set.start(); i < TSIntegerSet::MaxBits; i = set.next(i))
      out.insert(i);
   return out;
}

bool sameQuat(const Quat16& q, S16 x, S16 y, S16 z, S16 w)
{
   return q.x == x && q.y == y && q.z == z && q.w == w;
}

class SequenceImportTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite()
   {
      ConsoleSuite::SetUpTestSuite();
      TSShape::initStatics();
   }
   void SetUp() override
   {
      shape = loadShapeFixture("seqbase24.dts");
      ASSERT_TRUE(shape);
   }

   // Imports a fixture sequence file; the console's error lines go to errors.
   bool import(const std::string& name)
   {
      std::vector<U8> bytes = readFileBytes(kShapes + name);
      EXPECT_FALSE(bytes.empty()) << name;
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      ConsoleCapture capture;
      const bool ok = shape->importSequences(stream);
      errors.clear();
      for (const auto& line : capture.all())
         errors.push_back(line.second);
      return ok;
   }

   const TSShape::Sequence& sequence(const char* name)
   {
      const S32 index = shape->findSequence(shape->findName(name));
      EXPECT_GE(index, 0) << name;
      return shape->sequences[U32(std::max(index, 0))];
   }

   std::unique_ptr<TSShape> shape;
   std::vector<std::string> errors;
};

TEST_F(SequenceImportTest, EveryVersionAppendsItsKeysTriggersAndGroundFramesBehindTheShapes)
{
   for (const S32 version : {21, 22, 23, 24})
   {
      SCOPED_TRACE(version);
      SetUp();
      ASSERT_TRUE(import("run" + std::to_string(version) + ".dsq")) << errors.size();
      EXPECT_TRUE(errors.empty());
      ASSERT_EQ(2u, shape->sequences.size());
      const TSShape::Sequence& run = sequence("run");
      EXPECT_EQ(2, run.numKeyframes);
      EXPECT_FLOAT_EQ(2.0f, run.duration);
      EXPECT_TRUE(run.flags & TSShape::Sequence::Cyclic);
      // The file's nodes 1 and 2 (both "arm") are the shape's two arms.
      EXPECT_EQ((std::set<U32>{Arm, SecondArm}), members(run.rotationMatters));
      // Keys land behind the shape's one rotation and translation key.
      EXPECT_EQ(1, run.baseRotation);
      EXPECT_EQ(1, run.baseTranslation);
      ASSERT_GE(shape->nodeRotations.size(), 5u);
      EXPECT_TRUE(sameQuat(shape->nodeRotations[1], 100, 0, 0, 32000));
      EXPECT_TRUE(sameQuat(shape->nodeRotations[4], 0, 400, 0, 32000));
      EXPECT_EQ(Point3F(1, 2, 3), shape->nodeTranslations[1]);
      EXPECT_EQ(Point3F(4, 5, 6), shape->nodeTranslations[2]);
      if (version > 21)
         EXPECT_EQ((std::set<U32>{Arm}), members(run.translationMatters));
      else
         EXPECT_EQ(members(run.rotationMatters), members(run.translationMatters));
      ASSERT_EQ(1u, shape->triggers.size());
      EXPECT_EQ(0, run.firstTrigger);
      EXPECT_EQ(7u, shape->triggers[0].state);
      EXPECT_FLOAT_EQ(0.5f, shape->triggers[0].pos);
      if (version == 24 || version == 21)
      {
         ASSERT_EQ(1, run.numGroundFrames);
         EXPECT_EQ(Point3F(0, 9, 0), shape->groundTranslations[U32(run.firstGroundFrame)]);
      }
      // The shape's own sequence is untouched.
      EXPECT_EQ(0, sequence("idle").baseRotation);
   }
}

// Version 16 stores the arms' keys key by key through a keyframe table:
// imported, they lie member by member behind the shape's own key, as the
// later versions store them.
TEST_F(SequenceImportTest, AVersion16FileReordersItsKeysMemberByMember)
{
   ASSERT_TRUE(import("run16.dsq")) << (errors.empty() ? "" : errors[0]);
   const TSShape::Sequence& run = sequence("run");
   EXPECT_EQ(2, run.numKeyframes);
   EXPECT_EQ((std::set<U32>{Arm, SecondArm}), members(run.rotationMatters));
   EXPECT_EQ(1, run.baseRotation);
   EXPECT_EQ(1, run.baseTranslation);
   ASSERT_EQ(5u, shape->nodeRotations.size());
   const S16 armKeys[4][2] = {{100, 0}, {200, 0}, {0, 300}, {0, 400}}; // x, y
   for (U32 i = 0; i < 4; ++i)
      EXPECT_TRUE(sameQuat(shape->nodeRotations[1 + i], armKeys[i][0], armKeys[i][1], 0, 32000))
          << i;
   const Point3F moves[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
   for (U32 i = 0; i < 4; ++i)
      EXPECT_EQ(moves[i], shape->nodeTranslations[1 + i]) << i;
   ASSERT_EQ(1u, shape->triggers.size());
   EXPECT_EQ(0, sequence("idle").baseRotation);
}

TEST_F(SequenceImportTest, FileNodesMapByNameWhateverTheirOrder)
{
   ASSERT_TRUE(import("reverse24.dsq"));
   EXPECT_EQ((std::set<U32>{Hand}), members(sequence("wave").rotationMatters));
   // A second import appends behind the first one's keys and triggers.
   ASSERT_TRUE(import("run24.dsq"));
   EXPECT_EQ(2, sequence("run").baseRotation);
   EXPECT_EQ(3u, shape->sequences.size());
}

TEST_F(SequenceImportTest, RefusedFilesLeaveTheShapeAsItWas)
{
   const struct
   {
      const char* file;
      const char* error; // null: refused without a console line of its own
   } cases[] = {
       {"dup24.dsq",
        "Sequence import failed: sequence node \"hand\" duplicated more in sequence than in shape."},
       {"missing24.dsq", "Sequence import failed:  sequence node \"tail\" not found in base shape."},
       {"newer25.dsq", "Sequence import failed:  shape exporter newer than running executable."},
       {"longname24.dsq", nullptr},
       {"sevenwords24.dsq", nullptr},
       {"badkeys24.dsq", "Sequence import failed:  sequence \"plain\" names keys the file does not hold."},
       {"badkeys16.dsq", nullptr}, // a keyframe naming keys past the file's
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.file);
      SetUp();
      const std::vector<StringTableEntry> names(shape->names.begin(), shape->names.end());
      EXPECT_FALSE(import(c.file));
      if (c.error)
         EXPECT_EQ(std::vector<std::string>{c.error}, errors);
      EXPECT_EQ(1u, shape->sequences.size());
      EXPECT_EQ(1u, shape->nodeRotations.size());
      EXPECT_EQ(1u, shape->nodeTranslations.size());
      EXPECT_TRUE(shape->triggers.empty());
      EXPECT_EQ(names, std::vector<StringTableEntry>(shape->names.begin(), shape->names.end()));
      EXPECT_EQ(-1, shape->findName("tail"));
   }
}

TEST_F(SequenceImportTest, EveryTruncationOfAFileIsRefusedCleanly)
{
   std::vector<U8> bytes = readFileBytes(kShapes + "run24.dsq");
   for (U32 size = 0; size < bytes.size(); ++size)
   {
      SetUp();
      MemStream stream(size, bytes.data(), true, false);
      ConsoleCapture capture;
      EXPECT_FALSE(shape->importSequences(stream)) << size;
      EXPECT_EQ(1u, shape->sequences.size()) << size;
      EXPECT_EQ(1u, shape->nodeRotations.size()) << size;
   }
}

// --- accelerators ----------------------------------------------------------------------------

TEST_F(SequenceImportTest, ALoneTriangleEmitsSixteenEntriesPerCorner)
{
   EXPECT_EQ(nullptr, shape->getAccelerator(-1));
   EXPECT_EQ(nullptr, shape->getAccelerator(2));
   ConvexHullAccelerator* accelerator = shape->getAccelerator(1);
   ASSERT_TRUE(accelerator);
   EXPECT_EQ(accelerator, shape->getAccelerator(1)); // built once
   ASSERT_EQ(3, accelerator->numVerts);
   EXPECT_EQ(Point3F(6, 0, 0), accelerator->vertexList[1]);
   ASSERT_EQ(1u, accelerator->normalList.size());
   const std::vector<U16> expected = {3, 0, 1, 2, 3, 0, 1, 1, 2, 0, 2, 1, 0, 0, 1, 2};
   for (const std::vector<U16>& emit : accelerator->emitStrings)
      EXPECT_EQ(expected, emit);
}

TEST_F(SequenceImportTest, CubeCornersWeldAndCoplanarTrianglesJoinEveryCornersList)
{
   ConvexHullAccelerator* accelerator = shape->getAccelerator(0);
   ASSERT_TRUE(accelerator);
   // 24 unwelded vertices are the cube's 8 corners.
   ASSERT_EQ(8, accelerator->numVerts);
   ASSERT_EQ(12u, accelerator->normalList.size());
   for (S32 v = 0; v < accelerator->numVerts; ++v)
   {
      SCOPED_TRACE(v);
      const std::vector<U16>& emit = accelerator->emitStrings[U32(v)];
      // Three sides meet at a corner: both triangles of each, over 7 corners.
      const U16 numVerts = emit[0];
      EXPECT_EQ(7, numVerts);
      const U16 numEdges = emit[1 + numVerts];
      const U16 numFaces = emit[2 + numVerts + 2 * numEdges];
      EXPECT_EQ(6, numFaces);
      // Each side: 4 outline edges and its diagonal; 3 sides share 3 edges.
      EXPECT_EQ(12, numEdges);
      EXPECT_EQ(size_t(3 + numVerts + 2 * numEdges + 4 * numFaces), emit.size());
      std::set<U16> listed(emit.begin() + 1, emit.begin() + 1 + numVerts);
      EXPECT_EQ(0u, listed.count(U16(8))); // indices are the welded ones
      // Every listed face's corners are positions in the vertex list, and its
      // normal's partner (the other triangle of that side) is listed as well.
      std::vector<U16> faces;
      for (U16 f = 0; f < numFaces; ++f)
      {
         const size_t at = 3 + numVerts + 2 * numEdges + 4 * f;
         faces.push_back(emit[at]);
         for (size_t c = 1; c <= 3; ++c)
            EXPECT_LT(emit[at + c], numVerts);
      }
      for (U16 f : faces)
      {
         S32 partners = 0;
         for (U16 g : faces)
            partners += mDot(accelerator->normalList[f], accelerator->normalList[g]) > 0.999f;
         EXPECT_EQ(2, partners);
      }
   }
}

// --- constructors ----------------------------------------------------------------------------

class ShapeConstructorTest : public DataRoot
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      TSShape::initStatics();
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      DataRoot::SetUp();
      ResourceManager->registerExtension(".dts", constructTSShape);
      for (const char* copy : {"a", "b", "c", "d", "e", "f", "g"})
         copyFixture("seqbase24.dts", std::string("base_") + copy + ".dts");
      for (const char* name : {"run24.dsq", "reverse24.dsq", "dup24.dsq"})
         copyFixture(name, name);
      const char* paths[] = {"data"};
      ResourceManager->setModPaths(1, paths);
   }
   void TearDown() override
   {
      for (SimObjectPtr<TSShapeConstructor>& made : constructors)
         if (made)
            made->deleteObject();
      DataRoot::TearDown();
   }
   void copyFixture(const std::string& fixture, const std::string& as)
   {
      std::filesystem::create_directories(mRoot.path() + "/data/shapes");
      std::filesystem::copy_file(kShapes + fixture, mRoot.path() + "/data/shapes/" + as);
   }

   // A constructor over base shape `base` with the given slot texts.
   TSShapeConstructor* make(const char* base, const std::vector<std::string>& slots)
   {
      auto* made = new TSShapeConstructor;
      made->baseShape = StringTable::insert((std::string("data/shapes/") + base).c_str());
      for (size_t i = 0; i < slots.size(); ++i)
         made->sequence[i] = slots[i].empty() ? nullptr : StringTable::insert(slots[i].c_str());
      EXPECT_TRUE(made->registerObject());
      constructors.push_back(made);
      return made;
   }
   bool preload(TSShapeConstructor* made, bool server = true)
   {
      error[0] = '\0';
      ConsoleCapture capture;
      return made->preload(server, error);
   }
   static S32 sequenceNamed(TSShape* shape, const char* name)
   {
      return shape->findSequence(shape->findName(name));
   }

   char error[256] = {};
   std::vector<SimObjectPtr<TSShapeConstructor>> constructors;
};

TEST_F(ShapeConstructorTest, ANameAfterBlanksOrTabsRenamesTheLastImportedSequence)
{
   const struct
   {
      const char* base;
      const char* slot;
   } cases[] = {
       {"base_a.dts", "data/shapes/run24.dsq walk"},
       {"base_b.dts", "data/shapes/run24.dsq\twalk"},
       {"base_c.dts", "data/shapes/run24.dsq \t walk"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.slot);
      TSShapeConstructor* made = make(c.base, {c.slot});
      ASSERT_TRUE(preload(made)) << error;
      TSShape* shape = made->getShape();
      ASSERT_TRUE(shape);
      EXPECT_TRUE(shape->sequencesConstructed);
      EXPECT_EQ(1, sequenceNamed(shape, "walk"));
      EXPECT_EQ(-1, sequenceNamed(shape, "run"));
   }
}

TEST_F(ShapeConstructorTest, SlotsStopAtTheFirstEmptyOneAndAConstructedShapeIsNotImportedTwice)
{
   TSShapeConstructor* made =
       make("base_d.dts", {"data/shapes/run24.dsq", "", "data/shapes/reverse24.dsq"});
   ASSERT_TRUE(preload(made)) << error;
   TSShape* shape = made->getShape();
   EXPECT_EQ(2u, shape->sequences.size());
   EXPECT_EQ(-1, sequenceNamed(shape, "wave"));
   // Another constructor of the same shape finds the work done.
   TSShapeConstructor* other = make("base_d.dts", {"data/shapes/reverse24.dsq"});
   ASSERT_TRUE(preload(other));
   EXPECT_EQ(shape, other->getShape());
   EXPECT_EQ(2u, shape->sequences.size());
}

TEST_F(ShapeConstructorTest, AMissingFileIsReportedAndTheOthersStillImport)
{
   TSShapeConstructor* made =
       make("base_e.dts", {"data/shapes/none.dsq", "data/shapes/reverse24.dsq"});
   EXPECT_FALSE(preload(made));
   EXPECT_STREQ("Missing sequence data/shapes/none.dsq for data/shapes/base_e.dts", error);
   TSShape* shape = made->getShape();
   ASSERT_TRUE(shape);
   EXPECT_GE(sequenceNamed(shape, "wave"), 0);
   EXPECT_FALSE(shape->sequencesConstructed);
}

TEST_F(ShapeConstructorTest, AFailedImportStopsThePreload)
{
   TSShapeConstructor* made =
       make("base_f.dts", {"data/shapes/run24.dsq", "data/shapes/dup24.dsq walk",
                           "data/shapes/reverse24.dsq"});
   EXPECT_FALSE(preload(made));
   EXPECT_STREQ("Load sequence data/shapes/dup24.dsq walk failed for data/shapes/base_f.dts", error);
   TSShape* shape = made->getShape();
   EXPECT_EQ(2u, shape->sequences.size()); // the first slot's import stays
   EXPECT_EQ(-1, sequenceNamed(shape, "wave"));
   // A slot text beyond 255 characters is refused the same way.
   TSShapeConstructor* longer = make("base_g.dts", {"data/shapes/" + std::string(250, 'x')});
   EXPECT_FALSE(preload(longer));
   const std::string message(error);
   EXPECT_EQ(0u, message.rfind("Load sequence data/shapes/xxx", 0));
   // The message keeps the shape's name, cutting the overlong slot short.
   const std::string tail = "x failed for data/shapes/base_g.dts";
   ASSERT_GE(message.size(), tail.size());
   EXPECT_EQ(tail, message.substr(message.size() - tail.size()));
}

TEST_F(ShapeConstructorTest, AClientOpensOnlyFilesInsideTheModPaths)
{
   copyFixture("run24.dsq", "../outside.dsq");
   TSShapeConstructor* outside = make("../base_a.dts", {});
   outside->baseShape = StringTable::insert("data/../data/shapes/base_a.dts");
   EXPECT_FALSE(preload(outside, false));
   EXPECT_STREQ("", error);
   TSShapeConstructor* made = make("base_g.dts", {"data/shapes/../outside.dsq"});
   EXPECT_FALSE(preload(made, false));
   EXPECT_STREQ("Missing sequence data/shapes/../outside.dsq for data/shapes/base_g.dts", error);
}

TEST_F(ShapeConstructorTest, TheNetworkFormCarriesTheNonEmptySlotsInOrder)
{
   TSShapeConstructor* sent = make("base_a.dts", {"one.dsq", "", "two.dsq\twalk", "three.dsq"});
   U8 buffer[2048] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   // The base shape's text, 7 bits of count, then the three slot texts.
   TSShapeConstructor received;
   received.sequence[5] = StringTable::insert("stale.dsq");
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   EXPECT_STREQ("data/shapes/base_a.dts", received.baseShape);
   EXPECT_STREQ("one.dsq", received.sequence[0]);
   EXPECT_STREQ("two.dsq\twalk", received.sequence[1]);
   EXPECT_STREQ("three.dsq", received.sequence[2]);
   for (S32 i = 3; i < TSShapeConstructor::MaxSequences; ++i)
      EXPECT_EQ(nullptr, received.sequence[i]) << i;
   // The count sits right behind the base shape's text.
   BitStream count(buffer, sizeof(buffer));
   char text[256];
   count.readString(text);
   EXPECT_EQ(3, count.readInt(7));
}

TEST_F(ShapeConstructorTest, ScriptsSetTheSlotsByTheirFieldNames)
{
   Con::evaluate("datablock TSShapeConstructor(ScriptedShape) {"
                 " baseShape = \"data/shapes/base_a.dts\";"
                 " sequence0 = \"data/shapes/run24.dsq walk\";"
                 " sequence126 = \"last.dsq\"; };");
   auto* made = dynamic_cast<TSShapeConstructor*>(Sim::findObject("ScriptedShape"));
   ASSERT_TRUE(made);
   constructors.push_back(made);
   EXPECT_STREQ("data/shapes/run24.dsq walk", made->sequence[0]);
   EXPECT_STREQ("last.dsq", made->sequence[126]);
   EXPECT_STREQ("data/shapes/base_a.dts", made->baseShape);
}

} // namespace
