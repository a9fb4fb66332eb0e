// Registration of compiled functions and classes with the console.
//
// Every script-callable function or method is a static `ConsoleRegistration`
// (made by ConsoleFunction / ConsoleMethod), and every class whose objects
// scripts can create has one static `ConcreteClassRep` (made by
// DECLARE_CONOBJECT / IMPLEMENT_CONOBJECT). Both push themselves on a global
// list before main(); `Con::init` turns the records into namespace entries,
// initialises the classes (namespaces, fields) and numbers the network class
// ids. Afterwards the lists and tables are read-only.
#pragma once

#include "console/console.h"
#include "core/vector.h"

#include <cstddef>

class ConsoleObject;
class TypeValidator;

// An enumeration table of TypeEnum fields: (value, name) pairs.
struct EnumTable
{
   struct Enums
   {
      S32 index;
      const char* label;
   };
   S32 size;
   const Enums* table;
};

// --- registration records ------------------------------------------------------

// One static instance per script function or method. Exactly one callback is
// set; the texts are static literals and are not copied.
class ConsoleRegistration
{
public:
   StringCallback sc = nullptr;
   IntCallback ic = nullptr;
   FloatCallback fc = nullptr;
   VoidCallback vc = nullptr;
   BoolCallback bc = nullptr;
   bool group = false;
   bool overload = false;
   S32 mina = 0; // counting argv[0] (and argv[1] for methods); 0 is no limit
   S32 maxa = 0;
   const char* usage = "";
   const char* funcName = nullptr;
   const char* className = nullptr; // null for the global namespace
   ConsoleRegistration* next = nullptr;

   // Head of the list; the newest record first.
   static ConsoleRegistration* smFirst;

   // A function or method; the callback's type decides its result kind.
   template <class Callback>
   ConsoleRegistration(const char* className, const char* funcName, Callback callback,
                       const char* usage, S32 minArgs, S32 maxArgs)
   {
      init(className, funcName, usage, minArgs, maxArgs);
      setCallback(callback);
   }
   // A group marker (group true) or an overload note (group false).
   ConsoleRegistration(const char* className, const char* name, const char* usage, bool group);

private:
   void init(const char* className, const char* funcName, const char* usage, S32 minArgs,
             S32 maxArgs);
   void setCallback(StringCallback cb) { sc = cb; }
   void setCallback(IntCallback cb) { ic = cb; }
   void setCallback(FloatCallback cb) { fc = cb; }
   void setCallback(VoidCallback cb) { vc = cb; }
   void setCallback(BoolCallback cb) { bc = cb; }
};

namespace Con
{
// "%s::%s - called without an object of that class." (error level).
void consoleMethodRefused(const char* className, const char* methodName);

// The value a refused compiled method answers: the empty text, 0, false.
template <class T>
T emptyResult()
{
   return T();
}
template <>
inline const char* emptyResult<const char*>()
{
   return "";
}
} // namespace Con

// ConsoleFunction(name, returnType, minArgs, maxArgs, usage) { body using argc, argv }
#define ConsoleFunction(name, returnType, minArgs, maxArgs, usage)                                  \
   static returnType c##name(SimObject*, S32, const char** argv);                                   \
   static ConsoleRegistration g##name##obj(nullptr, #name, c##name, usage, minArgs, maxArgs);        \
   static returnType c##name([[maybe_unused]] SimObject* object, [[maybe_unused]] S32 argc,        \
                             [[maybe_unused]] const char** argv)

// ConsoleMethod(className, name, returnType, minArgs, maxArgs, usage) { body
// using object (a className*), argc, argv }
//
// Scripts reach a method without a fitting object through a parent call
// (Parent::name) from a function called by its namespace name, or after the
// method's own object was deleted: the call is refused with an error and
// answers the empty value of its kind.
#define ConsoleMethod(className, name, returnType, minArgs, maxArgs, usage)                        \
   static returnType c##className##name(className*, S32, const char** argv);                         \
   static returnType c##className##name##caster(SimObject* object, S32 argc, const char** argv)      \
   {                                                                                                 \
      className* typed = dynamic_cast<className*>(object);                                         \
      if (!typed)                                                                                    \
      {                                                                                              \
         Con::consoleMethodRefused(#className, #name);                                               \
         return Con::emptyResult<returnType>();                                                      \
      }                                                                                              \
      return c##className##name(typed, argc, argv);                                                 \
   }                                                                                                 \
   static ConsoleRegistration g##className##name##obj(#className, #name,                              \
                                                     c##className##name##caster, usage, minArgs,    \
                                                     maxArgs);                                       \
   static returnType c##className##name([[maybe_unused]] className* object,                         \
                                        [[maybe_unused]] S32 argc,                                   \
                                        [[maybe_unused]] const char** argv)

