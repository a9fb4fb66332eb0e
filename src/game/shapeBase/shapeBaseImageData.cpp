// ShapeBaseImageData: fields, the state table compiled from the field
// arrays, preload (shape, nodes, mount transform, sequences) and the
// network form drawn in shapeBaseImageData.h.
#include "game/shapeBase/shapeBaseImageData.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/debris.h"
#include "game/fx/particleEmitter.h"
#include "game/projectile/projectile.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Describes a mountable image with its shape, light, casing and a table of states, and carries it
// from host to client. Script fills parallel per-state arrays; onAdd compiles them into state
// records with names resolved to indices, and preload resolves nodes and sequences against the
// loaded shape. packData sends the compiled records, not the arrays, so the host must preload
// first. On the receiving side unpackData sets statesLoaded, which stops the arrays from
// overwriting the records, and preload then resolves ids and checks indices against the local
// shape.
IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseImageData);
ConsoleDataBlockPtrType(TypeShapeBaseImageDataPtr, ShapeBaseImageData);

namespace
{
using StateData = ShapeBaseImageData::StateData;

// Pairs each value with the word script uses for it. The row count in the table object below is
// written by hand and must follow any row added or removed here.
const EnumTable::Enums kLightTypeEnums[] = {
   {ShapeBaseImageData::NoLight, "NoLight"},
   {ShapeBaseImageData::ConstantLight, "ConstantLight"},
   {ShapeBaseImageData::PulsingLight, "PulsingLight"},
   {ShapeBaseImageData::WeaponFireLight, "WeaponFireLight"},
};
const EnumTable kLightTypeTable = {4, kLightTypeEnums};

// The script words differ from the enumerators: "Empty" selects NotLoaded, and "Ignore" selects
// IgnoreLoaded.
const EnumTable::Enums kLoadedEnums[] = {
   {StateData::IgnoreLoaded, "Ignore"},
   {StateData::Loaded, "Loaded"},
   {StateData::NotLoaded, "Empty"},
};
const EnumTable kLoadedTable = {3, kLoadedEnums};

// "Ignore" and "Stop" are different requests, NoSpinAction and NoSpin, and "FullSpeed" selects
// FullSpin.
const EnumTable::Enums kSpinEnums[] = {
   {StateData::NoSpinAction, "Ignore"}, {StateData::NoSpin, "Stop"},
   {StateData::SpinUp, "SpinUp"},       {StateData::SpinDown, "SpinDown"},
   {StateData::FullSpin, "FullSpeed"},
};
const EnumTable kSpinTable = {5, kSpinEnums};

const EnumTable::Enums kRecoilEnums[] = {
   {StateData::NoRecoil, "NoRecoil"},
   {StateData::LightRecoil, "LightRecoil"},
   {StateData::MediumRecoil, "MediumRecoil"},
   {StateData::HeavyRecoil, "HeavyRecoil"},
};
const EnumTable kRecoilTable = {4, kRecoilEnums};

// The record a state without a name keeps; fields equal to it are sent as
// one cleared flag.
const StateData kDefaultState;

// Null and the empty string both count as not set, so an untouched field and one cleared from
// script behave alike.
bool isEmptyText(StringTableEntry text)
{
   return !text || !*text;
}

// For references that may be absent: a flag comes first, and a null block is that flag alone.
// readImageRef is its counterpart.
void writeImageRef(BitStream* stream, const SimObject* block)
{
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

// Writes the id without a flag and dereferences the block, so the caller must already have tested
// for null and written a flag itself.
void writeImageRefId(BitStream* stream, const SimObject* block)
{
   stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

// Returns a full object id, or 0 when the writer had no block.
S32 readImageRef(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

// A default-constructed MatrixF serves as the identity. The comparison is exact, so a matrix that
// is only nearly the identity counts as a real offset.
bool isIdentityMatrix(const MatrixF& matrix)
{
   return matrix == MatrixF();
}

// The flag has the opposite sense to the other optional values: set means identity with nothing
// following, cleared means a transform follows.
void writeOffset(BitStream* stream, const MatrixF& matrix)
{
   if (!stream->writeFlag(isIdentityMatrix(matrix)))
      stream->writeTransform(matrix);
}

// Stores the identity explicitly, so an offset from an earlier transmission does not linger.
void readOffset(BitStream* stream, MatrixF* matrix)
{
   if (stream->readFlag())
      matrix->setIdentity();
   else
      stream->readTransform(matrix);
}

// Reads an EnumBits-wide number and maps anything at or above count to 0, so the cast does not
// yield a value beyond the enumeration. With a count of 4, a 3 stays 3 and a 6 becomes 0.
template <class E>
E readEnum(BitStream* stream, U32 count)
{
   const U32 value = U32(stream->readInt(ShapeBaseImageData::EnumBits));
   return E(value < count ? value : 0);
}

// Gives -1 for a name the shape does not contain; otherwise the member function passed in decides
// whether a node or a sequence is looked up.
S32 findImageNamed(const TSShape& shape, const char* name, S32 (TSShape::*find)(S32) const)
{
   const S32 nameIndex = shape.findName(name);
   return nameIndex < 0 ? -1 : (shape.*find)(nameIndex);
}
} // namespace

ShapeBaseImageData::ShapeBaseImageData()
{
   // These three arrays start as true for every state, so script has to mention them only to turn
   // them off.
   std::fill(std::begin(stateWaitForTimeout), std::end(stateWaitForTimeout), true);
   std::fill(std::begin(stateAllowImageChange), std::end(stateAllowImageChange), true);
   std::fill(std::begin(stateDirection), std::end(stateDirection), true);
   shellExitDir.set(1.0f, 0.0f, 1.0f);
   // Scales (1, 0, 1) to unit length, about (0.707, 0, 0.707). A direction set later from script
   // is not normalized here.
   shellExitDir.normalize();
   mountOffset.setIdentity();
   eyeOffset.setIdentity();
   mountTransform.setIdentity();
}

ShapeBaseImageData::~ShapeBaseImageData() = default;

void ShapeBaseImageData::registerFields()
{
   Parent::registerFields();
   using T = ShapeBaseImageData;
   addField("emap", TypeBool, Offset(emap, T));
   addField("shapeFile", TypeFilename, Offset(shapeName, T));
   addField("projectile", TypeProjectileDataPtr, Offset(projectile, T));
   addField("cloakable", TypeBool, Offset(cloakable, T));
   addField("mountPoint", TypeS32, Offset(mountPoint, T));
   // "offset" and "rotation" address the same matrix, one its position and the other its rotation,
   // so both may be set without one undoing the other. The eye pair below works the same way.
   addField("offset", TypeMatrixPosition, Offset(mountOffset, T));
   addField("rotation", TypeMatrixRotation, Offset(mountOffset, T));
   addField("eyeOffset", TypeMatrixPosition, Offset(eyeOffset, T));
   addField("eyeRotation", TypeMatrixRotation, Offset(eyeOffset, T));
   addField("correctMuzzleVector", TypeBool, Offset(correctMuzzleVector, T));
   addField("firstPerson", TypeBool, Offset(firstPerson, T));
   addField("mass", TypeF32, Offset(mass, T));
   addField("usesEnergy", TypeBool, Offset(usesEnergy, T));
   addField("minEnergy", TypeF32, Offset(minEnergy, T));
   addField("accuFire", TypeBool, Offset(accuFire, T));
   addField("lightType", TypeEnum, Offset(lightType, T), 1, &kLightTypeTable);
   addField("lightColor", TypeColorF, Offset(lightColor, T));
   addField("lightTime", TypeS32, Offset(lightTime, T));
   addField("lightRadius", TypeF32, Offset(lightRadius, T));
   addField("casing", TypeGameBaseDataPtr, Offset(casing, T));
   addField("shellExitDir", TypePoint3F, Offset(shellExitDir, T));
   addField("shellExitVariance", TypeF32, Offset(shellExitVariance, T));
   addField("shellVelocity", TypeF32, Offset(shellVelocity, T));

   // From here on the fields are arrays of MaxStates entries, and equal indices across them
   // describe one state. Transitions are given by state name and become indices in compileStates.
   addField("stateName", TypeCaseString, Offset(stateName, T), MaxStates);
   addField("stateTransitionOnLoaded", TypeString, Offset(stateTransitionLoaded, T), MaxStates);
   addField("stateTransitionOnNotLoaded", TypeString, Offset(stateTransitionNotLoaded, T), MaxStates);
   addField("stateTransitionOnAmmo", TypeString, Offset(stateTransitionAmmo, T), MaxStates);
   addField("stateTransitionOnNoAmmo", TypeString, Offset(stateTransitionNoAmmo, T), MaxStates);
   addField("stateTransitionOnTarget", TypeString, Offset(stateTransitionTarget, T), MaxStates);
   addField("stateTransitionOnNoTarget", TypeString, Offset(stateTransitionNoTarget, T), MaxStates);
   addField("stateTransitionOnWet", TypeString, Offset(stateTransitionWet, T), MaxStates);
   addField("stateTransitionOnNotWet", TypeString, Offset(stateTransitionNotWet, T), MaxStates);
   addField("stateTransitionOnTriggerUp", TypeString, Offset(stateTransitionTriggerUp, T), MaxStates);
   addField("stateTransitionOnTriggerDown", TypeString, Offset(stateTransitionTriggerDown, T), MaxStates);
   addField("stateTransitionOnTimeout", TypeString, Offset(stateTransitionTimeout, T), MaxStates);
   addField("stateTimeoutValue", TypeF32, Offset(stateTimeoutValue, T), MaxStates);
   addField("stateWaitForTimeout", TypeBool, Offset(stateWaitForTimeout, T), MaxStates);
   addField("stateFire", TypeBool, Offset(stateFire, T), MaxStates);
   addField("stateEjectShell", TypeBool, Offset(stateEjectShell, T), MaxStates);
   addField("stateEnergyDrain", TypeF32, Offset(stateEnergyDrain, T), MaxStates);
   addField("stateAllowImageChange", TypeBool, Offset(stateAllowImageChange, T), MaxStates);
   addField("stateDirection", TypeBool, Offset(stateDirection, T), MaxStates);
   // The enum tables turn script words into numbers; compileStates still limits those numbers
   // before casting them.
   addField("stateLoadedFlag", TypeEnum, Offset(stateLoaded, T), MaxStates, &kLoadedTable);
   addField("stateSpinThread", TypeEnum, Offset(stateSpin, T), MaxStates, &kSpinTable);
   addField("stateRecoil", TypeEnum, Offset(stateRecoil, T), MaxStates, &kRecoilTable);
   addField("stateSequence", TypeString, Offset(stateSequence, T), MaxStates);
   addField("stateSequenceRandomFlash", TypeBool, Offset(stateSequenceRandomFlash, T), MaxStates);
   addField("stateSound", TypeAudioProfilePtr, Offset(stateSound, T), MaxStates);
   addField("stateScript", TypeCaseString, Offset(stateScript, T), MaxStates);
   addField("stateEmitter", TypeGameBaseDataPtr, Offset(stateEmitter, T), MaxStates);
   addField("stateEmitterTime", TypeF32, Offset(stateEmitterTime, T), MaxStates);
   addField("stateEmitterNode", TypeString, Offset(stateEmitterNode, T), MaxStates);
   addField("stateIgnoreLoadedForReady", TypeBool, Offset(stateIgnoreLoadedForReady, T), MaxStates);
   addField("computeCRC", TypeBool, Offset(computeCRC, T));
}

// --- the state table ---------------------------------------------------------------------------

bool ShapeBaseImageData::onAdd()
{
   // The parent goes first, and its refusal leaves the state table untouched.
   if (!Parent::onAdd())
      return false;
   // Records that came through unpackData are complete already; compiling would replace them with
   // whatever the field arrays hold on this side.
   if (!statesLoaded)
      compileStates();
   // Needed on both paths, because fireState is not part of the network form.
   findFireState();
   return true;
}

// Copies the arrays into one record per state. Targets are looked up in the stateName array, not
// in the records being filled, so a state may name one that comes later in the table.
void ShapeBaseImageData::compileStates()
{
   for (S32 i = 0; i < MaxStates; ++i)
   {
      StateData& s = state[i];
      s.name = stateName[i];
      StateData::Transitions& t = s.transition;
      // In each pair index 0 is the target when the condition is false and index 1 when it is
      // true, so a condition can select its entry directly.
      t.loaded[0] = lookupState(stateTransitionNotLoaded[i]);
      t.loaded[1] = lookupState(stateTransitionLoaded[i]);
      t.ammo[0] = lookupState(stateTransitionNoAmmo[i]);
      t.ammo[1] = lookupState(stateTransitionAmmo[i]);
      t.target[0] = lookupState(stateTransitionNoTarget[i]);
      t.target[1] = lookupState(stateTransitionTarget[i]);
      t.wet[0] = lookupState(stateTransitionNotWet[i]);
      t.wet[1] = lookupState(stateTransitionWet[i]);
      t.trigger[0] = lookupState(stateTransitionTriggerUp[i]);
      t.trigger[1] = lookupState(stateTransitionTriggerDown[i]);
      t.timeout = lookupState(stateTransitionTimeout[i]);
      s.waitForTimeout = stateWaitForTimeout[i];
      s.timeoutValue = stateTimeoutValue[i];
      s.fire = stateFire[i];
      s.ejectShell = stateEjectShell[i];
      s.energyDrain = stateEnergyDrain[i];
      s.allowImageChange = stateAllowImageChange[i];
      // No script field feeds this one; every compiled state gets true.
      s.scaleAnimation = true;
      s.direction = stateDirection[i];
      // Limits the number to the last enumerator before the cast, so anything larger becomes
      // NotLoaded. Spin and recoil are treated alike.
      s.loaded = StateData::LoadedState(std::min<U32>(stateLoaded[i], StateData::NotLoaded));
      s.spin = StateData::SpinState(std::min<U32>(stateSpin[i], StateData::FullSpin));
      s.recoil = StateData::RecoilState(std::min<U32>(stateRecoil[i], StateData::HeavyRecoil));
      s.sound = stateSound[i];
      s.script = stateScript[i];
      s.emitter = stateEmitter[i];
      s.emitterTime = stateEmitterTime[i];
      // Sequences and nodes cannot be resolved before the shape is loaded, so they stay -1 until
      // resolveStateSequences runs in preload.
      s.sequence = s.sequenceVis = s.emitterNode = -1;
   }
}

// Picks the lowest state with the fire flag; the loop condition ends the search at the first hit.
// Without such a state the result stays -1.
void ShapeBaseImageData::findFireState()
{
   fireState = -1;
   for (S32 i = 0; i < MaxStates && fireState == -1; ++i)
      if (state[i].fire)
         fireState = i;
}

// An empty name means no transition and gives -1. Case is ignored and the first match wins, so
// "ready" finds a state called "Ready" at index 2 and returns 2, even if a later state has the
// same name.
S32 ShapeBaseImageData::lookupState(const char* name) const
{
   if (isEmptyText(name))
      return -1;
   for (S32 i = 0; i < MaxStates; ++i)
      if (stateName[i] && !strCompareNoCase(stateName[i], name))
         return i;
   // A name that matches nothing is logged and sent to state 0, not to -1, so a misspelled target
   // still causes a transition.
   Con::errorf("ShapeBaseImageData:: Could not resolve state \"%s\" for image \"%s\"", name,
               getName() ? getName() : "");
   return 0;
}

// --- preload ------------------------------------------------------------------------------------

TSShape* ShapeBaseImageData::getShape() const
{
   return shape.getObject();
}

// The steps depend on each other: ids are resolved first, the shape must be loaded before any node
// lookup, and the muzzle node must be known before the states are resolved, since it is their
// fallback.
bool ShapeBaseImageData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (!server)
      resolveClientReferences();
   // Worked out on each side from the matrix, because the network form does not carry it.
   useEyeOffset = !isIdentityMatrix(eyeOffset);
   // An image cannot do without a shape, so an empty name fails here, whereas ShapeBaseData
   // accepts one.
   if (isEmptyText(shapeName))
   {
      std::snprintf(errorBuffer, 256, "Bad Datablock from server");
      return false;
   }
   if (!loadShape(server, errorBuffer))
      return false;

   const TSShape& s = *getShape();
   // Each of these nodes is optional; a missing one is kept as -1 and does not fail the preload.
   ejectNode = findImageNamed(s, "ejectPoint", &TSShape::findNode);
   muzzleNode = findImageNamed(s, "muzzlePoint", &TSShape::findNode);
   retractNode = findImageNamed(s, "retractionPoint", &TSShape::findNode);
   computeMountTransform();
   resolveStateSequences();
   ambientSequence = findImageNamed(s, "ambient", &TSShape::findSequence);
   spinSequence = findImageNamed(s, "spin", &TSShape::findSequence);

   // casingId is filled by unpackData, and a casing that is already set is kept. If the lookup
   // fails or finds another type, the image preloads without a casing and only a message is
   // logged.
   if (!casing && casingId)
   {
      casing = dynamic_cast<DebrisData*>(Sim::findObject(U32(casingId)));
      if (!casing)
         Con::errorf("ShapeBaseImageData::preload: Invalid packet, bad datablockId(casing): 0x%x",
                     casingId);
   }
   // One instance gets the materials loaded on a client.
   const TSShapeInstance loaded(shape, !server);
   return true;
}

// Emitters and sounds that arrived as ids.
void ShapeBaseImageData::resolveClientReferences()
{
   // Works on each record whose pointer is still null but whose id is set. A failed lookup is
   // logged and leaves that state without the effect, and the loop goes on.
   for (StateData& s : state)
   {
      if (!s.emitter && s.emitterId)
      {
         s.emitter = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(s.emitterId)));
         if (!s.emitter)
            Con::errorf("Error, unable to load emitter for image datablock");
      }
      if (!s.sound && s.soundId)
      {
         s.sound = dynamic_cast<AudioProfile*>(Sim::findObject(U32(s.soundId)));
         if (!s.sound)
            Con::errorf("Error, unable to load sound profile for image datablock");
      }
   }
}

