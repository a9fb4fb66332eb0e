// Streamed sounds: an AudioStreamSource owns a ring of OpenAL buffers queued
// on its sound's OpenAL source and keeps them filled from the file while the
// sound plays, so that a long file never sits whole in memory.
//
// - WavStreamSource reads uncompressed WAV in pieces of 32 KB;
// - VorbisStreamSource decodes Ogg Vorbis (".ogg", ".dpr") in pieces of 64 KB;
// - OggMixedStreamSource reads nothing: the video texture decodes a video's
//   sound track on its own thread and pushes the samples into its buffers.
//
// The source table (audioSource.h) makes them, sets them up (initStream)
// when they get a slot, refills them once per frame (updateBuffers) while
// they hold one, frees their buffers (freeStream) when they lose it, and
// destroys them on alxStop. A stream that gets a slot back starts its file
// over. Looping is done by rewinding the file, never by OpenAL.
//
// OpenAL errors while creating, filling or queueing buffers make the
// operation answer false and leave the stream as far as it got; the table
// keeps calling updateBuffers regardless.
#pragma once

#include "audio/audioSource.h"
#include "audio/vorbisFile.h"
#include "math/mPoint.h"

#include <deque>
#include <string>
#include <vector>

// What a looping or streamed sound remembers of itself, so that it can lose
// its OpenAL source and come back, and answer parameter queries meanwhile.
struct AudioSoundState
{
   AUDIOHANDLE mHandle = 0; // with its internal bits
   Audio::Description mDescription;
   AudioSampleEnvironment* mEnvironment = nullptr; // remembered only
   Point3F mPosition = Point3F(0.0f, 0.0f, 0.0f);
   Point3F mDirection = Point3F(0.0f, 1.0f, 0.0f);
   F32 mPitch = 1.0f; // answers queries; a sound that comes back plays at pitch 1
   F32 mScore = 0.0f; // loudness estimate
   U32 mCullTime = 0; // clock time when the sound lost its slot

   bool isInactive() const { return (mHandle & Audio::HandleInactiveBit) != 0; }
};

class AudioStreamSource : public AudioSoundState
{
public:
   // The stream for a file name: "oggMixedStream" (any case) gives the video
   // sound stream, a name ending in ".wav" a WAV stream, ".ogg" or ".dpr" a
   // Vorbis stream (any case); anything else null. The stream keeps its own
   // copy of the name.
   static AudioStreamSource* create(const char* fileName);

   virtual ~AudioStreamSource() = default;
   AudioStreamSource(const AudioStreamSource&) = delete;
   AudioStreamSource& operator=(const AudioStreamSource&) = delete;

   // Opens the file from its start and queues the first buffers on mSource.
   virtual bool initStream() = 0;
   // Refills and requeues the buffers OpenAL has played.
   virtual bool updateBuffers() = 0;
   // Detaches the buffers from mSource, deletes them and closes the file.
   virtual void freeStream() = 0;
   // Seconds decoded so far and the file's length; -1 where unknown.
   virtual F32 getElapsedTime() = 0;
   virtual F32 getTotalTime() = 0;
   // Seconds heard so far: the decoder's place less what is queued and not
   // yet played (the decoder's place where nothing is queued).
   virtual F32 getPlayedTime() { return getElapsedTime(); }
   // Moves a playing or paused stream; false when it cannot.
   virtual bool setPosition(F32 seconds) = 0;
   // Whether the stream has more to queue than its source has played: a
   // source that stopped then only ran dry and plays on after its refill.
   virtual bool hasMoreToPlay() const { return false; }

   const char* getFileName() const { return mFileName.c_str(); }
   bool isInitialized() const { return mInitialized; }

   ALuint mSource = 0; // the slot's source while the stream holds a slot, else 0

protected:
   explicit AudioStreamSource(const char* fileName) : mFileName(fileName) {}

   bool mInitialized = false;

private:
   std::string mFileName;
};

// The WAV and Vorbis streams: a file read in pieces into a ring of 16
// buffers. Subclasses open, read, rewind and close their file.
class FileStreamSource : public AudioStreamSource
{
public:
   static constexpr U32 RingSize = 16;

   bool initStream() override;
   bool updateBuffers() override;
   void freeStream() override;
   bool hasMoreToPlay() const override { return mInitialized && !mEndOfData; }

protected:
   FileStreamSource(const char* fileName, U32 pieceBytes);

