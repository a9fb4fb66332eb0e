// AtlasTexChunk: the texture of one quadtree node of a texture TOC, one image
// stored as JPEG, PNG or DDS.
//
// Stored payload (inside the chunk frame; head 0x48786554 "TexH", tail
// 0x54786554 "TexT"); unlike the other chunks it has no base field:
//
//   field   size  content
//   format  1     0 JPEG, 1 PNG, 2 DDS
//   image   rest  a whole JPEG stream, PNG stream or DDS file
//
// Bitmaps keep the red-first order in which this engine's device takes them;
// a bitmap whose red and blue were exchanged is put back before it is copied
// or combined.
#pragma once

#include "atlas/core/atlasChunk.h"

#include <memory>

class DDSFile;
class GBitmap;

class AtlasTexChunk : public AtlasChunk
{
public:
   static constexpr U32 HeadSentinel = 0x48786554;
   static constexpr U32 TailSentinel = 0x54786554;

   enum Format : U8
   {
      FormatJPEG = 0,
      FormatPNG = 1,
      FormatDDS = 2,
   };

   AtlasTexChunk();
   ~AtlasTexChunk() override;

   bool write(Stream& stream) override;
   bool read(Stream& stream) override;
   // Four children of one size and bitmap format, in the quadtree's child
   // order, become this chunk at that size: each child's half-size level
   // fills its quadrant (child i at column i & 1, row i >> 1). DDS children,
   // missing children and children that differ are refused with an error
   // and nothing is built.
   void generate(AtlasChunk* children[4]) override;
   // A copy in another format (negative: the same); a DDS copy of a bitmap
   // is compressed to DXT1 (with its mip chain). The copy fails on write
   // when its format needs an image it lacks (a JPEG or PNG copy of DDS).
   AtlasChunk* generateCopy(S32 format) override;
   U32 getHeadSentinel() override { return HeadSentinel; }
   U32 getTailSentinel() override { return TailSentinel; }

   // Writes the DDS image as a DDS file (header and every level of every face).
   bool writeDDS(Stream& stream);
   // A new bitmap (the caller owns it) from an encoded image in memory: DDS,
   // PNG or JPEG, told apart by their signatures; null when it does not decode.
   static GBitmap* decodeImageToBitmap(const U8* bytes, U32 size);

   U8 mFormat = FormatPNG;
   std::unique_ptr<GBitmap> mBitmap; // JPEG and PNG
   std::unique_ptr<DDSFile> mDDS;    // DDS
};
