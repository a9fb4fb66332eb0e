// The animate pass of shape instances and the thread operations of the
// instance: node transforms from the threads (non-blend threads by priority,
// then transition fades, scale, owner callbacks, blend threads and parent
// concatenation, in that order), object visibility and frames, decal and
// IFL frames, node controls, transitions and ground motion.
//
// The pass works in process-wide arrays (current rotation, translation and
// scale per node and the thread that set each) that only grow: one instance
// animates at a time, and a transition's reference pose is captured from
// them right after that instance's own pass.
#include "shapes/tsShapeInstance.h"

#include "platform/prefetch.h"
#include "shapes/tsThread.h"

#include <algorithm>

namespace
{
// Parallel arrays indexed by node. A thread entry names the non-blend thread that set the node's
// value, or is null where the default pose stands.
struct AnimationWork
{
   Vector<QuatF> rotations;
   Vector<Point3F> translations;
   Vector<F32> uniformScales;
   Vector<Point3F> alignedScales;
   Vector<TSArbitraryScale> arbitraryScales;
   Vector<const TSThread*> rotationThreads, translationThreads, scaleThreads;

   void grow(U32 n)
   {
      // The arrays grow together, so one size speaks for all. They never shrink, and entries keep
      // what an earlier pass, perhaps another instance's, left in them.
      if (rotations.size() >= n)
         return;
      rotations.setSize(n);
      translations.setSize(n);
      uniformScales.setSize(n);
      alignedScales.setSize(n);
      arbitraryScales.setSize(n);
      rotationThreads.setSize(n);
      translationThreads.setSize(n);
      scaleThreads.setSize(n);
   }
};
AnimationWork gWork;

enum class ScaleKind
{
   Uniform,
   Aligned,
   Arbitrary,
};

ScaleKind shapeScaleKind(U32 flags)
{
   // Arbitrary wins here when both bits are set; in sequenceScaleKind Aligned wins.
   if (flags & TSShape::ArbitraryScale)
      return ScaleKind::Arbitrary;
   return flags & TSShape::AlignedScale ? ScaleKind::Aligned : ScaleKind::Uniform;
}

ScaleKind sequenceScaleKind(U32 flags)
{
   if (flags & TSShape::Sequence::AlignedScale)
      return ScaleKind::Aligned;
   return flags & TSShape::Sequence::ArbitraryScale ? ScaleKind::Arbitrary : ScaleKind::Uniform;
}

template <class T> T lerp(const T& a, const T& b, F32 k)
{
   // k is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
   return a + (b - a) * k;
}

// Where a walk over set members below end stops (sets hold 192 bits).
U32 setStop(S32 end)
{
   // An end of 250 becomes 192 and a negative one becomes 0, so a walk never asks for a member the
   // set cannot hold.
   return end < S32(TSIntegerSet::MaxBits) ? U32(end < 0 ? 0 : end) : U32(TSIntegerSet::MaxBits);
}

// A node of index i is pending / decided in a set; nodes the 192-bit sets
// cannot hold are never animated and always take their defaults.
bool pending(const TSIntegerSet& set, S32 i)
{
   // The index is compared first, so that test() is never asked about a bit past the set. Node 200
   // is pending whatever the set holds.
   return i >= S32(TSIntegerSet::MaxBits) || set.test(U32(i));
}

// One keyed scale of a sequence, in the sequence's own kind, lifted into the
// shape's kind (never lower).
struct KeyedScale
{
   ScaleKind kind;
   // Filled by Uniform sequences only; for the other kinds it stays 1, and the factors carry the
   // scale.
   F32 uniform = 1.0f;
   Point3F factors{1.0f, 1.0f, 1.0f};
   QuatF rotation;
};

KeyedScale readScale(const TSShape& shape, const TSShape::Sequence& seq, S32 index1, S32 index2,
                     F32 k)
{
   // The two indices are absolute positions in the array of the sequence's kind, with the
   // sequence's base and the node's run of keys already added in.
   KeyedScale s;
   s.kind = sequenceScaleKind(seq.flags);
   switch (s.kind)
   {
   case ScaleKind::Uniform:
      s.uniform =
          lerp(shape.nodeUniformScales[U32(index1)], shape.nodeUniformScales[U32(index2)], k);
      // The factors are filled as well, so that a shape of a higher kind can use a uniform key
      // without a case of its own.
      s.factors.set(s.uniform, s.uniform, s.uniform);
      break;
   case ScaleKind::Aligned:
      s.factors =
          lerp(shape.nodeAlignedScales[U32(index1)], shape.nodeAlignedScales[U32(index2)], k);
      break;
   case ScaleKind::Arbitrary:
      s.factors = lerp(shape.nodeArbitraryScaleFactors[U32(index1)],
                       shape.nodeArbitraryScaleFactors[U32(index2)], k);
      blendRotations(shape.nodeArbitraryScaleRots[U32(index1)].decode(),
                     shape.nodeArbitraryScaleRots[U32(index2)].decode(), k, s.rotation);
      break;
   }
   return s;
}

void applyKeyedScale(MatrixF& mat, const KeyedScale& s)
{
   if (s.kind == ScaleKind::Arbitrary)
   {
      TSArbitraryScale a;
      a.rotate = s.rotation;
      a.scale = s.factors;
      tsApplyScale(mat, a);
   }
   else
      tsApplyScale(mat, s.factors);
}
} // namespace

void tsApplyScale(MatrixF& mat, const TSArbitraryScale& s)
{
   // Multiplies mat by rotation, scale and inverse rotation, which stretches along axes turned by
   // s.rotate. Factors of (1, 1, 1) cancel out whatever the rotation is.
   MatrixF rot, scaled, inv;
   s.rotate.toMatrix(rot);
   scaled = rot;
   scaled.scale(s.scale);
   // The transpose serves as the inverse because rot is a pure rotation.
   rot.transposeTo(inv);
   scaled.mul(inv);
   mat.mul(scaled);
}

// ---- Threads ---------------------------------------------------------------

TSThread* TSShapeInstance::addThread()
{
   // A thread must have a sequence to play, so a shape without any gets none, and callers must
   // expect null.
   if (!mShape || mShape->sequences.empty())
      return nullptr;
   TSThread* thread = new TSThread(this);
   // The instance holds the thread from here on, and removeThread deletes it.
   mThreadList.push_back(thread);
   setSequence(thread, 0, 0.0f);
   return thread;
}