// The host names the file a client opens: it must lie inside the mod
// paths, as the carrier's shape must.
bool ShapeBaseImageData::loadShape(bool server, char errorBuffer[256])
{
   // Releases the shape of an earlier preload first, so a failed load does not leave the old one
   // in place.
   shape.unlock();
   ResourceObject* entry = nullptr;
   // A refused name leaves entry null and is reported in the same way as a file that cannot be
   // loaded.
   if (ShapeBaseData::isShapeFileAllowed(shapeName, server) && ResourceManager)
      entry = ResourceManager->load(shapeName, computeCRC);
   shape = entry;
   if (!shape)
   {
      std::snprintf(errorBuffer, 256, "Unable to load shape: %s", shapeName);
      return false;
   }
   if (computeCRC)
   {
      Con::printf("Validation required for shape: %s", shapeName);
      // Only a client compares: its mCRC came from the host and must equal the checksum of the
      // local file.
      if (!server && entry->mCrc != mCRC)
      {
         std::snprintf(errorBuffer, 256, "Shape \"%s\" does not match version on server.", shapeName);
         return false;
      }
      // Gives the host the checksum that packData sends; on a client the two values are equal by
      // now.
      mCRC = entry->mCrc;
   }
   return true;
}

// mount transform = mount offset x (the default pose of "mountPoint" and
// its parents up to the root)^-1.
void ShapeBaseImageData::computeMountTransform()
{
   const TSShape& s = *getShape();
   // Starting from the offset gives the final answer for a shape without "mountPoint", where the
   // function returns early.
   mountTransform = mountOffset;
   const S32 node = findImageNamed(s, "mountPoint", &TSShape::findNode);
   if (node == -1)
      return;
   MatrixF total;
   // Climbs from the mount node to the root, whose parent index is -1. total has to start as the
   // identity, so that the first product is just the node's own pose.
   for (S32 n = node; n != -1; n = s.nodes[n].parentIndex)
   {
      MatrixF local;
      s.defaultRotations[n].decode().toMatrix(local);
      local.setPosition(s.defaultTranslations[n]);
      // The parent goes on the left: after the node total is N, after its parent P x N, and so on
      // to the root. The copy is needed because mul writes into the matrix it would otherwise
      // still be reading.
      total.mul(local, MatrixF(total));
   }
   // For example, a root at (0, 0, 1) with a node at (0, 2, 0) and no rotation gives a total of
   // (0, 2, 1), whose inverse moves by (0, -2, -1). That brings the mount point to the origin
   // before the offset is applied.
   total.inverse();
   mountTransform.mul(total);
}

