// The math console types' text forms: the type table, the one-text and brace
// forms, partial texts, the matrix position and rotation forms, and wrong
// counts (the message, the value kept, no text read beyond the count).
#include "math/mathTypes.h"
#include "../core/consoleCapture.h"
#include "math/mMath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The argument texts in a heap block of exactly their count, so that a read
// past the last one is caught by the address sanitizer.
class Args
{
public:
   // Only the pointers are copied, not the characters, so the texts have to outlive the object;
   // the string literals used in these tests do. An empty list gives a count of 0 and a block with
   // no element that may be read.
   Args(std::initializer_list<const char*> texts)
       : mCount(S32(texts.size())), mTexts(std::make_unique<const char*[]>(texts.size()))
   {
      S32 i = 0;
      for (const char* text : texts)
         mTexts[i++] = text;
   }
   S32 count() const { return mCount; }
   const char** texts() const { return mTexts.get(); }

private:
   S32 mCount;
   std::unique_ptr<const char*[]> mTexts;
};

// Goes through the table entry rather than the typed functions, so the type is known only by its
// name. The value is taken by reference, so a raw byte array can be passed and its own address
// reaches parse. An unknown name records a failure and gives an empty text instead of calling
// through null.
template <typename V> std::string parseAndFormat(const char* typeName, V& value, const Args& args)
{
   const MathTypes::TypeInfo* type = MathTypes::findType(typeName);
   EXPECT_NE(nullptr, type) << typeName;
   if (!type) return "";
   type->parse(&value, args.count(), args.texts());
   char buffer[MathTypes::FormatSize];
   type->format(&value, buffer, sizeof(buffer));
   return buffer;
}
} // namespace

TEST(MathConsoleTypes, TableNamesClassTextsAndSizes)
{
   // The rows are compared by index, so the order of the table is checked too. Sizes are in bytes:
   // a box is six 4-byte numbers, 24, and both matrix types are sixteen, 64.
   const struct
   {
      const char* typeName;
      const char* className;
      U32 size;
   } expected[] = {
       {"TypePoint2I", "Point2I", 8},
       {"TypePoint2F", "Point2F", 8},
       {"TypePoint3F", "Point3F", 12},
       {"TypePoint4F", "Point4F", 16},
       {"TypeRectI", "RectI", 16},
       {"TypeRectF", "RectF", 16},
       {"TypeMatrixPosition", "MatrixPosition", 64},
       {"TypeMatrixRotation", "MatrixRotation", 64},
       {"TypeBox3F", "Box3F", 24},
   };
   U32 count = 0;
   const MathTypes::TypeInfo* types = MathTypes::getTypes(count);
   // This has to stop the test on a mismatch: the loop runs to the table's own count and would
   // read past the expected rows if the table were longer.
   ASSERT_EQ(arrayCount(expected), count);
   for (U32 i = 0; i < count; ++i)
   {
      EXPECT_STREQ(expected[i].typeName, types[i].typeName);
      EXPECT_STREQ(expected[i].className, types[i].className);
      EXPECT_EQ(expected[i].size, types[i].size) << expected[i].typeName;
   }
   // A name outside the table gives null, not a fallback entry, so callers have to test the
   // result.
   EXPECT_EQ(nullptr, MathTypes::findType("TypeColorF"));
}

TEST(MathConsoleTypes, OneTextAndBraceForms)
{
   // A value comes either as one text holding all the numbers or as one text per component; both
   // have to print the same way, joined by single spaces.
   const struct
   {
      const char* typeName;
      Args args;
      const char* printed;
   } cases[] = {
       {"TypePoint2I", {"3 -4"}, "3 -4"},
       {"TypePoint2I", {"7", "8"}, "7 8"},
       {"TypePoint2F", {"0.5 1e3"}, "0.5 1000"},
       {"TypePoint3F", {"1", "2.25", "-3"}, "1 2.25 -3"},
       {"TypePoint4F", {"1 2 3 4"}, "1 2 3 4"},
       {"TypeRectI", {"10", "20", "30", "40"}, "10 20 30 40"},
       {"TypeRectF", {"0.125 0.25 1 2"}, "0.125 0.25 1 2"},
       {"TypeBox3F", {"-1 -2 -3 1 2 3"}, "-1 -2 -3 1 2 3"},
       // Brace components are plain numbers: other text reads as 0.
       {"TypePoint3F", {"1", "2abc", "3"}, "1 0 3"},
       // %g keeps six significant digits.
       {"TypePoint2F", {"3.14159265 1234567"}, "3.14159 1.23457e+06"},
   };
   for (const auto& c : cases)
   {
      // Cleared for each case, so nothing carries over from the one before. The size and the
      // alignment suit the largest type in the table, as parse writes through a bare pointer.
      alignas(16) U8 storage[64] = {};
      EXPECT_EQ(c.printed, parseAndFormat(c.typeName, storage, c.args)) << c.typeName;
   }
}

