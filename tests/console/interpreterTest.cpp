// The interpreter driven through the console: script text through
// Con::evaluate, script functions called by name, compiled callbacks of every
// kind, objects with fields and methods, and the limits that turn faults into
// errors.
#include "../core/consoleCapture.h"
#include "scriptTestSupport.h"

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace ScriptTest;

namespace
{
void deleteNamed(const char* name)
{
   // A missing name is ignored, so tests can call this for cleanup even when the object is already
   // gone.
   if (SimObject* object = Sim::findObject(name)) object->deleteObject();
}

// --- compiled callbacks of the five kinds -------------------------------------------------

S32 argCount(SimObject*, S32 argc, const char**)
{
   // The count includes the function's own name in argv[0], so argCount(1, 2) returns 3.
   return argc;
}

// Called without arguments it returns the function's name, since argv[0] is then the last entry.
// The result points into the caller's argument list and is not a copy.
const char* lastArg(SimObject*, S32 argc, const char** argv)
{
   return argv[argc - 1];
}

F32 half(SimObject*, S32, const char** argv)
{
   // Reading argv[1] relies on the registration below, which demands exactly one script argument.
   return F32(std::atof(argv[1]) / 2);
}

bool isYes(SimObject*, S32, const char** argv)
{
   // The comparison is exact, including case, unlike the script operator $=.
   return std::string(argv[1]) == "yes";
}

// Runs script text from inside a script function (as eval does).
void runText(SimObject*, S32, const char** argv)
{
   Con::evaluate(argv[1]);
}

// The id of the object a method runs on, as the callback sees it.
S32 thisId(SimObject* object, S32, const char**)
{
   // Registered below both as a method and as a plain function. The second form shows which object
   // is current at the call, with -1 when there is none.
   return object ? S32(object->getId()) : -1;
}

class InterpreterTest : public testing::Test
{
protected:
   // The test framework runs this once before the first test of the suite, so the callbacks stay
   // registered for all of them.
   static void SetUpTestSuite()
   {
      // The last two numbers are the least and greatest argument counts, with the function's name
      // included: 2, 2 means one script argument, while 0, 0 sets no limit.
      Con::addCommand(nullptr, "argCount", argCount, "argCount(...)", 0, 0);
      Con::addCommand(nullptr, "lastArg", lastArg, "lastArg(...)", 0, 0);
      Con::addCommand(nullptr, "half", half, "half(x)", 2, 2);
      Con::addCommand(nullptr, "isYes", isYes, "isYes(text)", 2, 2);
      Con::addCommand(nullptr, "runText", runText, "runText(text)", 2, 2);
      // For a method the object takes the place after the name, so 2, 2 means that the script
      // passes no further arguments.
      Con::addCommand("SimObject", "thisId", thisId, "obj.thisId()", 2, 2);
      Con::addCommand(nullptr, "currentId", thisId, "currentId()", 1, 1);
   }
};
} // namespace

// --- arithmetic, strings and conversions --------------------------------------------------

struct ExpressionCase
{
   // The result is compared as text, so each row also covers the conversion of its value to a
   // string.
   const char* expression;
   const char* expected;
};

TEST_F(InterpreterTest, ExpressionTable)
{
   // Shift counts wrap at 32 bits, so 1 << 33 shifts by 1 and gives 2. The right shift works on
   // unsigned bits: -1 is 0xFFFFFFFF, and its top four bits give 15. A remainder by zero yields 0
   // instead of a fault, and ^ is exclusive or, so 5 ^ 1 is 4. Text used as a number counts up to
   // its first character that is no digit, so "12abc" + 1 is 13.
   const ExpressionCase cases[] = {
       {"7 % 3", "1"},
       {"1 << 33", "2"},
       {"-1 >> 28", "15"},
       {"10 / 4", "2.5"},
       {"7 % 0", "0"},
       {"-7 % 0", "0"},
       {"2 * 3 + 4", "10"},
       {"\"ab\" @ \"cd\"", "abcd"},
       {"\"a\" SPC \"b\" TAB \"c\"", "a b\tc"},
       {"\"Abc\" $= \"aBC\"", "1"},
       {"\"Abc\" !$= \"aBC\"", "0"},
       {"!0", "1"},
       {"~0", "-1"},
       {"3 > 2 && 2 > 3", "0"},
       {"3 > 2 || 2 > 3", "1"},
       {"1 ? \"yes\" : \"no\"", "yes"},
       {"\"12abc\" + 1", "13"},
       {"5 ^ 1", "4"},
   };
   for (const ExpressionCase& c : cases)
      EXPECT_EQ(c.expected, valueOf(c.expression)) << c.expression;
}

