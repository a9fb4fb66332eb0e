// The bitmap layer's pixel routines: mip-level halving of 16-bit R5G5B5A1,
// 24-bit R8G8B8, 32-bit and one-byte images and the 24-to-16-bit conversion. Bitmaps
// call them through the entries below, which processor start-up may point at
// processor-specific variants computing the same results.
//
// R5G5B5A1 pixel (one native U16):
//   bits 15-11 red | 10-6 green | 5-1 blue | 0 flag (alpha)
// R8G8B8 pixel: three bytes, red, green, blue.
// The first two halvings and the conversion are replaceable entries.
//
// Halving: the destination is max(1, width / 2) x max(1, height / 2) pixels.
// A source one pixel wide or tall averages neighbouring pairs; otherwise each
// destination pixel averages the 2 x 2 block at (2x, 2y). A source of odd size
// leaves its last row or column out. Nothing outside the source is read.
#pragma once

#include "platform/types.h"

namespace BitmapRoutines
{
typedef void (*HalveFn)(const void* src, void* dst, U32 srcWidth, U32 srcHeight);
// dst may be src itself: each 3-byte pixel becomes a 2-byte one in place.
typedef void (*ConvertFn)(const U8* src, U16* dst, U32 pixelCount);

// R5G5B5A1: per 5-bit channel, 2 x 2 blocks (a + b + c + d) >> 2, pairs
// (a + b) >> 1; the flag bit of the result is 0.
extern HalveFn halve5551;
// R8G8B8: per channel, 2 x 2 blocks (a + b + c + d + 2) >> 2, pairs (a + b + 1) >> 1.
extern HalveFn halveRGB;
// R8G8B8A8 and R8G8B8X8: the same box filter over four channels (no
// processor-specific variants exist for it).
void halveRGBA(const void* src, void* dst, U32 srcWidth, U32 srcHeight);
// A8 and L8: the same box filter over their one channel.
void halveOneChannel(const void* src, void* dst, U32 srcWidth, U32 srcHeight);
// R8G8B8 to R5G5B5A1: each channel's top 5 bits, flag bit 1.
extern ConvertFn convertRGBTo5551;

// The portable routines.
void halve5551Portable(const void* src, void* dst, U32 srcWidth, U32 srcHeight);
void halveRGBPortable(const void* src, void* dst, U32 srcWidth, U32 srcHeight);
void convertRGBTo5551Portable(const U8* src, U16* dst, U32 pixelCount);

// Points the entries at the best routines for the processor properties
// (ProcessorProperties bits). Only portable routines exist on this platform,
// so every processor gets them; the entry points stay for variants.
void select(U32 processorProperties);
} // namespace BitmapRoutines
