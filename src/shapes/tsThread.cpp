// Threads: keyframe selection, advancing with loop counts, triggers and
// ground frames. What a thread changes on its instance (dirty flags, ending
// transitions, trigger bits) goes through the instance.
#include "shapes/tsThread.h"

#include "shapes/tsShapeInstance.h"

#include <cmath>

namespace
{
constexpr F32 kCyclicEnd = 0.9999f; // a cyclic position of 1 would equal 0
// Both isSequenceIndex and lookupSequence drop the top eight bits, so they agree on the sequence
// meant: 0x01000002 names sequence 2.
constexpr U32 kSequenceMask = 0xFFFFFF;
constexpr U32 kTriggerBits = 0x3FFFFFFF;
constexpr U32 kTriggerOn = 0x80000000;
constexpr U32 kTriggerInvertBackward = 0x40000000;

// trunc(x) as S32, saturating: positions may be pushed far by a large time
// step, and converting an out-of-range float is undefined.
S32 truncToS32(F32 x)
{
   const F32 t = std::trunc(x);
   // The limit is 2^30, well inside S32, so that the extra --loop in advancePosition still fits
   // after a saturated result.
   if (t >= 1073741824.0f)
      return 1073741824;
   if (t <= -1073741824.0f)
      return -1073741824;
   return S32(t);
}
} // namespace

TSThread::TSThread(TSShapeInstance* instance)
    : mShapeInstance(instance), mShape(instance->getShape())
{
}

bool TSThread::isSequenceIndex(U32 index) const
{
   return (index & kSequenceMask) < mShape->sequences.size();
}

F32 TSThread::getTime() const
{
   // During a transition this is the time spent in the fade, not the time within the sequence:
   // position 0.5 of a 0.4 s transition gives 0.2.
   return mTransition.inTransition ? mTransition.pos * mTransition.duration
                                   : mPos * getSequence().duration;
}

F32 TSThread::getDuration() const
{
   return mTransition.inTransition ? mTransition.duration : getSequence().duration;
}

F32 TSThread::getScaledDuration() const
{
   return getDuration() / std::fabs(mTimeScale);
}

// ---- Changing sequence ---------------------------------------------------

void TSThread::lookupSequence(U32 index, F32 pos)
{
   // The index is not checked here; setSequence and beginTransition reject a bad one first, and
   // getSequence below would read outside the table without that.
   mSequence = S32(index & kSequenceMask);
   const TSShape::Sequence& seq = getSequence();
   mPos = pos;
   mPriority = seq.priority;
   mMakePath = seq.flags & TSShape::Sequence::MakePath;
   if ((seq.flags & TSShape::Sequence::Cyclic) && mPos > kCyclicEnd)
      mPos = kCyclicEnd;
   pickKeyframes();
}

void TSThread::setSequence(U32 index, F32 pos)
{
   if (!isSequenceIndex(index))
      return;
   // Ended while the thread still plays its old sequence; lookupSequence then replaces sequence,
   // position and keyframes together.
   mShapeInstance->endTransition(this);
   lookupSequence(index, pos);
}

void TSThread::beginTransition(U32 index, F32 pos, F32 duration, bool continuePlay)
{
   if (!isSequenceIndex(index))
      return;
   // This is still the sequence being left. Its node sets must be taken before lookupSequence at
   // the end changes what getSequence returns.
   const TSShape::Sequence& seq = getSequence();
   // A transition begun during another combines the nodes of the sequence now left with those kept
   // from the earlier one, since the shown pose depends on both.
   if (mTransition.inTransition)
   {
      mTransition.oldRotationNodes.overlap(seq.rotationMatters);
      mTransition.oldTranslationNodes.overlap(seq.translationMatters);
      mTransition.oldScaleNodes.overlap(seq.scaleMatters);
   }
   else
   {
      mTransition.oldRotationNodes = seq.rotationMatters;
      mTransition.oldTranslationNodes = seq.translationMatters;
      mTransition.oldScaleNodes = seq.scaleMatters;
   }
   // Position and sequence are kept so that advancePosition can go back to them when the fade is
   // played backward past 0.
   mTransition.oldPos = mPos;
   mTransition.duration = duration;
   mTransition.oldSequence = mSequence;
   mTransition.pos = 0.0f;
   // advanceTime gives its step the sign of the time scale. Multiplying by this direction makes
   // the fade run forward even for a thread playing backward; it runs back only if the sign
   // changes later.
   mTransition.direction = mTimeScale > 0.0f ? 1.0f : -1.0f;
   // With 0 the new sequence stands still at pos while the fade runs, because advancePosition
   // scales its step by this.
   mTransition.targetScale = continuePlay ? 1.0f : 0.0f;
   mTransition.inTransition = true;
   lookupSequence(index, pos);
}

// ---- Advancing ---------------------------------------------------------