void TSShapeInstance::prefetchThreads(U32 depth) const
{
   // Each depth reads what the one before it fetched: the instance, then its array of pointers,
   // then the threads. Calls should therefore go up in depth, with other work between them.
   if (depth == 0)
      prefetchMemory(this, sizeof(*this));
   else if (depth == 1)
      prefetchMemory(mThreadList.address(), mThreadList.size() * sizeof(TSThread*));
   else
      for (const TSThread* thread : mThreadList)
         prefetchMemory(thread, sizeof(TSThread));
}

void TSShapeInstance::removeThread(TSThread* thread)
{
   if (!thread)
      return;
   // Must come while the thread is still listed and alive, since ending its fade may run a pose
   // pass that reads it.
   endTransition(thread);
   const S32 index = mThreadList.find_next(thread);
   // A thread that is not in this instance's list is not deleted.
   if (index < 0)
      return;
   mThreadList.erase(U32(index));
   // Otherwise computeGroundTransform would go on using the deleted thread.
   if (mGroundThread == thread)
      mGroundThread = nullptr;
   delete thread;
   raiseDirtyFlags(AllDirtyMask);
   // Done after the erase, so that the removed thread's scale no longer counts.
   updateScaleAnimated();
}

void TSShapeInstance::setScaleAnimated(const TSShape::Sequence& seq)
{
   // A scaling sequence settles the answer at once. Without one, a recount is needed only if the
   // flag was set, since this thread may have been the last to scale.
   if (seq.flags & TSShape::AnyScale)
      mScaleCurrentlyAnimated = true;
   else if (mScaleCurrentlyAnimated)
      updateScaleAnimated();
}

void TSShapeInstance::updateScaleAnimated()
{
   mScaleCurrentlyAnimated = false;
   for (const TSThread* thread : mThreadList)
      if (thread->getSequence().flags & TSShape::AnyScale)
         mScaleCurrentlyAnimated = true;
}

void TSShapeInstance::setSequence(TSThread* thread, U32 seq, F32 pos)
{
   if (!thread || !thread->isSequenceIndex(seq))
      return;
   // Poses the nodes with the old sequence while it is still set. refreshTransitionReference below
   // reads that pose from the working arrays as the new starting point of the running fades.
   if (!mTransitionThreads.empty())
      updateSubshapeTransforms(true);
   thread->setSequence(seq, pos);
   raiseDirtyFlags(AllDirtyMask);
   // Null makes computeGroundTransform choose again, as the new sequence may lack ground frames or
   // another thread may now come first.
   mGroundThread = nullptr;
   setScaleAnimated(thread->getSequence());
   refreshTransitionReference();
}

void TSShapeInstance::transitionToSequence(TSThread* thread, U32 seq, F32 pos, F32 duration,
                                           bool continuePlay)
{
   if (!thread || !thread->isSequenceIndex(seq))
      return;
   // Written as a negation so that a NaN duration also ends up here.
   if (!(duration > 0.0f))
   {
      // A fade over no time is a plain change (it could never advance).
      setSequence(thread, seq, pos);
      return;
   }
   // Leaves the pose to fade from in the working arrays. It must run before beginTransition
   // changes the thread and before any other instance is animated.
   updateSubshapeTransforms(true);
   thread->beginTransition(seq, pos, duration, continuePlay);
   raiseDirtyFlags(AllDirtyMask);
   mGroundThread = nullptr;
   const TSShape::Sequence& sequence = thread->getSequence();
   setScaleAnimated(sequence);
   // The fade covers nodes that either the old or the new sequence moves. A node only the old one
   // moved has to fade back to its default.
   mTransitionRotationNodes.overlap(thread->mTransition.oldRotationNodes);
   mTransitionRotationNodes.overlap(sequence.rotationMatters);
   mTransitionTranslationNodes.overlap(thread->mTransition.oldTranslationNodes);
   mTransitionTranslationNodes.overlap(sequence.translationMatters);
   mTransitionScaleNodes.overlap(thread->mTransition.oldScaleNodes);
   mTransitionScaleNodes.overlap(sequence.scaleMatters);
   // A thread already fading is sent to its new target without being listed twice.
   if (!mTransitionThreads.contains(thread))
      mTransitionThreads.push_back(thread);
   // Comes after the node sets have grown, since only their members are captured.
   refreshTransitionReference();
}

void TSShapeInstance::endTransition(TSThread* thread)
{
   if (!thread || !thread->mTransition.inTransition)
      return;
   // The remaining fades need a fresh starting pose, taken while this fade still shows. If this is
   // the only fade there is nothing to capture, and the refresh below returns at once.
   if (mTransitionThreads.size() > 1)
      updateSubshapeTransforms(true);
   thread->mTransition.inTransition = false;
   const S32 index = mTransitionThreads.find_next(thread);
   if (index >= 0)
      mTransitionThreads.erase(U32(index));
   // The node sets are unions over all fading threads, so this thread's nodes cannot just be taken
   // out: another fade may share them.
   rebuildTransitionNodes();
   raiseDirtyFlags(ThreadDirty);
   refreshTransitionReference();
}

void TSShapeInstance::rebuildTransitionNodes()
{
   mTransitionRotationNodes.clearAll();
   mTransitionTranslationNodes.clearAll();
   mTransitionScaleNodes.clearAll();
   for (const TSThread* thread : mTransitionThreads)
   {
      const TSShape::Sequence& seq = thread->getSequence();
      mTransitionRotationNodes.overlap(thread->mTransition.oldRotationNodes);
      mTransitionRotationNodes.overlap(seq.rotationMatters);
      mTransitionTranslationNodes.overlap(thread->mTransition.oldTranslationNodes);
      mTransitionTranslationNodes.overlap(seq.translationMatters);
      mTransitionScaleNodes.overlap(thread->mTransition.oldScaleNodes);
      mTransitionScaleNodes.overlap(seq.scaleMatters);
   }
}

