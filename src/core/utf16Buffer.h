// UTF16Buffer: the UTF-16 text that editable text controls work on. The units
// sit in a Vector whose last unit is always 0, so an empty buffer holds just
// that terminator and length() is the vector's size less one. Indices and
// counts are in 16-bit units; out-of-range ones are clamped, never followed.
// A plain value owned by its user; main thread (conversion uses FrameTemp).
#pragma once

#include "core/vector.h"
#include "platform/types.h"

class UTF16Buffer
{
public:
   UTF16Buffer();
   explicit UTF16Buffer(const UTF8* text);
   explicit UTF16Buffer(const UTF16* text);
   UTF16Buffer(const UTF16Buffer&) = default;
   UTF16Buffer& operator=(const UTF16Buffer&) = default;
   // A moved-from buffer is left empty or with the target's old text, never
   // without its terminator.
   UTF16Buffer(UTF16Buffer&& other);
   UTF16Buffer& operator=(UTF16Buffer&& other) noexcept;

   // Replaces the contents; null or empty text leaves just the terminator.
   void set(const UTF8* text);
   void set(const UTF16* text);

   // Units before the terminator.
   U32 length() const { return mUnits.size() - 1; }
   // The unit at index; 0 at or past the length.
   UTF16 getChar(U32 index) const;
   // The 0-terminated units; valid until the buffer next changes.
   const UTF16* units() const { return mUnits.address(); }

   // The text as UTF-8 in buffer (at most size bytes with the terminator);
   // returns the bytes written before the terminator.
   U32 getUtf8(UTF8* buffer, U32 size) const;
   // Copies every unit and the terminator: destination holds length() + 1 units.
   void copyUnits(UTF16* destination) const;

   void append(const UTF16Buffer& other);
   // Inserts other's units before index; an index at or past the length appends.
   void insert(U32 index, const UTF16Buffer& other);
   // Up to count units from start; empty when start is not below the length.
   UTF16Buffer substring(U32 start, U32 count) const;
   // Moves up to count units from start into out and closes the gap.
   void extract(U32 start, U32 count, UTF16Buffer& out);

private:
   // The units of [start, start + count) that lie within the text.
   U32 clampCount(U32 start, U32 count) const;
   // Replaces the contents with count units and a terminator; compacts.
   void assign(const UTF16* units, U32 count);
   void insertUnits(U32 index, const UTF16* units, U32 count);

   Vector<UTF16> mUnits;
};
