// Script objects, script groups and script classes.
#include "console/simObjects/scriptObject.h"

#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"

IMPLEMENT_CONOBJECT(ScriptObject);
IMPLEMENT_CONOBJECT(ScriptGroup);
IMPLEMENT_CONOBJECT(ScriptClass);

namespace
{
// The namespace of a ScriptObject or ScriptGroup: the deepest of its chain.
Namespace* linkedNamespace(SimObject* object, const char* className, const char* superClass)
{
   AbstractClassRep* rep = object->getClassRep();
   const char* base = rep->getClassName();
   const char* deepest = Con::linkScriptNamespaces(base, superClass, className, object->getName());
   // Nothing linked below the class (the common case): the class's own.
   if (deepest == base && rep->getNameSpace()) return rep->getNameSpace();
   return Con::lookupNamespace(deepest);
}
} // namespace

namespace
{
// Runs the object's script method of that name when its namespace has one.
// Most script objects define neither onAdd nor onRemove: the look-up is all
// they then cost.
void callScript(SimObject* object, const char* method)
{
   Namespace* ns = object->getNamespace();
   if (ns && !ns->lookup(Con::internName(method))) return;
   Con::executefObject(object, 1, method);
}

// A name whose namespace is the one before it in the chain (an object named
// as its own class, "ManagementFrame" of class ManagementFrame) is already
// in the chain: it is neither linked nor unlinked.
bool linksAnew(const char* parent, const char* child)
{
   return isSet(child) && Con::lookupNamespace(child) != Con::lookupNamespace(parent);
}
} // namespace

const char* Con::linkScriptNamespaces(const char* baseName, const char* superClass,
                                      const char* className, const char* objectName)
{
   const char* parent = baseName;
   for (const char* child : {superClass, className, objectName})
      if (linksAnew(parent, child) && linkNamespaces(parent, child)) parent = child;
   return parent;
}

void Con::unlinkScriptNamespaces(const char* baseName, const char* superClass,
                                 const char* className, const char* objectName)
{
   // The names linked, from the base down, as linkScriptNamespaces went.
   const char* chain[4] = {baseName};
   size_t count = 1;
   for (const char* child : {superClass, className, objectName})
      if (linksAnew(chain[count - 1], child)) chain[count++] = child;
   const char* child = chain[count - 1];
   for (size_t i = count - 1; i > 0; --i)
      if (unlinkNamespaces(chain[i - 1], child))
         child = chain[i - 1];
}

// --- ScriptObject ------------------------------------------------------------------------------

void ScriptObject::registerFields()
{
   Parent::registerFields();
   addGroup("Classes", "Script objects have the ability to inherit and have class information.");
   addField("class", TypeString, Offset(mClassName, ScriptObject), "Class of object.");
   addField("superClass", TypeString, Offset(mSuperClassName, ScriptObject),
            "Superclass of object.");
   endGroup("Classes");
}

bool ScriptObject::onAdd()
{
   if (!Parent::onAdd()) return false;
   setNamespace(linkedNamespace(this, mClassName, mSuperClassName));
   callScript(this, "onAdd");
   return true;
}

void ScriptObject::onRemove()
{
   callScript(this, "onRemove");
   Con::unlinkScriptNamespaces("ScriptObject", mSuperClassName, mClassName, getName());
   Parent::onRemove();
}

// --- ScriptGroup -------------------------------------------------------------------------------

void ScriptGroup::registerFields()
{
   Parent::registerFields();
   addGroup("Classes");
   addField("class", TypeString, Offset(mClassName, ScriptGroup));
   addField("superClass", TypeString, Offset(mSuperClassName, ScriptGroup));
   endGroup("Classes");
}

bool ScriptGroup::onAdd()
{
   if (!Parent::onAdd()) return false;
   setNamespace(linkedNamespace(this, mClassName, mSuperClassName));
   callScript(this, "onAdd");
   return true;
}

void ScriptGroup::onRemove()
{
   callScript(this, "onRemove");
   Parent::onRemove();
}

// --- ScriptClass -------------------------------------------------------------------------------

void ScriptClass::registerFields()
{
   Parent::registerFields();
   addGroup("ClassLibrary",
            "Script objects have the ability to inherit and have class information.");
   addField("libraryName", TypeString, Offset(mLibraryName, ScriptClass),
            "Class Library This Belongs to.");
   addField("className", TypeString, Offset(mClassName, ScriptClass),
            "Script Class Namespace this object defines.");
   endGroup("ClassLibrary");
}

// Files the object into "ScriptClassGroup", inside the library group whose
// internal name is its library name (made when missing).
bool ScriptClass::onAdd()
{
   SimGroup* classes = dynamic_cast<SimGroup*>(Sim::getStandardObject("ScriptClassGroup"));
   if (!classes)
   {
      Con::errorf("ScriptClass::onAdd - No ScriptClassGroup found!");
      return false;
   }
   if (!Parent::onAdd()) return false;
   if (!isSet(mLibraryName))
   {
      classes->addObject(this);
      return true;
   }
   SimGroup* library =
       dynamic_cast<SimGroup*>(classes->findObjectByInternalName(mLibraryName, false));
   if (!library)
   {
      library = new SimGroup;
      if (!library->registerObject())
      {
         delete library;
         Con::errorf("ScriptClass::onAdd - Unable to create non-existent Script ClassLibrary %s!",
                     mLibraryName);
         return false;
      }
      library->setInternalName(mLibraryName);
      classes->addObject(library);
   }
   library->addObject(this);
   return true;
}