TEST_F(InterpreterTest, AFloatVariableHoldsASinglePrecisionValue)
{
   // Storing 0.1 in $f rounds it to single precision, while the literal in the subtraction keeps
   // double precision. The difference is about 1.49e-09 and would be 0 if the variable kept the
   // full value.
   eval("$f = 0.1; $d = $f - 0.1;");
   char expected[64];
   std::snprintf(expected, sizeof(expected), "%g", double(0.1f) - 0.1);
   EXPECT_STREQ(expected, Con::getVariable("$d"));
   EXPECT_STRNE("0", Con::getVariable("$d"));
}

TEST_F(InterpreterTest, ArrayVariablesJoinTheirIndexesIntoTheName)
{
   // Several indexes are joined with an underscore and a single one is appended as it stands,
   // which is why the engine can read the elements as $arr1_2 and $arrk.
   eval("$arr[1, 2] = \"x\"; $arr[\"k\"] = 7;");
   EXPECT_STREQ("x", Con::getVariable("$arr1_2"));
   EXPECT_STREQ("7", Con::getVariable("$arrk"));
}

// Elements named again and again in loops, more of them than the interpreter
// keeps names for, in every spelling: each keeps its own value (%a1 is not
// %a10 or %a100), and a global element is one variable whatever its case.
TEST_F(InterpreterTest, ArrayElementsAreFoundAgainWhateverTheSpellingOrTheCount)
{
   // The first loop stores, the second reads backwards under the other spelling and counts
   // matches, and the third looks for elements that were overwritten. The result ends with %a[%n],
   // one past the last element stored, which must be empty.
   eval("function arrayT(%n) { for (%i = 0; %i < %n; %i++) %a[%i] = %i * 3;"
        "  %c = 0; for (%i = %n - 1; %i >= 0; %i--) if (%A[%i] == %i * 3) %c++;"
        "  for (%i = 0; %i < %n; %i++) if (%a[%i] != %i * 3) return \"wrong\" SPC %i;"
        "  return %c SPC %a[%n]; }");
   // The trailing blank comes from SPC followed by that empty element.
   EXPECT_EQ("10000 ", valueOf("arrayT(10000)"));
   // The call before stored 15 in %a[5]. An empty text after the blank shows that its elements did
   // not survive into this call.
   EXPECT_EQ("5 ", valueOf("arrayT(5)")) << "a new call starts with new elements";
   // Index 7 is a prefix of 70, so the two elements must stay apart while the four spellings of
   // the name still meet in the same variables.
   eval("$Elem[7] = \"seven\"; $ELEM[70] = \"seventy\"; $elem[7] = $eLeM[7] @ \"!\";");
   EXPECT_STREQ("seven!", Con::getVariable("$elem7"));
   EXPECT_STREQ("seventy", Con::getVariable("$Elem70"));
}

// --- functions, loops and variables ---------------------------------------------------------

TEST_F(InterpreterTest, FunctionsLoopsAndRecursion)
{
   // These three cover values kept across nested calls, a numeric running total, and a string that
   // grows by one digit per pass.
   eval("function fibT(%n) { if (%n < 2) return %n; return fibT(%n - 1) + fibT(%n - 2); }"
        "function sumT(%n) { %s = 0; for (%i = 1; %i <= %n; %i++) %s += %i; return %s; }"
        "function wordsT(%n) { %t = \"\"; %i = 0; while (%i < %n) { %t = %t @ %i; %i++; }"
        "  return %t; }");
   EXPECT_EQ("610", valueOf("fibT(15)"));
   EXPECT_EQ("5050", valueOf("sumT(100)"));
   EXPECT_EQ("01234", valueOf("wordsT(5)"));
   // The engine's call by name runs the script function too.
   EXPECT_STREQ("55", Con::executef(2, "fibT", "10"));
}

