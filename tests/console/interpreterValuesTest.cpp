// What the interpreter keeps beside its texts and its names must never show:
// numbers read back from texts, variables found through remembered slots,
// calls started in the caller's loop, fused runs of instructions and the
// memory of method call sites. Each case is script text through the console,
// its result compared with what the language defines.
#include "../core/consoleCapture.h"
#include "scriptTestSupport.h"

#include "console/codeBlock.h"
#include "console/compiler/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace ScriptTest;

namespace
{
// Runs its first argument as script text, then answers its second argument:
// the text the callback was given must survive the calls of that script.
const char* secondAfterRunning(SimObject*, S32, const char** argv)
{
   Con::evaluate(argv[1]);
   return argv[2];
}

// The tag field of the object the innermost method runs on.
const char* currentObjectTagT(SimObject* object, S32, const char**)
{
   return object ? object->getDataField(StringTable::insert("tag"), nullptr) : "";
}

S32 gBoundT = 0;

class InterpreterValuesTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      Con::addCommand(nullptr, "secondAfterRunning", secondAfterRunning,
                      "secondAfterRunning(text, x)", 3, 3);
      Con::addCommand(nullptr, "currentObjectTagT", currentObjectTagT, "currentObjectTagT()", 1, 1);
      Con::addVariable("$boundT", &gBoundT);
      eval("function keepT(%x) { return %x; }"
           "function plusT(%x, %y) { return %x + %y; }");
   }
};

struct Case
{
   const char* expression;
   const char* expected;
};

void expectValues(const Case* cases, size_t count)
{
   for (size_t i = 0; i < count; i++)
      EXPECT_EQ(cases[i].expected, valueOf(cases[i].expression)) << cases[i].expression;
}

// One step of a story: script text run first, then an expression's value.
struct Step
{
   const char* first;
   const char* expression;
   const char* expected;
};

void expectSteps(const Step* steps, size_t count)
{
   for (size_t i = 0; i < count; i++)
   {
      eval(steps[i].first);
      EXPECT_EQ(steps[i].expected, valueOf(steps[i].expression))
          << steps[i].first << " then " << steps[i].expression;
   }
}
// The value of an expression run with tracing on, and a line the trace
// printed.
void expectTraced(const char* expression, const char* expected, const char* line)
{
   ConsoleCapture capture;
   eval(("trace(true); $tracedT = " + std::string(expression) + "; trace(false);").c_str());
   EXPECT_EQ(expected, std::string(Con::getVariable("$tracedT"))) << expression;
   EXPECT_TRUE(anyLineContains(capture.at(Con::Normal), line)) << expression;
}
} // namespace

// A text keeps its spelling through variables, arguments and results until
// arithmetic reads it; numbers made by arithmetic print as %d / %g.
TEST_F(InterpreterValuesTest, TextsAndNumbersRoundTrip)
{
   eval("$textT = \"1.50\"; $zerosT = \"007\"; $hexT = \"0x10\"; $emptyT = \"\";");
   const Case cases[] = {
       {"$textT", "1.50"},
       {"keepT($textT)", "1.50"},
       {"keepT(keepT(\"1.50\"))", "1.50"},
       {"$textT + 0", "1.5"},
       {"keepT($zerosT)", "007"},
       {"keepT($zerosT) + 1", "8"},
       {"$zerosT | 0", "7"},
       {"keepT(\"-0\")", "-0"},
       {"keepT(\"-0\") + 0", "0"},
       {"keepT(\"-0\") * 1", "-0"},
       {"keepT(\"-00\") * 1", "-0"},
       {"-1 * 0", "-0"},
       {"\"0x10\" + 1", "1"},
       {"$hexT + 1", "1"},
       {"keepT($hexT) + 1", "1"},
       {"$hexT | 0", "0"},
       {"$emptyT + 2", "2"},
       {"keepT(\"\") + 3", "3"},
       {"\" 7\" + 1", "8"},
       {"\"12abc\" * 2", "24"},
       {"999999 + 0", "999999"},
       {"1000000 + 0", "1e+06"},
       {"plusT(999999, 1)", "1e+06"},
       {"keepT(2.5 * 2)", "5"},
       {"plusT(0.25, 0.5)", "0.75"},
       {"plusT(\"1e3\", 1)", "1001"},
       {"plusT(2147483647, 1)", "2.14748e+09"},
       {"keepT(-12) @ \"|\" @ (keepT(-12) - 1)", "-12|-13"},
       {"keepT(7) % 3", "1"},
       {"keepT(3) << 2", "12"},
   };
   expectValues(cases, std::size(cases));
}

// A number stored in a variable, a parameter or a text's number is a
// single-precision float, as the language's variables hold one: 0.4 read
// back is not the literal 0.4 (scripts compare against the stored value),
// exact binary fractions compare equal, integer operations use the exact
// integer (a float's is its value truncated), the value of an assignment is
// the value assigned, and printing is unchanged.
TEST_F(InterpreterValuesTest, StoredNumbersAreSinglePrecision)
{
   eval("$fracT = 0.4; $sumT = 0.1 + 0.2; $halfT = 0.5; $bigT = 16777217; $negT = -2.75;"
        "function localFracT() { %l = 0.4; return %l == 0.4; }"
        "function isFracT(%a) { return %a == 0.4; }");
   char sumOff[32];
   std::snprintf(sumOff, sizeof(sumOff), "%g", double(F32(0.1 + 0.2)) - 0.3);
   const Case cases[] = {
       {"$fracT == 0.4", "0"},
       {"$fracT == 0.4000000059604645", "1"},
       {"localFracT()", "0"},
       {"isFracT(0.4)", "0"},
       {"isFracT(\"0.4\")", "0"},
       {"$fracT", "0.4"},
       {"$sumT", "0.3"},
       {"$sumT - 0.3", sumOff},
       {"$halfT == 0.5", "1"},
       {"keepT($halfT) == 0.5", "1"},
       {"$bigT", "16777217"},
       {"$bigT | 0", "16777217"},
       {"$bigT - 16777216", "0"},
       {"$negT | 0", "-2"},
       {"($negT += 0.5) | 0", "-2"},
       {"$negT", "-2.25"},
       {"($fracT = 1.1) == 1.1", "1"},
       {"$fracT == 1.1", "0"},
   };
   expectValues(cases, std::size(cases));
}

