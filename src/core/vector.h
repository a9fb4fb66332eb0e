// Vector: the engine's growable array (count, capacity, elements).
//
// Storage grows in steps of 16 elements: appending to a full vector grows it
// to count + 1 rounded up to the next multiple of 16; setting a larger size
// grows it only past the capacity; `compact` shrinks it to the count rounded
// the same way. Removing an element keeps the order of the rest. The game side
// uses the standard containers; the engine uses this one.
#pragma once

#include "platform/platformAssert.h"
#include "platform/types.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Resizes raw storage to hold newCount elements of elementSize bytes.
// newCount 0 frees the storage; otherwise capacity becomes newCount rounded up
// to a multiple of 16 and the block is reallocated (also when shrinking),
// keeping the old bytes. Returns true.
bool resizeVectorStorage(U32& capacity, U32& count, void*& elements, U32 newCount,
                         U32 elementSize);

// The capacity `resizeVectorStorage` gives for newCount elements. Counts within
// 15 of U32_MAX cannot be rounded up: they get U32_MAX, never less than asked.
constexpr U32 vectorCapacityFor(U32 newCount)
{
   if (newCount > U32_MAX - 15)
      return U32_MAX;
   return newCount == 0 ? 0 : (newCount + 15) & ~U32(15);
}

template <typename T>
class Vector
{
public:
   typedef T value_type;
   typedef T* iterator;
   typedef const T* const_iterator;

   Vector() = default;
   Vector(const Vector& other) { *this = other; }
   Vector(Vector&& other) noexcept { swap(other); }
   Vector(std::initializer_list<T> items)
   {
      reserve(U32(items.size()));
      for (const T& item : items)
         push_back(item);
   }
   ~Vector() { clear(), freeStorage(); }

   Vector& operator=(const Vector& other)
   {
      if (this != &other)
      {
         clear();
         reserve(other.mCount);
         for (const T& item : other)
            push_back(item);
      }
      return *this;
   }
   Vector& operator=(Vector&& other) noexcept
   {
      swap(other);
      return *this;
   }

   // --- size and capacity -------------------------------------------------
   U32 size() const { return mCount; }
   bool empty() const { return mCount == 0; }
   U32 capacity() const { return mCapacity; }
   size_t memSize() const { return size_t(mCapacity) * sizeof(T); }

   void reserve(U32 count)
   {
      if (count > mCapacity)
         setCapacity(vectorCapacityFor(count));
   }

   // Sets the count; new elements are value-initialised.
   void setSize(U32 count)
   {
      if (count > mCapacity)
         setCapacity(vectorCapacityFor(count));
      while (mCount > count)
         mArray[--mCount].~T();
      while (mCount < count)
         new (&mArray[mCount++]) T();
   }

   // Adds n value-initialised elements at the end.
   void increment(U32 n = 1) { setSize(mCount + n); }
   void decrement(U32 n = 1)
   {
      AssertFatal(n <= mCount, "Vector::decrement - below zero");
      setSize(mCount - n);
   }

   // Shrinks the storage to what the count needs.
   void compact() { setCapacity(vectorCapacityFor(mCount)); }

   void clear() { setSize(0); }

   // --- element access ----------------------------------------------------
   T& operator[](U32 index)
   {
      AssertFatal(index < mCount, "Vector index out of range");
      return mArray[index];
   }
   const T& operator[](U32 index) const
   {
      AssertFatal(index < mCount, "Vector index out of range");
      return mArray[index];
   }
   T& first() { return (*this)[0]; }
   const T& first() const { return (*this)[0]; }
   T& last() { return (*this)[mCount - 1]; }
   const T& last() const { return (*this)[mCount - 1]; }
   T* address() { return mArray; }
   const T* address() const { return mArray; }

   iterator begin() { return mArray; }
   iterator end() { return mArray + mCount; }
   const_iterator begin() const { return mArray; }
   const_iterator end() const { return mArray + mCount; }

