// Runs socket-layer passes (Net::process) until a condition holds, for tests
// that talk over loopback. The cap of 5000 passes, 1 ms apart, keeps a broken
// layer from hanging a test; it measures nothing.
#pragma once

#include "platform/platformNet.h"

#include <functional>
#include <unistd.h>

inline bool pumpUntil(const std::function<bool()>& done)
{
   for (S32 pass = 0; pass < 5000; ++pass)
   {
      Net::process();
      if (done())
         return true;
      usleep(1000);
   }
   return false;
}
