// The image section of ShapeBase's update: per slot whose dirty bit is set
// (bits, in order):
//   1 image present [17 image id - 3]; 3 mount point; skin name handle;
//   1 wet, 1 ammo, 1 loaded, 1 target, 1 trigger down; 5 fire count;
//   first update only: 1 firing
// A reader refuses an id that is not an image datablock ("Invalid packet
// (mounted images).") and drops the rest of the update. A changed image or
// skin remounts the slot (which clears the target flag); a changed fire
// count makes the ghost enter the fire state even where its own machine
// stands elsewhere.
#include "game/shapeBase/shapeBase.h"

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"

namespace
{
constexpr const char* kBadImages = "Invalid packet (mounted images).";
}

void ShapeBase::packImages(NetConnection* connection, U32 mask, BitStream* stream)
{
   const bool initial = mask & InitialUpdateMask;
   for (U32 i = 0; i < MaxMountedImages; ++i)
   {
      const MountedImage& image = mMountedImageList[i];
      const bool dirty = (mImageDirtyBits & (1u << i)) && (!initial || image.dataBlock);
      if (!stream->writeFlag(dirty))
         continue;
      if (stream->writeFlag(image.dataBlock != nullptr))
         stream->writeInt(S32(image.dataBlock->getId() - SimDataBlock::FirstId), DataBlockIdBits);
      stream->writeInt(image.mountPoint < 0 ? 0 : image.mountPoint, ImageMountPointBits);
      connection->packNetStringHandle(stream, image.skinNameHandle);
      stream->writeFlag(image.wet);
      stream->writeFlag(image.ammo);
      stream->writeFlag(image.loaded);
      stream->writeFlag(image.target);
      stream->writeFlag(image.triggerDown);
      stream->writeInt(S32(image.fireCount), ImageFireCountBits);
      if (initial)
         stream->writeFlag(image.isFiring());
   }
}

void ShapeBase::unpackImages(NetConnection* connection, BitStream* stream)
{
   for (U32 i = 0; i < MaxMountedImages; ++i)
   {
      if (!stream->readFlag())
         continue;
      readImageSlot(connection, stream, i);
      if (NetConnection::getPacketError()[0] || stream->hasError())
         return;
   }
}

void ShapeBase::readImageSlot(NetConnection* connection, BitStream* stream, U32 slot)
{
   SimObjectPtr<ShapeBase> self(this);
   ShapeBaseImageData* image = nullptr;
   if (stream->readFlag())
   {
      const U32 id = U32(stream->readInt(DataBlockIdBits)) + SimDataBlock::FirstId;
      image = dynamic_cast<ShapeBaseImageData*>(Sim::findObject(id));
      if (!image)
         return NetConnection::setPacketError(kBadImages);
   }
   const S32 mountPoint = stream->readInt(ImageMountPointBits);
   const U32 skin = connection->unpackNetStringHandle(stream);
   const bool wet = stream->readFlag();
   const bool ammo = stream->readFlag();
   const bool loaded = stream->readFlag();
   const bool target = stream->readFlag();
   const bool triggerDown = stream->readFlag();
   const U32 fireCount = U32(stream->readInt(ImageFireCountBits));
   const bool added = isProperlyAdded();
   const bool firing = !added && stream->readFlag();

   MountedImage& slotRecord = mMountedImageList[slot];
   slotRecord.mountPoint = mountPoint;
   slotRecord.wet = wet;
   const bool changed = slotRecord.dataBlock != image || slotRecord.skinNameHandle != skin;
   if (changed)
      setImage(slot, image, skin, loaded, ammo, triggerDown, false);
   NetStringTable::releaseString(skin);
   if (!self || !slotRecord.dataBlock)
      return;
   slotRecord.ammo = ammo;
   slotRecord.loaded = loaded;
   slotRecord.triggerDown = triggerDown;
   slotRecord.target = target && !changed;
   const U32 fireState = getImageFireState(slot);
   if (added)
   {
      if (fireCount != slotRecord.fireCount)
      {
         slotRecord.fireCount = fireCount;
         setImageState(slot, fireState, true);
         if (!self)
            return;
      }
      updateImageState(slot, 0.0f);
      return;
   }
   slotRecord.fireCount = fireCount;
   if (firing)
      setImageState(slot, fireState, true);
}