// Each argument lands in its parameter, whatever the parameters are named: a
// name given twice keeps the later argument, a '$' parameter sets the global,
// a missing argument leaves its parameter undefined, and every call's
// parameters stay its own through recursion.
TEST_F(InterpreterValuesTest, ParametersTakeTheirArgumentsInOrder)
{
   eval("function sameNameT(%a, %a) { return %a; }"
        "function globalParamT($paramT, %b) { return $paramT @ \"/\" @ %b; }"
        "function depthT(%n, %s) { if (%n <= 0) return %s;"
        " return depthT(%n - 1, %s @ %n) @ \"|\" @ %n @ %s; }");
   const Case cases[] = {
       {"sameNameT(1, 2)", "2"},
       {"globalParamT(3, 4) @ \"/\" @ $paramT", "3/4/3"},
       {"plusT(5) @ \"/\" @ keepT()", "5/"},
       {"depthT(3, \"\")", "321|132|23|3"},
   };
   expectValues(cases, std::size(cases));
}

// Integers print as %d at every digit count; an integer held in a local is
// read as text again and again, and as a number, with the same readings as
// one held in a global (a negative integer reads as a float through its
// unsigned value, as an integer store defines).
TEST_F(InterpreterValuesTest, IntegersPrintAndReadBackTheSameFromLocalsAndGlobals)
{
   eval("function intTextsT(%x) { %i = %x | 0; %t = %i @ \"/\" @ %i; %t = %t @ \"/\" @ keepT(%i);"
        " return %t @ \"/\" @ (%i + 0) @ \"/\" @ (%i * 1 == %x); }"
        "function globalIntTextsT(%x) { $intT = %x | 0; %t = $intT @ \"/\" @ $intT;"
        " %t = %t @ \"/\" @ keepT($intT);"
        " return %t @ \"/\" @ ($intT + 0) @ \"/\" @ ($intT * 1 == %x); }");
   const Case cases[] = {
       {"intTextsT(0)", "0/0/0/0/1"},
       {"intTextsT(9)", "9/9/9/9/1"},
       {"intTextsT(10)", "10/10/10/10/1"},
       {"intTextsT(99)", "99/99/99/99/1"},
       {"intTextsT(100)", "100/100/100/100/1"},
       {"intTextsT(9999)", "9999/9999/9999/9999/1"},
       {"intTextsT(10000)", "10000/10000/10000/10000/1"},
       {"intTextsT(123456789)", "123456789/123456789/123456789/1.23457e+08/1"},
       {"intTextsT(1000000000)", "1000000000/1000000000/1000000000/1e+09/1"},
       {"intTextsT(2147483647)", "2147483647/2147483647/2147483647/2.14748e+09/1"},
       {"intTextsT(-7)", "-7/-7/-7/4.29497e+09/0"},
       {"intTextsT(\"-1000000000\")", "-1000000000/-1000000000/-1000000000/3.29497e+09/0"},
       {"intTextsT(\"-2147483648\")", "-2147483648/-2147483648/-2147483648/2.14748e+09/0"},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.expected, valueOf(c.expression)) << c.expression;
      const std::string global = std::string("global") + char(c.expression[0] - 'a' + 'A') +
                                 (c.expression + 1);
      EXPECT_EQ(c.expected, valueOf(global.c_str())) << global;
   }
}

// Locals belong to their call; evaluated text shares the running call's
// variables, also those the function reaches through its slots.
TEST_F(InterpreterValuesTest, LocalsAreSharedWithEvaluatedTextAndSeparateAcrossCalls)
{
   eval("function depthT(%n) { %own = %n * 10; if (%n > 0) depthT(%n - 1); return %own; }"
        "function sharedT() { %a = 1; eval(\"%b = %a + 1; %a = 5;\"); return %a @ %b; }"
        "function lateT() { eval(\"%late = 3;\"); %late++; return %late; }"
        "function indexedT() { for (%i = 0; %i < 3; %i++) %v[%i] = %i * 2; return %v2 @ %v1; }");
   EXPECT_EQ("50", valueOf("depthT(5)"));
   EXPECT_EQ("52", valueOf("sharedT()"));
   EXPECT_EQ("4", valueOf("lateT()"));
   EXPECT_EQ("42", valueOf("indexedT()"));
   // Nothing of one call is left for the next.
   EXPECT_EQ("52", valueOf("sharedT()"));
   EXPECT_EQ("", valueOf("keepT(%own)"));
}

