// ShapeBase's image slots: mounting and swapping images, the state machine
// (setImageState, updateImageState), spin, energy use, state sounds,
// sequences and emitters, shell casings and the image transforms.
//
// Scripts run from here: "onMount", "onUnmount" and each state's
// stateScript on the host. Any of them may delete this shape or the image,
// or mount, swap or empty the slot. Every step that calls one holds the
// shape and the slot by an ImageSlotHold and stops when the shape is gone,
// or (where it goes on with the slot) when the slot no longer holds the
// image and state it had; mountImage and unmountImage answer false for a
// shape their scripts deleted. Each slot's image and pending image hold a
// delete notification of their datablocks (watchLink), so that a deleted
// image empties the slots holding it and drops the swaps waiting for it.
// setImageState follows transitions in a loop, at most MaxImageTransitions
// of them a call: a table that cycles through zero time-outs (a host may
// send one) stops there with a warning.
#include "game/shapeBase/shapeBase.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/simObjects/simSet.h"
#include "game/connection/gameConnection.h"
#include "game/shapeBase/shapeImageEffects.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"
#include "sim/net/netStringTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace
{
using StateData = ShapeBaseImageData::StateData;

// Retires an image's particle emitter through the deleteWhenEmpty hook, when that hook is set. A
// record counts as free once its emitter is null; its time, node and data stay behind and mean
// nothing until startImageEmitter fills them again.
void releaseEmitter(ShapeBase::MountedImage::ImageEmitter& record)
{
   if (record.emitter && EffectHooks::deleteWhenEmpty)
      EffectHooks::deleteWhenEmpty(record.emitter);
   record.emitter = nullptr;
}

// The condition transition the slot's values select, first match wins:
// loaded, ammo, target, wet, trigger. -1 when none.
S32 conditionTransition(const ShapeBase::MountedImage& image, const StateData& state)
{
   // Each pair is indexed by a bool: entry 0 is the transition for a false flag, entry 1 for a
   // true one. With loaded false and ammo true, t.loaded[0] is looked at first and t.ammo[1] only
   // if that is -1.
   const StateData::Transitions& t = state.transition;
   for (S32 next : {t.loaded[image.loaded], t.ammo[image.ammo], t.target[image.target],
                    t.wet[image.wet], t.trigger[image.triggerDown]})
      if (next != -1)
         return next;
   return -1;
}

// Guards the spin ratios against states with a zero time-out. Each caller picks the fallback that
// reads as a finished spin: applyImageSpin passes 1 so that no delay remains, updateImageState
// passes 0 so that a spin-up gives scale 1 and a spin-down scale 0.
F32 safeRatio(F32 numerator, F32 denominator, F32 otherwise)
{
   return denominator != 0.0f ? numerator / denominator : otherwise;
}
} // namespace

ShapeBase::MountedImage::MountedImage() = default;

// The record owns one reference on each of its two skin handles, taken by storeSkin, so both are
// given back here.
ShapeBase::MountedImage::~MountedImage()
{
   NetStringTable::releaseString(skinNameHandle);
   NetStringTable::releaseString(nextSkinNameHandle);
}

// --- mounting ------------------------------------------------------------------------------------

bool ShapeBase::mountImage(ShapeBaseImageData* image, U32 slot, S32 mountPoint, bool loaded,
                           U32 skinHandle)
{
   if (slot >= MaxMountedImages)
      return false;
   // -1 asks for the image's own mount point; with no image to ask, 0 is used.
   if (mountPoint == -1)
      mountPoint = image ? image->mountPoint : 0;
   MountedImage& slotRecord = mMountedImageList[slot];
   // Stored ahead of the same-image test, so mounting the image a slot already holds can still
   // move it to another mount point.
   slotRecord.mountPoint = mountPoint;
   // Asking again for the mounted image with the same skin cancels a waiting swap and leaves the
   // state machine where it is; the loaded argument is ignored. The same image with another skin
   // goes on to setImage, which changes the skin alone.
   if (slotRecord.dataBlock && slotRecord.dataBlock == image && slotRecord.skinNameHandle == skinHandle)
   {
      slotRecord.hasPending = false;
      watchLink(slotRecord.nextImage, nullptr);
      return true;
   }
   // The hold is made before setImage because that call runs scripts; afterwards no member may be
   // touched until carrierAlive has answered.
   ImageSlotHold hold(this, slot);
   setImage(slot, image, skinHandle, loaded);
   if (!hold.carrierAlive())
      return false;
   updateLightSet();
   return true;
}

// Empties the slot at once, since setImage makes only a non-null image wait for allowImageChange.
// Answers false when the slot was empty or out of range.
bool ShapeBase::unmountImage(U32 slot)
{
   bool unmounted = false;
   if (slot < MaxMountedImages && mMountedImageList[slot].dataBlock)
   {
      ImageSlotHold hold(this, slot);
      setImage(slot, nullptr, 0, true);
      if (!hold.carrierAlive())
         return false;
      unmounted = true;
   }
   updateLightSet();
   return unmounted;
}

// The carrier is in the LightSet while some image has a light.
void ShapeBase::updateLightSet()
{
   bool lit = false;
   // Walking only the slots in use lets the loop read dataBlock without a null test, as
   // linkImageDataBlock keeps the bits and the pointers in step.
   for (U32 slot = nextImageSlotInUse(0); slot < MaxMountedImages; slot = nextImageSlotInUse(slot + 1))
      if (mMountedImageList[slot].dataBlock->lightType != ShapeBaseImageData::NoLight)
         lit = true;
   auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
   // The set is touched only when the answer changes, so the shape is added once however many of
   // its images are lit. Before registration mInLightSet is left alone, and a later call can still
   // add the shape.
   if (!lights || lit == mInLightSet || !isProperlyAdded())
      return;
   if (lit)
      lights->addObject(this);
   else
      lights->removeObject(this);
   mInLightSet = lit;
}

