// Namespaces, their cached lookup tables and packages; script objects and
// their namespace chains.
#include "../core/consoleCapture.h"
#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "console/sim.h"
#include "console/simObjects/scriptObject.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Interned names can be compared as pointers, which the tests rely on when they compare package
// names with EXPECT_EQ.
StringTableEntry name(const char* text)
{
   return StringTable::insert(text);
}

// This and the next two callbacks differ only in the text they return, so the result of a call
// tells which version ran.
const char* baseVersion(SimObject*, S32, const char**)
{
   return "base";
}
const char* versionA(SimObject*, S32, const char**)
{
   return "A";
}
const char* versionB(SimObject*, S32, const char**)
{
   return "B";
}

// The count of 1 is the function name itself. The result is copied into a string, so it does not
// depend on later console calls.
std::string call(const char* function)
{
   return Con::executef(1, function);
}

// Names along the object's namespace chain.
std::string chainOf(SimObject* object)
{
   // Walks mParent up to null, so it ends only if the chain has no loop. A namespace without a
   // name adds an empty part.
   std::string chain;
   for (Namespace* ns = object->getNamespace(); ns; ns = ns->mParent)
      chain += std::string(chain.empty() ? "" : " -> ") + (ns->mName ? ns->mName : "");
   return chain;
}
} // namespace

// --- packages ---------------------------------------------------------------------------------

TEST(Packages, ActivatingAThenBThenDeactivatingAUndoesBoth)
{
   Namespace::global()->addCommand(name("pkgTestFn"), &baseVersion, "", 1, 1);
   // A package is a namespace found by a null name and a package name. Its entry bears the same
   // function name as the global one, which lets it override that one while active.
   Namespace::find(nullptr, name("PkgTestA"))->addCommand(name("pkgTestFn"), &versionA, "", 1, 1);
   Namespace::find(nullptr, name("PkgTestB"))->addCommand(name("pkgTestFn"), &versionB, "", 1, 1);
   // The package is found although the case of its first letter differs.
   EXPECT_EQ("1", std::string(Con::executef(2, "isPackage", "pkgTestA")));
   EXPECT_EQ("0", std::string(Con::executef(2, "isPackage", "pkgTestNone")));

   EXPECT_EQ("base", call("pkgTestFn"));
   Con::executef(2, "activatePackage", "PkgTestA");
   EXPECT_EQ("A", call("pkgTestFn"));
   Con::executef(2, "activatePackage", "PkgTestB");
   EXPECT_EQ("B", call("pkgTestFn"));
   EXPECT_EQ(2u, Namespace::getActivePackageCount());

   // B was activated after A and lies on top of it, so taking A away takes B too: the count falls
   // from 2 to 0.
   Con::executef(2, "deactivatePackage", "PkgTestA");
   EXPECT_EQ(0u, Namespace::getActivePackageCount());
   EXPECT_EQ("base", call("pkgTestFn"));
   EXPECT_EQ(nullptr, Namespace::global()->mParent) << "the chain is restored";
}

TEST(Packages, DeclarationsUnlinkAndRelinkInOrder)
{
   Namespace::global()->addCommand(name("pkgOrderFn"), &baseVersion, "", 1, 1);
   Namespace::find(nullptr, name("PkgOrderA"))->addCommand(name("pkgOrderFn"), &versionA, "", 1, 1);
   Namespace::find(nullptr, name("PkgOrderB"))->addCommand(name("pkgOrderFn"), &versionB, "", 1, 1);
   Namespace::activatePackage(name("PkgOrderA"));
   Namespace::activatePackage(name("PkgOrderB"));

   // Takes the active packages off the chain without forgetting them, so that the declaration
   // below goes to the plain global namespace. relinkPackages then puts them back in their old
   // order, A before B.
   Namespace::unlinkPackages();
   EXPECT_EQ(0u, Namespace::getActivePackageCount());
   Namespace::global()->addCommand(name("pkgOrderOther"), &baseVersion, "", 1, 1);
   Namespace::relinkPackages();

   ASSERT_EQ(2u, Namespace::getActivePackageCount());
   EXPECT_EQ(name("PkgOrderA"), Namespace::getActivePackage(0));
   EXPECT_EQ(name("PkgOrderB"), Namespace::getActivePackage(1));
   EXPECT_EQ("B", call("pkgOrderFn"));
   EXPECT_EQ("base", call("pkgOrderOther"));
   // Removes B as well, as it was activated later, and so leaves no package active for the tests
   // that follow.
   Namespace::deactivatePackage(name("PkgOrderA"));
}