// A call's frame is made only when something needs it: evaluated text, an
// indexed name, a compiled function that sets a local by name, a look-up
// from a call further in, a backtrace and a trace all see every local and
// every frame, in call order.
TEST_F(InterpreterValuesTest, FramesMadeLateHoldEveryLocalInCallOrder)
{
   eval("function lateEvalT(%a) { %b = %a + 1; return eval(\"return %a @ %b;\"); }"
        "function lateIndexT(%x) { %v1 = %x; %y[2] = %x * 3; return %v[1] @ \"/\" @ %y2; }"
        "function lateTokenT(%s) { %rest = nextToken(%s, \"tok\", \" \"); return %tok @ \"|\" @ %rest; }"
        "function lateInnerT(%x) { %n[0] = %x; return %n0; }"
        "function lateOuterT(%x) { %y = lateInnerT(%x + 1); %z = %y + 1; return %x @ %y @ %z; }"
        "function btInnerT(%x) { backtrace(); return %x; }"
        "function btMiddleT(%x) { return btInnerT(%x) + 1; }"
        "function btOuterT(%x) { %named[1] = %x; return btMiddleT(%x); }"
        "function trInnerT() { trace(1); echo(\"traced\"); trace(0); }"
        "function trOuterT() { trInnerT(); }");
   const Case cases[] = {
       {"lateEvalT(4)", "45"},
       {"lateIndexT(7)", "7/21"},
       {"lateTokenT(\"a b c\")", "a|b c"},
       {"lateOuterT(1)", "123"},
   };
   expectValues(cases, std::size(cases));
   ConsoleCapture capture;
   EXPECT_EQ("3", valueOf("btOuterT(2)"));
   eval("trOuterT();");
   const std::vector<std::string> printed = capture.at(Con::Normal);
   // Each call's frame, outermost first.
   EXPECT_EQ(1, std::count(printed.begin(), printed.end(),
                           "BackTrace: ->btOuterT->btMiddleT->btInnerT"))
       << testing::PrintToString(printed);
   // Two calls in: two steps of indentation.
   EXPECT_EQ(1, std::count(printed.begin(), printed.end(), "      traced"))
       << testing::PrintToString(printed);
   // Every frame is gone again.
   EXPECT_EQ(nullptr, Con::evalState().topFrame());
}

// A function call site remembers the function it found, and whether it may
// be begun the short way, only while that holds: a package activated or
// deactivated, a redefinition (with a repeated parameter name, and back) and
// a function declared after a call that missed it all take effect at the
// next call.
TEST_F(InterpreterValuesTest, FunctionCallSitesFollowPackagesAndRedefinitions)
{
   eval("function plainT(%a) { return %a + 1; } function callPlainT(%a) { return plainT(%a, 9); }"
        "package PlainPackageT { function plainT(%a) { return \"pkg\" @ %a; } };"
        "function callLaterT() { return laterT(4); }");
   const Step steps[] = {
       {"", "callPlainT(1)", "2"},
       {"activatePackage(PlainPackageT);", "callPlainT(1)", "pkg1"},
       {"deactivatePackage(PlainPackageT);", "callPlainT(1)", "2"},
       {"function plainT(%a, %a) { return %a; }", "callPlainT(1)", "9"},
       {"function plainT(%b, %a) { return %a @ %b; }", "callPlainT(1)", "91"},
       // Defined again while its package is on: the package's body changes,
       // and the base's comes back with the package off.
       {"activatePackage(PlainPackageT);"
        " package PlainPackageT { function plainT(%a) { return \"pkg2\" @ %a; } };",
        "callPlainT(1)", "pkg21"},
       {"deactivatePackage(PlainPackageT);", "callPlainT(1)", "91"},
   };
   expectSteps(steps, std::size(steps));
   {
      ConsoleCapture capture;
      EXPECT_EQ("", valueOf("callLaterT()"));
      EXPECT_TRUE(anyLineContains(capture.warnings(), "Unable to find function laterT"));
   }
   eval("function laterT(%x) { return %x * 2; }");
   EXPECT_EQ("8", valueOf("callLaterT()"));
}

// A global removed while code that found it runs is found again by name.
TEST_F(InterpreterValuesTest, RemovedGlobalsAreNotFoundThroughOldSlots)
{
   eval("function goneT() { $goneT::a = 1; %r = $goneT::a; deleteVariables(\"$goneT::*\");"
        " %r = %r @ \"|\" @ $goneT::a; $goneT::a = 2; return %r @ \"|\" @ $goneT::a; }");
   EXPECT_EQ("1||2", valueOf("goneT()"));
   EXPECT_EQ("1||2", valueOf("goneT()"));
}

// An element's name is the array's followed by the index's text, whatever
// the index holds; elements read through what the frame remembers follow
// variables removed since and names reached from another array.
TEST_F(InterpreterValuesTest, ElementNamesAndRemovedElements)
{
   struct Case
   {
      const char* index;
      const char* name;
   };
   const Case cases[] = {{"7", "$idxT7"},
                         {"7.0", "$idxT7"},
                         {"-3", "$idxT-3"},
                         {"1.5", "$idxT1.5"},
                         {"\"007\"", "$idxT007"},
                         {"\"-12\"", "$idxT-12"},
                         {"\"k\"", "$idxTk"},
                         {"1000000", "$idxT1000000"},
                         {"1e10", "$idxT1e+10"}};
   for (const Case& c : cases)
   {
      eval((std::string("function idxT() { %i = ") + c.index +
            "; $idxT[%i] = \"set\"; return $idxT[%i]; }")
               .c_str());
      EXPECT_EQ("set", valueOf("idxT()")) << c.index;
      EXPECT_STREQ("set", Con::getVariable(c.name)) << c.index;
      Con::evaluate("deleteVariables(\"$idxT*\");");
   }

   eval("function elemGoneT() { for (%i = 0; %i < 20; %i++) %e[%i] = %i;"
        " %r = %e[12]; %e1[2] = \"via e1\"; %r = %r @ \"|\" @ %e[12];"
        " $elemGoneT[4] = \"g\"; %r = %r @ \"|\" @ $elemGoneT[4];"
        " deleteVariables(\"$elemGoneT*\");"
        " for (%i = 0; %i < 3; %i++) %r = %r @ \"|\" @ $elemGoneT[4];"
        " return %r; }");
   EXPECT_EQ("12|via e1|g|||", valueOf("elemGoneT()"));
}

