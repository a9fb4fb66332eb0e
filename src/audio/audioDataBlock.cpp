// The audio datablocks: fields, clamps, and their network forms (drawn in
// audioDataBlock.h).
#include "audio/audioDataBlock.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "math/mathTypes.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

// Registers the four classes with the console object system, so that script can create them as
// datablocks.
IMPLEMENT_CO_DATABLOCK_V1(AudioDescription);
IMPLEMENT_CO_DATABLOCK_V1(AudioProfile);
IMPLEMENT_CO_DATABLOCK_V1(AudioEnvironment);
IMPLEMENT_CO_DATABLOCK_V1(AudioSampleEnvironment);

// Console field types that hold a pointer to a datablock of the given class. AudioProfile uses two
// of them, for its description and its sample environment.
ConsoleDataBlockPtrType(TypeAudioDescriptionPtr, AudioDescription);
ConsoleDataBlockPtrType(TypeAudioProfilePtr, AudioProfile);
ConsoleDataBlockPtrType(TypeAudioEnvironmentPtr, AudioEnvironment);
ConsoleDataBlockPtrType(TypeAudioSampleEnvironmentPtr, AudioSampleEnvironment);

namespace
{
// --- ranged values on the wire ---------------------------------------------------------------

// The bits of a ranged integer: enough for max - min.
S32 rangeBits(S32 min, S32 max)
{
   // Widened to 64 bits before subtracting, so that even the full S32 range does not overflow. For
   // -10000..0 there are 10001 values: 13 bits hold 8192, too few, so the loop stops at 14. A
   // range of one value needs 0 bits.
   U64 size = U64(S64(max) - S64(min)) + 1;
   S32 bits = 0;
   while ((U64(1) << bits) < size)
      ++bits;
   return bits;
}

// Sends the distance from min, which is never negative: -2500 in -10000..0 goes out as 7500 in 14
// bits. Values outside the range are sent as the nearer end.
void writeRangedS32(BitStream* stream, S32 value, S32 min, S32 max)
{
   stream->writeInt(std::clamp(value, min, max) - min, rangeBits(min, max));
}

// A value beyond the range (the bits can hold more) reads as its end.
S32 readRangedS32(BitStream* stream, S32 min, S32 max)
{
   // For -10000..0 the 14 bits can carry 16383, which would give 6383; the upper limit turns that
   // into 0. No lower limit is needed, as the distance read is not negative.
   return std::min(min + stream->readInt(rangeBits(min, max)), max);
}

void writeRangedF32(BitStream* stream, F32 value, F32 min, F32 max, S32 bits)
{
   stream->writeFloat((std::clamp(value, min, max) - min) / (max - min), bits);
}

// Inverse of writeRangedF32, exact only to the step that the bits allow. Both ends must pass the
// same min, max and bits.
F32 readRangedF32(BitStream* stream, F32 min, F32 max, S32 bits)
{
   return min + stream->readFloat(bits) * (max - min);
}

// One ranged value of a class's network form: an integer member in min..max,
// or a float member in min..max quantised to bits.
template <class T>
struct RangedField
{
   // Exactly one of the two member pointers is set, and packFields and unpackFields test this one
   // to choose the encoding. The limits are floats for both kinds; integer limits are cast back,
   // which is exact for the ranges of at most 10000 used in the tables below.
   S32 T::*integer;
   F32 T::*real;
   F32 min, max;
   S32 bits;
};

// The type of the member pointer selects the overload. Integers store 0 bits because rangeBits
// works the width out from the limits.
template <class T>
constexpr RangedField<T> ranged(S32 T::*member, S32 min, S32 max)
{
   return {member, nullptr, F32(min), F32(max), 0};
}

template <class T>
constexpr RangedField<T> ranged(F32 T::*member, F32 min, F32 max, S32 bits)
{
   return {nullptr, member, min, max, bits};
}

// Writes, or reads, the fields in their order.
template <class T, size_t N>
void packFields(BitStream* stream, const T& object, const RangedField<T> (&fields)[N])
{
   // Nothing on the wire identifies a field, so the table's order, limits and widths are the
   // format itself. Moving an entry or changing a range makes this end unreadable to one with the
   // old table.
   for (const RangedField<T>& f : fields)
      if (f.integer)
         writeRangedS32(stream, object.*f.integer, S32(f.min), S32(f.max));
      else
         writeRangedF32(stream, object.*f.real, f.min, f.max, f.bits);
}

// Must consume exactly the bits packFields wrote, which holds as long as both use the same table.
// One wrong width would shift every value read after it.
template <class T, size_t N>
void unpackFields(BitStream* stream, T& object, const RangedField<T> (&fields)[N])
{
   for (const RangedField<T>& f : fields)
      if (f.integer)
         object.*f.integer = readRangedS32(stream, S32(f.min), S32(f.max));
      else
         object.*f.real = readRangedF32(stream, f.min, f.max, f.bits);
}

// --- values from a host -----------------------------------------------------------------------

void keepFinite(F32& value, F32 fallback)
{
   // Catches infinities as well as NaN. An infinity would survive in fields that are not clamped,
   // such as the priority.
   if (!std::isfinite(value))
      value = fallback;
}

// Floats that are not finite take their defaults (a NaN passes every clamp).
void replaceNonFinite(Audio::Description& d)
{
   // A default-constructed description supplies the fallbacks, so they follow any change to the
   // defaults in the struct.
   const Audio::Description defaults;
   keepFinite(d.mVolume, defaults.mVolume);
   keepFinite(d.mReferenceDistance, defaults.mReferenceDistance);
   keepFinite(d.mMaxDistance, defaults.mMaxDistance);
   keepFinite(d.mConeOutsideVolume, defaults.mConeOutsideVolume);
   keepFinite(d.mEnvironmentLevel, defaults.mEnvironmentLevel);
   keepFinite(d.mPriority, defaults.mPriority);
   // One bad component replaces the whole vector, since mixing default and received components
   // would give an arbitrary direction.
   const Point3F& cone = d.mConeVector;
   if (!std::isfinite(cone.x) || !std::isfinite(cone.y) || !std::isfinite(cone.z))
      d.mConeVector = defaults.mConeVector;
}

// A name a host may give an object: a plain identifier that no other object
// holds (so that a host cannot take over the client's own objects' names).
bool isAcceptableName(const char* name, const SimObject* object)
{
   // An empty name is accepted and means the object has none; packData sends "" for an unnamed
   // profile.
   if (!*name)
      return true;
   // "Fire_2" passes, "2Fire" does not. The U8 casts matter because the character functions are
   // undefined for negative values, which a plain char above 127 can be.
   if (!(std::isalpha(U8(name[0])) || name[0] == '_'))
      return false;
   for (const char* c = name; *c; ++c)
      if (!(std::isalnum(U8(*c)) || *c == '_'))
         return false;
   SimObject* holder = Sim::findObject(name);
   // The object itself may be the holder, so receiving the same name again for one datablock is
   // accepted.
   return !holder || holder == object;
}

// A sound file name a host may give: relative, without "." or ".." parts,
// below a mod path. Both separators are accepted; the result uses '/'.
bool acceptFileName(const char* text, std::string& fileName)
{
   // The output is filled even when the name is refused, so callers must look at the result before
   // using it. An empty name is accepted and stands for no file; any other name needs a resource
   // manager to be checked against.
   fileName = text;
   std::replace(fileName.begin(), fileName.end(), '\\', '/');
   return fileName.empty() || (ResManager::isWritablePath(fileName.c_str()) && ResourceManager &&
                               ResourceManager->isBelowModPath(fileName.c_str()));
}

// Returns null when the sender had no reference, when no object has the id, or when the object is
// of another class. The referenced datablock must therefore exist here before the one that refers
// to it is unpacked.
template <class T>
T* readDataBlockRef(BitStream* stream)
{
   if (!stream->readFlag())
      return nullptr;
   // The id is read before any check, so the stream stays in step even when the reference cannot
   // be resolved.
   U32 id = stream->readRangedU32(SimDataBlock::FirstId, SimDataBlock::LastId);
   return dynamic_cast<T*>(Sim::findObject(id));
}

// An object whose id lies outside the datablock range is sent as no reference, because the ranged
// id could not express it. The flag tells readDataBlockRef whether an id follows.
void writeDataBlockRef(BitStream* stream, const SimDataBlock* block)
{
   if (stream->writeFlag(block && SimDataBlock::isDataBlockId(block->getId())))
      stream->writeRangedU32(block->getId(), SimDataBlock::FirstId, SimDataBlock::LastId);
}

// The numbers are what packData sends and the words are what script uses, so changing either
// breaks one of the two.
const EnumTable::Enums kRoomEnums[] = {
    {0, "GENERIC"},       {1, "PADDEDCELL"},       {2, "ROOM"},        {3, "BATHROOM"},
    {4, "LIVINGROOM"},    {5, "STONEROOM"},        {6, "AUDITORIUM"},  {7, "CONCERTHALL"},
    {8, "CAVE"},          {9, "ARENA"},            {10, "HANGAR"},     {11, "CARPETEDHALLWAY"},
    {12, "HALLWAY"},      {13, "STONECORRIDOR"},   {14, "ALLEY"},      {15, "FOREST"},
    {16, "CITY"},         {17, "MOUNTAINS"},       {18, "QUARRY"},     {19, "PLAIN"},
    {20, "PARKINGLOT"},   {21, "SEWERPIPE"},       {22, "UNDERWATER"}, {23, "DRUGGED"},
    {24, "DIZZY"},        {25, "PSYCHOTIC"},
};
// Keeps the name table and RoomCount in step; unpackData relies on the same count to reject room
// numbers without a name.
static_assert(sizeof(kRoomEnums) / sizeof(kRoomEnums[0]) == AudioEnvironment::RoomCount);
const EnumTable kRoomTable = {AudioEnvironment::RoomCount, kRoomEnums};
} // namespace

