// Animation threads on the limb fixture (tests/fixtures/shapes/
// makeInstanceShapes.py, read through the ".dts" loader): keyframe
// selection, advancing with loop counts, triggers, transitions, the node
// pass (priority, masks, owner and callback nodes, blend threads, scales),
// visibility and frames, IFL frames, ground motion and the refusal of
// sequence indices a peer may send beyond the table. Rotation blends are
// checked against normalised lerps computed in Python.
#include "../consoleTestSupport.h"
#include "../core/resTestSupport.h"
#include "core/memStream.h"
#include "shapeTestSupport.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The limb fixture's nodes, objects and sequences.
enum Node : S32
{
   // The values go straight into mNodeTransforms and setNodeControl as node indices, so they must
   // follow the node order of the loaded shape.
   LimbRoot,
   Upper,
   Lower
};
enum Object : S32
{
   // These index mMeshObjects of the instance, in the fixture's object order.
   Limb,
   Ball,
   Flag
};
enum Seq : U32
{
   // Passed as sequence indices to setSequence and transitionToSequence, so the order must match
   // the shape's sequence table.
   Swing,
   Hold,
   Single,
   Nod,
   Grow,
   Stretch,
   Fade,
   Flicker,
   // Holds the table's size as long as it stays last. SetUp compares it with the loaded shape, and
   // the refusal test uses it as the first index past the end.
   SequenceCount
};

std::unique_ptr<TSShape> loadShape(const std::string& name)
{
   return loadShapeFixture(name);
}

// The angle in degrees of a rotation matrix about a unit axis.
F32 angleAbout(const MatrixF& m, const Point3F& axis)
{
   // The vector part of a rotation quaternion is the axis times the sine of half the angle, and w
   // is the cosine of that half. Projecting onto the axis gives the signed sine, so atan2 yields
   // half the angle with its sign. For (0.7071, 0, 0, 0.7071) and the x axis that is 45 degrees,
   // doubled to 90. The axis must have unit length, or the sine is scaled and the angle is off.
   QuatF q(m);
   const F32 s = q.x * axis.x + q.y * axis.y + q.z * axis.z;
   return 2.0f * std::atan2(s, q.w) * 180.0f / 3.14159265f;
}

// The tolerance applies to each component by itself, not to the distance between the points.
void expectPoint(const Point3F& expected, const Point3F& actual, F32 tolerance = 1e-4f)
{
   EXPECT_NEAR(expected.x, actual.x, tolerance);
   EXPECT_NEAR(expected.y, actual.y, tolerance);
   EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Every test gets its own shape and instance, so threads, masks and dirty flags do not leak from
// one test to the next.
class AnimateTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite()
   {
      // This static function hides the one of the base class, and the framework calls only the
      // hiding one, so the console setup has to be called by hand.
      ConsoleSuite::SetUpTestSuite();
      TSShapeInstance::init();
   }
   void SetUp() override
   {
      shape = loadShape("limb24.dts");
      // A fatal failure here skips the test body, but TearDown still runs; it copes because
      // resetting an empty pointer does nothing.
      ASSERT_TRUE(shape);
      // Guards the Seq values: a fixture with a sequence added or dropped fails here instead of
      // playing the wrong sequence in the tests.
      ASSERT_EQ(S32(SequenceCount), S32(shape->sequences.size()));
      instance = std::make_unique<TSShapeInstance>(shape.get(), false);
   }
   void TearDown() override
   {
      // The instance was built on a bare pointer to the shape, so it has to go first.
      instance.reset();
      shape.reset();
   }

   // Each call adds one more thread, and threads of earlier calls go on taking part in the pose
   // until removeThread. Tests that loop over cases therefore remove theirs, while the priority
   // and scale tests rely on two playing together.
   TSThread* play(U32 seq, F32 pos)
   {
      TSThread* thread = instance->addThread();
      instance->setSequence(thread, seq, pos);
      return thread;
   }
   // Reads the result of the last node pass. After a change to a thread or a mask the old
   // transform stays here until the nodes are updated, for example by pose().
   const MatrixF& node(S32 n) { return instance->mNodeTransforms[U32(n)]; }
   void pose() { instance->animate(); }

   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
};

// ---- Compressed rotations, blends and sets ------------------------------------