// Every fused run of instructions against its instructions one by one.
TEST_F(InterpreterValuesTest, FusedOperationsOnLocalsAndGlobals)
{
   eval("function fusedT(%n) { %s = 0; for (%i = 0; %i < %n; %i++) { %s += %i * 2; %s -= 1; }"
        " %c = 10; %c++; %c--; %c += 5; %c -= 2; %c *= 3; %c /= 2; if (%n >= 3) %c = %c + 100;"
        " return %s @ \",\" @ %c @ \",\" @ (%n - 1) @ \",\" @ (%n * 2) @ \",\" @ (%n / 4) @ \",\""
        " @ (%n + 0.5) @ \",\" @ (%missing - 1); }"
        "function fusedGlobalsT() { $fs = 3; $fs++; $fs *= 2; $fs -= 1; return $fs @ \",\" @ ($fs"
        " + 1) @ \",\" @ ($fs < 8) @ ($fs > 6); }"
        "function compareT(%x) { %r = \"\"; if (%x == 3) %r = %r @ \"eq\"; if (%x != 3)"
        " %r = %r @ \"ne\"; if (%x < 3) %r = %r @ \"lt\"; if (%x <= 3) %r = %r @ \"le\";"
        " if (%x > 3) %r = %r @ \"gt\"; if (%x >= 3) %r = %r @ \"ge\"; while (%x < 3) %x++;"
        " return %r @ %x; }");
   const Case cases[] = {
       {"fusedT(4)", "8,119.5,3,8,1,4.5,-1"},
       {"fusedT(0)", "0,19.5,-1,0,0,0.5,-1"},
       {"fusedGlobalsT()", "7,8,11"},
       {"compareT(2)", "neltle3"},
       {"compareT(3)", "eqlege3"},
       {"compareT(4)", "negtge4"},
   };
   expectValues(cases, std::size(cases));
}

// A loop's step and test run as one (every comparison, against a variable or
// a constant, stepping up, down, by fractions, after a continue, on a
// global) and an update of one variable by another (every operation, on
// locals, a global and a missing source) give what their instructions give
// one by one.
TEST_F(InterpreterValuesTest, LoopStepsAndUpdatesByVariables)
{
   eval("function stepT(%n) { %r = \"\";"
        " for (%i = 0; %i < %n; %i++) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%i = %n; %i > 0; %i--) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%i = 0; %i <= 4; %i += 2) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%i = 0.5; %i < %n; %i += 1.25) { if (%i == 1.75) continue; %r = %r @ %i; }"
        " %r = %r @ \"|\"; %j = 1; for (%i = 10; %i >= %j; %i -= 3) %r = %r @ %i;"
        " %r = %r @ \"|\"; for (%i = 0; %i == 0; %i++) %r = %r @ \"e\" @ %i;"
        " for (%i = 0; %i != 3; %i++) %r = %r @ \"n\" @ %i;"
        " for (%i = 5; %i >= 3; %i--) %r = %r @ \"g\" @ %i;"
        " for (%i = 5; %i != %j; %i--) %r = %r @ \"v\" @ %i;"
        " for (%i = 0; %i <= %j; %i++) %r = %r @ \"l\" @ %i;"
        " for (%i = 0; %i == %j - 1; %i++) %r = %r @ \"q\" @ %i;"
        " for (%i = 3; %i > %j; %i--) %r = %r @ \"t\" @ %i;"
        " for ($stepG = 0; $stepG < 3; $stepG++) %r = %r @ \"G\" @ $stepG;"
        " return %r @ \"|\" @ %i; }"
        "function updateT(%n) { $updG = 0; %s = 1; %m = 1; %d = 1000; %b = 100;"
        " for (%i = 1; %i <= %n; %i++) { %s += %i; %m *= %i; %d /= %i; %b -= %i; $updG += %i;"
        " %u += %i; %w += %missing; }"
        " return %s @ \",\" @ %m @ \",\" @ %d @ \",\" @ %b @ \",\" @ $updG @ \",\" @ %u @ \",\" @ %w; }");
   const Case cases[] = {
       {"stepT(4)", "0123|4321|024|0.53|10741|e0n0n1n2g5g4g3v5v4v3v2l0l1q0t3t2G0G1G2|1"},
       {"stepT(0)", "||024||10741|e0n0n1n2g5g4g3v5v4v3v2l0l1q0t3t2G0G1G2|1"},
       {"updateT(5)", "16,120,8.33333,85,15,15,0"},
       {"updateT(0)", "1,1,1000,100,0,,"},
   };
   expectValues(cases, std::size(cases));
   gBoundT = 0;
   eval("function boundStepT() { %r = \"\"; for ($boundT = 0; $boundT < 3; $boundT++)"
        " %r = %r @ $boundT; %k = 2.5; $boundT += %k; return %r @ \",\" @ $boundT; }");
   EXPECT_EQ("012,5", valueOf("boundStepT()"));
   EXPECT_EQ(5, gBoundT);
}

