// The audio datablocks: how a sound plays (AudioDescription), which file it
// plays with which description (AudioProfile), and the two reverb
// descriptions (AudioEnvironment for the listener's room, AudioSampleEnvironment
// per sound), which travel to clients and into sounds but change no output.
//
// Scripts create them with typed fields; a host sends them to its clients
// with packData, and a client reads them with unpackData into a new object
// that is then registered (onAdd clamps the values). Values from a host are
// outside input: floats that are not finite become the field's default, a
// received file name must be a relative path below the mod paths, and a
// received object name must be a plain identifier that no other object holds.
//
// Other datablocks and controls refer to these through the console types
// TypeAudioDescriptionPtr, TypeAudioProfilePtr, TypeAudioEnvironmentPtr and
// TypeAudioSampleEnvironmentPtr. Main thread only.
#pragma once

#include "audio/audioBuffer.h"
#include "console/simObjects/simDataBlock.h"
#include "math/mPoint.h"

extern S32 TypeAudioDescriptionPtr;
extern S32 TypeAudioProfilePtr;
extern S32 TypeAudioEnvironmentPtr;
extern S32 TypeAudioSampleEnvironmentPtr;

namespace Audio
{
// The settings of a sound: the fields of AudioDescription, in this order.
// The source layer copies the whole block into every sound it makes.
struct Description
{
   F32 mVolume = 1.0f; // linear, 0..1
   bool mIsLooping = false;
   bool mIsStreaming = false;
   bool mIs3D = false;
   F32 mReferenceDistance = 1.0f;
   F32 mMaxDistance = 100.0f;
   S32 mConeInsideAngle = 360; // degrees
   S32 mConeOutsideAngle = 360;
   F32 mConeOutsideVolume = 1.0f;
   Point3F mConeVector = Point3F(0.0f, 0.0f, 1.0f);
   F32 mEnvironmentLevel = 0.0f;
   S32 mLoopCount = -1; // -1: endless
   S32 mMinLoopGap = 0; // milliseconds
   S32 mMaxLoopGap = 0;
   S32 mType = 0; // channel 0..31, the index of the channel volumes
   F32 mPriority = 0.0f;
};
} // namespace Audio

class AudioEnvironment;
class AudioSampleEnvironment;

// --- AudioDescription ------------------------------------------------------------------
//
// Network form (bit stream, in order):
//   volume           float, 6 bits
//   isLooping        flag; when set: loopCount, minLoopGap, maxLoopGap, 4 raw bytes each
//   isStreaming      flag
//   is3D             flag; when set: referenceDistance, maxDistance (4 raw bytes each),
//                    coneInsideAngle, coneOutsideAngle (9 bits each),
//                    coneOutsideVolume (float, 6 bits), coneVector (normal, 8 bits),
//                    environmentLevel (4 raw bytes)
//   type             3 bits (channels above 7 do not survive the trip)
//   priority         4 raw bytes
class AudioDescription : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(AudioDescription);
   static void registerFields();

   // Clamps the fields (see validate); always succeeds.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // Makes the fields playable: non-finite floats take their defaults, the
   // volume, loop count and gaps, channel and (for 3D sounds) distances,
   // cone and environment level are clamped to their ranges.
   void validate();

   const Audio::Description* getDescription() const { return &mDescription; }

   Audio::Description mDescription;
};

// --- AudioProfile ----------------------------------------------------------------------
//
// Network form: a flag for a description, then its id - 3 in 17 bits; the
// same for the sample environment; the file name and the profile's own name
// as strings ("" for none).
class AudioProfile : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(AudioProfile);
   static void registerFields();

   // Refuses a datablock whose description is not one; with preload and a
   // current OpenAL context, loads the file's samples at once.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // On a client that preloads its host's datablocks: fails when the file
   // is missing.
   bool preload(bool server, char errorBuffer[256]) override;

   StringTableEntry mFilename = nullptr;
   AudioDescription* mDescriptionObject = nullptr;
   AudioSampleEnvironment* mSampleEnvironment = nullptr;
   bool mPreload = false;
   Resource<AudioBuffer> mBuffer; // held from onAdd with preload
};

// --- AudioEnvironment -------------------------------------------------------------------
//
// Network form: flag useRoom; when set only room (5 bits). Otherwise, ranged
// integers (value - min in as many bits as the range needs) and ranged floats
// ((value - min) / (max - min) in the given bits):
//   roomHF -10000..0, reflections -10000..10000, reverb -10000..2000,
//   roomRolloffFactor 0.1..10 (8), decayTime 0.1..20 (8), decayHFRatio 0.1..20 (8),
//   reflectionsDelay 0..0.3 (9), reverbDelay 0..0.1 (7), roomVolume -10000..0,
//   effectVolume 0..1 (8), damping 0..2 (9), environmentSize 1..100 (10),
//   environmentDiffusion 0..1 (8), airAbsorption -100..0 (10), flags 6 bits.
class AudioEnvironment : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(AudioEnvironment);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The room presets (the EAX environments) that the room field names,
   // "GENERIC" 0 to "PSYCHOTIC" 25.
   static constexpr S32 RoomCount = 26;

   bool mUseRoom = true;
   S32 mRoom = 0;
   S32 mRoomHF = 0;
   S32 mReflections = 0;
   S32 mReverb = 0;
   F32 mRoomRolloffFactor = 0.1f;
   F32 mDecayTime = 0.1f;
   F32 mDecayHFRatio = 0.1f;
   F32 mReflectionsDelay = 0.0f;
   F32 mReverbDelay = 0.0f;
   S32 mRoomVolume = 0;
   F32 mEffectVolume = 0.0f;
   F32 mDamping = 0.0f;
   F32 mEnvironmentSize = 10.0f;
   F32 mEnvironmentDiffusion = 1.0f;
   F32 mAirAbsorption = 0.0f;
   S32 mFlags = 0;
};

// --- AudioSampleEnvironment ---------------------------------------------------------------
//
// Network form, in order: direct -10000..1000, directHF -10000..0,
// room -10000..1000, roomHF (no field; stays 0) -10000..0 as ranged integers;
// obstruction 0..1 (9), obstructionLFRatio 0..1 (8), occlusion 0..1 (9),
// occlusionLFRatio 0..1 (8), occlusionRoomRatio 0..10 (9), roomRolloff 0..10 (9),
// airAbsorption 0..10 (9) as ranged floats; outsideVolumeHF -10000..0; flags 3 bits.
class AudioSampleEnvironment : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(AudioSampleEnvironment);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   S32 mDirect = 0;
   S32 mDirectHF = 0;
   S32 mRoom = 0;
   S32 mRoomHF = 0;
   F32 mObstruction = 0.0f;
   F32 mObstructionLFRatio = 0.0f;
   F32 mOcclusion = 0.0f;
   F32 mOcclusionLFRatio = 0.0f;
   F32 mOcclusionRoomRatio = 0.0f;
   F32 mRoomRolloff = 0.0f;
   F32 mAirAbsorption = 0.0f;
   S32 mOutsideVolumeHF = 0;
   S32 mFlags = 0;
};
