// Running a piece of a test on another engine thread.
#pragma once

#include "platform/platformThread.h"

// Runs fn on another engine thread and waits for it.
template <typename Fn> void onOtherThread(Fn fn)
{
   Thread thread(
       [](void* data) -> S32
       {
          (*static_cast<Fn*>(data))();
          return 0;
       },
       &fn, true);
   thread.join();
}