// Many names in each scope (more than a plan's name tables start with), and
// functions declared one after another in one block and then in blocks of
// their own: every variable keeps its own value, whichever block or function
// the plan handed slots to before.
TEST_F(InterpreterTest, ManyNamesPerScopeKeepTheirOwnValuesAcrossPlans)
{
   // Builds one block with two functions and then top-level code. Each function adds its
   // parameters, as %p0 * 1000 + %p1, to its locals, where local i holds i * (f + 2). A slot
   // shared by two names would therefore change the sum. The globals hold 1 to names and are added
   // up in the same way.
   auto script = [](const std::string& prefix, int names)
   {
      std::string text;
      for (int f = 0; f < 2; f++)
      {
         std::string fn = prefix + "F" + std::to_string(f);
         text += "function " + fn + "(%p0, %p1) { %sum = %p0 * 1000 + %p1;";
         for (int i = 0; i < names; i++)
            text += " %" + prefix + "l" + std::to_string(i) + " = " + std::to_string(i * (f + 2)) +
                    ";";
         for (int i = 0; i < names; i++)
            text += " %sum += %" + prefix + "l" + std::to_string(i) + ";";
         text += " return %sum; }";
      }
      for (int i = 0; i < names; i++)
         text += "$" + prefix + "g" + std::to_string(i) + " = " + std::to_string(i + 1) + ";";
      text += "$" + prefix + "top = 0;";
      for (int i = 0; i < names; i++)
         text += "$" + prefix + "top += $" + prefix + "g" + std::to_string(i) + ";";
      return text;
   };
   const int names = 40;
   const int sumOfI = names * (names - 1) / 2; // 780
   // The second pass compiles a new block with fresh names, after the first block has already used
   // its slots.
   for (const char* prefix : {"manyA", "manyB"})
   {
      eval(script(prefix, names).c_str());
      // The globals add up to 40 * 41 / 2 = 820.
      EXPECT_STREQ(std::to_string(names * (names + 1) / 2).c_str(),
                   Con::getVariable((std::string("$") + prefix + "top").c_str()));
      // 3 * 1000 + 4 for the parameters plus 2 * 780 for the locals gives 4564.
      EXPECT_EQ(std::to_string(3004 + 2 * sumOfI), valueOf(std::string(prefix) + "F0(3, 4)"));
      // The second function multiplies by 3, so 5006 + 3 * 780 gives 7346.
      EXPECT_EQ(std::to_string(5006 + 3 * sumOfI), valueOf(std::string(prefix) + "F1(5, 6)"));
   }
}

TEST_F(InterpreterTest, LocalsBelongToTheirCallAndMissingParametersAreEmpty)
{
   // Both functions use %x. The inner one changes its own to "in!", and the outer one must still
   // read "out" afterwards. The parameter %y is not passed and joins as empty text between the
   // brackets.
   eval("function innerT(%x) { %x = %x @ \"!\"; return %x; }"
        "function outerT(%x, %y) { %z = innerT(\"in\"); return %x @ %z @ \"[\" @ %y @ \"]\"; }");
   EXPECT_EQ("outin![]", valueOf("outerT(\"out\")"));
}

TEST_F(InterpreterTest, AParameterNamedWithDollarSetsTheGlobal)
{
   // The first argument goes to the global $gpT and remains there after the call returns, while %b
   // is an ordinary local.
   eval("function globalParamT($gpT, %b) { return %b; }");
   EXPECT_EQ("2", valueOf("globalParamT(1, 2)"));
   EXPECT_STREQ("1", Con::getVariable("$gpT"));
}

TEST_F(InterpreterTest, UnnamedTextSharesTheVariablesOfTheRunningFunction)
{
   // The text runs through a compiled callback, yet its %a is the caller's: it doubles 5 to 10,
   // and the function returns the changed value.
   eval("function shareT() { %a = 5; runText(\"%a = %a * 2;\"); return %a; }");
   EXPECT_EQ("10", valueOf("shareT()"));
}

TEST_F(InterpreterTest, ACallPassesAtMostTwentyArguments)
{
   std::string args;
   // Builds "1, 2, ..., 25", five more than a call can pass on.
   for (int i = 1; i <= 25; i++)
      args += (i > 1 ? ", " : "") + std::to_string(i);
   // 21 is the function's name plus twenty arguments. The last one seen is 20, so the surplus is
   // dropped from the end and the call still runs.
   EXPECT_EQ("21", valueOf("argCount(" + args + ")"));
   EXPECT_EQ("20", valueOf("lastArg(" + args + ")"));
}

