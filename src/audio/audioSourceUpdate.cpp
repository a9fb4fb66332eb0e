// The source table's per-frame update: muting far sounds, freeing the slots
// of sounds that stopped, scoring, culling to make room, and bringing culled
// looping sounds and streams back.
//
// A sound's score estimates how loud it is heard: its volume times its
// channel volume, faded by its distance from the listener. A newcomer may
// take the slot whose priority + score is the smallest below its own score.
// A culled looping sound or stream waits at least 500 ms before it is
// scored again and may come back.
#include "audio/audioInternal.h"

#include <algorithm>

using namespace AudioInternal;

namespace
{
// A looping image or stream that loses its slot by culling. One that never
// started can no longer be started; one that played waits to come back.
template <class Record>
void cullRecord(Record* record, Vector<Record*>& inactiveList, Vector<Record*>& culledList)
{
   if (record->isInactive())
   {
      inactiveList.push_back(record);
      return;
   }
   record->mHandle |= Audio::HandleInactiveBit;
   record->mCullTime = now();
   culledList.push_back(record);
}

F32 slotScore(const Slot& slot, const Point3F& listener)
{
   F32 score = layer().channelVolume[slot.type] * slot.volume;
   ALint relative = AL_FALSE;
   OpenAL::alGetSourcei(slot.source, AL_SOURCE_RELATIVE, &relative);
   if (relative)
      return score;
   Point3F position;
   F32 reference = 0.0f, max = 1.0f;
   OpenAL::alGetSourcefv(slot.source, AL_POSITION, &position.x);
   OpenAL::alGetSourcef(slot.source, AL_REFERENCE_DISTANCE, &reference);
   OpenAL::alGetSourcef(slot.source, AL_MAX_DISTANCE, &max);
   return score * distanceFactor(distanceBetween(listener, position), reference, max);
}

F32 recordScore(const AudioSoundState& record, const Point3F& listener)
{
   const Audio::Description& d = record.mDescription;
   F32 score = d.mVolume;
   if (d.mIs3D)
      score *= distanceFactor(distanceBetween(listener, record.mPosition), d.mReferenceDistance,
                              d.mMaxDistance);
   return score * layer().channelVolume[d.mType];
}

bool waitedLongEnough(const AudioSoundState& record, U32 time)
{
   return time - record.mCullTime >= Audio::RevivalDelayMs;
}

// Rescores the records that have waited long enough.
template <class Record>
void rescoreCulled(const Vector<Record*>& list, const Point3F& listener)
{
   const U32 time = now();
   for (Record* record : list)
      if (record->isInactive() && waitedLongEnough(*record, time))
         record->mScore = recordScore(*record, listener);
}

// The culled records that may come back now, loudest first.
template <class Record>
Vector<Record*> revivalCandidates(const Vector<Record*>& culled)
{
   const U32 time = now();
   Vector<Record*> candidates;
   for (Record* record : culled)
      if (record->mScore > Audio::MinScore && waitedLongEnough(*record, time))
         candidates.push_back(record);
   std::stable_sort(candidates.begin(), candidates.end(),
                    [](const Record* a, const Record* b) { return a->mScore > b->mScore; });
   return candidates;
}

// Mutes the sounds beyond their maximum distance; regains the others.
void alxUpdateMaxDistance()
{
   const Point3F listener = listenerPosition();
   Layer& l = layer();
   for (U32 i = 0; i < l.sourceCount; ++i)
   {
      const Slot& slot = l.slots[i];
      ALint relative = AL_FALSE;
      if (slot.handle)
         OpenAL::alGetSourcei(slot.source, AL_SOURCE_RELATIVE, &relative);
      if (!slot.handle || relative)
         continue;
      Point3F position;
      F32 max = 0.0f;
      OpenAL::alGetSourcefv(slot.source, AL_POSITION, &position.x);
      OpenAL::alGetSourcef(slot.source, AL_MAX_DISTANCE, &max);
      F32 gain = distanceBetween(listener, position) > max ? 0.0f
                                                           : soundGain(slot.type, slot.volume);
      OpenAL::alSourcef(slot.source, AL_GAIN, gain);
   }
}

// The slot of a started sound whose source no longer plays is freed. A
// looping sound waits to come back; a stream is detached from the source,
// so that it is neither refilled nor restarted on a source another sound
// may take.
void releaseStoppedSlot(Slot& slot)
{
   Layer& l = layer();
   const bool started = !(slot.handle & Audio::HandleInactiveBit);
   LoopingSound* image =
      (slot.handle & Audio::HandleLoopingBit) ? findLooping(slot.handle) : nullptr;
   if (started && image && !image->isInactive())
   {
      image->mHandle |= Audio::HandleInactiveBit;
      l.loopingCulled.push_back(image);
   }
   if (slot.handle & Audio::HandleStreamingBit)
      if (AudioStreamSource* stream = findStream(slot.handle))
      {
         stream->mHandle |= Audio::HandleInactiveBit;
         detachStream(stream);
      }
   clearSlot(slot);
}

// A stream whose source stopped with more of the stream to come only ran
// dry (its queue played out before a refill): it keeps the slot, and the
// stream update refills and restarts it.
bool ranDry(const Slot& slot, ALint state)
{
   if (state != AL_STOPPED || !(slot.handle & Audio::HandleStreamingBit))
      return false;
   const AudioStreamSource* stream = findStream(slot.handle);
   return stream && stream->hasMoreToPlay();
}

void alxReleaseStoppedSources()
{
   Layer& l = layer();
   for (U32 i = 0; i < l.sourceCount; ++i)
   {
      Slot& slot = l.slots[i];
      if (!slot.handle || (slot.handle & Audio::HandleNotStartedBit))
         continue;
      ALint state = AL_STOPPED;
      OpenAL::alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING && !ranDry(slot, state))
         releaseStoppedSlot(slot);
   }
}

