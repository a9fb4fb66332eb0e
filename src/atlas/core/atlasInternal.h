// Shared by the streamed terrain file's sources: the queues its threads
// hand work through (a vector guarded by its own mutex, served first in,
// first out).
#pragma once

#include "platform/platformThread.h"

#include <vector>

namespace AtlasQueue
{
// Takes the first entry under the queue's mutex; null when it is empty.
template <typename T>
T* takeFirst(std::vector<T*>& queue, void* mutex)
{
   MutexLocker lock(mutex);
   if (queue.empty())
      return nullptr;
   T* first = queue.front();
   queue.erase(queue.begin());
   return first;
}

// Appends an entry under the queue's mutex.
template <typename T>
void push(std::vector<T*>& queue, void* mutex, T* entry)
{
   MutexLocker lock(mutex);
   queue.push_back(entry);
}
} // namespace AtlasQueue