// A loop's test that reads the variable its step just changed, as the left
// operand, the right one or both, on a local and a global, counting up and
// down: the same passes as the instructions one by one.
TEST_F(InterpreterValuesTest, LoopTestsOnTheSteppedVariable)
{
   eval("function steppedT(%n) { %one = 1; %r = \"\";"
        " for (%i = 0; %i < %n; %i++) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%i = 0; %n > %i; %i++) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%i = %n; %i >= %one; %i--) %r = %r @ %i; %r = %r @ \"|\";"
        " for (%k = 0; %k < %k; %k++) %r = %r @ \"never\"; %r = %r @ %k @ \"|\";"
        " for ($steppedG = 1; $steppedG <= %n; $steppedG++) %r = %r @ $steppedG;"
        " return %r @ \"|\" @ %i @ $steppedG; }");
   const Case cases[] = {
       {"steppedT(3)", "012|012|321|0|123|04"},
       {"steppedT(0)", "|||0||01"},
   };
   expectValues(cases, std::size(cases));
}

// A loop whose counter and limit are locals it has met reads the limit as
// its instructions would, whatever the limit holds: a text (a number, a
// fraction, an exponent, a word, nothing), an integer, a float; and a
// counter that starts as text is stepped as its number.
TEST_F(InterpreterValuesTest, LoopLimitsReadAsTheirNumbers)
{
   eval("function limitT(%n) { %c = 0; for (%i = 0; %i < %n; %i++) %c++; return %c @ \",\" @ %i; }"
        "function limitDownT(%n) { %c = 0; for (%i = 5; %i > %n; %i--) %c++;"
        " return %c @ \",\" @ %i; }"
        "function intLimitT() { %n = 7 % 4; %c = 0; for (%i = 0; %i < %n; %i++) %c++;"
        " return %c; }"
        "function textCounterT(%n) { %c = 0; for (%i = \"1\"; %i <= %n; %i++) %c = %c @ %i;"
        " return %c; }");
   const Case cases[] = {
       {"limitT(\"3\")", "3,3"},      {"limitT(\"2.5\")", "3,3"}, {"limitT(\"1e1\")", "10,10"},
       {"limitT(\"abc\")", "0,0"},    {"limitT(\"\")", "0,0"},     {"limitT(-1)", "0,0"},
       {"limitT(2 / 4)", "1,1"},      {"limitDownT(\"2\")", "3,2"}, {"limitDownT(\"x\")", "5,0"},
       {"intLimitT()", "3"},          {"textCounterT(3)", "0123"}, {"textCounterT(\"0\")", "0"},
   };
   expectValues(cases, std::size(cases));
}

// Calls nested deeper than the local slots reach (each holds 27 locals, 400
// of them more than there are slots) find their variables by name, and
// top-level code has no slots at all: the loop steps and updates on locals
// and globals give the same sums at every depth and outside any function.
TEST_F(InterpreterValuesTest, RunsWithoutLocalSlotsStepAndUpdateAlike)
{
   constexpr int Depth = 400, Steps = 5, Padding = 24;
   std::string padding;
   for (int k = 0; k < Padding; ++k)
      padding += "%v" + std::to_string(k) + " = " + std::to_string(k) + "; ";
   eval("function roomT(%d) { " + padding +
        "%s = 0; for (%i = 0; %i < " + std::to_string(Steps) + "; %i++) { %s += %i; $roomG++; }"
        " if (%d > 0) %s = %s + roomT(%d - 1); return %s + %v" + std::to_string(Padding - 1) +
        " - " + std::to_string(Padding - 1) + "; }");
   eval("$roomG = 0;");
   const int perCall = Steps * (Steps - 1) / 2;
   EXPECT_EQ(std::to_string(Depth * perCall), valueOf("roomT(" + std::to_string(Depth - 1) + ")"));
   EXPECT_EQ(std::to_string(Depth * Steps), valueOf("$roomG"));
   eval("$topS = 0; for ($topI = 0; $topI < 4; $topI++) $topS += $topI; $topS *= 2;");
   EXPECT_EQ("12", valueOf("$topS"));
   EXPECT_EQ("4", valueOf("$topI"));
}

// Every step that stores arithmetic into a variable (v += c, v++, v += w,
// a loop's step before its test, v = expression, on locals and a global)
// keeps single precision: a value single precision holds exactly is kept as
// it is, any other is narrowed, so 16777216 + 1 stays 16777216 and a loop
// stepping by 0.1 runs as often as the narrowed steps say.
TEST_F(InterpreterValuesTest, EveryStoreOfArithmeticIsSinglePrecision)
{
   eval("function narrowConstT() { %v = 16777216; %v += 1; return %v - 16777216; }"
        "function narrowIncT() { %v = 16777216; %v++; return %v - 16777216; }"
        "function narrowVarsT() { %v = 16777216; %w = 1; %v += %w; return %v - 16777216; }"
        "function narrowAssignT(%a) { %v = %a + 1; return %v - %a; }"
        "function narrowGlobalT() { $narrowG = 16777216; $narrowG -= -1;"
        " return $narrowG - 16777216; }"
        "function narrowStepT() { %n = 0; for (%i = 0; %i < 1; %i += 0.1) %n++; return %n; }"
        "function narrowStepVarsT(%e) { %n = 0; for (%i = 0; %i < %e; %i += 0.1) %n++;"
        " return %n; }"
        "function narrowSumT() { %s = 0; %d = 0.1; for (%i = 0; %i < 10; %i++) %s += %d;"
        " return %s - 1; }");
   // The same steps in single precision, each sum widened as the variables
   // hold it.
   int steps = 0;
   for (F64 i = 0; i < 1; i = F64(F32(i + 0.1)))
      steps++;
   F64 sum = 0;
   for (int i = 0; i < 10; i++)
      sum = F64(F32(sum + F64(F32(0.1))));
   char stepsText[16], sumOff[32];
   std::snprintf(stepsText, sizeof(stepsText), "%d", steps);
   std::snprintf(sumOff, sizeof(sumOff), "%g", sum - 1);
   const Case cases[] = {
       {"narrowConstT()", "0"},
       {"narrowIncT()", "0"},
       {"narrowVarsT()", "0"},
       {"narrowAssignT(16777216)", "0"},
       {"narrowAssignT(2)", "1"},
       {"narrowGlobalT()", "0"},
       {"narrowStepT()", stepsText},
       {"narrowStepVarsT(1)", stepsText},
       {"narrowSumT()", sumOff},
   };
   expectValues(cases, std::size(cases));
}