TEST(Packages, AnEntryFoundBeforeActivationStaysTheOldFunction)
{
   Namespace::global()->addCommand(name("pkgKeepFn"), &baseVersion, "", 1, 1);
   Namespace::find(nullptr, name("PkgKeep"))->addCommand(name("pkgKeepFn"), &versionA, "", 1, 1);
   // The entry is looked up before the package is active, and the pointer is kept across the
   // activation.
   NamespaceEntry* resolved = Namespace::global()->lookup(name("pkgKeepFn"));
   Namespace::activatePackage(name("PkgKeep"));
   const char* argv[] = {"pkgKeepFn"};
   // Running the kept entry bypasses the lookup and so still reaches the base version, while the
   // call by name below finds the override. Code that holds an entry must look it up again to see
   // a package.
   EXPECT_STREQ("base", resolved->execute(1, argv, nullptr));
   EXPECT_EQ("A", call("pkgKeepFn"));
   Namespace::deactivatePackage(name("PkgKeep"));
}

// Declarations made while a package is active land where they belong: a
// redefined base function stays behind the package's override, and a new
// function outlives the package's deactivation.
TEST(Packages, DeclarationsWhileAPackageIsActive)
{
   // eval compiles its text only when it runs, so both inner declarations are made while PkgDecl
   // is active. The triple backslashes leave an escaped quote in the script, which becomes a plain
   // quote in the text given to eval.
   Con::evaluate("function pkgDeclFn() { return \"base\"; }"
                 "package PkgDecl { function pkgDeclFn() { return \"pkg\"; } };"
                 "activatePackage(PkgDecl);"
                 "eval(\"function pkgDeclFn() { return \\\"base2\\\"; }\");"
                 "eval(\"function pkgDeclNew() { return \\\"new\\\"; }\");");
   EXPECT_EQ("pkg", call("pkgDeclFn"));
   EXPECT_EQ("new", call("pkgDeclNew"));
   Con::evaluate("deactivatePackage(PkgDecl);");
   // The result "base2" shows that the redefinition replaced the base function and not the
   // package's version, which comes back on the next activation.
   EXPECT_EQ("base2", call("pkgDeclFn"));
   EXPECT_EQ("new", call("pkgDeclNew"));
   Con::evaluate("activatePackage(PkgDecl);");
   EXPECT_EQ("pkg", call("pkgDeclFn"));
   Con::evaluate("deactivatePackage(PkgDecl);");
}

TEST(Packages, AtMost512AreActive)
{
   char text[32];
   // Nothing is declared in these packages; activating a name is enough to take a place. The test
   // counts on no package being active when it starts.
   for (S32 i = 0; i < Namespace::MaxActivePackages; ++i)
   {
      std::snprintf(text, sizeof(text), "PkgLimit%d", i);
      Namespace::activatePackage(name(text));
   }
   ConsoleCapture capture;
   Con::executef(2, "activatePackage", "PkgLimitOneMore");
   EXPECT_EQ(U32(Namespace::MaxActivePackages), Namespace::getActivePackageCount());
   // The refused activation prints exactly one line, whatever its level.
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("ActivatePackage(PkgLimitOneMore) failed - Max package limit reached: 512",
             capture.all()[0].second);
   // PkgLimit0 was activated first and lies below all the others, so this one call removes all
   // 512.
   Namespace::deactivatePackage(name("PkgLimit0"));
   EXPECT_EQ(0u, Namespace::getActivePackageCount());
}

// --- lookup tables ------------------------------------------------------------------------------

