// PlayerData: fields, network form and preload (sound and emitter
// references, the action table with each sequence's ground motion, body
// nodes, recoil sequences, pickup radius, jump speed range).
#include "game/player/player.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "math/mathTypes.h"
#include "core/bitStream.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Carries a player datablock from script fields to the values the movement and animation code
// reads. Script values enter through registerFields; packData writes them and unpackData reads
// them back in the same order, with references to other datablocks travelling as ids. preload then
// turns ids into pointers, derives cosines, brings delays and speeds into range, and builds the
// action table by playing the shape's sequences on a temporary instance. The derived members
// depend on preload having run after the last unpackData.
IMPLEMENT_CO_DATABLOCK_V1(PlayerData);

namespace
{
// The order must follow the sound enum: registerFields pairs name i with slot i of sound, so a
// name moved here would bind the script's value to a different sound. A name left out would leave
// a null pointer at the end of the array.
constexpr const char* kPlayerSoundFields[PlayerData::MaxSounds] = {
   "FootSoftSound",       "FootHardSound",      "FootMetalSound",      "FootSnowSound",
   "FootShallowSound",    "FootWadingSound",    "FootUnderwaterSound", "FootBubblesSound",
   "movingBubblesSound",  "waterBreathSound",   "impactSoftSound",     "impactHardSound",
   "impactMetalSound",    "impactSnowSound",    "impactWaterEasy",     "impactWaterMedium",
   "impactWaterHard",     "exitingWater"};

// Entry i is looked up into spineNode[i], and buildActionTable takes spineNode[0] as pelvisNode,
// so the pelvis must stay first.
constexpr const char* kPlayerBodyNodes[PlayerData::NumBodyNodes] = {
   "Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1", "Bip01 Spine2", "Bip01 Neck", "Bip01 Head"};
constexpr const char* kPlayerRecoils[PlayerData::NumRecoilSequences] = {"light_recoil", "medium_recoil",
                                                                         "heavy_recoil"};

// A null reference costs one flag bit. Other ids travel as their distance from FirstId: if FirstId
// were 3, id 10 would be sent as 7. An id below FirstId, or a distance wider than DataBlockIdBits,
// would not survive the trip.
void writePlayerDataRef(BitStream* stream, S32 id)
{
   if (stream->writeFlag(id != 0))
      stream->writeInt(id - S32(SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

// Must consume exactly the bits writePlayerDataRef produced, or the fields after it are misread.
// The id comes back unresolved, with 0 for no reference; looking it up is left to preload.
S32 readPlayerDataRef(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

// A live pointer wins over the stored id. The stored id matters after unpackData, which clears the
// pointer and keeps the id, so a block can be packed again before its references are resolved.
S32 blockId(const SimObject* block, S32 storedId)
{
   return block ? S32(block->getId()) : storedId;
}

// List order is wire order: no names or tags are sent, so position alone links a value to the
// member it is read into. An S32 member in the braces would be a narrowing error, which is why
// integers are written separately.
void writeFloats(BitStream* stream, std::initializer_list<F32> values)
{
   for (F32 value : values)
      stream->write(value);
}

// The pointers must match the writeFloats list in order and number; one too many or too few shifts
// what is read after it.
void readFloats(BitStream* stream, std::initializer_list<F32*> values)
{
   for (F32* value : values)
      stream->read(value);
}

// The lookup takes two steps, name to name index and name index to node. The test keeps a negative
// name index from reaching findNode; -1 means the shape does not have the name.
S32 findShapeNode(const TSShape& shape, const char* name)
{
   const S32 index = shape.findName(name);
   return index < 0 ? -1 : shape.findNode(index);
}

// Same two steps for sequences. Callers must test for -1 before playing the result, as
// buildActionTable does for the root.
S32 findShapeSequence(const TSShape& shape, const char* name)
{
   const S32 index = shape.findName(name);
   return index < 0 ? -1 : shape.findSequence(index);
}

// The class is found by its registered name, so no emitter header is needed here. The lookup runs
// once, on the first call, and its result is kept even if null, in which case the answer is false
// for any object.
bool isEmitterData(SimObject* object)
{
   static AbstractClassRep* emitterClass = AbstractClassRep::findClassRep("ParticleEmitterData");
   return object && emitterClass && object->getClassRep() && object->getClassRep()->isClass(emitterClass);
}
} // namespace

PlayerData::PlayerData()
{
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   shadowSelfShadow = false;
   shadowSize = 128;
   shadowProjectionDistance = 14.0f;
   mass = 9.0f;
   maxEnergy = 60.0f;
}

void PlayerData::registerFields()
{
   Parent::registerFields();
   addField("renderFirstPerson", TypeBool, Offset(renderFirstPerson, PlayerData));
   addField("pickupRadius", TypeF32, Offset(pickupRadius, PlayerData));
   addField("minLookAngle", TypeF32, Offset(minLookAngle, PlayerData));
   addField("maxLookAngle", TypeF32, Offset(maxLookAngle, PlayerData));
   addField("maxFreelookAngle", TypeF32, Offset(maxFreelookAngle, PlayerData));
   addField("maxTimeScale", TypeF32, Offset(maxTimeScale, PlayerData));
   addField("maxStepHeight", TypeF32, Offset(maxStepHeight, PlayerData));
   addField("runForce", TypeF32, Offset(runForce, PlayerData));
   addField("runEnergyDrain", TypeF32, Offset(runEnergyDrain, PlayerData));
   addField("minRunEnergy", TypeF32, Offset(minRunEnergy, PlayerData));
   addField("maxForwardSpeed", TypeF32, Offset(maxForwardSpeed, PlayerData));
   addField("maxBackwardSpeed", TypeF32, Offset(maxBackwardSpeed, PlayerData));
   addField("maxSideSpeed", TypeF32, Offset(maxSideSpeed, PlayerData));
   addField("maxUnderwaterForwardSpeed", TypeF32, Offset(maxUnderwaterForwardSpeed, PlayerData));
   addField("maxUnderwaterBackwardSpeed", TypeF32, Offset(maxUnderwaterBackwardSpeed, PlayerData));
   addField("maxUnderwaterSideSpeed", TypeF32, Offset(maxUnderwaterSideSpeed, PlayerData));
   addField("runSurfaceAngle", TypeF32, Offset(runSurfaceAngle, PlayerData));
   addField("minImpactSpeed", TypeF32, Offset(minImpactSpeed, PlayerData));
   addField("recoverDelay", TypeS32, Offset(recoverDelay, PlayerData));
   addField("recoverRunForceScale", TypeF32, Offset(recoverRunForceScale, PlayerData));
   addField("jumpForce", TypeF32, Offset(jumpForce, PlayerData));
   addField("jumpEnergyDrain", TypeF32, Offset(jumpEnergyDrain, PlayerData));
   addField("minJumpEnergy", TypeF32, Offset(minJumpEnergy, PlayerData));
   addField("minJumpSpeed", TypeF32, Offset(minJumpSpeed, PlayerData));
   addField("maxJumpSpeed", TypeF32, Offset(maxJumpSpeed, PlayerData));
   addField("jumpSurfaceAngle", TypeF32, Offset(jumpSurfaceAngle, PlayerData));
   addField("jumpDelay", TypeS32, Offset(jumpDelay, PlayerData));
   // The script names boundingBox and boundingOffset differ from the members boxSize and
   // boxOffset. Scripts depend on the strings, so the members can be renamed freely but the
   // strings cannot.
   addField("boundingBox", TypePoint3F, Offset(boxSize, PlayerData));
   addField("boundingOffset", TypeF32, Offset(boxOffset, PlayerData));
   addField("boxHeadPercentage", TypeF32, Offset(boxHeadPercentage, PlayerData));
   addField("boxTorsoPercentage", TypeF32, Offset(boxTorsoPercentage, PlayerData));
   addField("boxHeadLeftPercentage", TypeS32, Offset(boxHeadLeftPercentage, PlayerData));
   addField("boxHeadRightPercentage", TypeS32, Offset(boxHeadRightPercentage, PlayerData));
   addField("boxHeadBackPercentage", TypeS32, Offset(boxHeadBackPercentage, PlayerData));
   addField("boxHeadFrontPercentage", TypeS32, Offset(boxHeadFrontPercentage, PlayerData));
   addField("horizMaxSpeed", TypeF32, Offset(horizMaxSpeed, PlayerData));
   addField("horizResistSpeed", TypeF32, Offset(horizResistSpeed, PlayerData));
   addField("horizResistFactor", TypeF32, Offset(horizResistFactor, PlayerData));
   addField("upMaxSpeed", TypeF32, Offset(upMaxSpeed, PlayerData));
   addField("upResistSpeed", TypeF32, Offset(upResistSpeed, PlayerData));
   addField("upResistFactor", TypeF32, Offset(upResistFactor, PlayerData));
   addField("decalOffset", TypeF32, Offset(decalOffset, PlayerData));
   // The emitters are particle emitter datablocks; preload checks the class.
   addField("footPuffEmitter", TypeGameBaseDataPtr, Offset(footPuffEmitter, PlayerData));
   addField("footPuffNumParts", TypeS32, Offset(footPuffNumParts, PlayerData));
   addField("footPuffRadius", TypeF32, Offset(footPuffRadius, PlayerData));
   addField("dustEmitter", TypeGameBaseDataPtr, Offset(dustEmitter, PlayerData));
   // Each sound gets a field name of its own although the slots form one array, so the offset is
   // worked out by hand: with 8-byte pointers, slot 2 lies 16 bytes past soundOffset. The loop is
   // split at ImpactWaterEasy to register the splash speeds between the two groups.
   const U32 soundOffset = Offset(sound, PlayerData);
   for (U32 i = 0; i < ImpactWaterEasy; ++i)
      addField(kPlayerSoundFields[i], TypeAudioProfilePtr, soundOffset + i * sizeof(AudioProfile*));
   addField("mediumSplashSoundVelocity", TypeF32, Offset(mediumSplashSoundVelocity, PlayerData));
   addField("hardSplashSoundVelocity", TypeF32, Offset(hardSplashSoundVelocity, PlayerData));
   addField("exitSplashSoundVelocity", TypeF32, Offset(exitSplashSoundVelocity, PlayerData));
   for (U32 i = ImpactWaterEasy; i < MaxSounds; ++i)
      addField(kPlayerSoundFields[i], TypeAudioProfilePtr, soundOffset + i * sizeof(AudioProfile*));
   addField("splashVelocity", TypeF32, Offset(splashVelocity, PlayerData));
   addField("splashAngle", TypeF32, Offset(splashAngle, PlayerData));
   addField("splashFreqMod", TypeF32, Offset(splashFreqMod, PlayerData));
   addField("splashVelEpsilon", TypeF32, Offset(splashVelEpsilon, PlayerData));
   addField("bubbleEmitTime", TypeF32, Offset(bubbleEmitTime, PlayerData));
   // Registered as one field with NumSplashEmitters elements, so scripts address the entries by
   // index, unlike the sounds with their separate names.
   addField("splashEmitter", TypeGameBaseDataPtr, Offset(splashEmitterList, PlayerData), NumSplashEmitters);
   addField("footstepSplashHeight", TypeF32, Offset(footstepSplashHeight, PlayerData));
   addField("groundImpactMinSpeed", TypeF32, Offset(groundImpactMinSpeed, PlayerData));
   addField("groundImpactShakeFreq", TypePoint3F, Offset(groundImpactShakeFreq, PlayerData));
   addField("groundImpactShakeAmp", TypePoint3F, Offset(groundImpactShakeAmp, PlayerData));
   addField("groundImpactShakeDuration", TypeF32, Offset(groundImpactShakeDuration, PlayerData));
   addField("groundImpactShakeFalloff", TypeF32, Offset(groundImpactShakeFalloff, PlayerData));
}

// --- network form ---------------------------------------------------------------------------

void PlayerData::packData(BitStream* stream)
{
   // Order, type and bit width here must match unpackData step for step, starting with the
   // parent's part. A change on one side needs the same change on the other.
   Parent::packData(stream);
   stream->writeFlag(renderFirstPerson);
   writeFloats(stream, {minLookAngle, maxLookAngle, maxFreelookAngle, maxTimeScale, maxStepHeight, runForce,
                        runEnergyDrain, minRunEnergy, maxForwardSpeed, maxBackwardSpeed, maxSideSpeed,
                        maxUnderwaterForwardSpeed, maxUnderwaterBackwardSpeed, maxUnderwaterSideSpeed,
                        runSurfaceAngle});
   stream->write(recoverDelay);
   writeFloats(stream, {recoverRunForceScale, jumpForce, jumpEnergyDrain, minJumpEnergy, minJumpSpeed,
                        maxJumpSpeed, jumpSurfaceAngle});
   // Seven bits hold 0 to 127. preload limits jumpDelay to 0 to MaxDelay, so MaxDelay must not
   // grow past 127 without widening this field on both sides. recoverDelay above is sent at full
   // width.
   stream->writeInt(jumpDelay, 7);
   writeFloats(stream, {horizMaxSpeed, horizResistSpeed, horizResistFactor, upMaxSpeed, upResistSpeed,
                        upResistFactor, splashVelocity, splashAngle, splashFreqMod, splashVelEpsilon,
                        bubbleEmitTime, mediumSplashSoundVelocity, hardSplashSoundVelocity,
                        exitSplashSoundVelocity, footstepSplashHeight, minImpactSpeed});
   // soundsAreIds tells which array is current. After unpackData the pointers are null and the ids
   // count; once a client's preload has resolved them, the pointers count. Using the pointers in
   // the first state would send null references.
   for (U32 i = 0; i < MaxSounds; ++i)
      writePlayerDataRef(stream, soundsAreIds ? soundId[i] : blockId(sound[i], 0));
   writeFloats(stream, {boxSize.x, boxSize.y, boxSize.z});
   writePlayerDataRef(stream, blockId(footPuffEmitter, footPuffId));
   stream->write(footPuffNumParts);
   stream->write(footPuffRadius);
   writePlayerDataRef(stream, blockId(dustEmitter, dustId));
   writeFloats(stream, {groundImpactMinSpeed, groundImpactShakeFreq.x, groundImpactShakeFreq.y,
                        groundImpactShakeFreq.z, groundImpactShakeAmp.x, groundImpactShakeAmp.y,
                        groundImpactShakeAmp.z, groundImpactShakeDuration, groundImpactShakeFalloff});
}

void PlayerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   renderFirstPerson = stream->readFlag();
   readFloats(stream, {&minLookAngle, &maxLookAngle, &maxFreelookAngle, &maxTimeScale, &maxStepHeight,
                       &runForce, &runEnergyDrain, &minRunEnergy, &maxForwardSpeed, &maxBackwardSpeed,
                       &maxSideSpeed, &maxUnderwaterForwardSpeed, &maxUnderwaterBackwardSpeed,
                       &maxUnderwaterSideSpeed, &runSurfaceAngle});
   stream->read(&recoverDelay);
   readFloats(stream, {&recoverRunForceScale, &jumpForce, &jumpEnergyDrain, &minJumpEnergy, &minJumpSpeed,
                       &maxJumpSpeed, &jumpSurfaceAngle});
   jumpDelay = stream->readInt(7);
   readFloats(stream, {&horizMaxSpeed, &horizResistSpeed, &horizResistFactor, &upMaxSpeed, &upResistSpeed,
                       &upResistFactor, &splashVelocity, &splashAngle, &splashFreqMod, &splashVelEpsilon,
                       &bubbleEmitTime, &mediumSplashSoundVelocity, &hardSplashSoundVelocity,
                       &exitSplashSoundVelocity, &footstepSplashHeight, &minImpactSpeed});
   for (U32 i = 0; i < MaxSounds; ++i)
   {
      // The pointer is cleared as the id arrives, so a block unpacked a second time cannot keep a
      // sound from the earlier data.
      sound[i] = nullptr;
      soundId[i] = readPlayerDataRef(stream);
   }
   soundsAreIds = true;
   readFloats(stream, {&boxSize.x, &boxSize.y, &boxSize.z});
   // The null matters: resolveEmitters skips a pointer that is already set, so a leftover one
   // would hide the new id. The same holds for dustEmitter below.
   footPuffEmitter = nullptr;
   footPuffId = readPlayerDataRef(stream);
   stream->read(&footPuffNumParts);
   stream->read(&footPuffRadius);
   dustEmitter = nullptr;
   dustId = readPlayerDataRef(stream);
   readFloats(stream, {&groundImpactMinSpeed, &groundImpactShakeFreq.x, &groundImpactShakeFreq.y,
                       &groundImpactShakeFreq.z, &groundImpactShakeAmp.x, &groundImpactShakeAmp.y,
                       &groundImpactShakeAmp.z, &groundImpactShakeDuration, &groundImpactShakeFalloff});
}

// --- preload ----------------------------------------------------------------------------------

bool PlayerData::preload(bool server, char errorBuffer[256])
{
   // If the parent fails, nothing below has run: the cosines, the action table and the pickup
   // margin keep their former values.
   if (!Parent::preload(server, errorBuffer))
      return false;

   // An id of 0, or one that names something other than an AudioProfile, gives a null sound
   // without a message, so code that plays these must test for null, as updateWater does. Clearing
   // the flag makes packData use the pointers from here on.
   if (!server && soundsAreIds)
   {
      for (U32 i = 0; i < MaxSounds; ++i)
         sound[i] = soundId[i] ? dynamic_cast<AudioProfile*>(Sim::findObject(U32(soundId[i]))) : nullptr;
      soundsAreIds = false;
   }

   // Turning degrees into a cosine lets findContactSurface compare it directly with the z of a
   // unit normal. A limit of 60 degrees gives 0.5; a 45 degree slope has z 0.707 and passes, a 70
   // degree slope has 0.342 and does not.
   runSurfaceCos = std::cos(runSurfaceAngle * M_PI_F / 180.0f);
   jumpSurfaceCos = std::cos(jumpSurfaceAngle * M_PI_F / 180.0f);
   // jumpAllowed tests minJumpEnergy while jump subtracts jumpEnergyDrain, so the minimum must
   // cover the drain. With a drain of 10 and a minimum of 5, a jump at energy 6 would take more
   // than there is; the minimum becomes 10.
   if (jumpEnergyDrain > minJumpEnergy)
      minJumpEnergy = jumpEnergyDrain;
   if (recoverDelay > MaxDelay)
   {
      recoverDelay = MaxDelay;
      Con::printf("PlayerData:: Recover delay exceeds range (0-%d)", MaxDelay);
   }
   if (jumpDelay > MaxDelay)
   {
      jumpDelay = MaxDelay;
      Con::printf("PlayerData:: Jump delay exceeds range (0-%d)", MaxDelay);
   }
   // Both travel in 7 bits: a negative delay is no delay.
   recoverDelay = std::max(recoverDelay, 0);
   jumpDelay = std::max(jumpDelay, 0);

   buildActionTable();

   // Keeps pickupRadius between one and two times the longer horizontal side. For a box 1.2 by
   // 0.8, a radius of 0 becomes 1.2 and a radius of 3 becomes 2.4. boxSize must therefore be final
   // before this point.
   const F32 d = std::max(boxSize.x, boxSize.y);
   if (d > pickupRadius)
      pickupRadius = d;
   else if (2.0f * d < pickupRadius)
      pickupRadius = 2.0f * d;
   // Sizes from a script or the server may be any float: the whole-number
   // margin stays within an S32, and is 0 where it is not a number.
   const F32 margin = pickupRadius - d;
   // The not-a-number test comes first because clamp would pass such a value on, and converting it
   // to S32 is undefined. The upper bound is the largest F32 below 2^31; S32_MAX itself would
   // round up to 2^31 and overflow.
   pickupDelta = std::isnan(margin) ? 0 : S32(std::clamp(margin, F32(S32_MIN), 2147483520.0f));

   // jump divides by maxJumpSpeed - minJumpSpeed, so equal speeds must not remain: 10 and 10
   // become 10 and 10.1.
   if (minJumpSpeed >= maxJumpSpeed)
      maxJumpSpeed = minJumpSpeed + 0.1f;

   // A bad emitter id is logged and leaves the pointer null, but does not make preload fail.
   resolveEmitters();
   return true;
}

bool PlayerData::isTableEntrySequence(S32 sequence) const
{
   // The root sequence already has entry 0 and must not be listed again under its own name. A root
   // without a sequence holds -1, which matches no loop index.
   return actionCount > 0 && sequence == actionList[0].sequence;
}

void PlayerData::buildActionTable()
{
   // Every entry starts cleared, so none is read before it is written.
   for (PlayerAction& entry : actionList)
      entry = PlayerAction();
   // These resets come before the check for a shape, so the early return also leaves the nodes and
   // recoil sequences at -1 rather than at values from a previous run.
   actionCount = 0;
   lookAction = 0;
   std::fill(std::begin(spineNode), std::end(spineNode), -1);
   std::fill(std::begin(recoilSequence), std::end(recoilSequence), -1);
   pelvisNode = -1;

   TSShape* shapeData = getShape();
   PlayerAction& root = actionList[0];
   root.name = StringTable::insert("root");
   root.scaleByVelocity = true;
   // Without a shape the table still holds the root entry, so index 0, which lookAction also
   // names, stays in range.
   if (!shapeData)
   {
      actionCount = 1;
      return;
   }
   // A scratch instance for measuring. Its one thread is reused by each computeGroundMotion call,
   // and it goes away when the method returns.
   TSShapeInstance instance(shapeData, false);
   TSThread* thread = instance.addThread();
   root.sequence = findShapeSequence(*shapeData, "root");
   if (root.sequence != -1)
      computeGroundMotion(&instance, thread, &root);
   // Indexes below TableActions are reserved, so the shape's own sequences start there. This must
   // be set before the loop: isTableEntrySequence answers false while the count is 0, and the root
   // would be added twice.
   actionCount = TableActions;

   bool warned = false;
   for (S32 i = 0; i < S32(shapeData->sequences.size()); ++i)
   {
      if (isTableEntrySequence(i))
         continue;
      // Tested before actionCount is raised, so the write below never passes the end of
      // actionList. The flag limits the warning to one per build, however many sequences are
      // dropped.
      if (actionCount >= MaxActions)
      {
         if (!warned)
            Con::warnf("PlayerData: shape %s has more sequences than the action table holds (%d); the rest are "
                       "left out.",
                       shapeName ? shapeName : "", MaxActions - TableActions);
         warned = true;
         continue;
      }
      PlayerAction& entry = actionList[actionCount++];
      entry.name = StringTable::insert(shapeData->getName(shapeData->sequences[i].nameIndex));
      entry.sequence = i;
      entry.scaleByVelocity = false;
      computeGroundMotion(&instance, thread, &entry);
   }

   // StringTable returns one pointer per string, so comparing pointers is enough. If several
   // entries match, the last wins; if none does, lookAction stays 0, the root.
   const StringTableEntry look = StringTable::insert("look");
   for (S32 i = 0; i < actionCount; ++i)
      if (actionList[i].name == look)
         lookAction = i;

   for (U32 i = 0; i < NumBodyNodes; ++i)
      spineNode[i] = findShapeNode(*shapeData, kPlayerBodyNodes[i]);
   pelvisNode = spineNode[0];
   for (U32 i = 0; i < NumRecoilSequences; ++i)
      recoilSequence[i] = findShapeSequence(*shapeData, kPlayerRecoils[i]);
}

void PlayerData::computeGroundMotion(TSShapeInstance* instance, TSThread* thread, PlayerAction* action)
{
   // A prefix test that ignores case: "Death1" and "deathFall" both count. Such entries get zero
   // speed and direction and are not played here.
   action->isDeath = action->name && strCompareNoCaseN(action->name, "death", 5) == 0;
   if (action->isDeath)
   {
      action->groundSpeed = 0.0f;
      action->groundDirection.set(0.0f, 0.0f, 0.0f);
      return;
   }
   // Taken before anything overwrites it, because it is the fallback when the sequence itself
   // shows no motion.
   const Point3F previous = action->groundDirection;
   // action->sequence must be valid here, since the cast would turn -1 into a huge index. The
   // thread starts at position 0 and is advanced by 1.0, and the distance the ground transform
   // moved is taken as the speed: a move of (0, 4, 0) gives speed 4 and direction (0, 1, 0).
   instance->setSequence(thread, U32(action->sequence), 0.0f);
   instance->animate();
   instance->advanceAllThreads(1.0f);
   instance->computeGroundTransform();
   const Point3F d = instance->getGroundTransform().getPosition();
   action->groundSpeed = d.len();
   // The threshold also protects the division below from a length near zero.
   if (action->groundSpeed >= 0.01f)
   {
      action->groundDirection = d / action->groundSpeed;
      return;
   }
   // No measurable motion, but the entry already had a direction: it is kept with an assumed speed
   // of 1. scaleByVelocity goes off because that speed was not measured from the sequence.
   if (previous.len() > 0.01f)
   {
      action->groundSpeed = 1.0f;
      action->groundDirection = previous;
      action->scaleByVelocity = false;
   }
   else
      action->groundSpeed = 0.0f;
}

void PlayerData::resolveEmitters()
{
   auto resolve = [](GameBaseData*& emitter, S32 id, const char* text)
   {
      // A pointer that is already set is left alone, and id 0 means no emitter, which is not an
      // error.
      if (emitter || !id)
         return;
      SimObject* object = Sim::findObject(U32(id));
      // static_cast checks nothing, so the class test must come first; it also rejects a null
      // object. The text serves as the format string, so each message passed in needs exactly one
      // integer conversion.
      if (isEmitterData(object))
         emitter = static_cast<GameBaseData*>(object);
      else
         Con::errorf(text, id);
   };
   resolve(footPuffEmitter, footPuffId, "PlayerData::preload - Invalid packet, bad datablockId(footPuffEmitter): 0x%x");
   resolve(dustEmitter, dustId, "PlayerData::preload - Invalid packet, bad datablockId(dustEmitter): 0x%x");
   for (U32 i = 0; i < NumSplashEmitters; ++i)
      resolve(splashEmitterList[i], splashEmitterIds[i],
              "PlayerData::onAdd - Invalid packet, bad datablockId(particle emitter): 0x%x");
}