// Arithmetic on a variable and a constant handed on as an argument (before
// its call, or before another argument) or returned, and arithmetic on two
// values returned, give what their instructions give one by one.
TEST_F(InterpreterValuesTest, ArithmeticArgumentsAndResultsInOneStep)
{
   eval("function retT(%x) { return %x - 0.25; } function opRetT(%a, %b) { return %a / %b; }"
        "function argT(%n) { return keepT(%n - 1) @ \",\" @ keepT(%n * 0.5) @ \",\" @"
        " plusT(%n / 4, 1) @ \",\" @ keepT(%missing + 2) @ \",\" @ retT(%n) @ \",\" @"
        " opRetT(%n, 4) @ \",\" @ opRetT(1, %n); }");
   const Case cases[] = {
       {"argT(6)", "5,3,2.5,2,5.75,1.5,0.166667"},
       {"argT(-3)", "-4,-1.5,0.25,2,-3.25,-0.75,-0.333333"},
       {"argT(\"\")", "-1,0,1,2,-0.25,0,inf"},
   };
   expectValues(cases, std::size(cases));
}

// A variable bound to engine storage goes through its console type, also
// when the interpreter updates it in one step.
TEST_F(InterpreterValuesTest, BoundVariablesStayBound)
{
   gBoundT = 0;
   eval("function boundT() { $boundT = 5; $boundT++; $boundT += 2.7; return $boundT * 2; }");
   EXPECT_EQ("16", valueOf("boundT()"));
   EXPECT_EQ(8, gBoundT);
   EXPECT_EQ("8", valueOf("keepT($boundT)"));
}

// A compiled function's arguments are its own while the script it runs
// makes calls of its own.
TEST_F(InterpreterValuesTest, ACallbackKeepsItsArgumentsWhileItRunsScript)
{
   EXPECT_EQ("z", valueOf("secondAfterRunning(\"plusT(\\\"a\\\", \\\"b\\\");\", \"z\")"));
}

// The running function's code stays alive when a callback redefines it; the
// next call runs the new body.
TEST_F(InterpreterValuesTest, RedefiningTheRunningFunctionTakesEffectAtTheNextCall)
{
   eval("function redefT(%n) { eval(\"function redefT(%n) { return \\\"new\\\" @ %n; }\");"
        " %n = %n + 1; return \"old\" @ %n; }");
   EXPECT_EQ("old2", valueOf("redefT(1)"));
   EXPECT_EQ("new1", valueOf("redefT(1)"));
}

// A method call site remembers its object and function only while they
// hold: a deleted object, another object, a renamed object, a package and a
// redefinition are all seen.
TEST_F(InterpreterValuesTest, MethodCallSitesFollowObjectsPackagesAndRedefinitions)
{
   eval("function ScriptObject::whoT(%this) { return \"base\" @ %this.tag; }"
        "function callWhoT(%o) { return %o.whoT(); }"
        "package WhoPackageT { function ScriptObject::whoT(%this) { return \"pkg\" @ %this.tag; }"
        " };"
        "$whoA = new ScriptObject() { tag = \"A\"; }; $whoB = new ScriptObject() { tag = \"B\"; };");
   const Step steps[] = {
       {"", "callWhoT($whoA)", "baseA"},
       {"", "callWhoT($whoB)", "baseB"},
       {"activatePackage(WhoPackageT);", "callWhoT($whoA)", "pkgA"},
       {"deactivatePackage(WhoPackageT);", "callWhoT($whoA)", "baseA"},
       {"function ScriptObject::whoT(%this) { return \"redefined\" @ %this.tag; }",
        "callWhoT($whoA)", "redefinedA"},
       {"$whoB.setName(WhoNamedT);", "callWhoT(WhoNamedT)", "redefinedB"},
       {"$whoB.setName(WhoRenamedT);", "callWhoT(WhoRenamedT) @ callWhoT(WhoNamedT)",
        "redefinedB"},
   };
   expectSteps(steps, std::size(steps));
   eval("$whoA.delete();");
   ConsoleCapture capture;
   EXPECT_EQ("", valueOf("callWhoT($whoA)"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "Unable to find object"));
   EXPECT_EQ("redefinedB", valueOf("callWhoT($whoB)"));
   eval("$whoB.delete();");
}

// A method may delete its own object: it runs on, and its caller's object is
// current again afterwards.
TEST_F(InterpreterValuesTest, AMethodThatDeletesItsObjectReturnsNormally)
{
   eval("function ScriptObject::selfDeleteT(%this) { %this.delete(); return \"done\" @ %this.tag; }"
        "function ScriptObject::outerT(%this, %other) { %r = %other.selfDeleteT();"
        " return %r @ \"|\" @ %this.tag @ \"|\" @ currentObjectTagT(); }");
   eval("$outerT = new ScriptObject() { tag = \"O\"; }; $innerT = new ScriptObject() { tag = \"I\"; };");
   EXPECT_EQ("done|O|O", valueOf("$outerT.outerT($innerT)"));
   EXPECT_EQ(nullptr, Sim::findObject(Con::getVariable("$innerT")));
   // The same through a compiled function that runs the deleting script: the
   // method goes on with no current object, and its caller's comes back.
   eval("function ScriptObject::evalDeleteT(%this, %n) { eval(%this @ \".delete();\");"
        " return %n @ \"[\" @ %this.tag @ currentObjectTagT() @ \"]\" @ (%n + 1); }"
        "function ScriptObject::outerEvalT(%this, %other) { %r = %other.evalDeleteT(2 * 3);"
        " return %r @ \"|\" @ currentObjectTagT(); }");
   eval("$innerT = new ScriptObject() { tag = \"I\"; };");
   EXPECT_EQ("6[]7|O", valueOf("$outerT.outerEvalT($innerT)"));
   EXPECT_EQ(nullptr, Sim::findObject(Con::getVariable("$innerT")));
   eval("$outerT.delete();");
}

