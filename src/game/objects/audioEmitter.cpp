// AudioEmitter: fields and their clamps, the editor's change tracking, the
// network form (audioEmitter.h) and the client's sound with its loop events.
#include "game/objects/audioEmitter.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/ambientAudioManager.h"
#include "math/mRandom.h"
#include "math/mathTypes.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CO_NETOBJECT_V1(AudioEmitter);

namespace
{
// Runs the emitter's next repetition.
class AudioEmitterLoopEvent : public SimEvent
{
public:
   void run(SimObject* object) override
   {
      if (auto* emitter = dynamic_cast<AudioEmitter*>(object))
         emitter->processLoopEvent();
   }
};

const Audio::Description& emitterDefaults()
{
   // Built once, on first use. The constructor and dropDefaults share it: a field left out of an
   // initial update is right on the client only because the ghost starts from these same values.
   static const Audio::Description defaults = []
   {
      Audio::Description d;
      d.mIsLooping = true;
      d.mIs3D = true;
      return d;
   }();
   return defaults;
}

// A profile or description made with "new" has no datablock id and goes as none.
void writeDataBlockId(BitStream* stream, const SimDataBlock* block)
{
   // The null test comes first, so getId is called only on a real block. One flag says whether an
   // id follows; readDataBlockId mirrors this and returns 0 for none.
   if (stream->writeFlag(block && SimDataBlock::isDataBlockId(block->getId())))
      stream->writeRangedU32(block->getId(), SimDataBlock::FirstId, SimDataBlock::LastId);
}

U32 readDataBlockId(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readRangedU32(SimDataBlock::FirstId, SimDataBlock::LastId);
}

// Negative gaps become 0 and the larger gap is at least the smaller.
void makeGapsSound(Audio::Description& d)
{
   // The smaller gap is fixed first because the larger is measured against it: -5 and -10 give 0
   // and 0, 500 and 200 give 500 and 500.
   d.mMinLoopGap = std::max(d.mMinLoopGap, 0);
   d.mMaxLoopGap = std::max(d.mMaxLoopGap, d.mMinLoopGap);
}

bool sameVector(const Point3F& a, const Point3F& b)
{
   return std::fabs(a.x - b.x) <= 0.0001f && std::fabs(a.y - b.y) <= 0.0001f &&
          std::fabs(a.z - b.z) <= 0.0001f;
}
} // namespace

// --- fields --------------------------------------------------------------------------------------

AudioEmitter::AudioEmitter()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= MarkerObjectType;
   mDescription = emitterDefaults();
}

void AudioEmitter::registerFields()
{
   Parent::registerFields();
   addGroup("Profile");
   addField("profile", TypeAudioProfilePtr, Offset(mProfile, AudioEmitter));
   addField("useProfileDescription", TypeBool, Offset(mUseProfileDescription, AudioEmitter));
   endGroup("Profile");
   addGroup("Media");
   addField("description", TypeAudioDescriptionPtr, Offset(mDescriptionObject, AudioEmitter));
   addField("fileName", TypeFilename, Offset(mFileName, AudioEmitter));
   addField("type", TypeS32, Offset(mDescription.mType, AudioEmitter));
   endGroup("Media");
   addGroup("Sound");
   addField("volume", TypeF32, Offset(mDescription.mVolume, AudioEmitter));
   addField("outsideAmbient", TypeBool, Offset(mOutsideAmbient, AudioEmitter));
   addField("ReferenceDistance", TypeF32, Offset(mDescription.mReferenceDistance, AudioEmitter));
   addField("maxDistance", TypeF32, Offset(mDescription.mMaxDistance, AudioEmitter));
   endGroup("Sound");
   addGroup("Looping");
   addField("isLooping", TypeBool, Offset(mDescription.mIsLooping, AudioEmitter));
   addField("is3D", TypeBool, Offset(mDescription.mIs3D, AudioEmitter));
   addField("loopCount", TypeS32, Offset(mDescription.mLoopCount, AudioEmitter));
   addField("minLoopGap", TypeS32, Offset(mDescription.mMinLoopGap, AudioEmitter));
   addField("maxLoopGap", TypeS32, Offset(mDescription.mMaxLoopGap, AudioEmitter));
   endGroup("Looping");
   addGroup("Sound Cone");
   addField("coneInsideAngle", TypeS32, Offset(mDescription.mConeInsideAngle, AudioEmitter));
   addField("coneOutsideAngle", TypeS32, Offset(mDescription.mConeOutsideAngle, AudioEmitter));
   addField("coneOutsideVolume", TypeF32, Offset(mDescription.mConeOutsideVolume, AudioEmitter));
   addField("coneVector", TypePoint3F, Offset(mDescription.mConeVector, AudioEmitter));
   endGroup("Sound Cone");
}

