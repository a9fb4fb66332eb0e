// Animated static shapes: placed through scripts over fixture shapes
// (tests/fixtures/game/statics/makeStatics.py), they start sequence 0, blend
// into another sequence once, stand still while not playing and are driven
// by the tick dispatcher; a shape without sequences has no thread.
#include "../../../game/shapeDataRoot.h"
#include "platform/iTickable.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "stormgild/unit/island/animatedStatic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Thaumarchs::AnimatedStatic;

const std::string kStatics = std::string(THAUM_FIXTURES) + "/game/statics/";

class AnimatedStaticTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kStatics + "staticAnim.dts", kStatics + "staticPair.dts"});
   }
   static void TearDownTestSuite() { data.stop(); }
   void TearDown() override { made.clear(); }
   AnimatedStatic* place(const char* shape)
   {
      return made.place<AnimatedStatic>(
          "AnimatedStatic", std::string("shapeName = \"common/shapes/") + shape + "\";");
   }
   static F32 position(AnimatedStatic* object)
   {
      return object->getShapeInstance()->getPos(object->getThread());
   }

   static ShapeDataRoot data;
   PlacedObjects made;
};
ShapeDataRoot AnimatedStaticTest::data;

TEST_F(AnimatedStaticTest, AShapeWithoutSequencesHasNoThreadAndIgnoresChanges)
{
   AnimatedStatic* object = place("staticPair.dts");
   ASSERT_TRUE(object);
   EXPECT_EQ(nullptr, object->getThread());
   EXPECT_EQ(0, object->getSequence());
   object->setSequence(1);
   EXPECT_EQ(0, object->getSequence());
   object->advanceFrame(0.5f); // nothing to advance, nothing breaks
}

TEST_F(AnimatedStaticTest, SequenceZeroRunsAndAChangeBlendsOnce)
{
   AnimatedStatic* object = place("staticAnim.dts");
   ASSERT_TRUE(object);
   ASSERT_TRUE(object->getThread());
   TSShapeInstance* instance = object->getShapeInstance();
   EXPECT_EQ(0u, instance->getSequence(object->getThread()));
   EXPECT_FLOAT_EQ(0.0f, position(object));

   // The tick dispatcher advances it with the frame's time (a 1 s sequence).
   ITickable::advanceTime(250);
   EXPECT_NEAR(0.25f, position(object), 1e-4f);

   object->setSequence(1);
   EXPECT_EQ(1, object->getSequence());
   EXPECT_TRUE(instance->isThreadInTransition(object->getThread()));
   EXPECT_EQ(1u, instance->getSequence(object->getThread()));
   object->advanceFrame(0.1f);
   const F32 during = position(object);
   // Asking for the sequence that plays changes nothing: the blend goes on.
   object->setSequence(1);
   EXPECT_TRUE(instance->isThreadInTransition(object->getThread()));
   EXPECT_FLOAT_EQ(during, position(object));
   object->advanceFrame(0.15f);
   EXPECT_FALSE(instance->isThreadInTransition(object->getThread())); // 0.2 s blend over

   // A sequence the shape does not have is ignored.
   object->setSequence(7);
   EXPECT_EQ(1, object->getSequence());

   object->resetSequence();
   EXPECT_EQ(0, object->getSequence());
   EXPECT_EQ(0u, instance->getSequence(object->getThread()));
   EXPECT_FLOAT_EQ(0.0f, position(object));
}

TEST_F(AnimatedStaticTest, WhileNotPlayingTheAnimationStandsStill)
{
   AnimatedStatic* object = place("staticAnim.dts");
   ASSERT_TRUE(object);
   object->setPlaying(false);
   ITickable::advanceTime(300);
   EXPECT_FLOAT_EQ(0.0f, position(object));
   object->setPlaying(true);
   object->advanceFrame(0.5f);
   EXPECT_NEAR(0.5f, position(object), 1e-4f);
}

TEST_F(AnimatedStaticTest, RemovingTheObjectLeavesTheTickerNothingToTouch)
{
   AnimatedStatic* object = place("staticAnim.dts");
   ASSERT_TRUE(object);
   object->unregisterObject(); // the shape instance and its thread go
   EXPECT_EQ(nullptr, object->getThread());
   ITickable::advanceTime(100); // still on the tick list until deleted
   delete object;
}

TEST_F(AnimatedStaticTest, MeshesSeeAPlainWhiteUnfadedObject)
{
   AnimatedStatic* object = place("staticAnim.dts");
   ASSERT_TRUE(object);
   RenderDescriptor descriptor;
   object->getRenderDescriptor(&descriptor);
   EXPECT_EQ(object, descriptor.object);
   EXPECT_EQ(U32(RenderDescriptor::ColorOn | RenderDescriptor::ColorScaleOn), descriptor.flags);
   for (F32 value : descriptor.values)
      EXPECT_FLOAT_EQ(1.0f, value);
}

} // namespace
