// SimObject: ids, names, fields by name, notifications, safe pointers and the
// object file format.
#include "../../allocatorTestSupport.h"
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Names and fields are looked up by interned entries, so tests turn their literals into entries
// here.
StringTableEntry name(const char* text)
{
   return StringTable::insert(text);
}

// Reads the raw bytes, so that the line ends can be compared too.
std::string fileText(const std::string& path)
{
   std::vector<U8> bytes = readFileBytes(path);
   return std::string(bytes.begin(), bytes.end());
}

// Writes the text byte for byte, which lets a test mix line ends in one file.
void writeText(const std::string& path, const std::string& text)
{
   writeFileBytes(path, std::vector<U8>(text.begin(), text.end()));
}

// Calls a method the way scripts do: (name, id slot, arguments ...).

class SaveObject : public SimObject
{
public:
   // registerFields below reaches the base class through this name.
   typedef SimObject Parent;
   DECLARE_CONOBJECT(SaveObject);
   // The base class's fields are registered first, which is why canSaveDynamicFields comes before
   // bitmap in the saved block.
   static void registerFields()
   {
      Parent::registerFields();
      // The type decides how the value is saved: as a file name it is written relative to the
      // file's directory, not as plain text.
      addField("bitmap", TypeFilename, Offset(bitmap, SaveObject));
      // The 2 is the element count. Each element is set by its index as text and saved on a line
      // of its own.
      addField("slots", TypeS32, Offset(slots, SaveObject), 2);
   }
   StringTableEntry bitmap = nullptr;
   S32 slots[2] = {0, 0};
};
} // namespace
// Pairs with DECLARE_CONOBJECT in the class and makes it known to the console under its name,
// which the saved block writes after "new".
IMPLEMENT_CONOBJECT(SaveObject);

TEST(SimObjectIds, RegistrationGivesDynamicIdsAndFilesTheName)
{
   // The smart pointer covers the time before registration, when a failed assertion would
   // otherwise leak the object.
   std::unique_ptr<SimObject> object(new SimObject);
   EXPECT_EQ(0u, object->getId());
   EXPECT_EQ(0xC0u, object->getFlags());
   EXPECT_EQ(nullptr, Sim::findObject("IdTestObject"));

   ASSERT_TRUE(object->registerObject("IdTestObject"));
   // Only a lower bound is checked, because tests that ran earlier in the process have already
   // used up ids.
   EXPECT_GE(object->getId(), 0x20003u);
   EXPECT_TRUE(object->isProperlyAdded());
   EXPECT_EQ(object.get(), Sim::findObject(object->getId()));
   EXPECT_EQ(object.get(), Sim::findObject(std::to_string(object->getId()).c_str()));
   // Names are found without regard to case.
   EXPECT_EQ(object.get(), Sim::findObject("idtestobject"));
   EXPECT_EQ(SimObject::getStaticClassRep()->getNameSpace(), object->getNamespace());

   // deleteObject frees the object itself, so the smart pointer must give it up first or it would
   // be freed twice.
   object.release()->deleteObject();
   EXPECT_EQ(nullptr, Sim::findObject("IdTestObject"));
}

TEST(SimObjectIds, RenameRefilesGloballyAndInTheGroup)
{
   SimGroup* group = new SimGroup;
   group->registerObject();
   SimObject* object = new SimObject;
   object->registerObject("OldName");
   // The object joins under its old name, so the rename has two dictionaries to correct: the
   // global one and the group's.
   group->addObject(object);
   object->assignName("NewName");
   EXPECT_EQ(nullptr, Sim::findObject("OldName"));
   EXPECT_EQ(object, Sim::findObject("NewName"));
   EXPECT_EQ(nullptr, group->findObject(name("OldName")));
   EXPECT_EQ(object, group->findObject(name("NewName")));
   // An empty name takes the object out of the lookup and leaves getName returning null, not an
   // empty string.
   callMethod(object, {"setName", ""});
   EXPECT_EQ(nullptr, Sim::findObject("NewName"));
   EXPECT_EQ(nullptr, object->getName());
   // The group owns the object and deletes it too.
   group->deleteObject();
}