   // --- insertion and removal ---------------------------------------------
   void push_back(const T& value) { emplace_back(value); }
   void push_back(T&& value) { emplace_back(std::move(value)); }

   // The arguments may refer into this vector: when it must grow, the new
   // element is built before the storage moves.
   template <typename... Args>
   T& emplace_back(Args&&... args)
   {
      if (mCount < mCapacity)
         return *new (&mArray[mCount++]) T(std::forward<Args>(args)...);
      T value(std::forward<Args>(args)...);
      growFor(mCount + 1);
      return *new (&mArray[mCount++]) T(std::move(value));
   }

   void push_front(const T& value) { insert(0, value); }

   void pop_back()
   {
      AssertFatal(mCount > 0, "Vector::pop_back - empty");
      mArray[--mCount].~T();
   }
   void pop_front() { erase(0U); }

   // Inserts before index (index == size appends).
   void insert(U32 index, const T& value)
   {
      AssertFatal(index <= mCount, "Vector::insert - index out of range");
      T copy(value);
      emplace_back(std::move(copy));
      for (U32 i = mCount - 1; i > index; --i)
         std::swap(mArray[i], mArray[i - 1]);
   }

   // Removes the element at index; the following ones move down in order
   // (plain data in one block move).
   void erase(U32 index)
   {
      AssertFatal(index < mCount, "Vector::erase - index out of range");
      if constexpr (std::is_trivially_copyable_v<T>)
         std::memmove(static_cast<void*>(mArray + index), mArray + index + 1,
                      (mCount - index - 1) * sizeof(T));
      else
         for (U32 i = index; i + 1 < mCount; ++i)
            mArray[i] = std::move(mArray[i + 1]);
      pop_back();
   }
   void erase(iterator it) { erase(U32(it - mArray)); }

   // Removes the element at index by moving the last one into its place.
   void erase_fast(U32 index)
   {
      AssertFatal(index < mCount, "Vector::erase_fast - index out of range");
      if (index + 1 < mCount)
         mArray[index] = std::move(mArray[mCount - 1]);
      pop_back();
   }

   // --- search ------------------------------------------------------------
   S32 find_next(const T& value, U32 start = 0) const
   {
      for (U32 i = start; i < mCount; ++i)
         if (mArray[i] == value)
            return S32(i);
      return -1;
   }
   bool contains(const T& value) const { return find_next(value) != -1; }

   void swap(Vector& other) noexcept
   {
      std::swap(mCount, other.mCount);
      std::swap(mCapacity, other.mCapacity);
      std::swap(mArray, other.mArray);
   }

private:
   // Appending to a full vector grows it through the engine's rule.
   void growFor(U32 count) { setCapacity(vectorCapacityFor(count)); }

   void setCapacity(U32 capacity)
   {
      if constexpr (std::is_trivially_copyable_v<T>)
      {
         // Raw storage: the engine's own reallocation rule.
         U32 count = mCount;
         void* block = mArray;
         U32 newCount = capacity < count ? capacity : count;
         resizeVectorStorage(mCapacity, count, block, capacity, sizeof(T));
         mArray = static_cast<T*>(block);
         mCount = newCount;
      }
      else
      {
         T* block = capacity ? static_cast<T*>(std::malloc(size_t(capacity) * sizeof(T))) : nullptr;
         if (capacity && !block)
            throw std::bad_alloc();
         U32 keep = capacity < mCount ? capacity : mCount;
         for (U32 i = 0; i < keep; ++i)
            new (&block[i]) T(std::move(mArray[i]));
         for (U32 i = 0; i < mCount; ++i)
            mArray[i].~T();
         std::free(mArray);
         mArray = block;
         mCount = keep;
         mCapacity = capacity;
      }
   }

   void freeStorage()
   {
      std::free(mArray);
      mArray = nullptr;
      mCapacity = 0;
   }

   U32 mCount = 0;
   U32 mCapacity = 0;
   T* mArray = nullptr;
};
