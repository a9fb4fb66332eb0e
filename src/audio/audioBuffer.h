// AudioBuffer: a sound file held as a resource of the resource manager,
// together with the OpenAL buffer that holds its decoded samples. Every sound
// that plays a file shares its one AudioBuffer, found by file name through
// the resource manager, which is the cache. The samples are read and handed
// to OpenAL only when a sound first needs them (getALBuffer).
//
// Files: WAV (8 or 16-bit PCM, mono or stereo) and Ogg Vorbis (".ogg",
// ".dpr", decoded whole to 16-bit). A file that cannot be read or decoded
// gives no OpenAL buffer and a warning that names it and the reason.
//
// Ownership: the resource manager owns the AudioBuffer; callers hold it
// through a Resource<AudioBuffer> handle (a lock). The OpenAL buffer is
// deleted with the AudioBuffer, when the manager purges it.
//
// Main thread only.
#pragma once

#include "audio/openAL.h"
#include "core/resManager.h"

#include <vector>

class Stream;

// The OpenAL format of samples of 1 (mono) or 2 (stereo) channels of 8
// (unsigned) or 16 bits (signed).
ALenum alFormatOf(U32 channels, U32 bits);

// Decoded samples in one of the four OpenAL formats: unsigned 8-bit or signed
// 16-bit (host byte order), channels interleaved.
struct AudioSampleData
{
   ALenum format = AL_NONE;
   U32 frequency = 0;
   U32 channels = 0;
   U32 bitsPerSample = 0;
   std::vector<U8> bytes; // whole sample frames only

   void setFormat(U32 channelCount, U32 bits, U32 rate);
   U32 getFrameBytes() const { return channels * bitsPerSample / 8; }
};

class AudioBuffer : public ResourceInstance
{
public:
   explicit AudioBuffer(StringTableEntry fileName) : mFileName(fileName) {}
   ~AudioBuffer() override;
   AudioBuffer(const AudioBuffer&) = delete;
   AudioBuffer& operator=(const AudioBuffer&) = delete;

   // The buffer of a sound file, created and added to the resource manager on
   // first request. A ".wav" name falls back to the same name with ".ogg".
   // The handle is not loaded when neither file exists.
   static Resource<AudioBuffer> find(const char* fileName);

   // The OpenAL buffer with the file's samples, read and filled on first use
   // in each OpenAL context; 0 without a current context or when the file
   // cannot be read.
   ALuint getALBuffer();
   // Fill the OpenAL buffer from the entry's file; false (with a warning)
   // when the file is refused or OpenAL rejects the samples.
   bool readWAV(ResourceObject* object);
   bool readOgg(ResourceObject* object);

   // The decoders, usable without OpenAL. name is only for the messages.
   static bool decodeWAV(Stream& stream, const char* name, AudioSampleData& out);
   static bool decodeOgg(Stream& stream, const char* name, AudioSampleData& out);

   // Registers ".wav", ".ogg" and ".dpr" with the resource manager, with a
   // create function that makes no instance: AudioBuffers come only from find.
   static void registerResourceTypes(ResManager& manager);

   StringTableEntry getFileName() const { return mFileName; }

private:
   // Adds a buffer for the file to the manager when the file exists, and
   // points the handle at it.
   static bool addBuffer(const char* fileName, Resource<AudioBuffer>& handle);
   typedef bool (*Decoder)(Stream& stream, const char* name, AudioSampleData& out);
   bool readFile();
   bool readWith(ResourceObject* object, Decoder decode);
   bool upload(const AudioSampleData& samples);

   StringTableEntry mFileName; // the path the buffer was added under
   ALuint mALBuffer = 0;       // 0 until filled
   ALCcontext* mContext = nullptr; // the context mALBuffer was made in
};
