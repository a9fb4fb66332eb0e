// Registration by static records, class representations and their fields,
// network class ids, and the field range validators.
#include "../core/consoleCapture.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simDataBlock.h"
#include "console/typeValidators.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// --- functions registered by static records --------------------------------------------

ConsoleFunction(testJoinArgs, const char*, 2, 3, "(a, [b]) joins its arguments")
{
   // The result must outlive this call, so it is written to a console return buffer and not to a
   // local array. argv[0] is the function's own name, and argv[2] may be read only when argc is
   // above 2.
   char* buffer = Con::getReturnBuffer(256);
   std::snprintf(buffer, 256, "%s|%s", argv[1], argc > 2 ? argv[2] : "-");
   return buffer;
}

// The two numbers are the least and the greatest argument count, the name included. A greatest
// count of 0 means no upper limit.
ConsoleFunction(testCountArgs, S32, 1, 0, "(...) counts its arguments")
{
   return argc;
}

// The function returns a number, and the caller by name receives it as text: "3" comes back as
// "1.5".
ConsoleFunction(testHalf, F32, 2, 2, "(x)")
{
   return F32(std::atof(argv[1])) / 2.0f;
}

TEST(ConsoleRegistration, AStaticRecordIsCalledByNameWithItsArguments)
{
   const char* argv[] = {"testJoinArgs", "a", "b"};
   EXPECT_STREQ("a|b", Con::executeGlobal(3, argv));
   // The array still holds "b", but a count of 2 hides it, so the function sees its optional
   // argument as absent and writes "-".
   EXPECT_STREQ("a|-", Con::executeGlobal(2, argv));
   const char* half[] = {"testHalf", "3"};
   EXPECT_STREQ("1.5", Con::executeGlobal(2, half));
   EXPECT_TRUE(Con::isFunction("testjoinargs")); // names ignore letter case
}

TEST(ConsoleRegistration, AWrongArgumentCountPrintsTheUsageAndCallsNothing)
{
   ConsoleCapture capture;
   const char* argv[] = {"testJoinArgs", "a", "b", "c"};
   // Four entries exceed the maximum of 3, and the single entry below falls short of the minimum
   // of 2. Had the function run, its result would contain a "|"; the empty text shows that it did
   // not.
   EXPECT_STREQ("", Con::executeGlobal(4, argv));
   EXPECT_STREQ("", Con::executeGlobal(1, argv));
   const std::string wrong = "::testJoinArgs - wrong number of arguments.";
   const std::string usage = "usage: (a, [b]) joins its arguments";
   std::vector<std::string> expected = {wrong, usage, wrong, usage};
   EXPECT_EQ(expected, capture.warnings());
}

TEST(ConsoleRegistration, MaximumZeroAcceptsAnyNumberOfArguments)
{
   // The first of the 40 entries is replaced by the function's name, which is counted too, so the
   // function reports 40 and not 39.
   std::vector<const char*> argv(40, "x");
   argv[0] = "testCountArgs";
   EXPECT_STREQ("40", Con::executeGlobal(40, argv.data()));
}

TEST(ConsoleRegistration, AnUnknownFunctionIsAWarning)
{
   ConsoleCapture capture;
   const char* argv[] = {"noSuchFunctionAnywhere"};
   // An unknown name gives an empty result and one warning, not an error.
   EXPECT_STREQ("", Con::executeGlobal(1, argv));
   EXPECT_EQ(std::vector<std::string>{"noSuchFunctionAnywhere: Unknown command."}, capture.warnings());
}

// --- classes -----------------------------------------------------------------------------

namespace
{
// Each entry pairs the stored number with its text, so a field set to "fast" holds 2 and reads
// back as "fast".
const EnumTable::Enums kModeEnums[] = {{0, "off"}, {1, "slow"}, {2, "fast"}};
// The leading count must match the number of entries in the array.
const EnumTable kModeTable = {3, kModeEnums};
// Both bounds belong to the range. The validators live at namespace scope because registerFields
// hands out their addresses, which must stay valid after it returns.
FRangeValidator gUnitRange(0.0f, 1.0f);
// The given number is first divided by 1000, and the result is held to 0 through 10.
IRangeValidatorScaled gScaledRange(1000, 0, 10);
} // namespace