void TSShapeInstance::refreshTransitionReference()
{
   // Without fades nobody reads the reference pose. With them, the working arrays must still hold
   // this instance's latest pass, as that is what gets copied here.
   if (mTransitionThreads.empty())
      return;
   const U32 numNodes = U32(mShape->nodes.size());
   gWork.grow(numNodes);
   mNodeReferenceRotations.setSize(numNodes);
   mNodeReferenceTranslations.setSize(numNodes);
   // Only fading nodes are copied; the other entries are left as they were and hold nothing to
   // rely on.
   for (U32 i = mTransitionRotationNodes.start(); i < numNodes;
        i = mTransitionRotationNodes.next(i))
      mNodeReferenceRotations[i].encode(gWork.rotations[i]);
   for (U32 i = mTransitionTranslationNodes.start(); i < numNodes;
        i = mTransitionTranslationNodes.next(i))
      mNodeReferenceTranslations[i] = gWork.translations[i];
   const ScaleKind kind = shapeScaleKind(mShape->flags);
   // Uniform shapes have an array of their own, while Aligned and Arbitrary share the factors.
   // handleTransitionNodes picks by the same kind.
   if (kind == ScaleKind::Uniform)
      mNodeReferenceUniformScales.setSize(numNodes);
   else
      mNodeReferenceScaleFactors.setSize(numNodes);
   if (kind == ScaleKind::Arbitrary)
      mNodeReferenceArbitraryScaleRots.setSize(numNodes);
   for (U32 i = mTransitionScaleNodes.start(); i < numNodes; i = mTransitionScaleNodes.next(i))
   {
      if (kind == ScaleKind::Uniform)
         mNodeReferenceUniformScales[i] = gWork.uniformScales[i];
      else if (kind == ScaleKind::Aligned)
         mNodeReferenceScaleFactors[i] = gWork.alignedScales[i];
      else
      {
         mNodeReferenceScaleFactors[i] = gWork.arbitraryScales[i].scale;
         mNodeReferenceArbitraryScaleRots[i].encode(gWork.arbitraryScales[i].rotate);
      }
   }
   // An interrupted fade restarts from the blended pose over its remaining time.
   for (TSThread* thread : mTransitionThreads)
   {
      // A fade of 2 seconds at position 0.25 goes on as one of 1.5 seconds from position 0. The
      // duration must be cut before the position is cleared.
      thread->mTransition.duration *= 1.0f - thread->mTransition.pos;
      thread->mTransition.pos = 0.0f;
   }
}

void TSShapeInstance::advanceTime(F32 delta, TSThread* thread)
{
   if (thread)
      thread->advanceTime(delta);
}

void TSShapeInstance::advanceAllThreads(F32 delta)
{
   for (U32 i = 0; i < mThreadList.size(); ++i)
      mThreadList[i]->advanceTime(delta);
}

void TSShapeInstance::setPos(TSThread* thread, F32 pos)
{
   // Unlike advanceTime, this call and the thread accessors after it do not test for null, so the
   // caller must pass a live thread.
   thread->setPosition(pos);
}

F32 TSShapeInstance::getPos(TSThread* thread) const
{
   return thread->getPosition();
}

F32 TSShapeInstance::getThreadTime(TSThread* thread) const
{
   return thread->getTime();
}

F32 TSShapeInstance::getThreadDuration(TSThread* thread) const
{
   return thread->getDuration();
}

F32 TSShapeInstance::getThreadScaledDuration(TSThread* thread) const
{
   return thread->getScaledDuration();
}

F32 TSShapeInstance::getThreadTimeScale(TSThread* thread) const
{
   return thread->getTimeScale();
}

void TSShapeInstance::setTimeScale(TSThread* thread, F32 scale)
{
   thread->setTimeScale(scale);
}

bool TSShapeInstance::isThreadInTransition(TSThread* thread) const
{
   return thread->isInTransition();
}

U32 TSShapeInstance::getSequence(TSThread* thread) const
{
   return U32(thread->getSequenceIndex());
}

// ---- Triggers, node controls and dirty flags ----------------------------------

bool TSShapeInstance::testTriggerState(U32 n, bool clear)
{
   // Triggers count from 1, so trigger 3 is the bit of value 4. A number outside 1 to 32 would
   // shift out of range and reads as not set.
   if (n < 1 || n > 32)
      return false;
   const U32 bit = 1u << (n - 1);
   // Read before clearing, so that with clear set a trigger is reported once for each time it is
   // raised.
   const bool set = mTriggerStates & bit;
   if (clear)
      mTriggerStates &= ~bit;
   return set;
}

void TSShapeInstance::applyTriggerBits(U32 bits, bool on)
{
   // Takes a mask of bits here, not a trigger number as testTriggerState does.
   if (on)
      mTriggerStates |= bits;
   else
      mTriggerStates &= ~bits;
}

namespace
{
void setMember(TSIntegerSet& set, U32 node, bool member)
{
   if (member)
      set.set(node);
   else
      set.clear(node);
}
} // namespace

void TSShapeInstance::setNodeControl(S32 node, U32 flags)
{
   // Nodes past the sets' 192 bits cannot be controlled and keep their default handling.
   if (node < 0 || node >= mShape->nodes.size() || node >= S32(TSIntegerSet::MaxBits))
      return;
   // Hands-off wins over callback, and both drop the other bits given. Blending is switched off
   // with them, so that blend threads leave the node alone.
   if (flags & MaskNodeHandsOff)
      flags = MaskNodeHandsOff | MaskNodeBlend;
   else if (flags & MaskNodeCallback)
      flags = MaskNodeCallback | MaskNodeBlend;
   // Setting what is already set must not dirty the whole instance.
   if (flags == getNodeControl(node))
      return;
   raiseDirtyFlags(AllDirtyMask);
   // Mask bits add to the mask sets; no mask bit at all leaves them all.
   const bool anyMask = flags & (MaskNodeRotation | MaskNodeAllPos);
   for (const NodeControlSet& control : nodeControlSets())
   {
      // A node with X masked that is then given the Y bit ends with both masked. Given only the
      // blend bit, it loses both masks and has its blending switched off.
      const bool isMask = control.bit & (MaskNodeRotation | MaskNodeAllPos);
      if (!isMask)
         setMember(this->*control.set, U32(node), flags & control.bit);
      else if (!anyMask)
         (this->*control.set).clear(U32(node));
      else if (flags & control.bit)
         (this->*control.set).set(U32(node));
   }
}

U32 TSShapeInstance::getNodeControl(S32 node) const
{
   U32 flags = 0;
   if (node >= 0)
      for (const NodeControlSet& control : nodeControlSets())
         if ((this->*control.set).test(U32(node)))
            flags |= control.bit;
   return flags;
}

const TSShapeInstance::NodeControlSet (&TSShapeInstance::nodeControlSets())[7]
{
   // setNodeControl and getNodeControl both walk this table, so a new control needs only a row
   // here and a new count in the array type, and the two stay in step.
   static const NodeControlSet sets[7] = {
       {MaskNodeRotation, &TSShapeInstance::mMaskRotationNodes},
       {MaskNodePosX, &TSShapeInstance::mMaskPosXNodes},
       {MaskNodePosY, &TSShapeInstance::mMaskPosYNodes},
       {MaskNodePosZ, &TSShapeInstance::mMaskPosZNodes},
       {MaskNodeBlend, &TSShapeInstance::mDisableBlendNodes},
       {MaskNodeHandsOff, &TSShapeInstance::mHandsOffNodes},
       {MaskNodeCallback, &TSShapeInstance::mCallbackNodes},
   };
   return sets;
}