// --- AudioDescription ---------------------------------------------------------------------------

void AudioDescription::registerFields()
{
   Parent::registerFields();
   // The offsets reach into the nested mDescription, so script writes straight into the struct
   // that validate cleans and packData sends. Nothing is checked at assignment; limits are applied
   // in onAdd.
   addField("volume", TypeF32, Offset(mDescription.mVolume, AudioDescription));
   addField("isLooping", TypeBool, Offset(mDescription.mIsLooping, AudioDescription));
   addField("isStreaming", TypeBool, Offset(mDescription.mIsStreaming, AudioDescription));
   addField("is3D", TypeBool, Offset(mDescription.mIs3D, AudioDescription));
   addField("referenceDistance", TypeF32,
            Offset(mDescription.mReferenceDistance, AudioDescription));
   addField("maxDistance", TypeF32, Offset(mDescription.mMaxDistance, AudioDescription));
   addField("coneInsideAngle", TypeS32, Offset(mDescription.mConeInsideAngle, AudioDescription));
   addField("coneOutsideAngle", TypeS32, Offset(mDescription.mConeOutsideAngle, AudioDescription));
   addField("coneOutsideVolume", TypeF32,
            Offset(mDescription.mConeOutsideVolume, AudioDescription));
   addField("coneVector", TypePoint3F, Offset(mDescription.mConeVector, AudioDescription));
   addField("environmentLevel", TypeF32, Offset(mDescription.mEnvironmentLevel, AudioDescription));
   addField("loopCount", TypeS32, Offset(mDescription.mLoopCount, AudioDescription));
   addField("minLoopGap", TypeS32, Offset(mDescription.mMinLoopGap, AudioDescription));
   addField("maxLoopGap", TypeS32, Offset(mDescription.mMaxLoopGap, AudioDescription));
   addField("type", TypeS32, Offset(mDescription.mType, AudioDescription));
   addField("priority", TypeF32, Offset(mDescription.mPriority, AudioDescription));
}