void ShapeBase::setImageDirty(U32 slot)
{
   // One bit per slot: slot 3 sets the value 8. The slot must be below 32, which callers check
   // first.
   mImageDirtyBits |= 1u << slot;
   markDirty(ImageMask);
}

namespace
{
// Stores a skin handle in place, keeping one reference of it.
void storeSkin(U32& stored, U32 handle)
{
   if (stored == handle)
      return;
   if (handle)
      NetStringTable::retainString(handle);
   NetStringTable::releaseString(stored);
   stored = handle;
}
} // namespace

// Does the work of every mount, swap and unmount. It takes one of three ways: the same image only
// changes skin, a host slot whose state forbids a change records the swap as pending, and anything
// else clears the slot and builds it anew from state 0.
void ShapeBase::setImage(U32 slot, ShapeBaseImageData* image, U32 skinHandle, bool loaded, bool ammo,
                         bool triggerDown, bool target)
{
   if (slot >= MaxMountedImages)
      return;
   ImageSlotHold hold(this, slot);
   // This pointer goes null if a script deletes the incoming image, which the raw argument could
   // not show.
   SimObjectPtr<ShapeBaseImageData> incoming(image);
   MountedImage& slotRecord = mMountedImageList[slot];

   // Also met when an empty slot is set to null. Naming the current image withdraws a waiting
   // swap, and the state, its time-out and its threads carry on undisturbed.
   if (slotRecord.dataBlock == image)
   {
      slotRecord.hasPending = false;
      watchLink(slotRecord.nextImage, nullptr);
      if (slotRecord.skinNameHandle != skinHandle)
      {
         storeSkin(slotRecord.skinNameHandle, skinHandle);
         if (!isGhost())
            setImageDirty(slot);
         else if (slotRecord.shapeInstance)
            slotRecord.shapeInstance->reSkin(skinHandle);
      }
      return;
   }
   // The swap waits here until setImageState enters a state with allowImageChange. A second
   // request replaces the first, so only the latest is kept. Ghosts and unmounts skip the wait.
   if (!isGhost() && image && slotRecord.dataBlock && slotRecord.state &&
       !slotRecord.state->allowImageChange)
   {
      slotRecord.hasPending = true;
      watchLink(slotRecord.nextImage, image);
      storeSkin(slotRecord.nextSkinNameHandle, skinHandle);
      slotRecord.nextLoaded = loaded;
      return;
   }

   // Marked before "onUnmount" runs, as the shape may no longer exist afterwards.
   setImageDirty(slot);
   if (!isGhost() && slotRecord.dataBlock)
   {
      // The script may delete this shape or the image coming in; whatever
      // it put in the slot is replaced.
      hold.runScript("onUnmount");
      if (!hold.carrierAlive())
         return;
   }
   // Runs even when the slot looks empty, because the script just called may have mounted
   // something in it.
   resetImageSlot(slot);
   // A null incoming with a non-null image means the script deleted that image; the slot then
   // stays empty.
   if (!image || !incoming)
      return;

   linkImageDataBlock(slot, image);
   // Gives the slot a valid state before setImageState runs. That call passes force, since
   // otherwise state 0 would count as re-entered and its sound, sequence and transitions would be
   // skipped.
   slotRecord.state = &image->state[0];
   // The hold still remembers the slot's former image, so it is marked again for holdsImage to
   // test the new one.
   hold.mark();
   storeSkin(slotRecord.skinNameHandle, skinHandle);
   if (image->shape)
   {
      slotRecord.shapeInstance = std::make_unique<TSShapeInstance>(image->shape, isGhost());
      if (isGhost())
      {
         // The ghost's instance gets a material list of its own before reSkin, so that a skin is
         // not applied to a list shared with other instances of the shape.
         slotRecord.shapeInstance->cloneMaterialList();
         if (skinHandle)
            slotRecord.shapeInstance->reSkin(skinHandle);
      }
   }
   // The flags must be in place before setImageState, which reads them to choose the first
   // transition: an image mounted without ammo may pass straight through state 0 to its no-ammo
   // state.
   slotRecord.loaded = loaded;
   slotRecord.target = target;
   slotRecord.ammo = ammo;
   slotRecord.triggerDown = triggerDown;
   TSShapeInstance* instance = slotRecord.shapeInstance.get();
   if (isGhost() && instance)
   {
      // Adds one thread when it is wanted. The thread pointers are null after resetImageSlot, so
      // an unwanted or failed one stays null, and later code tests for that.
      auto addThread = [&](TSThread*& thread, S32 sequence, F32 scale, bool wanted)
      {
         if (!wanted || !(thread = instance->addThread()))
            return;
         if (sequence != -1)
            instance->setSequence(thread, U32(sequence), 0.0f);
         instance->setTimeScale(thread, scale);
      };
      // The state and flash threads start stopped and without a sequence; enterImageStateAnimation
      // gives them one for each state. The ambient and spin threads keep a single sequence for as
      // long as the image is mounted.
      addThread(slotRecord.animThread, -1, 0.0f, image->isAnimated);
      addThread(slotRecord.flashThread, -1, 0.0f, image->hasFlash);
      addThread(slotRecord.ambientThread, image->ambientSequence, 1.0f, image->ambientSequence != -1);
      addThread(slotRecord.spinThread, image->spinSequence, 1.0f, image->spinSequence != -1);
   }
   // Its scripts may delete this shape or the image, or leave the slot to
   // another image: "onMount" is for an image still in place.
   setImageState(slot, 0, true);
   if (!hold.carrierAlive())
      return;
   // resetImageSlot computed the mass with the slot empty, so it is computed again with whatever
   // the slot now holds.
   updateMass();
   if (!isGhost() && hold.holdsImage())
      scriptCallback(slot, "onMount");
}

