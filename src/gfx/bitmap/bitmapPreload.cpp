#include "gfx/bitmap/bitmapPreload.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "platform/platformThread.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One picture: its file's bytes go to the worker, the bitmap comes back.
// The worker touches nothing but the job until it ends; the main thread
// reads the result only after joining it.
struct Job
{
   std::string path;
   std::vector<U8> bytes;
   std::unique_ptr<GBitmap> bitmap;
   // Last, so that it goes first: a Thread's destructor waits for its
   // routine, and the rest of the job must outlive that.
   std::unique_ptr<Thread> worker;
};

S32 decode(void* data)
{
   Job& job = *static_cast<Job*>(data);
   MemStream stream(U32(job.bytes.size()), job.bytes.data(), true, false);
   auto bitmap = std::make_unique<GBitmap>();
   if (bitmap->readPNG(stream, true, true))
      job.bitmap = std::move(bitmap);
   return 0;
}

// Jobs not taken by exit go with this table, each after its worker ended.
std::vector<std::unique_ptr<Job>>& pendingJobs()
{
   static std::vector<std::unique_ptr<Job>> jobs;
   return jobs;
}

std::string fullPathOf(const ResourceObject* entry)
{
   return entry->mPath ? std::string(entry->mPath) + "/" + entry->mName : std::string(entry->mName);
}

ResourceInstance* takePrepared(ResourceObject* entry)
{
   return BitmapPreload::take(entry);
}
} // namespace

namespace BitmapPreload
{
bool start(const char* basePath)
{
   ResManager* manager = ResManager::get();
   std::vector<std::unique_ptr<Job>>& jobs = pendingJobs();
   if (!manager || jobs.size() >= MaxPending)
      return false;
   ResourceObject* entry = GBitmap::findLoadableFile(basePath);
   if (!entry || !ResManager::hasExtension(entry->mName, ".png"))
      return false;
   auto job = std::make_unique<Job>();
   job->path = fullPathOf(entry);
   const bool known = std::any_of(jobs.begin(), jobs.end(), [&](const auto& other) {
      return other->path == job->path;
   });
   if (known)
      return false;
   Stream* stream = manager->openStream(entry);
   if (!stream)
      return false;
   const U32 size = stream->getStreamSize();
   bool read = size <= MaxFileBytes;
   if (read)
   {
      job->bytes.resize(size);
      read = stream->readBytes(size, job->bytes.data());
   }
   manager->closeStream(stream);
   if (!read)
      return false;
   manager->setPreparedInstanceSource(&takePrepared);
   job->worker = std::make_unique<Thread>(&decode, job.get());
   jobs.push_back(std::move(job));
   return true;
}

ResourceInstance* take(ResourceObject* entry)
{
   std::vector<std::unique_ptr<Job>>& jobs = pendingJobs();
   if (jobs.empty() || !entry || !entry->mName)
      return nullptr;
   const std::string path = fullPathOf(entry);
   auto found = std::find_if(jobs.begin(), jobs.end(),
                             [&](const auto& job) { return job->path == path; });
   if (found == jobs.end())
      return nullptr;
   std::unique_ptr<Job> job = std::move(*found);
   jobs.erase(found);
   job->worker->join();
   return job->bitmap.release();
}

void discardAll()
{
   std::vector<std::unique_ptr<Job>>& jobs = pendingJobs();
   for (const auto& job : jobs)
      job->worker->join();
   jobs.clear();
}

U32 getPendingCount()
{
   return U32(pendingJobs().size());
}
} // namespace BitmapPreload

// Answers whether decoding started; see bitmapPreload.h.
ConsoleFunction(preloadBitmap, bool, 2, 2, "(basePath)")
{
   return BitmapPreload::start(argv[1]);
}