TEST(NamespaceLookup, ChildShadowsParentAndTablesFollowChanges)
{
   Namespace* parent = Namespace::find(name("NsTestParent"));
   Namespace* child = Namespace::find(name("NsTestChild"));
   ASSERT_TRUE(child->setParent(parent));
   parent->addCommand(name("shared"), &baseVersion, "", 0, 0);
   parent->addCommand(name("onlyParent"), &baseVersion, "", 0, 0);
   // This lookup comes before the child has an entry of its own, so that adding one next has to
   // replace a table already in use.
   EXPECT_EQ(parent, child->lookup(name("shared"))->mNamespace)
       << "an empty child uses its parent's table";

   child->addCommand(name("shared"), &versionA, "", 0, 0);
   EXPECT_EQ(child, child->lookup(name("shared"))->mNamespace);
   EXPECT_EQ(parent, child->lookup(name("onlyParent"))->mNamespace);
   EXPECT_EQ(nullptr, child->lookup(name("missing")));

   Vector<NamespaceEntry*> entries;
   child->getEntryList(&entries);
   // The list covers the whole chain but names each function once: the child's shared hides the
   // parent's, which leaves two entries out of three.
   ASSERT_EQ(2u, entries.size());
   EXPECT_STREQ("onlyParent", entries[0]->mFunctionName);
   EXPECT_EQ(child, entries[1]->mNamespace);
}

TEST(NamespaceLookup, ManyEntriesAreAllFound)
{
   Namespace* ns = Namespace::find(name("NsTestMany"));
   char text[32];
   for (S32 i = 0; i < 200; ++i)
   {
      std::snprintf(text, sizeof(text), "manyFn%d", i);
      ns->addCommand(name(text), &baseVersion, "", 0, 0);
   }
   // The buffer is reused for each name, yet the lookup works because interning the same text
   // again gives the same pointer.
   for (S32 i = 0; i < 200; ++i)
   {
      std::snprintf(text, sizeof(text), "manyFn%d", i);
      ASSERT_NE(nullptr, ns->lookup(name(text))) << text;
   }
}

TEST(NamespaceLookup, RedefiningReusesTheEntry)
{
   Namespace* ns = Namespace::find(name("NsTestRedefine"));
   ns->addCommand(name("fn"), &baseVersion, "", 0, 0);
   NamespaceEntry* first = ns->lookup(name("fn"));
   ns->addCommand(name("fn"), &versionA, "", 0, 0);
   // The entry is changed in place, so a pointer taken before the redefinition remains good and
   // now leads to versionA.
   EXPECT_EQ(first, ns->lookup(name("fn")));
   EXPECT_EQ(&versionA, first->cb.mStringCallbackFunc);
}

// --- script objects --------------------------------------------------------------------------

namespace
{
// The list lives as long as the program, so a test that reads it has to clear it first.
std::vector<std::string>& onAddCalls()
{
   static std::vector<std::string> calls;
   return calls;
}
// Stores the object's name and the first argument after the function name, such as "SoTestFoo:"
// followed by the object's id. An object without a name gives an empty first part.
void recordOnAdd(SimObject* object, S32, const char** argv)
{
   onAddCalls().push_back(std::string(object->getName() ? object->getName() : "") + ":" + argv[1]);
}

// Returns a registered object, which the caller ends with deleteObject, or null if registration is
// refused.
ScriptObject* newScriptObject(const char* objectName, const char* className, const char* superClass)
{
   ScriptObject* object = new ScriptObject;
   // Both names must be set before registerObject, because registering links the namespace chain
   // from them and calls onAdd.
   object->mClassName = name(className);
   object->mSuperClassName = name(superClass);
   if (!object->registerObject(objectName))
   {
      // The object was never registered, so it is deleted directly here.
      delete object;
      return nullptr;
   }
   return object;
}
} // namespace

TEST(ScriptObjects, ChainRunsFromNameToClassToSuperClassToScriptObject)
{
   // onAdd must exist before the object is created, since it is called during registration. Its 2
   // arguments are the function name and the object's id.
   Namespace::find(name("SoTestBar"))->addCommand(name("onAdd"), &recordOnAdd, "", 2, 2);
   onAddCalls().clear();
   ScriptObject* object = newScriptObject("SoTestFoo", "SoTestBar", "SoTestBaz");
   ASSERT_NE(nullptr, object);
   EXPECT_EQ("SoTestFoo -> SoTestBar -> SoTestBaz -> ScriptObject -> SimObject", chainOf(object));
   ASSERT_EQ(1u, onAddCalls().size());
   EXPECT_EQ("SoTestFoo:" + std::to_string(object->getId()), onAddCalls()[0]);

   object->deleteObject();
   // Each link made for the object is undone. A class left linked would refuse a different
   // superclass later, as the next test shows.
   EXPECT_EQ(nullptr, Namespace::find(name("SoTestFoo"))->mParent);
   EXPECT_EQ(nullptr, Namespace::find(name("SoTestBar"))->mParent);
   EXPECT_EQ(nullptr, Namespace::find(name("SoTestBaz"))->mParent);
}

