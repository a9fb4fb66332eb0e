// The source table's state and the steps its files share. Only the audio
// layer includes this.
//
// Every record of a sound lives in exactly one of these places:
//   - a slot (plain sounds only ever live there);
//   - looping list: every looping image alive, with or without a slot;
//     looping inactive list: images made without a slot, or whose slot was
//     taken before they were started; looping culled list: images that were
//     playing, lost their slot and wait to come back;
//   - streaming list: every stream alive; streaming inactive and culled lists
//     as for the images.
// A looping or streamed sound that holds a slot has the same handle there.
// List order does not matter: removal moves the last element into the hole.
#pragma once

#include "audio/audioSource.h"
#include "audio/audioStreamSource.h"
#include "core/vector.h"

// A looping buffer sound's image: what it needs to get a slot back.
struct LoopingSound : public AudioSoundState
{
   Resource<AudioBuffer> mBuffer; // one lock of its own
};

namespace AudioInternal
{
struct Slot
{
   ALuint source = 0;      // made by alxOpen, kept for the context's life
   AUDIOHANDLE handle = 0; // 0: free; otherwise with its internal bits
   S32 type = 0;           // channel 0..31
   F32 volume = 0.0f;      // the sound's own linear volume
   F32 priority = 0.0f;
   F32 score = 0.0f;
   AudioSampleEnvironment* environment = nullptr;
   Resource<AudioBuffer> buffer; // buffer sounds only
};

// An OpenAL device and the context made on it (current while open).
struct OpenALDevice
{
   ALCdevice* device = nullptr;
   ALCcontext* context = nullptr;
};

struct Layer
{
   OpenALDevice openAL;
   U32 sourceCount = 0;
   Slot slots[Audio::MaxSources];
   F32 channelVolume[Audio::ChannelCount] = {};
   F32 masterVolume = 1.0f;

   Vector<LoopingSound*> looping;
   Vector<LoopingSound*> loopingFree;
   Vector<LoopingSound*> loopingInactive;
   Vector<LoopingSound*> loopingCulled;
   Vector<AudioStreamSource*> streaming;
   Vector<AudioStreamSource*> streamingInactive;
   Vector<AudioStreamSource*> streamingCulled;
};

Layer& layer();

// Holds the layer's one (recursive) lock for a scope: every entry point takes it.
class Lock
{
public:
   Lock();
   ~Lock();
   Lock(const Lock&) = delete;
   Lock& operator=(const Lock&) = delete;
};

// The culling clock, in milliseconds.
U32 now();

// --- finding ------------------------------------------------------------------------------

bool handlesMatch(AUDIOHANDLE a, AUDIOHANDLE b);
// The slot the handle owns, or -1.
S32 findSlot(AUDIOHANDLE handle);
S32 findFreeSlot();
LoopingSound* findLooping(AUDIOHANDLE handle);
AudioStreamSource* findStream(AUDIOHANDLE handle);
// The looping image of a looping handle, else the stream of a streaming one.
AudioSoundState* findRemembered(AUDIOHANDLE handle);

// Removes the record when the list holds it; true when it did.
template <class T>
bool removeFrom(Vector<T*>& list, T* record)
{
   S32 at = list.find_next(record);
   if (at < 0)
      return false;
   list.erase_fast(U32(at));
   return true;
}

// --- slots and records ----------------------------------------------------------------------

// Frees the slot: handle 0, no environment, buffer released.
void clearSlot(Slot& slot);
// The slot takes the record's handle, score, volume, priority, channel and environment.
void fillSlotFrom(Slot& slot, const AudioSoundState& record);
// Clears the image and puts it in the free pool (it must be in no other list).
void releaseLooping(LoopingSound* image);
// A stream that loses its slot: its buffers are freed and its source forgotten.
void detachStream(AudioStreamSource* stream);

// --- gains and distances ---------------------------------------------------------------------

// alxLinearToGain(channelVolume[type] x volume x master), the product clamped to 0..1.
F32 soundGain(S32 type, F32 volume);
Point3F listenerPosition();
// 0 when every squared axis difference is at most 0.0001.
F32 distanceBetween(const Point3F& a, const Point3F& b);
// 0 at or beyond max, 1 up to reference, falling linearly between.
F32 distanceFactor(F32 distance, F32 reference, F32 max);

// --- steps of the table ------------------------------------------------------------------------

void alxApplyDescription(ALuint source, const Audio::Description& description,
                         const MatrixF* transform, AudioBuffer* buffer);
void alxApplyLoopingSound(ALuint source, LoopingSound* image);
void alxSetupStreamSource(AudioStreamSource* stream);
// Frees the slot whose priority + score is smallest and below score; its
// looping image or stream waits to come back. The slot index, or -1.
S32 alxCullSource(F32 score);
void alxUpdateScores(bool sourcesOnly);
void alxUpdateLoopingCulled();
void alxUpdateStreams();
} // namespace AudioInternal
