// ShapeBaseData: fields, network form, preload (shape, checksum, collision
// and line-of-sight details, nodes and sequences) and the deploy queries.
#include "game/shapeBase/shapeBase.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Describes a shape-based object to script, carries that description from host to client, and ties
// it to a loaded shape. Script fills the fields on the host, packData writes them as bits without
// tags, and unpackData reads them back in the same order. References to other datablocks travel as
// ids, which a client's preload turns into pointers. Preload then loads the shape, records or
// compares its checksum, and caches detail, node and sequence indices. With computeCRC set, the
// host must preload before it packs, because the checksum sent is the one its preload stored.
IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseData);

namespace
{
// The class defaults the network form compares against.
const ShapeBaseData& defaults()
{
   // Built on the first call and shared afterwards. An omitted value is filled in from the
   // reader's own prototype, so host and client must be built with the same constructor defaults.
   static const ShapeBaseData prototype;
   return prototype;
}

// A value equal to the default costs a single cleared bit; any other costs the set bit plus the
// full number. The comparison is exact, so even a tiny difference is sent.
void writeUnlessDefault(BitStream* stream, F32 value, F32 defaultValue)
{
   if (stream->writeFlag(value != defaultValue))
      stream->write(value);
}

// The default is stored first, so a cleared flag also overwrites whatever an earlier transmission
// left in the field.
void readUnlessDefault(BitStream* stream, F32* value, F32 defaultValue)
{
   *value = defaultValue;
   if (stream->readFlag())
      stream->read(value);
}

// Sends a flag, then the id counted from FirstId so that it fits in DataBlockIdBits. A null block
// is just the cleared flag.
void writeReference(BitStream* stream, SimDataBlock* block)
{
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

// Undoes writeReference by adding FirstId back. A result of 0 means no reference, which is how the
// preload code tests the stored ids.
S32 readReference(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

// The buffer lives only for this call, so the text is interned in the string table and the table's
// entry is what the caller keeps.
StringTableEntry readText(BitStream* stream)
{
   char buffer[256];
   stream->readString(buffer);
   return StringTable::insert(buffer);
}

// Turns a null entry into an empty string so that writeString gets a real pointer; the reader
// therefore gets an interned empty string back, not null.
const char* text(StringTableEntry entry)
{
   return entry ? entry : "";
}

// Looks up in two steps: text to name index, then name index to node, detail or sequence,
// depending on the member function passed in. A name the shape does not know gives -1 without
// calling the second step.
S32 findNamed(const TSShape& shape, const char* name, S32 (TSShape::*find)(S32) const)
{
   const S32 nameIndex = shape.findName(name);
   return nameIndex < 0 ? -1 : (shape.*find)(nameIndex);
}

// Testing two opposite corners is enough because both boxes are aligned to the axes: every other
// corner mixes coordinates of these two.
bool boxContains(const Box3F& outer, const Box3F& inner)
{
   return outer.isContained(inner.minExtents) && outer.isContained(inner.maxExtents);
}

// A box of zero thickness still counts as valid, since equal extents pass. A box with its minimum
// above its maximum on any axis fails.
bool isValidBox(const Box3F& box)
{
   return box.minExtents.x <= box.maxExtents.x && box.minExtents.y <= box.maxExtents.y &&
          box.minExtents.z <= box.maxExtents.z;
}
} // namespace

ShapeBaseData::ShapeBaseData()
{
   // -1 marks a mount point without a node, so the array is meaningful even for a datablock that
   // never loads a shape.
   std::fill(std::begin(mountPointNode), std::end(mountPointNode), -1);
}

ShapeBaseData::~ShapeBaseData() = default;

// Binds script names to members. Some names differ from the member, such as "shapeFile" for
// shapeName. Registering a field does not send it: maxDamage, disabledLevel, destroyedLevel,
// repairRate, aiAvoidThis and the HUD fields are not written by packData, so a new field that
// clients need must be added to packData and unpackData as well.
void ShapeBaseData::registerFields()
{
   Parent::registerFields();
   addGroup("Shadows");
   addField("shadowEnable", TypeBool, Offset(shadowEnable, ShapeBaseData));
   addField("shadowCanMove", TypeBool, Offset(shadowCanMove, ShapeBaseData));
   addField("shadowCanAnimate", TypeBool, Offset(shadowCanAnimate, ShapeBaseData));
   addField("shadowSelfShadow", TypeBool, Offset(shadowSelfShadow, ShapeBaseData));
   addField("shadowSize", TypeS32, Offset(shadowSize, ShapeBaseData));
   addField("shadowAnimationFrameSkip", TypeS32, Offset(shadowAnimationFrameSkip, ShapeBaseData));
   addField("shadowMaxVisibleDistance", TypeF32, Offset(shadowMaxVisibleDistance, ShapeBaseData));
   addField("shadowProjectionDistance", TypeF32, Offset(shadowProjectionDistance, ShapeBaseData));
   addField("shadowSphereAdjust", TypeF32, Offset(shadowSphereAdjust, ShapeBaseData));
   addField("shadowBias", TypeF32, Offset(shadowBias, ShapeBaseData));
   addField("shadowDTSShadow", TypeBool, Offset(shadowDTSShadow, ShapeBaseData));
   addField("shadowIntensity", TypeF32, Offset(shadowIntensity, ShapeBaseData));
   endGroup("Shadows");

   addGroup("Render");
   addField("shapeFile", TypeFilename, Offset(shapeName, ShapeBaseData));
   addField("emap", TypeBool, Offset(emap, ShapeBaseData));
   endGroup("Render");

   addGroup("Destruction", "Parameters related to the destruction effects of this object.");
   addField("explosion", TypeGameBaseDataPtr, Offset(explosion, ShapeBaseData));
   addField("underwaterExplosion", TypeGameBaseDataPtr, Offset(underwaterExplosion, ShapeBaseData));
   addField("debris", TypeGameBaseDataPtr, Offset(debris, ShapeBaseData));
   addField("renderWhenDestroyed", TypeBool, Offset(renderWhenDestroyed, ShapeBaseData));
   addField("debrisShapeName", TypeFilename, Offset(debrisShapeName, ShapeBaseData));
   endGroup("Destruction");

   addGroup("Physics");
   addField("mass", TypeF32, Offset(mass, ShapeBaseData));
   addField("drag", TypeF32, Offset(drag, ShapeBaseData));
   addField("density", TypeF32, Offset(density, ShapeBaseData));
   endGroup("Physics");

   addGroup("Damage/Energy");
   addField("maxEnergy", TypeF32, Offset(maxEnergy, ShapeBaseData));
   addField("maxDamage", TypeF32, Offset(maxDamage, ShapeBaseData));
   addField("disabledLevel", TypeF32, Offset(disabledLevel, ShapeBaseData));
   addField("destroyedLevel", TypeF32, Offset(destroyedLevel, ShapeBaseData));
   addField("repairRate", TypeF32, Offset(repairRate, ShapeBaseData));
   addField("inheritEnergyFromMount", TypeBool, Offset(inheritEnergyFromMount, ShapeBaseData));
   addField("isInvincible", TypeBool, Offset(isInvincible, ShapeBaseData));
   endGroup("Damage/Energy");

   addGroup("Camera");
   addField("cameraMaxDist", TypeF32, Offset(cameraMaxDist, ShapeBaseData));
   addField("cameraMinDist", TypeF32, Offset(cameraMinDist, ShapeBaseData));
   addField("cameraDefaultFov", TypeF32, Offset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, Offset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, Offset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, Offset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, Offset(useEyePoint, ShapeBaseData));
   addField("observeThroughObject", TypeBool, Offset(observeThroughObject, ShapeBaseData));
   endGroup("Camera");

   // Deprecated heads-up hints: "hudImageName" shares the friendly images.
   addGroup("HUD", "Deprecated.");
   addField("hudImageName", TypeFilename, Offset(hudImageNameFriendly, ShapeBaseData), NumHudRenderImages);
   addField("hudImageNameFriendly", TypeFilename, Offset(hudImageNameFriendly, ShapeBaseData),
            NumHudRenderImages);
   addField("hudImageNameEnemy", TypeFilename, Offset(hudImageNameEnemy, ShapeBaseData), NumHudRenderImages);
   addField("hudRenderCenter", TypeBool, Offset(hudRenderCenter, ShapeBaseData), NumHudRenderImages);
   addField("hudRenderModulated", TypeBool, Offset(hudRenderModulated, ShapeBaseData), NumHudRenderImages);
   addField("hudRenderAlways", TypeBool, Offset(hudRenderAlways, ShapeBaseData), NumHudRenderImages);
   addField("hudRenderDistance", TypeBool, Offset(hudRenderDistance, ShapeBaseData), NumHudRenderImages);
   addField("hudRenderName", TypeBool, Offset(hudRenderName, ShapeBaseData), NumHudRenderImages);
   endGroup("HUD");

   addGroup("Misc");
   addField("aiAvoidThis", TypeBool, Offset(aiAvoidThis, ShapeBaseData));
   addField("computeCRC", TypeBool, Offset(computeCRC, ShapeBaseData));
   addField("dynamicReflection", TypeBool, Offset(dynamicReflection, ShapeBaseData));
   endGroup("Misc");
}

// --- network form ---------------------------------------------------------------------------

void ShapeBaseData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The checksum follows only when the flag is set. It is the value loadShape stored in mCRC, and
   // the client compares its own file with it.
   if (stream->writeFlag(computeCRC))
      stream->write(mCRC);
   stream->writeFlag(shadowEnable);
   stream->writeFlag(shadowCanMove);
   stream->writeFlag(shadowCanAnimate);
   stream->writeFlag(shadowSelfShadow);
   stream->write(shadowSize);
   stream->write(shadowAnimationFrameSkip);
   stream->write(shadowMaxVisibleDistance);
   stream->write(shadowProjectionDistance);
   stream->write(shadowSphereAdjust);
   stream->write(shadowBias);
   stream->writeFlag(shadowDTSShadow);
   stream->write(shadowIntensity);
   stream->writeString(text(shapeName));
   stream->writeString(text(cloakTexName));

   // Clamps the member itself, not a copy, so packing can change the datablock. With a default of
   // 100, a minimum of 5 and a maximum of 90, min gives 90 and max keeps 90. The minimum is
   // applied last and wins if the two limits cross. It has to happen before the comparison with
   // the default below.
   cameraDefaultFov = std::max(std::min(cameraDefaultFov, cameraMaxFov), cameraMinFov);
   const ShapeBaseData& d = defaults();
   writeUnlessDefault(stream, mass, d.mass);
   writeUnlessDefault(stream, drag, d.drag);
   writeUnlessDefault(stream, density, d.density);
   writeUnlessDefault(stream, maxEnergy, d.maxEnergy);
   writeUnlessDefault(stream, cameraMaxDist, d.cameraMaxDist);
   writeUnlessDefault(stream, cameraMinDist, d.cameraMinDist);
   writeUnlessDefault(stream, cameraDefaultFov, d.cameraDefaultFov);
   writeUnlessDefault(stream, cameraMinFov, d.cameraMinFov);
   writeUnlessDefault(stream, cameraMaxFov, d.cameraMaxFov);

   stream->writeString(text(debrisShapeName));
   stream->writeFlag(observeThroughObject);
   // Only the id goes out. The reader stores it in debrisId and leaves the pointer to
   // preloadClientReferences.
   writeReference(stream, debris);
   stream->writeFlag(emap);
   stream->writeFlag(isInvincible);
   stream->writeFlag(renderWhenDestroyed);
   writeReference(stream, explosion);
   writeReference(stream, underwaterExplosion);
   stream->writeFlag(inheritEnergyFromMount);
   stream->writeFlag(firstPersonOnly);
   stream->writeFlag(useEyePoint);
   stream->writeFlag(dynamicReflection);
}

// Mirrors packData call for call. The stream holds no field names, so one read too many, too few
// or out of order would shift everything after it.
void ShapeBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readFlag();
   // With the flag clear no checksum is in the stream, and mCRC keeps its old value, which
   // loadShape then does not look at.
   if (computeCRC)
      stream->read(&mCRC);
   shadowEnable = stream->readFlag();
   shadowCanMove = stream->readFlag();
   shadowCanAnimate = stream->readFlag();
   shadowSelfShadow = stream->readFlag();
   stream->read(&shadowSize);
   stream->read(&shadowAnimationFrameSkip);
   stream->read(&shadowMaxVisibleDistance);
   stream->read(&shadowProjectionDistance);
   stream->read(&shadowSphereAdjust);
   stream->read(&shadowBias);
   shadowDTSShadow = stream->readFlag();
   stream->read(&shadowIntensity);
   shapeName = readText(stream);
   cloakTexName = readText(stream);

