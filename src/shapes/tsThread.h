// TSThread: one sequence playing on a shape instance at a normalised
// position in [0, 1]. A thread selects the two keyframes around its
// position, advances (wrapping cyclic sequences and counting the cycles it
// crosses), fires the sequence's triggers it passes, reports the ground
// motion of its path and may cross-fade from the pose it showed into a new
// sequence (a transition). Threads are created, changed and deleted through
// their TSShapeInstance, which owns them; main thread only.
//
// Sequence indices may come from a peer: an index at or beyond the shape's
// sequence count is ignored (the thread keeps what it plays).
#pragma once

#include "math/mMatrix.h"
#include "shapes/tsIntegerSet.h"
#include "shapes/tsShape.h"

class TSShapeInstance;

class TSThread
{
public:
   explicit TSThread(TSShapeInstance* instance);

   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   const TSShape::Sequence& getSequence() const { return mShape->sequences[U32(mSequence)]; }
   S32 getSequenceIndex() const { return mSequence; }
   F32 getPosition() const { return mTransition.inTransition ? mTransition.pos : mPos; }
   F32 getTime() const;
   F32 getDuration() const;
   F32 getScaledDuration() const;
   F32 getTimeScale() const { return mTimeScale; }
   void setTimeScale(F32 scale) { mTimeScale = scale; }
   bool isInTransition() const { return mTransition.inTransition; }
   bool isBlend() const { return getSequence().flags & TSShape::Sequence::Blend; }
   S32 getPriority() const { return mPriority; }
   S32 getKeyframe1() const { return mKeyNum1; }
   S32 getKeyframe2() const { return mKeyNum2; }
   F32 getKeyPos() const { return mKeyPos; }
   S32 getLoopCount() const { return mPath.loop; }
   // Blend threads with this flag are not applied.
   bool getBlendDisabled() const { return mBlendDisabled; }
   void setBlendDisabled(bool disabled) { mBlendDisabled = disabled; }

   // Whether index names one of the shape's sequences (after the 24-bit
   // mask that callers' indices get).
   bool isSequenceIndex(U32 index) const;

   // The thread side of TSShapeInstance::setSequence / transitionToSequence
   // (the instance checks the index first).
   void setSequence(U32 index, F32 pos);
   void beginTransition(U32 index, F32 pos, F32 duration, bool continuePlay);

   // Moves the position by delta (position units), marking the instance
   // dirty, ending a transition that leaves [0, 1), recording the path and
   // firing triggers for make-path sequences.
   void advancePosition(F32 delta);
   void advanceTime(F32 delta);
   void setPosition(F32 pos) { advancePosition(pos - getPosition()); }

   void pickKeyframes();
   // The sequence's ground transform at position pos (identity without
   // ground frames).
   void getGroundTransform(F32 pos, MatrixF& out) const;

   // Triggers passed between positions a and b (both in [0, 1]): ascending
   // when b lies after a, else descending with bit 30 inverting.
   void fireTriggers(F32 a, F32 b);
   void processTriggers();

private:
   friend class TSShapeInstance;

   void lookupSequence(U32 index, F32 pos);
   // Raises the instance's dirty flags of mask unless this thread raised
   // them all since the instance last lowered any of them.
   void raiseInstanceFlags(U32 mask);

   S32 mPriority = 0;
   TSShapeInstance* mShapeInstance;
   const TSShape* mShape; // the instance's
   S32 mSequence = 0;
   F32 mPos = 0.0f;
   F32 mTimeScale = 1.0f;
   S32 mKeyNum1 = 0;
   S32 mKeyNum2 = 0;
   F32 mKeyPos = 0.0f;
   bool mBlendDisabled = false;
   // Flags this thread raised on every subshape of its instance and that
   // the instance has not lowered since (the instance trims this on every
   // lowering): an advance then leaves the instance untouched.
   U32 mRaisedOnInstance = 0;

   struct Transition
   {
      bool inTransition = false;
      F32 duration = 0.0f;
      F32 pos = 0.0f;
      F32 direction = 1.0f;
      F32 targetScale = 1.0f;
      TSIntegerSet oldRotationNodes, oldTranslationNodes, oldScaleNodes;
      S32 oldSequence = 0;
      F32 oldPos = 0.0f;
   } mTransition;

   struct Path
   {
      F32 start = 0.0f;
      F32 end = 0.0f;
      S32 loop = 0;
   } mPath;

   bool mMakePath = false;
};