// Brings script-set values into the ranges the sound code expects. Any negative loop count becomes
// -1, the value createOwnSound takes as endless. A sound that is not 3D returns early and keeps
// its distance and cone fields untouched.
void AudioEmitter::makeFieldsConsistent()
{
   Audio::Description& d = mDescription;
   d.mVolume = std::clamp(d.mVolume, 0.0f, 1.0f);
   if (d.mLoopCount < 0)
      d.mLoopCount = -1;
   d.mMaxLoopGap = std::max(d.mMaxLoopGap, d.mMinLoopGap);
   if (d.mMinLoopGap < 1)
      d.mMinLoopGap = 0;
   if (!d.mIs3D)
      return;
   d.mReferenceDistance = std::max(d.mReferenceDistance, 0.0f);
   if (d.mMaxDistance <= d.mReferenceDistance)
      d.mMaxDistance = d.mReferenceDistance + 0.01f;
   d.mConeInsideAngle = std::clamp(d.mConeInsideAngle, 0, 360);
   // The outer angle is bounded by the already clamped inner one, so the order matters: inside 270
   // and outside 90 give 270 and 270.
   d.mConeOutsideAngle = std::clamp(d.mConeOutsideAngle, d.mConeInsideAngle, 360);
   d.mConeOutsideVolume = std::clamp(d.mConeOutsideVolume, 0.0f, 1.0f);
   d.mConeVector.normalize();
}

bool AudioEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // unpackUpdate fills a ghost's fields but leaves building the sound to this first update. A
   // failure is only logged, and the emitter is still registered with the manager.
   if (isGhost())
   {
      if (!update())
         Con::errorf("AudioEmitter::onAdd: client failed initial update!");
      gAmbientAudioManager.addEmitter(this);
   }
   else
      makeFieldsConsistent();
   mObjBox = Box3F(-mObjScale, mObjScale);
   resetWorldBox();
   addToScene();
   return true;
}

void AudioEmitter::onRemove()
{
   if (isGhost())
   {
      gAmbientAudioManager.removeEmitter(this);
      stopSound();
   }
   removeFromScene();
   Parent::onRemove();
}

void AudioEmitter::setTransform(const MatrixF& transform)
{
   // Column 1 is the transform's y axis, so the cone follows the emitter's forward direction and
   // any earlier cone vector is overwritten.
   mDescription.mConeVector = transform.getColumn(1);
   Parent::setTransform(transform);
   if (!isGhost())
      markDirty(TransformUpdateMask);
}

void AudioEmitter::beforeFieldEdit()
{
   Parent::beforeFieldEdit();
   mBeforeEdit = {mProfile,        mDescriptionObject, mFileName,    mUseProfileDescription,
                  mOutsideAmbient, mDescription,       getPosition()};
}