// Names from the field arrays become the image shape's indices; what the
// host sent is checked against this shape, anything it lacks becomes -1
// (an emitter node the muzzle node).
void ShapeBaseImageData::resolveStateSequences()
{
   const TSShape& s = *getShape();
   // Both are derived again from the checked records below, so a hasFlash value received from the
   // host lasts only until this point.
   isAnimated = hasFlash = false;
   for (S32 i = 0; i < MaxStates; ++i)
   {
      StateData& st = state[i];
      // With no name in the array, as in a datablock known only from the network, the index
      // already in the record is kept and goes on to the range checks.
      if (!isEmptyText(stateSequence[i]))
      {
         st.sequence = findImageNamed(s, stateSequence[i], &TSShape::findSequence);
         if (stateSequenceRandomFlash[i])
         {
            char name[128];
            // The precision limit cuts the name to 100 characters, so with "_vis" and the
            // terminator at most 105 of the 128 bytes are used. A sequence "fire" looks for
            // "fire_vis".
            std::snprintf(name, sizeof(name), "%.100s_vis", stateSequence[i]);
            st.sequenceVis = findImageNamed(s, name, &TSShape::findSequence);
            st.flashSequence = st.sequenceVis != -1;
         }
      }
      // A received record already has this flag from the stream, so the local array must not
      // replace it.
      if (!statesLoaded)
         st.ignoreLoadedForReady = stateIgnoreLoadedForReady[i];
      // -1 is allowed as no sequence. In a shape with 4 sequences 0 to 3 pass, while 4 or -2
      // becomes -1.
      if (st.sequence < -1 || st.sequence >= S32(s.sequences.size()))
         st.sequence = -1;
      if (st.sequenceVis < -1 || st.sequenceVis >= S32(s.sequences.size()))
         st.sequenceVis = -1;
      // Flashing needs the visibility sequence, so the flag is dropped when that index was missing
      // or has just been rejected.
      if (st.sequenceVis == -1)
         st.flashSequence = false;
      if (st.sequence != -1)
         isAnimated = true;
      if (st.flashSequence)
         hasFlash = true;
      if (!isEmptyText(stateEmitterNode[i]))
         st.emitterNode = findImageNamed(s, stateEmitterNode[i], &TSShape::findNode);
      // The order matters: a name replaces the index first, then the range is checked, and only
      // then does the fallback apply. The fallback may itself be -1 if the shape has no muzzle
      // node.
      if (st.emitterNode < -1 || st.emitterNode >= S32(s.nodes.size()))
         st.emitterNode = -1;
      if (st.emitterNode == -1)
         st.emitterNode = muzzleNode;
   }
}

