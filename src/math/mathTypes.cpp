/*
 * Converts math values to and from script text and publishes the conversions as a table of untyped
 * functions. The point, rectangle and box types share two templates that treat a value as a flat
 * run of components, while the matrix types have their own functions because they touch only part
 * of a matrix. A caller finds a table entry by name, then passes its storage through a thin
 * wrapper that restores the value type and calls the typed function. The table is constant and the
 * functions keep no state of their own.
 */
#include "math/mathTypes.h"

#include "console/console.h"
#include "math/mAngAxis.h"
#include "math/mBox.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mRect.h"
#include "math/mathTextInternal.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// The value as its N components of type T, in member order: the vector
// types are runs of S32 or F32 without padding.
template <typename V, typename T> constexpr U32 componentCount = sizeof(V) / sizeof(T);

// One text: the components scanned from it, missing ones kept. Exactly
// `several` texts (0: the brace form is refused): one component each.
// Anything else prints the message and leaves the value as it was.
template <typename T, typename V>
void parseComponents(V& value, S32 argc, const char** argv, U32 several, const char* message)
{
   // The brace form reads count texts once argc equals several, so a non-zero several must equal
   // count, or the loop would read past argv or ignore texts.
   constexpr U32 count = componentCount<V, T>;
   T parts[count];
   // Starting from the old components is what keeps those a short text leaves out: "5" parsed over
   // a Point3F of 1 2 3 gives 5 2 3.
   std::memcpy(parts, &value, sizeof(V));
   // A single text is handled first. The test argc > 1 below then sends zero texts to the message,
   // and also keeps a several of 0 from ever matching.
   if (argc == 1)
      MathText::scan(argv[0], parts, count);
   else if (argc > 1 && U32(argc) == several)
      for (U32 i = 0; i < count; ++i)
      {
         if constexpr (std::is_integral_v<T>)
            parts[i] = MathText::toInt(argv[i]);
         else
            parts[i] = MathText::toFloat(argv[i]);
      }
   else
   {
      Con::printf("%s", message);
      return;
   }
   std::memcpy(&value, parts, sizeof(V));
}

// T is named by the caller and V is deduced. The copy into parts gives the formatter a real array
// of T instead of a cast view of the class, which requires V to be trivially copyable.
template <typename T, typename V> void formatComponents(const V& value, char* buffer, U32 size)
{
   T parts[componentCount<V, T>];
   std::memcpy(parts, &value, sizeof(V));
   MathText::format(buffer, size, parts, componentCount<V, T>);
}

// 24 / 4 and 16 / 4: padding or an added member in these two types would change the count and stop
// the build here.
static_assert(componentCount<Box3F, F32> == 6 && componentCount<RectI, S32> == 4);
} // namespace

// --- points, rectangles, boxes ---------------------------------------------------

// Value type, component type, brace-form count (0: refused), message.
#define MATH_VECTOR_TYPES(X)                                                                       \
   X(Point2I, S32, 2, "Point2I must be set as { x, y } or \"x y\"")                                \
   X(Point2F, F32, 2, "Point2F must be set as { x, y } or \"x y\"")                                \
   X(Point3F, F32, 3, "Point3F must be set as { x, y, z } or \"x y z\"")                           \
   X(Point4F, F32, 4, "Point4F must be set as { x, y, z, w } or \"x y z w\"")                      \
   X(RectI, S32, 4, "RectI must be set as { x, y, w, h } or \"x y w h\"")                          \
   X(RectF, F32, 4, "RectF must be set as { x, y, w, h } or \"x y w h\"")                          \
   X(Box3F, F32, 0, "Box3F must be set as \"xMin yMin zMin xMax yMax zMax\"")

// Defines one parse and format pair per row. T selects the scan and print conversions, so it must
// be the type the members really have; a wrong one would reinterpret their bits.
#define MATH_VECTOR_FUNCTIONS(V, T, several, message)                                              \
   void MathTypes::parse##V(V& value, S32 argc, const char** argv)                                 \
   {                                                                                               \
      parseComponents<T>(value, argc, argv, several, message);                                     \
   }                                                                                               \
   void MathTypes::format##V(const V& value, char* buffer, U32 size)                               \
   {                                                                                               \
      formatComponents<T>(value, buffer, size);                                                    \
   }
MATH_VECTOR_TYPES(MATH_VECTOR_FUNCTIONS)
#undef MATH_VECTOR_FUNCTIONS

// --- matrices ----------------------------------------------------------------------

void MathTypes::parseMatrixPosition(MatrixF& value, S32 argc, const char** argv)
{
   if (argc == 1)
   {
      // These defaults are stored even where the scan stops early, so "5 6" writes 5, 6, 0 and 1
      // instead of keeping the old third component. The brace form below has no such reset: three
      // texts leave element 15 as it was.
      F32 parts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      MathText::scan(argv[0], parts, 4);
      for (U32 i = 0; i < 4; ++i)
         value[4 * i + 3] = parts[i];
   }
   else if (argc > 4)
      Con::printf("Matrix position must be set as { x, y, z, w } or \"x y z w\"");
   else
      for (S32 i = 0; i < argc; ++i)
         value[4 * i + 3] = MathText::toFloat(argv[i]);
}