bool AudioDescription::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Runs only after the parent has accepted the object. unpackData replaces non-finite floats but
   // applies no limits, so received values also depend on this call for their ranges.
   validate();
   return true;
}

void AudioDescription::validate()
{
   Audio::Description& d = mDescription;
   // Must come first: comparisons with NaN are false, so the clamps below would let it through.
   replaceNonFinite(d);
   d.mVolume = std::clamp(d.mVolume, 0.0f, 1.0f);
   // Every negative count becomes the single value -1, while 0 and above stay as they are.
   if (d.mLoopCount < 0)
      d.mLoopCount = -1;
   // Both gaps end up non-negative, the larger one last.
   S32 smaller = std::min(d.mMinLoopGap, d.mMaxLoopGap);
   // Both values are taken before either member is overwritten. Gaps of 500 and 200 become 200 and
   // 500; -50 and 400 become 0 and 400; -300 and -100 both become 0.
   S32 larger = std::max(d.mMinLoopGap, d.mMaxLoopGap);
   d.mMinLoopGap = std::max(smaller, 0);
   d.mMaxLoopGap = std::max(larger, d.mMinLoopGap);
   // The distances, cone and environment level are limited only for 3D sounds. packData sends them
   // only for those too, so a 2D description keeps whatever it was given.
   if (d.mIs3D)
   {
      d.mReferenceDistance = std::max(d.mReferenceDistance, 0.0f);
      // Keeps the maximum strictly beyond the reference distance: with a reference of 20, a
      // maximum of 10 becomes 20.01.
      if (!(d.mMaxDistance > d.mReferenceDistance))
         d.mMaxDistance = d.mReferenceDistance + 0.01f;
      // The inside angle is settled first because it is the lower limit of the outside one. Inside
      // 120 with outside 90 gives 120 for both; inside 400 gives 360 for both.
      d.mConeInsideAngle = std::clamp(d.mConeInsideAngle, 0, 360);
      d.mConeOutsideAngle = std::max(std::min(d.mConeOutsideAngle, 360), d.mConeInsideAngle);
      d.mConeOutsideVolume = std::clamp(d.mConeOutsideVolume, 0.0f, 1.0f);
      // packData sends the cone as a normal vector, which carries a direction and not a length.
      d.mConeVector.normalize();
      d.mEnvironmentLevel = std::clamp(d.mEnvironmentLevel, 0.0f, 1.0f);
   }
   // The channel indexes the 32 channel volumes.
   if (d.mType < 0 || d.mType >= 32)
      d.mType = 0;
}

