// The source table: opening and closing the device, finding sounds by
// handle, and making, starting and stopping sounds. The update that culls
// and revives lives in audioSourceUpdate.cpp.
#include "audio/audioInternal.h"

#include "core/resManager.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

using namespace AudioInternal;

namespace
{
Layer gLayer;
U32 gHandleCounter = 0;
const Audio::DeviceSetup* gDeviceSetup = nullptr;
U32 (*gClock)() = nullptr;

void* layerMutex()
{
   static void* mutex = Mutex::create();
   return mutex;
}

// The next serial: (counter + 1) AND 0x4FFFFFFF, never 0.
AUDIOHANDLE alxNextHandle()
{
   gHandleCounter = (gHandleCounter + 1) & Audio::HandleCompareMask;
   if (gHandleCounter == 0)
      gHandleCounter = 1;
   return gHandleCounter;
}

// The library bound, and the device and context opened with its entries.
// Nothing of it is the layer's until takeOver makes it so.
struct Opened
{
   OpenAL::Binding binding; // empty when the library could not be loaded
   OpenALDevice openAL;     // what could not be made stays null
};

// Loads OpenAL into its own binding and opens the device and a context on it
// with the binding's entries, touching nothing of the layer: a worker may do
// it while the main thread plays on.
void openOffToTheSide(Opened& opened)
{
   if (!OpenAL::bind(opened.binding))
      return;
   const OpenAL::Binding& al = opened.binding;
   OpenALDevice& pair = opened.openAL;
   pair.device = gDeviceSetup ? gDeviceSetup->openDevice() : al.alcOpenDevice(nullptr);
   if (pair.device)
      pair.context =
          al.alcCreateContext(pair.device, gDeviceSetup ? gDeviceSetup->contextAttributes : nullptr);
}

// Destroys the context (no longer current) and closes the device, through
// the entries they were made with.
void closeWith(OpenALDevice& pair, void (*destroyContext)(ALCcontext*),
               ALCboolean (*closeDevice)(ALCdevice*))
{
   if (pair.context)
      destroyContext(pair.context);
   if (pair.device)
      closeDevice(pair.device);
   pair = OpenALDevice{};
}

// Closes the layer's own device and context: the table in use made them.
void closeDevice(OpenALDevice& pair)
{
   if (pair.context)
      OpenAL::alcMakeContextCurrent(nullptr);
   closeWith(pair, OpenAL::alcDestroyContext, OpenAL::alcCloseDevice);
}

// --- opening ahead ------------------------------------------------------------------------------
// Loading OpenAL and opening its device and context takes tens of
// milliseconds, more with a sound server, and OpenAL Soft zero-fills
// megabytes of mixing state while it does: fresh pages whose faults, on
// some machines, do not overlap with the main thread's work. alxBeginOpen
// does it on a worker, off to the side (openOffToTheSide), so no entry point
// ever waits for it; alxOpen takes over what it made, waiting for it, and
// alxFinishOpening does so only once it has finished. alxOpenAfterFrame
// holds even the worker back until the main loop has drawn its next frame
// (alxFrameDrawn), so that a screen asked for first is on the screen first.
// All of this state is the main thread's; the worker writes only gAhead,
// which the main thread reads once gAheadDone says it has finished.
std::unique_ptr<Thread> gOpener;
Opened gAhead;
std::atomic<bool> gAheadDone{false};
bool gOpenAfterFrame = false;      // asked for, the worker not started yet
bool gLoopTakesOver = false;       // the worker's device goes to alxFinishOpening
void (*gOnOpened)(bool) = nullptr; // told when the open asked for ends

S32 openAhead(void*)
{
   openOffToTheSide(gAhead);
   gAheadDone.store(true, std::memory_order_release);
   return 0;
}

void startOpener(bool loopTakesOver)
{
   gAhead = Opened{};
   gAheadDone.store(false, std::memory_order_relaxed);
   gLoopTakesOver = loopTakesOver;
   gOpener = std::make_unique<Thread>(openAhead, nullptr, true);
}

// Waits for the worker and hands over what it made; nothing when none was
// started. Main thread, without the layer's lock.
std::optional<Opened> takeOpenedAhead()
{
   if (!gOpener)
      return std::nullopt;
   gOpener->join();
   gOpener.reset();
   gAheadDone.store(false, std::memory_order_relaxed);
   gLoopTakesOver = false;
   return std::exchange(gAhead, Opened{});
}

// The layer, closed, takes over the device and context opened: its entries
// become the table in use, the context current, and the sources are made.
// False (all closed again) when no context was made.
bool takeOver(Opened& opened)
{
   Layer& l = gLayer;
   OpenAL::install(opened.binding);
   l.openAL = std::exchange(opened.openAL, OpenALDevice{});
   if (!l.openAL.context)
   {
      closeDevice(l.openAL);
      OpenAL::unload();
      return false;
   }
   OpenAL::alcMakeContextCurrent(l.openAL.context);
   l.sourceCount = Audio::MaxSources;
   ALuint sources[Audio::MaxSources] = {};
   OpenAL::alGenSources(ALsizei(l.sourceCount), sources);
   for (U32 i = 0; i < l.sourceCount; ++i)
   {
      l.slots[i].source = sources[i];
      l.slots[i].handle = NULL_AUDIOHANDLE;
   }
   std::fill(std::begin(l.channelVolume), std::end(l.channelVolume), 1.0f);
   OpenAL::alGetError();
   OpenAL::alEnable(AL_DISTANCE_MODEL);
   OpenAL::alDistanceModel(AL_INVERSE_DISTANCE);
   alxListenerf(AL_GAIN_LINEAR, 1.0f);
   return true;
}

// The record of the list whose handle matches, or null.
template <class Record>
Record* findIn(const Vector<Record*>& list, AUDIOHANDLE handle)
{
   for (Record* record : list)
      if (handlesMatch(record->mHandle, handle))
         return record;
   return nullptr;
}

// Frees every image of a list and empties it.
void deleteImages(Vector<LoopingSound*>& list)
{
   for (LoopingSound* image : list)
      delete image;
   list.clear();
}

LoopingSound* alxAllocLoopingSound()
{
   Layer& l = layer();
   if (l.loopingFree.empty())
      return new LoopingSound;
   LoopingSound* image = l.loopingFree.last();
   l.loopingFree.pop_back();
   return image;
}

// The remembered placement of a transform: its translation and Y column.
void rememberPlacement(AudioSoundState& record, const MatrixF* transform)
{
   if (!transform)
      return;
   record.mPosition = transform->getPosition();
   record.mDirection = transform->getColumn(1);
}

// Fills a new looping image and lists it (and, without a slot, as inactive).
AUDIOHANDLE makeLoopingImage(AUDIOHANDLE handle, bool withoutSlot,
                             const Resource<AudioBuffer>& buffer,
                             const Audio::Description& description, F32 score,
                             AudioSampleEnvironment* environment, const MatrixF* transform)
{
   LoopingSound* image = alxAllocLoopingSound();
   image->mHandle = handle;
   image->mBuffer = buffer;
   image->mDescription = description;
   image->mScore = score;
   image->mEnvironment = environment;
   rememberPlacement(*image, transform);
   layer().looping.push_back(image);
   if (withoutSlot)
      layer().loopingInactive.push_back(image);
   return handle & Audio::HandleCallerMask;
}

// The volume a new sound is heard at: the description's, faded by its
// distance for a placed 3D sound.
F32 startingVolume(const Audio::Description& description, const MatrixF* transform)
{
   F32 volume = description.mVolume;
   if (transform && description.mIs3D)
      volume *= distanceFactor(distanceBetween(listenerPosition(), transform->getPosition()),
                               description.mReferenceDistance, description.mMaxDistance);
   return volume;
}

// A slot for a sound of that score: a free one, else one culled for it; -1.
S32 claimSlot(F32 score)
{
   if (score <= Audio::MinScore)
      return -1;
   S32 index = findFreeSlot();
   if (index >= 0)
      return index;
   alxUpdateScores(true);
   return alxCullSource(score);
}

AUDIOHANDLE makeStream(Slot& slot, const Audio::Description& description, const char* fileName,
                       const MatrixF* transform)
{
   slot.handle |= Audio::HandleStreamingBit | Audio::HandleNotStartedBit;
   AudioStreamSource* stream = AudioStreamSource::create(fileName);
   if (!stream)
   {
      clearSlot(slot);
      return NULL_AUDIOHANDLE;
   }
   stream->mHandle = slot.handle;
   stream->mSource = slot.source;
   stream->mDescription = description;
   stream->mScore = slot.score;
   stream->mEnvironment = slot.environment;
   rememberPlacement(*stream, transform);
   alxSetupStreamSource(stream);
   layer().streaming.push_back(stream);
   return slot.handle & Audio::HandleCallerMask;
}

AUDIOHANDLE createInSlot(Slot& slot, const Audio::Description& d, const char* fileName,
                         const MatrixF* transform, AudioSampleEnvironment* environment, F32 score)
{
   OpenAL::alGetError();
   Resource<AudioBuffer> buffer;
   if (!d.mIsStreaming)
   {
      buffer = AudioBuffer::find(fileName);
      if (!buffer)
         return NULL_AUDIOHANDLE;
   }
   slot.handle = alxNextHandle() | Audio::HandleInactiveBit;
   slot.type = d.mType;
   slot.buffer = buffer;
   slot.score = score;
   slot.environment = environment;
   slot.volume = d.mVolume;
   slot.priority = d.mPriority;
   if (d.mIsStreaming)
      return makeStream(slot, d, fileName, transform);
   alxApplyDescription(slot.source, d, d.mIs3D ? transform : nullptr, buffer.getObject());
   if (!d.mIsLooping)
      return slot.handle & Audio::HandleCallerMask;
   slot.handle |= Audio::HandleLoopingBit;
   return makeLoopingImage(slot.handle, false, buffer, d, score, environment, transform);
}

// Stops the slot's sound: the source unless it never started, then the slot.
void stopSlot(Slot& slot)
{
   if (!(slot.handle & Audio::HandleInactiveBit))
      OpenAL::alSourceStop(slot.source);
   clearSlot(slot);
}

// Takes a looping image or stream off its lists.
template <class Record>
void unlist(Record* record, Vector<Record*>& all, Vector<Record*>& inactive,
            Vector<Record*>& culled)
{
   if (!removeFrom(inactive, record))
      removeFrom(culled, record);
   removeFrom(all, record);
}

void stopLooping(AUDIOHANDLE handle)
{
   Layer& l = layer();
   if (LoopingSound* image = findLooping(handle))
   {
      unlist(image, l.looping, l.loopingInactive, l.loopingCulled);
      releaseLooping(image);
   }
}

void stopStream(AUDIOHANDLE handle)
{
   Layer& l = layer();
   if (AudioStreamSource* stream = findStream(handle))
   {
      unlist(stream, l.streaming, l.streamingInactive, l.streamingCulled);
      stream->freeStream();
      delete stream;
   }
}
} // namespace