TEST(Quat16Test, EncodingTruncatesTowardZeroAndDecodingDividesBy32767)
{
   Quat16 q;
   // Scaled by 32767 the inputs become 16383.5, -16383.5, 32766.67 and -32767. Rounding down
   // instead of truncating would make the second one -16384.
   q.encode(QuatF(0.5f, -0.5f, 0.99999f, -1.0f));
   EXPECT_EQ(16383, q.x);
   EXPECT_EQ(-16383, q.y);
   EXPECT_EQ(32766, q.z);
   EXPECT_EQ(-32767, q.w);
   const QuatF d = q.decode();
   EXPECT_FLOAT_EQ(16383.0f / 32767.0f, d.x);
   EXPECT_FLOAT_EQ(-1.0f, d.w);
   q.encode(QuatF(2.0f, -2.0f, std::nanf(""), 0.0f)); // never wraps
   // Values out of range stop at the limits of 16 bits, and not a number becomes 0. The lower
   // limit is -32768, one step beyond what -1 encodes to.
   EXPECT_EQ(32767, q.x);
   EXPECT_EQ(-32768, q.y);
   EXPECT_EQ(0, q.z);
}

TEST(BlendRotationsTest, StaysWithinAThousandthOfANormalisedLerp)
{
   // from, to, t and the normalised lerp Python computed (from negated when
   // the dot product is negative).
   struct Case
   {
      QuatF from, to;
      F32 t;
      QuatF expected;
   };
   // The first case goes half way from no turn to 90 degrees about x, so the result is 45 degrees:
   // x = sin 22.5 = 0.382683. Only the last case has a negative dot product (-0.3 - 0.687). There,
   // from is negated first: y = 0.75 x -0.5 + 0.25 x -0.6 = -0.525, which becomes -0.526246 once
   // divided by the length 0.99763.
   const Case cases[] = {
       {{0, 0, 0, 1}, {0.707107f, 0, 0, 0.707107f}, 0.5f, {0.382683f, 0, 0, 0.923880f}},
       {{0, 0.087156f, 0, 0.996195f},
        {0, 0, 0.866025f, 0.5f},
        0.3f,
        {0, 0.068675f, 0.292454f, 0.953810f}},
       {{0, 0, 0.996195f, 0.087156f},
        {0, 0, 0.996195f, -0.087156f},
        0.7f,
        {0, 0, 0.999388f, -0.034974f}},
       {{0.229610f, 0.306147f, 0, 0.923880f},
        {0, -0.3f, -0.4f, 0.866025f},
        0.9f,
        {0.023589f, -0.245930f, -0.369842f, 0.895645f}},
       {{0, 0.5f, 0, 0.866025f},
        {-0.1f, -0.6f, 0, -0.793725f},
        0.25f,
        {-0.025059f, -0.526246f, 0, -0.849963f}},
   };
   for (const Case& c : cases)
   {
      QuatF q;
      // A quaternion and its negative mean the same rotation, yet the components are compared with
      // their signs. The result must therefore lie on the side of to; negating to instead of from
      // would fail the last case.
      blendRotations(c.from, c.to, c.t, q);
      EXPECT_NEAR(c.expected.x, q.x, 1e-3f);
      EXPECT_NEAR(c.expected.y, q.y, 1e-3f);
      EXPECT_NEAR(c.expected.z, q.z, 1e-3f);
      EXPECT_NEAR(c.expected.w, q.w, 1e-3f);
   }
}

TEST(IntegerSetTest, RangesUnionsAndWalks)
{
   TSIntegerSet set;
   set.set(150);
   set.setAll(40); // 0..39, 150 kept
   EXPECT_EQ(41u, set.count());
   EXPECT_TRUE(set.test(39));
   EXPECT_FALSE(set.test(40));
   // Clears 0 to 34, which leaves 35 to 39 and 150.
   set.clearAll(35);
   // testAll asks whether at least one number below its argument is in the set, not whether all
   // are. Below 35 there is nothing left; below 36 there is 35.
   EXPECT_FALSE(set.testAll(35));
   EXPECT_TRUE(set.testAll(36));
   EXPECT_EQ(35u, set.start());
   // next looks strictly after its argument and returns MaxBits when nothing follows, so a walk
   // runs from start() until it meets MaxBits. end() is one past the highest member.
   EXPECT_EQ(36u, set.next(35));
   EXPECT_EQ(150u, set.next(39));
   EXPECT_EQ(U32(TSIntegerSet::MaxBits), set.next(150));
   EXPECT_EQ(151u, set.end());
   TSIntegerSet other;
   other.set(191);
   other.set(36);
   // overlap forms the union, not the intersection: 191 was only in other, and the end moves to
   // 192. takeAway then removes every member of other, including 36, which the set had held before
   // the union.
   set.overlap(other);
   EXPECT_EQ(192u, set.end());
   set.takeAway(other);
   EXPECT_FALSE(set.test(36));
   EXPECT_FALSE(set.test(191));
   EXPECT_EQ(U32(TSIntegerSet::MaxBits), TSIntegerSet().start());
}