// --- compiled callbacks ------------------------------------------------------------------------

TEST_F(InterpreterTest, CompiledCallbackResultsOfEveryKind)
{
   // Each kind of result is used both as plain text and inside an expression: here the integer 3
   // is added to 1, and further down a float is subtracted from and a boolean picks a branch.
   EXPECT_EQ("4", valueOf("1 + argCount(1, 2)"));
   EXPECT_EQ("3", valueOf("argCount(1, 2)"));
   EXPECT_EQ("1.25", valueOf("half(2.5)"));
   EXPECT_EQ("2", valueOf("half(5) - 0.5"));
   EXPECT_EQ("1", valueOf("isYes(\"yes\")"));
   EXPECT_EQ("no", valueOf("isYes(\"x\") ? \"yes\" : \"no\""));
   // The first result must be kept while the second call runs, or the joined text would lose its
   // "a".
   EXPECT_EQ("ab", valueOf("lastArg(\"a\") @ lastArg(\"x\", \"b\")"));
}

TEST_F(InterpreterTest, CallFailuresWarnAndYieldTheEmptyText)
{
   ConsoleCapture capture;
   EXPECT_EQ("", valueOf("noSuchFunctionT(1)"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "Unable to find function noSuchFunctionT"));
   // Two arguments and the name make 3, above the registered maximum of 2, so the callback is not
   // entered and its usage text is printed.
   EXPECT_EQ("", valueOf("half(1, 2)"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "::half - wrong number of arguments."));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "usage: half(x)"));
   // A function without a result gives empty text when one is asked for, so the join leaves just
   // "x".
   EXPECT_EQ("x", valueOf("\"x\" @ runText(\"\")"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "uses result of void function call."));
   // The object is looked up by the variable's value at the time of the call, and the warning
   // quotes that value.
   eval("$o = \"noSuchObjectT\";");
   EXPECT_EQ("", valueOf("$o.frobnicateT()"));
   EXPECT_TRUE(anyLineContains(
       capture.warnings(),
       "Unable to find object: 'noSuchObjectT' attempting to call function 'frobnicateT'"));
}

// --- objects ------------------------------------------------------------------------------------

TEST_F(InterpreterTest, NewObjectWithFieldsAndChildren)
{
   // The whole expression yields the id of the outermost object, not that of a child created
   // inside it.
   std::string id = valueOf("new SimGroup(GroupT) { tag = \"g\"; new SimObject(ChildT) { x = 5; "
                            "y = x; }; new SimSet(SetT); }");
   SimObject* group = Sim::findObject("GroupT");
   ASSERT_NE(nullptr, group);
   EXPECT_EQ(std::to_string(group->getId()), id);
   SimObject* child = Sim::findObject("ChildT");
   ASSERT_NE(nullptr, child);
   EXPECT_EQ(group, child->getGroup());
   // The outermost object is declared inside no other, and with no instant group set it goes to
   // the root group.
   EXPECT_EQ(Sim::getRootGroup(), group->getGroup());
   EXPECT_EQ("g", valueOf("GroupT.tag"));
   EXPECT_EQ("6", valueOf("ChildT.x + 1"));
   // The compound assignment reads the field, adds and writes it back: 5 + 10 = 15. An indexed
   // field is created by its first assignment.
   eval("ChildT.x += 10; ChildT.list[2] = \"two\";");
   EXPECT_EQ("15", valueOf("ChildT.x"));
   EXPECT_EQ("two", valueOf("ChildT.list[2]"));
   // Deleting a group deletes its members too, which the lookup of the child confirms.
   deleteNamed("GroupT");
   EXPECT_EQ(nullptr, Sim::findObject("ChildT"));
}

TEST_F(InterpreterTest, NewObjectOfAnUnknownClassFailsWithZero)
{
   ConsoleCapture capture;
   // The failed creation yields 0 as its value, and the field assignment in the body must not
   // reach any object.
   EXPECT_EQ("0", valueOf("new NoSuchClassT(BadT) { x = 1; }"));
   EXPECT_TRUE(anyLineContains(capture.errors(), "Unable to instantiate non-conobject class "
                                                 "NoSuchClassT."));
   EXPECT_EQ(nullptr, Sim::findObject("BadT"));
}

