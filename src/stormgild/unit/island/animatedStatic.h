// AnimatedStatic: a static shape that keeps one animation thread of its
// shape running, advanced every frame by the tick dispatcher. The lobby's
// island scenes use it as an animated prop and switch its sequence; the
// territory guards build on it.
#pragma once

#include "game/objects/tsStatic.h"
#include "platform/iTickable.h"

class TSThread;

namespace Thaumarchs
{

class AnimatedStatic : public TSStatic, public virtual ITickable
{
public:
   typedef TSStatic Parent;
   DECLARE_CONOBJECT(AnimatedStatic);

   // The blend from one sequence into the next, in seconds.
   static constexpr F32 BlendSeconds = 0.2f;

   AnimatedStatic();

   // Starts sequence 0 at its beginning (no thread for a shape without
   // sequences).
   bool onAdd() override;
   void onRemove() override;
   void getRenderDescriptor(RenderDescriptor* out) override;

   // Blends into the sequence from the current pose; nothing when it is the
   // one playing or there is no thread.
   void setSequence(S32 sequence);
   // Back to sequence 0 at position 0 unless it is the current one.
   void resetSequence();
   S32 getSequence() const { return mSequence; }
   TSThread* getThread() const { return mThread; }
   // While cleared the animation stands still.
   void setPlaying(bool playing) { mPlaying = playing; }
   bool isPlaying() const { return mPlaying; }

   void interpolate(F32 delta) override { mInterpolation = delta; }
   void tick() override { mInterpolation = 0.0f; }
   void advanceFrame(F32 seconds) override;

protected:
   F32 mInterpolation = 0.0f;

private:
   S32 mSequence = -1;
   TSThread* mThread = nullptr; // owned by the shape instance
   bool mPlaying = true;
};

} // namespace Thaumarchs