TEST(SimObjectIds, SetIdRefilesARegisteredObject)
{
   SimObject object;
   object.registerObject();
   U32 old = object.getId();
   // The id index must drop the old number and take the new one, or the object would be found
   // under both.
   object.setId(0x30000);
   EXPECT_EQ(nullptr, Sim::findObject(old));
   EXPECT_EQ(&object, Sim::findObject(0x30000u));
   // The object lives on the stack, so it is only unregistered; deleteObject would try to free it.
   object.unregisterObject();
   EXPECT_EQ(nullptr, Sim::findObject(0x30000u));
}

TEST(SimObjectFields, DynamicFieldsAreCreatedReadAndRemoved)
{
   SimObject object;
   object.registerObject();
   object.setDataField(name("score"), nullptr, "10");
   // Names are interned without regard to case and keep their first
   // spelling, so the array's name is one no engine class uses ("Item").
   object.setDataField(name("loot"), "4", "sword");
   // The two are "score" and "loot4".
   EXPECT_EQ("2", callMethod(&object, {"getDynamicFieldCount"}));
   // An array index is joined to the field's name, so "loot" with "4" and plain "loot4" are one
   // and the same field.
   EXPECT_STREQ("sword", object.getDataField(name("loot4"), nullptr));
   EXPECT_STREQ("sword", object.getDataField(name("loot"), "4"));
   EXPECT_STREQ("10", object.getDataField(name("SCORE"), nullptr));
   // Writing an empty value removes a dynamic field, which brings the count from 2 down to 1.
   object.setDataField(name("score"), nullptr, "");
   EXPECT_EQ("1", callMethod(&object, {"getDynamicFieldCount"}));
   // Name and value come back as one text with a tab between them.
   EXPECT_EQ("loot4\tsword", callMethod(&object, {"getDynamicField", "0"}));

   ConsoleCapture capture;
   // With one field left, 0 is the only valid index. 1 is just past the end and -1 lies before the
   // start; each answers empty text and gives one warning.
   EXPECT_EQ("", callMethod(&object, {"getDynamicField", "1"}));
   EXPECT_EQ("", callMethod(&object, {"getDynamicField", "-1"}));
   EXPECT_EQ(2u, capture.warnings().size());
   EXPECT_EQ("Invalid dynamic field index passed to SimObject::getDynamicField!",
             capture.warnings()[0]);

   // With dynamic fields switched off the write is dropped without creating the field, so reading
   // it gives empty text.
   object.setModDynamicFields(false);
   object.setDataField(name("blocked"), nullptr, "x");
   EXPECT_STREQ("", object.getDataField(name("blocked"), nullptr));
   object.unregisterObject();
}

TEST(SimObjectFields, ScriptMethodsReadTheObject)
{
   SimObject object;
   object.registerObject("MethodsObject");
   EXPECT_EQ("MethodsObject", callMethod(&object, {"getName"}));
   EXPECT_EQ("SimObject", callMethod(&object, {"getClassName"}));
   EXPECT_EQ("1", callMethod(&object, {"isMemberOfClass", "simobject"}));
   EXPECT_EQ("0", callMethod(&object, {"isMemberOfClass", "SimSet"}));
   // Registering from C++ does not put the object in a group, and -1 is the answer for none.
   EXPECT_EQ("-1", callMethod(&object, {"getGroup"}));
   EXPECT_EQ("1", callMethod(&object, {"isMethod", "getName"}));
   EXPECT_EQ("0", callMethod(&object, {"isMethod", "noSuchMethod"}));
   // The value is set by field name and then read both by its own method and by field name, so the
   // two ways must reach the same member.
   callMethod(&object, {"setFieldValue", "internalName", "inner"});
   EXPECT_EQ("inner", callMethod(&object, {"getInternalName"}));
   EXPECT_EQ("inner", callMethod(&object, {"getFieldValue", "internalName"}));
   object.unregisterObject();
}

// Callers often name methods from one buffer they write again: each call
// finds what the buffer holds now.
TEST(SimObjectFields, AMethodNamedFromAReusedBufferIsTheOneItNamesNow)
{
   SimObject object;
   object.registerObject("ReusedBufferObject");
   // Every call passes this same address, so a method remembered by address alone would be called
   // again for the next name. The first name returns last to check the way back.
   char method[32];
   const struct
   {
      const char* name;
      bool isMethod;
      const char* result;
   } cases[] = {{"getName", true, "ReusedBufferObject"},
                {"getClassName", true, "SimObject"},
                {"noSuchMethodHere", false, ""},
                {"getName", true, "ReusedBufferObject"}};
   for (const auto& c : cases)
   {
      std::snprintf(method, sizeof(method), "%s", c.name);
      EXPECT_EQ(c.isMethod, object.isMethod(method)) << c.name;
      // The second entry is the slot for the object's id.
      const char* argv[] = {method, ""};
      // An unknown method gives empty text, not null.
      EXPECT_STREQ(c.result, Con::execute(&object, 2, argv)) << c.name;
   }
   object.unregisterObject();
}

