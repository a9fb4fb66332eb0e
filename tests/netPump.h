// Runs socket-layer passes (Net::process) until a condition holds, for tests
// that talk over loopback, often with a forked peer. The condition is polled
// every pass, about 1 ms apart; the limit of 60 s only keeps a broken layer
// from hanging a test (a peer process on a loaded machine may not run for
// seconds), it measures nothing.
#pragma once

#include "platform/platformNet.h"

#include <chrono>
#include <functional>
#include <unistd.h>

inline bool pumpUntil(const std::function<bool()>& done)
{
   const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
