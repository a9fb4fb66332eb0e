// AudioBuffer: finding buffers through the resource manager and filling
// their OpenAL buffers. The decoders live in audioBufferDecode.cpp.
#include "audio/audioBuffer.h"

#include "console/console.h"
#include "core/stream.h"
#include "core/stringTable.h"

#include <cstring>
#include <string>

namespace
{
// The resource create function of sound files: buffers are made by find.
ResourceInstance* constructNoAudioInstance(Stream&)
{
   // With no instance from here, load can only return an AudioBuffer that addBuffer has already
   // put into the manager. That is why find tries load first and creates the buffer itself when
   // load gives nothing.
   return nullptr;
}

// For a name ending in ".wav" (any case) the same name ending in ".ogg";
// otherwise "".
std::string oggAlternativeOf(const char* fileName)
{
   // "Boom.WAV" has 8 characters, so the first 5, "Boom.", are kept and the result is "Boom.ogg".
   // Names shorter than the extension are rejected before the pointer steps back by 4.
   size_t length = std::strlen(fileName);
   if (length < 4 || !ResManager::hasExtension(fileName + length - 4, ".wav"))
      return std::string();
   return std::string(fileName, length - 3) + "ogg";
}
} // namespace

AudioBuffer::~AudioBuffer()
{
   // Buffer names belong to the context that made them. Deleting under another context could
   // remove a different sound's buffer that happens to have the same number.
   if (mALBuffer && mContext == OpenAL::alcGetCurrentContext())
      OpenAL::alDeleteBuffers(1, &mALBuffer);
}

void AudioBuffer::registerResourceTypes(ResManager& manager)
{
   for (const char* extension : {".wav", ".ogg", ".dpr"})
      manager.registerExtension(extension, constructNoAudioInstance);
}

// --- finding ------------------------------------------------------------------------------

Resource<AudioBuffer> AudioBuffer::find(const char* fileName)
{
   Resource<AudioBuffer> buffer;
   if (!fileName || !*fileName || !ResourceManager)
      return buffer;
   // Instances already in the manager are tried under both names before a new one is added, so
   // sounds of one file share one buffer.
   buffer = ResourceManager->load(fileName);
   if (buffer)
      return buffer;
   std::string alternative = oggAlternativeOf(fileName);
   if (!alternative.empty())
   {
      buffer = ResourceManager->load(alternative.c_str());
      if (buffer)
         return buffer;
   }
   if (!addBuffer(fileName, buffer) && !alternative.empty())
      addBuffer(alternative.c_str(), buffer);
   return buffer;
}

bool AudioBuffer::addBuffer(const char* fileName, Resource<AudioBuffer>& handle)
{
   if (!ResourceManager->lookup(fileName))
      return false;
   AudioBuffer* buffer = new AudioBuffer(StringTable::insert(fileName));
   // A refused add leaves ownership here, hence the delete. The load below then decides the result
   // from what the manager holds under the name.
   if (!ResourceManager->add(fileName, buffer))
      delete buffer;
   handle = ResourceManager->load(fileName);
   return bool(handle);
}

// --- the OpenAL buffer ----------------------------------------------------------------------

ALuint AudioBuffer::getALBuffer()
{
   ALCcontext* context = OpenAL::alcGetCurrentContext();
   if (!context)
      return 0;
   // Drops an error left by earlier calls, so that the check after alGenBuffers sees only its own.
   OpenAL::alGetError();
   // A name from a context that was closed since may stand for another
   // buffer of the current one.
   if (mALBuffer && mContext == context && OpenAL::alIsBuffer(mALBuffer))
      return mALBuffer;
   // The old name is forgotten, not deleted, because it may not belong to this context.
   mALBuffer = 0;
   mContext = context;
   OpenAL::alGenBuffers(1, &mALBuffer);
   if (OpenAL::alGetError() != AL_NO_ERROR)
      return mALBuffer = 0;
   if (readFile())
      return mALBuffer;
   // The next call starts over with a new name.
   OpenAL::alDeleteBuffers(1, &mALBuffer);
   return mALBuffer = 0;
}

bool AudioBuffer::readFile()
{
   ResourceObject* object = ResourceManager ? ResourceManager->lookup(mFileName) : nullptr;
   size_t length = mFileName ? std::strlen(mFileName) : 0;
   // At least 4 characters are needed for the extension test to stay inside the name.
   if (!object || length <= 3)
      return false;
   const char* last4 = mFileName + length - 4;
   if (ResManager::hasExtension(last4, ".wav"))
      return readWAV(object);
   if (ResManager::hasExtension(last4, ".ogg") || ResManager::hasExtension(last4, ".dpr"))
      return readOgg(object);
   return false;
}

bool AudioBuffer::readWAV(ResourceObject* object)
{
   return readWith(object, decodeWAV);
}

bool AudioBuffer::readOgg(ResourceObject* object)
{
   return readWith(object, decodeOgg);
}

bool AudioBuffer::readWith(ResourceObject* object, Decoder decode)
{
   Stream* stream = object ? ResourceManager->openStream(object) : nullptr;
   if (!stream)
      return false;
   AudioSampleData samples;
   bool decoded = decode(*stream, mFileName, samples);
   // The stream goes back to the manager whether or not decoding worked, and before the samples
   // are handed to OpenAL.
   ResourceManager->closeStream(stream);
   return decoded && upload(samples);
}

bool AudioBuffer::upload(const AudioSampleData& samples)
{
   OpenAL::alBufferData(mALBuffer, samples.format, samples.bytes.data(),
                        ALsizei(samples.bytes.size()), ALsizei(samples.frequency));
   // Reading the error also clears it, so a refused upload does not show up in the next caller's
   // check.
   ALenum error = OpenAL::alGetError();
   if (error != AL_NO_ERROR)
      Con::warnf("AudioBuffer: OpenAL refused the samples of '%s' (error 0x%X)", mFileName,
                 U32(error));
   return error == AL_NO_ERROR;
}