   const ShapeBaseData& d = defaults();
   readUnlessDefault(stream, &mass, d.mass);
   readUnlessDefault(stream, &drag, d.drag);
   readUnlessDefault(stream, &density, d.density);
   readUnlessDefault(stream, &maxEnergy, d.maxEnergy);
   readUnlessDefault(stream, &cameraMaxDist, d.cameraMaxDist);
   readUnlessDefault(stream, &cameraMinDist, d.cameraMinDist);
   readUnlessDefault(stream, &cameraDefaultFov, d.cameraDefaultFov);
   readUnlessDefault(stream, &cameraMinFov, d.cameraMinFov);
   readUnlessDefault(stream, &cameraMaxFov, d.cameraMaxFov);

   debrisShapeName = readText(stream);
   observeThroughObject = stream->readFlag();
   // The three references are stored as ids, with 0 for none, and no lookup is made while reading.
   debrisId = readReference(stream);
   emap = stream->readFlag();
   isInvincible = stream->readFlag();
   renderWhenDestroyed = stream->readFlag();
   explosionId = readReference(stream);
   underwaterExplosionId = readReference(stream);
   inheritEnergyFromMount = stream->readFlag();
   firstPersonOnly = stream->readFlag();
   useEyePoint = stream->readFlag();
   dynamicReflection = stream->readFlag();
}