// Carries one field of each kind the tests need: grouped, array, enum, range checked, deprecated,
// and one that a child class removes.
class TestFieldObject : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(TestFieldObject);
   static void registerFields()
   {
      // The parent registers first, so its fields lead the list. The field order test spells out
      // the sequence of calls below, so moving one means changing that test.
      Parent::registerFields();
      // The group's markers become entries in the field list, named with the blank turned into an
      // underscore: Object_Transforms_begingroup.
      addGroup("Object Transforms", "where it is");
      addField("count", TypeS32, Offset(count, TestFieldObject));
      // The 3 is the element count; reads and writes of this field need an index from 0 to 2.
      addField("weights", TypeF32, Offset(weights, TestFieldObject), 3);
      endGroup("Object Transforms");
      // The element count has to be written out here because the enum table comes after it.
      addField("mode", TypeEnum, Offset(mode, TestFieldObject), 1, &kModeTable);
      addFieldWithValidator("fraction", TypeF32, Offset(unit, TestFieldObject), &gUnitRange);
      addFieldWithValidator("scaled", TypeS32, Offset(scaled, TestFieldObject), &gScaledRange);
      // A deprecated field has a name but no member behind it, and reads as empty text.
      addDeprecatedField("oldThing");
      // Shares the storage of "count". It is there for the child class to remove.
      addField("hiddenLater", TypeS32, Offset(count, TestFieldObject));
   }
   S32 count = 0;
   F32 weights[3] = {0, 0, 0};
   S32 mode = 0;
   F32 unit = 0;
   S32 scaled = 0;
};
IMPLEMENT_CONOBJECT(TestFieldObject);

class TestFieldChild : public TestFieldObject
{
public:
   typedef TestFieldObject Parent;
   DECLARE_CONOBJECT(TestFieldChild);
   static void registerFields()
   {
      Parent::registerFields();
      // This has to follow the parent's registration, which puts the field in the list. The odd
      // spelling checks that removal ignores letter case. The parent's own list keeps the field.
      removeField("HIDDENLATER");
      addField("extra", TypeString, Offset(extra, TestFieldChild));
   }
   StringTableEntry extra = nullptr;
};
IMPLEMENT_CONOBJECT(TestFieldChild);

// Derives straight from ConsoleObject and registers nothing of its own, which gives the tests a
// class with an empty field list.
class TestEmptyObject : public ConsoleObject
{
public:
   typedef ConsoleObject Parent;
   DECLARE_CONOBJECT(TestEmptyObject);
};
IMPLEMENT_CONOBJECT(TestEmptyObject);

// Three datablock classes registered out of alphabetical order.
#define TEST_DATABLOCK(name)                                                                       \
   class name : public SimDataBlock                                                                 \
   {                                                                                                \
   public:                                                                                          \
      typedef SimDataBlock Parent;                                                                  \
      DECLARE_CONOBJECT(name);                                                                      \
   };                                                                                               \
   IMPLEMENT_CO_DATABLOCK_V1(name)
// Neither this order nor its reverse is alphabetical, so ids handed out in registration order
// would fail the comparison of the three classes.
TEST_DATABLOCK(TestZuluData);
TEST_DATABLOCK(TestAlphaData);
TEST_DATABLOCK(TestMikeData);

namespace
{
// Returns the names in list order, group markers included.
std::vector<std::string> fieldNames(const AbstractClassRep* rep)
{
   std::vector<std::string> names;
   for (const FieldDescriptor& field : rep->mFieldList)
      names.push_back(field.pFieldname);
   return names;
}

// Field access takes interned names, so the plain text is interned first. The index stays null for
// a field that is not an array.
std::string field(SimObject* object, const char* name, const char* index = nullptr)
{
   return object->getDataField(StringTable::insert(name), index);
}

// The value comes before the index here so that the index can be left out; setDataField takes them
// the other way round.
void setField(SimObject* object, const char* name, const char* value, const char* index = nullptr)
{
   object->setDataField(StringTable::insert(name), index, value);
}
} // namespace

TEST(ClassRep, CreateByNameIsCaseSensitive)
{
   ConsoleObject* made = AbstractClassRep::createByName("TestFieldObject");
   // The cast gives null both for a failed creation and for an object of another class, so one
   // check covers both. The caller owns the object and deletes it.
   ASSERT_NE(nullptr, dynamic_cast<TestFieldObject*>(made));
   EXPECT_STREQ("TestFieldObject", made->getClassName());
   delete made;
   EXPECT_EQ(nullptr, AbstractClassRep::createByName("testfieldobject"));
   EXPECT_EQ(nullptr, AbstractClassRep::createByName(nullptr));
}