void AudioDescription::packData(BitStream* stream)
{
   Parent::packData(stream);
   const Audio::Description& d = mDescription;
   // Six bits suffice for a fraction of 0..1, at the price of precision: the receiver gets a
   // nearby volume, not the exact one.
   stream->writeFloat(d.mVolume, 6);
   // writeFlag returns the flag it wrote, so the loop values take up space only for looping
   // sounds. unpackData branches on the same bit.
   if (stream->writeFlag(d.mIsLooping))
   {
      stream->write(d.mLoopCount);
      stream->write(d.mMinLoopGap);
      stream->write(d.mMaxLoopGap);
   }
   stream->writeFlag(d.mIsStreaming);
   if (stream->writeFlag(d.mIs3D))
   {
      stream->write(d.mReferenceDistance);
      stream->write(d.mMaxDistance);
      // Nine bits hold 0..511, enough for the 360 degrees that validate allows.
      stream->writeInt(d.mConeInsideAngle, 9);
      stream->writeInt(d.mConeOutsideAngle, 9);
      stream->writeFloat(d.mConeOutsideVolume, 6);
      stream->writeNormalVector(d.mConeVector, 8);
      stream->write(d.mEnvironmentLevel);
   }
   stream->writeInt(d.mType, 3);
   stream->write(d.mPriority);
}