// --- preload ----------------------------------------------------------------------------------

bool ShapeBaseData::isShapeFileAllowed(const char* name, bool server)
{
   // Without a resource manager nothing is allowed, so callers take their normal path for a shape
   // that could not be loaded. ShapeBaseImageData applies the same test to its own shape file.
   return ResourceManager && ResourceManager->isDataFileAllowed(name, server);
}

// findDetailsAndNodes dereferences this result, so it may run only after loadShape has stored a
// shape.
TSShape* ShapeBaseData::getShape() const
{
   return shape.getObject();
}

// Stops at the first failure and leaves the reason in errorBuffer. An empty shape name is no
// failure here: the datablock preloads without a shape and its node indices stay as they were.
bool ShapeBaseData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (!server && !preloadClientReferences(errorBuffer))
      return false;
   if (shapeName && *shapeName && !loadShape(server, errorBuffer))
      return false;
   return true;
}

// The references that arrived as ids, and the debris shape.
bool ShapeBaseData::preloadClientReferences(char errorBuffer[256])
{
   // Leaves a pointer that is already set alone, so a repeated preload is harmless. An id that
   // finds nothing, or finds an object of another type, gives null from the cast; that is logged
   // but does not fail the preload.
   auto resolve = [](GameBaseData*& block, S32 id, const char* what)
   {
      if (block || !id)
         return;
      block = dynamic_cast<GameBaseData*>(Sim::findObject(U32(id)));
      if (!block)
         Con::errorf("ShapeBaseData::preload: Invalid packet, bad datablockId(%s): 0x%x", what, id);
   };
   resolve(explosion, explosionId, "explosion");
   resolve(underwaterExplosion, underwaterExplosionId, "underwaterExplosion");
   if (!debris && debrisId)
      debris = dynamic_cast<GameBaseData*>(Sim::findObject(U32(debrisId)));

   // Unlike a reference that does not resolve, a named debris shape that cannot be loaded fails
   // the whole preload. The last test skips the work when an earlier preload already loaded it.
   if (debrisShapeName && *debrisShapeName && !debrisShape)
   {
      // A name that is not allowed leaves debrisShape null and so ends in the same error as a
      // missing file.
      if (isShapeFileAllowed(debrisShapeName, false))
         debrisShape = ResourceManager->load(debrisShapeName);
      if (!debrisShape)
      {
         std::snprintf(errorBuffer, 256, "ShapeBaseData::load: Couldn't load shape \"%s\"", debrisShapeName);
         return false;
      }
      // One instance with materials gets the debris shape's textures loaded.
      const TSShapeInstance loaded(debrisShape, true);
   }
   return true;
}