// Sets the slot's datablock, its delete notification and its in-use bit together. Loops over
// nextImageSlotInUse read dataBlock untested, so a bit left set for an empty slot would crash
// them.
void ShapeBase::linkImageDataBlock(U32 slot, ShapeBaseImageData* image)
{
   watchLink(mMountedImageList[slot].dataBlock, image);
   if (image)
      mImageSlotsInUse |= 1u << slot;
   else
      mImageSlotsInUse &= ~(1u << slot);
}

// Gives the first used slot at or after the one passed, or MaxMountedImages when there is none.
// With slots 1 and 4 in use, asking from 2 shifts 10010 to 100 in binary, counts two zeros and
// answers 4.
U32 ShapeBase::nextImageSlotInUse(U32 slot) const
{
   static_assert(MaxMountedImages == 32, "mImageSlotsInUse holds one bit per slot");
   // The range test also keeps the shift below 32, the width of the word, where C++ leaves the
   // result undefined. Loops do reach that case by asking for slot 31 + 1.
   const U32 rest = slot < MaxMountedImages ? mImageSlotsInUse >> slot : 0;
   return rest ? slot + U32(std::countr_zero(rest)) : MaxMountedImages;
}

// Frees what the slot's image was using and returns the slot to empty, without running scripts.
// mountPoint is kept on purpose: mountImage writes it before setImage calls this.
void ShapeBase::resetImageSlot(U32 slot)
{
   MountedImage& image = mMountedImageList[slot];
   image.shapeInstance.reset();
   // The threads came from the instance just destroyed, so the pointers are dropped with it.
   image.ambientThread = image.animThread = image.flashThread = image.spinThread = nullptr;
   if (image.animSound)
   {
      alxStop(image.animSound);
      image.animSound = 0;
   }
   image.animLoopingSound = false;
   for (MountedImage::ImageEmitter& record : image.emitter)
      releaseEmitter(record);
   linkImageDataBlock(slot, nullptr);
   image.state = nullptr;
   image.hasPending = false;
   watchLink(image.nextImage, nullptr);
   storeSkin(image.skinNameHandle, 0);
   storeSkin(image.nextSkinNameHandle, 0);
   image.delayTime = 0.0f;
   image.ammo = image.triggerDown = image.loaded = false;
   image.lightStart = 0;
   updateMass();
}

// Each field holding the image has one notification, and this call answers
// one of them: it empties the first such field (the next call the next).
// The image is on its way out: its scripts do not run.
void ShapeBase::forgetDeletedImage(SimObject* object)
{
   for (U32 slot = 0; slot < MaxMountedImages; ++slot)
   {
      MountedImage& image = mMountedImageList[slot];
      if (image.nextImage == object)
      {
         // Assigned directly instead of through watchLink, because the notification being answered
         // is the one this field held.
         image.nextImage = nullptr;
         image.hasPending = false;
         storeSkin(image.nextSkinNameHandle, 0);
         return;
      }
      if (image.dataBlock == object)
      {
         // nextImage was tested first, so any pending image that resetImageSlot drops below is a
         // different one, with its own notification still to remove. The bit is cleared here along
         // with the pointer, so that the mass is not summed over a null datablock.
         image.dataBlock = nullptr;
         mImageSlotsInUse &= ~(1u << slot);
         resetImageSlot(slot);
         if (!isGhost())
            setImageDirty(slot);
         updateLightSet();
         return;
      }
   }
}

// The slot is used as an array index without a check, so it must be below MaxMountedImages;
// callers test it before making a hold.
ShapeBase::ImageSlotHold::ImageSlotHold(ShapeBase* carrier, U32 slot) : mCarrier(carrier), mSlot(slot)
{
   mark();
}

// Records what the slot holds now, as the measure for holdsImage and inMarkedState. It must be
// called again after each deliberate change of image or state, or the code's own change would look
// like a script's.
void ShapeBase::ImageSlotHold::mark()
{
   const MountedImage* image = mCarrier ? &mCarrier->mMountedImageList[mSlot] : nullptr;
   mImage = image ? image->dataBlock : nullptr;
   mState = image ? image->state : nullptr;
}

bool ShapeBase::ImageSlotHold::holdsImage() const
{
   // An empty slot at the time of the mark never counts as held, even if it is still empty.
   return mCarrier && mImage && mCarrier->mMountedImageList[mSlot].dataBlock == mImage;
}

bool ShapeBase::ImageSlotHold::inMarkedState() const
{
   return holdsImage() && mCarrier->mMountedImageList[mSlot].state == mState;
}

// Marks, calls the script, then tells whether the slot still has the same image in the same state.
// On false, references into the slot's image or state must not be used again.
bool ShapeBase::ImageSlotHold::runScript(const char* function)
{
   mark();
   if (mCarrier)
      mCarrier->scriptCallback(mSlot, function);
   return inMarkedState();
}

