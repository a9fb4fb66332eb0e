// Process lists: the server and the client step their game objects in ticks of
// 32 ms. Elapsed time accumulates; each whole tick runs once. The client list
// also advances the tick dispatcher (ITickable) by every frame's time.
#pragma once

#include "platform/types.h"

class ProcessList
{
public:
   static constexpr U32 TickMs = 32;

   // Advances by ms; true when at least one tick ran.
   bool advanceTime(U32 ms);
   U32 getTotalTicks() const { return mTotalTicks; }

protected:
   virtual void advanceObjects() {}
   // Runs first in every advance, with the frame's elapsed milliseconds.
   virtual void advanceFrame(U32) {}

private:
   U32 mCarry = 0;
   U32 mTotalTicks = 0;

public:
   virtual ~ProcessList() = default;
};

class ServerProcessList : public ProcessList
{
};

// The client list also runs the client's per-frame updates: the tick
// dispatcher and the audio layer.
class ClientProcessList : public ProcessList
{
protected:
   void advanceFrame(U32 ms) override;
};

extern ServerProcessList gServerProcessList;
extern ClientProcessList gClientProcessList;