namespace AudioInternal
{
Layer& layer()
{
   return gLayer;
}

Lock::Lock()
{
   Mutex::lock(layerMutex());
}

Lock::~Lock()
{
   Mutex::unlock(layerMutex());
}

U32 now()
{
   return gClock ? gClock() : Platform::getTickCount();
}

// --- finding ------------------------------------------------------------------------------

bool handlesMatch(AUDIOHANDLE a, AUDIOHANDLE b)
{
   return (a & Audio::HandleCompareMask) == (b & Audio::HandleCompareMask);
}

S32 findSlot(AUDIOHANDLE handle)
{
   if (handle == NULL_AUDIOHANDLE)
      return -1;
   for (U32 i = 0; i < gLayer.sourceCount; ++i)
      if (gLayer.slots[i].handle && handlesMatch(gLayer.slots[i].handle, handle))
         return S32(i);
   return -1;
}

S32 findFreeSlot()
{
   for (U32 i = 0; i < gLayer.sourceCount; ++i)
      if (!gLayer.slots[i].handle)
         return S32(i);
   return -1;
}

LoopingSound* findLooping(AUDIOHANDLE handle)
{
   return findIn(gLayer.looping, handle);
}

AudioStreamSource* findStream(AUDIOHANDLE handle)
{
   return findIn(gLayer.streaming, handle);
}

AudioSoundState* findRemembered(AUDIOHANDLE handle)
{
   if (handle & Audio::HandleLoopingBit)
      return findLooping(handle);
   if (handle & Audio::HandleStreamingBit)
      return findStream(handle);
   return nullptr;
}

// --- slots and records ----------------------------------------------------------------------

void clearSlot(Slot& slot)
{
   slot.handle = NULL_AUDIOHANDLE;
   slot.environment = nullptr;
   slot.buffer.unlock();
}

void fillSlotFrom(Slot& slot, const AudioSoundState& record)
{
   slot.handle = record.mHandle;
   slot.score = record.mScore;
   slot.priority = record.mDescription.mPriority;
   slot.volume = record.mDescription.mVolume;
   slot.type = record.mDescription.mType;
   slot.environment = record.mEnvironment;
}

void releaseLooping(LoopingSound* image)
{
   *image = LoopingSound();
   gLayer.loopingFree.push_back(image);
}

void detachStream(AudioStreamSource* stream)
{
   stream->freeStream();
   stream->mSource = 0;
}

// --- applying a description -------------------------------------------------------------------

void alxApplyDescription(ALuint source, const Audio::Description& d, const MatrixF* transform,
                         AudioBuffer* buffer)
{
   OpenAL::alSourcei(source, AL_BUFFER, buffer ? ALint(buffer->getALBuffer()) : 0);
   OpenAL::alSourcef(source, AL_GAIN, soundGain(d.mType, d.mVolume));
   OpenAL::alSourcei(source, AL_LOOPING, d.mIsLooping ? AL_TRUE : AL_FALSE);
   OpenAL::alSourcef(source, AL_PITCH, 1.0f);
   OpenAL::alSourcei(source, AL_CONE_INNER_ANGLE, d.mConeInsideAngle);
   OpenAL::alSourcei(source, AL_CONE_OUTER_ANGLE, d.mConeOutsideAngle);
   OpenAL::alSourcef(source, AL_CONE_OUTER_GAIN, d.mConeOutsideVolume);
   if (transform)
   {
      Point3F position = transform->getPosition();
      OpenAL::alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
      OpenAL::alSourcefv(source, AL_POSITION, &position.x);
      OpenAL::alSourcefv(source, AL_DIRECTION, &d.mConeVector.x);
   }
   else
   {
      OpenAL::alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      OpenAL::alSource3f(source, AL_POSITION, 0.0f, 0.0f, 1.0f);
   }
   OpenAL::alSourcef(source, AL_REFERENCE_DISTANCE, d.mReferenceDistance);
   OpenAL::alSourcef(source, AL_MAX_DISTANCE, d.mMaxDistance);
}

void alxApplyLoopingSound(ALuint source, LoopingSound* image)
{
   MatrixF placement;
   placement.setPosition(image->mPosition);
   alxApplyDescription(source, image->mDescription,
                       image->mDescription.mIs3D ? &placement : nullptr,
                       image->mBuffer.getObject());
}

void alxSetupStreamSource(AudioStreamSource* stream)
{
   stream->initStream();
   const Audio::Description& d = stream->mDescription;
   const ALuint source = stream->mSource;
   OpenAL::alSourcef(source, AL_GAIN, soundGain(d.mType, d.mVolume));
   OpenAL::alSourcef(source, AL_PITCH, 1.0f);
   OpenAL::alSourcei(source, AL_CONE_INNER_ANGLE, d.mConeInsideAngle);
   OpenAL::alSourcei(source, AL_CONE_OUTER_ANGLE, d.mConeOutsideAngle);
   OpenAL::alSourcef(source, AL_CONE_OUTER_GAIN, d.mConeOutsideVolume);
   if (!d.mIs3D)
      stream->mPosition = Point3F(0.0f, 0.0f, 1.0f);
   OpenAL::alSourcei(source, AL_SOURCE_RELATIVE, d.mIs3D ? AL_FALSE : AL_TRUE);
   OpenAL::alSourcefv(source, AL_POSITION, &stream->mPosition.x);
   if (d.mIs3D)
      OpenAL::alSourcefv(source, AL_DIRECTION, &d.mConeVector.x);
   OpenAL::alSourcef(source, AL_REFERENCE_DISTANCE, d.mReferenceDistance);
   OpenAL::alSourcef(source, AL_MAX_DISTANCE, d.mMaxDistance);
}
} // namespace AudioInternal

