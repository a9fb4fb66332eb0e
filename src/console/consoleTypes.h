// Console types: conversions between script text and one kind of compiled
// storage. Every registered field and every bound variable names its type by
// an id taken, in static construction order, when the type object is built.
// `ConsoleBaseType::initialize` (run by Con::init) builds the id table; math
// types and datablock reference types register themselves the same way.
#pragma once

#include "console/console.h"
#include "platform/platformString.h"

class ConsoleBaseType
{
public:
   // Takes the next id, writes it into typeId and pushes the type on the list.
   ConsoleBaseType(U32 elementSize, S32* typeId, const char* typeName);
   virtual ~ConsoleBaseType() = default;

   // Sets storage from argc texts (argc 0..n); wrong counts print the type's
   // error and leave storage unchanged.
   virtual void parseValue(void* storage, S32 argc, const char** argv, const EnumTable* table,
                        U32 flag) = 0;
   // The storage as text, in a return buffer (valid until it is copied).
   virtual const char* formatValue(void* storage, const EnumTable* table, U32 flag) = 0;
   virtual const char* getTypeClassName() = 0;
   virtual bool isDatablockType() { return false; }
   // The text handed to a field's set-data hook; the default is the text itself.
   virtual const char* preprocessValue(const char* data, char* buffer, U32 bufferSize);

   S32 getTypeID() const { return mTypeID; }
   U32 getTypeSize() const { return mTypeSize; }
   const char* getTypeName() const { return mTypeName; }
   // The class name of the inspector row that edits fields of this type, or
   // null; the row classes set it when they initialise.
   const char* getInspectorEditorClass() const { return mInspectorEditorClass; }
   void setInspectorEditorClass(const char* name) { mInspectorEditorClass = name; }
   ConsoleBaseType* getListNext() const { return mListNext; }

   static ConsoleBaseType* getListHead() { return smListHead; }
   // The type of that id, or null for an id no type has.
   static ConsoleBaseType* getType(S32 typeId);
   static S32 getTypeCount() { return smConsoleTypeCount; }
   static void initialize();

private:
   ConsoleBaseType* mListNext;
   S32 mTypeID;
   U32 mTypeSize;
   const char* mTypeName;
   const char* mInspectorEditorClass = nullptr;

   static ConsoleBaseType* smListHead;
   static S32 smConsoleTypeCount;
};

// The type ids, set when the types are constructed.
extern S32 TypeString;
extern S32 TypeCaseString;
extern S32 TypeFilename;
extern S32 TypeS8;
extern S32 TypeS32;
extern S32 TypeF32;
extern S32 TypeBool;
extern S32 TypeS32Vector;
extern S32 TypeF32Vector;
extern S32 TypeBoolVector;
extern S32 TypeEnum;
extern S32 TypeFlag;
extern S32 TypeColorF;
extern S32 TypeColorI;
extern S32 TypeSimObjectPtr;
extern S32 TypeSimObjectName;

// Declares class ConsoleType<name> with its id variable <name>; the class's
// three operations are then defined with ConsoleSetType / ConsoleGetType.
#define ConsoleType(typeName, storageSize, classWord)                                              \
   S32 typeName;                                                                                    \
   class ConsoleType##typeName : public ConsoleBaseType                                             \
   {                                                                                                \
   public:                                                                                          \
      ConsoleType##typeName() : ConsoleBaseType(storageSize, &typeName, #typeName) {}               \
      void parseValue(void* dptr, S32 argc, const char** argv, const EnumTable* tbl,                   \
                   U32 flag) override;                                                              \
      const char* formatValue(void* dptr, const EnumTable* tbl, U32 flag) override;                     \
      const char* getTypeClassName() override { return classWord; }                                 \
   };                                                                                               \
   static ConsoleType##typeName gConsoleType##typeName##Instance

#define ConsoleSetType(typeName)                                                                   \
   void ConsoleType##typeName::parseValue([[maybe_unused]] void* dptr, [[maybe_unused]] S32 argc,      \
                                       [[maybe_unused]] const char** argv,                          \
                                       [[maybe_unused]] const EnumTable* tbl,                       \
                                       [[maybe_unused]] U32 flag)
#define ConsoleGetType(typeName)                                                                   \
   const char* ConsoleType##typeName::formatValue([[maybe_unused]] void* dptr,                          \
                                              [[maybe_unused]] const EnumTable* tbl,                \
                                              [[maybe_unused]] U32 flag)

