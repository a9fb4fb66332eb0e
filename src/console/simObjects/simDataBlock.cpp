// Datablocks, their group and the two global datablock counters.
#include "console/simObjects/simDataBlock.h"

#include "console/sim.h"

IMPLEMENT_CO_DATABLOCK_V1(SimDataBlock);
IMPLEMENT_CONOBJECT(SimDataBlockGroup);

namespace
{
S32 gNextModifiedKey = 0;
U32 gNextObjectId = SimDataBlock::FirstId;
} // namespace

bool SimDataBlock::onAdd()
{
   Parent::onAdd();
   modifiedKey = ++gNextModifiedKey;
   if (isDataBlockId(getId()))
      if (SimGroup* group = Sim::getDataBlockGroup())
         group->addObject(this);
   return true;
}

void SimDataBlock::onFieldChanged(StringTableEntry)
{
   modifiedKey = gNextModifiedKey++;
}

// Past the last datablock id nothing is handed out: the id stays outside the
// range and the object is reported, instead of taking a dynamic object's id.
void SimDataBlock::assignId()
{
   if (isDataBlockId(getId()))
      return;
   if (gNextObjectId > LastId)
   {
      Con::errorf("SimDataBlock::assignId - out of datablock ids for %s",
                  getName() ? getName() : "unnamed");
      return;
   }
   setId(gNextObjectId++);
}

bool SimDataBlock::preload(bool, char errorBuffer[256])
{
   errorBuffer[0] = 0;
   return true;
}

S32 SimDataBlock::getNextModifiedKey()
{
   return gNextModifiedKey;
}

U32 SimDataBlock::getNextDataBlockId()
{
   return gNextObjectId;
}

void SimDataBlock::resetCounters()
{
   gNextModifiedKey = 0;
   gNextObjectId = FirstId;
}
