// Streams: choosing the kind by file name, the ring of buffers that WAV and
// Vorbis streams share, and the video's sound stream.
//
// The ring: 16 buffers are filled and queued when the stream starts. Each
// update unqueues what OpenAL has played, fills it with the next piece and
// queues it again; once the file has ended a played buffer leaves the ring,
// so the source falls silent when its queue has played. A looping stream
// reads on from its file's start within the piece where the data ends. A
// source that ran dry before its refill (a long frame, or a seek) keeps its
// slot and plays on from the refilled queue.
#include "audio/audioInternal.h"

#include "core/resManager.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>

namespace
{
bool hasSuffix(const char* name, const char* suffix)
{
   const size_t length = std::strlen(name);
   return length >= 4 && strCompareNoCase(name + length - 4, suffix) == 0;
}

// Clears the OpenAL error state and tells whether anything failed since.
bool alFailed()
{
   return OpenAL::alGetError() != AL_NO_ERROR;
}
} // namespace

AudioStreamSource* AudioStreamSource::create(const char* fileName)
{
   if (!fileName)
      return nullptr;
   if (strCompareNoCase(fileName, "oggMixedStream") == 0)
      return new OggMixedStreamSource;
   if (hasSuffix(fileName, ".wav"))
      return new WavStreamSource(fileName);
   if (hasSuffix(fileName, ".ogg") || hasSuffix(fileName, ".dpr"))
      return new VorbisStreamSource(fileName);
   return nullptr;
}

// --- the ring of a file stream -------------------------------------------------------------

FileStreamSource::FileStreamSource(const char* fileName, U32 pieceBytes)
    : AudioStreamSource(fileName), mPiece(pieceBytes)
{
}

ALint FileStreamSource::getSourceState() const
{
   ALint state = AL_STOPPED;
   OpenAL::alGetSourcei(mSource, AL_SOURCE_STATE, &state);
   return state;
}

bool FileStreamSource::initStream()
{
   mEndOfData = false;
   OpenAL::alSourceStop(mSource);
   OpenAL::alSourcei(mSource, AL_BUFFER, 0);
   if (mFileOpen)
      rewindFile();
   else if (!(mFileOpen = openFile()))
      return false;
   mBytesLeft = mTotalBytes;
   OpenAL::alGetError();
   if (!mBuffersAllocated)
   {
      OpenAL::alGenBuffers(RingSize, mBuffers);
      if (alFailed())
         return false;
      mBuffersAllocated = true;
   }
   if (!fillRing())
      return false;
   mInitialized = true;
   return true;
}

// One piece of the file into the buffer. A looping stream reads on from the
// file's start when its data ends, so that its buffers are full and its
// queue never runs out at the loop point (a file shorter than a piece is
// repeated within it); a file that gives nothing after a rewind ends it.
FileStreamSource::Fill FileStreamSource::fillBuffer(ALuint buffer)
{
   const U32 room = U32(mPiece.size());
   U32 filled = 0;
   bool rewound = false;
   while (filled < room)
   {
      const U32 piece = std::min(mBytesLeft, room - filled);
      const S32 got = piece ? readPiece(mPiece.data() + filled, piece) : 0;
      if (got > 0)
      {
         mBytesLeft -= U32(got);
         filled += U32(got);
         rewound = false;
      }
      if (got > 0 && U32(got) == piece && mBytesLeft > 0)
         continue;
      if (!mDescription.mIsLooping || rewound)
      {
         mEndOfData = true;
         break;
      }
      rewind();
      rewound = true;
   }
   if (filled == 0)
      return Fill::Empty;
   OpenAL::alBufferData(buffer, mFormat, mPiece.data(), ALsizei(filled), ALsizei(mFrequency));
   return alFailed() ? Fill::Failed : Fill::Filled;
}

bool FileStreamSource::fillRing()
{
   U32 filled = 0;
   while (filled < RingSize && !mEndOfData)
   {
      Fill fill = fillBuffer(mBuffers[filled]);
      if (fill == Fill::Failed)
         return false;
      if (fill == Fill::Filled)
         ++filled;
   }
   mQueue.assign(mBuffers, mBuffers + filled);
   if (filled)
      OpenAL::alSourceQueueBuffers(mSource, ALsizei(filled), mBuffers);
   OpenAL::alSourcei(mSource, AL_LOOPING, AL_FALSE);
   return !alFailed();
}

// The queue's bytes less the source's byte offset into it, at the ring's
// byte rate.
F32 FileStreamSource::getUnplayedSeconds() const
{
   if (!mInitialized || !mSource || mFrequency == 0)
      return 0.0f;
   S64 queued = 0;
   for (ALuint buffer : mQueue)
   {
      ALint size = 0;
      OpenAL::alGetBufferi(buffer, AL_SIZE, &size);
      queued += std::max(size, 0);
   }
   ALint offset = 0;
   OpenAL::alGetSourcei(mSource, AL_BYTE_OFFSET, &offset);
   const U32 frameBytes = (mFormat == AL_FORMAT_STEREO16) ? 4
                          : (mFormat == AL_FORMAT_MONO8)  ? 1
                                                          : 2;
   const S64 unplayed = std::max<S64>(queued - std::max(offset, 0), 0);
   return F32(F64(unplayed) / (F64(frameBytes) * mFrequency));
}