// ---- Keyframes and advancing --------------------------------------------------

TEST_F(AnimateTest, KeyframesAreChosenByCyclicAndClampedRules)
{
   struct Case
   {
      U32 seq;
      F32 pos;
      S32 key1, key2;
      F32 keyPos;
   };
   // A cyclic sequence multiplies the position by its number of keys, so the 4 keys of swing make
   // 4 intervals and 0.9 gives 3.6: key 3 blends 0.6 of the way to key 0. Without cycling the
   // factor is one less, so the 3 keys of hold make 2 intervals and 1.0 lands on key 2 with
   // nothing to blend into.
   const Case cases[] = {
       {Swing, 0.3f, 1, 2, 0.2f},    // 4 keys, cyclic: x = 1.2
       {Swing, 0.9f, 3, 0, 0.6f},    // the last key blends into the first
       {Swing, 1.0f, 3, 0, 0.9996f}, // a cyclic 1 plays from 0.9999
       {Hold, 0.75f, 1, 2, 0.5f},    // 3 keys: x = 0.75 x 2
       {Hold, 1.0f, 2, 2, 0.0f},     // exactly the last key
       {Single, 0.5f, 0, 0, 0.0f},   // one key always
   };
   for (const Case& c : cases)
   {
      TSThread* thread = play(c.seq, c.pos);
      EXPECT_EQ(c.key1, thread->getKeyframe1()) << c.seq << " at " << c.pos;
      EXPECT_EQ(c.key2, thread->getKeyframe2()) << c.seq << " at " << c.pos;
      EXPECT_NEAR(c.keyPos, thread->getKeyPos(), 1e-4f) << c.seq << " at " << c.pos;
      instance->removeThread(thread);
   }
   TSThread* thread = play(Swing, 1.0f);
   // The limited value is what the thread stores, so reading the position back does not return the
   // 1 that was set.
   EXPECT_FLOAT_EQ(0.9999f, instance->getPos(thread));
}

TEST_F(AnimateTest, ANonCyclicSequenceAtOneShowsItsLastKey)
{
   play(Hold, 1.0f);
   pose();
   EXPECT_NEAR(90.0f, angleAbout(node(Upper), Point3F(1, 0, 0)), 0.05f);
   expectPoint(Point3F(0, 0, 1), node(LimbRoot).getPosition());
}

TEST_F(AnimateTest, AdvancingACyclicPathCountsTheCyclesCrossed)
{
   struct Case
   {
      F32 delta, pos;
      S32 loops;
   };
   // Start plus delta decides both results. 0.25 + 2.5 = 2.75 leaves 0.75 after 2 cycles, and 0.25
   // - 0.5 = -0.25 wraps to 0.75 with a count of -1. A backward step that lands exactly on a
   // boundary, 0.25 - 1.25 = -1, reads as position 0 with a count of -2.
   const Case cases[] = {
       {2.5f, 0.75f, 2}, {-0.5f, 0.75f, -1}, {0.5f, 0.75f, 0}, {-1.25f, 0.0f, -2}};
   for (const Case& c : cases)
   {
      TSThread* thread = play(Swing, 0.25f);
      thread->advancePosition(c.delta);
      EXPECT_NEAR(c.pos, instance->getPos(thread), 1e-6f) << c.delta;
      EXPECT_EQ(c.loops, thread->getLoopCount()) << c.delta;
      instance->removeThread(thread);
   }
   // Without cycling the position stops at exactly 1, however large the step, and no loop is
   // counted.
   TSThread* hold = play(Hold, 0.5f);
   hold->advancePosition(3.0f);
   EXPECT_EQ(1.0f, instance->getPos(hold));
   EXPECT_EQ(0, hold->getLoopCount());
}

TEST_F(AnimateTest, AdvancingTimeUsesDurationAndTimeScale)
{
   TSThread* thread = play(Swing, 0.0f); // 2 s
   instance->advanceTime(0.5f, thread);
   EXPECT_NEAR(0.25f, instance->getPos(thread), 1e-6f);
   // A negative scale plays backwards: 0.25 s x -2 over the 2 s duration is -0.25, which returns
   // the thread to 0.
   instance->setTimeScale(thread, -2.0f);
   instance->advanceTime(0.25f, thread);
   EXPECT_NEAR(0.0f, instance->getPos(thread), 1e-6f);
   // The scaled duration uses the size of the scale only: 2 s / 2 = 1 s, positive although the
   // thread runs backwards.
   EXPECT_FLOAT_EQ(1.0f, instance->getThreadScaledDuration(thread));
   EXPECT_FLOAT_EQ(0.0f, instance->getThreadTime(thread));
   // Were it added, the position would stay not a number, since no later step could bring it back.
   instance->advanceTime(std::nanf(""), thread); // ignored
   EXPECT_NEAR(0.0f, instance->getPos(thread), 1e-6f);
}

