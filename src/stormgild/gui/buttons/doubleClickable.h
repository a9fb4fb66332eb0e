// DoubleClickable: a mix-in that turns two clicks at most mWindow ticks
// (32 ms each) apart into onDoubleClick. Every click re-arms the window, so
// a third quick click makes another double click. The deriving control calls
// click() on each click and tick() on each 32 ms tick.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
class DoubleClickable
{
public:
   virtual ~DoubleClickable() = default;
   virtual void onDoubleClick() = 0;
   virtual void tick();
   void click();

   S32 mWindow = 10;
   S32 mTicksSinceClick = 0;
   bool mArmed = false;
};
} // namespace Thaumarchs