// --- network form -------------------------------------------------------------------------------

void ShapeBaseImageData::packData(BitStream* stream)
{
   // The order of writes below is the format. unpackData and unpackState must change together with
   // it.
   Parent::packData(stream);
   if (stream->writeFlag(computeCRC))
      stream->write(mCRC);
   stream->writeString(shapeName ? shapeName : "");
   stream->write(U32(mountPoint));
   writeOffset(stream, mountOffset);
   writeOffset(stream, eyeOffset);
   stream->writeFlag(correctMuzzleVector);
   stream->writeFlag(firstPerson);
   stream->write(mass);
   stream->writeFlag(usesEnergy);
   stream->write(minEnergy);
   stream->writeFlag(hasFlash);
   writeImageRef(stream, projectile);
   stream->writeFlag(cloakable);
   // Two bits carry the values 0 to 3, enough for the four light types in the table above. A fifth
   // type would need a wider field here and in unpackData.
   stream->writeInt(S32(lightType), 2);
   // An unlit image sends none of the light values, and the reader skips them on the same test.
   if (lightType != NoLight)
   {
      stream->write(lightRadius);
      stream->write(U32(lightTime));
      // Seven bits leave at most 128 levels per channel, so the client's colour is only close to
      // the host's.
      stream->writeFloat(lightColor.red, 7);
      stream->writeFloat(lightColor.green, 7);
      stream->writeFloat(lightColor.blue, 7);
      stream->writeFloat(lightColor.alpha, 7);
   }
   for (F32 v : {shellExitDir.x, shellExitDir.y, shellExitDir.z, shellExitVariance, shellVelocity})
      stream->write(v);
   writeImageRef(stream, casing);
   for (const StateData& s : state)
   {
      // An unnamed state costs one bit. Anything set on it is not sent, and the reader keeps its
      // default record.
      if (!stream->writeFlag(!isEmptyText(s.name)))
         continue;
      stream->writeString(s.name);
      const StateData::Transitions& t = s.transition;
      // Shifted by one so that -1, no transition, fits in an unsigned field: -1 is sent as 0 and
      // state 4 as 5. NumStateBits must therefore have room for one value more than the highest
      // state index.
      for (S32 target : {t.loaded[0], t.loaded[1], t.ammo[0], t.ammo[1], t.target[0], t.target[1],
                         t.wet[0], t.wet[1], t.trigger[0], t.trigger[1], t.timeout})
         stream->writeInt(target + 1, NumStateBits);
      if (stream->writeFlag(s.timeoutValue != kDefaultState.timeoutValue))
         stream->write(s.timeoutValue);
      stream->writeFlag(s.waitForTimeout);
      stream->writeFlag(s.fire);
      stream->writeFlag(s.ejectShell);
      stream->writeFlag(s.scaleAnimation);
      stream->writeFlag(s.direction);
      if (stream->writeFlag(s.energyDrain != kDefaultState.energyDrain))
         stream->write(s.energyDrain);
      stream->writeInt(S32(s.loaded), EnumBits);
      stream->writeInt(S32(s.spin), EnumBits);
      stream->writeInt(S32(s.recoil), EnumBits);
      // Sequence indices are those of the host's shape; the client checks them against its own
      // shape in resolveStateSequences.
      if (stream->writeFlag(s.sequence != kDefaultState.sequence))
         stream->writeSignedInt(s.sequence, 16);
      if (stream->writeFlag(s.sequenceVis != kDefaultState.sequenceVis))
         stream->writeSignedInt(s.sequenceVis, 16);
      stream->writeFlag(s.flashSequence);
      stream->writeFlag(s.ignoreLoadedForReady);
      // Emitter time and node are sent only along with an emitter; for a state without one the
      // reader keeps the defaults.
      if (stream->writeFlag(s.emitter != nullptr))
      {
         writeImageRefId(stream, s.emitter);
         stream->write(s.emitterTime);
         // A node of -1 goes out as 4294967295, which unpackState recognizes and turns back into
         // -1.
         stream->write(U32(s.emitterNode));
      }
      if (stream->writeFlag(s.sound != nullptr))
         writeImageRefId(stream, s.sound);
   }
}

