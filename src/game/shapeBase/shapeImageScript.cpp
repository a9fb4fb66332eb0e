// The image methods of "ShapeBase". Slots above 31 (and negative ones) are
// refused with the values the methods document: false, 0, -1, "Error",
// "0 1 0" or "0 0 0".
#include "game/shapeBase/shapeBase.h"

#include "console/consoleTypes.h"
#include "platform/platformString.h"
#include "sim/net/netStringTable.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The slot argument, or MaxMountedImages (refused) when it is out of range.
U32 imageSlot(const char* text)
{
   // atoi gives 0 for text that is not a number, so "abc" or an empty argument names slot 0 and is
   // not refused.
   const S32 slot = std::atoi(text);
   // The sign is tested before the conversion to U32. "31" passes as 31, while "-1" and "32" both
   // become MaxMountedImages, the one value validSlot has to catch.
   return slot < 0 || slot >= S32(ShapeBase::MaxMountedImages) ? ShapeBase::MaxMountedImages : U32(slot);
}

bool validSlot(U32 slot)
{
   return slot < ShapeBase::MaxMountedImages;
}

ShapeBaseImageData* imageArgument(const char* text)
{
   // Starts as null, so a lookup that finds nothing and leaves it untouched still reads as "no
   // image" to the callers.
   ShapeBaseImageData* image = nullptr;
   Sim::findObject(text, image);
   return image;
}

const char* imagePoint(const Point3F& p)
{
   // The text must outlive this call, so it goes into a console return buffer and not a local
   // array. Three %g floats with their spaces stay well below 96 characters. %g keeps six
   // significant digits: 1234567 becomes 1.23457e+06.
   char* buffer = Con::getReturnBuffer(96);
   std::snprintf(buffer, 96, "%g %g %g", p.x, p.y, p.z);
   return buffer;
}

// Scripts see a missing object as id 0, so an empty slot and a refused slot look the same to them.
S32 idOf(const SimObject* object)
{
   return object ? S32(object->getId()) : 0;
}
} // namespace

// argv[2] is the first script argument, so the 4 to 7 allowed mean an image and a slot, then
// optionally mount point (-1 if omitted), loaded (true if omitted) and skin (0 if omitted).
ConsoleMethod(ShapeBase, mountImage, bool, 4, 7, "")
{
   ShapeBaseImageData* image = imageArgument(argv[2]);
   const U32 slot = imageSlot(argv[3]);
   if (!image || !validSlot(slot))
      return false;
   const S32 mountPoint = argc > 4 ? std::atoi(argv[4]) : -1;
   const bool loaded = argc > 5 ? strToBool(argv[5]) : true;
   U32 skin = 0;
   // Only a tagged string, marked by a first byte of 1, can name a skin. Plain text, or a tag the
   // string table does not know, leaves skin at 0 and the mount still goes ahead.
   if (argc > 6 && argv[6][0] == 1)
   {
      skin = NetStringTable::tagToId(argv[6]);
      if (!NetStringTable::lookupString(skin))
         skin = 0;
   }
   return object->mountImage(image, slot, mountPoint, loaded, skin);
}

ConsoleMethod(ShapeBase, unmountImage, bool, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   // The short circuit keeps a refused slot from ever reaching the object; the other slot methods
   // test in the same order.
   return validSlot(slot) && object->unmountImage(slot);
}

ConsoleMethod(ShapeBase, getMountedImage, S32, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) ? idOf(object->getMountedImage(slot)) : 0;
}

ConsoleMethod(ShapeBase, getPendingImage, S32, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) ? idOf(object->getPendingImage(slot)) : 0;
}

ConsoleMethod(ShapeBase, isImageFiring, bool, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) && object->isImageFiring(slot);
}

ConsoleMethod(ShapeBase, isImageMounted, bool, 3, 3, "")
{
   ShapeBaseImageData* image = imageArgument(argv[2]);
   return image && object->isImageMounted(image);
}

ConsoleMethod(ShapeBase, getMountSlot, S32, 3, 3, "")
{
   ShapeBaseImageData* image = imageArgument(argv[2]);
   return image ? object->getMountSlot(image) : -1;
}

// A refused slot gives -1 and not 0, because 0 is what mountImage passes for no skin.
ConsoleMethod(ShapeBase, getImageSkinTag, S32, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) ? S32(object->getImageSkinTag(slot)) : -1;
}

ConsoleMethod(ShapeBase, getImageState, const char*, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) ? object->getImageState(slot) : "Error";
}

ConsoleMethod(ShapeBase, getImageTrigger, bool, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) && object->getImageTriggerState(slot);
}

// Returns the trigger state as it stands after the call, which may differ from the one asked for,
// and false if the shape is gone.
ConsoleMethod(ShapeBase, setImageTrigger, bool, 4, 4, "")
{
   const U32 slot = imageSlot(argv[2]);
   if (!validSlot(slot))
      return false;
   // The states the trigger leads to may run scripts that delete the shape.
   SimObjectPtr<ShapeBase> carrier(object);
   object->setImageTriggerState(slot, strToBool(argv[3]));
   // The guarded pointer is tested before use; object itself may dangle by now.
   return carrier && carrier->getImageTriggerState(slot);
}

ConsoleMethod(ShapeBase, getImageAmmo, bool, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) && object->getImageAmmoState(slot);
}

// Returns the value asked for and does not read it back from the slot, so true does not confirm
// that the slot took it. setImageLoaded does the same.
ConsoleMethod(ShapeBase, setImageAmmo, bool, 4, 4, "")
{
   const U32 slot = imageSlot(argv[2]);
   if (!validSlot(slot))
      return false;
   const bool ammo = strToBool(argv[3]);
   object->setImageAmmoState(slot, ammo);
   return ammo;
}

ConsoleMethod(ShapeBase, getImageLoaded, bool, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   return validSlot(slot) && object->getImageLoadedState(slot);
}

ConsoleMethod(ShapeBase, setImageLoaded, bool, 4, 4, "")
{
   const U32 slot = imageSlot(argv[2]);
   if (!validSlot(slot))
      return false;
   const bool loaded = strToBool(argv[3]);
   object->setImageLoadedState(slot, loaded);
   return loaded;
}

// The refusal value is a unit vector along +y, so a caller still gets a usable direction.
ConsoleMethod(ShapeBase, getMuzzleVector, const char*, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   if (!validSlot(slot))
      return "0 1 0";
   Point3F vector;
   object->getMuzzleVector(slot, &vector);
   return imagePoint(vector);
}

// A refused slot gives the origin, which a script cannot tell from a muzzle that really is there.
ConsoleMethod(ShapeBase, getMuzzlePoint, const char*, 3, 3, "")
{
   const U32 slot = imageSlot(argv[2]);
   if (!validSlot(slot))
      return "0 0 0";
   Point3F point;
   object->getMuzzlePoint(slot, &point);
   return imagePoint(point);
}