TEST(MathConsoleTypes, PartialTextKeepsTheMissingComponents)
{
   Point3F p(7.0f, 8.0f, 9.0f);
   // Each temporary lives until the end of the full call, so the pointer from the second one stays
   // valid while parsing. The text gives x and y only, and z keeps its 9.
   MathTypes::parsePoint3F(p, Args{"1 2"}.count(), Args{"1 2"}.texts());
   EXPECT_EQ(Point3F(1.0f, 2.0f, 9.0f), p);

   RectI r(1, 2, 3, 4);
   const Args text{"5 6 x 8"}; // the scan stops at the first non-number
   // After 5 and 6 the scan meets x, so the 8 behind it is not reached and the last two components
   // keep 3 and 4.
   MathTypes::parseRectI(r, text.count(), text.texts());
   EXPECT_EQ(RectI(5, 6, 3, 4), r);
}

TEST(MathConsoleTypes, WrongCountsPrintTheMessageAndKeepTheValue)
{
   // The counts lie on both sides of the accepted ones, down to no text at all. The box is refused
   // even with six texts, one for each number, because it takes the one-text form only; the matrix
   // position takes up to four, so five is the first count too many.
   const struct
   {
      const char* typeName;
      Args args;
      const char* message;
   } cases[] = {
       {"TypePoint2I", {"1", "2", "3"}, "Point2I must be set as { x, y } or \"x y\""},
       {"TypePoint2F", {}, "Point2F must be set as { x, y } or \"x y\""},
       {"TypePoint3F", {"1", "2"}, "Point3F must be set as { x, y, z } or \"x y z\""},
       {"TypePoint3F", {"1", "2", "3", "4"}, "Point3F must be set as { x, y, z } or \"x y z\""},
       {"TypePoint4F", {"1", "2", "3"}, "Point4F must be set as { x, y, z, w } or \"x y z w\""},
       {"TypeRectI", {"1", "2"}, "RectI must be set as { x, y, w, h } or \"x y w h\""},
       {"TypeRectF",
        {"1", "2", "3", "4", "5"},
        "RectF must be set as { x, y, w, h } or \"x y w h\""},
       {"TypeBox3F",
        {"1", "2", "3", "4", "5", "6"},
        "Box3F must be set as \"xMin yMin zMin xMax yMax zMax\""},
       {"TypeMatrixPosition",
        {"1", "2", "3", "4", "5"},
        "Matrix position must be set as { x, y, z, w } or \"x y z w\""},
   };
   for (const auto& c : cases)
   {
      alignas(16) U8 storage[64];
      // The pattern runs 1, 8, 15 and so on, and no two of the 64 bytes are equal or zero, so a
      // cleared or shifted component shows up in the comparison.
      for (U32 i = 0; i < sizeof(storage); ++i)
         storage[i] = U8(i * 7 + 1);
      U8 before[64];
      std::memcpy(before, storage, sizeof(storage));

      // Made anew for each case, so the count of one line below belongs to this parse alone.
      ConsoleCapture console;
      MathTypes::findType(c.typeName)->parse(storage, c.args.count(), c.args.texts());
      EXPECT_EQ(0, std::memcmp(before, storage, sizeof(storage))) << c.typeName;
      // Stops the test unless there is exactly one line, as the next two checks index the first
      // element.
      ASSERT_EQ(1u, console.all().size()) << c.typeName;
      EXPECT_EQ(U32(Con::Normal), console.all()[0].first);
      EXPECT_EQ(c.message, console.all()[0].second);
   }
}

