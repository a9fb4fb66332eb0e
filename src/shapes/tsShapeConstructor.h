// TSShapeConstructor: a datablock that names a base shape and up to 127
// sequence files; its preload loads the shape and imports every listed file
// into it (TSShape::importSequences), so shapes can take their animations
// from files of their own. A slot holds a path, optionally followed by blanks
// or tabs and a new name for the last sequence that file imported.
//
// Network form (after the datablock's own, empty):
//   string  baseShape (at most 255 characters)
//   7 bits  number of non-empty slots n
//   n x string  those slots' texts, in slot order
#pragma once

#include "console/simObjects/simDataBlock.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"

class TSShapeConstructor : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(TSShapeConstructor);
   static void registerFields();

   static constexpr S32 MaxSequences = 127;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // Loads the base shape and imports the slots from slot 0 up to the first
   // empty one, once per shape. False when the shape cannot be loaded (no
   // text), when a sequence file is missing ("Missing sequence %s for %s",
   // the other slots are still imported) or fails to import ("Load sequence
   // %s failed for %s").
   bool preload(bool server, char errorBuffer[256]) override;

   TSShape* getShape() const { return mShape.getObject(); }

   StringTableEntry baseShape = nullptr;
   StringTableEntry sequence[MaxSequences] = {};

private:
   Resource<TSShape> mShape;
};
