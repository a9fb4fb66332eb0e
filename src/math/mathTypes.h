// The text forms of the math console types: how a field or variable of a
// math type is set from script text and printed back.
//
// Each type has a parse and a format function over its storage; the console
// type registration wraps them (ConsoleBaseType::parseValue / formatValue),
// formatting into a 256-byte block of the console's return buffer. Parsing
// takes the texts the console gives: one text is the whole value ("x y z"),
// several are the brace form ("{ x, y, z }"), one component each. A wrong
// count prints the type's message at normal level and, except for
// MatrixRotation, leaves the value unchanged; no text beyond argc is read.
//
//   type name            class text        size  one text           several texts
//   TypePoint2I          Point2I             8   "%d %d"            exactly 2
//   TypePoint2F          Point2F             8   "%g %g"            exactly 2
//   TypePoint3F          Point3F            12   "%g %g %g"         exactly 3
//   TypePoint4F          Point4F            16   "%g %g %g %g"      exactly 4
//   TypeRectI            RectI              16   "%d %d %d %d"      exactly 4
//   TypeRectF            RectF              16   "%g %g %g %g"      exactly 4
//   TypeMatrixPosition   MatrixPosition     64   column 3 (+ m15)   2 to 4
//   TypeMatrixRotation   MatrixRotation     64   axis, degrees      exactly 4
//   TypeBox3F            Box3F              24   six "%g"           not accepted
#pragma once

#include "platform/types.h"

class Box3F;
class MatrixF;
class Point2F;
class Point2I;
class Point3F;
class Point4F;
class RectF;
class RectI;

// The console type ids of the nine types, set when the console types are
// constructed (before main); fields and bound variables name their type by them.
extern S32 TypePoint2I;
extern S32 TypePoint2F;
extern S32 TypePoint3F;
extern S32 TypePoint4F;
extern S32 TypeRectI;
extern S32 TypeRectF;
extern S32 TypeMatrixPosition;
extern S32 TypeMatrixRotation;
extern S32 TypeBox3F;

namespace MathTypes
{
// Size of the block a format writes into.
constexpr U32 FormatSize = 256;

// One console type: its names, element size and text conversions over
// untyped storage (the type's value).
struct TypeInfo
{
   const char* typeName;
   const char* className;
   U32 size;
   void (*parse)(void* storage, S32 argc, const char** argv);
   void (*format)(const void* storage, char* buffer, U32 size);
};

// The nine math types in the order above.
const TypeInfo* getTypes(U32& count);
// The type of that registration name; null when there is none.
const TypeInfo* findType(const char* typeName);

// --- typed forms -------------------------------------------------------------------
// Missing components of a single text keep their previous values.
void parsePoint2I(Point2I& value, S32 argc, const char** argv);
void parsePoint2F(Point2F& value, S32 argc, const char** argv);
void parsePoint3F(Point3F& value, S32 argc, const char** argv);
void parsePoint4F(Point4F& value, S32 argc, const char** argv);
void parseRectI(RectI& value, S32 argc, const char** argv);
void parseRectF(RectF& value, S32 argc, const char** argv);
void parseBox3F(Box3F& value, S32 argc, const char** argv);
// Touches column 3 only. One text first resets elements 3, 7, 11 to 0 and 15
// to 1, then reads x y z [w] into them; 2 to 4 texts set element 4i + 3 from
// text i; more than 4 print the message; none changes nothing.
void parseMatrixPosition(MatrixF& value, S32 argc, const char** argv);
// Touches the rotation block only: axis x y z and angle in degrees, from one
// text or four; any other count prints the message and resets the rotation
// to identity.
void parseMatrixRotation(MatrixF& value, S32 argc, const char** argv);

void formatPoint2I(const Point2I& value, char* buffer, U32 size);
void formatPoint2F(const Point2F& value, char* buffer, U32 size);
void formatPoint3F(const Point3F& value, char* buffer, U32 size);
void formatPoint4F(const Point4F& value, char* buffer, U32 size);
void formatRectI(const RectI& value, char* buffer, U32 size);
void formatRectF(const RectF& value, char* buffer, U32 size);
void formatBox3F(const Box3F& value, char* buffer, U32 size);
// Elements 3, 7, 11, and 15 too when it is not exactly 1.
void formatMatrixPosition(const MatrixF& value, char* buffer, U32 size);
// The rotation as a normalised axis and an angle in degrees.
void formatMatrixRotation(const MatrixF& value, char* buffer, U32 size);
} // namespace MathTypes
