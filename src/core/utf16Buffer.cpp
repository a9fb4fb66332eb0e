#include "core/utf16Buffer.h"

#include "core/frameTemp.h"
#include "core/unicode.h"

#include <cstring>
#include <memory>

namespace
{
U32 unitLength(const UTF16* text)
{
   U32 length = 0;
   while (text[length])
      ++length;
   return length;
}

// Scratch room for a conversion: frame-temporary memory, given back when this
// goes out of scope, or the heap for a text too large for the free part of the
// frame-temporary buffer.
class ScratchUnits
{
public:
   explicit ScratchUnits(size_t count)
   {
      size_t bytes = count * sizeof(UTF16);
      if (FrameTemp::isInitialized() && bytes <= FrameTemp::getSize() - FrameTemp::getTop())
         mData = static_cast<UTF16*>(FrameTemp::alloc(U32(bytes)));
      if (!mData)
      {
         mHeap.reset(new UTF16[count]);
         mData = mHeap.get();
      }
   }
   UTF16* get() const { return mData; }

private:
   FrameTemp::Mark mMark;
   std::unique_ptr<UTF16[]> mHeap;
   UTF16* mData = nullptr;
};
} // namespace

UTF16Buffer::UTF16Buffer()
{
   mUnits.push_back(0);
}

UTF16Buffer::UTF16Buffer(UTF16Buffer&& other) : UTF16Buffer()
{
   mUnits.swap(other.mUnits);
}

UTF16Buffer& UTF16Buffer::operator=(UTF16Buffer&& other) noexcept
{
   mUnits.swap(other.mUnits);
   return *this;
}

UTF16Buffer::UTF16Buffer(const UTF8* text) : UTF16Buffer()
{
   set(text);
}

UTF16Buffer::UTF16Buffer(const UTF16* text) : UTF16Buffer()
{
   set(text);
}

void UTF16Buffer::set(const UTF8* text)
{
   if (!text || !*text)
   {
      assign(nullptr, 0);
      return;
   }
   // A UTF-8 text never needs more units than it has bytes.
   size_t capacity = std::strlen(text) + 1;
   if (capacity > U32_MAX / 2)
      capacity = U32_MAX / 2;
   ScratchUnits scratch(capacity);
   U32 count = convertUTF8toUTF16(text, scratch.get(), U32(capacity));
   assign(scratch.get(), count);
}

void UTF16Buffer::set(const UTF16* text)
{
   assign(text, text ? unitLength(text) : 0);
}

UTF16 UTF16Buffer::getChar(U32 index) const
{
   return index < length() ? mUnits[index] : 0;
}

U32 UTF16Buffer::getUtf8(UTF8* buffer, U32 size) const
{
   return convertUTF16toUTF8(units(), buffer, size);
}

void UTF16Buffer::copyUnits(UTF16* destination) const
{
   std::memcpy(destination, units(), mUnits.size() * sizeof(UTF16));
}

void UTF16Buffer::append(const UTF16Buffer& other)
{
   insert(length(), other);
}

void UTF16Buffer::insert(U32 index, const UTF16Buffer& other)
{
   if (&other == this)
   {
      UTF16Buffer copy(*this);
      insertUnits(index, copy.units(), copy.length());
   }
   else
      insertUnits(index, other.units(), other.length());
}

UTF16Buffer UTF16Buffer::substring(U32 start, U32 count) const
{
   UTF16Buffer piece;
   U32 n = clampCount(start, count);
   if (n > 0)
      piece.assign(units() + start, n);
   return piece;
}

void UTF16Buffer::extract(U32 start, U32 count, UTF16Buffer& out)
{
   U32 n = clampCount(start, count);
   UTF16Buffer piece = substring(start, n);
   if (n > 0)
   {
      UTF16* data = mUnits.address();
      // Close the gap, the terminator included.
      std::memmove(data + start, data + start + n, (mUnits.size() - start - n) * sizeof(UTF16));
      mUnits.setSize(mUnits.size() - n);
      mUnits.compact();
   }
   out = std::move(piece);
}

U32 UTF16Buffer::clampCount(U32 start, U32 count) const
{
   if (start >= length())
      return 0;
   U32 left = length() - start;
   return count < left ? count : left;
}

// units may lie in this buffer (a buffer set from its own units): then count
// is within the size, setSize keeps the storage and the move is safe.
void UTF16Buffer::assign(const UTF16* units, U32 count)
{
   mUnits.setSize(count + 1);
   if (count > 0)
      std::memmove(mUnits.address(), units, count * sizeof(UTF16));
   mUnits[count] = 0;
   mUnits.compact();
}

void UTF16Buffer::insertUnits(U32 index, const UTF16* units, U32 count)
{
   if (count == 0)
      return;
   U32 at = index < length() ? index : length();
   U32 tail = mUnits.size() - at; // the units from at, the terminator included
   mUnits.setSize(mUnits.size() + count);
   UTF16* data = mUnits.address();
   std::memmove(data + at + count, data + at, tail * sizeof(UTF16));
   std::memcpy(data + at, units, count * sizeof(UTF16));
}
