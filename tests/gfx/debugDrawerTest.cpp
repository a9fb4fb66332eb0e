// DebugDrawer from script: with drawing off (as it always is) lines leave
// nothing; a drawer whose drawing is on keeps them newest first, and the
// last one takes a lifetime and a depth-test setting.
#include "gfx/debugDrawer.h"

#include "../consoleTestSupport.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"

namespace
{
// In the other test toggleDrawing() from script leaves drawing off, so a subclass that turns it on
// is needed to get lines stored.
class DrawingDebugDrawer : public DebugDrawer
{
public:
   DrawingDebugDrawer() { setDrawingEnabled(true); }
};

// The console and simulation start once for the whole suite, so objects a test registers outlive
// it unless deleted.
class DebugDrawerTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};
} // namespace

TEST_F(DebugDrawerTest, ScriptLinesChangeNothingWhileDrawingIsOff)
{
   // With no line stored, setLastTTL() and setLastZTest() have nothing to change and must cope
   // with that.
   Con::evaluate("new DebugDrawer(TestDrawer);"
                 "TestDrawer.drawLine(\"0 0 0\", \"1 2 3\");"
                 "TestDrawer.setLastTTL(500); TestDrawer.setLastZTest(false);"
                 "TestDrawer.toggleDrawing();");
   auto* drawer = dynamic_cast<DebugDrawer*>(Sim::findObject("TestDrawer"));
   ASSERT_NE(nullptr, drawer);
   EXPECT_EQ(0u, drawer->getPrimitiveCount());
   EXPECT_EQ(nullptr, drawer->getLastPrimitive());
   EXPECT_FALSE(drawer->isDrawingEnabled());
   // Freezing works even while drawing is off.
   Con::evaluate("TestDrawer.toggleFreeze();");
   EXPECT_TRUE(drawer->isFrozen());
   drawer->deleteObject();
}

TEST_F(DebugDrawerTest, ADrawingDrawerKeepsLines)
{
   DrawingDebugDrawer drawer;
   drawer.drawLine(Point3F(0, 0, 0), Point3F(1, 2, 3), ColorF(1, 1, 1, 1));
   drawer.drawLine(Point3F(4, 5, 6), Point3F(7, 8, 9), ColorF(1, 0, 0, 1));
   ASSERT_EQ(2u, drawer.getPrimitiveCount());
   const DebugDrawer::Primitive* last = drawer.getLastPrimitive();
   EXPECT_EQ(Point3F(4, 5, 6), last->a);
   // The list runs from newest to oldest, so next leads to the first line drawn.
   EXPECT_EQ(Point3F(1, 2, 3), last->next->b);
   EXPECT_TRUE(last->depthTest);
   EXPECT_EQ(0u, last->expiry);
   drawer.setLastTTL(250);
   drawer.setLastZTest(false);
   // The lifetime is stored as an end time, current simulation time plus 250; nothing here
   // advances that clock, so the match is exact.
   EXPECT_EQ(U32(Sim::getCurrentTime()) + 250, last->expiry);
   EXPECT_FALSE(last->depthTest);
   drawer.toggleFreeze();
   drawer.drawLine(Point3F(0, 0, 0), Point3F(1, 1, 1), ColorF(1, 1, 1, 1));
   // A frozen drawer drops new lines, so the third is not counted.
   EXPECT_EQ(2u, drawer.getPrimitiveCount());
}