// Every registered class is found by its exact name; a prefix, a longer name
// or another case finds nothing (unless it is another class's name).
TEST(ClassRep, EveryClassIsFoundByItsExactNameOnly)
{
   // All names are gathered before any miss is tried, because an altered name may itself be a
   // class and must then be skipped.
   std::set<std::string> names;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
   {
      names.insert(rep->getClassName());
      // Comparing the pointers also shows that no two classes in the list share a name.
      EXPECT_EQ(rep, AbstractClassRep::findClassRep(rep->getClassName())) << rep->getClassName();
   }
   // Guards against a nearly empty class list, with which the loops would pass while checking
   // almost nothing.
   ASSERT_GT(names.size(), 10u);
   for (const std::string& name : names)
   {
      std::string upper = name;
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      for (const std::string& other : {name + "x", name.substr(0, name.size() - 1), upper})
         if (!names.count(other))
            EXPECT_EQ(nullptr, AbstractClassRep::findClassRep(other.c_str())) << other;
   }
   EXPECT_EQ(nullptr, AbstractClassRep::findClassRep(""));
}

TEST(ClassRep, FieldsComeInRegistrationOrderAfterTheParentsWithGroupMarkers)
{
   // The inherited part has four entries, 0 to 3, and the markers count as entries like the
   // fields.
   std::vector<std::string> base = {"SimBase_begingroup", "canSaveDynamicFields", "internalName",
                                    "SimBase_endgroup"};
   std::vector<std::string> own = {"Object_Transforms_begingroup", "count", "weights",
                                   "Object_Transforms_endgroup", "mode", "fraction", "scaled",
                                   "oldThing", "hiddenLater"};
   std::vector<std::string> expected = base;
   expected.insert(expected.end(), own.begin(), own.end());
   EXPECT_EQ(expected, fieldNames(TestFieldObject::getStaticClassRep()));

   expected.pop_back(); // removed case-insensitively by the child
   expected.push_back("extra");
   EXPECT_EQ(expected, fieldNames(TestFieldChild::getStaticClassRep()));
   EXPECT_TRUE(TestEmptyObject::getStaticClassRep()->mFieldList.empty());

   // Entry 4 is the first after the four inherited ones: the marker opening the group. It keeps
   // the group name with its blank, while its field name carries the underscore. Its element count
   // of 0 sets it apart from real fields.
   const FieldDescriptor& marker = TestFieldObject::getStaticClassRep()->mFieldList[4];
   EXPECT_STREQ("Object Transforms", marker.pGroupname);
   EXPECT_STREQ("where it is", marker.pFieldDocs);
   EXPECT_EQ(FieldDescriptor::StartGroupFieldType, marker.type);
   EXPECT_EQ(0, marker.elementCount);
}

TEST(ClassRep, NamespacesLinkUnderTheParentClass)
{
   Namespace* child = TestFieldChild::getStaticClassRep()->getNameSpace();
   ASSERT_NE(nullptr, child);
   // The namespaces follow the class hierarchy, which lets a method registered on a base class be
   // found from a derived one.
   EXPECT_EQ(TestFieldObject::getStaticClassRep()->getNameSpace(), child->mParent);
   EXPECT_EQ(SimObject::getStaticClassRep()->getNameSpace(), child->mParent->mParent);
   EXPECT_EQ(TestFieldChild::getStaticClassRep(), child->mClassRep);
}