void ShapeBase::scriptCallback(U32 slot, const char* function)
{
   MountedImage& image = mMountedImageList[slot];
   // A null or empty name is a state without a script and costs nothing.
   if (!image.dataBlock || !function || !*function)
      return;
   char slotText[16];
   std::snprintf(slotText, sizeof(slotText), "%d", S32(slot));
   // The call goes to the image's datablock with the shape's id and the slot number as text; 3
   // counts the function name and these two. Nothing is read after it, since the shape may be
   // gone.
   Con::executefObject(image.dataBlock, 3, function, getIdString(), slotText);
}

// --- the state machine ---------------------------------------------------------------------------

void ShapeBase::setImageState(U32 slot, U32 newState, bool force)
{
   if (slot >= MaxMountedImages)
      return;
   ImageSlotHold hold(this, slot);
   MountedImage& image = mMountedImageList[slot];
   for (U32 transitions = 0;; ++transitions)
   {
      // Read anew on each pass. A transition index of -1 turns into a huge unsigned number and is
      // stopped by the range test below.
      ShapeBaseImageData* data = image.dataBlock;
      if (!data || newState >= U32(ShapeBaseImageData::MaxStates))
         return;
      if (transitions > MaxImageTransitions)
      {
         Con::warnf("ShapeBaseImageData(%s): more than %u state transitions in one step, stopped "
                    "in state \"%s\"",
                    data->getName() ? data->getName() : "", MaxImageTransitions,
                    image.state && image.state->name ? image.state->name : "");
         return;
      }
      const StateData& state = data->state[newState];
      const bool isFireState = S32(newState) == data->fireState;
      // A ghost does not start firing from its own reading of the conditions; it needs a forced
      // call, or must already be in the fire state.
      if (isGhost() && !force && isFireState && image.state != &state)
         return;
      // Ahead of the re-entry test, so a state that leads back to itself ejects a casing each time
      // round.
      if (isGhost() && state.ejectShell)
         ejectShellCasing(slot);
      // Poses the host's shape before the fire state's script runs, so that mount and muzzle
      // transforms asked for there match the current animation.
      if (!isGhost() && isFireState && mShapeInstance)
         mShapeInstance->animate();

      // Re-entering the current state only restarts its time-out, runs its script and picks a new
      // flash pose; sound, emitter, recoil and fire count are left out. It returns even for a zero
      // time-out, so a state leading to itself goes round once per update and not in this loop.
      if (!force && image.state == &state)
      {
         image.delayTime = state.timeoutValue;
         if (!isGhost() && state.script && !hold.runScript(state.script))
            return;
         if (state.sequence != -1 && state.flashSequence && image.animThread)
         {
            TSShapeInstance* instance = image.shapeInstance.get();
            instance->setPos(image.animThread, gRandomGenerator.randF(0.0f, 1.0f));
            instance->setTimeScale(image.animThread, 0.0f);
            if (image.flashThread)
               instance->setPos(image.flashThread, 0.0f);
         }
         return;
      }

      // Both values are about to be overwritten, and applyImageSpin needs them to carry a
      // half-finished spin over.
      const StateData* lastState = image.state;
      const F32 lastDelay = image.delayTime;
      // Stored before the pending swap is tried: setImage looks at the current state's
      // allowImageChange and would otherwise put the swap off again.
      image.state = &state;
      hold.mark();
      // Only a looping sound ends with its state; a one-shot, such as a firing sound, is left to
      // finish in the next one.
      if (image.animSound && image.animLoopingSound)
      {
         alxStop(image.animSound);
         image.animSound = 0;
      }
      if (image.hasPending && state.allowImageChange)
      {
         // setImage clears the slot, which releases the pending skin handle. The extra reference
         // keeps the handle valid through that call, and a local copy is released since the shape
         // itself may be gone by then.
         const U32 skin = image.nextSkinNameHandle;
         if (skin)
            NetStringTable::retainString(skin);
         setImage(slot, image.nextImage, skin, image.nextLoaded);
         NetStringTable::releaseString(skin);
         return;
      }
      if (TSShapeInstance* instance = image.shapeInstance.get())
      {
         // Only cyclic sequences are rewound and stopped; a one-shot keeps its last pose until the
         // new state sets a sequence. The index is tested first because the thread may not have
         // one yet.
         if (image.animThread && image.animThread->getSequenceIndex() >= 0 &&
             (image.animThread->getSequence().flags & TSShape::Sequence::Cyclic))
         {
            instance->setPos(image.animThread, 0.0f);
            instance->setTimeScale(image.animThread, 0.0f);
         }
         if (image.flashThread)
         {
            instance->setPos(image.flashThread, 0.0f);
            instance->setTimeScale(image.flashThread, 0.0f);
         }
      }
      // A condition that already holds moves on before the entry effects, even in a state with
      // waitForTimeout. The state passed through plays no sound, runs no script and does not
      // change the loaded flag.
      const S32 immediate = conditionTransition(image, state);
      if (immediate != -1)
      {
         newState = U32(immediate);
         // Only the state asked for is forced; those reached from it follow the normal rules,
         // including the ghost's fire state rule.
         force = false;
         continue;
      }
      // The recoil hook may run a script too.
      if (!followImageTransition(slot, state) || !hold.inMarkedState())
         return;
      // Comes after the delay is set and before it is tested, as reversing a spin shortens it.
      applyImageSpin(image, state, lastState ? lastState->spin : StateData::NoSpinAction, lastDelay);
      if (!isGhost() && state.script && !hold.runScript(state.script))
         return;
      // Entered: a zero time-out leads on at once.
      if (image.delayTime > 0.0f || state.transition.timeout == -1)
         return;
      newState = U32(state.transition.timeout);
      force = false;
   }
}

