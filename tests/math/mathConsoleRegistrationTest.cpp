// The script math functions and the math console types as the console sees
// them: functions called by name, types reached through the type table.
#include "../consoleTestSupport.h"

#include "console/consoleTypes.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mathTypes.h"

#include <cstdlib>
#include <cstring>
#include <string>

// --- functions -------------------------------------------------------------------------

using MathFunctionRegistration = ConsoleSuite;

TEST_F(MathFunctionRegistration, EachFunctionAnswersByItsName)
{
   // Each row holds the function name followed by its arguments, all as text. Numeric results come
   // back as text too, with up to six significant digits, so pi/2 reads "1.5708".
   struct Case
   {
      std::vector<const char*> call;
      const char* result;
   } cases[] = {
       {{"VectorAdd", "1 2 3", "4 5 6"}, "5 7 9"},
       {{"VectorSub", "1 2 3", "4 5"}, "-3 -3 3"},
       {{"VectorScale", "1 2", "2"}, "2 4 0"},
       {{"VectorNormalize", "3 0 4"}, "0.6 0 0.8"},
       {{"VectorDot", "1 2 3", "4 5 6"}, "32"},
       {{"VectorCross", "1 0 0", "0 1 0"}, "0 0 1"},
       {{"VectorDist", "1 1 1", "4 5 1"}, "5"},
       {{"VectorLen", "3 4 12"}, "13"},
       {{"VectorOrthoBasis", "0 0 1 0"}, "1 0 0 0 1 0 0 0 1"},
       {{"MatrixCreate", "1 2 3", "0 0 1 180"}, "1 2 3 0 0 1 3.14159"},
       {{"MatrixCreateFromEuler", "0 0 0"}, "0 0 0 1 0 0 0"},
       {{"MatrixMultiply", "1 2 3 0 0 1 0", "4 5 6 0 0 1 0"}, "5 7 9 1 0 0 0"},
       {{"MatrixMulVector", "1 2 3 0 0 1 0", "1 1 1"}, "1 1 1"},
       {{"MatrixMulPoint", "1 2 3 0 0 1 0", "1 1 1"}, "2 3 4"},
       {{"getBoxCenter", "0 0 0 2 4 6"}, "1 2 3"},
       {{"mSolveQuadratic", "1", "-3", "2"}, "2 1 2"},
       {{"mSolveCubic", "1", "-6", "11", "-6"}, "3 1 2 3"},
       {{"mSolveQuartic", "1", "0", "-5", "0", "4"}, "4 -2 -1 1 2"},
       {{"mFloor", "-2.5"}, "-3"},
       {{"mCeil", "2.1"}, "3"},
       {{"mFloatLength", "3.14159", "2"}, "3.14"},
       {{"mAbs", "-2.5"}, "2.5"},
       {{"mSqrt", "9"}, "3"},
       {{"mPow", "2", "10"}, "1024"},
       {{"mLog", "1"}, "0"},
       {{"mSin", "0"}, "0"},
       {{"mCos", "0"}, "1"},
       {{"mTan", "0"}, "0"},
       {{"mAsin", "1"}, "1.5708"},
       {{"mAcos", "1"}, "0"},
       {{"mAtan", "1", "0"}, "1.5708"},
       {{"mRadToDeg", "3.14159265"}, "180"},
       {{"mDegToRad", "180"}, "3.14159"},
       {{"mMin", "-1", "2"}, "-1"},
       {{"mMax", "-1", "2"}, "2"},
   };
   // The functions in this table take a fixed number of arguments, which is what allows both wrong
   // counts to be derived from the valid call. A function with optional arguments does not fit
   // here and belongs in the next test.
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.result, callScript(c.call)) << c.call[0];
      // One argument fewer and one more are both refused.
      std::vector<const char*> fewer(c.call.begin(), c.call.end() - 1);
      // The added "1" is a filler; it is the count that has to be refused.
      std::vector<const char*> more = c.call;
      more.push_back("1");
      expectCountRefused(fewer);
      expectCountRefused(more);
   }
}

