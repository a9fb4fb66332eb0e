// Deferred file IO of a streamed terrain file: AtlasDeferredIO is one
// positioned read or write, AtlasDeferredFile owns the open stream and the IO
// thread that performs queued requests in the order queued.
//
// Threads. Deferred requests (ReadDeferred, WriteDeferred) run on the IO
// thread; immediate ones on the caller's thread. A request completes on the
// thread that performed it (its callback runs there) unless it carries
// CompleteOnMainThread, in which case it waits in the completed queue for
// `processCompleted`. The file mutex is held around every stream access;
// each queue has its own mutex, always taken alone.
//
// Outcome. A transfer that moved fewer bytes than asked (a short read, a
// failed write) is a failure: the request's `succeeded` is false and its
// callback sees that; nothing is reported as done that was not done.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class FileStream;
class Stream;
class Thread;

class AtlasDeferredIO
{
public:
   enum Action : S32
   {
      ReadDeferred = 1,
      WriteDeferred = 2,
      ReadImmediate = 3,
      WriteImmediate = 4,
   };

   enum Flags : U32
   {
      DeleteOnComplete = 0x01,
      OwnsBuffer = 0x02,      // the request frees the buffer after completion
      Completed = 0x08,       // set by complete()
      HasCallback = 0x10,
      Append = 0x20,          // the offset becomes the stream's size when performed
      CompleteOnMainThread = 0x40,
   };

   // Runs on completion with the request itself (which the callback must
   // not delete; DeleteOnComplete does that afterwards).
   typedef std::function<void(AtlasDeferredIO& request)> Callback;

   AtlasDeferredIO(S32 action, U32 offset, U32 length, U8* buffer, U32 flags);
   ~AtlasDeferredIO();
   AtlasDeferredIO(const AtlasDeferredIO&) = delete;
   AtlasDeferredIO& operator=(const AtlasDeferredIO&) = delete;

   // Sets the callback and the HasCallback flag.
   void setCallback(Callback callback);

   // Performs the transfer on the stream (the caller holds the file mutex).
   // A read without a buffer allocates one of the length. Answers (and
   // records) whether every byte moved.
   bool doAction(Stream& stream);
   // Sets Completed, calls the callback, frees an owned buffer, deletes the
   // request when asked: the request may be gone on return.
   void complete();

   // Frees the buffer when the request owns or allocated it; clears it.
   void releaseBuffer();

   bool succeeded() const { return mSucceeded; }
   bool isComplete() const { return (mFlags & Completed) != 0; }

   S32 mAction;
   U32 mOffset;
   U32 mLength;
   // Freed on completion with OwnsBuffer. One that doAction allocated
   // without OwnsBuffer outlives completion (the completing side takes the
   // bytes) and is freed by releaseBuffer or with the request.
   U8* mBuffer;
   U32 mFlags;
   Callback mCallback;

private:
   bool mSucceeded = false;
   bool mAllocatedBuffer = false;
};

class AtlasDeferredFile
{
public:
   AtlasDeferredFile();
   // Stops the thread, deletes requests never performed, closes the stream.
   ~AtlasDeferredFile();
   AtlasDeferredFile(const AtlasDeferredFile&) = delete;
   AtlasDeferredFile& operator=(const AtlasDeferredFile&) = delete;

   // (Re)opens the stream: accessMode 0 read, 2 read and write.
   bool initStream(const char* path, U32 accessMode);
   // Reopens the stream for reading and writing unless it already is.
   void ensureStreamWritable();
   bool isWritable() const { return mWritable; }
   bool hasStream() const { return mStream != nullptr; }
   const char* getFileName() const { return mFileName.c_str(); }

   // Takes over a request: immediate ones run now on this thread, deferred
   // ones go to the IO thread's queue.
   void queue(AtlasDeferredIO* request);

   void start();
   void stop();
   // With the thread stopped: completes every request still queued, as
   // failed, and every one waiting for processCompleted, so that their
   // owners (callbacks) get them back. The destructor does it too.
   void completeLeftovers();
   bool isRunning() const { return mRunning.load(); }

   // True while a count of the IO semaphore is unconsumed or the request
   // queue is not empty (a request already taken out is not counted).
   bool hasPendingIO();
   // True while the IO thread performs or completes a request it took out
   // (whose callback may queue more, such as a stub record rewrite).
   bool isPerforming() const { return mPerforming.load(); }
   // Main thread: completes the requests that asked to complete there.
   void processCompleted();

   // The stream's size under the file mutex (0 without a stream).
   U32 getStreamSize();

   // Held around every positioned access to the stream; callers that read
   // the stream themselves (immediate loads, open) take it too.
   void* getFileMutex() const { return mFileMutex; }
   // Valid only while the file mutex is held.
   FileStream* getStream() const { return mStream; }

private:
   static S32 ioThreadEntry(void* self);
   void ioThreadLoop();
   // Performs a request under the file mutex and completes or parks it.
   void perform(AtlasDeferredIO* request);
   void finish(AtlasDeferredIO* request);

   std::string mFileName;
   void* mFileMutex;
   FileStream* mStream = nullptr;
   std::vector<AtlasDeferredIO*> mRequests;
   void* mRequestMutex;
   std::vector<AtlasDeferredIO*> mCompleted;
   void* mCompletedMutex;
   bool mWritable = false;
   Thread* mThread = nullptr;
   std::atomic<bool> mRunning{false};
   std::atomic<bool> mPerforming{false};
   void* mSemaphore;
};
