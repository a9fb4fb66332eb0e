// ShapeBase: mounting at the 32 mount points, the four script animation
// threads and the four sound slots.
#include "game/shapeBase/shapeBase.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "math/mMatrix.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <cstdio>

// --- mounting ---------------------------------------------------------------------------------

// Whether carrier is this object's carrier or further down its chain.
bool ShapeBase::ridesOn(const ShapeBase* carrier) const
{
   // The walk up the carrier chain ends at an object without a carrier, which holds only while the
   // links form no loop; mountObject uses this test to keep them that way.
   for (const ShapeBase* s = mMount.object; s; s = s->mMount.object)
      if (s == carrier)
         return true;
   return false;
}

// Puts object at the head of this carrier's rider list, taking it off an earlier carrier first.
// Null, the object itself, anything being removed and any object this one already rides are
// refused, so the mount links stay a tree.
bool ShapeBase::mountObject(ShapeBase* object, U32 node)
{
   if (!object || object == this || mRemoving || object->mRemoving || ridesOn(object))
      return false;
   // Both pointers turn null if their object is deleted, which is how the checks after unmount can
   // tell.
   SimObjectPtr<ShapeBase> self(this);
   SimObjectPtr<ShapeBase> rider(object);
   if (object->mMount.object)
   {
      object->unmount();
      // The unmount's script may have deleted either object or mounted
      // this one somewhere that would now make a loop.
      if (!self || !rider || object->mMount.object || ridesOn(object))
         return false;
   }
   object->mMount.object = this;
   // An out-of-range node becomes 0 instead of failing the mount. The parameter is unsigned, so a
   // caller's -1 arrives as a huge value and also ends at 0.
   object->mMount.node = node < ShapeBaseData::NumMountPoints ? S32(node) : 0;
   object->mMount.link = mMount.list;
   mMount.list = object;
   // A controlling object keeps its own tick order; removeMountedObject makes the same exception.
   if (object != getControllingObject())
      object->setTickAfter(this);
   object->deleteNotify(this);
   object->markDirty(MountedMask);
   // The script call comes last because it may unmount or delete either object. By now the list,
   // the notification and the dirty bit are complete, and nothing below touches a member.
   object->onMount(this, object->mMount.node);
   return true;
}

void ShapeBase::unmount()
{
   if (mMount.object)
      mMount.object->removeMountedObject(this);
}

// Undoes mountObject step by step. An object that is not mounted here is ignored, so a repeated
// call does no harm. The rider's node number is left in place because onUnmount still has to
// report it; it has meaning only while mMount.object is set.
void ShapeBase::removeMountedObject(ShapeBase* object)
{
   if (!object || object->mMount.object != this)
      return;
   // Walking the address of each link lets the list head and a middle entry be unlinked by the
   // same assignment.
   for (ShapeBase** link = &mMount.list; *link; link = &(*link)->mMount.link)
      if (*link == object)
      {
         *link = object->mMount.link;
         break;
      }
   if (object != getControllingObject())
      object->clearTickAfter();
   object->clearNotify(this);
   object->mMount.object = nullptr;
   object->mMount.link = nullptr;
   object->markDirty(MountedMask);
   object->onUnmount(this, object->mMount.node);
}

// An object freed without its removal (a new ghost whose first update
// mounted it, or mounted a rider on it, and that the connection then refused
// and freed) leaves its carrier's list or its riders pointing at it: the
// links go here, without the mount scripts, which belong to objects that
// were added.
void ShapeBase::dropMountLinks()
{
   // First this object's place as a rider is cleared, then, below, its place as a carrier.
   if (ShapeBase* carrier = mMount.object)
   {
      for (ShapeBase** link = &carrier->mMount.list; *link; link = &(*link)->mMount.link)
         if (*link == this)
         {
            *link = mMount.link;
            break;
         }
      clearNotify(carrier);
      mMount.object = nullptr;
      mMount.link = nullptr;
   }
   while (ShapeBase* rider = mMount.list)
   {
      // The head moves on before the rider's own link is cleared, otherwise the rest of the list
      // would be lost.
      mMount.list = rider->mMount.link;
      rider->clearNotify(this);
      // The rider may tick after some other object, or after none, so only an order that names
      // this object is dropped.
      if (rider->getTickAfter() == this)
         rider->clearTickAfter();
      rider->mMount.object = nullptr;
      rider->mMount.link = nullptr;
   }
}