// Step 11 to 14 of entering a state: delay, loaded flag, fire count, recoil,
// sound, sequence and emitter. False when the slot changed under it.
bool ShapeBase::followImageTransition(U32 slot, const StateData& state)
{
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   image.delayTime = state.timeoutValue;
   // Any other value leaves the flag as it was.
   if (state.loaded == StateData::Loaded)
      image.loaded = true;
   else if (state.loaded == StateData::NotLoaded)
      image.loaded = false;
   // The state's offset in the datablock's table is its index. The count runs from 0 to 7 and
   // wraps, 7 going to 0, so shots are told apart by a change in the count and not by its size.
   if (!isGhost() && S32(&state - data->state) == data->fireState)
   {
      setImageDirty(slot);
      image.fireCount = (image.fireCount + 1) & 7;
   }
   if (state.recoil != StateData::NoRecoil)
      onImageRecoil(slot, state.recoil);
   if (isGhost() && state.sound)
   {
      MatrixF transform = getRenderTransform();
      image.animSound = alxPlayProfile(state.sound, &transform);
      const AudioDescription* description = state.sound->mDescriptionObject;
      // Remembered so that setImageState knows whether to stop the sound on leaving.
      image.animLoopingSound = description && description->getDescription()->mIsLooping;
   }
   enterImageStateAnimation(image, state);
   if (isGhost() && state.emitter)
      startImageEmitter(image, state);
   return true;
}

void ShapeBase::enterImageStateAnimation(MountedImage& image, const StateData& state)
{
   TSShapeInstance* instance = image.shapeInstance.get();
   if (!instance || !image.animThread || state.sequence == -1)
      return;
   // A reversed state starts at the end, position 1, and gets a negative time scale below. The
   // sequence is set before its duration is read.
   instance->setSequence(image.animThread, U32(state.sequence), state.direction ? 0.0f : 1.0f);
   const F32 duration = instance->getThreadDuration(image.animThread);
   // Fits the sequence into the time-out: a 2 second sequence in a 0.5 second state plays at scale
   // 4. Without scaleAnimation, or with a zero time-out, it plays at normal speed.
   const F32 scale = state.scaleAnimation && state.timeoutValue != 0.0f
                        ? duration / state.timeoutValue
                        : 1.0f;
   if (state.flashSequence && image.flashThread)
   {
      // For a muzzle flash the state's sequence is frozen at a random point, so shots look
      // different, while the flash thread plays the visibility sequence from its start.
      instance->setPos(image.animThread, gRandomGenerator.randF(0.0f, 1.0f));
      instance->setTimeScale(image.animThread, 0.0f);
      instance->setSequence(image.flashThread, U32(state.sequenceVis), 0.0f);
      instance->setTimeScale(image.flashThread, scale);
   }
   else
      instance->setTimeScale(image.animThread, state.direction ? scale : -scale);
}

void ShapeBase::applyImageSpin(MountedImage& image, const StateData& state, StateData::SpinState lastSpin,
                               F32 lastDelay)
{
   if (!image.spinThread)
      return;
   TSShapeInstance* instance = image.shapeInstance.get();
   switch (state.spin)
   {
   case StateData::NoSpin:
      instance->setTimeScale(image.spinThread, 0.0f);
      break;
   case StateData::SpinUp:
   case StateData::SpinDown:
      // Reversing a spin starts at the speed already reached. With both time-outs 2 and 0.5 left
      // of a spin-down, the scale was 0.25; the spin-up's delay becomes 2 * (1 - 0.25) = 1.5,
      // which updateImageState turns into 1 - 1.5 / 2 = 0.25 again.
      if ((state.spin == StateData::SpinUp && lastSpin == StateData::SpinDown) ||
          (state.spin == StateData::SpinDown && lastSpin == StateData::SpinUp))
         image.delayTime *= 1.0f - safeRatio(lastDelay, state.timeoutValue, 1.0f);
      break;
   case StateData::FullSpin:
      instance->setTimeScale(image.spinThread, 1.0f);
      break;
   // Other values leave the spin thread at the speed it had.
   default:
      break;
   }
}

// Advances the slot by some seconds: the time-out and energy first, then at most one call to
// setImageState, and the spin speed only if no transition was taken.
void ShapeBase::updateImageState(U32 slot, F32 seconds)
{
   if (slot >= MaxMountedImages)
      return;
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   if (!data || !image.state)
      return;
   const StateData& state = *image.state;
   image.delayTime -= seconds;

   if (data->usesEnergy)
   {
      // The drain is per second and stops at zero: 20 a second over 0.05 seconds takes 1 unit.
      const F32 energy = std::max(0.0f, getEnergyLevel() - state.energyDrain * seconds);
      setEnergyLevel(energy);
      if (!isGhost())
      {
         // For these images ammo means energy strictly above minEnergy. Only a change marks the
         // slot, so steady draining does not.
         const bool ammo = data->minEnergy < energy;
         if (ammo != image.ammo)
         {
            image.ammo = ammo;
            setImageDirty(slot);
         }
      }
   }

   // waitForTimeout holds back the conditions until the time-out has passed; without it they are
   // tested on every update. A condition wins over the time-out's own transition when both are
   // ready.
   if (image.delayTime <= 0.0f || !state.waitForTimeout)
   {
      S32 next = conditionTransition(image, state);
      if (next == -1 && image.delayTime <= 0.0f)
         next = state.transition.timeout;
      if (next != -1)
      {
         // Returns at once, since the scripts run by the new state may have deleted the shape or
         // replaced the image.
         setImageState(slot, U32(next));
         return;
      }
   }

   if (image.spinThread)
   {
      TSShapeInstance* instance = image.shapeInstance.get();
      F32 scale = instance->getThreadTimeScale(image.spinThread);
      // The scale follows the time left: with 0.5 of 2 seconds to go, a spin-up is at 0.75 and a
      // spin-down at 0.25. Other states write back the scale they read.
      if (state.spin == StateData::SpinUp)
         scale = 1.0f - safeRatio(image.delayTime, state.timeoutValue, 0.0f);
      else if (state.spin == StateData::SpinDown)
         scale = safeRatio(image.delayTime, state.timeoutValue, 0.0f);
      instance->setTimeScale(image.spinThread, scale);
   }
}