void AudioEmitter::afterFieldEdit()
{
   Parent::afterFieldEdit();
   if (isGhost())
      return;
   const Snapshot& was = mBeforeEdit;
   const Audio::Description& a = was.fields;
   const Audio::Description& b = mDescription;
   // Each pair couples a comparison with its dirty bit. Values are compared, so an edit that sets
   // a field to its old value sends nothing.
   const std::pair<bool, U32> changes[] = {
       {was.profile != mProfile, ProfileDirty},
       {was.description != mDescriptionObject, DescriptionDirty},
       {was.fileName != mFileName, FileNameDirty},
       {was.useProfileDescription != mUseProfileDescription, UseProfileDescriptionDirty},
       {a.mVolume != b.mVolume, VolumeDirty},
       {a.mIsLooping != b.mIsLooping, IsLoopingDirty},
       {a.mIs3D != b.mIs3D, Is3DDirty},
       {a.mReferenceDistance != b.mReferenceDistance, ReferenceDistanceDirty},
       {a.mMaxDistance != b.mMaxDistance, MaxDistanceDirty},
       {a.mConeInsideAngle != b.mConeInsideAngle, ConeInsideAngleDirty},
       {a.mConeOutsideAngle != b.mConeOutsideAngle, ConeOutsideAngleDirty},
       {a.mConeOutsideVolume != b.mConeOutsideVolume, ConeOutsideVolumeDirty},
       {a.mConeVector != b.mConeVector, ConeVectorDirty},
       {a.mLoopCount != b.mLoopCount, LoopCountDirty},
       {a.mMinLoopGap != b.mMinLoopGap, MinLoopGapDirty},
       {a.mMaxLoopGap != b.mMaxLoopGap, MaxLoopGapDirty},
       {was.position != getPosition(), PositionDirty},
       {a.mType != b.mType, TypeDirty},
       {was.outsideAmbient != mOutsideAmbient, OutsideAmbientDirty},
   };
   U32 edited = 0;
   for (const auto& [changed, bit] : changes)
      if (changed)
         edited |= bit;
   if (!edited)
      return;
   mDirty |= edited;
   // Entries whose connection reads as null are dropped. The others gather the bits separately
   // because connections are packed at different times.
   std::erase_if(mUnsent, [](const auto& entry) { return !entry.first; });
   for (auto& entry : mUnsent)
      entry.second |= edited;
   markDirty(DirtyUpdateMask);
}

U32& AudioEmitter::unsentFor(NetConnection* connection)
{
   for (auto& entry : mUnsent)
      if (entry.first == connection)
         return entry.second;
   mUnsent.emplace_back(connection, 0);
   return mUnsent.back().second;
}

// --- network -------------------------------------------------------------------------------------

U32 AudioEmitter::initialDirtyBits() const
{
   // Starts from everything and removes what a new ghost need not be told, such as a missing
   // profile or an empty file name. outsideAmbient is sent only when false, which relies on true
   // being the ghost's starting value.
   U32 dirty = AllDirty;
   if (!mProfile)
      dirty &= ~ProfileDirty;
   if (!mDescriptionObject)
      dirty &= ~DescriptionDirty;
   if (!mFileName || !*mFileName)
      dirty &= ~FileNameDirty;
   if (!mUseProfileDescription)
      dirty &= ~UseProfileDescriptionDirty;
   if (mOutsideAmbient)
      dirty &= ~OutsideAmbientDirty;
   return dirty;
}

// An initial update leaves out the description fields at their defaults.
U32 AudioEmitter::dropDefaults(U32 dirty) const
{
   const Audio::Description& d = mDescription;
   const Audio::Description& def = emitterDefaults();
   // Looping and 3D default to true, so their own values serve as the test. An emitter that
   // differs from the defaults only in volume keeps only VolumeDirty out of these bits.
   const std::pair<bool, U32> atDefault[] = {
       {d.mVolume == def.mVolume, VolumeDirty},
       {d.mType == def.mType, TypeDirty},
       {d.mIsLooping, IsLoopingDirty},
       {d.mLoopCount == def.mLoopCount, LoopCountDirty},
       {d.mMinLoopGap == def.mMinLoopGap, MinLoopGapDirty},
       {d.mMaxLoopGap == def.mMaxLoopGap, MaxLoopGapDirty},
       {d.mIs3D, Is3DDirty},
       {d.mReferenceDistance == def.mReferenceDistance, ReferenceDistanceDirty},
       {d.mMaxDistance == def.mMaxDistance, MaxDistanceDirty},
       {d.mConeInsideAngle == def.mConeInsideAngle, ConeInsideAngleDirty},
       {d.mConeOutsideAngle == def.mConeOutsideAngle, ConeOutsideAngleDirty},
       {d.mConeOutsideVolume == def.mConeOutsideVolume, ConeOutsideVolumeDirty},
       {sameVector(d.mConeVector, def.mConeVector), ConeVectorDirty},
   };
   for (const auto& [isDefault, bit] : atDefault)
      if (isDefault)
         dirty &= ~bit;
   if (!d.mIsLooping)
      dirty &= ~LoopFieldsDirty;
   if (!d.mIs3D)
      dirty &= ~Fields3DDirty;
   return dirty;
}