TEST_F(AnimateTest, TinyAdvancesMarkNothingAndOthersMarkWhatTheSequenceAnimates)
{
   TSThread* thread = play(Swing, 0.0f);
   // Lowers whatever play() raised, so the checks below see only what the two advances do.
   pose();
   EXPECT_EQ(0u, instance->getDirtyFlags(0));
   thread->advancePosition(0.000005f);
   EXPECT_EQ(0u, instance->getDirtyFlags(0));
   // Equality, not a bit test: swing moves nodes only, so no flag for visibility, frames or
   // materials may come up with it.
   thread->advancePosition(0.1f);
   EXPECT_EQ(U32(TSShapeInstance::TransformDirty), instance->getDirtyFlags(0));
}

// A raise of flags already up is skipped (by the instance, and by a thread
// that raised them before): each way of lowering them must let the next
// raise through again.
TEST_F(AnimateTest, AFlagLoweredAnyWayIsRaisedAgainByTheNextRaise)
{
   struct Case
   {
      const char* lowering;
      void (*lower)(TSShapeInstance&);
   };
   const Case cases[] = {
       {"the animate pass", [](TSShapeInstance& shape) { shape.animate(); }},
       {"the node pass", [](TSShapeInstance& shape) { shape.updateSubshapeTransforms(false); }},
       {"lowerDirtyFlags",
        [](TSShapeInstance& shape) { shape.lowerDirtyFlags(TSShapeInstance::TransformDirty); }},
   };
   const U32 transform = TSShapeInstance::TransformDirty;
   // One thread serves all the cases on purpose. What it remembers of its earlier raises carries
   // over from one way of lowering to the next, which is where a stale memory would show.
   TSThread* thread = play(Swing, 0.0f);
   for (const Case& c : cases)
      for (bool byThread : {true, false})
      {
         const auto raise = [&]
         {
            if (byThread)
               thread->advancePosition(0.1f);
            else
               instance->raiseDirtyFlags(transform);
         };
         raise();
         // The second raise finds the flags already up and takes the skipping path. If lowering
         // left that memory in place, the raise after it would be swallowed and the pose would
         // stay old.
         raise();
         c.lower(*instance);
         EXPECT_EQ(0u, instance->getDirtyFlags(0) & transform) << c.lowering;
         raise();
         EXPECT_EQ(transform, instance->getDirtyFlags(0) & transform)
             << c.lowering << (byThread ? ", raised by a thread" : "");
      }
}

// ---- Triggers -------------------------------------------------------------

TEST_F(AnimateTest, TriggersFireInOrderForwardAndBackward)
{
   // Triggers: bit 1 on at 0.25; bit 2 on at 0.5 (inverted backwards);
   // bit 1 off at 0.75.
   TSThread* thread = play(Swing, 0.1f);
   struct Step
   {
      F32 delta;
      U32 states;
   };
   const Step steps[] = {
       {0.3f, 0x1},  // 0.1 -> 0.4: bit 1 on
       {0.2f, 0x3},  // -> 0.6: bit 2 on
       {0.2f, 0x2},  // -> 0.8: bit 1 off
       {-0.7f, 0x1}, // -> 0.1 backwards: bit 1 off, bit 2 off (inverted), bit 1 on, in that order
       {2.6f, 0x3},  // 0.1 -> 2.7 (0.7, two loops): 0.7 -> 1 (bit 1 off), 0 -> 0.7 (both on)
   };
   // Position and trigger states carry over, so each expected mask depends on all the steps before
   // it and the order of the table matters.
   for (const Step& step : steps)
   {
      thread->advancePosition(step.delta);
      EXPECT_EQ(step.states, instance->getTriggerStateMask()) << step.delta;
   }
   // States are numbered from 1, so state 2 is mask bit 0x2. Passing true clears the state as it
   // is read, which is why the second call answers false; passing false leaves it up. Numbers
   // outside 1 to 32, such as 0 and 33, answer false.
   EXPECT_TRUE(instance->testTriggerState(2, true));
   EXPECT_FALSE(instance->testTriggerState(2, true));
   EXPECT_TRUE(instance->testTriggerState(1, false));
   EXPECT_TRUE(instance->testTriggerState(1, false));
   EXPECT_FALSE(instance->testTriggerState(0, true));
   EXPECT_FALSE(instance->testTriggerState(33, true));
}

