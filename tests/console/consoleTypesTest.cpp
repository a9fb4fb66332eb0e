// The standard console types: parse and format through Con::setData /
// Con::getData, as fields and bound variables use them.
#include "console/consoleTypes.h"
#include "../core/consoleCapture.h"
#include "console/consoleInternal.h"
#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Parses argv into storage and returns the formatted text.
template <class T>
std::string roundTrip(S32 type, T& storage, std::vector<const char*> argv,
                      const EnumTable* table = nullptr, U32 flag = 0)
{
   // The storage is taken by reference, so a caller can check the stored value as well as the
   // returned text. Returning a std::string copies the formatted text, so a later conversion
   // cannot change a result already obtained.
   Con::setData(type, &storage, 0, S32(argv.size()), argv.data(), table, flag);
   return Con::getData(type, &storage, 0, table, flag);
}

// Each row pairs a stored value with its label. The count of 3 in the table below must match the
// rows here.
const EnumTable::Enums kLevelEnums[] = {{0, "normal"}, {1, "warning"}, {2, "error"}};
const EnumTable kLevelTable = {3, kLevelEnums};
} // namespace

TEST(ConsoleTypes, NumbersAndBooleans)
{
   struct Case
   {
      S32 type;
      const char* text;
      const char* formatted;
   };
   // 300 does not fit in eight bits and keeps 300 - 256 = 44, and -1 reads back as 255 because the
   // byte is formatted unsigned. An integer stops at the first character that is no digit, while a
   // float with trailing letters becomes 0. A boolean is true for the word in any case or for a
   // nonzero number, so 0.5 counts as true but "yes" does not.
   const Case cases[] = {
      {TypeS8, "300", "44"},   {TypeS8, "-1", "255"},     {TypeS32, "-17x", "-17"},
      {TypeF32, "2.5", "2.5"}, {TypeF32, "12abc", "0"},   {TypeF32, " -1.5e3", "-1500"},
      {TypeBool, "TRUE", "1"}, {TypeBool, "2", "1"},      {TypeBool, "0.5", "1"},
      {TypeBool, "yes", "0"},  {TypeBool, "0", "0"},
   };
   for (const Case& c : cases)
   {
      // Eight zeroed bytes are enough for each type in the table, and a fresh buffer per row keeps
      // a row from passing on the value left by the one before.
      U8 storage[8] = {};
      EXPECT_EQ(c.formatted, roundTrip(c.type, storage, {c.text}))
         << ConsoleBaseType::getType(c.type)->getTypeName() << " " << c.text;
   }
}

TEST(ConsoleTypes, WrongArgumentCountsPrintTheTypesErrorAndKeepTheValue)
{
   // The capture has to exist before the first conversion, or that conversion's message would be
   // missing from the list compared at the end.
   ConsoleCapture capture;
   S32 value = 5;
   EXPECT_EQ("5", roundTrip(TypeS32, value, {"1", "2"}));
   U8 byte = 7;
   EXPECT_EQ("7", roundTrip(TypeS8, byte, {"1", "2"}));
   // A null entry formats as empty text, so the empty result below means the refused set left the
   // pointer alone.
   StringTableEntry text = nullptr;
   EXPECT_EQ("", roundTrip(TypeString, text, {"a", "b"}));
   std::vector<std::string> expected = {"(TypeS32) Cannot set multiple args to a single S32.",
                                        "(TypeU8) Cannot set multiple args to a single S32.",
                                        "(TypeString) Cannot set multiple args to a single string."};
   // Comparing whole lists also checks the order and that each refused set printed exactly one
   // line.
   EXPECT_EQ(expected, capture.at(Con::Normal));
}

TEST(ConsoleTypes, StringsInternWithOrWithoutCase)
{
   StringTableEntry text = nullptr;
   EXPECT_EQ("Quokka", roundTrip(TypeString, text, {"Quokka"}));
   // This compares pointers, not characters: the upper-case spelling must find the very entry that
   // was stored for "Quokka".
   EXPECT_EQ(StringTable::insert("QUOKKA"), text);
   StringTableEntry exact = nullptr;
   roundTrip(TypeCaseString, exact, {"hELLO"});
   // The check is on the characters, because here the spelling itself has to survive.
   EXPECT_STREQ("hELLO", exact);
}