// --- notifications --------------------------------------------------------------------------

TEST(SimObjectNotify, SafePointersClearWhenTheObjectIsDeleted)
{
   SimObject* object = new SimObject;
   object->registerObject();
   SimObjectPtr<SimObject> first = object;
   SimObjectPtr<SimObject> second = object;
   SimObjectPtr<SimObject> moved = object;
   // Letting go early must take this pointer off the object's list without losing the other two.
   moved = nullptr;
   object->deleteObject();
   EXPECT_TRUE(first.isNull());
   EXPECT_TRUE(second.isNull());
}

// Copies of a pointer to a derived class each follow the deletion.
TEST(SimObjectNotify, CopiedSafePointersOfADerivedClassClearToo)
{
   auto* set = new SimSet;
   set->registerObject();
   SimObjectPtr<SimSet> original = set;
   SimObjectPtr<SimSet> copy(original);
   // Starts out null, so the assignment has to begin following the object, not just copy its
   // address.
   SimObjectPtr<SimSet> assigned;
   assigned = copy;
   EXPECT_EQ(set, assigned.getObject());
   set->deleteObject();
   EXPECT_TRUE(original.isNull() && copy.isNull() && assigned.isNull());
}

// Pointers to one object let go in any order (first, middle, last made) or
// move to another object: the rest still clear when their object goes, and
// none is left pointing at it.
TEST(SimObjectNotify, PointersLetGoInAnyOrderAndTheRestStillClear)
{
   // Each list holds indexes into five pointers made in order: 0 is the first made, 2 the middle,
   // 4 the last. {4, 0, 2} lets go of both ends and then the middle of what was there; the last
   // list leaves none of the five.
   for (const std::vector<size_t>& letGo :
        std::vector<std::vector<size_t>>{{0}, {2}, {4}, {4, 0, 2}, {1, 3}, {0, 1, 2, 3, 4}})
   {
      SimObject* object = new SimObject;
      SimObject* other = new SimObject;
      object->registerObject();
      other->registerObject();
      std::vector<std::unique_ptr<SimObjectPtr<SimObject>>> pointers;
      for (int i = 0; i < 5; ++i)
         pointers.push_back(std::make_unique<SimObjectPtr<SimObject>>(object));
      SimObjectPtr<SimObject> moved = object;
      for (size_t i : letGo)
         pointers[i].reset();
      // The move must take the pointer off the first object's list. It then survives that object's
      // deletion and clears only with the second.
      moved = other;
      object->deleteObject();
      for (const auto& pointer : pointers)
         if (pointer)
            EXPECT_TRUE(pointer->isNull()) << "after letting go of " << letGo.size();
      EXPECT_EQ(other, moved.getObject());
      other->deleteObject();
      EXPECT_TRUE(moved.isNull());
   }
}

// A watcher is told while its own safe pointer still names the object (it
// compares them), and pointers made by the watcher then are cleared as well.
TEST(SimObjectNotify, WatchersSeeTheirPointersBeforeTheyClear)
{
   class Watcher : public SimObject
   {
   public:
      // Called during the deletion. It notes whether the watcher's own pointer still names the
      // object, then makes a new safe pointer to it, which must not be missed by the clearing that
      // follows.
      void onObjectDeleted(SimObject* object) override
      {
         sawItsPointer = watched.getObject() == object;
         late = object;
      }
      SimObjectPtr<SimObject> watched;
      SimObjectPtr<SimObject> late;
      bool sawItsPointer = false;
   };
   // The watcher is never registered itself; being told of a deletion does not depend on it.
   Watcher watcher;
   SimObject* object = new SimObject;
   object->registerObject();
   watcher.watched = object;
   watcher.deleteNotify(object);
   object->deleteObject();
   EXPECT_TRUE(watcher.sawItsPointer);
   EXPECT_TRUE(watcher.watched.isNull());
   EXPECT_TRUE(watcher.late.isNull());
}