void TSShapeInstance::raiseDirtyFlags(U32 mask)
{
   // mDirtyOnAll holds the bits known to be up on every sub shape, so raising them again costs one
   // test.
   if ((mDirtyOnAll & mask) == mask)
      return;
   for (U32& flags : mDirtyFlags)
      flags |= mask;
   mDirtyOnAll |= mask;
}

void TSShapeInstance::lowerDirtyFlags(U32 mask)
{
   for (U32& flags : mDirtyFlags)
      flags &= ~mask;
   // Without this, the next raise of these bits would return early and leave the sub shapes clean.
   forgetRaisedFlags(mask);
}

void TSShapeInstance::forgetRaisedFlags(U32 mask)
{
   mDirtyOnAll &= ~mask;
   // The threads' records of what they raised are cut down to the bits still up everywhere.
   for (TSThread* thread : mThreadList)
      thread->mRaisedOnInstance &= mDirtyOnAll;
}

// ---- The animate pass --------------------------------------------------------

namespace
{
// Non-blend threads first, then by descending priority; an insertion sort
// (a handful of threads, and no allocation in the animate pass).
void sortByPlayOrder(Vector<TSThread*>& threads)
{
   // Non-blend threads with priorities 1, 3 and 2 and a blend thread of priority 9 end up as 3, 2,
   // 1, then the blend thread.
   const auto before = [](const TSThread* a, const TSThread* b)
   {
      if (a->isBlend() != b->isBlend())
         return !a->isBlend();
      return a->getPriority() > b->getPriority();
   };
   for (U32 i = 1; i < threads.size(); ++i)
   {
      TSThread* thread = threads[i];
      // An entry moves up only past threads that it strictly precedes, so equal ones keep their
      // order and the choice between them does not flicker.
      U32 j = i;
      for (; j > 0 && before(thread, threads[j - 1]); --j)
         threads[j] = threads[j - 1];
      threads[j] = thread;
   }
}
} // namespace

void TSShapeInstance::sortThreads()
{
   // The passes lean on this order: the first thread to claim a node or object keeps it, and
   // animateNodes expects the blend threads at the end.
   sortByPlayOrder(mThreadList);
   sortByPlayOrder(mTransitionThreads);
}

void TSShapeInstance::animateDetail(S32 detail)
{
   if (!mShape || detail < 0 || detail >= mShape->details.size())
      return;
   const S32 subShape = mShape->details[detail].subShapeNum;
   // A detail with a negative sub shape number has no nodes or objects to pose.
   if (subShape >= 0 && subShape < S32(mDirtyFlags.size()))
      animateSubShape(subShape);
}

void TSShapeInstance::animateSubShape(S32 ss)
{
   // A copy, so flags lowered during the pass (animateIfls lowers its own on all sub shapes) do
   // not change which steps run.
   const U32 flags = mDirtyFlags[U32(ss)];
   // Sorting goes first, as the thread order decides who wins in the steps below.
   if (flags & ThreadDirty)
      sortThreads();
   if (flags & IflDirty)
      animateIfls();
   if (flags & TransformDirty)
   {
      animateNodes(ss);
      mPoseChanged = true;
   }
   if (flags & VisDirty)
   {
      animateVisibility(ss);
      mPoseChanged = true;
   }
   if (flags & FrameDirty)
   {
      animateFrames(ss);
      mPoseChanged = true;
   }
   if (flags & MatFrameDirty)
      animateMatFrames(ss);
   if (flags & DecalDirty)
      animateDecals(ss);
   mDirtyFlags[U32(ss)] = 0;
   // This sub shape is clean now, so no bit is up on all of them any longer and the next raise has
   // to write the flags again.
   forgetRaisedFlags(~0u);
}

void TSShapeInstance::updateSubshapeTransforms(bool force)
{
   if (force)
      raiseDirtyFlags(TransformDirty);
   // The node pass walks the threads in their sorted order.
   sortThreads();
   // Only node transforms are brought up to date; the other dirty bits stay for animateSubShape.
   for (U32 ss = 0; ss < mDirtyFlags.size(); ++ss)
      if (mDirtyFlags[ss] & TransformDirty)
      {
         animateNodes(S32(ss));
         mDirtyFlags[ss] &= ~TransformDirty;
         forgetRaisedFlags(TransformDirty);
      }
}

void TSShapeInstance::updateAllSubshapes(bool force)
{
   if (force)
      raiseDirtyFlags(AllDirtyMask);
   // A sub shape is chosen by its transform bit but then gets a full pass. One that is dirty in
   // other ways only is left alone.
   for (U32 ss = 0; ss < mDirtyFlags.size(); ++ss)
      if (mDirtyFlags[ss] & TransformDirty)
         animateSubShape(S32(ss));
}

// ---- Node transforms ----------------------------------------------------

void TSShapeInstance::clearToDefaults(S32 start, S32 end, TSIntegerSet& rotations,
                                      TSIntegerSet& translations, TSIntegerSet& scales,
                                      const TSIntegerSet& posMask)
{
   // Nodes no non-blend thread animates take their default pose.
   // Callback nodes start from it too: no thread animates them, and what
   // the working arrays hold for them is another pass's.
   rotations.overlap(mCallbackNodes);
   // Hands-off nodes get no default, as their matrices are written by whoever took them over.
   rotations.takeAway(mHandsOffNodes);
   // Rotation-masked nodes take the default even where a thread animates them. They also stay in
   // the set, so the threads skip them later.
   rotations.overlap(mMaskRotationNodes);
   translations.overlap(posMask);
   translations.overlap(mCallbackNodes);
   translations.takeAway(mHandsOffNodes);
   for (S32 i = start; i < end; ++i)
   {
      if (pending(rotations, i))
      {
         mShape->defaultRotations[i].decode(gWork.rotations[U32(i)]);
         // No owner: this tells fadingThread that the value came from the default pose.
         gWork.rotationThreads[U32(i)] = nullptr;
      }
      if (pending(translations, i))
      {
         gWork.translations[U32(i)] = mShape->defaultTranslations[i];
         gWork.translationThreads[U32(i)] = nullptr;
      }
   }
   // From here the sets hold the nodes whose value is decided.
   rotations.overlap(mHandsOffNodes);
   rotations.overlap(mCallbackNodes);
   // Position-masked nodes were given all three default axes above and are now opened again, so
   // that threads can fill the axes left free.
   translations.takeAway(posMask);
   translations.overlap(mHandsOffNodes);
   translations.overlap(mCallbackNodes);
   // With no scaling thread the scale arrays are neither reset nor read.
   if (!mScaleCurrentlyAnimated)
      return;
   scales.overlap(mCallbackNodes);
   scales.takeAway(mHandsOffNodes);
   for (S32 i = start; i < end; ++i)
      if (pending(scales, i))
      {
         // All three kinds are reset, so the shape's own kind need not be looked up here.
         gWork.uniformScales[U32(i)] = 1.0f;
         gWork.alignedScales[U32(i)].set(1.0f, 1.0f, 1.0f);
         gWork.arbitraryScales[U32(i)].identity();
         gWork.scaleThreads[U32(i)] = nullptr;
      }
   scales.overlap(mHandsOffNodes);
   scales.overlap(mCallbackNodes);
}