// Reads what packData wrote, in the same order. Casing, emitters and sounds are left as ids for
// preload, while the projectile is looked up at once.
void ShapeBaseImageData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readFlag();
   if (computeCRC)
      stream->read(&mCRC);
   char text[256];
   stream->readString(text);
   shapeName = StringTable::insert(text);
   U32 point = 0;
   stream->read(&point);
   mountPoint = S32(point);
   readOffset(stream, &mountOffset);
   readOffset(stream, &eyeOffset);
   correctMuzzleVector = stream->readFlag();
   firstPerson = stream->readFlag();
   stream->read(&mass);
   usesEnergy = stream->readFlag();
   stream->read(&minEnergy);
   hasFlash = stream->readFlag();
   // The pointer changes only if the id finds a projectile datablock that is already registered;
   // otherwise the previous value stays.
   if (const S32 id = readImageRef(stream))
      if (auto* block = dynamic_cast<ProjectileData*>(Sim::findObject(U32(id))))
         projectile = block;
   cloakable = stream->readFlag();
   lightType = LightType(stream->readInt(2));
   // Without a light the stream has no light values, and the members keep what they held.
   if (lightType != NoLight)
   {
      U32 time = 0;
      stream->read(&lightRadius);
      stream->read(&time);
      lightTime = S32(time);
      lightColor.red = stream->readFloat(7);
      lightColor.green = stream->readFloat(7);
      lightColor.blue = stream->readFloat(7);
      lightColor.alpha = stream->readFloat(7);
   }
   // The list must have the same members in the same order as the one in packData, since the
   // values are told apart by position alone.
   for (F32* v : {&shellExitDir.x, &shellExitDir.y, &shellExitDir.z, &shellExitVariance, &shellVelocity})
      stream->read(v);
   casingId = readImageRef(stream);
   for (StateData& s : state)
      unpackState(stream, s);
   // From now on the records are the source of truth: onAdd will not compile over them, and
   // resolveStateSequences keeps the received ready flag.
   statesLoaded = true;
}

