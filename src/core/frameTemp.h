// FrameTemp: the frame-temporary allocator for short-lived buffers. One 3 MB
// buffer is allocated at start-up; a user saves the top offset, takes memory by
// advancing it and restores the saved top when done, which is what frees.
// Main thread only; no lock.
#pragma once

#include "platform/types.h"

namespace FrameTemp
{
constexpr U32 DefaultSize = 3 * 1024 * 1024;

void init(U32 size = DefaultSize);
void shutdown();
bool isInitialized();

U32 getTop();
void setTop(U32 top);
U32 getSize();

// Takes size bytes (rounded up to 4). Taking more than the buffer holds is an
// assertion failure and returns null: nothing is ever handed out past the end.
void* alloc(U32 size);

// Saves the top on construction and restores it on destruction.
class Mark
{
public:
   Mark() : mTop(getTop()) {}
   ~Mark() { setTop(mTop); }
   Mark(const Mark&) = delete;
   Mark& operator=(const Mark&) = delete;

private:
   U32 mTop;
};
} // namespace FrameTemp

// A typed frame-temporary array that gives its memory back when it goes out of scope.
template <typename T>
class FrameTempArray
{
public:
   explicit FrameTempArray(U32 count) : mData(static_cast<T*>(FrameTemp::alloc(count * sizeof(T)))) {}
   T* get() const { return mData; }
   T& operator[](U32 i) const { return mData[i]; }
   explicit operator bool() const { return mData != nullptr; }

private:
   FrameTemp::Mark mMark;
   T* mData;
};