void ShapeBase::onMount(ShapeBase* carrier, S32 node)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", node);
   callDataBlockScript("onMount", carrier->getIdString(), text);
}

void ShapeBase::onUnmount(ShapeBase* carrier, S32 node)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", node);
   callDataBlockScript("onUnmount", carrier->getIdString(), text);
}

U32 ShapeBase::getMountedObjectCount() const
{
   U32 count = 0;
   for (const ShapeBase* s = mMount.list; s; s = s->mMount.link)
      ++count;
   return count;
}

// Index 0 is the rider mounted last, since mountObject inserts at the head: after mounting A, B
// and C, index 0 gives C, 2 gives A and 3 gives null. An index shifts whenever a rider comes or
// goes.
ShapeBase* ShapeBase::getMountedObject(U32 index) const
{
   ShapeBase* s = mMount.list;
   for (; s && index; s = s->mMount.link)
      --index;
   return s;
}

S32 ShapeBase::getMountedObjectNode(U32 index) const
{
   const ShapeBase* s = getMountedObject(index);
   return s ? s->mMount.node : -1;
}

// Mounting does not check whether a node is taken, so several riders can share one; the latest of
// them is returned.
ShapeBase* ShapeBase::getMountNodeObject(S32 node) const
{
   for (ShapeBase* s = mMount.list; s; s = s->mMount.link)
      if (s->mMount.node == node)
         return s;
   return nullptr;
}

void ShapeBase::getMountTransform(U32 mountPoint, MatrixF* out)
{
   ShapeBaseData* data = getShapeData();
   MatrixF node;
   if (data && mountPoint < ShapeBaseData::NumMountPoints &&
       getNodeTransform(data->mountPointNode[mountPoint], &node))
   {
      Point3F position = node.getPosition();
      position.x *= getScale().x;
      position.y *= getScale().y;
      position.z *= getScale().z;
      node.setPosition(position);
      out->mul(getTransform(), node);
   }
   else
      *out = getTransform();
}

void ShapeBase::getRenderMountTransform(U32 mountPoint, MatrixF* out)
{
   ShapeBaseData* data = getShapeData();
   MatrixF node;
   if (data && mountPoint < ShapeBaseData::NumMountPoints &&
       getNodeTransform(data->mountPointNode[mountPoint], &node))
   {
      Point3F position = node.getPosition();
      position.x *= getScale().x;
      position.y *= getScale().y;
      position.z *= getScale().z;
      node.setPosition(position);
      // Here the node matrix takes the object's scale as well, where getMountTransform scales only
      // the position.
      node.scale(getScale());
      out->mul(getRenderTransform(), node);
   }
   else
      *out = getRenderTransform();
}

// --- script threads ----------------------------------------------------------------------------

namespace
{
constexpr S32 MaxThreadSequence = 62; // the update carries 6 bits
}

// Asking for the sequence a slot already plays changes nothing, even after it has ended, because
// the end sets atEnd and leaves the state at Play. False means a bad slot or sequence number; a
// sequence the shape lacks still returns true.
bool ShapeBase::setThreadSequence(U32 slot, S32 sequence, bool reset)
{
   if (slot >= MaxScriptThreads)
      return false;
   Thread& thread = mScriptThread[slot];
   if (thread.thread && thread.sequence == sequence && thread.state == Thread::Play)
      return true;
   if (sequence < 0 || sequence > MaxThreadSequence)
      return false;
   if (!isGhost())
      markDirty(ThreadMaskN << slot);
   thread.sequence = sequence;
   // Without reset the slot keeps its state, direction and end flag, and updateThread applies them
   // to the new sequence.
   if (reset)
   {
      thread.state = Thread::Play;
      thread.atEnd = false;
      thread.forward = true;
   }
   // A sequence the shape lacks (a ghost's shape may differ) is kept but
   // not played: the slot's animation thread goes with what it played.
   TSShape* shape = getShape();
   if (!shape || sequence >= S32(shape->sequences.size()))
   {
      if (thread.thread)
         mShapeInstance->removeThread(thread.thread);
      thread.thread = nullptr;
      return true;
   }
   if (!thread.thread && !(thread.thread = mShapeInstance->addThread()))
      return true;
   mShapeInstance->setSequence(thread.thread, U32(sequence), 0.0f);
   updateThread(thread);
   return true;
}