TEST(ClassRep, TypedFieldsAreSetAndReadBackAsText)
{
   // The object is never registered; typed fields can be set and read without that. Using the
   // child class covers inherited fields as well.
   TestFieldChild object;
   setField(&object, "COUNT", "42"); // field names ignore letter case
   setField(&object, "weights", "1.5", "2");
   setField(&object, "weights", "9", "3"); // outside the array: no change
   setField(&object, "mode", "FAST");
   // An interned text keeps the spelling it was first interned with: a word
   // no other test sets.
   setField(&object, "extra", "helloTypedFields");
   EXPECT_EQ(42, object.count);
   EXPECT_EQ("42", field(&object, "count"));
   EXPECT_EQ("1.5", field(&object, "weights", "2"));
   EXPECT_EQ("", field(&object, "weights")); // an array needs an index
   EXPECT_EQ("", field(&object, "weights", "3"));
   EXPECT_EQ("fast", field(&object, "mode"));
   EXPECT_EQ("helloTypedFields", field(&object, "extra"));
   EXPECT_EQ("", field(&object, "oldThing"));
   // The return value tells whether the field was set. An unknown name and an empty value are both
   // refused.
   EXPECT_TRUE(object.setStaticField("count", "7"));
   EXPECT_EQ(7, object.count);
   EXPECT_FALSE(object.setStaticField("nope", "7"));
   EXPECT_FALSE(object.setStaticField("count", ""));
}

TEST(ClassRep, NetworkClassIdsFollowTheSortedClassNames)
{
   std::vector<std::string> names;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      if (rep->mClassType == NetClassTypeDataBlock && (rep->mClassGroupMask & 1))
         names.push_back(rep->getClassName());
   std::sort(names.begin(), names.end());
   ASSERT_EQ(names.size(), AbstractClassRep::getNetClassCount(0, NetClassTypeDataBlock));
   // The id of a class is its position in the sorted names. Two programs with the same set of
   // classes therefore agree on the ids, whatever order they registered them in.
   for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(S32(i), AbstractClassRep::findClassRep(names[i].c_str())->getClassId(0)) << names[i];
   EXPECT_LT(TestAlphaData::getStaticClassRep()->getClassId(0),
             TestMikeData::getStaticClassRep()->getClassId(0));
   EXPECT_LT(TestMikeData::getStaticClassRep()->getClassId(0),
             TestZuluData::getStaticClassRep()->getClassId(0));

   // The id bit size: log2 of the smallest power of two >= count + 1.
   U32 bits = 0;
   // Worked through: 3 classes need a power of two of at least 4, which is 2 bits; 4 classes need
   // at least 5, so 8, which is 3 bits.
   while ((1u << bits) < names.size() + 1)
      ++bits;
   EXPECT_EQ(bits, AbstractClassRep::getNetClassBitSize(0, NetClassTypeDataBlock));
   // A class that is not a network class has the id -1, and group 1 holds no datablock classes.
   EXPECT_EQ(-1, TestFieldObject::getStaticClassRep()->getClassId(0));
   EXPECT_EQ(0u, AbstractClassRep::getNetClassCount(1, NetClassTypeDataBlock));

   // The id is looked up within one group and one class type. The new object belongs to the
   // caller.
   ConsoleObject* made = AbstractClassRep::createByClassId(
      0, NetClassTypeDataBlock, U32(TestMikeData::getStaticClassRep()->getClassId(0)));
   EXPECT_NE(nullptr, dynamic_cast<TestMikeData*>(made));
   delete made;
   // An id past the last class gives null and creates nothing.
   EXPECT_EQ(nullptr, AbstractClassRep::createByClassId(0, NetClassTypeDataBlock, 1000));
}

// --- validators ----------------------------------------------------------------------------

TEST(TypeValidators, OutOfRangeValuesWarnAndClamp)
{
   // An object neither registered nor named appears in the warnings as "unnamed(0)".
   TestFieldObject object;
   ConsoleCapture capture;
   setField(&object, "fraction", "1.5");
   EXPECT_EQ(1.0f, object.unit);
   // The two bounds themselves are accepted: the expected list below has no warning for them.
   setField(&object, "fraction", "0");
   setField(&object, "fraction", "1");
   // 2500 / 1000 is 2 in whole numbers, which lies in the range and gives no warning. The member
   // keeps the scaled value, not the given one.
   setField(&object, "scaled", "2500");
   EXPECT_EQ(2, object.scaled);
   // 20000 scales to 20, above the limit of 10, so it warns and stores 10. The limits in the
   // message are those of the scaled value.
   setField(&object, "scaled", "20000");
   EXPECT_EQ(10, object.scaled);
   std::vector<std::string> expected = {
      "TestFieldObject - unnamed(0) - invalid value for fraction: Must be between 0 and 1",
      "TestFieldObject - unnamed(0) - invalid value for scaled: Scaled value must be between 0 and 10"};
   EXPECT_EQ(expected, capture.warnings());
}