TEST(ScriptObjects, ARefusedLinkLeavesTheNameOut)
{
   ScriptObject* first = newScriptObject("SoRefFoo", "SoRefBar", "SoRefBaz");
   ConsoleCapture capture;
   // SoRefBar already has SoRefBaz as its parent through the first object, and a namespace has
   // only one parent, so it cannot be linked under SoRefQux. The second object is registered all
   // the same, and its name is linked straight to SoRefQux.
   ScriptObject* second = newScriptObject("SoRefObj2", "SoRefBar", "SoRefQux");
   ASSERT_NE(nullptr, second);
   EXPECT_EQ("SoRefObj2 -> SoRefQux -> ScriptObject -> SimObject", chainOf(second));
   ASSERT_EQ(1u, capture.errors().size());
   EXPECT_EQ(
       "Error: cannot change namespace parent linkage for SoRefBar from SoRefBaz to SoRefQux.",
       capture.errors()[0]);
   // The refusal must not alter the chain that the first object still uses.
   EXPECT_EQ("SoRefFoo -> SoRefBar -> SoRefBaz -> ScriptObject -> SimObject", chainOf(first));
   second->deleteObject();
   first->deleteObject();
}

// An object named as its class (as the screens find some of their frames)
// is already in its chain: nothing is refused, and its removal unlinks the
// class again.
TEST(ScriptObjects, AnObjectNamedAsItsClassLinksQuietly)
{
   ConsoleCapture capture;
   // Name and class give the same namespace, and linking it under itself would be refused with an
   // error. It therefore appears once in the chain, directly under ScriptObject.
   ScriptObject* object = newScriptObject("SoSelfBar", "SoSelfBar", nullptr);
   ASSERT_NE(nullptr, object);
   EXPECT_EQ("SoSelfBar -> ScriptObject -> SimObject", chainOf(object));
   object->deleteObject();
   EXPECT_EQ(std::vector<std::string>{}, capture.errors());
   EXPECT_EQ(nullptr, Namespace::find(name("SoSelfBar"))->mParent);
}

// A class naming one of the object's own base classes would close a loop in
// the chain: the link is refused and the chain still ends.
TEST(ScriptObjects, AClassNamingOneOfItsBaseClassesIsRefused)
{
   ConsoleCapture capture;
   // ScriptObject already has SimObject as its parent, so placing SimObject under ScriptObject
   // would make each the parent of the other.
   ScriptObject* object = newScriptObject("SoLoopObj", "SimObject", nullptr);
   ASSERT_NE(nullptr, object);
   EXPECT_EQ("SoLoopObj -> ScriptObject -> SimObject", chainOf(object));
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_TRUE(object->isMethod("getId"));
   // A search for a method that does not exist has to walk the whole chain, so it would not return
   // if there were a loop.
   EXPECT_FALSE(object->isMethod("noSuchMethod"));
   object->deleteObject();
   EXPECT_EQ(nullptr, Namespace::find(name("SimObject"))->mParent);
}

// A name linked again under another class: the compiled call that found
// the method through the old chain finds it through the new one.
TEST(ScriptObjects, ACallSiteFollowsANameLinkedUnderAnotherClass)
{
   // soRelinkWho is compiled once, so both calls go through the same call site. In between, the
   // object is deleted and created again under the same name but with another class, and an entry
   // kept from the first call would still answer "A". The results go into globals because both
   // objects are gone when they are checked.
   Con::evaluate("function SoRelinkA::who(%this) { return \"A\"; }"
                 "function SoRelinkB::who(%this) { return \"B\"; }"
                 "function soRelinkWho() { return SoRelinkObj.who(); }"
                 "new ScriptObject(SoRelinkObj) { class = \"SoRelinkA\"; };"
                 "$soRelinkFirst = soRelinkWho();"
                 "SoRelinkObj.delete();"
                 "new ScriptObject(SoRelinkObj) { class = \"SoRelinkB\"; };"
                 "$soRelinkSecond = soRelinkWho();"
                 "SoRelinkObj.delete();");
   EXPECT_STREQ("A", Con::getVariable("$soRelinkFirst"));
   EXPECT_STREQ("B", Con::getVariable("$soRelinkSecond"));
}

