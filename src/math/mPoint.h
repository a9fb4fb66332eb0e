// Points and vectors: Point2I, Point2F, Point3F (and EulerF, the same layout
// holding rotations about x, y and z in radians), Point4F, and the double
// precision Point2D / Point3D that only some math routines use.
//
// Plain values laid out exactly as their members are listed: streams, the bit
// stream and the math routine table read and write them as runs of 32-bit
// values. Default-constructed points are zero.
#pragma once

#include "platform/types.h"

#include <cmath>

class Point2I
{
public:
   S32 x = 0;
   S32 y = 0;

   constexpr Point2I() = default;
   constexpr Point2I(S32 inX, S32 inY) : x(inX), y(inY) {}
   void set(S32 inX, S32 inY)
   {
      x = inX;
      y = inY;
   }
   bool operator==(const Point2I&) const = default;
   Point2I operator+(const Point2I& p) const { return Point2I(x + p.x, y + p.y); }
   Point2I operator-(const Point2I& p) const { return Point2I(x - p.x, y - p.y); }
};

class Point2F
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;

   constexpr Point2F() = default;
   constexpr Point2F(F32 inX, F32 inY) : x(inX), y(inY) {}
   void set(F32 inX, F32 inY)
   {
      x = inX;
      y = inY;
   }
   bool operator==(const Point2F&) const = default;
   Point2F operator+(const Point2F& p) const { return Point2F(x + p.x, y + p.y); }
   Point2F operator-(const Point2F& p) const { return Point2F(x - p.x, y - p.y); }
   Point2F operator*(F32 s) const { return Point2F(x * s, y * s); }
   F32 len() const { return std::sqrt(x * x + y * y); }
};

class Point3F
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;

   constexpr Point3F() = default;
   constexpr Point3F(F32 inX, F32 inY, F32 inZ) : x(inX), y(inY), z(inZ) {}
   void set(F32 inX, F32 inY, F32 inZ)
   {
      x = inX;
      y = inY;
      z = inZ;
   }
   bool operator==(const Point3F&) const = default;

   // Components by index 0..2.
   F32& operator[](U32 i) { return (&x)[i]; }
   F32 operator[](U32 i) const { return (&x)[i]; }

   Point3F operator+(const Point3F& p) const { return Point3F(x + p.x, y + p.y, z + p.z); }
   Point3F operator-(const Point3F& p) const { return Point3F(x - p.x, y - p.y, z - p.z); }
   Point3F operator-() const { return Point3F(-x, -y, -z); }
   Point3F operator*(F32 s) const { return Point3F(x * s, y * s, z * s); }
   Point3F operator/(F32 s) const { return Point3F(x / s, y / s, z / s); }
   Point3F& operator+=(const Point3F& p)
   {
      x += p.x;
      y += p.y;
      z += p.z;
      return *this;
   }
   Point3F& operator-=(const Point3F& p) { return subtract(p); }
   Point3F& operator*=(F32 s)
   {
      x *= s;
      y *= s;
      z *= s;
      return *this;
   }

   // out = this - other, component-wise.
   void difference(const Point3F& other, Point3F& out) const { out = *this - other; }
   // this -= other; returns this.
   Point3F& subtract(const Point3F& other)
   {
      x -= other.x;
      y -= other.y;
      z -= other.z;
      return *this;
   }
   void mulComponents(const Point3F& other, Point3F& out) const
   {
      out.set(x * other.x, y * other.y, z * other.z);
   }
   F32 len() const { return std::sqrt(x * x + y * y + z * z); }
   F32 lenSquared() const { return x * x + y * y + z * z; }
   // No component is NaN or infinite.
   bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
   // Every component within +-0.01 (each square at most 0.0001).
   bool isZero() const
   {
      constexpr F32 epsilon = 0.0001f;
      return x * x <= epsilon && y * y <= epsilon && z * z <= epsilon;
   }
   void setMin(const Point3F& p)
   {
      x = p.x < x ? p.x : x;
      y = p.y < y ? p.y : y;
      z = p.z < z ? p.z : z;
   }
   void setMax(const Point3F& p)
   {
      x = p.x > x ? p.x : x;
      y = p.y > y ? p.y : y;
      z = p.z > z ? p.z : z;
   }
   // Through the math routine table: mPoint3FNormalize (a zero vector becomes
   // (0, 0, 1)) and mPoint3FNormalizeTo (no zero check).
   void normalize();
   void normalize(F32 length);
};

// Rotations about x, y and z in radians; the layout of Point3F.
typedef Point3F EulerF;

class Point4F
{
public:
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 w = 0.0f;

   constexpr Point4F() = default;
   constexpr Point4F(F32 inX, F32 inY, F32 inZ, F32 inW) : x(inX), y(inY), z(inZ), w(inW) {}
   void set(F32 inX, F32 inY, F32 inZ, F32 inW)
   {
      x = inX;
      y = inY;
      z = inZ;
      w = inW;
   }
   bool operator==(const Point4F&) const = default;
};

class Point2D
{
public:
   F64 x = 0.0;
   F64 y = 0.0;

   constexpr Point2D() = default;
   constexpr Point2D(F64 inX, F64 inY) : x(inX), y(inY) {}
};

class Point3D
{
public:
   F64 x = 0.0;
   F64 y = 0.0;
   F64 z = 0.0;

   constexpr Point3D() = default;
   constexpr Point3D(F64 inX, F64 inY, F64 inZ) : x(inX), y(inY), z(inZ) {}
};

inline Point3F operator*(F32 s, const Point3F& p)
{
   return p * s;
}
inline F32 mDot(const Point3F& a, const Point3F& b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3F mCross(const Point3F& a, const Point3F& b)
{
   return Point3F(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

static_assert(sizeof(Point2I) == 8 && sizeof(Point2F) == 8 && sizeof(Point3F) == 12);
static_assert(sizeof(Point4F) == 16 && sizeof(Point2D) == 16 && sizeof(Point3D) == 24);
