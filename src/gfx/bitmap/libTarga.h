// libTarga: the reader of Truevision Targa (".tga") images behind
// GBitmap::readTarga.
//
//   header (18 bytes, little-endian):
//   | ID length U8 | colour-map type U8 | image type U8 | map first entry U16 |
//   | map length U16 | map entry size U8 | origin x U16 | origin y U16 |
//   | width U16 | height U16 | pixel depth U8 | descriptor U8 |
//   then the image ID, the colour map and the image data.
//
// Image types: 1 colour-mapped, 2 true-colour, 3 grey; 9, 10, 11 the same
// run-length encoded. Only pixel depths of 24 and 32 bits are read: for a
// colour-mapped image (types 1 and 9) they are indices into a map of 15, 16,
// 24 or 32-bit entries. The usual palette images, of 8- or 16-bit indices,
// are not read (nothing is delivered, without an error code). The
// descriptor's low 4 bits count alpha bits; bits 4-5 give the origin corner.
//
// Pixels are delivered as R, G, B (3 bytes) or R, G, B, A (4 bytes), the
// bottom row first, each row left to right, whatever the stored origin.
// Pixel data cut short is not an error: the missing bytes read as zero.
#pragma once

#include "core/stream.h"

#include <functional>
#include <memory>

enum TgaError : int
{
   TgaErrorNone = 0,
   TgaErrorHeader = 1,       // the header could not be read
   TgaErrorImageId = 4,      // the image ID could not be skipped
   TgaErrorNoImage = 5,      // image type 0: no image data
   TgaErrorGreyMap = 6,      // a colour map with a grey-scale image
   TgaErrorMapEntrySize = 7, // a colour-map entry size other than 15, 16, 24 or 32
   TgaErrorMapRead = 8,      // the colour map could not be read
   TgaErrorImageType = 10,   // an image type not listed above
   TgaErrorEmpty = 11,       // width or height 0
   TgaErrorMapIndex = 12,    // a pixel's colour-map index lies outside the map
   TgaErrorTooLarge = 13,    // larger than a bitmap may be
};

struct TgaImageInfo
{
   int height = 0;
   int width = 0;
   int bytesPerPixel = 0; // 3 or 4
   int errorCode = TgaErrorNone;
   bool error = false;
};

// The delivered pixels (owned by the caller), or null: after an error with
// the code in info, or without a code for a pixel depth that is not read.
std::unique_ptr<U8[]> tgaLoadImage(TgaImageInfo& info, Stream& stream);

// Where a decode puts its pixels: called once the header is read and found
// sound, with the image's size and bytes per pixel in the record; answers
// width x height x bytesPerPixel writable bytes, or null to stop the decode
// (with the code TgaErrorTooLarge).
using TgaTarget = std::function<U8*(const TgaImageInfo&)>;

// Decodes into the target's memory (every byte of it is written), the top
// row first when topRowFirst, else the bottom row first as tgaLoadImage
// delivers. False as tgaLoadImage gives null; the target's memory may then
// hold part of the image.
bool tgaDecodeImage(TgaImageInfo& info, Stream& stream, const TgaTarget& target, bool topRowFirst);