// --- conditions ----------------------------------------------------------------------------------

void ShapeBase::setImageTriggerState(U32 slot, bool down)
{
   if (isGhost() || slot >= MaxMountedImages || !mMountedImageList[slot].dataBlock)
      return;
   MountedImage& image = mMountedImageList[slot];
   if (image.triggerDown == down)
      return;
   image.triggerDown = down;
   setImageDirty(slot);
   // Zero seconds tests the transitions without passing time or draining energy. Done at once, so
   // that a press released again before the next update can still be noticed.
   updateImageState(slot, 0.0f);
}

bool ShapeBase::getImageTriggerState(U32 slot) const
{
   // The trigger flag is answered on the host alone; a ghost gets false whatever its record holds.
   if (isGhost() || slot >= MaxMountedImages || !mMountedImageList[slot].dataBlock)
      return false;
   return mMountedImageList[slot].triggerDown;
}

// A mounted image's state flag: a change marks the slot for its next update.
void ShapeBase::setImageFlag(U32 slot, bool MountedImage::*flag, bool value)
{
   // An empty slot's record is not read.
   if (!isImageSlotInUse(slot))
      return;
   MountedImage& image = mMountedImageList[slot];
   if (image.*flag == value)
      return;
   image.*flag = value;
   // Unlike the trigger, a flag does not run the state machine here, so no script runs inside this
   // call; the transition is taken by a later updateImageState.
   setImageDirty(slot);
}

void ShapeBase::setImageAmmoState(U32 slot, bool ammo)
{
   // Images that run on energy ignore ammunition.
   if (slot < MaxMountedImages && mMountedImageList[slot].dataBlock &&
       mMountedImageList[slot].dataBlock->usesEnergy)
      return;
   setImageFlag(slot, &MountedImage::ammo, ammo);
}

bool ShapeBase::getImageAmmoState(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImageList[slot].dataBlock && mMountedImageList[slot].ammo;
}

void ShapeBase::setImageLoadedState(U32 slot, bool loaded)
{
   setImageFlag(slot, &MountedImage::loaded, loaded);
}

bool ShapeBase::getImageLoadedState(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImageList[slot].dataBlock && mMountedImageList[slot].loaded;
}

void ShapeBase::setImageWetState(U32 slot, bool wet)
{
   setImageFlag(slot, &MountedImage::wet, wet);
}

bool ShapeBase::isImageFiring(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImageList[slot].isFiring();
}

U32 ShapeBase::getImageFireState(U32 slot) const
{
   if (slot >= MaxMountedImages || !mMountedImageList[slot].dataBlock)
      return 0;
   const S32 fire = mMountedImageList[slot].dataBlock->fireState;
   // 0 is also the answer for an empty slot or an image without a fire state, so it does not prove
   // that state 0 fires.
   return fire < 0 ? 0 : U32(fire);
}

bool ShapeBase::isImageMounted(const ShapeBaseImageData* image) const
{
   return image && getMountSlot(image) != -1;
}

// With the same image in several slots the lowest is given. An image still waiting in a slot is
// not found.
S32 ShapeBase::getMountSlot(const ShapeBaseImageData* image) const
{
   for (U32 i = 0; image && i < MaxMountedImages; ++i)
      if (mMountedImageList[i].dataBlock == image)
         return S32(i);
   return -1;
}

ShapeBaseImageData* ShapeBase::getMountedImage(U32 slot) const
{
   return slot < MaxMountedImages ? mMountedImageList[slot].dataBlock : nullptr;
}

ShapeBaseImageData* ShapeBase::getPendingImage(U32 slot) const
{
   if (slot >= MaxMountedImages || !mMountedImageList[slot].hasPending)
      return nullptr;
   return mMountedImageList[slot].nextImage;
}

U32 ShapeBase::getImageSkinTag(U32 slot) const
{
   // No reference is added for the caller.
   return slot < MaxMountedImages && mMountedImageList[slot].dataBlock
             ? mMountedImageList[slot].skinNameHandle
             : 0;
}

// Never null: an out-of-range slot gives "Error", an empty slot or unnamed state an empty string.
const char* ShapeBase::getImageState(U32 slot) const
{
   if (slot >= MaxMountedImages)
      return "Error";
   const MountedImage& image = mMountedImageList[slot];
   return image.dataBlock && image.state && image.state->name ? image.state->name : "";
}

S32 ShapeBase::getNodeIndex(U32 slot, const char* nodeName) const
{
   if (slot >= MaxMountedImages || !mMountedImageList[slot].dataBlock || !nodeName)
      return -1;
   TSShape* shape = mMountedImageList[slot].dataBlock->getShape();
   // Looked up in two steps, name then node, as a name in the shape need not belong to a node. -1
   // makes getImageTransformAt answer with the image's base frame.
   const S32 name = shape ? shape->findName(nodeName) : -1;
   return name < 0 ? -1 : shape->findNode(name);
}

// --- mass ----------------------------------------------------------------------------------------

