// DDSFile: a DirectDraw Surface file in memory, level by level, for the
// texture manager to upload without conversion (or to decode on the CPU where
// a device cannot take the format).
//
//   | "DDS " | header size U32 (124) | flags U32 | height U32 | width U32 |
//   | pitch or linear size U32 | depth U32 | mip count U32 | 11 x U32 reserved |
//   | pixel format: size U32 (32) | flags U32 | four-character code U32 |
//   |   RGB bit count U32 | red, green, blue, alpha masks 4 x U32 |
//   | caps U32 | caps 2 U32 | caps 3 U32 | caps 4 U32 | reserved U32 |
//   | surface data: each face's levels, largest first (offset 128) |
//
// Header flags: 0x1007 caps, height, width and pixel format (one must be
// set); 0x8 pitch and 0x80000 linear size (not both); 0x20000 mip count;
// 0x800000 depth. Pixel format flags: 0x40 RGB, 0x4 four-character code,
// 0x1 alpha present. Caps 2: 0x200 cube map, 0xFC00 the six faces present.
//
// RGB data keeps the file's byte order (the masks say where each channel
// is; A8R8G8B8 files hold blue, green, red, alpha in memory).
//
// Every size read from the file is bounded: sides by GBitmap::MaxSide, the
// mip count by the chain the size allows, and each level by the bytes the
// file holds; data cut short fails the read.
#pragma once

#include "core/vector.h"
#include "gfx/gfxEnums.h"

#include <memory>

class GBitmap;
class Stream;

class DDSFile
{
public:
   enum Flags : U32
   {
      MipMapsFlag = 0x2,
      CubeMapFlag = 0x4,
      VolumeFlag = 0x8,
      PitchSizeFlag = 0x10,
      LinearSizeFlag = 0x20,
      RGBDataFlag = 0x40,
      CompressedDataFlag = 0x80,
   };

   DDSFile();
   DDSFile(const DDSFile& other);
   DDSFile& operator=(const DDSFile&) = delete;
   ~DDSFile();

   // The number of DDSFile objects alive (the script function
   // "getExtantDDSFiles"); kept right whatever threads make and free them.
   static U32 getExtantCount();

   // Reads the header; each failure is a console error and false.
   bool readHeader(Stream& stream);
   // The header and every level of every face (six faces for a cube map;
   // volume files stop after the header). False with a console error when
   // the header is bad or the data is cut short.
   bool read(Stream& stream);
   // Opens the path through the resource manager and reads it.
   bool load(const char* path);
   // Writes the header and every level of every face as read() reads them
   // back; false with a console error when the image holds no data or the
   // stream refuses a byte.
   bool write(Stream& stream) const;

   // Bytes of a level of a surface of the given size: width x height x bytes
   // per pixel, or the 4 x 4 blocks times 8 (DXT1) or 16 (DXT2-5).
   U32 getSurfaceSize(U32 height, U32 width, U32 mipLevel) const;
   U32 getSurfaceSize(U32 mipLevel) const { return getSurfaceSize(mHeight, mWidth, mipLevel); }
   // Bytes of all the levels of one face.
   U32 getFaceSize() const;
   // Bytes of one row of a level (for compressed data one row of blocks).
   U32 getPitch(U32 mipLevel) const;
   U32 getWidth(U32 mipLevel = 0) const;
   U32 getHeight(U32 mipLevel = 0) const;

   U32 mFlags = 0;
   U32 mHeight = 0;
   U32 mWidth = 0;
   U32 mDepth = 0;
   U32 mPitchOrLinearSize = 0;
   U32 mMipMapCount = 0;
   GFXFormat mFormat = GFXFormatR8G8B8A8;
   U32 mBytesPerPixel = 0;    // RGB data only
   U32 mFourCC = 0;           // compressed data only
   U32 mChannelMasks[4] = {}; // red, green, blue, alpha (RGB data)
   U32 mCaps2 = 0;

   // One surface per face; each holds its mip levels, largest first.
   struct SurfaceData
   {
      Vector<std::unique_ptr<U8[]>> mMips;
   };
   Vector<std::unique_ptr<SurfaceData>> mSurfaces;

   // Decodes a face into an R8G8B8A8 bitmap: all levels when the file holds
   // the whole chain, else level 0 only. DXT blocks are decoded on the CPU;
   // RGB data is read through its channel masks. False without data.
   bool decompressToBitmap(GBitmap& out, U32 surface = 0) const;
   // One level of one face to R8G8B8A8 pixels (width x height x 4 bytes).
   bool decodeLevel(U32 surface, U32 mipLevel, U8* rgba) const;

private:
   bool readSurface(Stream& stream, SurfaceData& surface);
};

// Decoders of the block-compressed formats: one 4 x 4 block to 16 R, G, B, A
// pixels (row by row). DXT2 and DXT4 decode like DXT3 and DXT5 (their colours
// stay premultiplied).
namespace DXTDecoder
{
void decodeDXT1Block(const U8 block[8], U8 out[64]);
void decodeDXT3Block(const U8 block[16], U8 out[64]);
void decodeDXT5Block(const U8 block[16], U8 out[64]);
// Decodes a whole image of width x height in the given DXT format into
// R8G8B8A8 pixels; edge blocks are cut to the image.
void decodeImage(GFXFormat format, const U8* blocks, U32 width, U32 height, U8* rgba);
} // namespace DXTDecoder

// The DXT1 encoder, opaque colours only (four-colour blocks). Each block's
// colours are fitted along their principal axis, the fit refined by least
// squares, and the block's mean tried as one colour mixed 2:1 from its end
// points (so that a smooth gradient keeps steps finer than 5:6:5); the
// candidate closest to the pixels is stored.
namespace DXTEncoder
{
// 16 pixels (row by row) of bytesPerPixel bytes (3 or 4; red, green, blue
// first, any alpha ignored) to one 8-byte block.
void encodeDXT1Block(const U8* pixels, U32 bytesPerPixel, U8 block[8]);
// A whole image of width x height pixels to its blocks, row by row
// (((width + 3) / 4) x ((height + 3) / 4) x 8 bytes); pixels past the edge
// repeat the last row and column.
void encodeDXT1Image(const U8* pixels, U32 width, U32 height, U32 bytesPerPixel, U8* blocks);
// A new DXT1 image (the caller owns it) of an R8G8B8 or R8G8B8A8 bitmap with
// the full mip chain, each level box-filtered from the one above; null for
// other formats or an empty bitmap.
std::unique_ptr<DDSFile> compressDXT1(const GBitmap& bitmap);
} // namespace DXTEncoder