// --- opening and closing ----------------------------------------------------------------------

bool alxBeginOpen()
{
   if (alxIsOpening() || gLayer.openAL.context)
      return false;
   startOpener(false);
   return true;
}

bool alxOpenAfterFrame(void (*onOpened)(bool opened))
{
   if (alxIsOpening() || gLayer.openAL.context)
      return false;
   gOpenAfterFrame = true;
   gOnOpened = onOpened;
   return true;
}

bool alxIsOpening()
{
   return gOpenAfterFrame || gOpener;
}

AlxOpening alxFinishOpening()
{
   if (!alxIsOpening())
      return AlxOpening::None;
   // A device of alxBeginOpen waits for alxOpen.
   if (gOpenAfterFrame || !gLoopTakesOver || !gAheadDone.load(std::memory_order_acquire))
      return AlxOpening::Pending;
   void (*onOpened)(bool) = std::exchange(gOnOpened, nullptr);
   const bool opened = alxOpen(); // the worker has ended: nothing to wait for
   if (onOpened)
      onOpened(opened);
   return opened ? AlxOpening::Opened : AlxOpening::Failed;
}

void alxFrameDrawn()
{
   alxFinishOpening();
   if (!gOpenAfterFrame)
      return;
   gOpenAfterFrame = false;
   startOpener(true);
}