void AudioDescription::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   Audio::Description& d = mDescription;
   d.mVolume = stream->readFloat(6);
   // The assignment inside the condition is intended: it stores the flag and decides whether the
   // loop values follow. When they do not, the members keep the values they already had.
   if ((d.mIsLooping = stream->readFlag()))
   {
      stream->read(&d.mLoopCount);
      stream->read(&d.mMinLoopGap);
      stream->read(&d.mMaxLoopGap);
   }
   d.mIsStreaming = stream->readFlag();
   if ((d.mIs3D = stream->readFlag()))
   {
      stream->read(&d.mReferenceDistance);
      stream->read(&d.mMaxDistance);
      d.mConeInsideAngle = stream->readInt(9);
      d.mConeOutsideAngle = stream->readInt(9);
      d.mConeOutsideVolume = stream->readFloat(6);
      stream->readNormalVector(&d.mConeVector, 8);
      stream->read(&d.mEnvironmentLevel);
   }
   d.mType = stream->readInt(3);
   stream->read(&d.mPriority);
   // Floats read whole, such as the distances and the priority, can carry any bit pattern,
   // including NaN.
   replaceNonFinite(d);
}

// --- AudioProfile ------------------------------------------------------------------------------

void AudioProfile::registerFields()
{
   Parent::registerFields();
   addField("filename", TypeFilename, Offset(mFilename, AudioProfile));
   addField("description", TypeAudioDescriptionPtr, Offset(mDescriptionObject, AudioProfile));
   addField("environment", TypeAudioSampleEnvironmentPtr, Offset(mSampleEnvironment, AudioProfile));
   addField("preload", TypeBool, Offset(mPreload, AudioProfile));
}

bool AudioProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A datablock travels to clients, and its description must travel too.
   if (mDescriptionObject && isDataBlockId(getId()) &&
       !isDataBlockId(mDescriptionObject->getId()))
   {
      Con::errorf("AudioProfile: data dataBlock not networkable (use datablock to create).");
      return false;
   }
   // Without a current context nothing is fetched here, and getALBuffer can still fill the buffer
   // when a sound needs it. A missing or undecodable file does not fail onAdd, so the profile
   // still registers.
   if (mPreload && mFilename && OpenAL::alcGetCurrentContext())
   {
      // Keeping the handle in a member locks the buffer in the resource manager for as long as the
      // profile holds it.
      mBuffer = AudioBuffer::find(mFilename);
      if (mBuffer)
         mBuffer->getALBuffer();
   }
   return true;
}

bool AudioProfile::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // The file is looked for only on a client whose connection is preloading datablocks; in other
   // cases this succeeds without touching the disk.
   if (server || !NetConnection::isPreloadingDataBlocks())
      return true;
   // Succeeds when the file, or its ".ogg" alternative, is found. Nothing is decoded here, so a
   // damaged file still passes. A profile without a file name fails, as find returns an empty
   // handle for null.
   return bool(AudioBuffer::find(mFilename));
}

void AudioProfile::packData(BitStream* stream)
{
   Parent::packData(stream);
   // unpackData reads in this same order: description, sample environment, file name, object name.
   // The preload field is not sent.
   writeDataBlockRef(stream, mDescriptionObject);
   writeDataBlockRef(stream, mSampleEnvironment);
   stream->writeString(mFilename ? mFilename : "");
   stream->writeString(getName() ? getName() : "");
}

void AudioProfile::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mDescriptionObject = readDataBlockRef<AudioDescription>(stream);
   mSampleEnvironment = readDataBlockRef<AudioSampleEnvironment>(stream);
   char text[256];
   stream->readString(text);
   std::string fileName;
   // A refused name leaves mFilename as it was, and unpacking goes on, because the object name
   // still has to be read from the stream. Accepted names go into the string table, since the
   // local string is gone when this returns.
   if (acceptFileName(text, fileName))
      mFilename = fileName.empty() ? nullptr : StringTable::insert(fileName.c_str());
   else
      Con::errorf("AudioProfile: refused the sound file '%s' from the host: only relative paths "
                  "below a mod path are played",
                  text);
   stream->readString(text);
   if (isAcceptableName(text, this))
      assignName(text);
   else
      Con::errorf("AudioProfile: refused the name '%s' from the host: not a plain name, or "
                  "another object holds it",
                  text);
   // Set on the receiving side whatever the sender had, so that onAdd fetches and decodes the
   // sound ahead of its first use.
   mPreload = true;
}