// ---- Transitions ------------------------------------------------------------

TEST_F(AnimateTest, ATransitionLeftBelowZeroPlaysTheOldSequenceAgain)
{
   TSThread* thread = play(Swing, 0.5f);
   instance->transitionToSequence(thread, Hold, 0.0f, 1.0f, true);
   EXPECT_TRUE(instance->isThreadInTransition(thread));
   // The thread reports the target from the moment the fade starts, not once it is complete.
   EXPECT_EQ(U32(Hold), instance->getSequence(thread));
   // The fade has only just begun at 0, so the first backward step takes it below zero and undoes
   // it.
   instance->setTimeScale(thread, -1.0f);
   instance->advanceTime(0.1f, thread);
   EXPECT_FALSE(instance->isThreadInTransition(thread));
   EXPECT_EQ(U32(Swing), instance->getSequence(thread));
   // The step goes on backwards in the old sequence: 0.1 of the fade's 1 s
   // is 0.05 of swing's 2 s.
   EXPECT_NEAR(0.45f, instance->getPos(thread), 1e-5f);
}

TEST_F(AnimateTest, AHeldTransitionFadesIntoTheNewSequencesStartPose)
{
   TSThread* thread = play(Swing, 0.0f);
   pose();
   // The last argument holds the target at its start position during the fade; with true it would
   // play on meanwhile.
   instance->transitionToSequence(thread, Hold, 0.25f, 1.0f, false);
   instance->advanceTime(0.5f, thread);
   // During a transition getPos tells how far the fade has come, here 0.5 s of 1 s, and not the
   // position in the sequence. That one shows in the keys: 0.25 x 2 intervals = 0.5, half way
   // between keys 0 and 1.
   EXPECT_NEAR(0.5f, instance->getPos(thread), 1e-6f);
   EXPECT_EQ(1, thread->getKeyframe2()); // still at 0.25: keys 0 and 1 at 0.5
   EXPECT_NEAR(0.5f, thread->getKeyPos(), 1e-6f);
   pose();
   // Upper: from the default pose to 22.5 degrees about x, half way.
   EXPECT_NEAR(11.25f, angleAbout(node(Upper), Point3F(1, 0, 0)), 0.2f);
   // Root: from (0, 0, 0) to (0, 0, 0.25), half way.
   expectPoint(Point3F(0, 0, 0.125f), node(LimbRoot).getPosition());
   // The fade ends after 1.1 s in all. From here getPos means the sequence again, and it is still
   // the held 0.25.
   instance->advanceTime(0.6f, thread);
   EXPECT_FALSE(instance->isThreadInTransition(thread));
   EXPECT_NEAR(0.25f, instance->getPos(thread), 1e-6f);
   pose();
   EXPECT_NEAR(22.5f, angleAbout(node(Upper), Point3F(1, 0, 0)), 0.1f);
}

TEST_F(AnimateTest, ASecondTransitionRestartsTheFirstOverItsRemainingTime)
{
   TSThread* first = play(Swing, 0.0f);
   TSThread* second = play(Grow, 0.0f);
   pose();
   instance->transitionToSequence(first, Hold, 0.0f, 1.0f, true);
   instance->advanceTime(0.5f, first);
   EXPECT_NEAR(0.5f, instance->getPos(first), 1e-6f);
   // Starting a fade on another thread resets the one already running: of its 1 s half is left, so
   // its duration becomes 0.5 s and its position goes back to 0. The new fade gets its full
   // second.
   instance->transitionToSequence(second, Stretch, 0.0f, 1.0f, true);
   EXPECT_NEAR(0.5f, instance->getThreadDuration(first), 1e-6f);
   EXPECT_EQ(0.0f, instance->getPos(first));
   EXPECT_NEAR(1.0f, instance->getThreadDuration(second), 1e-6f);
   instance->endTransition(first);
   EXPECT_FALSE(instance->isThreadInTransition(first));
   EXPECT_TRUE(instance->isThreadInTransition(second));
   // Removed while still fading; the count shows that the other thread stays.
   instance->removeThread(second);
   EXPECT_EQ(1u, instance->threadCount());
}

// ---- The node pass -----------------------------------------------------------

