// GuiPrecautionsTimer: the turn clock of the precautions screen. It draws
// nothing; every 32 ms tick while it ticks adds 32 ms to `elapsed`, and
// when that reaches `duration` (not 0) the turn has run out: `expired` is
// set and `elapsed` starts over from the remainder. Each turn change sets
// `elapsed` to -6000, the lead-in before the turn's time starts to run.
// The screen reads and clears `expired` (takeExpired) only on the local
// player's turn. Owned by the screen; main thread only.
#pragma once

#include "gui/core/guiTickCtrl.h"

namespace Thaumarchs
{
class GuiPrecautionsTimer : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiPrecautionsTimer);

   static constexpr F32 LeadInMs = -6000.0f;

   explicit GuiPrecautionsTimer(F32 durationMs = 0.0f) : mDuration(durationMs) {}

   void tick() override;
   // The expired flag, cleared.
   bool takeExpired();

   F32 mDuration = 0.0f; // milliseconds
   F32 mElapsed = 0.0f;  // milliseconds, negative during the lead-in
   bool mExpired = false;
};
} // namespace Thaumarchs