TEST_F(InterpreterTest, NestedNewInAFieldKeepsTheOuterObject)
{
   // The inner object is created while the outer one is still being filled. The assignment to
   // "after" comes once the inner one is finished and must go to the outer object again.
   eval("new SimObject(OuterT) { inner = new SimObject(InnerT); after = 2; };");
   SimObject* outer = Sim::findObject("OuterT");
   ASSERT_NE(nullptr, outer);
   EXPECT_EQ("2", valueOf("OuterT.after"));
   EXPECT_EQ(std::to_string(Sim::findObject("InnerT")->getId()), valueOf("OuterT.inner"));
   deleteNamed("OuterT");
   // The outer object is no group and refers to the inner one by id in a field, so the inner one
   // needs its own cleanup.
   deleteNamed("InnerT");
}

TEST_F(InterpreterTest, DatablocksTakeDatablockIdsAndAreReused)
{
   eval("datablock SimDataBlock(DataT) { a = 1; };");
   SimObject* block = Sim::findObject("DataT");
   ASSERT_NE(nullptr, block);
   // Datablocks draw their ids from a range of their own, 3 to 0x20002, which is 131072 ids.
   EXPECT_GE(block->getId(), 3u);
   EXPECT_LE(block->getId(), 0x20002u);
   // Declaring the same name again updates the existing object. Field a keeps its 1 and b is
   // added, so the two join to "12" below.
   eval("datablock SimDataBlock(DataT) { b = 2; };");
   EXPECT_EQ(block, Sim::findObject("DataT"));
   EXPECT_EQ("12", valueOf("DataT.a @ DataT.b"));
   deleteNamed("DataT");
}

namespace
{
// A datablock class that counts its preloads and refuses the one named
// "RefusedT".
U32 gPreloadsT = 0;
// Being asked to preload is the one visible trace of how the interpreter treated an object, so the
// class counts those requests and can turn one down by name.
class PreloadProbeT : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(PreloadProbeT);
   bool preload(bool server, char errorBuffer[256]) override
   {
      // Counted before the name is checked, so a refused datablock adds to the total as well.
      gPreloadsT++;
      if (getName() && std::string(getName()) == "RefusedT")
      {
         // This text ends up in the error line after the object's name. The size must not exceed
         // the 256 characters of the caller's buffer.
         std::snprintf(errorBuffer, 256, "refused on purpose");
         return false;
      }
      return Parent::preload(server, errorBuffer);
   }
};
} // namespace
// Completes the declaration macro inside the class and makes the class known to scripts by name.
// It stands at file scope, outside the unnamed namespace.
IMPLEMENT_CO_DATABLOCK_V1(PreloadProbeT);

// Each class is asked what its objects are as they are made, the second
// time as the first: a datablock is preloaded when registered (with or
// without the datablock keyword) and one refused is deleted; a plain object
// is not preloaded and is no datablock; a datablock of a class that is none
// is refused.
TEST_F(InterpreterTest, ObjectsOfEachClassArePreloadedAsTheirClassSays)
{
   // The counter is a global, so it starts from zero here to keep the expected totals exact.
   gPreloadsT = 0;
   for (int round = 0; round < 2; round++)
   {
      // A new capture for each round means that the error lines must be printed again the second
      // time and cannot be left over from the first.
      ConsoleCapture capture;
      EXPECT_NE("0", valueOf("new PreloadProbeT(PlainNewT)")) << round;
      // Each round adds three preloads: the plain new, the keyword form and the refused one. The
      // totals are 1, 2, 3 in the first round and 4, 5, 6 in the second.
      EXPECT_EQ(1u + 3 * round, gPreloadsT);
      eval("datablock PreloadProbeT(KeywordT) { a = 1; };");
      EXPECT_EQ(2u + 3 * round, gPreloadsT);
      EXPECT_NE(nullptr, dynamic_cast<SimDataBlock*>(Sim::findObject("KeywordT"))) << round;
      EXPECT_EQ("0", valueOf("new PreloadProbeT(RefusedT)")) << round;
      EXPECT_EQ(3u + 3 * round, gPreloadsT);
      EXPECT_EQ(nullptr, Sim::findObject("RefusedT")) << round;
      EXPECT_TRUE(anyLineContains(capture.errors(), "preload failed for RefusedT: refused on purpose."));
      EXPECT_NE("0", valueOf("new SimObject(NoDataT)")) << round;
      EXPECT_EQ(nullptr, dynamic_cast<SimDataBlock*>(Sim::findObject("NoDataT"))) << round;
      eval("datablock SimObject(NotDataT) { a = 1; };");
      EXPECT_EQ(nullptr, Sim::findObject("NotDataT")) << round;
      EXPECT_TRUE(anyLineContains(capture.errors(),
                                  "Unable to instantiate non-datablock class SimObject."));
      // Still three for this round, so neither the plain object nor the refused declaration of a
      // non-datablock class was preloaded.
      EXPECT_EQ(3u + 3 * round, gPreloadsT);
      // Without this the second round would find KeywordT and update it instead of creating it
      // anew.
      for (const char* name : {"PlainNewT", "KeywordT", "NoDataT"})
         deleteNamed(name);
   }
}