// What the form does not carry (the state's script and whether it allows an
// image change) is kept: on a connection to the local host the reader is the
// host's own datablock, whose scripts must survive its own transmission.
void ShapeBaseImageData::unpackState(BitStream* stream, StateData& s)
{
   const StringTableEntry script = s.script;
   const bool allowImageChange = s.allowImageChange;
   // Resetting the whole record clears old emitter and sound pointers too, so that
   // resolveClientReferences looks up the new ids and does not keep the earlier objects.
   s = kDefaultState;
   s.script = script;
   s.allowImageChange = allowImageChange;
   if (!stream->readFlag())
      return;
   char text[256];
   stream->readString(text);
   s.name = StringTable::insert(text);
   StateData::Transitions& t = s.transition;
   // Reverses the shift by one: 0 becomes -1 and 5 becomes 4. The order of the list has to match
   // the one in packData.
   for (S32* target : {&t.loaded[0], &t.loaded[1], &t.ammo[0], &t.ammo[1], &t.target[0], &t.target[1],
                       &t.wet[0], &t.wet[1], &t.trigger[0], &t.trigger[1], &t.timeout})
      *target = stream->readInt(NumStateBits) - 1;
   // A cleared flag needs no else branch here or in the similar reads below, because the reset has
   // already put the default in place.
   if (stream->readFlag())
      stream->read(&s.timeoutValue);
   s.waitForTimeout = stream->readFlag();
   s.fire = stream->readFlag();
   s.ejectShell = stream->readFlag();
   s.scaleAnimation = stream->readFlag();
   s.direction = stream->readFlag();
   if (stream->readFlag())
      stream->read(&s.energyDrain);
   // The three small enumerations go through readEnum, which replaces a number outside the given
   // count with 0.
   s.loaded = readEnum<StateData::LoadedState>(stream, StateData::NumLoadedBits);
   s.spin = readEnum<StateData::SpinState>(stream, StateData::NumSpinStates);
   s.recoil = readEnum<StateData::RecoilState>(stream, StateData::NumRecoilStates);
   // The index is taken as it comes, because the shape is not loaded yet; resolveStateSequences
   // checks its range later.
   if (stream->readFlag())
      s.sequence = stream->readSignedInt(16);
   if (stream->readFlag())
      s.sequenceVis = stream->readSignedInt(16);
   s.flashSequence = stream->readFlag();
   s.ignoreLoadedForReady = stream->readFlag();
   if (stream->readFlag())
   {
      // No second flag is read: the one just tested already says that an id follows, matching
      // writeImageRefId.
      s.emitterId = stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
      stream->read(&s.emitterTime);
      U32 node = 0;
      stream->read(&node);
      // Values above S32_MAX do not fit in the signed index and become -1, which includes the
      // 4294967295 that stands for no node. Smaller ones are checked against the shape's node
      // count in preload.
      s.emitterNode = node > U32(S32_MAX) ? -1 : S32(node);
   }
   // The id waits in soundId until resolveClientReferences turns it into a pointer.
   if (stream->readFlag())
      s.soundId = stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}
