// The world editor's frame: path arrows of selected paths and the
// rubber-band selection collected while drawing.
#include "worldEditorTestSupport.h"

#include "console/simObjects/simSet.h"

class WorldEditorDrawTest : public WorldEditorTest
{
protected:
   // "MissionGroup" with a path of two markers 20 units apart.
   void makePath(bool looping)
   {
      eval(std::string("new SimGroup(MissionGroup) { new Path(DrawnPath) { isLooping = ") + (looping ? "1" : "0") +
           "; new Marker(KnotA) { position = \"0 0 0\"; seqNum = 0; };"
           " new Marker(KnotB) { position = \"20 0 0\"; seqNum = 1; }; }; };");
      mMade.emplace_back(Sim::findObject("MissionGroup"));
      exchange();
   }
   void frame() { mEditor->renderScene(RectI(0, 0, 800, 600)); }
};

TEST_F(WorldEditorDrawTest, ALoopingTwoMarkerPathIsWalkedThroughFourKnotsFromOne)
{
   makePath(true);
   frame();
   EXPECT_EQ(0u, mEditor->getLastPathWalk().knots) << "no marker selected";
   call("EWorldEditor.selectObject(KnotB);");
   frame();
   EXPECT_EQ(4u, mEditor->getLastPathWalk().knots);
   EXPECT_FLOAT_EQ(1.0f, mEditor->getLastPathWalk().start);
   // Arrows every 4 units over the loop's closing leg and the way back.
   EXPECT_GE(mEditor->getLastPathWalk().arrows, 5u);
}

TEST_F(WorldEditorDrawTest, AnOpenPathIsWalkedThroughItsOwnKnotsFromZero)
{
   makePath(false);
   call("EWorldEditor.selectObject(KnotA);");
   frame();
   EXPECT_EQ(2u, mEditor->getLastPathWalk().knots);
   EXPECT_FLOAT_EQ(0.0f, mEditor->getLastPathWalk().start);
   // 20 units at one arrow per 4 units.
   EXPECT_EQ(5u, mEditor->getLastPathWalk().arrows);
}