void ShapeBase::updateMass()
{
   ShapeBaseData* data = getShapeData();
   mMass = data ? data->mass : 1.0f;
   for (U32 slot = nextImageSlotInUse(0); slot < MaxMountedImages; slot = nextImageSlotInUse(slot + 1))
      mMass += mMountedImageList[slot].dataBlock->mass;
   mOneOverMass = mMass != 0.0f ? 1.0f / mMass : 0.0f;
}

// --- effects -------------------------------------------------------------------------------------

void ShapeBase::startImageEmitter(MountedImage& image, const StateData& state)
{
   MountedImage::ImageEmitter* chosen = nullptr;
   for (MountedImage::ImageEmitter& record : image.emitter)
   {
      if (record.emitter && record.node == state.emitterNode && record.data == state.emitter)
      {
         // Extends but never shortens: with 0.2 seconds left and 0.5 asked for it becomes 0.5,
         // while 0.8 left stays.
         record.time = std::max(record.time, state.emitterTime);
         return;
      }
   }
   for (MountedImage::ImageEmitter& record : image.emitter)
      if (!record.emitter && (!chosen || chosen->emitter))
         chosen = &record;
   if (!chosen)
      for (MountedImage::ImageEmitter& record : image.emitter)
         if (!chosen || record.time < chosen->time)
            chosen = &record;
   chosen->time = state.emitterTime;
   chosen->node = state.emitterNode;
   // Retires the emitter of a record taken over before its pointer is replaced; for a free record
   // it does nothing.
   releaseEmitter(*chosen);
   chosen->data = state.emitter;
   if (EffectHooks::createEmitter)
      chosen->emitter = EffectHooks::createEmitter(state.emitter);
}

// Moves the slot's threads, sound and emitters on by some seconds. The slot is not range-checked,
// so the caller must pass a valid one.
void ShapeBase::updateImageAnimation(U32 slot, F32 seconds)
{
   MountedImage& image = mMountedImageList[slot];
   if (!image.dataBlock)
      return;
   if (TSShapeInstance* instance = image.shapeInstance.get())
      for (TSThread* thread : {image.ambientThread, image.animThread, image.spinThread, image.flashThread})
         if (thread)
            instance->advanceTime(seconds, thread);
   if (image.animSound)
      alxSourceMatrix(image.animSound, getRenderTransform());
   for (MountedImage::ImageEmitter& record : image.emitter)
   {
      if (!record.emitter)
         continue;
      // The emitter follows its node: the position is taken afresh on each call and used as both
      // start and end point. The time is passed in whole milliseconds, rounded down, so 0.0166
      // seconds becomes 16.
      if (record.time > 0.0f)
      {
         record.time -= seconds;
         MatrixF transform;
         getRenderImageTransform(slot, record.node, &transform);
         const Point3F point = transform.getPosition();
         if (EffectHooks::emit)
            EffectHooks::emit(record.emitter, point, point, transform.getColumn(1), getVelocity(),
                              U32(seconds * 1000.0f));
      }
      // Tested after the subtraction, so a record whose time has just run out emits once more and
      // is freed in the same call.
      if (record.time <= 0.0f)
         releaseEmitter(record);
   }
}

void ShapeBase::ejectShellCasing(U32 slot)
{
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   if (!data || !data->casing)
      return;
   MatrixF ejectTransform;
   getRenderImageTransform(slot, data->ejectNode, &ejectTransform);
   // A copy, since normalizing works in place and the datablock is shared.
   Point3F exitDir = data->shellExitDir;
   exitDir.normalize();
   // The variance is in degrees. The direction is built round the y axis with sideways parts up to
   // the sine of it: 20 degrees gives at most 0.34 each way before normalizing.
   const F32 spread = data->shellExitVariance * (M_PI_F / 180.0f);
   Point3F direction(std::sin(gRandomGenerator.randF(-spread, spread)), 1.0f,
                     std::sin(gRandomGenerator.randF(-spread, spread)));
   direction.normalize();
   MatrixF orient;
   // Turns that cone from the y axis to the exit direction, then into the world by the shape's own
   // transform. The image's node sets only where the casing starts.
   matrixFromDirection(orient, exitDir);
   orient.mulVectorInPlace(direction);
   getTransform().mulVector(direction, direction);
   const Point3F velocity = direction * data->shellVelocity;
   if (EffectHooks::ejectCasing)
      EffectHooks::ejectCasing(data->casing, getTransform(), ejectTransform.getPosition(), velocity);
}

// --- transforms ----------------------------------------------------------------------------------

// The slot's frame before any image node: the eye offset in first person,
// else the mount point's transform times the image's mount transform.
void ShapeBase::getMountedImageBase(U32 slot, bool render, MatrixF* out)
{
   // The slot must hold an image: its datablock is read without a test.
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   if (data->useEyeOffset && isFirstPerson())
   {
      MatrixF eye;
      if (render)
         getRenderEyeTransform(&eye);
      else
         getEyeTransform(&eye);
      out->mul(eye, data->eyeOffset);
      return;
   }
   MatrixF mount;
   // A negative mount point falls back to 0.
   const U32 point = image.mountPoint < 0 ? 0u : U32(image.mountPoint);
   if (render)
      getRenderMountTransform(point, &mount);
   else
      getMountTransform(point, &mount);
   out->mul(mount, data->mountTransform);
}