TEST_F(AnimateTest, TheHigherPriorityThreadOwnsANode)
{
   play(Single, 0.0f); // priority 5, lower at 30 degrees about y
   play(Swing, 0.25f); // priority 0, lower at 90 degrees
   pose();
   EXPECT_NEAR(30.0f, angleAbout(node(Lower), Point3F(0, 1, 0)), 0.1f);
   // The lower node hangs under upper at (0, 0, 1).
   expectPoint(Point3F(0, 0, 1), node(Lower).getPosition());
}

TEST_F(AnimateTest, NodeMasksKeepTheDefaultsOfMaskedParts)
{
   play(Hold, 1.0f); // upper 90 degrees about x, root at (0, 0, 1)
   // A masked part takes its value from the default pose while the rest of the node stays
   // animated. Only z of the root is masked here, so its animated height of 1 falls back to 0.
   instance->setNodeControl(Upper, TSShapeInstance::MaskNodeRotation);
   instance->setNodeControl(LimbRoot, TSShapeInstance::MaskNodePosZ);
   EXPECT_EQ(U32(TSShapeInstance::MaskNodeRotation), instance->getNodeControl(Upper));
   EXPECT_EQ(U32(TSShapeInstance::MaskNodePosZ), instance->getNodeControl(LimbRoot));
   pose();
   EXPECT_NEAR(0.0f, angleAbout(node(Upper), Point3F(1, 0, 0)), 0.05f);
   expectPoint(Point3F(0, 0, 0), node(LimbRoot).getPosition()); // z masked, x and y animated
   // No thread moves between the two poses, so the second animate() has to pick up the changed
   // masks without an advance to prompt it.
   instance->setNodeControl(Upper, 0);
   instance->setNodeControl(LimbRoot, 0);
   EXPECT_EQ(0u, instance->getNodeControl(Upper));
   pose();
   EXPECT_NEAR(90.0f, angleAbout(node(Upper), Point3F(1, 0, 0)), 0.1f);
   expectPoint(Point3F(0, 0, 1), node(LimbRoot).getPosition());
}

TEST_F(AnimateTest, OwnerNodesKeepTheirTransformAndCallbackNodesGetTheirs)
{
   play(Swing, 0.25f);
   instance->setNodeControl(Lower, TSShapeInstance::MaskNodeHandsOff);
   EXPECT_EQ(0x30u, instance->getNodeControl(Lower));
   MatrixF mine;
   mine.setPosition(Point3F(3, 4, 5));
   // Written before the pass, as an owner would; the pass must leave it alone although swing
   // animates this node.
   instance->mNodeTransforms[Lower] = mine;
   pose();
   EXPECT_EQ(mine, node(Lower)); // under upper, which is at the identity

   // The node starts at -1 so that a callback that is never called is noticed. The instance keeps
   // only the address, so this must stay in scope for every pose that follows.
   struct Seen
   {
      S32 node = -1;
      Point3F local;
   } seen;
   instance->setNodeControl(Lower, TSShapeInstance::MaskNodeCallback);
   EXPECT_EQ(0x50u, instance->getNodeControl(Lower));
   // The callback gets the transform relative to the parent and changes it in place. The parent is
   // applied afterwards, which is why the added 5 along x is carried through upper and the root.
   instance->setNodeCallback(
       [](TSShapeInstance*, MatrixF& transform, S32 n, void* data)
       {
          Seen* s = static_cast<Seen*>(data);
          s->node = n;
          s->local = transform.getPosition();
          transform.setPosition(s->local + Point3F(5, 0, 0));
       },
       &seen);
   play(Hold, 1.0f); // upper turns 90 degrees about x: local +x stays +x
   pose();
   EXPECT_EQ(Lower, seen.node);
   expectPoint(Point3F(0, 0, 1), seen.local); // the default pose, callbacks skip threads
   // Upper's 90 degrees about x maps the local (5, 0, 1) to (5, 1, 0); root
   // sits at (0, 0, 1).
   expectPoint(Point3F(5, 1, 1), node(Lower).getPosition(), 2e-3f);
}

TEST_F(AnimateTest, BlendThreadsAddTheirOffsetsInNodeSpace)
{
   TSThread* nod = play(Nod, 1.0f);
   pose();
   // Local: (0, 0, 1) x [90 about z, (1, 0, 0)].
   expectPoint(Point3F(1, 0, 1), node(Lower).getPosition());
   EXPECT_NEAR(90.0f, angleAbout(node(Lower), Point3F(0, 0, 1)), 0.1f);
   // The thread still plays at 1, but adds nothing, so lower is back at its default place.
   nod->setBlendDisabled(true);
   instance->updateAllSubshapes(true);
   expectPoint(Point3F(0, 0, 1), node(Lower).getPosition());
   nod->setBlendDisabled(false);
   // The mask shuts blends out of this one node while the thread itself is enabled again; the
   // result is the same default place.
   instance->setNodeControl(Lower, TSShapeInstance::MaskNodeBlend);
   pose();
   expectPoint(Point3F(0, 0, 1), node(Lower).getPosition());
}