TEST_F(InterpreterTest, AnObjectDeletedWhileItsFieldsAreSetIsNotRegisteredOrTouched)
{
   // The object has to exist first, so that the second declaration works on a registered object
   // that its own name can find and delete.
   eval("datablock SimDataBlock(GoneT) { a = 1; };");
   ASSERT_NE(nullptr, Sim::findObject("GoneT"));
   // Evaluating the value for a deletes the object being filled. The assignment to b and the final
   // registration must then notice that it is gone and not use the old pointer.
   eval("datablock SimDataBlock(GoneT) { a = runText(\"GoneT.delete();\"); b = 2; };");
   EXPECT_EQ(nullptr, Sim::findObject("GoneT"));
   deleteNamed("GoneT");
}

TEST_F(InterpreterTest, MethodsSeeTheirObjectAndCallTheirParents)
{
   // Parent:: inside the SimSet method leads to the version for SimObject with the same object, so
   // the result is "set", then "obj", then the field's 7.
   eval("function SimObject::whoT(%this) { return \"obj\" @ %this.x; }"
        "function SimSet::whoT(%this) { return \"set\" @ Parent::whoT(%this); }"
        "new SimSet(MethodSetT) { x = 7; };");
   EXPECT_EQ("setobj7", valueOf("MethodSetT.whoT()"));
   EXPECT_EQ(std::to_string(Sim::findObject("MethodSetT")->getId()),
             valueOf("MethodSetT.thisId()"));
   // A failed method call leaves the caller's object current.
   eval("function SimSet::probeT(%this) { $noObjT.frob(); return currentId(); }");
   // The probe makes a call on an unset variable, which fails, and then asks a plain function for
   // the current object. It must still be the set and not the missing one.
   EXPECT_EQ(std::to_string(Sim::findObject("MethodSetT")->getId()),
             valueOf("MethodSetT.probeT()"));
   ConsoleCapture capture;
   EXPECT_EQ("", valueOf("MethodSetT.noSuchMethodT()"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "Unknown command noSuchMethodT."));
   // The warning also lists the classes searched, from the object's own class up to its base.
   EXPECT_TRUE(anyLineContains(capture.warnings(), "SimSet -> SimObject"));
   deleteNamed("MethodSetT");
}

TEST_F(InterpreterTest, ARootObjectJoinsTheInstantGroup)
{
   eval("new SimGroup(InstantT);");
   // The variable names the group that receives objects created outside any other. The group
   // itself is created before it is set and so does not depend on it.
   Con::setVariable("instantGroup", "InstantT");
   eval("new SimObject(JoinerT);");
   // Cleared at once, so that objects created by later tests do not land in this group.
   Con::setVariable("instantGroup", "");
   ASSERT_NE(nullptr, Sim::findObject("JoinerT"));
   EXPECT_EQ(Sim::findObject("InstantT"), Sim::findObject("JoinerT")->getGroup());
   // The joined object is a member of the group and is deleted with it.
   deleteNamed("InstantT");
}

