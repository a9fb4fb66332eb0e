// The source table's parameter surface: the gain curve, the parameters of a
// sound by handle (also while it owns no OpenAL source), the listener, the
// channel and master volumes, buffer lengths and stream positions.
#include "audio/audioInternal.h"

#include "console/console.h"

#include <algorithm>
#include <cmath>

using namespace AudioInternal;

namespace
{
// The gain of the linear volumes 0/128 .. 127/128.
constexpr F32 kGainCurve[128] = {
   0.0f,   0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.01f,  0.011f, 0.012f, 0.013f, 0.014f, 0.015f,
   0.016f, 0.02f,  0.021f, 0.022f, 0.023f, 0.024f, 0.025f, 0.03f,  0.031f, 0.032f, 0.033f, 0.034f,
   0.04f,  0.041f, 0.042f, 0.043f, 0.044f, 0.05f,  0.051f, 0.052f, 0.053f, 0.054f, 0.06f,  0.061f,
   0.062f, 0.063f, 0.064f, 0.07f,  0.071f, 0.072f, 0.073f, 0.08f,  0.081f, 0.082f, 0.083f, 0.084f,
   0.09f,  0.091f, 0.092f, 0.093f, 0.094f, 0.1f,   0.101f, 0.102f, 0.103f, 0.11f,  0.111f, 0.112f,
   0.113f, 0.12f,  0.121f, 0.122f, 0.123f, 0.124f, 0.13f,  0.131f, 0.132f, 0.14f,  0.141f, 0.142f,
   0.143f, 0.15f,  0.151f, 0.152f, 0.16f,  0.161f, 0.162f, 0.17f,  0.171f, 0.172f, 0.18f,  0.181f,
   0.19f,  0.191f, 0.192f, 0.2f,   0.201f, 0.21f,  0.211f, 0.22f,  0.221f, 0.23f,  0.231f, 0.24f,
   0.25f,  0.251f, 0.26f,  0.27f,  0.271f, 0.28f,  0.29f,  0.3f,   0.301f, 0.31f,  0.32f,  0.33f,
   0.34f,  0.35f,  0.36f,  0.37f,  0.38f,  0.39f,  0.4f,   0.41f,  0.43f,  0.5f,   0.6f,   0.65f,
   0.7f,   0.75f,  0.8f,   0.85f,  0.9f,   0.95f,  0.97f,  0.99f,
};

// --- remembered records ----------------------------------------------------------------
// A looping image or stream without a source keeps these parameters:
//   AL_GAIN / AL_GAIN_LINEAR  its volume (stored linear)
//   AL_PITCH                  its pitch
//   AL_REFERENCE_DISTANCE, AL_MAX_DISTANCE, AL_CONE_OUTER_GAIN, the cone
//   angles                    the description's fields
//   AL_POSITION, AL_DIRECTION its placement
//   AL_LOOPING                nothing; answered as 1
// Other parameters are ignored, and their queries leave the output alone.

F32* rememberedFloat(AudioSoundState& record, ALenum parameter)
{
   // The result points into the record, so the setter and the query share one mapping and cannot
   // drift apart. Null means the parameter is not kept.
   Audio::Description& d = record.mDescription;
   switch (parameter)
   {
   // AL_GAIN has no case because a bare pointer cannot convert units: alxSourcef converts to
   // AL_GAIN_LINEAR before storing, and answerRememberedFloat converts the volume itself.
   case AL_GAIN_LINEAR: return &d.mVolume;
   case AL_PITCH: return &record.mPitch;
   case AL_REFERENCE_DISTANCE: return &d.mReferenceDistance;
   case AL_MAX_DISTANCE: return &d.mMaxDistance;
   case AL_CONE_OUTER_GAIN: return &d.mConeOutsideVolume;
   default: return nullptr;
   }
}

Point3F* rememberedPoint(AudioSoundState& record, ALenum parameter)
{
   if (parameter == AL_POSITION)
      return &record.mPosition;
   return parameter == AL_DIRECTION ? &record.mDirection : nullptr;
}

S32* rememberedInt(AudioSoundState& record, ALenum parameter)
{
   if (parameter == AL_CONE_INNER_ANGLE)
      return &record.mDescription.mConeInsideAngle;
   return parameter == AL_CONE_OUTER_ANGLE ? &record.mDescription.mConeOutsideAngle : nullptr;
}

// AL_GAIN travels in gain units and is kept linear.
void toLinearGain(ALenum& parameter, F32& value)
{
   if (parameter != AL_GAIN)
      return;
   // Parameter and value must change together, or a gain would be stored as if it were linear. A
   // gain of 0.5 becomes AL_GAIN_LINEAR with 117/128, about 0.914.
   parameter = AL_GAIN_LINEAR;
   value = alxGainToLinear(value);
}

// Expects a parameter that has been through toLinearGain; a raw AL_GAIN finds no field and is
// dropped.
void rememberFloat(AUDIOHANDLE handle, ALenum parameter, F32 value)
{
   AudioSoundState* record = findRemembered(handle);
   F32* field = record ? rememberedFloat(*record, parameter) : nullptr;
   if (field)
      *field = value;
}

bool answerRememberedFloat(AUDIOHANDLE handle, ALenum parameter, F32* value)
{
   AudioSoundState* record = findRemembered(handle);
   if (!record)
      return false;
   // Computed rather than pointed to, since the record holds only the linear volume. This must
   // come before rememberedFloat, which answers null for AL_GAIN.
   if (parameter == AL_GAIN)
   {
      *value = alxLinearToGain(record->mDescription.mVolume);
      return true;
   }
   F32* field = rememberedFloat(*record, parameter);
   if (field)
      *value = *field;
   return field != nullptr;
}

Slot* slotOf(AUDIOHANDLE handle)
{
   // The pointer leads into the shared table, so callers use it only while they hold the Lock.
   S32 index = findSlot(handle);
   return index >= 0 ? &layer().slots[index] : nullptr;
}

F32 clampUnit(F32 value)
{
   // The comparison comes first so that NaN fails it and becomes 0; std::min alone would let NaN
   // through.
   return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

namespace AudioInternal
{
F32 soundGain(S32 type, F32 volume)
{
   // Only the product is clamped, so a volume of 2 on a channel at 0.25 still counts as 0.5 and
   // gives gain 0.123. The type indexes the channel volumes unchecked and must be 0..31.
   return alxLinearToGain(clampUnit(layer().channelVolume[type] * volume * layer().masterVolume));
}

Point3F listenerPosition()
{
   Point3F position;
   OpenAL::alGetListener3f(AL_POSITION, &position.x, &position.y, &position.z);
   return position;
}

F32 distanceBetween(const Point3F& a, const Point3F& b)
{
   const F32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
   // The limit is on squares, so two points count as the same place when they differ by no more
   // than 0.01 on each axis.
   if (dx * dx <= 0.0001f && dy * dy <= 0.0001f && dz * dz <= 0.0001f)
      return 0.0f;
   return std::sqrt(dx * dx + dy * dy + dz * dz);
}

F32 distanceFactor(F32 distance, F32 reference, F32 max)
{
   // Testing max first makes a sound silent there even when reference is not below max. The
   // division is then reached only with reference < distance < max, so the divisor is positive.
   // With reference 1 and max 100, a distance of 50.5 gives 49.5 / 99 = 0.5.
   if (distance >= max)
      return 0.0f;
   if (distance <= reference)
      return 1.0f;
   return (max - distance) / (max - reference);
}
} // namespace AudioInternal

// --- the gain curve ------------------------------------------------------------------------

F32 alxLinearToGain(F32 value)
{
   // Written as a negated test so that NaN also gives silence instead of reaching the table index.
   if (!(value > 0.0f))
      return 0.0f;
   if (value >= 1.0f)
      return 1.0f;
   // The index is truncated, so the volume works in steps of 1/128: 0.5 gives index 64 and gain
   // 0.123, and so does everything below 65/128.
   return kGainCurve[std::min(U32(value * 128.0f), 127u)];
}

F32 alxGainToLinear(F32 gain)
{
   if (!(gain > 0.0f))
      return 0.0f;
   if (gain >= 1.0f)
      return 1.0f;
   // Binary search over the rising curve, keeping the entry at low below the gain and the one at
   // high above it. High starts one past the table but is never read, as mid stays below it.
   // Previous starts at 128 so that the first pass runs.
   U32 low = 0, high = 128, mid = 64, previous = 128;
   // Stops on an exact entry or when mid no longer moves, which leaves the lower neighbour. Gain
   // 0.5 visits 64, 96, 112, 120, 116, 118 and hits 117; gain 0.45 lies between entries 116 (0.43)
   // and 117 (0.5) and settles on 116.
   while (mid != previous && kGainCurve[mid] != gain)
   {
      if (gain > kGainCurve[mid])
         low = mid;
      else
         high = mid;
      previous = mid;
      mid = (low + high) / 2;
   }
   return F32(mid) / 128.0f;
}

// --- parameters of a sound -----------------------------------------------------------------

void alxSourcef(AUDIOHANDLE handle, ALenum parameter, F32 value)
{
   Lock lock;
   // Done before the slot and the record are touched, so both receive the same linear value.
   toLinearGain(parameter, value);
   if (Slot* slot = slotOf(handle))
   {
      if (parameter == AL_GAIN_LINEAR)
      {
         // The slot keeps the sound's own volume, while OpenAL gets it combined with channel and
         // master. alxUpdateChannelVolume needs the uncombined value to work out the gain again.
         slot->volume = value;
         OpenAL::alSourcef(slot->source, AL_GAIN, soundGain(slot->type, value));
      }
      else
         OpenAL::alSourcef(slot->source, parameter, value);
   }
   // Written even when a slot took the value, so a looping or streamed sound still has it after
   // losing its source. A plain sound has no record and nothing happens.
   rememberFloat(handle, parameter, value);
}

void alxSource3f(AUDIOHANDLE handle, ALenum parameter, F32 x, F32 y, F32 z)
{
   Lock lock;
   if (Slot* slot = slotOf(handle))
   {
      const F32 values[3] = {x, y, z};
      OpenAL::alSourcefv(slot->source, parameter, values);
   }
   AudioSoundState* record = findRemembered(handle);
   if (Point3F* field = record ? rememberedPoint(*record, parameter) : nullptr)
      *field = Point3F(x, y, z);
}

void alxSourcei(AUDIOHANDLE handle, ALenum parameter, S32 value)
{
   Lock lock;
   if (Slot* slot = slotOf(handle))
      OpenAL::alSourcei(slot->source, parameter, value);
   AudioSoundState* record = findRemembered(handle);
   if (S32* field = record ? rememberedInt(*record, parameter) : nullptr)
      *field = value;
}

void alxSourceMatrix(AUDIOHANDLE handle, const MatrixF& transform)
{
   Lock lock;
   const Point3F position = transform.getPosition();
   const Point3F direction = transform.getColumn(1);
   if (Slot* slot = slotOf(handle))
   {
      const Point3F facing(-direction.x, -direction.y, -direction.z);
      // Passing the address of x relies on Point3F holding x, y and z next to each other as
      // floats.
      OpenAL::alSourcefv(slot->source, AL_POSITION, &position.x);
      OpenAL::alSourcefv(slot->source, AL_DIRECTION, &facing.x);
   }
   if (AudioSoundState* record = findRemembered(handle))
   {
      record->mPosition = position;
      record->mDirection = direction;
   }
}

void alxGetSourcef(AUDIOHANDLE handle, ALenum parameter, F32* value)
{
   Lock lock;
   // Volume queries are answered from the slot, not from OpenAL, whose gain also contains the
   // channel and master volumes. A sound at volume 1 on a channel at 0.5 plays with gain 0.123 but
   // reports 1.
   Slot* slot = slotOf(handle);
   if (!slot)
      answerRememberedFloat(handle, parameter, value);
   else if (parameter == AL_GAIN)
      *value = alxLinearToGain(slot->volume);
   else if (parameter == AL_GAIN_LINEAR)
      *value = slot->volume;
   else
      OpenAL::alGetSourcef(slot->source, parameter, value);
}

void alxGetSource3f(AUDIOHANDLE handle, ALenum parameter, F32* x, F32* y, F32* z)
{
   Lock lock;
   if (Slot* slot = slotOf(handle))
   {
      // Filled from the outputs first, so they keep their values if OpenAL rejects the query and
      // writes nothing.
      F32 values[3] = {*x, *y, *z};
      OpenAL::alGetSourcefv(slot->source, parameter, values);
      *x = values[0], *y = values[1], *z = values[2];
      return;
   }
   AudioSoundState* record = findRemembered(handle);
   if (Point3F* field = record ? rememberedPoint(*record, parameter) : nullptr)
      *x = field->x, *y = field->y, *z = field->z;
}

void alxGetSourcei(AUDIOHANDLE handle, ALenum parameter, S32* value)
{
   Lock lock;
   if (Slot* slot = slotOf(handle))
   {
      OpenAL::alGetSourcei(slot->source, parameter, value);
      return;
   }
   AudioSoundState* record = findRemembered(handle);
   if (!record)
      return;
   if (parameter == AL_LOOPING)
      *value = 1;
   else if (S32* field = rememberedInt(*record, parameter))
      *value = *field;
}

// --- the listener ----------------------------------------------------------------------------

void alxListenerf(ALenum parameter, F32 value)
{
   Lock lock;
   if (parameter == AL_GAIN_LINEAR)
      OpenAL::alListenerf(AL_GAIN, alxLinearToGain(value));
   else
      OpenAL::alListenerf(parameter, value);
}

void alxGetListenerf(ALenum parameter, F32* value)
{
   Lock lock;
   if (parameter != AL_GAIN_LINEAR)
   {
      OpenAL::alGetListenerf(parameter, value);
      return;
   }
   // The way back through the curve returns the volume in steps of 1/128: 0.3 is set as entry 38
   // (0.064) and read back as 38/128, about 0.297.
   F32 gain = 0.0f;
   OpenAL::alGetListenerf(AL_GAIN, &gain);
   *value = alxGainToLinear(gain);
}

void alxListenerMatrix(const MatrixF& transform)
{
   Lock lock;
   const Point3F position = transform.getPosition();
   const F32* m = transform.m;
   // OpenAL expects the "at" vector followed by the "up" vector. Here "at" is the negated column 2
   // and "up" is column 1, so an identity matrix gives (0, 0, -1) and (0, 1, 0).
   const F32 orientation[6] = {-m[2], -m[6], -m[10], m[1], m[5], m[9]};
   OpenAL::alListener3f(AL_POSITION, position.x, position.y, position.z);
   OpenAL::alListenerfv(AL_ORIENTATION, orientation);
}

// --- volumes -----------------------------------------------------------------------------------

bool alxSetChannelVolume(U32 channel, F32 volume)
{
   Lock lock;
   if (channel >= Audio::ChannelCount)
      return false;
   // Must be stored before the update below, which reads it back through soundGain. That call
   // takes the lock again, which works because the lock is recursive.
   layer().channelVolume[channel] = clampUnit(volume);
   alxUpdateChannelVolume(channel);
   return true;
}

F32 alxGetChannelVolume(U32 channel)
{
   Lock lock;
   return channel < Audio::ChannelCount ? layer().channelVolume[channel] : 0.0f;
}

void alxUpdateChannelVolume(U32 channel)
{
   Lock lock;
   Layer& l = layer();
   for (U32 i = 0; i < l.sourceCount; ++i)
   {
      const Slot& slot = l.slots[i];
      // The handle is tested as well as the type because an unused slot has type 0 and would
      // otherwise pass as a sound on channel 0.
      if (!slot.handle || U32(slot.type) != channel)
         continue;
      // Starts as stopped so that a failed state query counts as not playing.
      ALint state = AL_STOPPED;
      OpenAL::alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING)
         OpenAL::alSourcef(slot.source, AL_GAIN, soundGain(slot.type, slot.volume));
   }
}

void alxSetMasterVolume(F32 volume)
{
   Lock lock;
   // Only the factor is stored; a source takes it up the next time soundGain works out its gain.
   layer().masterVolume = clampUnit(volume);
}

F32 alxGetMasterVolume()
{
   Lock lock;
   return layer().masterVolume;
}

// --- buffers and streams -------------------------------------------------------------------------

U32 alxGetWaveLen(ALuint buffer)
{
   if (buffer == ALuint(-1))
      return 0;
   // The zeros make a failed query show up as an invalid buffer below, which also keeps a zero out
   // of the division.
   ALint frequency = 0, bits = 0, channels = 0, size = 0;
   OpenAL::alGetBufferi(buffer, AL_FREQUENCY, &frequency);
   OpenAL::alGetBufferi(buffer, AL_BITS, &bits);
   OpenAL::alGetBufferi(buffer, AL_CHANNELS, &channels);
   OpenAL::alGetBufferi(buffer, AL_SIZE, &size);
   if (frequency <= 0 || bits <= 0 || channels <= 0 || size < 0)
   {
      Con::errorfWithCategory(0, "alxGetWaveLen: invalid buffer");
      return 0;
   }
   // Bytes times 8 bits times 1000 ms, over bits per second: 176400 bytes of 16-bit stereo at
   // 44100 Hz give 1000 ms. The product needs 64 bits, since it passes the 32-bit range above
   // 536870 bytes.
   return U32(U64(size) * 8000 / (U64(frequency) * U64(bits) * U64(channels)));
}

F32 alxGetStreamPosition(AUDIOHANDLE handle)
{
   Lock lock;
   AudioStreamSource* stream = alxFindAudioStreamSource(handle);
   // The -1 tells an unknown stream apart from one at its very start, which is at 0.
   return stream ? stream->getElapsedTime() : -1.0f;
}

F32 alxGetStreamPlayedPosition(AUDIOHANDLE handle)
{
   Lock lock;
   AudioStreamSource* stream = alxFindAudioStreamSource(handle);
   return stream ? stream->getPlayedTime() : -1.0f;
}

F32 alxGetStreamDuration(AUDIOHANDLE handle)
{
   Lock lock;
   AudioStreamSource* stream = alxFindAudioStreamSource(handle);
   return stream ? stream->getTotalTime() : -1.0f;
}

bool alxSetStreamPosition(AUDIOHANDLE handle, F32 seconds)
{
   Lock lock;
   // Handle 0 marks a free slot, not a sound, so it is turned away before the lookup. False
   // therefore means either no such stream or a position the stream refused.
   AudioStreamSource* stream = handle ? alxFindAudioStreamSource(handle) : nullptr;
   return stream && stream->setPosition(seconds);
}