bool ShapeBaseData::loadShape(bool server, char errorBuffer[256])
{
   // Lets go of the shape held from an earlier preload before another one is requested.
   shape.unlock();
   ResourceObject* entry = nullptr;
   // Passing computeCRC asks the manager for the checksum along with the file; the raw entry is
   // kept because mCrc is read from it below.
   if (isShapeFileAllowed(shapeName, server) && ResourceManager)
      entry = ResourceManager->load(shapeName, computeCRC);
   shape = entry;
   if (!shape)
   {
      std::snprintf(errorBuffer, 256, "ShapeBaseData: Couldn't load shape \"%s\"", shapeName);
      return false;
   }
   if (computeCRC)
   {
      Con::printf("Validation required for shape: %s", shapeName);
      // On a client mCRC still holds the host's number from unpackData, so a different file is
      // refused here. The host has nothing to compare with and goes straight on to store its own.
      if (!server && entry->mCrc != mCRC)
      {
         std::snprintf(errorBuffer, 256, "Shape \"%s\" does not match version on server.", shapeName);
         return false;
      }
      // On the host this is the number packData will send; on a client it is already equal.
      mCRC = entry->mCrc;
   }
   // Runs last, so the cached indices are refreshed only from a shape that passed the checksum
   // test.
   findDetailsAndNodes();
   return true;
}