TEST_F(InterpreterTest, TraceShowsEntryArgumentsAndResult)
{
   eval("function traceT(%a, %b) { return %a @ %b; }");
   ConsoleCapture capture;
   // Tracing is a global switch. It is on for this one call, after the function has been declared,
   // and goes off before the checks so that other tests stay quiet.
   Con::evalState().traceOn = true;
   eval("traceT(\"x\", \"y\");");
   Con::evalState().traceOn = false;
   EXPECT_TRUE(anyLineContains(capture.at(Con::Normal), "Entering traceT(x, y)"));
   EXPECT_TRUE(anyLineContains(capture.at(Con::Normal), "Leaving traceT() - return xy"));
}

TEST_F(InterpreterTest, WithNoCallsNothingIsDeclaredCalledOrCreated)
{
   CodeBlock* block = new CodeBlock;
   // The true argument runs the text with calls switched off. Assignments still take place, which
   // is how the checks below can see what each blocked step yielded.
   block->compileExec(nullptr,
                      "function noCallT() { return 1; } $nc = argCount(1) @ \"|\";"
                      " $ncObj = new SimObject(NoCallObjT);",
                      true, 0);
   EXPECT_FALSE(Con::isFunction("noCallT"));
   // The blocked call gives empty text, so just the bar remains after joining.
   EXPECT_STREQ("|", Con::getVariable("$nc"));
   // A blocked creation yields 0, the same value as a failed one.
   EXPECT_STREQ("0", Con::getVariable("$ncObj"));
   EXPECT_EQ(nullptr, Sim::findObject("NoCallObjT"));
}

// --- limits and unsafe input ---------------------------------------------------------------

TEST_F(InterpreterTest, RunawayRecursionEndsTheScriptCallWithAnError)
{
   // forkT calls itself twice per level. If the limit ended just the innermost call, each caller
   // would go on to its second one and the work would double with every level, so the error has to
   // end the whole script call.
   eval("function runawayT(%n) { return runawayT(%n + 1); }"
        "function forkT(%n) { forkT(%n + 1); forkT(%n + 1); }"
        "function fibR(%n) { if (%n < 2) return %n; return fibR(%n - 1) + fibR(%n - 2); }");
   ConsoleCapture capture;
   eval("$after = 0; $r = runawayT(0); $after = 1;");
   EXPECT_TRUE(anyLineContains(capture.errors(), "call depth limit"));
   // The statement after the runaway call did not run, so the error ended the rest of the text as
   // well.
   EXPECT_STREQ("0", Con::getVariable("$after"));
   eval("forkT(0);");
   // The interpreter and its stacks are whole afterwards.
   EXPECT_EQ("ab3", valueOf("\"a\" @ lastArg(\"b\") @ (1 + 2)"));
   // Uses many nested calls again, which would fail if the depth count had not returned to its
   // start.
   EXPECT_EQ("610", valueOf("fibR(15)"));
}

// Scripts recurse as deep as the value stacks and argument frames allow
// (1,024): a plain function and a walk down a chain of objects by method
// calls, 1,000 deep; one deeper than the limit ends its script call with the
// error and leaves the interpreter whole.
TEST_F(InterpreterTest, AThousandDeepRecursionRuns)
{
   // Each chained object points to the one created before it, and the first holds 0, which is no
   // object and ends the walk with 1. So n objects give a depth of n. dropChainT reads the next
   // link before deleting, because the field is gone with the object.
   eval("function depthT(%n) { if (%n <= 0) return 0; return depthT(%n - 1) + 1; }"
        "function ScriptObject::chainDepthT(%this) {"
        "   if (!isObject(%this.next)) return 1;"
        "   return %this.next.chainDepthT() + 1; }"
        "function chainT(%n) { %first = 0;"
        "   for (%i = 0; %i < %n; %i++) %first = new ScriptObject() { next = %first; };"
        "   return %first; }"
        "function dropChainT(%o) { while (isObject(%o)) { %n = %o.next; %o.delete(); %o = %n; } }");
   ConsoleCapture capture;
   // The parameter runs from 1000 down to 0, which takes 1001 nested calls and stays below 1024.
   EXPECT_EQ("1000", valueOf("depthT(1000)"));
   eval("$chainT = chainT(1000);");
   EXPECT_EQ("1000", valueOf("$chainT.chainDepthT()"));
   // The streamed message is evaluated when the check fails, and then the list has a first
   // element.
   EXPECT_TRUE(capture.errors().empty()) << capture.errors()[0];

   // This would need 1101 nested calls, so the limit stops it before the last assignment.
   eval("$after = 0; $r = depthT(1100); $after = 1;");
   EXPECT_TRUE(anyLineContains(capture.errors(), "call depth limit (1024) reached"));
   EXPECT_STREQ("0", Con::getVariable("$after"));
   // The same deep walk succeeds again, so the error did not use up any of the allowed depth.
   EXPECT_EQ("1000", valueOf("$chainT.chainDepthT()"));
   eval("dropChainT($chainT);");
}