TEST(ScriptObjects, ScriptClassesShareTheirLibraryGroup)
{
   SimGroup* classes = dynamic_cast<SimGroup*>(Sim::getStandardObject("ScriptClassGroup"));
   ASSERT_NE(nullptr, classes);
   // The group may already hold libraries of other tests, so only the growth is checked: two
   // classes of one library add a single group.
   U32 before = classes->size();
   ScriptClass* one = new ScriptClass;
   ScriptClass* two = new ScriptClass;
   // The library name has to be set before registering, which is when the object is placed in its
   // group.
   one->mLibraryName = two->mLibraryName = name("ScTestLibrary");
   ASSERT_TRUE(one->registerObject());
   ASSERT_TRUE(two->registerObject());
   ASSERT_EQ(before + 1, classes->size());
   SimGroup* library = dynamic_cast<SimGroup*>(one->getGroup());
   ASSERT_NE(nullptr, library);
   EXPECT_EQ(library, two->getGroup());
   EXPECT_EQ(name("ScTestLibrary"), library->getInternalName());
   // A SimGroup owns its members, so deleting it takes both script classes with it.
   library->deleteObject();
}

// --- script functions --------------------------------------------------------------------------

TEST(ScriptFunctions, RedefiningReleasesTheOldBlock)
{
   CodeBlock* first = new CodeBlock;
   CodeBlock* second = new CodeBlock;
   first->incRefCount(); // the test's own references keep both alive
   second->incRefCount();
   Namespace* global = Namespace::global();
   global->addFunction(name("sfTestFn"), first, 7);
   // One reference is the test's own and one belongs to the namespace entry.
   EXPECT_EQ(2u, first->mRefCount);
   NamespaceEntry* entry = global->lookup(name("sfTestFn"));
   EXPECT_EQ(NamespaceEntry::ScriptFunctionType, entry->mType);

   global->addFunction(name("sfTestFn"), second, 9);
   EXPECT_EQ(entry, global->lookup(name("sfTestFn")));
   // The entry has let go of the first block, which leaves the test's reference, and now holds the
   // second. The entry itself is the same object, with offset 9 in place of 7.
   EXPECT_EQ(1u, first->mRefCount);
   EXPECT_EQ(2u, second->mRefCount);
   EXPECT_EQ(9u, entry->mFunctionOffset);

   // A null block also replaces the old one, so the second block falls back to the test's
   // reference. The function still exists, but calling it gives an empty string.
   global->addFunction(name("sfTestFn"), nullptr, 0);
   EXPECT_EQ(1u, second->mRefCount);
   EXPECT_EQ("", std::string(Con::executef(1, "sfTestFn"))) << "a declaration without body";
   // With the entry's references gone, these calls drop the last one on each block.
   first->decRefCount();
   second->decRefCount();
}

// --- documentation dumps --------------------------------------------------------------------

namespace
{
// Compares whole lines, so the indentation and double spaces in the expected texts count. The
// level stored with each line is ignored.
bool contains(const std::vector<std::pair<U32, std::string>>& lines, const std::string& text)
{
   for (const auto& line : lines)
      if (line.second == text) return true;
   return false;
}

const char* documented(SimObject*, S32, const char**)
{
   return "";
}
} // namespace

TEST(ConsoleDumps, FunctionsAndClassesPrintAsDeclarations)
{
   // The usage text serves two purposes: the part in parentheses becomes the parameter list of the
   // printed declaration, and the rest becomes its comment. The limits of 3 count the function
   // name and two arguments.
   Con::addCommand(nullptr, "dumpTestFn", &documented, "(string a, int b) Does things.", 3, 3);
   ConsoleCapture capture;
   Con::executef(1, "dumpConsoleFunctions");
   // Stops the test if nothing was printed, since front and back need at least one line.
   ASSERT_FALSE(capture.all().empty());
   EXPECT_EQ("namespace Global {", capture.all().front().second);
   EXPECT_EQ("};", capture.all().back().second);
   EXPECT_TRUE(contains(capture.all(), "   int strlen(string str) {}"));
   EXPECT_TRUE(contains(capture.all(), "   /*! Does things. */"));
   EXPECT_TRUE(contains(capture.all(), "   string dumpTestFn(string a, int b) {}"));

   ConsoleCapture classes;
   Con::executef(1, "dumpConsoleClasses");
   EXPECT_TRUE(contains(classes.all(), "class  ScriptObject : public SimObject {"));
   EXPECT_TRUE(contains(classes.all(), "   /*! @name Classes"));
   EXPECT_TRUE(contains(classes.all(), "   Superclass of object."));
   EXPECT_TRUE(contains(classes.all(), "   virtual bool attach() {}"));
}

