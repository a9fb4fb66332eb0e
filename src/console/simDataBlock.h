// SimDataBlock: the base of the static, shared description objects a server
// sends to its clients. Datablocks have ids 3..0x20002, live in the group
// "DataBlockGroup" in the order they were added, and carry a modification key
// taken from a global counter whenever they are added or a field changes.
#pragma once

#include "console/simSet.h"

class BitStream;

class SimDataBlock : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(SimDataBlock);

   S32 getModifiedKey() const { return modifiedKey; }
   bool onAdd() override;
   void onFieldChanged(StringTableEntry fieldName) override;
   // Gives an object outside the datablock range the next datablock id.
   void assignId();

   // Write and read the fields for transmission, in the same order.
   virtual void packData(BitStream*) {}
   virtual void unpackData(BitStream*) {}
   // Prepares the datablock for use; false with a message in errorBuffer.
   virtual bool preload(bool server, char errorBuffer[256]);

   // The next modification key and datablock id.
   static S32 getNextModifiedKey();
   static U32 getNextDataBlockId();
   static void resetCounters();

protected:
   S32 modifiedKey = 0;
};

class SimDataBlockGroup : public SimGroup
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(SimDataBlockGroup);
};