void MathTypes::formatMatrixPosition(const MatrixF& value, char* buffer, U32 size)
{
   const F32 parts[4] = {value[3], value[7], value[11], value[15]};
   // Dropping a last component of exactly 1 loses nothing, since parsing a single text of three
   // numbers puts the 1 back.
   MathText::format(buffer, size, parts, value[15] == 1.0f ? 3 : 4);
}

void MathTypes::parseMatrixRotation(MatrixF& value, S32 argc, const char** argv)
{
   // The zeros double as the result for a wrong count: that branch only prints, and control still
   // goes on to overwrite the rotation. Three numbers in one text leave the angle at 0.
   F32 parts[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // axis x y z, angle in degrees
   if (argc == 1)
      MathText::scan(argv[0], parts, 4);
   else if (argc == 4)
      for (U32 i = 0; i < 4; ++i)
         parts[i] = MathText::toFloat(argv[i]);
   else
      Con::printf("Matrix rotation must be set as { x, y, z, angle } or \"x y z angle\"");

   // A zero axis (the wrong count included) gives the identity rotation.
   MatrixF rotation;
   AxisAngleF(Point3F(parts[0], parts[1], parts[2]), mDegToRad(parts[3])).toMatrix(rotation);
   // Only the upper 3x3 block is copied, so column 3 and the bottom row survive. Position and
   // rotation can therefore be set on the same matrix in either order.
   for (U32 row = 0; row < 3; ++row)
      for (U32 col = 0; col < 3; ++col)
         value(row, col) = rotation(row, col);
}

void MathTypes::formatMatrixRotation(const MatrixF& value, char* buffer, U32 size)
{
   // Reverses parseMatrixRotation: the axis is brought to unit length and the angle turned back to
   // degrees. Text parsed with a longer axis therefore does not print back as it was written, and
   // "%g" rounds to six significant digits.
   AxisAngleF rotation;
   rotation.setFromMatrix(value);
   mPoint3FNormalize(rotation.axis);
   const F32 parts[4] = {rotation.axis.x, rotation.axis.y, rotation.axis.z,
                         mRadToDeg(rotation.angle)};
   MathText::format(buffer, size, parts, 4);
}

// --- the type table ------------------------------------------------------------

namespace
{
// Parse is a template argument, not a run-time one, so the instantiations all share the plain
// signature that TypeInfo::parse holds. The cast is unchecked: storage must point to a live V,
// which holds only when the entry matches the field's type.
template <typename V, void (*Parse)(V&, S32, const char**)>
void parseStorage(void* storage, S32 argc, const char** argv)
{
   Parse(*static_cast<V*>(storage), argc, argv);
}

// The printing counterpart, under the same condition on storage; it takes the value as const and
// writes only to buffer.
template <typename V, void (*Format)(const V&, char*, U32)>
void formatStorage(const void* storage, char* buffer, U32 size)
{
   Format(*static_cast<const V*>(storage), buffer, size);
}

// type name, class text, value type, parse/format suffix
#define MATH_CONSOLE_TYPES(X)                                                                      \
   X("TypePoint2I", "Point2I", Point2I, Point2I)                                                   \
   X("TypePoint2F", "Point2F", Point2F, Point2F)                                                   \
   X("TypePoint3F", "Point3F", Point3F, Point3F)                                                   \
   X("TypePoint4F", "Point4F", Point4F, Point4F)                                                   \
   X("TypeRectI", "RectI", RectI, RectI)                                                           \
   X("TypeRectF", "RectF", RectF, RectF)                                                           \
   X("TypeMatrixPosition", "MatrixPosition", MatrixF, MatrixPosition)                              \
   X("TypeMatrixRotation", "MatrixRotation", MatrixF, MatrixRotation)                              \
   X("TypeBox3F", "Box3F", Box3F, Box3F)

// The value type and the suffix are separate arguments because both matrix rows store a MatrixF
// but need different functions. The size comes from sizeof(V), so it follows the class.
#define MATH_TYPE_ENTRY(name, className, V, suffix)                                                \
   {name, className, sizeof(V), parseStorage<V, MathTypes::parse##suffix>,                         \
    formatStorage<V, MathTypes::format##suffix>},

// The entries are literals, sizes and function addresses, so the table is filled in before any
// constructor runs. Console types built during static construction rely on that.
const MathTypes::TypeInfo kTypes[] = {MATH_CONSOLE_TYPES(MATH_TYPE_ENTRY)};
#undef MATH_TYPE_ENTRY
// Adding a row to the list above means raising this number, a reminder that the console type also
// needs its own id and registration.
static_assert(arrayCount(kTypes) == 9);
} // namespace

// The pointer refers to the static table itself: it stays valid for the whole run and is not to be
// freed.
const MathTypes::TypeInfo* MathTypes::getTypes(U32& count)
{
   count = U32(arrayCount(kTypes));
   return kTypes;
}

const MathTypes::TypeInfo* MathTypes::findType(const char* typeName)
{
   // The match is exact and case-sensitive, against the registration name and not the class text:
   // "TypeBox3F" is found, "Box3F" is not. A null name fails the test on each entry and ends in
   // the null result.
   for (const TypeInfo& type : kTypes)
      if (typeName && std::strcmp(type.typeName, typeName) == 0) return &type;
   return nullptr;
}