bool alxOpen()
{
   // An open asked for after a frame is superseded by this one.
   gOpenAfterFrame = false;
   std::optional<Opened> ahead = takeOpenedAhead();
   Lock lock;
   alxClose();
   // A worker that could not even load the library (or none) is tried
   // again here.
   Opened opened;
   if (ahead && ahead->binding.library)
      opened = std::move(*ahead);
   else
      openOffToTheSide(opened);
   return takeOver(opened);
}

void alxClose()
{
   // A device opened ahead and never taken over closes with the rest, with
   // the entries it was opened with; an open asked for is forgotten.
   gOpenAfterFrame = false;
   gOnOpened = nullptr;
   if (std::optional<Opened> ahead = takeOpenedAhead())
      closeWith(ahead->openAL, ahead->binding.alcDestroyContext, ahead->binding.alcCloseDevice);
   Lock lock;
   Layer& l = gLayer;
   alxStopAll();
   deleteImages(l.looping);
   deleteImages(l.loopingFree);
   l.loopingInactive.clear();
   l.loopingCulled.clear();
   for (Slot& slot : l.slots)
      slot.buffer.unlock();
   // Buffers nothing holds any more go while their context still exists.
   if (ResourceManager && l.openAL.context)
      ResourceManager->purge();
   if (l.sourceCount)
   {
      ALuint sources[Audio::MaxSources];
      for (U32 i = 0; i < l.sourceCount; ++i)
         sources[i] = l.slots[i].source;
      OpenAL::alDeleteSources(ALsizei(l.sourceCount), sources);
   }
   l.sourceCount = 0;
   closeDevice(l.openAL);
   OpenAL::unload();
}