// Carries a slot's state, direction and end flag over to its animation thread, and must run after
// any of them changes. An ended thread is frozen at position 1 if it ran forward or 0 if backward,
// a stopped one at 0, and a paused one wherever it is.
void ShapeBase::updateThread(Thread& thread)
{
   if (!thread.thread)
      return;
   TSShapeInstance* instance = mShapeInstance.get();
   switch (thread.state)
   {
   case Thread::Play:
      if (thread.atEnd)
      {
         instance->setTimeScale(thread.thread, 1.0f);
         instance->setPos(thread.thread, thread.forward ? 1.0f : 0.0f);
         instance->setTimeScale(thread.thread, 0.0f);
      }
      else
         instance->setTimeScale(thread.thread, thread.forward ? 1.0f : -1.0f);
      break;
   case Thread::Stop:
      instance->setTimeScale(thread.thread, 1.0f);
      instance->setPos(thread.thread, 0.0f);
      instance->setTimeScale(thread.thread, 0.0f);
      break;
   default:
      instance->setTimeScale(thread.thread, 0.0f);
      break;
   }
}

// slot must be below MaxScriptThreads. A slot with no animation thread reads as position 0.
F32 ShapeBase::getThreadPos(U32 slot) const
{
   const Thread& thread = mScriptThread[slot];
   return thread.thread ? mShapeInstance->getPos(thread.thread) : 0.0f;
}

namespace
{
// Shared by play, stop and pause. It returns false for a slot that never got a sequence and for
// one already in the wanted state, so a repeated call sends no update.
bool setThreadState(ShapeBase* shape, ShapeBase::Thread& thread, U32 state, U32 mask,
                    void (ShapeBase::*update)(ShapeBase::Thread&))
{
   if (thread.sequence == -1 || thread.state == state)
      return false;
   if (!shape->isGhost())
      shape->markDirty(mask);
   thread.state = state;
   (shape->*update)(thread);
   return true;
}
} // namespace

bool ShapeBase::playThread(U32 slot)
{
   return slot < MaxScriptThreads &&
          setThreadState(this, mScriptThread[slot], Thread::Play, ThreadMaskN << slot, &ShapeBase::updateThread);
}

bool ShapeBase::stopThread(U32 slot)
{
   return slot < MaxScriptThreads &&
          setThreadState(this, mScriptThread[slot], Thread::Stop, ThreadMaskN << slot, &ShapeBase::updateThread);
}

bool ShapeBase::pauseThread(U32 slot)
{
   return slot < MaxScriptThreads &&
          setThreadState(this, mScriptThread[slot], Thread::Pause, ThreadMaskN << slot, &ShapeBase::updateThread);
}

bool ShapeBase::setThreadDir(U32 slot, bool forward)
{
   if (slot >= MaxScriptThreads || mScriptThread[slot].sequence == -1)
      return false;
   Thread& thread = mScriptThread[slot];
   if (thread.forward != forward)
   {
      if (!isGhost())
         markDirty(ThreadMaskN << slot);
      thread.forward = forward;
      // Clearing the end flag lets an ended thread run again: one held at position 1 and turned
      // backward gets time scale -1 if its state is Play.
      thread.atEnd = false;
      updateThread(thread);
   }
   return true;
}