TEST_F(MathFunctionRegistration, RandomNumbersAndTheRoutineTable)
{
   // The seed fixes the sequence, so the draws below are the same on each run.
   callScript({"setRandomSeed", "12345"});
   EXPECT_EQ("12345", callScript({"getRandomSeed"}));
   EXPECT_EQ("0", callScript({"getRandom", "0"}));
   for (int i = 0; i < 20; ++i)
   {
      // The result arrives as text and is converted before the range check. The bounds are again
      // given high first.
      S32 value = std::atoi(callScript({"getRandom", "5", "2"}).c_str());
      EXPECT_TRUE(value >= 2 && value <= 5) << value;
   }
   // From a nonzero seed the raw values lie between 1 and 2^31 - 2, so the unit value is above 0
   // and below 1.
   F32 unit = F32(std::atof(callScript({"getRandom"}).c_str()));
   EXPECT_TRUE(unit > 0.0f && unit < 1.0f) << unit;

   {
      ConsoleCapture capture;
      callScript({"mathInit", "AVX"});
      // The error is looked up as the first message rather than the sole one, because mathInit
      // goes on to install routines and prints its own lines after it.
      ASSERT_FALSE(capture.all().empty());
      EXPECT_EQ("Error: MathInit(): ignoring unknown math extension 'AVX'",
                capture.all()[0].second);
      // An unknown word alone selects just the C routines. Calling mathInit without words goes
      // back to detection, so later tests do not inherit the reduced choice.
      callScript({"mathInit"}); // back to the detected routines
   }

   // Each of these calls has too many arguments. Too few cannot be tested the same way:
   // getRandomSeed takes none, and getRandom and mathInit also work without any.
   const std::vector<std::vector<const char*>> refused = {
       {"setRandomSeed", "1", "2"},
       {"getRandomSeed", "1"},
       {"getRandom", "1", "2", "3"},
       {"mathInit", "C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
   };
   for (const auto& call : refused)
      expectCountRefused(call);
}

// --- console types -------------------------------------------------------------------------

using MathTypeRegistration = ConsoleSuite;

TEST_F(MathTypeRegistration, EachTypeParsesAndFormatsThroughTheTypeTable)
{
   // Sizes are in bytes, at four per number: Point3F is 3 * 4 = 12 and a matrix 16 * 4 = 64. The
   // two matrix types share one storage layout but read and print different parts of it.
   // MatrixRotation prints its angle in degrees, unlike the script transforms, which print
   // radians.
   struct Case
   {
      S32 typeId;
      const char* typeName;
      const char* className;
      U32 size;
      const char* text;
      const char* printed;
   } cases[] = {
       {TypePoint2I, "TypePoint2I", "Point2I", 8, "1 -2", "1 -2"},
       {TypePoint2F, "TypePoint2F", "Point2F", 8, "1.5 2", "1.5 2"},
       {TypePoint3F, "TypePoint3F", "Point3F", 12, "1 2 3", "1 2 3"},
       {TypePoint4F, "TypePoint4F", "Point4F", 16, "1 2 3 4", "1 2 3 4"},
       {TypeRectI, "TypeRectI", "RectI", 16, "1 2 30 40", "1 2 30 40"},
       {TypeRectF, "TypeRectF", "RectF", 16, "0.5 1 2 3", "0.5 1 2 3"},
       {TypeMatrixPosition, "TypeMatrixPosition", "MatrixPosition", 64, "1 2 3 0.5", "1 2 3 0.5"},
       {TypeMatrixRotation, "TypeMatrixRotation", "MatrixRotation", 64, "0 0 1 90", "0 0 1 90"},
       {TypeBox3F, "TypeBox3F", "Box3F", 24, "1 2 3 4 5 6", "1 2 3 4 5 6"},
   };
   for (const Case& c : cases)
   {
      ConsoleBaseType* type = ConsoleBaseType::getType(c.typeId);
      // The type is dereferenced on the next lines, so a missing registration must end the test
      // here.
      ASSERT_NE(nullptr, type) << c.typeName;
      EXPECT_STREQ(c.typeName, type->getTypeName());
      EXPECT_STREQ(c.className, type->getTypeClassName());
      EXPECT_EQ(c.size, type->getTypeSize()) << c.typeName;
      EXPECT_FALSE(type->isDatablockType()) << c.typeName;

      MatrixF storage; // the identity; large enough for every type
      // The variable refers to storage by address. Setting it parses the text through the type
      // into that memory, and reading it formats the memory back into text.
      Con::addVariable("$mathValue", c.typeId, &storage);
      Con::setVariable("$mathValue", c.text);
      EXPECT_STREQ(c.printed, Con::getVariable("$mathValue")) << c.typeName;
      // The variable must go before storage leaves scope, or the name would keep pointing at a
      // dead object. The check above is an EXPECT, so a mismatch does not skip this step. The next
      // row also reuses the name.
      Con::removeVariable("$mathValue");
   }
}

TEST_F(MathTypeRegistration, TheBraceFormAndBadCountsReachTheType)
{
   // The starting values differ from the ones written, so a component that was not set would show
   // as 9.
   Point3F point(9, 9, 9);
   const char* brace[] = {"4", "5", "6"};
   // The components arrive as three separate strings instead of one text with three numbers.
   Con::setData(TypePoint3F, &point, 0, 3, brace);
   EXPECT_STREQ("4 5 6", Con::getData(TypePoint3F, &point, 0));

   ConsoleCapture capture;
   // The same array is passed with a count of 2, which matches neither accepted form. The point
   // has to keep all of 4 5 6, not take the first two values, and one message is printed.
   Con::setData(TypePoint3F, &point, 0, 2, brace);
   EXPECT_STREQ("4 5 6", Con::getData(TypePoint3F, &point, 0)) << "a bad count changes nothing";
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("Point3F must be set as { x, y, z } or \"x y z\"", capture.all()[0].second);
}
