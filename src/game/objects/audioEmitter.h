// AudioEmitter: a sound placed in a mission. The server object holds the
// settings and ghosts them to every client (scope always); only ghosts make
// sound. An emitter plays a sound file or an AudioProfile at its position,
// optionally as a directional 3D cone, and may repeat with random gaps: a
// looping emitter with a loop count or a gap plays its file once, then a
// loop event (posted for the end of the sound plus the gap) starts it again
// while repetitions remain.
//
// Which fields changed is kept one bit each (DirtyBits below): on the host
// per connection (an edit marks every connection's bits, each update sends
// and clears its own, so no client misses an edit another client was sent
// first); on a ghost in mDirty. The network form sends only those:
//
//   flag  initial update (every field dirty, the transform sent too)
//   flag  transform [writeTransform]
//   flag  profile      [flag present [datablock id - 3, 17 bits]]
//   flag  description  [flag present [datablock id - 3, 17 bits]]
//   flag  fileName     [string, at most 255 characters]
//   flag  useProfileDescription [flag value]
//   flag  volume [F32]
//   flag  isLooping [flag value]      (true also sends the three loop fields)
//   flag  is3D [flag value]           (true also sends the six 3D fields)
//   flag  ReferenceDistance [F32]     flag maxDistance [F32]
//   flag  coneInsideAngle [S32]       flag coneOutsideAngle [S32]
//   flag  coneOutsideVolume [F32]     flag coneVector [3 F32]
//   flag  loopCount [S32]  flag minLoopGap [S32]  flag maxLoopGap [S32]
//   flag  type [S32]
//   flag  outsideAmbient [flag value]
//
// An initial update leaves out what equals its default, so a default
// emitter sends flags only. A peer's gaps are made sound as the server's
// are (negative ones become 0, a larger minimum raises the maximum) and a
// channel beyond 31 becomes 0.
//
// Ghosts register with the ambient audio manager (ambientAudioManager.h),
// which scales the outside-ambient ones. Main thread only.
#pragma once

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "sim/sceneObject.h"

class AudioEmitter : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(AudioEmitter);
   static void registerFields();

   enum AudioEmitterMasks : U32
   {
      InitialUpdateMask = Parent::NextFreeMask,
      TransformUpdateMask = Parent::NextFreeMask << 1,
      DirtyUpdateMask = Parent::NextFreeMask << 2,
   };

   enum DirtyBits : U32
   {
      ProfileDirty = 0x1,
      DescriptionDirty = 0x2,
      FileNameDirty = 0x4,
      UseProfileDescriptionDirty = 0x8,
      VolumeDirty = 0x10,
      IsLoopingDirty = 0x20,
      Is3DDirty = 0x40,
      ReferenceDistanceDirty = 0x80,
      MaxDistanceDirty = 0x100,
      ConeInsideAngleDirty = 0x200,
      ConeOutsideAngleDirty = 0x400,
      ConeOutsideVolumeDirty = 0x800,
      ConeVectorDirty = 0x1000,
      LoopCountDirty = 0x2000,
      MinLoopGapDirty = 0x4000,
      MaxLoopGapDirty = 0x8000,
      PositionDirty = 0x10000,
      TypeDirty = 0x20000,
      OutsideAmbientDirty = 0x40000,
      AllDirty = 0x7FFFF,

      LoopFieldsDirty = LoopCountDirty | MinLoopGapDirty | MaxLoopGapDirty,
      Fields3DDirty = ReferenceDistanceDirty | MaxDistanceDirty | ConeInsideAngleDirty |
                      ConeOutsideAngleDirty | ConeOutsideVolumeDirty | ConeVectorDirty,
      // The fields of the sound-description record.
      DescriptionFieldsDirty =
          VolumeDirty | IsLoopingDirty | Is3DDirty | Fields3DDirty | LoopFieldsDirty | TypeDirty,
   };

   // How long a loop event waits again while the sound still plays.
   static constexpr U32 LoopRetryMs = 50;

   AudioEmitter();

   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF& transform) override;
   void beforeFieldEdit() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Client: makes the sound follow the changed fields (rebuilt, or the
   // changed settings applied); false with a console error when no sound
   // could be made.
   bool update();
   // Client: the loop event's turn (see the file comment).
   void processLoopEvent();

   AUDIOHANDLE getSoundHandle() const { return mHandle; }
   bool isOutsideAmbient() const { return mOutsideAmbient; }
   const Audio::Description& getDescription() const { return mDescription; }
   S32 getRemainingLoops() const { return mRemainingLoops; }
   U32 getDirty() const { return mDirty; }

private:
   void makeFieldsConsistent();
   U32 initialDirtyBits() const;
   U32 dropDefaults(U32 dirty) const;
   void writeFieldBits(U32 dirty, BitStream* stream);
   void readFieldBits(BitStream* stream);
   void resolveDataBlocks();
   bool rebuildSound();
   AUDIOHANDLE createOwnSound(const char* file);
   void applyChangedSettings();
   void postLoopEvent(U32 delayMs);
   void stopSound();

   AudioProfile* mProfile = nullptr;
   AudioDescription* mDescriptionObject = nullptr;
   StringTableEntry mFileName = nullptr;
   bool mUseProfileDescription = false;
   bool mOutsideAmbient = true;
   Audio::Description mDescription;

   // Client: the ids the host sent (0 for none), resolved at each update.
   U32 mProfileId = 0;
   U32 mDescriptionId = 0;
   AUDIOHANDLE mHandle = NULL_AUDIOHANDLE;
   S32 mRemainingLoops = -1;
   U32 mLoopEvent = 0;
   U32 mDirty = 0;
   // Host: the fields each connection has not been sent since they changed.
   // Entries of connections gone are dropped at the next edit.
   std::vector<std::pair<SimObjectPtr<NetConnection>, U32>> mUnsent;
   U32& unsentFor(NetConnection* connection);

   // Server: the fields before an edit, to find what it changed.
   struct Snapshot
   {
      AudioProfile* profile;
      AudioDescription* description;
      StringTableEntry fileName;
      bool useProfileDescription;
      bool outsideAmbient;
      Audio::Description fields;
      Point3F position;
   };
   Snapshot mBeforeEdit{};
};