TEST_F(AnimateTest, ScalesAreLiftedIntoTheShapesAlignedKind)
{
   // The shape stores a factor for each axis, so the single factor of grow has to be turned into
   // three equal ones before it can combine with stretch.
   ASSERT_TRUE(shape->flags & TSShape::AlignedScale);
   play(Grow, 1.0f);    // uniform 2 on upper
   play(Stretch, 1.0f); // aligned (1, 2, 3) on lower
   pose();
   // Rotation does not change the length of a matrix column, so the length is the scale along that
   // axis of the node.
   for (U32 c = 0; c < 3; ++c)
      EXPECT_NEAR(2.0f, node(Upper).getColumn(c).len(), 1e-4f) << c;
   const F32 lower[3] = {2.0f, 4.0f, 6.0f}; // under upper's 2
   for (U32 c = 0; c < 3; ++c)
      EXPECT_NEAR(lower[c], node(Lower).getColumn(c).len(), 1e-4f) << c;
   // The parent's scale also stretches the offset of its child: (0, 0, 1) becomes (0, 0, 2).
   expectPoint(Point3F(0, 0, 2), node(Lower).getPosition());
}

// ---- Objects ----------------------------------------------------------------

TEST_F(AnimateTest, VisibilitySnapsAcrossFarKeysAndBlendsNearOnes)
{
   struct Case
   {
      F32 pos, flag, ball;
      S32 frame;
   };
   // The ball's values lie close and are blended: 0.2 at 0 and 0.5 at 0.5, so 0.49 gives 0.2 + 0.6
   // x 0.49 = 0.494. The flag's keys are 0 and 1, too far apart, so it keeps 0 until 0.5 is
   // reached. The last case goes back to 0 to show that nothing of the later key lingers.
   const Case cases[] = {{0.49f, 0.0f, 0.494f, 0}, {0.5f, 1.0f, 0.5f, 1}, {0.0f, 0.0f, 0.2f, 0}};
   TSThread* thread = play(Fade, 0.0f);
   for (const Case& c : cases)
   {
      instance->setPos(thread, c.pos);
      instance->updateAllSubshapes(true);
      EXPECT_NEAR(c.flag, instance->mMeshObjects[Flag].visible, 1e-5f) << c.pos;
      EXPECT_NEAR(c.ball, instance->mMeshObjects[Ball].visible, 1e-5f) << c.pos;
      EXPECT_EQ(c.frame, instance->mMeshObjects[Flag].frame) << c.pos;
      EXPECT_EQ(c.frame, instance->mMeshObjects[Flag].matFrame) << c.pos;
      // The fade does not animate the limb, so it stays exactly at 1.
      EXPECT_EQ(1.0f, instance->mMeshObjects[Limb].visible);
   }
   EXPECT_TRUE(instance->poseChanged());
}

// ---- Ground motion ------------------------------------------------------------

TEST_F(AnimateTest, GroundMotionFollowsThePathAcrossCycles)
{
   TSThread* thread = play(Swing, 0.0f);
   thread->advancePosition(2.5f); // 0 -> 1, 0 -> 1, 0 -> 0.5: 4 + 4 + 2
   instance->computeGroundTransform();
   expectPoint(Point3F(0, 10, 0), instance->getGroundTransform().getPosition(), 1e-3f);
   // Computing uses up the motion gathered by the advances, so a second call without an advance
   // gives no movement. A caller that computes twice per step loses nothing but gets the motion
   // only once.
   instance->computeGroundTransform(); // nothing moved since
   expectPoint(Point3F(0, 0, 0), instance->getGroundTransform().getPosition(), 1e-5f);
   // A cycle covers 4 units, so a quarter of it backwards is -1 along y.
   thread->advancePosition(-0.25f);
   instance->computeGroundTransform();
   expectPoint(Point3F(0, -1, 0), instance->getGroundTransform().getPosition(), 1e-3f);
   MatrixF motion;
   // Asks for the motion between two given positions, whatever position the thread is at.
   instance->getThreadGroundMotion(thread, 0.0f, 0.25f, motion);
   expectPoint(Point3F(0, 1, 0), motion.getPosition(), 1e-3f);
}