// Writes one connection's share of the changes. The order of flags and values must match
// unpackUpdate exactly, since the stream carries no field names; each optional part is preceded by
// a flag even when it is left out.
U32 AudioEmitter::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const bool initial = stream->writeFlag(mask & InitialUpdateMask);
   U32& unsent = unsentFor(connection);
   // A new ghost knows nothing yet, so edits gathered earlier are replaced by the full set.
   if (initial)
      unsent = initialDirtyBits();
   if (stream->writeFlag(initial || (mask & TransformUpdateMask)))
      stream->writeTransform(getTransform());

   U32 dirty = unsent;
   if (stream->writeFlag(dirty & ProfileDirty))
      writeDataBlockId(stream, mProfile);
   if (stream->writeFlag(dirty & DescriptionDirty))
      writeDataBlockId(stream, mDescriptionObject);
   // 255 characters and the terminator just fill the 256-byte buffer in unpackUpdate.
   if (stream->writeFlag(dirty & FileNameDirty))
      stream->writeString(mFileName ? mFileName : "", 255);
   if (stream->writeFlag(dirty & UseProfileDescriptionDirty))
   {
      // With a profile in use, its description supplies the settings and the emitter's own fields
      // are not sent. Without a profile the option cannot work, so it is switched off on the host
      // too. When the option is off, all description fields are marked, because the client may
      // never have received them.
      if (mUseProfileDescription && mProfile)
         dirty &= ~DescriptionFieldsDirty;
      else if (mUseProfileDescription)
         mUseProfileDescription = false;
      if (!mUseProfileDescription)
         dirty |= DescriptionFieldsDirty;
      stream->writeFlag(mUseProfileDescription);
   }
   if (mDescriptionObject && !mUseProfileDescription)
      dirty &= ~DescriptionFieldsDirty;
   if (initial && !mUseProfileDescription)
      dirty = dropDefaults(dirty);
   writeFieldBits(dirty, stream);
   // unsent is a reference into mUnsent, so this clears the stored mask of this connection alone;
   // the other connections keep theirs.
   unsent = 0;
   mDirty = 0;
   return remaining;
}

void AudioEmitter::writeFieldBits(U32 dirty, BitStream* stream)
{
   const Audio::Description& d = mDescription;
   if (stream->writeFlag(dirty & VolumeDirty))
      stream->write(d.mVolume);
   // Writes the looping flag and then decides its dependents: switching looping on adds
   // LoopFieldsDirty even if those fields were not edited, switching it off removes them. It must
   // therefore precede those fields; the 3D flag below works alike for Fields3DDirty.
   if (stream->writeFlag(dirty & IsLoopingDirty))
      dirty = stream->writeFlag(d.mIsLooping) ? dirty | LoopFieldsDirty : dirty & ~LoopFieldsDirty;
   if (stream->writeFlag(dirty & Is3DDirty))
      dirty = stream->writeFlag(d.mIs3D) ? dirty | Fields3DDirty : dirty & ~Fields3DDirty;
   if (stream->writeFlag(dirty & ReferenceDistanceDirty))
      stream->write(d.mReferenceDistance);
   if (stream->writeFlag(dirty & MaxDistanceDirty))
      stream->write(d.mMaxDistance);
   if (stream->writeFlag(dirty & ConeInsideAngleDirty))
      stream->write(d.mConeInsideAngle);
   if (stream->writeFlag(dirty & ConeOutsideAngleDirty))
      stream->write(d.mConeOutsideAngle);
   if (stream->writeFlag(dirty & ConeOutsideVolumeDirty))
      stream->write(d.mConeOutsideVolume);
   if (stream->writeFlag(dirty & ConeVectorDirty))
   {
      stream->write(d.mConeVector.x);
      stream->write(d.mConeVector.y);
      stream->write(d.mConeVector.z);
   }
   if (stream->writeFlag(dirty & LoopCountDirty))
      stream->write(d.mLoopCount);
   if (stream->writeFlag(dirty & MinLoopGapDirty))
      stream->write(d.mMinLoopGap);
   if (stream->writeFlag(dirty & MaxLoopGapDirty))
      stream->write(d.mMaxLoopGap);
   if (stream->writeFlag(dirty & TypeDirty))
      stream->write(d.mType);
   if (stream->writeFlag(dirty & OutsideAmbientDirty))
      stream->writeFlag(mOutsideAmbient);
}