namespace
{
// The namespace whose entry a lookup from ns finds, or null.
Namespace* foundIn(Namespace* ns, const char* function)
{
   NamespaceEntry* entry = ns->lookup(name(function));
   return entry ? entry->mNamespace : nullptr;
}
} // namespace

// A link made or undone after a lookup: the tables along the chain follow,
// those of namespaces without entries (sharing their parent's) too.
TEST(NamespaceLookup, TablesFollowParentLinksMadeAfterALookup)
{
   Namespace* parent = Namespace::find(name("NsLinkParent"));
   Namespace* otherParent = Namespace::find(name("NsLinkOtherParent"));
   Namespace* child = Namespace::find(name("NsLinkChild"));
   Namespace* empty = Namespace::find(name("NsLinkEmpty"));
   parent->addCommand(name("inherited"), &baseVersion, "", 0, 0);
   otherParent->addCommand(name("elsewhere"), &baseVersion, "", 0, 0);
   child->addCommand(name("own"), &versionA, "", 0, 0);
   // These lookups fail on purpose: they come before any link, so that the links made next have
   // earlier results to overcome.
   EXPECT_EQ(nullptr, child->lookup(name("inherited")));
   EXPECT_EQ(nullptr, empty->lookup(name("inherited")));

   ASSERT_TRUE(child->setParent(parent));
   // empty has no entries of its own, so what it finds comes from child and, one step further,
   // from parent.
   ASSERT_TRUE(empty->setParent(child));
   EXPECT_EQ(parent, foundIn(child, "inherited"));
   EXPECT_EQ(parent, foundIn(empty, "inherited"));
   EXPECT_EQ(child, foundIn(empty, "own"));

   // Each link is undone by naming the current parent. empty has to be freed from child before it
   // can be placed under otherParent, as a namespace with a parent refuses a different one.
   ASSERT_TRUE(empty->unlinkParent(child));
   ASSERT_TRUE(child->unlinkParent(parent));
   EXPECT_EQ(nullptr, child->lookup(name("inherited")));
   EXPECT_EQ(nullptr, empty->lookup(name("own")));
   ASSERT_TRUE(empty->setParent(otherParent));
   // own belonged to child, so finding it here would mean that empty still used the table of its
   // former parent.
   EXPECT_EQ(nullptr, empty->lookup(name("own")));
   EXPECT_EQ(otherParent, foundIn(empty, "elsewhere"));
   ASSERT_TRUE(empty->unlinkParent(otherParent));
}

// A link that would close a loop is refused: every walk up the chain ends.
TEST(NamespaceLookup, ALinkUnderOneOfItsOwnChildrenIsRefused)
{
   Namespace* top = Namespace::find(name("NsLoopTop"));
   Namespace* middle = Namespace::find(name("NsLoopMiddle"));
   Namespace* bottom = Namespace::find(name("NsLoopBottom"));
   ASSERT_TRUE(middle->setParent(top));
   ASSERT_TRUE(bottom->setParent(middle));
   ConsoleCapture capture;
   // The chain runs bottom, middle, top. Placing top under bottom would close it into a ring, and
   // placing top under itself is the shortest such ring; both are refused, each with its own
   // error.
   EXPECT_FALSE(top->setParent(bottom));
   EXPECT_FALSE(top->setParent(top));
   EXPECT_EQ(nullptr, top->mParent);
   ASSERT_EQ(2u, capture.errors().size());
   EXPECT_EQ("Error: cannot link namespace NsLoopTop under NsLoopBottom: it is already one of "
             "its parents.",
             capture.errors()[0]);
   // A name that exists nowhere makes the lookup go through all three namespaces and come to an
   // end.
   EXPECT_EQ(nullptr, foundIn(bottom, "nothingHere"));
   ASSERT_TRUE(bottom->unlinkParent(middle));
   ASSERT_TRUE(middle->unlinkParent(top));
}