// A number is handed on as a number and gets its text wherever a text is
// read: a bare return after a call, joined or compared text, the arguments of
// compiled functions, a parameter used as text, a method's object, a traced
// call and a global (which keeps the string it was given, so `export` quotes
// it).
TEST_F(InterpreterValuesTest, NumbersGetTheirTextWhereverTextIsRead)
{
   eval("function sixTimesSevenT() { return 6 * 7; }"
        "function bareReturnT() { sixTimesSevenT(); return; }"
        "function halfT() { return 1 / 2; }"
        "function bareHalfT() { halfT(); return; }"
        "function usesT(%a) { %b = %a * 2; %c = %b; return %c @ \"/\" @ strlen(%b) @ \"/\""
        " @ (%c $= \"18\") @ \"/\" @ keepT(%b) @ \"/\" @ getSubStr(%b, 1, 1); }"
        "function ScriptObject::idTextT(%this, %n) { return %this @ \":\" @ %this.tag @ %n; }"
        "function viaNumberT(%o) { %p = %o + 0; return %p.idTextT(%o - %o) @ \"|\" @"
        " (%o * 1).tag @ \"|\" @ (%o | 0).idTextT(2 - 3); }");
   eval("$numObjT = new ScriptObject() { tag = \"N\"; };");
   const std::string id = Con::getVariable("$numObjT");
   const Case cases[] = {
       {"bareReturnT()", "42"},
       {"bareReturnT() @ \"x\"", "42x"},
       {"bareHalfT()", "0.5"},
       {"usesT(9)", "18/2/1/18/8"},
       {"usesT(-4.5)", "-9/2/0/-9/9"},
       {"strlen(1000 + 234) @ strlen(-12 * 100)", "45"},
       {"getWord(\"a b c d\", 1 + 1)", "c"},
       {"keepT(2 + 3) @ keepT(-7 | 0) @ keepT(7 - 7)", "5-70"},
       {"(2 + 3) $= \"5\"", "1"},
       // Numbers written in the script are numbers; a quoted text keeps its spelling.
       {"keepT(007) @ \"|\" @ keepT(1.50) @ \"|\" @ keepT(1e3) @ \"|\" @ keepT(\"1e3\")",
        "7|1.5|1000|1e3"},
   };
   expectValues(cases, std::size(cases));
   EXPECT_EQ(id + ":N0|N|" + id + ":N-1", valueOf("viaNumberT($numObjT)"));

   ConsoleCapture capture;
   EXPECT_EQ("", valueOf("(0 - 5).idTextT(1)"));
   EXPECT_TRUE(anyLineContains(capture.warnings(), "Unable to find object: '-5'"));
   eval("trace(true); keepT(20 + 22); trace(false);");
   EXPECT_TRUE(anyLineContains(capture.at(Con::Normal), "keepT(42)"));
   eval("function globalNumberT($numberT) { return $numberT; } globalNumberT(1 + 2); export(\"$numberT\");");
   EXPECT_TRUE(anyLineContains(capture.at(Con::Normal), "$numberT = \"3\";"))
       << testing::PrintToString(capture.at(Con::Normal));
   eval("$numObjT.delete();");
}

// A function's result used as a number reads as its text would: a plain
// integer as itself (also a negative one kept as an integer), any other
// number as its printed, rounded form, a text by its spelling; a traced call
// still prints the result it returns.
TEST_F(InterpreterValuesTest, ResultsUsedAsNumbersReadAsTheirText)
{
   eval("function thirdT() { return 1 / 3; } function thirdVarT() { %f = 1 / 3; return %f; }"
        "function bigVarT() { %b = 1234567; return %b; }"
        "function negIntT(%x) { %n = (0 - %x) | 0; return %n; }"
        "function halfPlusT(%x) { return %x + 0.5; }"
        "function fibT(%n) { if (%n < 2) return %n; return fibT(%n - 1) + fibT(%n - 2); }");
   const Case cases[] = {
       {"thirdT() * 3", "0.999999"},
       {"thirdVarT() * 3", "0.999999"},
       {"bigVarT() - 1234566", "1"},
       {"negIntT(5) - 1", "-6"},
       {"negIntT(5) / 2", "-2.5"},
       {"halfPlusT(1) * 2", "3"},
       {"halfPlusT(0.1) * 10", "6"},
       {"plusT(0.1, 0.2) * 10", "3"},
       {"plusT(999999, 1) - 1", "999999"},
       {"plusT(-1, 1) * -1", "-0"},
       {"keepT(\"007\") + 1", "8"},
       {"keepT(\"0x10\") + 1", "1"},
       {"keepT(\"1e3\") + 1", "1001"},
       {"keepT(\" 7\") + 1", "8"},
       {"fibT(15) + 0", "610"},
   };
   expectValues(cases, std::size(cases));

   expectTraced("halfPlusT(1.5) * 2", "4", "Leaving halfPlusT() - return 2");
}

