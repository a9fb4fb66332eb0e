// Script objects: plain objects whose behaviour comes from script functions.
// A ScriptObject or ScriptGroup links the namespaces of its fields
// `superClass` and `class` and of its own name under its class's namespace,
// so that "Name::method", "ClassName::method" and "SuperClass::method" become
// its methods; both call the script methods onAdd and onRemove. A
// ScriptClass files itself into a library group under "ScriptClassGroup".
#pragma once

#include "console/simObjects/simSet.h"

class ScriptObject : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ScriptObject);

   static void registerFields();
   bool onAdd() override;
   void onRemove() override;

   StringTableEntry mClassName = nullptr;
   StringTableEntry mSuperClassName = nullptr;
};

class ScriptGroup : public SimGroup
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(ScriptGroup);

   static void registerFields();
   bool onAdd() override;
   void onRemove() override;

   StringTableEntry mClassName = nullptr;
   StringTableEntry mSuperClassName = nullptr;
};

class ScriptClass : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ScriptClass);

   static void registerFields();
   bool onAdd() override;

   StringTableEntry mLibraryName = nullptr;
   StringTableEntry mClassName = nullptr;
};

namespace Con
{
// Links superClass, className and objectName (each when non-empty) one below
// the other under the class namespace baseName; a refused link leaves that
// name out. Returns the deepest name linked.
const char* linkScriptNamespaces(const char* baseName, const char* superClass,
                                 const char* className, const char* objectName);
// Undoes linkScriptNamespaces from the deepest name up, each unlink from the
// last name actually present.
void unlinkScriptNamespaces(const char* baseName, const char* superClass, const char* className,
                            const char* objectName);
} // namespace Con