// --- AudioEnvironment ---------------------------------------------------------------------------

void AudioEnvironment::registerFields()
{
   Parent::registerFields();
   addField("useRoom", TypeBool, Offset(mUseRoom, AudioEnvironment));
   // Script sees the room by name through kRoomTable, while the member holds the number.
   addField("room", TypeEnum, Offset(mRoom, AudioEnvironment), 1, &kRoomTable);
   addField("roomHF", TypeS32, Offset(mRoomHF, AudioEnvironment));
   addField("reflections", TypeS32, Offset(mReflections, AudioEnvironment));
   addField("reverb", TypeS32, Offset(mReverb, AudioEnvironment));
   addField("roomRolloffFactor", TypeF32, Offset(mRoomRolloffFactor, AudioEnvironment));
   addField("decayTime", TypeF32, Offset(mDecayTime, AudioEnvironment));
   addField("decayHFRatio", TypeF32, Offset(mDecayHFRatio, AudioEnvironment));
   addField("reflectionsDelay", TypeF32, Offset(mReflectionsDelay, AudioEnvironment));
   addField("reverbDelay", TypeF32, Offset(mReverbDelay, AudioEnvironment));
   addField("roomVolume", TypeS32, Offset(mRoomVolume, AudioEnvironment));
   addField("effectVolume", TypeF32, Offset(mEffectVolume, AudioEnvironment));
   addField("damping", TypeF32, Offset(mDamping, AudioEnvironment));
   addField("environmentSize", TypeF32, Offset(mEnvironmentSize, AudioEnvironment));
   addField("environmentDiffusion", TypeF32, Offset(mEnvironmentDiffusion, AudioEnvironment));
   addField("airAbsorption", TypeF32, Offset(mAirAbsorption, AudioEnvironment));
   addField("flags", TypeS32, Offset(mFlags, AudioEnvironment));
}

// The form after a cleared useRoom flag, then flags in 6 bits.
using Environment = AudioEnvironment;
// These take 142 bits: 57 for the four integers and 85 for the ten floats. With the flags that
// makes 148, against 5 for a room number, which is why packData sends the room alone when useRoom
// is set.
static const RangedField<Environment> kEnvironmentFields[] = {
    ranged(&Environment::mRoomHF, -10000, 0),
    ranged(&Environment::mReflections, -10000, 10000),
    ranged(&Environment::mReverb, -10000, 2000),
    ranged(&Environment::mRoomRolloffFactor, 0.1f, 10.0f, 8),
    ranged(&Environment::mDecayTime, 0.1f, 20.0f, 8),
    ranged(&Environment::mDecayHFRatio, 0.1f, 20.0f, 8),
    ranged(&Environment::mReflectionsDelay, 0.0f, 0.3f, 9),
    ranged(&Environment::mReverbDelay, 0.0f, 0.1f, 7),
    ranged(&Environment::mRoomVolume, -10000, 0),
    ranged(&Environment::mEffectVolume, 0.0f, 1.0f, 8),
    ranged(&Environment::mDamping, 0.0f, 2.0f, 9),
    ranged(&Environment::mEnvironmentSize, 1.0f, 100.0f, 10),
    ranged(&Environment::mEnvironmentDiffusion, 0.0f, 1.0f, 8),
    ranged(&Environment::mAirAbsorption, -100.0f, 0.0f, 10),
};

void AudioEnvironment::packData(BitStream* stream)
{
   Parent::packData(stream);
   // A room number replaces the whole parameter list, so the individual values are not sent and
   // the receiver keeps its own.
   if (stream->writeFlag(mUseRoom))
      return stream->writeInt(mRoom, 5);
   packFields(stream, *this, kEnvironmentFields);
   stream->writeInt(mFlags, 6);
}