// All the public transform calls end here. An empty or invalid slot gives the shape's own
// transform, and a node that is negative or out of range gives the image's base frame, so callers
// can pass -1 freely.
void ShapeBase::getImageTransformAt(U32 slot, S32 node, bool render, MatrixF* out)
{
   if (slot >= MaxMountedImages || !mMountedImageList[slot].dataBlock)
   {
      *out = render ? getRenderTransform() : getTransform();
      return;
   }
   getMountedImageBase(slot, render, out);
   TSShapeInstance* instance = mMountedImageList[slot].shapeInstance.get();
   if (node < 0 || !instance || node >= S32(instance->mNodeTransforms.size()))
      return;
   // Brings the node transforms up to date with the threads before one is read.
   instance->animate();
   // The left operand is a copy because mul writes into the same matrix.
   out->mul(MatrixF(*out), instance->mNodeTransforms[U32(node)]);
}

void ShapeBase::getImageTransform(U32 slot, MatrixF* out)
{
   getImageTransformAt(slot, -1, false, out);
}

void ShapeBase::getImageTransform(U32 slot, S32 node, MatrixF* out)
{
   getImageTransformAt(slot, node, false, out);
}

void ShapeBase::getImageTransform(U32 slot, const char* nodeName, MatrixF* out)
{
   getImageTransformAt(slot, getNodeIndex(slot, nodeName), false, out);
}

void ShapeBase::getRenderImageTransform(U32 slot, MatrixF* out)
{
   getImageTransformAt(slot, -1, true, out);
}

void ShapeBase::getRenderImageTransform(U32 slot, S32 node, MatrixF* out)
{
   getImageTransformAt(slot, node, true, out);
}

void ShapeBase::getRenderImageTransform(U32 slot, const char* nodeName, MatrixF* out)
{
   getImageTransformAt(slot, getNodeIndex(slot, nodeName), true, out);
}

void ShapeBase::getMuzzleTransform(U32 slot, MatrixF* out)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   getImageTransformAt(slot, data ? data->muzzleNode : -1, false, out);
}

void ShapeBase::getRenderMuzzleTransform(U32 slot, MatrixF* out)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   getImageTransformAt(slot, data ? data->muzzleNode : -1, true, out);
}

void ShapeBase::getRetractionTransform(U32 slot, MatrixF* out)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   // Without a retraction node the muzzle node stands in; with neither, the base frame is used.
   const S32 node = !data ? -1 : data->retractNode != -1 ? data->retractNode : data->muzzleNode;
   getImageTransformAt(slot, node, false, out);
}

void ShapeBase::getRenderRetractionTransform(U32 slot, MatrixF* out)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   const S32 node = !data ? -1 : data->retractNode != -1 ? data->retractNode : data->muzzleNode;
   getImageTransformAt(slot, node, true, out);
}

void ShapeBase::getMuzzleVector(U32 slot, Point3F* out)
{
   MatrixF muzzle;
   getMuzzleTransform(slot, &muzzle);
   const ShapeBaseImageData* data = getMountedImage(slot);
   auto* connection = dynamic_cast<GameConnection*>(getControllingConnection());
   // The aim is corrected only for a person playing in first person, whose view and muzzle are
   // apart. When getCorrectedAim answers false it has not written the result, and the muzzle's own
   // forward axis is used below.
   if (data && data->correctMuzzleVector && connection && connection->isFirstPerson() &&
       !connection->isAIControlled() && getCorrectedAim(muzzle, out))
      return;
   muzzle.getColumn(1, *out);
}

void ShapeBase::getRenderMuzzleVector(U32 slot, Point3F* out)
{
   MatrixF muzzle;
   getRenderMuzzleTransform(slot, &muzzle);
   const ShapeBaseImageData* data = getMountedImage(slot);
   auto* connection = dynamic_cast<GameConnection*>(getControllingConnection());
   if (data && data->correctMuzzleVector && connection && connection->isFirstPerson() &&
       !connection->isAIControlled() && getCorrectedAim(muzzle, out))
      return;
   muzzle.getColumn(1, *out);
}

void ShapeBase::getMuzzlePoint(U32 slot, Point3F* out)
{
   MatrixF muzzle;
   getMuzzleTransform(slot, &muzzle);
   *out = muzzle.getPosition();
}

void ShapeBase::getRenderMuzzlePoint(U32 slot, Point3F* out)
{
   MatrixF muzzle;
   getRenderMuzzleTransform(slot, &muzzle);
   *out = muzzle.getPosition();
}

// The aim from the muzzle at what the eye looks at (at least 6 units out).
bool ShapeBase::getCorrectedAim(const MatrixF& muzzle, Point3F* out)
{
   MatrixF eye;
   getEyeTransform(&eye);
   const Point3F start = eye.getPosition();
   Point3F end = start + eye.getColumn(1) * 500.0f;
   Container* container = getContainer();
   // Keeps the ray from hitting the shape that casts it. No return may come between this and
   // resumeCollision, or the shape would stay out of collisions.
   suspendCollision();
   RayInfo info;
   if (container && container->castRay(start, end, U32(-1), &info))
      end = info.point;
   resumeCollision();
   Point3F toPoint = end - start;
   const F32 distance = toPoint.lenSquared();
   // Squared lengths: 36 is 6 units, 0.04 is 0.2. A wall 2 units away is treated as 6 units out
   // along the same line, as a very near point would swing the aim sharply sideways. Below 0.2 the
   // vector is too short to give a direction.
   if (distance < 36.0f && distance > 0.04f)
   {
      toPoint.normalize();
      end = start + toPoint * 6.0f;
   }
   Point3F aim = end - muzzle.getPosition();
   // A target within 0.2 units of the muzzle gives no usable direction.
   if (aim.lenSquared() <= 0.04f)
      return false;
   aim.normalize();
   *out = aim;
   return true;
}
