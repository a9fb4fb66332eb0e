// Mission paths from script text: markers numbered by their group, a path's
// entry in the server table in sequence order, updates on adding and
// removing markers, "pathOnMissionLoadDone", and the markers' editor mode.
#include "../core/consoleCapture.h"
#include "net/netRecordingSupport.h"

#include "console/console.h"
#include "editor/editorFlag.h"
#include "sim/path.h"
#include "sim/pathManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Puts the host connection into "ClientGroup", so that path updates reach the client once it holds
// the table. Each test builds its objects from script text.
class PathTest : public LocalPairTest
{
protected:
   void SetUp() override
   {
      LocalPairTest::SetUp();
      auto* clients = dynamic_cast<SimGroup*>(Sim::getStandardObject("ClientGroup"));
      ASSERT_TRUE(clients);
      clients->addObject(host);
      Con::setVariable("host", host->getIdString());
   }
   void TearDown() override
   {
      // Keeps the console output of the deletion out of the test log. The mission goes before the
      // base class tears down its part, since taking a marker off a numbered path writes to the
      // server table.
      ConsoleCapture quiet;
      Con::evaluate("if (isObject(MissionGroup)) MissionGroup.delete();");
      LocalPairTest::TearDown();
   }
   static std::string eval(const std::string& script) { return Con::evaluate(script.c_str()); }
};

TEST_F(PathTest, MarkersAreNumberedByTheirGroupAndSentInSequenceOrder)
{
   // The path lies one group deeper than MissionGroup, so pathOnMissionLoadDone has to search
   // subgroups to find it.
   eval("new SimGroup(MissionGroup) { new SimGroup(Inner) { new Path(Route) {"
        "new Marker(M1) { position = \"1 0 0\"; msToNext = 500; };"
        "new Marker(M2) { position = \"2 0 0\"; msToNext = 1500; smoothingType = \"Linear\"; };"
        "new Marker(M3) { position = \"3 0 0\"; msToNext = 250; }; }; }; };");
   EXPECT_EQ("1 2 3", eval("return M1.seqNum SPC M2.seqNum SPC M3.seqNum;"));
   // A path has no id until pathOnMissionLoadDone gives it one.
   EXPECT_EQ("-1", eval("return Route.getPathId();"));
   // Renumbered 3, 1, 2: the entry lists them as 1, 2, 3.
   eval("M1.seqNum = 3; M2.seqNum = 1; M3.seqNum = 2;");
   // The order matters: the table is still empty when it is transmitted, but from then on the
   // connection counts as holding it, and the updates made by the load are sent to it.
   eval("$host.transmitPaths(); pathOnMissionLoadDone();");
   EXPECT_EQ("0", eval("return Route.getPathId();"));
   const PathEntry* entry = gServerPathManager->getPath(0);
   ASSERT_TRUE(entry);
   ASSERT_EQ(3u, entry->positions.size());
   // The entry runs M2, M3, M1, and each marker's time moves with its position.
   EXPECT_EQ(Point3F(2, 0, 0), entry->positions[0]);
   EXPECT_EQ(Point3F(3, 0, 0), entry->positions[1]);
   EXPECT_EQ(Point3F(1, 0, 0), entry->positions[2]);
   EXPECT_EQ((std::vector<U32>{1500, 250, 500}),
             std::vector<U32>(entry->msToNext.begin(), entry->msToNext.end()));
   // "Linear" of M2 is stored as 0. M3 names no smoothing type and has the default, 1.
   EXPECT_EQ(0u, entry->smoothingTypes[0]);
   EXPECT_EQ(1u, entry->smoothingTypes[1]);
   // 1500 + 250 + 500 = 2250, which lies between 2048 and 4096 and so needs 12 bits.
   EXPECT_EQ(2250u, entry->totalTime) << "the last marker's time counts";
   EXPECT_EQ(12u, gServerPathManager->getPathTimeBits(0));

   // The client holding the table hears of it.
   exchange(2);
   ASSERT_EQ(1u, gClientPathManager->getPathCount());
   EXPECT_EQ(Point3F(2, 0, 0), gClientPathManager->getPath(0)->positions[0]);

   // Removing a marker of a numbered path updates it; the client follows.
   eval("Route.remove(M3);");
   // Without the 250 ms of M3, 1500 + 500 remain.
   EXPECT_EQ(2000u, gServerPathManager->getPathTotalTime(0));
   exchange(2);
   EXPECT_EQ(2000u, gClientPathManager->getPathTotalTime(0));
   eval("Route.add(M3);");
   // M3 had number 2 before it was removed. It comes back as the last of three markers and is
   // numbered for that place.
   EXPECT_EQ("3", eval("return M3.seqNum;"));
   EXPECT_EQ(2250u, gServerPathManager->getPathTotalTime(0));
   eval("M3.delete();");
}