void AudioEmitter::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   const bool initial = stream->readFlag();
   if (stream->readFlag())
   {
      MatrixF transform;
      stream->readTransform(&transform);
      // The cone keeps the direction the host sent: only the place changes.
      Parent::setTransform(transform);
      mDirty |= PositionDirty;
   }
   if (stream->readFlag())
   {
      // Only the id is kept; resolveDataBlocks looks it up again at every update, so no pointer is
      // formed here.
      mProfileId = readDataBlockId(stream);
      mDirty |= ProfileDirty;
   }
   if (stream->readFlag())
   {
      mDescriptionId = readDataBlockId(stream);
      mDirty |= DescriptionDirty;
   }
   if (stream->readFlag())
   {
      char name[256];
      stream->readString(name);
      mFileName = StringTable::insert(name);
      mDirty |= FileNameDirty;
   }
   if (stream->readFlag())
   {
      mUseProfileDescription = stream->readFlag();
      mDirty |= UseProfileDescriptionDirty;
   }
   readFieldBits(stream);
   // An initial update leaves its bits in mDirty for the update() call in onAdd.
   if (!initial && isProperlyAdded())
      update();
}

void AudioEmitter::readFieldBits(BitStream* stream)
{
   Audio::Description& d = mDescription;
   // Reads one presence flag. When it is set the bit is recorded for update(); when it is clear
   // the field keeps its earlier value. The calls must follow the order in writeFieldBits.
   auto field = [&](U32 bit)
   {
      if (!stream->readFlag())
         return false;
      mDirty |= bit;
      return true;
   };
   if (field(VolumeDirty))
      stream->read(&d.mVolume);
   if (field(IsLoopingDirty))
      d.mIsLooping = stream->readFlag();
   if (field(Is3DDirty))
      d.mIs3D = stream->readFlag();
   if (field(ReferenceDistanceDirty))
      stream->read(&d.mReferenceDistance);
   if (field(MaxDistanceDirty))
      stream->read(&d.mMaxDistance);
   if (field(ConeInsideAngleDirty))
      stream->read(&d.mConeInsideAngle);
   if (field(ConeOutsideAngleDirty))
      stream->read(&d.mConeOutsideAngle);
   if (field(ConeOutsideVolumeDirty))
      stream->read(&d.mConeOutsideVolume);
   if (field(ConeVectorDirty))
   {
      stream->read(&d.mConeVector.x);
      stream->read(&d.mConeVector.y);
      stream->read(&d.mConeVector.z);
   }
   if (field(LoopCountDirty))
      stream->read(&d.mLoopCount);
   if (field(MinLoopGapDirty))
      stream->read(&d.mMinLoopGap);
   if (field(MaxLoopGapDirty))
      stream->read(&d.mMaxLoopGap);
   if (field(TypeDirty))
      stream->read(&d.mType);
   if (field(OutsideAmbientDirty))
      mOutsideAmbient = stream->readFlag();
   makeGapsSound(d);
   // The cast turns a negative type into a huge number, so -1 fails the same test as a type past
   // the last channel, and both become 0.
   if (U32(d.mType) >= Audio::ChannelCount)
      d.mType = 0;
}