// ---- Refused input -------------------------------------------------------------

TEST_F(AnimateTest, SequenceIndicesBeyondTheTableAreIgnored)
{
   TSThread* thread = play(Hold, 0.5f);
   // The first index past the end and a huge one. Neither may change the thread, and the
   // transition below may not start: hold stays at 0.5.
   instance->setSequence(thread, SequenceCount, 0.0f);
   instance->setSequence(thread, 0x7FFFFFFF, 0.0f);
   instance->transitionToSequence(thread, 99, 0.0f, 1.0f, true);
   EXPECT_EQ(U32(Hold), instance->getSequence(thread));
   EXPECT_FLOAT_EQ(0.5f, instance->getPos(thread));
   EXPECT_FALSE(instance->isThreadInTransition(thread));
   // Only the low 24 bits select the sequence, so 0x1000002 plays sequence 2. The huge index above
   // is still beyond the table after the same cut.
   instance->setSequence(thread, 0x1000000 | Single, 0.0f); // the high byte is not the index
   EXPECT_EQ(U32(Single), instance->getSequence(thread));
   instance->removeThread(nullptr);
   EXPECT_EQ(1u, instance->threadCount());
}

TEST_F(AnimateTest, AShapeWithoutSequencesGetsNoThreads)
{
   std::unique_ptr<TSShape> still = loadShape("skip24.dts");
   ASSERT_TRUE(still);
   // Declared after the shape, so it is destroyed before it.
   TSShapeInstance plain(still.get(), false);
   // The answer is null, so a caller must check it before setting a sequence.
   EXPECT_EQ(nullptr, plain.addThread());
}

TEST_F(AnimateTest, SequenceKeysBeyondTheirTablesMakeABadShape)
{
   for (const char* name :
        {"bad_sequenceRotationKeys.dts", "bad_sequenceStateKeys.dts", "bad_sequenceNodeMember.dts"})
   {
      std::vector<std::string> lines;
      EXPECT_EQ(nullptr, loadShapeFixture(name, &lines)) << name;
      // The whole list is compared, so each file must print this one line and nothing else.
      EXPECT_EQ(std::vector<std::string>{"Error: bad shape file."}, lines) << name;
   }
}

// ---- IFL frames, with the material list through the resource manager ------------

class IflAnimateTest : public DataRoot
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }
   void TearDown() override
   {
      if (entry)
         ResourceManager->unlock(entry);
      DataRoot::TearDown();
   }

   ResourceObject* entry = nullptr;
};

TEST_F(IflAnimateTest, AnIflWrapsAtItsLastOffTime)
{
   // The resource manager finds files below the mod path, so the shape, its IFL and the textures
   // are copied there together; the directory must exist before the copies.
   std::filesystem::create_directories(mRoot / "common/shapes");
   for (const char* file : {"limb24.dts", "limb.ifl", "limb.png", "flag.png"})
      std::filesystem::copy_file(kShapes + file, mRoot.path() + "/common/shapes/" + file);
   // Has to come before the load, which picks the loader by extension.
   ResourceManager->registerExtension(".dts", constructTSShape);
   const char* paths[] = {"common"};
   ResourceManager->setModPaths(1, paths);
   // The handle is declared before the instance and so outlives it.
   Resource<TSShape> resource = ResourceManager->load("common/shapes/limb24.dts");
   ASSERT_TRUE(resource);
   TSShapeInstance instance(resource, true);
   ASSERT_EQ(1u, instance.mIflMaterialInstances.size());
   EXPECT_EQ(0, instance.mIflMaterialInstances[0].frame); // no thread animates it
   TSThread* thread = instance.addThread();
   // Off-times 0.5, 1.5, 2 s; the sequence lasts 10 s.
   const struct
   {
      F32 pos;
      S32 frame;
   } cases[] = {{0.5f, 1}, {0.02f, 0}, {0.1f, 1}, {0.16f, 2}, {0.21f, 0}};
   // The time is the position x 10 s, taken modulo the last off-time of 2 s. Position 0.5 is 5 s,
   // which wraps to 1 s: frame 1, between 0.5 and 1.5. Position 0.16 is 1.6 s: frame 2. Position
   // 0.21 is 2.1 s, which wraps to 0.1 s: frame 0 again.
   for (const auto& c : cases)
   {
      instance.setSequence(thread, Flicker, c.pos);
      instance.animate();
      EXPECT_EQ(c.frame, instance.mIflMaterialInstances[0].frame) << c.pos;
   }
}
} // namespace