void TSThread::advanceTime(F32 delta)
{
   // In a transition the duration is the fade's, so the step is a fraction of the fade. With time
   // scale 2, delta 0.1 and duration 0.5 the position moves by 0.4.
   const F32 duration = getDuration();
   if (duration > 0.0f)
      advancePosition(mTimeScale * delta / duration);
}

void TSThread::raiseInstanceFlags(U32 mask)
{
   if ((mRaisedOnInstance & mask) == mask)
      return;
   mShapeInstance->raiseDirtyFlags(mask);
   mRaisedOnInstance |= mask;
}

void TSThread::advancePosition(F32 delta)
{
   // A NaN or infinite step would stay in mPos and spoil every later position.
   if (!std::isfinite(delta))
      return;
   // A fade changes the blended pose whatever the new sequence animates, so TransformDirty is
   // added to the sequence's own flags.
   if (std::fabs(delta) > 0.00001f)
      raiseInstanceFlags(getSequence().dirtyFlags |
                         (mTransition.inTransition ? U32(TSShapeInstance::TransformDirty) : 0u));

   if (mTransition.inTransition)
   {
      mTransition.pos += delta * mTransition.direction;
      if (mTransition.pos < 0.0f || mTransition.pos >= 1.0f)
      {
         // These are read first, because ending the transition and going back to the old sequence
         // change the thread's state.
         const bool backToOld = mTransition.pos < 0.0f;
         const F32 transitionDuration = mTransition.duration;
         const F32 targetScale = mTransition.targetScale;
         mShapeInstance->endTransition(this);
         if (backToOld)
            mShapeInstance->setSequence(this, U32(mTransition.oldSequence), mTransition.oldPos);
         // The whole step goes on to the sequence, not just the part beyond the fade's end, as the
         // sequence is advanced alongside the fade. The product is in seconds.
         delta *= targetScale * transitionDuration;
      }
      else
         delta *= mTransition.targetScale * mTransition.duration;
      // Read again because the thread may be back on its old sequence. The step turns from seconds
      // into sequence position: 0.2 of a 0.5 s fade is 0.1 s, or 0.05 of a 2 s sequence.
      const F32 duration = getSequence().duration;
      delta = duration > 0.0f ? delta / duration : 0.0f;
   }

   const bool cyclic = getSequence().flags & TSShape::Sequence::Cyclic;
   // Taken after any return to the old sequence, so that start and end belong to the same one.
   if (mMakePath)
      mPath.start = mPos;
   mPos += delta;
   if (cyclic)
   {
      // Splits the position into whole cycles and a rest: 2.3 gives loop 2 and 0.3, while -0.25
      // truncates to 0, is lowered to loop -1 and becomes 0.75.
      S32 loop = truncToS32(mPos);
      if (mPos < 0.0f)
         --loop;
      mPos -= F32(loop);
      if (mPos < 0.0f)
         mPos += 1.0f;
      // A tiny negative position can round up to exactly 1 when a cycle is added; it has to become
      // 0 to stay in [0, 1).
      if (mPos >= 1.0f)
         mPos -= 1.0f;
      if (mMakePath)
         mPath.loop = loop;
   }
   else
   {
      mPos = mPos < 0.0f ? 0.0f : (mPos > 1.0f ? 1.0f : mPos);
      if (mMakePath)
         mPath.loop = 0;
   }
   if (mMakePath)
   {
      // The path must be complete, with start, loop and end, before processTriggers reads it.
      mPath.end = mPos;
      processTriggers();
   }
   pickKeyframes();
}

void TSThread::pickKeyframes()
{
   const TSShape::Sequence& seq = getSequence();
   const S32 n = seq.numKeyframes;
   if (n <= 1)
   {
      mKeyNum1 = mKeyNum2 = 0;
      mKeyPos = 0.0f;
      return;
   }
   if (seq.flags & TSShape::Sequence::Cyclic)
   {
      // A cyclic sequence has n intervals, the last leading back to key 0. With 4 keys, position
      // 0.9 gives x = 3.6: keys 3 and 0, blended at 0.6.
      const F32 x = mPos * F32(n);
      mKeyNum1 = truncToS32(x);
      mKeyPos = x - F32(mKeyNum1);
      mKeyNum2 = mKeyNum1 + 1 == n ? 0 : mKeyNum1 + 1;
   }
   else if (mPos == 1.0f)
   {
      mKeyNum1 = mKeyNum2 = n - 1;
      mKeyPos = 0.0f;
   }
   else
   {
      // Without wrapping there are n - 1 intervals. With 5 keys, position 0.6 gives x = 2.4: keys
      // 2 and 3, blended at 0.4.
      const F32 x = mPos * F32(n - 1);
      mKeyNum1 = truncToS32(x);
      mKeyPos = x - F32(mKeyNum1);
      mKeyNum2 = mKeyNum1 + 1 < n ? mKeyNum1 + 1 : n - 1;
   }
   // Rounding of a position just below 1 must not leave the key table.
   if (mKeyNum1 >= n || mKeyNum1 < 0)
      mKeyNum1 = mKeyNum1 < 0 ? 0 : n - 1;
   if (mKeyNum2 >= n)
      mKeyNum2 = 0;
}