// --- the client's sound --------------------------------------------------------------------------

void AudioEmitter::resolveDataBlocks()
{
   // The host's pointers are set through its fields and must stay. A ghost looks its ids up
   // instead; 0 or an object of another class gives null.
   if (!isGhost())
      return;
   mProfile = mProfileId ? dynamic_cast<AudioProfile*>(Sim::findObject(mProfileId)) : nullptr;
   mDescriptionObject =
       mDescriptionId ? dynamic_cast<AudioDescription*>(Sim::findObject(mDescriptionId)) : nullptr;
}

bool AudioEmitter::update()
{
   // The countdown refills only when a loop count arrived. processLoopEvent leaves this bit out,
   // otherwise each repetition would restart the count.
   if (mDirty & LoopCountDirty)
      mRemainingLoops = mDescription.mLoopCount;
   resolveDataBlocks();
   // These changes need a new source; others can be set on the playing one. The emitter's own
   // looping, 3D and type fields count only while the profile's description is not asked for, and
   // LoopFieldsDirty only while the sound loops.
   U32 rebuildBits = ProfileDirty | DescriptionDirty | FileNameDirty | UseProfileDescriptionDirty;
   if (!mUseProfileDescription)
      rebuildBits |=
          IsLoopingDirty | Is3DDirty | TypeDirty | (mDescription.mIsLooping ? LoopFieldsDirty : 0u);
   bool ok = true;
   if (mDirty & rebuildBits)
      ok = rebuildSound();
   else if (mHandle != NULL_AUDIOHANDLE)
      applyChangedSettings();
   // Cleared after a failure too, so a failed build is not tried again until new bits are set.
   mDirty = 0;
   return ok;
}

bool AudioEmitter::rebuildSound()
{
   // Must come first: stopSound cancels the loop event, and createOwnSound below may post a new
   // one. It also leaves mHandle null if a later step fails.
   stopSound();
   AUDIOHANDLE handle = NULL_AUDIOHANDLE;
   if (mUseProfileDescription && mProfile)
      handle = alxCreateSourceFromProfile(mProfile, &getTransform());
   else
   {
      const char* file = mFileName && *mFileName ? mFileName
                         : mProfile              ? mProfile->mFilename
                                                 : nullptr;
      if (!file || !*file)
      {
         Con::errorf("AudioEmitter::update: invalid audio filename!");
         return false;
      }
      handle = mDescriptionObject ? alxCreateSourceFromDescription(mDescriptionObject, file,
                                                                   &getTransform(), nullptr)
                                  : createOwnSound(file);
   }
   if (handle == NULL_AUDIOHANDLE)
   {
      Con::errorf("AudioEmitter::update: failed to create source!");
      return false;
   }
   mHandle = alxPlay(handle);
   return true;
}

// A repeating sound with a count or a gap plays once per loop event; any
// other plays as its fields say.
AUDIOHANDLE AudioEmitter::createOwnSound(const char* file)
{
   const Audio::Description& d = mDescription;
   // Count 3 with no gaps, or count -1 with a gap of 2000, is driven by loop events. Count -1 with
   // no gap is left to the audio layer as a plain loop.
   const bool counted =
       d.mIsLooping && (d.mLoopCount != -1 || std::max(d.mMinLoopGap, d.mMaxLoopGap) > 0);
   if (!counted)
      return alxCreateSource(&d, file, &getTransform());

   Audio::Description once = d;
   // The copy plays once without looping, so each event can start the next play; mDescription
   // keeps its looping flag for the check in processLoopEvent.
   once.mIsLooping = false;
   const AUDIOHANDLE handle = alxCreateSource(&once, file, &getTransform());
   const ALuint source = handle ? alxFindSource(handle) : ALuint(-1);
   if (source == ALuint(-1))
      return handle;
   ALint buffer = 0;
   OpenAL::alGetSourcei(source, AL_BUFFER, &buffer);
   const U32 length = buffer ? alxGetWaveLen(ALuint(buffer)) : 0;
   if (length)
   {
      // Taking minimum and maximum gives randI an ordered range that is never negative: gaps 800
      // and 200 yield 200 to 800.
      const S32 lo = std::max(std::min(d.mMinLoopGap, d.mMaxLoopGap), 0);
      const S32 hi = std::max(std::max(d.mMinLoopGap, d.mMaxLoopGap), lo);
      postLoopEvent(length + U32(lo) + U32(gRandomGenerator.randI(lo, hi)));
   }
   return handle;
}

