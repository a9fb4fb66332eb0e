// Other threads reaching the main thread: calls handed over through the
// event queue, and objects registered and events posted from several threads
// while the main thread runs events. Run under the sanitizers by ./test.sh.
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
ConsoleFunction(testMainThreadAnswer, const char*, 2, 2, "(text)")
{
   char* buffer = Con::getReturnBuffer(64);
   std::snprintf(buffer, 64, "%s:%s", Con::isMainThread() ? "main" : "other", argv[1]);
   return buffer;
}

struct HandOver
{
   std::string result;
   std::atomic<bool> done{false};
};

S32 callFromWorker(void* data)
{
   HandOver* handOver = static_cast<HandOver*>(data);
   const char* argv[] = {"testMainThreadAnswer", "from worker"};
   handOver->result = Con::executeGlobal(2, argv);
   handOver->done = true;
   return 0;
}

// Runs the simulation (or drops its root events) until the worker is done.
// A worker still waiting after a minute never gets its answer (a hand-over
// lost on the way): the wait ends the process with that failure, since the
// worker could not be joined.
void pumpUntil(const std::atomic<bool>& done, bool dropRootEvents)
{
   const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (!done)
   {
      if (dropRootEvents)
         Sim::cancelPendingEvents(Sim::getRootGroup());
      else
         Sim::advanceTime(1);
      if (std::chrono::steady_clock::now() >= giveUp)
      {
         std::fprintf(stderr, "a worker thread waited a minute for the main thread\n");
         std::abort();
      }
      Platform::sleep(0);
   }
}

std::atomic<S32> gEventsRun{0};
class CountEvent : public SimEvent
{
public:
   void run(SimObject*) override { gEventsRun++; }
};

struct Registrar
{
   std::vector<SimObject*> objects;
   std::atomic<bool> done{false};
   bool allFound = true;
};

S32 registerFromWorker(void* data)
{
   Registrar* registrar = static_cast<Registrar*>(data);
   for (S32 i = 0; i < 200; ++i)
   {
      SimObject* object = new SimObject;
      object->registerObject();
      registrar->objects.push_back(object);
      Sim::postEventIn(object, new CountEvent, 1);
      registrar->allFound &= Sim::findObject(object->getId()) == object &&
                             Sim::findObject("ClientGroup") != nullptr;
   }
   registrar->done = true;
   return 0;
}
} // namespace

TEST(SimThreads, ExecuteGlobalFromAWorkerReturnsTheMainThreadsResult)
{
   EXPECT_TRUE(Con::isMainThread());
   HandOver handOver;
   Thread worker(&callFromWorker, &handOver);
   pumpUntil(handOver.done, false);
   worker.join();
   EXPECT_EQ("main:from worker", handOver.result);
}

TEST(SimThreads, AHandOverDroppedWithoutRunningAnswersEmpty)
{
   HandOver handOver;
   handOver.result = "unset";
   Thread worker(&callFromWorker, &handOver);
   pumpUntil(handOver.done, true);
   worker.join();
   EXPECT_EQ("", handOver.result);
}

TEST(SimThreads, WorkersRegisterAndPostWhileTheMainThreadRunsEvents)
{
   gEventsRun = 0;
   const S32 workers = 4;
   std::vector<Registrar> registrars(workers);
   std::vector<std::unique_ptr<Thread>> threads;
   for (Registrar& registrar : registrars)
      threads.emplace_back(new Thread(&registerFromWorker, &registrar));
   for (Registrar& registrar : registrars)
      pumpUntil(registrar.done, false);
   for (auto& thread : threads)
      thread->join();
   Sim::advanceTime(2);
   EXPECT_EQ(workers * 200, gEventsRun.load());

   std::vector<U32> ids;
   for (Registrar& registrar : registrars)
   {
      EXPECT_TRUE(registrar.allFound);
      for (SimObject* object : registrar.objects)
      {
         ids.push_back(object->getId());
         object->deleteObject();
      }
   }
   std::sort(ids.begin(), ids.end());
   EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "ids handed out twice";
}