// ---- Ground motion and triggers --------------------------------------------

void TSThread::getGroundTransform(F32 pos, MatrixF& out) const
{
   const TSShape& shape = *mShape;
   const TSShape::Sequence& seq = getSequence();
   out.setIdentity();
   if (seq.numGroundFrames <= 0)
      return;
   // The factor keeps position 1 inside the last frame: with 4 frames x is just below 4, so frame
   // is 3 and k almost 1.
   const F32 x = F32(seq.numGroundFrames) * pos * 0.999999f;
   S32 frame = truncToS32(x);
   frame = frame < 0 ? 0 : (frame >= seq.numGroundFrames ? seq.numGroundFrames - 1 : frame);
   const F32 k = x - F32(frame);
   QuatF startRot;
   Point3F startPos(0.0f, 0.0f, 0.0f);
   // Each stored entry is the transform at the end of its frame, so a frame starts from the entry
   // before it. Frame 0 has none and starts at the origin.
   if (frame > 0)
   {
      startRot = shape.groundRotations[U32(seq.firstGroundFrame + frame - 1)].decode();
      startPos = shape.groundTranslations[U32(seq.firstGroundFrame + frame - 1)];
   }
   const QuatF endRot = shape.groundRotations[U32(seq.firstGroundFrame + frame)].decode();
   const Point3F& endPos = shape.groundTranslations[U32(seq.firstGroundFrame + frame)];
   QuatF rot;
   blendRotations(startRot, endRot, k, rot).toMatrix(out);
   out.setPosition(startPos + (endPos - startPos) * k);
}

void TSThread::fireTriggers(F32 a, F32 b)
{
   const TSShape& shape = *mShape;
   const TSShape::Sequence& seq = getSequence();
   // Needs at least one trigger, which processTriggers checks.
   const TSShape::Trigger* triggers = &shape.triggers[U32(seq.firstTrigger)];
   const S32 count = seq.numTriggers;
   S32 indexA = count, indexB = count;
   F32 previous = -1.0f;
   for (S32 i = 0; i < count; ++i)
   {
      // Finds the first trigger at or after a, and likewise for b; this relies on triggers sorted
      // by position. An index stays at count when no trigger lies that far.
      const F32 pos = triggers[i].pos;
      if (indexA == count && previous < a && a <= pos)
         indexA = i;
      if (indexB == count && previous < b && b <= pos)
         indexB = i;
      previous = pos;
   }
   if (indexA <= indexB)
   {
      // Covers a <= pos < b. With triggers at 0.2, 0.5 and 0.8, going from 0.3 to 0.8 fires only
      // 0.5; the one at 0.8 fires when the next step starts there.
      for (S32 i = indexA; i < indexB; ++i)
         mShapeInstance->applyTriggerBits(triggers[i].state & kTriggerBits,
                                          triggers[i].state & kTriggerOn);
      return;
   }
   // Covers b <= pos < a, highest first, so that the trigger nearest b has the last word on a
   // shared bit.
   for (S32 i = indexA - 1; i >= indexB; --i)
   {
      bool on = triggers[i].state & kTriggerOn;
      if (triggers[i].state & kTriggerInvertBackward)
         on = !on;
      mShapeInstance->applyTriggerBits(triggers[i].state & kTriggerBits, on);
   }
}

void TSThread::processTriggers()
{
   if (getSequence().numTriggers <= 0)
      return;
   const S32 loop = mPath.loop;
   if (loop == 0)
      fireTriggers(mPath.start, mPath.end);
   else if (loop == 1)
   {
      // One wrap forward: a move from 0.8 to 0.1 passes [0.8, 1) and then [0, 0.1).
      fireTriggers(mPath.start, 1.0f);
      fireTriggers(0.0f, mPath.end);
   }
   else if (loop > 1)
   {
      // After several cycles only the last full one is replayed, from end round to end. This
      // bounds the work for a large step and still leaves the bits as the last cycle set them.
      fireTriggers(mPath.end, 1.0f);
      fireTriggers(0.0f, mPath.end);
   }
   else if (loop == -1)
   {
      // One wrap backward: down from start to 0, then from 1 down to end.
      fireTriggers(mPath.start, 0.0f);
      fireTriggers(1.0f, mPath.end);
   }
   else
   {
      fireTriggers(mPath.end, 0.0f);
      fireTriggers(1.0f, mPath.end);
   }
}