TEST(SimObjectNotify, WatchersAreToldAndForgotten)
{
   class Watcher : public SimObject
   {
   public:
      // Keeps the address only to compare it later; the object is freed by then and must not be
      // used.
      void onObjectDeleted(SimObject* object) override { deleted.push_back(object); }
      std::vector<SimObject*> deleted;
   };
   Watcher watcher;
   SimObject* a = new SimObject;
   SimObject* b = new SimObject;
   // Watching starts before either object is registered and has to last through registration.
   watcher.deleteNotify(a);
   watcher.deleteNotify(b);
   // Withdraws one watch of two, so only the deletion of a may be reported.
   watcher.clearNotify(b);
   a->registerObject();
   b->registerObject();
   a->deleteObject();
   b->deleteObject();
   EXPECT_EQ(std::vector<SimObject*>{a}, watcher.deleted);
}

#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
namespace
{
// The hooks see every block of the whole process, so this flag limits the count to the two loops
// under test.
bool gCountingBlocks = false;
size_t gBlocksMade = 0;
size_t gBlocksFreed = 0;
void countMade(const volatile void*, size_t)
{
   // Adds 1 while counting and 0 otherwise. A hook runs inside the allocator, so it must not
   // allocate anything itself.
   gBlocksMade += gCountingBlocks;
}
void countFreed(const volatile void*)
{
   gBlocksFreed += gCountingBlocks;
}
} // namespace
#endif

// Watching more objects at once than ever before, then letting them go,
// leaves the heap with as many blocks as before: the notification entries
// come from a pool made full (a fuzzer counts kept blocks as a leak and runs
// the input again).
TEST(SimObjectNotify, WatchingMoreObjectsThanBeforeKeepsNoNewBlock)
{
#ifndef THAUM_TEST_SANITIZER_ALLOCATOR
   GTEST_SKIP() << "counts blocks through the address sanitizer's allocator hooks";
#else
   // Static, so that the hooks are installed once even if the test is repeated in one process.
   static const bool hooked = __sanitizer_install_malloc_and_free_hooks(countMade, countFreed);
   ASSERT_TRUE(hooked);
   SimObject watcher;
   std::vector<std::unique_ptr<SimObject>> watched;
   // The objects and the vector's storage are made before counting starts, so their blocks do not
   // enter the result.
   for (int i = 0; i < 2000; ++i)
      watched.push_back(std::make_unique<SimObject>());
   // The first watch of the process makes the pool of entries (whole).
   watcher.deleteNotify(watched.front().get());
   watcher.clearNotify(watched.front().get());
   gBlocksMade = gBlocksFreed = 0;
   gCountingBlocks = true;
   for (auto& object : watched)
      watcher.deleteNotify(object.get());
   for (auto& object : watched)
      watcher.clearNotify(object.get());
   gCountingBlocks = false;
   // The two counts must match but need not be zero: a block made and freed again between the
   // flag's changes is no leak.
   EXPECT_EQ(gBlocksMade, gBlocksFreed);
#endif
}

// --- saving --------------------------------------------------------------------------------------

TEST(SimObjectSave, ANewFileHoldsTheMarkersAndTheBlock)
{
   // These are destroyed in reverse order, so the working directory's guard goes before the
   // directory it was made from.
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   SaveObject object;
   object.registerObject("Saved");
   std::string docRoot = "ui/";
   std::filesystem::create_directories(docRoot);
   std::string bitmap = docRoot + "x.png";
   object.setDataField(name("bitmap"), nullptr, bitmap.c_str());
   // Only the second element is set. The saved block lists the first as well, with its initial 0.
   object.setDataField(name("slots"), "1", "5");
   // The quotes and the line break must come out escaped, or the saved script could not be read
   // back as one string.
   object.setDataField(name("note"), nullptr, "say \"hi\"\n");
   ASSERT_TRUE(object.save((docRoot + "a.gui").c_str()));
   // Lines end in \r\n whatever the platform. The file is ui/a.gui, so ui/x.png is written as
   // ./x.png. The class's fields are indented by three spaces and the dynamic one by six.
   std::string expected = "//--- OBJECT WRITE BEGIN ---\r\n"
                          "new SaveObject(Saved) {\r\n"
                          "   canSaveDynamicFields = \"1\";\r\n"
                          "   bitmap = \"./x.png\";\r\n"
                          "   slots[0] = \"0\";\r\n"
                          "   slots[1] = \"5\";\r\n"
                          "      note = \"say \\\"hi\\\"\\n\";\r\n"
                          "};\r\n"
                          "//--- OBJECT WRITE END ---\r\n";
   EXPECT_EQ(expected, fileText(docRoot + "a.gui"));
   // Saving must not leave a value behind in this variable.
   EXPECT_STREQ("", Con::getVariable("$DocRoot"));
   object.unregisterObject();
}