void TSShapeInstance::applyThreadRotations(const TSThread* thread, S32 start, S32 end,
                                           TSIntegerSet& done)
{
   const U32 stop = setStop(end);
   const TSShape::Sequence& seq = thread->getSequence();
   const S32 n = seq.numKeyframes;
   // Each animated node has a run of n keys, in the order of the set's members. With 5 keyframes,
   // the third member's keyframe 3 lies 2 * 5 + 3 = 13 past the base.
   const Quat16* keys = mShape->nodeRotations.address() + seq.baseRotation;
   S32 j = 0;
   // j counts every member from the start of the set. It moves on even for nodes skipped below, as
   // their keys still take up room.
   for (U32 i = seq.rotationMatters.start(); i < stop; i = seq.rotationMatters.next(i), ++j)
   {
      // Threads come in by descending priority, so a node already done belongs to a stronger one.
      if (S32(i) < start || done.test(i))
         continue;
      const Quat16* key = keys + j * n;
      blendRotations(key[thread->getKeyframe1()].decode(), key[thread->getKeyframe2()].decode(),
                     thread->getKeyPos(), gWork.rotations[i]);
      done.set(i);
      gWork.rotationThreads[i] = thread;
   }
}

void TSShapeInstance::applyThreadTranslations(const TSThread* thread, S32 start, S32 end,
                                              TSIntegerSet& done, const TSIntegerSet& posMask)
{
   const U32 stop = setStop(end);
   const TSShape::Sequence& seq = thread->getSequence();
   const S32 n = seq.numKeyframes;
   const Point3F* keys = mShape->nodeTranslations.address() + seq.baseTranslation;
   S32 j = 0;
   for (U32 i = seq.translationMatters.start(); i < stop; i = seq.translationMatters.next(i), ++j)
   {
      if (S32(i) < start || done.test(i))
         continue;
      const Point3F* key = keys + j * n;
      const Point3F value =
          lerp(key[thread->getKeyframe1()], key[thread->getKeyframe2()], thread->getKeyPos());
      Point3F& current = gWork.translations[i];
      // A masked axis keeps the default written by clearToDefaults: with X masked, default (1, 2,
      // 3) and key (5, 6, 7) give (1, 6, 7). The thread is not noted as owner, so fadingThread has
      // to search for it.
      if (posMask.test(i))
      {
         if (!mMaskPosXNodes.test(i))
            current.x = value.x;
         if (!mMaskPosYNodes.test(i))
            current.y = value.y;
         if (!mMaskPosZNodes.test(i))
            current.z = value.z;
      }
      else
      {
         current = value;
         gWork.translationThreads[i] = thread;
      }
      // Masked nodes are closed too, or a weaker thread would overwrite the free axes.
      done.set(i);
   }
}

void TSShapeInstance::applyThreadScales(const TSThread* thread, S32 start, S32 end,
                                        TSIntegerSet& done)
{
   const U32 stop = setStop(end);
   const TSShape::Sequence& seq = thread->getSequence();
   const S32 n = seq.numKeyframes;
   const ScaleKind kind = shapeScaleKind(mShape->flags);
   S32 j = 0;
   for (U32 i = seq.scaleMatters.start(); i < stop; i = seq.scaleMatters.next(i), ++j)
   {
      if (S32(i) < start || done.test(i))
         continue;
      // The same layout as for rotations, but in the array that belongs to the sequence's scale
      // kind, which readScale selects.
      const S32 base = seq.baseScale + j * n;
      const KeyedScale s = readScale(*mShape, seq, base + thread->getKeyframe1(),
                                     base + thread->getKeyframe2(), thread->getKeyPos());
      if (kind == ScaleKind::Uniform)
         gWork.uniformScales[i] = s.uniform;
      else if (kind == ScaleKind::Aligned)
         gWork.alignedScales[i] = s.factors;
      else
      {
         gWork.arbitraryScales[i].scale = s.factors;
         // readScale fills the rotation for Arbitrary sequences only, so the others take a default
         // one.
         gWork.arbitraryScales[i].rotate = s.kind == ScaleKind::Arbitrary ? s.rotation : QuatF();
      }
      gWork.scaleThreads[i] = thread;
      done.set(i);
   }
}

namespace
{
// The thread a node of a transition set fades with: its owner when that is
// in transition, else the first transition thread that animated or animates it.
const TSThread* fadingThread(const TSThread* owner, const Vector<TSThread*>& transitions, U32 node,
                             const TSIntegerSet TSShape::Sequence::*matters,
                             const TSIntegerSet& (*oldSet)(const TSThread*))
{
   // A node's owner can be null or not fading although the node is in the transition set, for
   // instance when only the old sequence moved it. The search below then finds the fade that
   // covers it.
   if (owner && owner->isInTransition())
      return owner;
   for (const TSThread* thread : transitions)
      if (oldSet(thread).test(node) || (thread->getSequence().*matters).test(node))
         return thread;
   return nullptr;
}
} // namespace