TEST_F(PathTest, AnUnnumberedPathSendsNothingAndAnEmptyPathHasNoTime)
{
   eval("new SimGroup(MissionGroup) { new Path(Lonely) { new Marker(Only); }; new Path(Empty); };");
   eval("Lonely.remove(Only);");
   // Lonely has no id yet, so removing its marker must neither fail nor create an entry.
   EXPECT_EQ(0u, gServerPathManager->getPathCount());
   // Once removed from its path, the marker is outside MissionGroup and has to be deleted by name.
   // Both paths are without markers when the load numbers them.
   eval("Only.delete(); pathOnMissionLoadDone();");
   ASSERT_EQ(2u, gServerPathManager->getPathCount());
   // The id is asked for, so the test does not depend on the order in which the two paths are
   // numbered.
   const S32 empty = std::stoi(eval("return Empty.getPathId();"));
   EXPECT_EQ(0u, gServerPathManager->getPath(U32(empty))->positions.size());
   EXPECT_EQ(0u, gServerPathManager->getPathTotalTime(U32(empty)));
   EXPECT_EQ(1u, gServerPathManager->getPathTimeBits(U32(empty)));
   EXPECT_EQ("1", eval("return Empty.isLooping;"));
}

TEST_F(PathTest, MarkersAreGhostedAndShownOnlyInEditorMode)
{
   eval("new Marker(Loose) { position = \"4 5 6\"; };");
   auto* marker = dynamic_cast<Marker*>(Sim::findObject("Loose"));
   ASSERT_TRUE(marker);
   EXPECT_EQ(64u, marker->getType() & 64u);
   // Outside editor mode a marker is neither ghosted nor in a container, so ray casts and box
   // searches cannot find it.
   EXPECT_FALSE(marker->isScopeable());
   EXPECT_FALSE(marker->getContainer());
   EXPECT_EQ(Box3F(Point3F(-0.25f, -0.25f, -0.25f), Point3F(0.25f, 0.25f, 0.25f)), marker->getObjBox());
   marker->onEditorEnter();
   EXPECT_TRUE(marker->isScopeable());
   EXPECT_TRUE(marker->getContainer());
   marker->onEditorLeave();
   EXPECT_FALSE(marker->isScopeable());
   EXPECT_FALSE(marker->getContainer());

   // The flag is read when a marker is created: this one starts in editor mode without a call of
   // onEditorEnter.
   setEditingMission(true);
   eval("new Marker(Edited);");
   // The flag is global. It is reset before the assertion below, which could leave the test early
   // and pass the flag on to later ones.
   setEditingMission(false);
   auto* edited = dynamic_cast<Marker*>(Sim::findObject("Edited"));
   ASSERT_TRUE(edited);
   EXPECT_TRUE(edited->isInEditorMode());
   // Neither marker is in MissionGroup, so TearDown would not delete them.
   eval("Loose.delete(); Edited.delete();");
}
} // namespace