TEST(SimObjectSave, AnExistingFileKeepsTheLinesAroundTheBlock)
{
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   std::string path = "ui/keep.cs";
   std::filesystem::create_directories("ui");
   // The line ends are mixed on purpose: the opening marker has \r\n and the other lines \n.
   writeText(path, "// head\n//--- OBJECT WRITE BEGIN ---\r\nold block\n"
                   "//--- OBJECT WRITE END ---\ntail();\n");
   // Never registered and without a name: saving needs neither, and the parentheses stay empty.
   SimObject object;
   // Keeps the dynamic field "skipped" out of the file, and is itself saved as
   // canSaveDynamicFields = "0".
   object.mCanSaveFieldDictionary = false;
   object.setDataField(name("skipped"), nullptr, "x");
   ASSERT_TRUE(object.save(path.c_str()));
   // Only the text between the markers is replaced. The lines around it stay, but all of them now
   // end in \r\n.
   std::string expected = "// head\r\n//--- OBJECT WRITE BEGIN ---\r\n"
                          "new SimObject() {\r\n"
                          "   canSaveDynamicFields = \"0\";\r\n"
                          "};\r\n"
                          "//--- OBJECT WRITE END ---\r\ntail();\r\n";
   EXPECT_EQ(expected, fileText(path));
}

TEST(SimObjectSave, SetsWriteTheirMembersAndSelectionFilters)
{
   TempDir dir;
   WorkingDirectory cwd(dir.path());
   ResourceManagerScope resources;
   // The set is on the stack and its member on the heap, so the end of the test unregisters one
   // and deletes the other.
   SimSet set;
   SimObject* member = new SimObject;
   set.registerObject("TheSet");
   member->registerObject("Member");
   set.addObject(member);
   std::string path = "ui/set.cs";
   ASSERT_TRUE(set.save(path.c_str()));
   // A member's block is nested in the set's, one level of three spaces deeper, after an empty
   // line.
   std::string block = "new SimSet(TheSet) {\r\n"
                       "   canSaveDynamicFields = \"1\";\r\n"
                       "\r\n"
                       "   new SimObject(Member) {\r\n"
                       "      canSaveDynamicFields = \"1\";\r\n"
                       "   };\r\n"
                       "};\r\n";
   EXPECT_EQ("//--- OBJECT WRITE BEGIN ---\r\n" + block + "//--- OBJECT WRITE END ---\r\n",
             fileText(path));

   // Only the member is selected. The set's own block is therefore left out, and the member is
   // written at the top level without the extra indent.
   member->setSelected(true);
   // Saves over the file from the first call, whose block between the markers must be gone
   // entirely.
   ASSERT_TRUE(set.save(path.c_str(), true));
   EXPECT_EQ("//--- OBJECT WRITE BEGIN ---\r\n"
             "new SimObject(Member) {\r\n"
             "   canSaveDynamicFields = \"1\";\r\n"
             "};\r\n"
             "//--- OBJECT WRITE END ---\r\n",
             fileText(path));
   member->deleteObject();
   set.unregisterObject();
}

TEST(SimObjectSave, PathsOutsideTheWorkingDirectoryAreRefused)
{
   TempDir dir;
   // Working one level down gives "../escape.cs" a place inside the temporary directory, where the
   // test can look for it afterwards.
   std::filesystem::create_directories(dir.path() + "/inner");
   WorkingDirectory cwd(dir.path() + "/inner");
   ResourceManagerScope resources;
   SimObject object;
   // An absolute path, a step up, a path that goes one down and two up and so ends outside, a
   // backslash and a drive letter.
   for (const char* path :
        {"/tmp/escape.cs", "../escape.cs", "a/../../escape.cs", "a\\b.cs", "c:/x.cs"})
      EXPECT_FALSE(object.save(path)) << path;
   EXPECT_FALSE(std::filesystem::exists(dir.path() + "/escape.cs"));
   EXPECT_FALSE(object.save("bare.cs")) << "a name without a directory";
   EXPECT_TRUE(object.save("new-dir/y.cs")) << "the directories are made";
}