bool alxIsOpen()
{
   return gLayer.openAL.context != nullptr;
}

// --- making sounds ----------------------------------------------------------------------------

AUDIOHANDLE alxCreateSource(const Audio::Description* description, const char* fileName,
                            const MatrixF* transform, AudioSampleEnvironment* environment)
{
   Lock lock;
   if (!gLayer.openAL.context || !description || !fileName || !*fileName)
      return NULL_AUDIOHANDLE;
   const Audio::Description& d = *description;
   if (d.mType < 0 || d.mType >= S32(Audio::ChannelCount))
      return NULL_AUDIOHANDLE;
   const bool plain = !d.mIsLooping && !d.mIsStreaming;
   const F32 channelVolume = gLayer.channelVolume[d.mType];
   if (plain && channelVolume == 0.0f)
      return NULL_AUDIOHANDLE;
   const F32 score = startingVolume(d, transform) * channelVolume;
   if (plain && score <= Audio::MinScore)
      return NULL_AUDIOHANDLE;
   S32 index = claimSlot(score);
   if (index >= 0)
      return createInSlot(gLayer.slots[index], d, fileName, transform, environment, score);
   // Without a slot only a looping buffer sound lives on, as an image.
   if (!d.mIsLooping || d.mIsStreaming)
      return NULL_AUDIOHANDLE;
   Resource<AudioBuffer> buffer = AudioBuffer::find(fileName);
   if (!buffer)
      return NULL_AUDIOHANDLE;
   AUDIOHANDLE handle = alxNextHandle() | Audio::HandleLoopingBit | Audio::HandleInactiveBit;
   return makeLoopingImage(handle, true, buffer, d, score, environment, transform);
}