void ShapeBase::advanceThreads(F32 seconds)
{
   SimObjectPtr<ShapeBase> self(this);
   for (U32 i = 0; i < MaxScriptThreads; ++i)
   {
      Thread& thread = mScriptThread[i];
      if (!thread.thread)
         continue;
      // The index is in range because setThreadSequence keeps an animation thread only for a
      // sequence the shape has.
      const TSShape::Sequence& sequence = getShape()->sequences[thread.sequence];
      const F32 pos = mShapeInstance->getPos(thread.thread);
      // The test runs before the time is advanced, so an end reached in one call is reported in
      // the next. atEnd then keeps onEndSequence from being called again; cyclic sequences never
      // get here.
      if (!(sequence.flags & TSShape::Sequence::Cyclic) && !thread.atEnd &&
          (thread.forward ? pos >= 1.0f : pos <= 0.0f))
      {
         thread.atEnd = true;
         updateThread(thread);
         if (!isGhost())
         {
            char slot[8];
            std::snprintf(slot, sizeof(slot), "%u", i);
            callDataBlockScript("onEndSequence", slot);
            // The script may delete this object or change its datablock
            // (and with it the thread).
            if (!self)
               return;
            if (!thread.thread)
               continue;
         }
      }
      mShapeInstance->advanceTime(seconds, thread.thread);
   }
   // Animation triggers are raised on ghosts only, once the loop above has advanced all slots.
   if (!isGhost() || !mShapeInstance)
      return;
   for (U32 number = 1; number < 32; ++number)
   {
      if (!mShapeInstance->testTriggerState(number))
         continue;
      char text[8];
      std::snprintf(text, sizeof(text), "%u", number);
      Con::executefObject(this, 3, "onAnimationTrigger", text);
      if (!self || !mShapeInstance)
         return;
   }
}

// --- sounds -------------------------------------------------------------------------------------

void ShapeBase::playAudio(U32 slot, AudioProfile* profile)
{
   if (slot >= MaxSoundThreads || !profile)
      return;
   Sound& sound = mSoundThread[slot];
   // A profile already playing in the slot is not restarted. A different one replaces it, as
   // updateAudioState stops the old source first.
   if (sound.play && sound.profile == profile)
      return;
   if (!isGhost())
      markDirty(SoundMaskN << slot);
   sound.play = true;
   sound.profile = profile;
   updateAudioState(sound);
}

void ShapeBase::stopAudio(U32 slot)
{
   if (slot >= MaxSoundThreads || !mSoundThread[slot].play)
      return;
   Sound& sound = mSoundThread[slot];
   sound.play = false;
   if (!isGhost())
      markDirty(SoundMaskN << slot);
   updateAudioState(sound);
}

// Brings a slot in line with its play flag and profile. A ghost starts a real source; the host
// makes no sound and only notes when the slot expires.
void ShapeBase::updateAudioState(Sound& sound)
{
   if (sound.source)
   {
      alxStop(sound.source);
      sound.source = 0;
   }
   AudioProfile* profile = sound.profile;
   if (!sound.play || !profile)
   {
      sound.play = false;
      return;
   }
   if (isGhost())
   {
      sound.source = alxPlayProfile(profile, &getTransform());
      return;
   }
   const AudioDescription* description = profile->mDescriptionObject;
   const bool looping = description && description->getDescription()->mIsLooping;
   // Zero means no expiry, so a looping sound lasts until stopAudio. A profile without a
   // description counts as not looping.
   sound.timeout = looping ? 0 : Sim::getCurrentTime() + SoundTimeout;
}

// Ends the host's one-shot sounds once their time is up. With play cleared, playAudio accepts the
// same profile in that slot again.
void ShapeBase::updateServerAudio()
{
   const SimTime now = Sim::getCurrentTime();
   for (U32 i = 0; i < MaxSoundThreads; ++i)
   {
      Sound& sound = mSoundThread[i];
      if (sound.play && sound.timeout && now >= sound.timeout)
      {
         sound.play = false;
         markDirty(SoundMaskN << i);
      }
   }
}

void ShapeBase::updateAudioPos()
{
   // Only a ghost's slots hold a source, so on the host this loop does nothing. A source gets the
   // transform once when it starts and needs this call to follow a moving object.
   for (Sound& sound : mSoundThread)
      if (sound.source)
         alxSourceMatrix(sound.source, getTransform());
}
