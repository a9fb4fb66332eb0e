// AnimatedStatic: the running thread of an animated static shape.
#include "stormgild/unit/island/animatedStatic.h"

#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

namespace Thaumarchs
{

// The shape instance owns the thread and the object only borrows it, so methods that use the
// thread test it for null first.
IMPLEMENT_CO_NETOBJECT_V1(AnimatedStatic);

AnimatedStatic::AnimatedStatic() = default;

bool AnimatedStatic::onAdd()
{
   if (!Parent::onAdd())
      return false;
   TSShapeInstance* instance = getShapeInstance();
   if (!instance)
      return false;
   mSequence = 0;
   // A null thread does not fail the add: the object stays registered and simply does not animate.
   mThread = instance->addThread();
   if (mThread)
      instance->setSequence(mThread, 0, 0.0f);
   return true;
}

void AnimatedStatic::onRemove()
{
   // The thread goes with the shape instance.
   mThread = nullptr;
   Parent::onRemove();
}

void AnimatedStatic::getRenderDescriptor(RenderDescriptor* out)
{
   *out = RenderDescriptor();
   // The descriptor was just reset, so nothing from an earlier use survives; colour, scale and
   // fade are all neutral at 1.
   out->object = this;
   out->flags = RenderDescriptor::ColorOn | RenderDescriptor::ColorScaleOn;
   for (U32 i = 0; i < 4; ++i)
      out->values[RenderDescriptor::Color + i] = 1.0f;
   for (U32 i = 0; i < 3; ++i)
      out->values[RenderDescriptor::ColorScale + i] = 1.0f;
   out->values[RenderDescriptor::Fade] = 1.0f;
}

void AnimatedStatic::setSequence(S32 sequence)
{
   // Negative numbers are refused before the cast, which would turn them into huge unsigned ones.
   if (sequence == mSequence || !mThread || sequence < 0 ||
       U32(sequence) >= getShape()->sequences.size())
      return;
   mSequence = sequence;
   TSShapeInstance* instance = getShapeInstance();
   // The new sequence takes over at the old one's position.
   instance->transitionToSequence(mThread, U32(sequence), instance->getPos(mThread), BlendSeconds,
                                  true);
}

void AnimatedStatic::resetSequence()
{
   if (mSequence == 0 || !mThread)
      return;
   // This jumps without a blend, unlike setSequence.
   mSequence = 0;
   getShapeInstance()->setSequence(mThread, 0, 0.0f);
}

void AnimatedStatic::advanceFrame(F32 seconds)
{
   TSShapeInstance* instance = getShapeInstance();
   // A blend begun while paused also waits here, since only this call advances the thread.
   if (instance && mThread && mPlaying)
      instance->advanceTime(seconds, mThread);
}

} // namespace Thaumarchs