void TSShapeInstance::handleTransitionNodes(S32 start, S32 end)
{
   const U32 stop = setStop(end);
   const auto oldRotations = [](const TSThread* t) -> const TSIntegerSet&
   { return t->mTransition.oldRotationNodes; };
   const auto oldTranslations = [](const TSThread* t) -> const TSIntegerSet&
   { return t->mTransition.oldTranslationNodes; };
   const auto oldScales = [](const TSThread* t) -> const TSIntegerSet&
   { return t->mTransition.oldScaleNodes; };
   // The reference arrays were sized together, so this one size also bounds translations and
   // scales. Nodes past it have no captured pose to fade from.
   const U32 refs = mNodeReferenceRotations.size();
   // next() looks past its argument, so start - 1 makes start itself the first candidate. For
   // start 0 the value wraps round to the largest U32, which next() must take as just before 0.
   for (U32 i = mTransitionRotationNodes.next(U32(start - 1)); i < stop && i < refs;
        i = mTransitionRotationNodes.next(i))
   {
      const TSThread* thread = fadingThread(gWork.rotationThreads[i], mTransitionThreads, i,
                                            &TSShape::Sequence::rotationMatters, oldRotations);
      // At position 0.25 the result is still three quarters the reference pose. It is written back
      // to the working arrays, so a later capture picks up the faded pose and an interrupted fade
      // does not jump.
      if (thread)
         blendRotations(mNodeReferenceRotations[i].decode(), gWork.rotations[i],
                        thread->mTransition.pos, gWork.rotations[i]);
   }
   for (U32 i = mTransitionTranslationNodes.next(U32(start - 1)); i < stop && i < refs;
        i = mTransitionTranslationNodes.next(i))
   {
      const TSThread* thread =
          fadingThread(gWork.translationThreads[i], mTransitionThreads, i,
                       &TSShape::Sequence::translationMatters, oldTranslations);
      if (thread)
         gWork.translations[i] =
             lerp(mNodeReferenceTranslations[i], gWork.translations[i], thread->mTransition.pos);
   }
   if (!mScaleCurrentlyAnimated)
      return;
   const ScaleKind kind = shapeScaleKind(mShape->flags);
   for (U32 i = mTransitionScaleNodes.next(U32(start - 1)); i < stop && i < refs;
        i = mTransitionScaleNodes.next(i))
   {
      const TSThread* thread = fadingThread(gWork.scaleThreads[i], mTransitionThreads, i,
                                            &TSShape::Sequence::scaleMatters, oldScales);
      if (!thread)
         continue;
      const F32 p = thread->mTransition.pos;
      if (kind == ScaleKind::Uniform)
         gWork.uniformScales[i] = lerp(mNodeReferenceUniformScales[i], gWork.uniformScales[i], p);
      else if (kind == ScaleKind::Aligned)
         gWork.alignedScales[i] = lerp(mNodeReferenceScaleFactors[i], gWork.alignedScales[i], p);
      else
      {
         TSArbitraryScale& s = gWork.arbitraryScales[i];
         // Factors and scale axes are blended separately, each from its own reference array.
         s.scale = lerp(mNodeReferenceScaleFactors[i], s.scale, p);
         blendRotations(mNodeReferenceArbitraryScaleRots[i].decode(), s.rotate, p, s.rotate);
      }
   }
}

void TSShapeInstance::handleBlendSequence(const TSThread* thread, S32 start, S32 end)
{
   const U32 stop = setStop(end);
   const TSShape::Sequence& seq = thread->getSequence();
   const S32 n = seq.numKeyframes;
   const S32 k1 = thread->getKeyframe1(), k2 = thread->getKeyframe2();
   const F32 kp = thread->getKeyPos();
   // One walk over the nodes touched in any channel, so that each node gets a single combined
   // matrix.
   TSIntegerSet all = seq.translationMatters;
   all.overlap(seq.rotationMatters);
   all.overlap(seq.scaleMatters);
   // Each channel's keys are packed for its own members, hence three counters. With rotations for
   // nodes 2 and 5 and translations for 5 only, node 5 has jr 1 and jt 0.
   S32 jr = 0, jt = 0, js = 0;
   for (U32 i = all.start(); i < stop; i = all.next(i))
   {
      const bool rot = seq.rotationMatters.test(i);
      const bool trans = seq.translationMatters.test(i);
      const bool scale = seq.scaleMatters.test(i);
      // A skipped node still passes the counters at the bottom of the loop; leaving the loop body
      // early would shift the keys of all nodes after it.
      if (S32(i) >= start && !mDisableBlendNodes.test(i))
      {
         MatrixF blend;
         if (rot)
         {
            const Quat16* key = mShape->nodeRotations.address() + seq.baseRotation + jr * n;
            QuatF q;
            blendRotations(key[k1].decode(), key[k2].decode(), kp, q).toMatrix(blend);
         }
         if (trans)
         {
            const Point3F* key = mShape->nodeTranslations.address() + seq.baseTranslation + jt * n;
            // Set after the rotation has filled the matrix. The scale below multiplies from the
            // right and so leaves the position as it is.
            blend.setPosition(lerp(key[k1], key[k2], kp));
         }
         if (scale)
         {
            const S32 base = seq.baseScale + js * n;
            applyKeyedScale(blend, readScale(*mShape, seq, base + k1, base + k2, kp));
         }
         // Multiplied from the right, the blend is an offset within the node's own local pose and
         // adds to blends applied before it.
         mNodeTransforms[i].mul(blend);
      }
      jr += rot;
      jt += trans;
      js += scale;
   }
}

void TSShapeInstance::animateNodes(S32 ss)
{
   const S32 numNodes = mShape->nodes.size();
   if (numNodes == 0)
      return;
   const S32 start = mShape->subShapeFirstNode[ss];
   const S32 end = start + mShape->subShapeNumNodes[ss];
   const U32 stop = setStop(end);
   gWork.grow(U32(numNodes));

   // These sets change their meaning on the way: here they gather nodes that no non-blend thread
   // animates, and after clearToDefaults they hold the nodes already decided.
   TSIntegerSet rotations, translations, scales;
   rotations.setAll(U32(numNodes));
   translations.setAll(U32(numNodes));
   scales.setAll(U32(numNodes));
   // With no blend thread this stays at the list's size, and the blend loop below does not run.
   U32 firstBlend = mThreadList.size();
   for (U32 t = 0; t < mThreadList.size(); ++t)
   {
      const TSShape::Sequence& seq = mThreadList[t]->getSequence();
      // Stopping here relies on sortThreads having put blend threads last. Nodes that only they
      // move stay in the sets and get the default pose, which the blend then offsets.
      if (seq.flags & TSShape::Sequence::Blend)
      {
         firstBlend = t;
         break;
      }
      rotations.takeAway(seq.rotationMatters);
      translations.takeAway(seq.translationMatters);
      scales.takeAway(seq.scaleMatters);
   }
   // A node with any axis masked; applyThreadTranslations sorts out which one.
   TSIntegerSet posMask = mMaskPosXNodes;
   posMask.overlap(mMaskPosYNodes);
   posMask.overlap(mMaskPosZNodes);
   clearToDefaults(start, end, rotations, translations, scales, posMask);

   for (U32 t = 0; t < firstBlend; ++t)
   {
      const TSThread* thread = mThreadList[t];
      applyThreadRotations(thread, start, end, rotations);
      applyThreadTranslations(thread, start, end, translations, posMask);
      if (mScaleCurrentlyAnimated)
         applyThreadScales(thread, start, end, scales);
   }
   // Fades work on separate rotations, translations and scales, so they must come before these are
   // composed into matrices.
   if (!mTransitionThreads.empty())
      handleTransitionNodes(start, end);
   composeLocalTransforms(start, end);
   // Callbacks get the node's local matrix, before its parent is applied, so what they change also
   // carries its children along.
   if (mNodeCallback)
      for (U32 i = mCallbackNodes.next(U32(start - 1)); i < stop; i = mCallbackNodes.next(i))
         mNodeCallback(this, mNodeTransforms[i], S32(i), mNodeCallbackData);
   for (U32 t = firstBlend; t < mThreadList.size(); ++t)
      if (!mThreadList[t]->getBlendDisabled())
         handleBlendSequence(mThreadList[t], start, end);
   // Ascending order makes a parent final before its children read it, which requires parents to
   // have lower indices. Hands-off nodes are multiplied too, so their owner must write a fresh
   // local matrix before each pass.
   for (S32 i = start; i < end; ++i)
   {
      const S32 parent = mShape->nodes[i].parentIndex;
      // The local matrix is copied because it is both an operand and the target.
      if (parent >= 0)
         mNodeTransforms[U32(i)].mul(mNodeTransforms[U32(parent)],
                                     MatrixF(mNodeTransforms[U32(i)]));
   }
}