void FileStreamSource::rewind()
{
   rewindFile();
   mBytesLeft = mTotalBytes;
   mEndOfData = false;
}

// Refills a played buffer and queues it again; a buffer played after the
// data ended leaves the ring. False on an OpenAL error.
bool FileStreamSource::requeue(ALuint buffer)
{
   if (mEndOfData)
      return true;
   Fill fill = fillBuffer(buffer);
   if (fill != Fill::Filled)
      return fill == Fill::Empty;
   OpenAL::alSourceQueueBuffers(mSource, 1, &buffer);
   if (alFailed())
      return false;
   mQueue.push_back(buffer);
   if (mEndOfData && mDescription.mIsLooping)
      rewind();
   return true;
}

bool FileStreamSource::updateBuffers()
{
   if (!mInitialized)
      return false;
   if (mEndOfData && mDescription.mIsLooping)
      rewind();
   OpenAL::alGetError();
   const ALint state = getSourceState();
   ALint processed = 0;
   OpenAL::alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
   for (; processed > 0; --processed)
   {
      ALuint buffer = 0;
      OpenAL::alSourceUnqueueBuffers(mSource, 1, &buffer);
      if (!mQueue.empty() && mQueue.front() == buffer)
         mQueue.pop_front();
      if (alFailed() || !requeue(buffer))
         return false;
   }
   ALint queued = 0;
   OpenAL::alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
   if (state == AL_STOPPED && queued > 0)
      OpenAL::alSourcePlay(mSource);
   return true;
}

void FileStreamSource::freeStream()
{
   if (mBuffersAllocated)
   {
      // Queued buffers can be neither unqueued from a playing source nor deleted.
      if (mSource)
      {
         OpenAL::alSourceStop(mSource);
         OpenAL::alSourcei(mSource, AL_BUFFER, 0);
      }
      OpenAL::alDeleteBuffers(RingSize, mBuffers);
      mQueue.clear();
      std::fill(std::begin(mBuffers), std::end(mBuffers), 0u);
      mBuffersAllocated = false;
   }
   if (mFileOpen)
      closeFile();
   mFileOpen = false;
   mInitialized = false;
}

// --- the video's sound stream ------------------------------------------------------------------

OggMixedStreamSource::OggMixedStreamSource() : AudioStreamSource("oggMixedStream") {}

OggMixedStreamSource::~OggMixedStreamSource()
{
   freeStream();
}

bool OggMixedStreamSource::initStream()
{
   AudioInternal::Lock lock;
   OpenAL::alSourceStop(mSource);
   OpenAL::alSourcei(mSource, AL_BUFFER, 0);
   OpenAL::alGetError();
   mQueued.clear();
   if (!mBuffersAllocated)
   {
      OpenAL::alGenBuffers(BufferCount, mBuffers);
      if (alFailed())
         return false;
      mBuffersAllocated = true;
   }
   OpenAL::alSourcei(mSource, AL_LOOPING, AL_FALSE);
   mInitialized = true;
   return true;
}

ALuint OggMixedStreamSource::takeBuffer()
{
   AudioInternal::Lock lock;
   if (!mBuffersAllocated)
      return 0;
   for (U32 i = 0; i < BufferCount; ++i)
      if (!mHandedOut[i])
      {
         mHandedOut[i] = true;
         return mBuffers[i];
      }
   OpenAL::alGetError();
   ALint processed = 0;
   OpenAL::alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
   if (processed <= 0)
      return 0;
   ALuint buffer = 0;
   OpenAL::alSourceUnqueueBuffers(mSource, 1, &buffer);
   if (alFailed())
      return 0;
   if (!mQueued.empty() && mQueued.front() == buffer)
      mQueued.pop_front();
   return buffer;
}

bool OggMixedStreamSource::queueBuffer(ALuint buffer)
{
   AudioInternal::Lock lock;
   OpenAL::alGetError();
   OpenAL::alSourceQueueBuffers(mSource, 1, &buffer);
   if (alFailed())
      return false;
   mQueued.push_back(buffer);
   return true;
}

ALuint OggMixedStreamSource::getPlayingBuffer()
{
   AudioInternal::Lock lock;
   if (mQueued.empty() || !mSource)
      return 0;
   ALint processed = 0;
   OpenAL::alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
   return mQueued[std::min<size_t>(size_t(std::max(processed, 0)), mQueued.size() - 1)];
}

void OggMixedStreamSource::freeStream()
{
   AudioInternal::Lock lock;
   if (!mBuffersAllocated)
      return;
   if (mSource)
   {
      OpenAL::alSourceStop(mSource);
      OpenAL::alSourcei(mSource, AL_BUFFER, 0);
   }
   OpenAL::alDeleteBuffers(BufferCount, mBuffers);
   OpenAL::alGetError();
   std::fill(std::begin(mBuffers), std::end(mBuffers), 0u);
   std::fill(std::begin(mHandedOut), std::end(mHandedOut), false);
   mQueued.clear();
   mBuffersAllocated = false;
   mInitialized = false;
}