TEST_F(InterpreterTest, RecursionThroughACompiledFunctionIsLimitedToo)
{
   // Each level goes through the compiled callback and a new evaluation of text, so the depth must
   // be counted across evaluations and not start afresh in each one.
   eval("function viaTextT() { runText(\"viaTextT();\"); }");
   ConsoleCapture capture;
   eval("viaTextT();");
   EXPECT_TRUE(anyLineContains(capture.errors(), "call depth limit"));
   EXPECT_EQ("3", valueOf("argCount(1, 2)"));
}

TEST_F(InterpreterTest, AStoreWithNoVariableDoesNothing)
{
   ConsoleCapture capture;
   // At the top level no function is running, so there is no place for a local variable. The store
   // is skipped with a warning, but the assignment still yields its value.
   EXPECT_EQ("5", valueOf("(%loose = 5)"));
   EXPECT_TRUE(anyLineContains(capture.warnings(),
                               "Accessing local variable in global scope... failed: %loose"));
}

TEST_F(InterpreterTest, LongFieldIndexesAreCutToTheirBuffer)
{
   eval("new SimObject(IndexT);");
   // 300 characters are more than the index buffer holds.
   std::string index(300, '7');
   eval("IndexT.f[\"" + index + "\"] = \"long\";");
   EXPECT_EQ("long", valueOf("IndexT.f[\"" + index + "\"]"));
   // The first 255 characters reach the same field, so the longer index was cut to that length
   // both when writing and when reading.
   EXPECT_EQ("long", valueOf("IndexT.f[\"" + index.substr(0, 255) + "\"]"));
   deleteNamed("IndexT");
}

TEST_F(InterpreterTest, LongStringsGrowTheStringStack)
{
   // The long text is built by repeated joins, then passed as an argument and returned by a
   // compiled callback, so it must stay intact through each of those steps.
   eval("function growT(%n) { %t = \"\"; for (%i = 0; %i < %n; %i++) %t = %t @ \"0123456789\";"
        " return lastArg(\"x\", %t @ \"end\"); }");
   std::string grown = valueOf("growT(2000)");
   // 2000 passes of ten digits plus "end" make 20003 characters.
   ASSERT_EQ(20003u, grown.size());
   // Checks the last ten digits before the ending, where a wrong move of the grown text would be
   // likely to show.
   EXPECT_EQ("0123456789", grown.substr(19990, 10));
   EXPECT_EQ("end", grown.substr(20000));
}

namespace
{
// A tagged literal runs as 0x01 and its id in the tagged-string table; the
// first run rewrites the constant in place, so later runs give the same tag.
TEST(InterpreterTags, ATaggedLiteralBecomesOneTagOfItsText)
{
   // This test does not use the fixture, so it must not rely on the callbacks registered there.
   eval("function tagT() { return 'Hello %1'; }");
   // Copied into a string, so the second call cannot alter the first result before the two are
   // compared.
   const std::string first = Con::executef(1, "tagT");
   const std::string second = Con::executef(1, "tagT");
   ASSERT_EQ(1, first[0]);
   EXPECT_EQ(first, second);
   EXPECT_EQ("Hello %1", valueOf("getTaggedString(tagT())"));
   // A short text still has room for a long id; a plain literal stays text.
   const std::string shortTag = valueOf("'a'");
   ASSERT_EQ(1, shortTag[0]);
   EXPECT_EQ("a", valueOf("getTaggedString($r)"));
   EXPECT_EQ("a", valueOf("\"a\""));
}
} // namespace