void TSShapeInstance::composeLocalTransforms(S32 start, S32 end)
{
   const ScaleKind kind = shapeScaleKind(mShape->flags);
   for (S32 i = start; i < end; ++i)
   {
      // The index test keeps nodes beyond the set's 192 bits away from test().
      if (S32(i) < S32(TSIntegerSet::MaxBits) && mHandsOffNodes.test(U32(i)))
         continue;
      MatrixF& mat = mNodeTransforms[U32(i)];
      gWork.rotations[U32(i)].toMatrix(mat);
      // The position goes in after toMatrix has filled the matrix, and before the scale, which
      // does not move it.
      mat.setPosition(gWork.translations[U32(i)]);
      if (!mScaleCurrentlyAnimated)
         continue;
      if (kind == ScaleKind::Uniform)
      {
         const F32 s = gWork.uniformScales[U32(i)];
         tsApplyScale(mat, Point3F(s, s, s));
      }
      else if (kind == ScaleKind::Aligned)
         tsApplyScale(mat, gWork.alignedScales[U32(i)]);
      else
         tsApplyScale(mat, gWork.arbitraryScales[U32(i)]);
   }
}

// ---- Objects, decals and IFL materials ------------------------------------------

namespace
{
// Objects no thread animates through the given matters set.
TSIntegerSet unanimated(const Vector<TSThread*>& threads, S32 count,
                        const TSIntegerSet TSShape::Sequence::*matters)
{
   // Blend threads count here as well: objects have no blending, and any thread that names an
   // object decides its state.
   TSIntegerSet set;
   set.setAll(U32(count));
   for (const TSThread* thread : threads)
      set.takeAway(thread->getSequence().*matters);
   return set;
}

TSIntegerSet objectStateMembers(const TSShape::Sequence& seq)
{
   // An object in any of the three sets has one run of full states in the shape, so positions must
   // be counted over the union.
   TSIntegerSet all = seq.frameMatters;
   all.overlap(seq.matFrameMatters);
   all.overlap(seq.visMatters);
   return all;
}
} // namespace

template <class Set>
void TSShapeInstance::animateObjectStates(S32 ss, const TSIntegerSet TSShape::Sequence::*matters,
                                          Set set)
{
   // The instance may have no mesh objects although the shape lists some.
   if (mMeshObjects.empty())
      return;
   const S32 first = mShape->subShapeFirstObject[ss];
   const S32 end = first + mShape->subShapeNumObjects[ss];
   const U32 stop = setStop(end);
   // Starts as the objects that take the default state and then serves as the set of decided ones.
   TSIntegerSet done = unanimated(mThreadList, mShape->objects.size(), matters);
   for (S32 i = first; i < end; ++i)
      if (pending(done, i))
         set(mMeshObjects[U32(i)], mShape->objectStates[i], mShape->objectStates[i], 0.0f);
   // The first thread in list order that animates an object decides; its
   // j-th member of all three object-state sets has the j-th run of keys.
   for (const TSThread* thread : mThreadList)
   {
      const TSShape::Sequence& seq = thread->getSequence();
      const TSIntegerSet all = objectStateMembers(seq);
      // Counts objects of the union even if this state is not animated for them. With base 40 and
      // 4 keyframes, the second member's keys start at 44.
      S32 j = 0;
      for (U32 i = all.start(); i < stop; i = all.next(i), ++j)
      {
         if (done.test(i) || !(seq.*matters).test(i))
            continue;
         const TSShape::ObjectState* keys =
             &mShape->objectStates[seq.baseObjectState + j * seq.numKeyframes];
         set(mMeshObjects[i], keys[thread->getKeyframe1()], keys[thread->getKeyframe2()],
             thread->getKeyPos());
         // Marks the object so that threads further down the list leave it alone.
         done.set(i);
      }
   }
}

void TSShapeInstance::animateVisibility(S32 ss)
{
   animateObjectStates(ss, &TSShape::Sequence::visMatters,
                       [](MeshObjectInstance& object, const TSShape::ObjectState& a,
                          const TSShape::ObjectState& b, F32 k)
                       {
                          // Keys far apart (on and off) switch half way.
                          const F32 d = a.vis - b.vis;
                          // Keys 1 and 0 differ by a square of 1 and switch at the middle, while 1
                          // and 0.2 give 0.64 and fade: at k 0.25 the result is 0.75 + 0.05 = 0.8.
                          object.visible = d * d > 0.99f ? (k < 0.5f ? a.vis : b.vis)
                                                         : a.vis * (1.0f - k) + b.vis * k;
                       });
}

void TSShapeInstance::animateFrames(S32 ss)
{
   // A frame index cannot be mixed, so the nearer key is taken; exactly half way the second one
   // wins.
   animateObjectStates(ss, &TSShape::Sequence::frameMatters,
                       [](MeshObjectInstance& object, const TSShape::ObjectState& a,
                          const TSShape::ObjectState& b, F32 k)
                       { object.frame = (k < 0.5f ? a : b).frameIndex; });
}

