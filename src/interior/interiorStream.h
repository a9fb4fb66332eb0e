// InteriorStream: the reading side of interior files (".dif"). It wraps the
// resource manager's stream and checks every count a file gives against the
// bytes still left, so that a damaged count fails the read instead of
// sizing a table the file cannot fill.
//
// A table is a 32-bit count followed by its elements; elementBytes is the
// smallest number of bytes one element takes in the file. Once a count is
// refused, the reader stays failed and reads nothing more.
#pragma once

#include "console/console.h"
#include "core/color.h"
#include "core/stream.h"
#include "core/vector.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "platform/types.h"

class InteriorStream
{
public:
   explicit InteriorStream(Stream& stream) : mStream(stream) {}

   Stream& stream() { return mStream; }
   // True while no count was refused and the stream reports no error.
   bool ok() const { return !mRefused && mStream.getStatus() == Stream::Ok; }
   // Marks the read failed (a value the format does not allow).
   void refuse() { mRefused = true; }

   U32 bytesLeft()
   {
      if (!mStream.hasCapability(Stream::CanPosition))
         return U32_MAX;
      U32 size = mStream.getStreamSize(), at = mStream.getPosition();
      return at < size ? size - at : 0;
   }

   // Reads a count; false (and failed) when count elements of elementBytes
   // each cannot follow in the bytes left.
   bool count(U32 elementBytes, U32* count)
   {
      *count = 0;
      if (mRefused || !mStream.read(count))
         return false;
      if (U64(*count) * elementBytes > bytesLeft())
      {
         Con::errorf("Interior file: a count of %u does not fit in the %u bytes left.", *count,
                     bytesLeft());
         *count = 0;
         mRefused = true;
         return false;
      }
      return true;
   }

   // A table of plain values (U8, U16, U32, F32): count, then the values.
   template <class T>
   bool values(Vector<T>& table)
   {
      U32 n = 0;
      if (!count(sizeof(T), &n))
         return false;
      table.setSize(n);
      for (T& value : table)
         if (!mStream.read(&value))
            return false;
      return true;
   }

   // A table of records: count, then readOne(element) for each element.
   template <class T, class ReadOne>
   bool table(Vector<T>& table, U32 elementBytes, ReadOne readOne)
   {
      U32 n = 0;
      if (!count(elementBytes, &n))
         return false;
      table.setSize(n);
      for (T& element : table)
         if (!readOne(element) || mStream.getStatus() != Stream::Ok)
            return false;
      return true;
   }

   // A run of reads that each must succeed.
   template <class... T>
   bool read(T*... values)
   {
      return (mStream.read(values) && ...);
   }

   bool point(Point3F& p) { return mStream.readPoint3F(&p); }
   // A plane as four floats: x, y, z, d.
   bool plane(PlaneF& p) { return read(&p.x, &p.y, &p.z, &p.d); }
   // A colour as four bytes (red, green, blue, alpha), each divided by 255.
   bool color(ColorF& c)
   {
      U8 rgba[4];
      if (!mStream.readBytes(4, rgba))
         return false;
      c.set(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
      return true;
   }

private:
   Stream& mStream;
   bool mRefused = false;
};