// Fills the caches that depend on the shape. They are indices into this particular shape, so they
// must be rebuilt whenever another shape is loaded.
void ShapeBaseData::findDetailsAndNodes()
{
   const TSShape& s = *getShape();
   s.findCollisionDetails(collisionDetails, LOSDetails);
   // collisionBounds runs parallel to collisionDetails: entry n is the box of detail
   // collisionDetails[n]. Each pass of the loop below pushes exactly one box to keep that pairing.
   collisionBounds.clear();
   for (S32 position = 0; position < S32(collisionDetails.size()); ++position)
   {
      // position counts the list while i is the detail's index in the shape. For a list of {3, 5},
      // position 1 gives i = 5; both appear in the messages.
      const S32 i = collisionDetails[U32(position)];
      Box3F bounds;
      s.computeBounds(i, bounds);
      // A box that sticks out, or one with crossed extents, is replaced by the shape's whole
      // bounds and not clipped, so a usable entry is still pushed.
      if (!boxContains(s.bounds, bounds))
      {
         Con::warnf("Warning: shape %s collision detail %d (Collision-%d) bounds exceed that of shape.",
                    shapeName, position, i);
         bounds = s.bounds;
      }
      else if (!isValidBox(bounds))
      {
         Con::errorf("Error: shape %s-collision detail %d (Collision-%d) bounds box invalid!", shapeName,
                     position, i);
         bounds = s.bounds;
      }
      collisionBounds.push_back(bounds);
   }

   debrisDetail = findNamed(s, "Debris-17", &TSShape::findDetail);
   eyeNode = findNamed(s, "eye", &TSShape::findNode);
   cameraNode = findNamed(s, "cam", &TSShape::findNode);
   // A shape without "cam" uses the eye node for the camera; if "eye" is missing too, both stay
   // -1.
   if (cameraNode == -1)
      cameraNode = eyeNode;
   for (U32 i = 0; i < NumMountPoints; ++i)
   {
      // Sixteen bytes hold "mount", the ten digits of the largest U32 and the terminator. Index 3
      // looks up "mount3".
      char name[16];
      std::snprintf(name, sizeof(name), "mount%u", i);
      mountPointNode[i] = findNamed(s, name, &TSShape::findNode);
   }
   // Comes after the loop so that this name decides the slot even if the loop has just written to
   // it.
   mountPointNode[AIRepairNode] = findNamed(s, "AIRepairNode", &TSShape::findNode);
   hulkSequence = findNamed(s, "Visibility", &TSShape::findSequence);
   damageSequence = findNamed(s, "Damage", &TSShape::findSequence);

   // Half the shape's length along y is the least cameraMaxDist may be: a length of 20 raises a
   // distance of 8 to 10 and leaves one of 12 alone. The field only grows here, and on the host
   // the raised value is what gets packed.
   const F32 halfDepth = s.bounds.getExtents().y * 0.5f;
   if (halfDepth > cameraMaxDist)
      cameraMaxDist = halfDepth;
}