void AudioEmitter::applyChangedSettings()
{
   if (mDirty & PositionDirty)
      alxSourceMatrix(mHandle, getTransform());
   const Audio::Description* d = &mDescription;
   // Chooses the settings in the order rebuildSound uses: profile, description object, own fields.
   // A profile without a description gives null, and then only the position is updated.
   if (mUseProfileDescription && mProfile)
      d = mProfile->mDescriptionObject ? mProfile->mDescriptionObject->getDescription() : nullptr;
   else if (mDescriptionObject)
      d = mDescriptionObject->getDescription();
   if (!d)
      return;
   if (mDirty & VolumeDirty)
      alxSourcef(mHandle, AL_GAIN_LINEAR, d->mVolume);
   if (mDirty & (ReferenceDistanceDirty | MaxDistanceDirty))
   {
      alxSourcef(mHandle, AL_REFERENCE_DISTANCE, d->mReferenceDistance);
      alxSourcef(mHandle, AL_MAX_DISTANCE, d->mMaxDistance);
   }
   if (mDirty & (ConeInsideAngleDirty | ConeOutsideAngleDirty))
   {
      alxSourcei(mHandle, AL_CONE_INNER_ANGLE, d->mConeInsideAngle);
      alxSourcei(mHandle, AL_CONE_OUTER_ANGLE, d->mConeOutsideAngle);
   }
   if (mDirty & ConeOutsideVolumeDirty)
      alxSourcef(mHandle, AL_CONE_OUTER_GAIN, d->mConeOutsideVolume);
}

void AudioEmitter::postLoopEvent(U32 delayMs)
{
   // At most one loop event is pending; without the cancel two chains of repetitions would run
   // side by side.
   if (mLoopEvent)
      Sim::cancelEvent(mLoopEvent);
   mLoopEvent = Sim::postEventIn(this, new AudioEmitterLoopEvent, delayMs);
}

void AudioEmitter::stopSound()
{
   if (mLoopEvent)
      Sim::cancelEvent(mLoopEvent);
   mLoopEvent = 0;
   if (mHandle != NULL_AUDIOHANDLE)
      alxStop(mHandle);
   mHandle = NULL_AUDIOHANDLE;
}

void AudioEmitter::processLoopEvent()
{
   // This event is already running; forgetting its id keeps postLoopEvent and stopSound from
   // cancelling it.
   mLoopEvent = 0;
   // The first play is not counted: a loop count of 3 is followed by three repetitions, taking
   // mRemainingLoops through 2, 1 and 0, and the next event ends here.
   if (mRemainingLoops == 0)
      return;
   const Audio::Description& d = mDescription;
   // Repetition by event belongs to the emitter's own looping fields; with a profile's description
   // in use, looping off, or neither count nor gap, the chain ends.
   if ((mUseProfileDescription && mProfile) || !d.mIsLooping ||
       (d.mLoopCount <= 0 && d.mMaxLoopGap == 0))
      return;
   // A repetition is used up only when it starts: a sound still playing
   // waits without losing one.
   if (alxIsPlaying(mHandle))
   {
      postLoopEvent(LoopRetryMs);
      return;
   }
   if (mRemainingLoops > 0)
      --mRemainingLoops;
   // Any of these bits makes update() rebuild the sound; when the emitter's own fields are used,
   // createOwnSound then posts the next event.
   mDirty |= ProfileDirty | DescriptionDirty | FileNameDirty;
   update();
}
