// Deferred file IO: positioned transfers and the IO thread that performs them.
#include "atlas/core/atlasDeferredIO.h"

#include "atlas/core/atlasInternal.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "platform/platformAssert.h"
#include "platform/platformThread.h"

// --- AtlasDeferredIO --------------------------------------------------------------

AtlasDeferredIO::AtlasDeferredIO(S32 action, U32 offset, U32 length, U8* buffer, U32 flags)
    : mAction(action), mOffset(offset), mLength(length), mBuffer(buffer), mFlags(flags)
{
}

AtlasDeferredIO::~AtlasDeferredIO()
{
   // A request deleted before completion still frees what it owns.
   if ((mFlags & OwnsBuffer) || mAllocatedBuffer)
      delete[] mBuffer;
}

void AtlasDeferredIO::setCallback(Callback callback)
{
   mCallback = std::move(callback);
   mFlags |= HasCallback;
}

bool AtlasDeferredIO::doAction(Stream& stream)
{
   mSucceeded = false;
   switch (mAction)
   {
   case WriteDeferred:
   case WriteImmediate:
      // The offset is taken at the moment of the transfer, under the file mutex, so queued appends
      // cannot overlap. In a file of 1000 bytes, appends of 116 and 50 bytes land at 1000 and
      // 1116. The callback can read the final place from mOffset.
      if (mFlags & Append)
         mOffset = stream.getStreamSize();
      mSucceeded = stream.setPosition(mOffset) && stream.writeBytes(mLength, mBuffer);
      // Success is reported only after the flush, so a flush that fails makes the write fail. It
      // stands first in the expression so that it runs even when the write has already failed.
      if (FileStream* file = dynamic_cast<FileStream*>(&stream))
         mSucceeded = file->flush() && mSucceeded;
      return mSucceeded;
   case ReadDeferred:
   case ReadImmediate:
      AssertFatal(mLength, "AtlasDeferredIO::doAction - zero length!");
      if (!mBuffer)
      {
         mBuffer = new U8[mLength ? mLength : 1];
         mAllocatedBuffer = true;
      }
      mSucceeded = stream.setPosition(mOffset) && stream.readBytes(mLength, mBuffer);
      return mSucceeded;
   default:
      AssertFatal(false, "AtlasDeferredIO::doAction - unknown action!");
      return false;
   }
}

void AtlasDeferredIO::complete()
{
   // The flags are read before the callback: a callback may hand a request
   // without OwnsBuffer and DeleteOnComplete to another thread, after which
   // this one touches nothing of it.
   mFlags |= Completed;
   const U32 flags = mFlags;
   if ((flags & HasCallback) && mCallback)
      mCallback(*this);
   if (flags & OwnsBuffer)
   {
      delete[] mBuffer;
      mBuffer = nullptr;
      mAllocatedBuffer = false;
   }
   // This must stay the last step, since no member may be touched after it.
   if (flags & DeleteOnComplete)
      delete this;
}

void AtlasDeferredIO::releaseBuffer()
{
   if ((mFlags & OwnsBuffer) || mAllocatedBuffer)
      delete[] mBuffer;
   mBuffer = nullptr;
   mAllocatedBuffer = false;
}

// --- AtlasDeferredFile ------------------------------------------------------------

AtlasDeferredFile::AtlasDeferredFile()
    : mFileMutex(Mutex::create()), mRequestMutex(Mutex::create()),
      mCompletedMutex(Mutex::create()), mSemaphore(Semaphore::create(0))
{
}

AtlasDeferredFile::~AtlasDeferredFile()
{
   // The order matters: the thread is joined first so that it no longer takes requests while the
   // leftovers complete, and the mutexes go last because the two calls in between still lock them.
   stop();
   completeLeftovers();
   closeStream();
   Semaphore::destroy(mSemaphore);
   Mutex::destroy(mCompletedMutex);
   Mutex::destroy(mRequestMutex);
   Mutex::destroy(mFileMutex);
}

bool AtlasDeferredFile::initStream(const char* path, U32 accessMode)
{
   // Held for the whole exchange, so the IO thread is never in the middle of a transfer on the
   // stream being deleted.
   MutexLocker lock(mFileMutex);
   delete mStream;
   mStream = nullptr;
   mWritable = false;
   if (!path || !*path)
   {
      Con::errorf("AtlasFile::initStream - filename '%s' is invalid!", path ? path : "");
      return false;
   }
   mFileName = path;
   FileStream* stream = new FileStream;
   const Stream::AccessMode mode = accessMode == 2 ? Stream::ReadWrite : Stream::Read;
   if (!stream->open(mFileName.c_str(), mode))
   {
      delete stream;
      Con::errorf("AtlasDeferredFile::initSream - failed to open '%s'! aborting...", mFileName.c_str());
      mFileName.clear();
      return false;
   }
   mStream = stream;
   mWritable = mode == Stream::ReadWrite;
   return true;
}

void AtlasDeferredFile::closeStream()
{
   MutexLocker lock(mFileMutex);
   if (!mStream)
      return;
   mStream->flush();
   mStream->close();
   delete mStream;
   mStream = nullptr;
   mWritable = false;
}