void AudioEnvironment::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   if ((mUseRoom = stream->readFlag()))
   {
      mRoom = stream->readInt(5);
      // Five bits can carry 0..31 but only 0..25 have names; 26 and above fall back to room 0,
      // "GENERIC".
      if (mRoom >= RoomCount)
         mRoom = 0;
      return;
   }
   unpackFields(stream, *this, kEnvironmentFields);
   // Six bits limit the flags to 0..63, so no further check follows.
   mFlags = stream->readInt(6);
}

// --- AudioSampleEnvironment -----------------------------------------------------------------------

void AudioSampleEnvironment::registerFields()
{
   Parent::registerFields();
   addField("direct", TypeS32, Offset(mDirect, AudioSampleEnvironment));
   addField("directHF", TypeS32, Offset(mDirectHF, AudioSampleEnvironment));
   addField("room", TypeS32, Offset(mRoom, AudioSampleEnvironment));
   addField("obstruction", TypeF32, Offset(mObstruction, AudioSampleEnvironment));
   addField("obstructionLFRatio", TypeF32, Offset(mObstructionLFRatio, AudioSampleEnvironment));
   addField("occlusion", TypeF32, Offset(mOcclusion, AudioSampleEnvironment));
   addField("occlusionLFRatio", TypeF32, Offset(mOcclusionLFRatio, AudioSampleEnvironment));
   addField("occlusionRoomRatio", TypeF32, Offset(mOcclusionRoomRatio, AudioSampleEnvironment));
   addField("roomRolloff", TypeF32, Offset(mRoomRolloff, AudioSampleEnvironment));
   addField("airAbsorption", TypeF32, Offset(mAirAbsorption, AudioSampleEnvironment));
   addField("outsideVolumeHF", TypeS32, Offset(mOutsideVolumeHF, AudioSampleEnvironment));
   addField("flags", TypeS32, Offset(mFlags, AudioSampleEnvironment));
}

// The whole form but the flags (3 bits, last). The fourth level has no field.
using SampleEnvironment = AudioSampleEnvironment;
// The table takes 131 bits, 70 for the five integers at 14 each and 61 for the seven floats; the
// flags bring it to 134.
static const RangedField<SampleEnvironment> kSampleEnvironmentFields[] = {
    ranged(&SampleEnvironment::mDirect, -10000, 1000),
    ranged(&SampleEnvironment::mDirectHF, -10000, 0),
    ranged(&SampleEnvironment::mRoom, -10000, 1000),
    ranged(&SampleEnvironment::mRoomHF, -10000, 0),
    ranged(&SampleEnvironment::mObstruction, 0.0f, 1.0f, 9),
    ranged(&SampleEnvironment::mObstructionLFRatio, 0.0f, 1.0f, 8),
    ranged(&SampleEnvironment::mOcclusion, 0.0f, 1.0f, 9),
    ranged(&SampleEnvironment::mOcclusionLFRatio, 0.0f, 1.0f, 8),
    ranged(&SampleEnvironment::mOcclusionRoomRatio, 0.0f, 10.0f, 9),
    ranged(&SampleEnvironment::mRoomRolloff, 0.0f, 10.0f, 9),
    ranged(&SampleEnvironment::mAirAbsorption, 0.0f, 10.0f, 9),
    ranged(&SampleEnvironment::mOutsideVolumeHF, -10000, 0),
};

void AudioSampleEnvironment::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Unlike AudioEnvironment there is no short form: the full table goes out each time, then the
   // flags.
   packFields(stream, *this, kSampleEnvironmentFields);
   stream->writeInt(mFlags, 3);
}

void AudioSampleEnvironment::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Every integer is held to its range while it is read, so a received value cannot lie outside
   // the table's limits.
   unpackFields(stream, *this, kSampleEnvironmentFields);
   mFlags = stream->readInt(3);
}
