// Process lists: the server and the client step their game objects in ticks of
// 32 ms. Elapsed time accumulates; each whole tick runs once.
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

private:
   U32 mCarry = 0;
   U32 mTotalTicks = 0;

public:
   virtual ~ProcessList() = default;
};

class ServerProcessList : public ProcessList
{
};

// The client list also runs the client's per-frame updates.
class ClientProcessList : public ProcessList
{
};

extern ServerProcessList gServerProcessList;
extern ClientProcessList gClientProcessList;