TEST(MathConsoleTypes, MatrixPositionForms)
{
   // The rotation is deliberately not the identity: a parse that rebuilt the whole matrix would
   // otherwise go unnoticed.
   MatrixF m(EulerF(0.1f, 0.2f, 0.3f), Point3F(1.0f, 2.0f, 3.0f));
   const MatrixF rotationBefore = m;
   char text[MathTypes::FormatSize];
   MathTypes::formatMatrixPosition(m, text, sizeof(text));
   EXPECT_STREQ("1 2 3", text) << "element 15 is 1: three numbers";

   const Args four{"1 2 3 0.5"};
   // The fourth number goes to element 15. Once that is 0.5 instead of 1, the printed form grows
   // to four numbers.
   MathTypes::parseMatrixPosition(m, four.count(), four.texts());
   MathTypes::formatMatrixPosition(m, text, sizeof(text));
   EXPECT_STREQ("1 2 3 0.5", text);

   const Args three{"4 5 6"};
   MathTypes::parseMatrixPosition(m, three.count(), three.texts());
   MathTypes::formatMatrixPosition(m, text, sizeof(text));
   EXPECT_STREQ("4 5 6", text) << "one text sets element 15 back to 1";

   // Two to four texts set only the elements given.
   const Args two{"-1", "-2"};
   MathTypes::parseMatrixPosition(m, two.count(), two.texts());
   // The z of 6 is left over from the text "4 5 6" parsed before.
   EXPECT_EQ(Point3F(-1.0f, -2.0f, 6.0f), m.getPosition());
   EXPECT_EQ(1.0f, m[15]);
   // Elements 3, 7 and 11, which hold the position, and 15 are left out. The rest must equal the
   // copy taken at the start exactly, so this covers all three parses so far.
   for (U32 i : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u, 12u, 13u, 14u})
      EXPECT_EQ(rotationBefore[i], m[i]) << "element " << i;

   const Args none{};
   // Zero texts leave the position as it was, like any other wrong count.
   MathTypes::parseMatrixPosition(m, none.count(), none.texts());
   EXPECT_EQ(Point3F(-1.0f, -2.0f, 6.0f), m.getPosition());
}

TEST(MathConsoleTypes, MatrixRotationForms)
{
   MatrixF m;
   // Set before parsing, so that the later check can show that the rotation forms leave the
   // position alone.
   m.setPosition(Point3F(7.0f, 8.0f, 9.0f));
   const Args text{"0 0 1 90"};
   MathTypes::parseMatrixRotation(m, text.count(), text.texts());
   // The engine's positive turn about +z takes forward (+y) to right (+x),
   // as a positive Euler z angle does.
   Point3F p(0.0f, 1.0f, 0.0f);
   // Only the rotation acts on a vector: (0, 1, 0) becomes (1, 0, 0) with none of the 7, 8, 9
   // added.
   m.mulVectorInPlace(p);
   EXPECT_NEAR(1.0f, p.x, 1e-6f);
   EXPECT_NEAR(0.0f, p.y, 1e-6f);
   EXPECT_EQ(Point3F(7.0f, 8.0f, 9.0f), m.getPosition());

   char printed[MathTypes::FormatSize];
   MathTypes::formatMatrixRotation(m, printed, sizeof(printed));
   F32 v[4] = {};
   // The numbers are read back and compared with a tolerance, since rounding in the conversion to
   // axis and angle could print a tiny value where 0 is meant. All four must be read before they
   // are checked.
   ASSERT_EQ(4, std::sscanf(printed, "%g %g %g %g", &v[0], &v[1], &v[2], &v[3])) << printed;
   EXPECT_NEAR(0.0f, v[0], 1e-5f);
   EXPECT_NEAR(0.0f, v[1], 1e-5f);
   EXPECT_NEAR(1.0f, v[2], 1e-5f);
   EXPECT_NEAR(90.0f, v[3], 1e-3f);

   const Args brace{"1", "0", "0", "180"};
   MathTypes::parseMatrixRotation(m, brace.count(), brace.texts());
   // A half turn about x takes y to -y, so the diagonal element for y is the cosine of 180
   // degrees, -1.
   EXPECT_NEAR(-1.0f, m(1, 1), 1e-6f);

   ConsoleCapture console;
   const Args five{"0", "0", "1", "90", "1"};
   MathTypes::parseMatrixRotation(m, five.count(), five.texts());
   ASSERT_EQ(1u, console.all().size());
   EXPECT_EQ("Matrix rotation must be set as { x, y, z, angle } or \"x y z angle\"",
             console.all()[0].second);
   MatrixF expected;
   expected.setPosition(Point3F(7.0f, 8.0f, 9.0f));
   // This differs from the position form, which keeps its value on a wrong count. The half turn
   // set just above is lost, while the position survives.
   EXPECT_EQ(expected, m) << "a wrong count resets the rotation to identity";
}

TEST(MathConsoleTypes, FormatIsCutToTheBlock)
{
   const Box3F box(-1.5e30f, -2.5e30f, -3.5e30f, 1.5e30f, 2.5e30f, 3.5e30f);
   char buffer[16];
   std::memset(buffer, 'x', sizeof(buffer));
   // A size of 12 leaves room for 11 characters and the terminator: "-1.5e+30" is 8, the space 1
   // and "-2" the last 2. The buffer is larger than the size given, so a write past it lands on a
   // filler byte and not outside the array.
   MathTypes::formatBox3F(box, buffer, 12);
   EXPECT_STREQ("-1.5e+30 -2", buffer);
   EXPECT_EQ('x', buffer[12]) << "nothing written past the given size";
}