TEST(ConsoleTypes, EnumsAndFlags)
{
   // Starting at 2 makes both later results, 1 and then 0, visible as real writes.
   S32 level = 2;
   EXPECT_EQ("warning", roundTrip(TypeEnum, level, {"WARNING"}, &kLevelTable));
   EXPECT_EQ(1, level);
   // A label that is not in the table stores 0, which reads back as "normal", instead of keeping
   // the earlier 1.
   EXPECT_EQ("normal", roundTrip(TypeEnum, level, {"verbose"}, &kLevelTable));
   EXPECT_EQ(0, level);
   // No row has the value 9, so there is no label to print and the text is empty.
   level = 9;
   EXPECT_STREQ("", Con::getData(TypeEnum, &level, 0, &kLevelTable));

   // Bit 0x10 lies outside the flag 0x4 and must survive both writes: 0x10 | 0x4 is 0x14, and
   // clearing 0x4 gives 0x10 again.
   S32 bits = 0x10;
   EXPECT_EQ("true", roundTrip(TypeFlag, bits, {"true"}, nullptr, 0x4));
   EXPECT_EQ(0x14, bits);
   EXPECT_EQ("false", roundTrip(TypeFlag, bits, {"0"}, nullptr, 0x4));
   EXPECT_EQ(0x10, bits);
   // A wrong count prints the type's error and sets the bits regardless.
   for (std::vector<const char*> argv : {std::vector<const char*>{}, {"false", "false"}})
   {
      ConsoleCapture capture;
      // The flag starts cleared in each pass, so finding it set proves that the call wrote it,
      // even for two texts that both say "false".
      bits = 0x10;
      EXPECT_EQ("true", roundTrip(TypeFlag, bits, argv, nullptr, 0x4)) << argv.size();
      EXPECT_EQ(0x14, bits) << argv.size();
      EXPECT_EQ(std::vector<std::string>{"flag must be true or false"}, capture.at(Con::Normal));
   }
}

TEST(ConsoleTypes, ColoursTakeOneThreeOrFourTexts)
{
   ConsoleCapture capture;
   struct Case
   {
      std::vector<const char*> argv;
      const char* formatted;
   };
   // The rows run in order on one colour. A single text is split at its blanks, and a missing
   // alpha becomes 255. 266 wraps to 266 - 256 = 10. The last row follows 1 2 3 4, so its zeros
   // show that missing green and blue are reset, not kept.
   const Case cases[] = {
      {{"10 20 30"}, "10 20 30 255"},
      {{"10", "20", "30"}, "10 20 30 255"},
      {{"266 20 30 40"}, "10 20 30 40"},
      {{"1", "2", "3", "4"}, "1 2 3 4"},
      {{"5", "6"}, "1 2 3 4"}, // refused: the last value stays
      {{"7"}, "7 0 0 255"},
   };
   // Declared outside the loop on purpose: the refused two-text row is expected to show the colour
   // of the row before it.
   ColorI color;
   for (const Case& c : cases)
      EXPECT_EQ(c.formatted, roundTrip(TypeColorI, color, c.argv)) << c.argv.size();
   // One message for the whole table, since the two-text row is the one that gets refused.
   EXPECT_EQ(std::vector<std::string>{"Color must be set as { r, g, b [,a] }"},
             capture.at(Con::Normal));

   ColorF colorF;
   // Float colours use 1 as the missing alpha where the integer ones use 255.
   EXPECT_EQ("0.5 0.25 1 1", roundTrip(TypeColorF, colorF, {"0.5 0.25 1"}));
   EXPECT_EQ("0.1 0.2 0.3 0.4", roundTrip(TypeColorF, colorF, {"0.1", "0.2", "0.3", "0.4"}));
}