// A call whose one argument is arithmetic binds the number as the argument
// text would: to a function with no parameters, with more parameters, whose
// parameter is read by name or is a global, through recursion, negative,
// fractional or empty; redefined and traced.
TEST_F(InterpreterValuesTest, OneArithmeticArgumentBindsAsItsText)
{
   eval("function noParamT() { return \"none\"; }"
        "function twoParamT(%a, %b) { return %a @ \"/\" @ %b @ \"/\" @ (%b $= \"\"); }"
        "function byNameT(%x) { %y = 1; return eval(\"return %x + %y;\"); }"
        "function globalParamT($paramT) { return $paramT; }"
        "function stepT(%n) { return noParamT(%n - 1) @ \",\" @ twoParamT(%n - 1) @ \",\" @"
        " byNameT(%n * 2) @ \",\" @ globalParamT(%n + 1) @ \",\" @ twoParamT(%n / 4); }"
        "function depthT(%n) { if (%n <= 0) return \".\"; return \"(\" @ %n @ depthT(%n - 1) @ %n"
        " @ \")\"; }"
        "function redefNumT(%x) { return \"a\" @ %x; } function callRedefT(%n) { return"
        " redefNumT(%n + 1); }");
   const Case cases[] = {
       {"stepT(6)", "none,5//1,13,7,1.5//1"},
       {"stepT(-3)", "none,-4//1,-5,-2,-0.75//1"},
       {"stepT(\"\")", "none,-1//1,1,1,0//1"},
       {"$paramT", "1"},
       {"depthT(3)", "(3(2(1.1)2)3)"},
       {"depthT(2.5)", "(2.5(1.5(0.5.0.5)1.5)2.5)"},
       {"callRedefT(1)", "a2"},
   };
   expectValues(cases, std::size(cases));
   eval("function redefNumT(%x) { return \"b\" @ %x; }");
   EXPECT_EQ("b3", valueOf("callRedefT(2)"));

   expectTraced("callRedefT(4)", "b5", "Entering redefNumT(5)");
}

// A call of two variables binds their numbers as their texts would: integers
// (negative too), floats whole or not, texts, a missing variable; a method
// called so has its object current only while it runs and still follows a
// redefinition, another object and its object's deletion.
TEST_F(InterpreterValuesTest, TwoVariableArgumentsBindAsTheirTexts)
{
   eval("function pairT(%a, %b) { return %a @ \"/\" @ %b @ \"/\" @ (%a + %b); }"
        "function onlyFirstT(%a) { return %a; }"
        "function callPairT(%x, %y) { %i = %x | 0; %f = %y * 1; return pairT(%i, %f) @ \",\" @"
        " pairT(%x, %y) @ \",\" @ onlyFirstT(%f, %i) @ \",\" @ pairT(%missing, %i) @ \",\" @"
        " pairT(%f, %f); }"
        "function ScriptObject::addT(%this, %v) { return %this.tag @ (%v + 1) @"
        " currentObjectTagT(); }"
        "function AddClassT::addT(%this, %v) { return \"class\" @ %v; }"
        "function ScriptObject::viaT(%this, %o) { %p = %o | 0; %n = 4; return %p.addT(%n) @"
        " \"|\" @ currentObjectTagT(); }"
        "$addA = new ScriptObject() { tag = \"A\"; }; $addB = new ScriptObject() { tag = \"B\"; };"
        "$addC = new ScriptObject() { class = AddClassT; tag = \"C\"; };");
   const Case cases[] = {
       {"callPairT(3, 2.5)", "3/2.5/5.5,3/2.5/5.5,2.5,/3/3,2.5/2.5/5"},
       {"callPairT(-7, 4)", "-7/4/-3,-7/4/-3,4,/-7/-7,4/4/8"},
       {"callPairT(\"007\", \"1e3\")", "7/1000/1007,007/1e3/1007,1000,/7/7,1000/1000/2000"},
       {"callPairT(\"\", 1000000)", "0/1e+06/1e+06,/1000000/1e+06,1e+06,/0/0,1e+06/1e+06/2e+06"},
   };
   expectValues(cases, std::size(cases));
   const Step steps[] = {
       {"", "$addB.viaT($addA) @ $addB.viaT($addA)", "A5A|BA5A|B"},
       {"", "$addB.viaT($addC)", "class4|B"},
       {"function ScriptObject::addT(%this, %v) { return \"new\" @ %this.tag @ %v; }",
        "$addA.viaT($addB)", "newB4|A"},
       {"$oldAddT = $addB; $addB.delete();", "$addA.viaT($oldAddT)", "|A"},
   };
   expectSteps(steps, std::size(steps));
   eval("$addA.delete(); $addC.delete();");
}

// Constants of a code block: one entry per text, found again exactly or
// ignoring case, tagged and plain texts apart.
TEST(StringConstTableTest, EqualTextsShareTheirEntry)
{
   Compiler::StringConstTable table;
   const U32 ab = table.add("Ab");
   EXPECT_EQ(ab, table.add("Ab"));
   const U32 lower = table.add("ab");
   EXPECT_NE(ab, lower);
   EXPECT_EQ(ab, table.add("AB", false));
   const U32 tag = table.add("x", true, true);
   const U32 plain = table.add("x");
   EXPECT_NE(tag, plain);
   EXPECT_EQ(tag, table.add("X", false, true));
   EXPECT_EQ(plain + 2, table.getTotalLength()); // the tag took 7 bytes, the plain "x" 2
   std::vector<U32> offsets;
   for (int i = 0; i < 300; i++)
      offsets.push_back(table.add(("name" + std::to_string(i)).c_str()));
   for (int i = 0; i < 300; i++)
      EXPECT_EQ(offsets[i], table.add(("NAME" + std::to_string(i)).c_str(), false)) << i;
}
