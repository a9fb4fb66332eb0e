// Runs socket-layer passes (Net::process) until a condition holds, for tests
// that talk over loopback. A minute of real time without the condition
// holding means a broken layer, not a slow machine; the limit keeps such a
// layer from hanging a test and measures nothing.
#pragma once

#include "platform/platformNet.h"

#include <chrono>
#include <functional>
#include <unistd.h>

inline bool pumpUntil(const std::function<bool()>& done)
{
   const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
   for (;;)
   {
      Net::process();
      if (done())
         return true;
      if (std::chrono::steady_clock::now() >= giveUp)
         return false;
      usleep(1000);
   }
}