void TSShapeInstance::animateMatFrames(S32 ss)
{
   animateObjectStates(ss, &TSShape::Sequence::matFrameMatters,
                       [](MeshObjectInstance& object, const TSShape::ObjectState& a,
                          const TSShape::ObjectState& b, F32 k)
                       { object.matFrame = (k < 0.5f ? a : b).matFrameIndex; });
}

namespace
{
// The state a thread's nearer keyframe gives its j-th animated member.
S32 nearerKey(const TSThread* thread, S32 j)
{
   // With 5 keyframes, member 2, a key position of 0.7 and second keyframe 4, this gives 14. The
   // caller adds the sequence's base.
   return j * thread->getSequence().numKeyframes +
          (thread->getKeyPos() < 0.5f ? thread->getKeyframe1() : thread->getKeyframe2());
}
} // namespace

void TSShapeInstance::animateDecals(S32 ss)
{
   if (mDecalObjects.empty())
      return;
   const S32 first = mShape->subShapeFirstDecal[ss];
   const S32 end = first + mShape->subShapeNumDecals[ss];
   const U32 stop = setStop(end);
   TSIntegerSet done =
       unanimated(mThreadList, mShape->decals.size(), &TSShape::Sequence::decalMatters);
   // The first decal states are the defaults, one for each decal.
   for (S32 i = first; i < end; ++i)
      if (pending(done, i))
         mDecalObjects[U32(i)].frame = mShape->decalStates[i];
   for (const TSThread* thread : mThreadList)
   {
      const TSShape::Sequence& seq = thread->getSequence();
      S32 j = 0;
      // As with node keys, j has to move on for decals that another thread has already decided.
      for (U32 i = seq.decalMatters.start(); i < stop; i = seq.decalMatters.next(i), ++j)
      {
         if (done.test(i))
            continue;
         mDecalObjects[i].frame = mShape->decalStates[seq.baseDecalState + nearerKey(thread, j)];
         done.set(i);
      }
   }
}

void TSShapeInstance::animateIfls()
{
   for (U32 m = 0; m < mIflMaterialInstances.size(); ++m)
   {
      IflMaterialInstance& instance = mIflMaterialInstances[m];
      // Frame 0 stands when no thread drives the material or it has a single frame.
      instance.frame = 0;
      const TSThread* owner = nullptr;
      // The first thread in play order that names the material drives it; weaker ones are ignored.
      for (const TSThread* thread : mThreadList)
         if (thread->getSequence().iflMatters.test(m))
         {
            owner = thread;
            break;
         }
      const S32 count = instance.iflMaterial->numFrames;
      if (!owner || count <= 1)
         continue;
      const F32* offTimes =
          &mShape->iflFrameOffTimes[U32(instance.iflMaterial->firstFrameOffTimeIndex)];
      // Frame i shows until its off time, so the last off time is the length of one cycle.
      const F32 last = offTimes[count - 1];
      const TSShape::Sequence& seq = owner->getSequence();
      F32 time = seq.duration * owner->mPos + seq.toolBegin;
      // With off times 0.5, 1.0 and 1.5, a time of 3.7 loses two cycles and becomes 0.7, which is
      // frame 1. A last off time of zero is kept away from the division.
      if (last > 0.0f && time > last)
         time -= last * std::trunc(time / last);
      // The loop tests all frames but the last, which takes whatever time is left over.
      S32 frame = count - 1;
      for (S32 i = 0; i < count - 1; ++i)
         if (time <= offTimes[i])
         {
            frame = i;
            break;
         }
      instance.frame = frame;
   }
   // IFL frames belong to the instance and not to a sub shape, so one pass settles them for all.
   lowerDirtyFlags(IflDirty);
}

// ---- Ground motion -----------------------------------------------------------

void TSShapeInstance::accumulateGroundMotion(TSThread* thread, F32 from, F32 to, MatrixF* mat)
{
   // A null mat adds to the instance's own ground transform.
   MatrixF& target = mat ? *mat : mGroundTransform;
   MatrixF start, end;
   thread->getGroundTransform(from, start);
   thread->getGroundTransform(to, end);
   start.affineInverse();
   // End times the inverse of start is the motion between the two positions alone. It is put in
   // front of what has gathered so far, so the pieces must be added in the order they were played.
   end.mul(start);
   end.mul(target);
   target = end;
}

void TSShapeInstance::getThreadGroundMotion(TSThread* thread, F32 from, F32 to, MatrixF& out)
{
   out.setIdentity();
   // During a fade the thread's ground motion is not used, and the caller gets the identity.
   if (!thread->isInTransition())
      accumulateGroundMotion(thread, from, to, &out);
}

void TSShapeInstance::computeGroundTransform()
{
   mGroundTransform.setIdentity();
   // The choice is kept from call to call until a sequence change, a new transition or the
   // thread's removal sets it to null.
   if (!mGroundThread)
      for (TSThread* thread : mThreadList)
         if (!thread->isInTransition() && thread->getSequence().numGroundFrames > 0)
         {
            mGroundThread = thread;
            break;
         }
   if (!mGroundThread)
      return;
   TSThread* thread = mGroundThread;
   TSThread::Path& path = thread->mPath;
   // Whole cycles each add the same motion; a runaway count (a huge time
   // step) must not stall the frame, so at most this many are walked.
   constexpr S32 kMaxCycles = 4096;
   // A loop count of 3 means two whole cycles between the first and last partial ones. The limit
   // has one added before the subtraction, so up to 4096 cycles get through. For a count of 0 the
   // result is -1 and is not used.
   const S32 cycles = std::min(path.loop < 0 ? -path.loop : path.loop, kMaxCycles + 1) - 1;
   if (path.loop > 0)
   {
      // Three wraps forward run from the start to 1, twice from 0 to 1, then from 0 to the end.
      accumulateGroundMotion(thread, path.start, 1.0f);
      for (S32 i = 0; i < cycles; ++i)
         accumulateGroundMotion(thread, 0.0f, 1.0f);
      accumulateGroundMotion(thread, 0.0f, path.end);
   }
   else if (path.loop < 0)
   {
      // Playing backward mirrors this: down to 0, whole cycles from 1 to 0, then from 1 down to
      // the end.
      accumulateGroundMotion(thread, path.start, 0.0f);
      for (S32 i = 0; i < cycles; ++i)
         accumulateGroundMotion(thread, 1.0f, 0.0f);
      accumulateGroundMotion(thread, 1.0f, path.end);
   }
   else
      accumulateGroundMotion(thread, path.start, path.end);
   // The path is used up, so each call yields only the motion since the last one, and a second
   // call without an advance adds none.
   path.loop = 0;
   path.start = path.end;
}
