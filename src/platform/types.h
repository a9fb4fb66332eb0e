// Fixed-size types of the engine. Files, journals and wire formats are written
// with these and explicit little-endian reads and writes, so that the 64-bit
// build speaks the same formats as the 32-bit client did.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t S8;
typedef std::uint8_t U8;
typedef std::int16_t S16;
typedef std::uint16_t U16;
typedef std::int32_t S32;
typedef std::uint32_t U32;
typedef std::int64_t S64;
typedef std::uint64_t U64;
typedef float F32;
typedef double F64;

typedef char UTF8;
typedef std::uint16_t UTF16;
typedef std::uint32_t UTF32;

typedef std::size_t dsize_t;

// An interned string: two entries name the same text exactly when the pointers
// are equal. The text is owned by the string table and lives until shutdown.
typedef const char* StringTableEntry;

constexpr U8 U8_MAX = 0xFF;
constexpr U16 U16_MAX = 0xFFFF;
constexpr U32 U32_MAX = 0xFFFFFFFFu;
constexpr S32 S32_MAX = 0x7FFFFFFF;
constexpr S32 S32_MIN = -S32_MAX - 1;
constexpr S16 S16_MAX = 0x7FFF;
constexpr S16 S16_MIN = -S16_MAX - 1;
constexpr F32 F32_MAX = 3.402823466e+38F;
constexpr F32 F32_MIN = 1.175494351e-38F;

// Builds a four-character code whose bytes in memory, lowest first, are a b c d.
constexpr U32 makeFourCC(char a, char b, char c, char d)
{
   return U32(U8(a)) | (U32(U8(b)) << 8) | (U32(U8(c)) << 16) | (U32(U8(d)) << 24);
}

template <typename T, std::size_t N>
constexpr std::size_t arrayCount(const T (&)[N])
{
   return N;
}