void AtlasDeferredFile::ensureStreamWritable()
{
   if (mWritable)
      return;
   Con::printf("AtlasDeferredFile::ensureStreamWritable - switching file into writable mode... This "
               "may cause a crash if you have other copies of Quorix accessing it!");
   // Copied so that initStream is not handed a pointer into the very string it assigns and may
   // clear.
   const std::string name = mFileName;
   initStream(name.c_str(), 2);
}

void AtlasDeferredFile::queue(AtlasDeferredIO* request)
{
   // A request of length zero is deleted without being completed, so its callback does not run.
   if (!request->mLength)
   {
      AssertFatal(false, "AtlasDeferredFile::queue - zero length!");
      delete request;
      return;
   }
   switch (request->mAction)
   {
   case AtlasDeferredIO::WriteImmediate:
      // Only the immediate write switches the file to writable here; whoever queues a
      // WriteDeferred must have done so beforehand.
      ensureStreamWritable();
      [[fallthrough]];
   case AtlasDeferredIO::ReadImmediate:
      perform(request);
      return;
   default:
      // Pushed before the semaphore is raised, so that the thread this wakes finds the request in
      // the queue.
      AtlasQueue::push(mRequests, mRequestMutex, request);
      Semaphore::release(mSemaphore);
      return;
   }
}

void AtlasDeferredFile::perform(AtlasDeferredIO* request)
{
   {
      // The mutex covers the transfer alone and is released before finish, so callbacks run
      // without it. Without a stream nothing is transferred, but the request is still finished and
      // its callback can see that it did not succeed.
      MutexLocker lock(mFileMutex);
      if (mStream)
         request->doAction(*mStream);
   }
   finish(request);
}

void AtlasDeferredFile::finish(AtlasDeferredIO* request)
{
   // After either branch the request may be deleted or in the hands of another thread, so callers
   // must not use it again.
   if (request->mFlags & AtlasDeferredIO::CompleteOnMainThread)
      AtlasQueue::push(mCompleted, mCompletedMutex, request);
   else
      request->complete();
}

void AtlasDeferredFile::start()
{
   AssertFatal(mStream, "AtlasDeferredFile::start - no stream!");
   if (!mStream || mRunning.load())
      return;
   // Set before the thread exists, because the loop leaves as soon as it wakes and finds the flag
   // false.
   mRunning.store(true);
   mThread = new Thread(&AtlasDeferredFile::ioThreadEntry, this, true);
}

void AtlasDeferredFile::stop()
{
   if (!mThread)
      return;
   // The flag falls before the semaphore is raised. The other way round, the thread could use up
   // the wake-up, still see itself running and block again, and the join would never end. Requests
   // still queued stay there for completeLeftovers.
   mRunning.store(false);
   Semaphore::release(mSemaphore);
   delete mThread; // joins
   mThread = nullptr;
}

S32 AtlasDeferredFile::ioThreadEntry(void* self)
{
   static_cast<AtlasDeferredFile*>(self)->ioThreadLoop();
   return 0;
}

void AtlasDeferredFile::ioThreadLoop()
{
   // A dispatch from the main thread's sync pass wakes this thread; the
   // pass is not stopped for the read.
   Platform::setCurrentThreadBackground();
   for (;;)
   {
      // Each queued request adds one count, so one request is taken per wake-up. The count is
      // consumed before the request leaves the queue.
      Semaphore::acquire(mSemaphore, true);
      if (!mRunning.load())
         return;
      // Marked before the request leaves the queue, so that a waiter sees
      // it queued or being performed, never neither.
      mPerforming.store(true);
      if (AtlasDeferredIO* request = AtlasQueue::takeFirst(mRequests, mRequestMutex))
         perform(request);
      mPerforming.store(false);
   }
}

bool AtlasDeferredFile::hasPendingIO()
{
   // A count taken just to look is put back at once. The queue is checked as well because the IO
   // thread may already have consumed the count while its request is still listed.
   if (Semaphore::acquire(mSemaphore, false))
   {
      Semaphore::release(mSemaphore);
      return true;
   }
   MutexLocker lock(mRequestMutex);
   return !mRequests.empty();
}

void AtlasDeferredFile::completeLeftovers()
{
   // The queue is emptied under its lock and completed outside it, so a callback can queue again
   // without meeting a held mutex. Requests marked CompleteOnMainThread are also completed right
   // here, on the caller's thread.
   std::vector<AtlasDeferredIO*> leftovers;
   {
      MutexLocker lock(mRequestMutex);
      leftovers.swap(mRequests);
   }
   for (AtlasDeferredIO* request : leftovers)
      request->complete(); // never performed: succeeded() is false
   processCompleted();
}

void AtlasDeferredFile::processCompleted()
{
   std::vector<AtlasDeferredIO*> completed;
   {
      MutexLocker lock(mCompletedMutex);
      // The swap fixes the set for this call: a request parked by one of these callbacks waits for
      // the next call.
      completed.swap(mCompleted);
   }
   for (AtlasDeferredIO* request : completed)
      request->complete();
}

U32 AtlasDeferredFile::getStreamSize()
{
   MutexLocker lock(mFileMutex);
   return mStream ? mStream->getStreamSize() : 0;
}