   // Opens the file and sets mFormat, mFrequency and mTotalBytes; false
   // leaves it closed.
   virtual bool openFile() = 0;
   // Up to size sample bytes of whole frames into destination; the count
   // read, 0 or less at the end or on an error.
   virtual S32 readPiece(U8* destination, U32 size) = 0;
   // Back to the first sample.
   virtual void rewindFile() = 0;
   virtual void closeFile() = 0;

   // Fills and queues up to 16 buffers from the current place in the file.
   bool fillRing();
   ALint getSourceState() const;
   // Seconds of sound queued on the source and not yet played.
   F32 getUnplayedSeconds() const;

   ALenum mFormat = AL_NONE;
   U32 mFrequency = 0;
   U32 mTotalBytes = 0; // sample bytes of the whole file
   U32 mBytesLeft = 0;  // sample bytes not yet queued
   bool mEndOfData = false;
   bool mFileOpen = false;

private:
   enum class Fill
   {
      Filled,
      Empty,
      Failed
   };
   Fill fillBuffer(ALuint buffer);
   void rewind();
   bool requeue(ALuint buffer);

   std::vector<U8> mPiece; // decoding scratch of one piece
   ALuint mBuffers[RingSize] = {};
   std::deque<ALuint> mQueue; // the buffers queued on the source, oldest first
   bool mBuffersAllocated = false;
};

// Uncompressed WAV, read in 32 KB pieces. Its position and length are
// unknown (-1, with a warning) and it cannot be moved.
class WavStreamSource : public FileStreamSource
{
public:
   explicit WavStreamSource(const char* fileName);
   ~WavStreamSource() override;

   F32 getElapsedTime() override;
   F32 getTotalTime() override;
   bool setPosition(F32 seconds) override;

protected:
   bool openFile() override;
   S32 readPiece(U8* destination, U32 size) override;
   void rewindFile() override;
   void closeFile() override;

private:
   Stream* mStream = nullptr;
   U32 mDataStart = 0;
};

// Ogg Vorbis decoded to 16 bits in 64 KB pieces. Positions are the decoder's
// (ahead of what is heard by what is queued); a stream that lost its slot or
// finished keeps answering where its decoder stopped, and its length.
class VorbisStreamSource : public FileStreamSource
{
public:
   explicit VorbisStreamSource(const char* fileName);
   ~VorbisStreamSource() override;

   F32 getElapsedTime() override;
   F32 getTotalTime() override;
   F32 getPlayedTime() override;
   bool setPosition(F32 seconds) override;

protected:
   bool openFile() override;
   S32 readPiece(U8* destination, U32 size) override;
   void rewindFile() override;
   void closeFile() override;

private:
   U32 getFrameBytes() const;

   Stream* mStream = nullptr;
   OggVorbisFile mReader;
   bool mReaderOpen = false;
   F32 mLastPosition = -1.0f; // seconds, once the reader has closed
   F32 mTotalSeconds = -1.0f;
};

// The sound track of a video: 128 buffers that the video decoder thread takes,
// fills and queues itself. Nothing to refill, no position to move.
class OggMixedStreamSource : public AudioStreamSource
{
public:
   static constexpr U32 BufferCount = 128;

   OggMixedStreamSource();
   ~OggMixedStreamSource() override;

   bool initStream() override;
   bool updateBuffers() override { return true; }
   void freeStream() override;
   F32 getElapsedTime() override { return 0.0f; }
   F32 getTotalTime() override { return 1.0f; }
   bool setPosition(F32) override { return false; }

   // A buffer to fill: one never handed out, else one OpenAL has played; 0
   // when none is free yet.
   ALuint takeBuffer();
   // Queues a filled buffer on the source; false on an OpenAL error.
   bool queueBuffer(ALuint buffer);
   // The buffer the source plays now (the last one once all have played),
   // 0 while none is queued. Streaming sources do not tell it through
   // AL_BUFFER, so it is found from the queue's order and OpenAL's count of
   // buffers played.
   ALuint getPlayingBuffer();

private:
   std::deque<ALuint> mQueued; // on the source, oldest first
   ALuint mBuffers[BufferCount] = {};
   bool mHandedOut[BufferCount] = {};
   bool mBuffersAllocated = false;
};