AUDIOHANDLE alxCreateSourceFromDescription(const AudioDescription* description,
                                           const char* fileName, const MatrixF* transform,
                                           AudioSampleEnvironment* environment)
{
   if (!description)
      return NULL_AUDIOHANDLE;
   return alxCreateSource(description->getDescription(), fileName, transform, environment);
}

AUDIOHANDLE alxCreateSourceFromProfile(const AudioProfile* profile, const MatrixF* transform)
{
   if (!profile)
      return NULL_AUDIOHANDLE;
   return alxCreateSourceFromDescription(profile->mDescriptionObject, profile->mFilename,
                                         transform, profile->mSampleEnvironment);
}

// --- starting and stopping ----------------------------------------------------------------------

AUDIOHANDLE alxPlay(AUDIOHANDLE handle)
{
   Lock lock;
   S32 index = findSlot(handle);
   if (index >= 0)
   {
      Slot& slot = gLayer.slots[index];
      if (slot.handle & Audio::HandleInactiveBit)
      {
         const U32 started = ~(Audio::HandleNotStartedBit | Audio::HandleInactiveBit);
         slot.handle &= started;
         if (LoopingSound* image = findLooping(handle))
            image->mHandle &= started;
         if (AudioStreamSource* stream = findStream(handle))
            stream->mHandle &= started;
         OpenAL::alSourcePlay(slot.source);
      }
      return handle;
   }
   LoopingSound* image = findLooping(handle);
   if (!image)
      return NULL_AUDIOHANDLE;
   if (removeFrom(gLayer.loopingInactive, image))
      gLayer.loopingCulled.push_back(image);
   else if (!gLayer.loopingCulled.contains(image))
      return NULL_AUDIOHANDLE;
   alxUpdateLoopingCulled();
   return handle;
}

AUDIOHANDLE alxPlayProfile(const AudioProfile* profile, const MatrixF* transform)
{
   Lock lock;
   AUDIOHANDLE handle = alxCreateSourceFromProfile(profile, transform);
   return handle ? alxPlay(handle) : NULL_AUDIOHANDLE;
}

void alxStop(AUDIOHANDLE handle)
{
   Lock lock;
   S32 index = findSlot(handle);
   if (index >= 0)
      stopSlot(gLayer.slots[index]);
   if (handle & Audio::HandleLoopingBit)
      stopLooping(handle);
   if (handle & Audio::HandleStreamingBit)
      stopStream(handle);
}

void alxStopAll()
{
   Lock lock;
   for (U32 i = gLayer.sourceCount; i-- > 0;)
      if (gLayer.slots[i].handle)
         alxStop(gLayer.slots[i].handle);
   while (!gLayer.looping.empty())
      alxStop(gLayer.looping.last()->mHandle);
   while (!gLayer.streaming.empty())
      alxStop(gLayer.streaming.last()->mHandle);
}

bool alxIsPlaying(AUDIOHANDLE handle)
{
   Lock lock;
   S32 index = findSlot(handle);
   if (index < 0)
      return false;
   ALint state = AL_STOPPED;
   OpenAL::alGetSourcei(gLayer.slots[index].source, AL_SOURCE_STATE, &state);
   return state == AL_PLAYING;
}

ALuint alxFindSource(AUDIOHANDLE handle)
{
   Lock lock;
   S32 index = findSlot(handle);
   return index >= 0 ? gLayer.slots[index].source : ALuint(-1);
}

AudioStreamSource* alxFindAudioStreamSource(AUDIOHANDLE handle)
{
   Lock lock;
   return (handle & Audio::HandleStreamingBit) ? findStream(handle) : nullptr;
}

AudioEnvironment* alxGetEnvironment()
{
   return nullptr;
}

// --- set-up for tests and tools ------------------------------------------------------------

namespace Audio
{
void setDeviceSetup(const DeviceSetup* setup)
{
   gDeviceSetup = setup;
}

void setClock(U32 (*clock)())
{
   gClock = clock;
}

void setHandleCounter(U32 value)
{
   gHandleCounter = value;
}
} // namespace Audio
