// SimDataBlock: the base of the static, shared description objects a server
// sends to its clients. Datablocks have ids 3..0x20002, live in the group
// "DataBlockGroup" in the order they were added, and carry a modification key
// taken from a global counter whenever they are added or a field changes.
#pragma once

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"

class BitStream;

class SimDataBlock : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(SimDataBlock);

   // The id range of datablocks (17 bits on the wire: id - FirstId).
   static constexpr U32 FirstId = 3;
   static constexpr U32 LastId = 0x20002;
   static bool isDataBlockId(U32 id) { return id >= FirstId && id <= LastId; }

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

// The console type of references to datablocks of class T (storage T*),
// registered by the subsystem that owns T:
//    ConsoleDataBlockPtrType(TypeAudioProfilePtr, AudioProfile);
// One text finds the object by name or id and takes it only when it is a T;
// the pointer is null otherwise. It formats like TypeSimObjectPtr.
template <class T>
class ConsoleDataBlockType : public ConsoleBaseType
{
public:
   ConsoleDataBlockType(S32* typeId, const char* typeName, const char* className)
      : ConsoleBaseType(sizeof(T*), typeId, typeName), mClassName(className)
   {
   }
   void parseValue(void* storage, S32 argc, const char** argv, const EnumTable*, U32) override
   {
      if (argc != 1)
      {
         Con::printf("Cannot set multiple args to a single pointer.");
         return;
      }
      T*& pointer = *static_cast<T**>(storage);
      pointer = nullptr;
      if (argv[0][0] && !Sim::findObject(argv[0], pointer))
         Con::printf("Object '%s' is not a member of the '%s' data block class", argv[0],
                     mClassName);
   }
   const char* formatValue(void* storage, const EnumTable* table, U32 flag) override
   {
      SimObject* object = *static_cast<T**>(storage);
      return ConsoleBaseType::getType(TypeSimObjectPtr)->formatValue(&object, table, flag);
   }
   const char* getTypeClassName() override { return mClassName; }
   bool isDatablockType() override { return true; }

private:
   const char* mClassName;
};

#define ConsoleDataBlockPtrType(typeName, className)                                               \
   S32 typeName;                                                                                    \
   static ConsoleDataBlockType<className> gConsoleType##typeName##Instance(&typeName, #typeName,     \
                                                                           #className)