// --- fields ----------------------------------------------------------------------

// One registered field (or group marker) of a class.
struct FieldDescriptor
{
   enum
   {
      DeprecatedFieldType = -1,
      EndGroupFieldType = -2,
      StartGroupFieldType = -3,
   };
   typedef bool (*SetDataNotify)(void* object, const char* data);
   typedef const char* (*GetDataNotify)(void* object, const char* data);
   static bool defaultSetDataNotify(void*, const char*) { return true; }
   static const char* defaultGetDataNotify(void*, const char* data) { return data; }

   StringTableEntry pFieldname = nullptr;
   StringTableEntry pGroupname = nullptr;
   StringTableEntry pFieldDocs = nullptr;
   bool groupExpand = false;
   S32 type = 0;
   U32 offset = 0;
   S32 elementCount = 1;
   const EnumTable* table = nullptr;
   U32 flag = 0;
   TypeValidator* validator = nullptr;
   SetDataNotify setDataFn = &defaultSetDataNotify;
   GetDataNotify getDataFn = &defaultGetDataNotify;
};

// Byte offset of a field inside a class with virtual functions (the compiler
// supports offsetof there for single, non-virtual inheritance).
#define Offset(field, className)                                                                   \
   ([]() {                                                                                          \
      _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")       \
         return U32(offsetof(className, field));                                                    \
      _Pragma("GCC diagnostic pop")                                                                 \
   }())

// --- class representations -------------------------------------------------------

// Network class groups and types.
enum NetClassGroup
{
   NetClassGroupGame = 0,
   NetClassGroupsCount = 4,
};
enum NetClassType
{
   NetClassTypeNone = -1,
   NetClassTypeObject = 0,
   NetClassTypeDataBlock = 1,
   NetClassTypeEvent = 2,
   NetClassTypesCount = 3,
};
enum NetEventDir
{
   NetEventDirAny = 0,
   NetEventDirServerToClient = 1,
   NetEventDirClientToServer = 2,
};

// One per class: creates instances, owns the class's fields, links its script
// namespace under its parent's.
class AbstractClassRep
{
public:
   S32 mClassGroupMask = 0;
   S32 mClassType = NetClassTypeNone;
   S32 mNetEventDir = NetEventDirAny;
   S32 mClassId[NetClassGroupsCount] = {-1, -1, -1, -1};
   const char* mClassName = nullptr;
   AbstractClassRep* nextClass = nullptr;
   AbstractClassRep* parentClass = nullptr;
   Namespace* mNamespace = nullptr;
   Vector<FieldDescriptor> mFieldList;

   virtual ~AbstractClassRep() = default;
   // A new default-constructed object of the class; the caller owns it.
   virtual ConsoleObject* createInstance() const = 0;
   // Links the namespace under the parent's and registers the fields.
   virtual void initClass() = 0;

   const char* getClassName() const { return mClassName; }
   Namespace* getNameSpace() const { return mNamespace; }
   AbstractClassRep* getParentClass() const { return parentClass; }
   S32 getClassId(U32 group) const { return mClassId[group]; }
   // The field of that interned name (compared by address), or null. A
   // dynamic field's name (most names asked for) is mostly turned away by
   // the class's field filter, without a walk over the list.
   const FieldDescriptor* findField(StringTableEntry name) const
   {
      return mFieldFilter & fieldFilterBit(name) ? findListedField(name) : nullptr;
   }
   // True when this class or one of its parents is rep.
   bool isClass(const AbstractClassRep* rep) const;

   static void registerClassRep(AbstractClassRep* rep);
   static AbstractClassRep* getClassList() { return classLinkList; }
   static AbstractClassRep* findClassRep(const char* className);
   static ConsoleObject* createByName(const char* className);
   // Null when the table has no class at that id (an id past the count too).
   static ConsoleObject* createByClassId(U32 group, U32 type, U32 classId);
   static U32 getNetClassCount(U32 group, U32 type);
   static U32 getNetClassBitSize(U32 group, U32 type);
   static void initializeClasses();
   static bool isInitialized() { return initialized; }

protected:
   void linkToParentNamespace();

private:
   // One bit per field name, by its address (set in initializeClasses).
   static U64 fieldFilterBit(StringTableEntry name)
   {
      return U64(1) << ((reinterpret_cast<uintptr_t>(name) >> 3) * 0x9E3779B97F4A7C15ull >> 58);
   }
   const FieldDescriptor* findListedField(StringTableEntry name) const;

   U64 mFieldFilter = 0; // the bits of every field's name
   static AbstractClassRep* classLinkList;
   static bool initialized;
   static void numberNetClasses();
};

template <class T>
class ConcreteClassRep : public AbstractClassRep
{
public:
   ConcreteClassRep(const char* name, S32 groupMask, S32 classType, S32 eventDir,
                    AbstractClassRep* parent)
   {
      mClassName = name;
      mClassGroupMask = groupMask;
      mClassType = classType;
      mNetEventDir = eventDir;
      parentClass = parent;
      registerClassRep(this);
   }
   ConsoleObject* createInstance() const override { return new T; }
   void initClass() override
   {
      linkToParentNamespace();
      T::registerFields();
   }
};

// --- ConsoleObject --------------------------------------------------------------

// Root of every class with a representation.
class ConsoleObject
{
public:
   typedef ConsoleObject Parent;
   virtual ~ConsoleObject() = default;
   virtual AbstractClassRep* getClassRep() const { return nullptr; }
   static AbstractClassRep* getStaticClassRep() { return nullptr; }
   const char* getClassName() const;

   // Registers nothing; every class's registerFields calls its parent's first.
   static void registerFields() {}

   // Field registration: only from a class's registerFields while the classes
   // initialise. Names are interned; docs may be null.
   static void addGroup(const char* groupName, const char* docs = nullptr);
   static void endGroup(const char* groupName);
   static void addField(const char* fieldName, S32 type, U32 offset, S32 elementCount = 1,
                        const EnumTable* table = nullptr, const char* docs = nullptr);
   static void addField(const char* fieldName, S32 type, U32 offset, const char* docs);
   static void addFieldWithValidator(const char* fieldName, S32 type, U32 offset,
                                     TypeValidator* validator, const char* docs = nullptr);
   static void addDeprecatedField(const char* fieldName);
   static bool removeField(const char* fieldName);

   // The temporary list the registrations fill.
   static Vector<FieldDescriptor>& fieldList();
};

#define DECLARE_CONOBJECT(className)                                                               \
   static ConcreteClassRep<className> dynClassRep;                                                  \
   static AbstractClassRep* getParentStaticClassRep() { return Parent::getStaticClassRep(); }       \
   static AbstractClassRep* getStaticClassRep() { return &dynClassRep; }                           \
   AbstractClassRep* getClassRep() const override { return &className::dynClassRep; }

#define IMPLEMENT_CLASSREP(className, mask, type, dir)                                             \
   ConcreteClassRep<className> className::dynClassRep(#className, mask, type, dir,                  \
                                                      className::getParentStaticClassRep())

#define IMPLEMENT_CONOBJECT(className) IMPLEMENT_CLASSREP(className, 0, NetClassTypeNone, 0)
#define IMPLEMENT_CO_NETOBJECT_V1(className) IMPLEMENT_CLASSREP(className, 1, NetClassTypeObject, 0)
#define IMPLEMENT_CO_DATABLOCK_V1(className)                                                       \
   IMPLEMENT_CLASSREP(className, 1, NetClassTypeDataBlock, 0)
#define IMPLEMENT_CO_NETEVENT_V1(className)                                                        \
   IMPLEMENT_CLASSREP(className, 1, NetClassTypeEvent, NetEventDirAny)
#define IMPLEMENT_CO_SERVEREVENT_V1(className)                                                     \
   IMPLEMENT_CLASSREP(className, 1, NetClassTypeEvent, NetEventDirServerToClient)
#define IMPLEMENT_CO_CLIENTEVENT_V1(className)                                                     \
   IMPLEMENT_CLASSREP(className, 1, NetClassTypeEvent, NetEventDirClientToServer)