TEST(ConsoleTypes, ListsReadBlankSeparatedTextOrOneValuePerText)
{
   Vector<S32> ints;
   // The double blank before the 6 counts as one separator and adds no empty element.
   EXPECT_EQ("4 5 6", roundTrip(TypeS32Vector, ints, {"4 5  6"}));
   ASSERT_EQ(3u, ints.size());
   EXPECT_EQ(6, ints[2]);
   // A comma does not separate values: the number ends at it and the rest is dropped. The earlier
   // 4 5 6 is replaced, not extended.
   EXPECT_EQ("1", roundTrip(TypeS32Vector, ints, {"1,2"}));
   EXPECT_EQ("7 8", roundTrip(TypeS32Vector, ints, {"7", "8"}));

   Vector<F32> floats;
   EXPECT_EQ("0.5 2", roundTrip(TypeF32Vector, floats, {" 0.5 2"}));

   Vector<bool> bools;
   // Elements are normalised, so 3 is stored as true and prints as 1.
   EXPECT_EQ("1 0 1", roundTrip(TypeBoolVector, bools, {"3 0 1"}));
   EXPECT_EQ("1 0", roundTrip(TypeBoolVector, bools, {"true", "no"}));

   ConsoleCapture capture;
   // The list held 7 8 before this call, so the empty result means that setting it from no texts
   // clears it as well as printing the message.
   EXPECT_EQ("", roundTrip(TypeS32Vector, ints, {}));
   EXPECT_EQ(std::vector<std::string>{"Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\""},
             capture.at(Con::Normal));
}

TEST(ConsoleTypes, ObjectReferencesFormatAsNameOrId)
{
   SimObject object;
   object.registerObject();
   SimObject* pointer = nullptr;
   // Kept in a named string because the argument list below holds a bare pointer into it.
   std::string id = std::to_string(object.getId());
   EXPECT_EQ(id, roundTrip(TypeSimObjectPtr, pointer, {id.c_str()}));
   EXPECT_EQ(&object, pointer);
   // The name type has no fallback to the id: an object without a name gives empty text.
   EXPECT_STREQ("", Con::getData(TypeSimObjectName, &pointer, 0));
   object.assignName("TypeRefObject");
   EXPECT_EQ("TypeRefObject", roundTrip(TypeSimObjectName, pointer, {"TypeRefObject"}));
   // The pointer still refers to the object here, so the null checked next was written by the
   // failed lookup.
   EXPECT_EQ("", roundTrip(TypeSimObjectPtr, pointer, {"NoSuchObjectName"}));
   EXPECT_EQ(nullptr, pointer);
   // The object is a local variable, so its registration is undone while it still exists.
   object.unregisterObject();
}

TEST(ConsoleTypes, FilenamesExpandAgainstTheExecutingScript)
{
   // The executing script's path is global state that path expansion reads, so it is saved here
   // and put back before the test ends.
   StringTableEntry saved = Con::evalState().currentFile;
   // With this script, "~" stands for the first directory, "game", and "." for the script's own
   // directory, "game/ui".
   Con::evalState().currentFile = StringTable::insert("game/ui/a.cs");
   StringTableEntry file = nullptr;
   EXPECT_EQ("game/x.png", roundTrip(TypeFilename, file, {"~/x.png"}));
   EXPECT_EQ("game/ui/x.png", roundTrip(TypeFilename, file, {"./x.png"}));

   ConsoleCapture capture;
   // A script path without a slash has no first directory to put in place of "~", so expansion
   // fails and the file keeps its previous value.
   Con::evalState().currentFile = StringTable::insert("noSlash.cs");
   EXPECT_EQ("game/ui/x.png", roundTrip(TypeFilename, file, {"~/y.png"}));
   Con::evalState().currentFile = saved;
   EXPECT_EQ(std::vector<std::string>{"Illegal CodeBlock path detected (no mod directory): noSlash.cs"},
             capture.errors());
   EXPECT_EQ(std::vector<std::string>{"(TypeFilename) illegal filename detected: ~/y.png"},
             capture.warnings());
}

TEST(ConsoleTypes, IdsFollowConstructionOrderAndTheTableFindsEachType)
{
   // Walks the linked list of types and looks each one up again by its id, so a type whose table
   // slot holds another type is reported by name.
   for (ConsoleBaseType* type = ConsoleBaseType::getListHead(); type; type = type->getListNext())
      EXPECT_EQ(type, ConsoleBaseType::getType(type->getTypeID())) << type->getTypeName();
   // Ids count from zero, so the count itself is the first id past the end and must give null.
   EXPECT_EQ(nullptr, ConsoleBaseType::getType(ConsoleBaseType::getTypeCount()));
   EXPECT_STREQ("TypeColorI", ConsoleBaseType::getType(TypeColorI)->getTypeName());
   EXPECT_STREQ("intList", ConsoleBaseType::getType(TypeS32Vector)->getTypeClassName());
}