// A slot for a culled record: a free one, else one culled for it; -1.
S32 slotForRevival(F32 score, bool* culled)
{
   S32 index = findFreeSlot();
   *culled = index < 0;
   return index >= 0 ? index : alxCullSource(score);
}
} // namespace

namespace AudioInternal
{
S32 alxCullSource(F32 score)
{
   OpenAL::alGetError();
   Layer& l = layer();
   S32 chosen = -1;
   F32 smallest = score;
   for (U32 i = 0; i < l.sourceCount; ++i)
      if (l.slots[i].priority + l.slots[i].score < smallest)
      {
         chosen = S32(i);
         smallest = l.slots[i].priority + l.slots[i].score;
      }
   if (chosen < 0)
      return -1;
   Slot& slot = l.slots[chosen];
   if (slot.handle & Audio::HandleLoopingBit)
      if (LoopingSound* image = findLooping(slot.handle))
         cullRecord(image, l.loopingInactive, l.loopingCulled);
   if (slot.handle & Audio::HandleStreamingBit)
      if (AudioStreamSource* stream = findStream(slot.handle))
      {
         cullRecord(stream, l.streamingInactive, l.streamingCulled);
         detachStream(stream);
      }
   OpenAL::alSourceStop(slot.source);
   clearSlot(slot);
   return chosen;
}

void alxUpdateScores(bool sourcesOnly)
{
   const Point3F listener = listenerPosition();
   Layer& l = layer();
   for (U32 i = 0; i < l.sourceCount; ++i)
      l.slots[i].score = l.slots[i].handle ? slotScore(l.slots[i], listener) : 0.0f;
   if (sourcesOnly)
      return;
   rescoreCulled(l.looping, listener);
   rescoreCulled(l.streaming, listener);
}

void alxUpdateLoopingCulled()
{
   Layer& l = layer();
   for (LoopingSound* image : revivalCandidates(l.loopingCulled))
   {
      bool culled = false;
      S32 index = slotForRevival(image->mScore, &culled);
      if (index < 0)
         return;
      removeFrom(l.loopingCulled, image);
      if (culled && !image->mBuffer)
      {
         removeFrom(l.looping, image);
         releaseLooping(image);
         continue;
      }
      Slot& slot = l.slots[index];
      fillSlotFrom(slot, *image);
      slot.buffer = image->mBuffer;
      OpenAL::alGetError();
      alxApplyLoopingSound(slot.source, image);
      alxPlay(image->mHandle);
   }
}

// Refills the streams that play; brings culled ones back, each into a free
// slot or into the slot culled for it.
void alxUpdateStreams()
{
   Layer& l = layer();
   for (U32 i = 0; i < l.streaming.size(); ++i)
      if (!l.streaming[i]->isInactive())
         l.streaming[i]->updateBuffers();
   for (AudioStreamSource* stream : revivalCandidates(l.streamingCulled))
   {
      bool culled = false;
      S32 index = slotForRevival(stream->mScore, &culled);
      if (index < 0)
         return;
      removeFrom(l.streamingCulled, stream);
      Slot& slot = l.slots[index];
      stream->mSource = slot.source;
      alxSetupStreamSource(stream);
      fillSlotFrom(slot, *stream);
      OpenAL::alGetError();
      alxPlay(stream->mHandle);
   }
}
} // namespace AudioInternal

void alxUpdate()
{
   Lock lock;
   if (!layer().openAL.context)
      return;
   alxUpdateMaxDistance();
   alxReleaseStoppedSources();
   alxUpdateScores(false);
   alxUpdateLoopingCulled();
   alxUpdateStreams();
}
