// The Targa reader. Pixels are read through a small buffer; once the data
// runs out every remaining pixel is the one a value of 0 gives, so a file cut
// short costs no per-pixel stream calls. Run-length packets are clamped to the
// image, colour-map indices are checked against the map, and every size is
// computed in 64 bits and bounded like any bitmap.
#include "gfx/bitmap/libTarga.h"

#include "gfx/bitmap/gBitmap.h"

#include <algorithm>
#include <cstring>

namespace
{
struct TgaHeader
{
   U8 idLength = 0;
   U8 mapType = 0;
   U8 imageType = 0;
   U16 mapFirst = 0;
   U16 mapLength = 0;
   U8 mapEntrySize = 0;
   U16 originX = 0;
   U16 originY = 0;
   U16 width = 0;
   U16 height = 0;
   U8 depth = 0;
   U8 descriptor = 0;
};

// Bytes of the stream through a 4096-byte buffer; past the end every read
// gives false and exhausted() is true.
class ByteReader
{
public:
   explicit ByteReader(Stream& stream) : mStream(stream) {}

   bool readByte(U8& value)
   {
      if (mAt == mCount && !refill())
         return false;
      value = mBuffer[mAt++];
      return true;
   }
   bool exhausted() const { return mExhausted; }

private:
   bool refill()
   {
      if (mExhausted)
         return false;
      U32 want = std::min<U32>(sizeof(mBuffer), bytesLeft());
      mAt = 0;
      mCount = want;
      if (want == 0 || !mStream.readBytes(want, mBuffer))
      {
         mCount = 0;
         mExhausted = true;
      }
      return !mExhausted;
   }
   U32 bytesLeft()
   {
      U32 size = mStream.getStreamSize(), at = mStream.getPosition();
      return at < size ? size - at : 0;
   }

   Stream& mStream;
   U8 mBuffer[4096];
   U32 mAt = 0;
   U32 mCount = 0;
   bool mExhausted = false;
};

bool readHeader(Stream& s, TgaHeader& h)
{
   return s.read(&h.idLength) && s.read(&h.mapType) && s.read(&h.imageType) &&
          s.read(&h.mapFirst) && s.read(&h.mapLength) && s.read(&h.mapEntrySize) &&
          s.read(&h.originX) && s.read(&h.originY) && s.read(&h.width) && s.read(&h.height) &&
          s.read(&h.depth) && s.read(&h.descriptor);
}

U32 bytesFor(U32 bits)
{
   return std::max(1u, (bits + 7) / 8);
}

// Decodes pixels: the file value of each pixel, its colour-map entry, and its
// conversion to the delivered bytes.
class PixelDecoder
{
public:
   // topRowFirst: pixels go to the top row first rather than the bottom row.
   PixelDecoder(const TgaHeader& header, U32 outBytes, bool topRowFirst)
       : mFileBytes(bytesFor(header.depth)), mAlphaBits(header.descriptor & 0x0F),
         mOrigin(((header.descriptor >> 4) & 3) ^ (topRowFirst ? 2u : 0u)), mWidth(header.width),
         mHeight(header.height),
         mOutBytes(outBytes), mMapFirst(header.mapFirst), mConvertBits(header.depth)
   {
   }

   // Reads the colour map (entries little-endian, ceil(size / 8) bytes each).
   bool readMap(ByteReader& reader, const TgaHeader& header, bool apply)
   {
      const U32 entryBytes = bytesFor(header.mapEntrySize);
      std::unique_ptr<U32[]> map(new U32[header.mapLength]);
      for (U32 i = 0; i < header.mapLength; ++i)
      {
         map[i] = 0;
         for (U32 b = 0; b < entryBytes; ++b)
         {
            U8 byte;
            if (!reader.readByte(byte))
               return false;
            map[i] |= U32(byte) << (8 * b);
         }
      }
      if (apply)
      {
         mMap = std::move(map);
         mMapLength = header.mapLength;
         mConvertBits = header.mapEntrySize;
      }
      return true;
   }

   // The delivered bytes of the pixel whose file value is value; false for a
   // colour-map index outside the map.
   bool convert(U32 value, U8 out[4]) const
   {
      if (mMap)
      {
         if (value < mMapFirst || value - mMapFirst >= mMapLength)
            return false;
         value = mMap[value - mMapFirst];
      }
      U32 r, g, b, a = 255;
      if (mConvertBits == 15 || (mConvertBits == 16 && mAlphaBits == 1))
      {
         r = U32(F32((value >> 10) & 0x1F) * 8.2258f);
         g = U32(F32((value >> 5) & 0x1F) * 8.2258f);
         b = U32(F32(value & 0x1F) * 8.2258f);
      }
      else if (mConvertBits == 16)
      {
         r = U32(F32((value >> 11) & 0x1F) * 8.2258f);
         g = U32(F32((value >> 5) & 0x3F) * 4.0476f);
         b = U32(F32(value & 0x1F) * 8.2258f);
      }
      else
      {
         b = value & 0xFF;
         g = (value >> 8) & 0xFF;
         r = (value >> 16) & 0xFF;
         if (mConvertBits == 32 && mAlphaBits != 0)
            a = value >> 24;
      }
      out[0] = U8(std::min(r, 255u));
      out[1] = U8(std::min(g, 255u));
      out[2] = U8(std::min(b, 255u));
      out[3] = U8(a);
      return true;
   }

   // The file value of the next pixel; bytes that cannot be read reset it to 0.
   U32 readValue(ByteReader& reader) const
   {
      U32 value = 0;
      for (U32 b = 0; b < mFileBytes; ++b)
      {
         U8 byte;
         if (!reader.readByte(byte))
            return 0;
         value |= U32(byte) << (8 * b);
      }
      return value;
   }

   // Pixel i of the file's order to its delivered place.
   void store(U8* out, U64 i, const U8 pixel[4]) const
   {
      U64 column = i % mWidth, row = i / mWidth;
      if (mOrigin & 1)
         column = mWidth - 1 - column;
      if (mOrigin & 2)
         row = mHeight - 1 - row;
      std::memcpy(out + (row * mWidth + column) * mOutBytes, pixel, mOutBytes);
   }

private:
   U32 mFileBytes;
   U32 mAlphaBits;
   U32 mOrigin;
   U64 mWidth;
   U64 mHeight;
   U32 mOutBytes;
   U32 mMapFirst;
   U32 mConvertBits;
   std::unique_ptr<U32[]> mMap;
   U32 mMapLength = 0;
};

// Decodes every pixel of the image into out; false for a bad map index.
class ImageDecoder
{
public:
   // The output starts as the pixel of the value 0 everywhere (when that is
   // a valid pixel), so data that runs out needs no further stores.
   ImageDecoder(const PixelDecoder& pixels, ByteReader& reader, U8* out, U64 count, U32 outBytes)
       : mPixels(pixels), mReader(reader), mOut(out), mCount(count)
   {
      U8 zero[4];
      mPrefilled = mPixels.convert(0, zero);
      if (!mPrefilled)
         return;
      const U64 total = count * outBytes;
      std::memcpy(out, zero, outBytes);
      for (U64 filled = outBytes; filled < total; filled *= 2)
         std::memcpy(out + filled, out, std::min(filled, total - filled));
   }

   bool readPlain()
   {
      while (mNext < mCount && !mReader.exhausted())
         if (!storeRun(mPixels.readValue(mReader), 1))
            return false;
      return finish();
   }

   bool readRunLength()
   {
      while (mNext < mCount && !mReader.exhausted())
      {
         U8 header;
         if (!mReader.readByte(header))
            header = 1; // a raw packet of two pixels (of zeros)
         const U64 length = (header & 0x7F) + 1;
         if (header & 0x80)
         {
            if (!storeRun(mPixels.readValue(mReader), length))
               return false;
            continue;
         }
         for (U64 i = 0; i < length && mNext < mCount; ++i)
            if (!storeRun(mPixels.readValue(mReader), 1))
               return false;
      }
      return finish();
   }

private:
   // Stores the value's pixel count times, never past the last pixel.
   bool storeRun(U32 value, U64 count)
   {
      U8 pixel[4];
      if (!mPixels.convert(value, pixel))
         return false;
      for (U64 end = std::min(mCount, mNext + count); mNext < end; ++mNext)
         mPixels.store(mOut, mNext, pixel);
      return true;
   }
   // The data ran out: the remaining pixels are those of the value 0.
   bool finish() { return mNext >= mCount || mPrefilled || storeRun(0, mCount - mNext); }

   const PixelDecoder& mPixels;
   ByteReader& mReader;
   U8* mOut;
   U64 mCount;
   U64 mNext = 0;
   bool mPrefilled = false;
};

bool fail(TgaImageInfo& info, int code)
{
   info.errorCode = code;
   info.error = true;
   return false;
}

bool isColourMappedType(U8 type)
{
   return type == 1 || type == 9;
}

// Bytes per delivered pixel, or 0 for a pixel depth that is not read: only
// 24 and 32 bits are, so the usual 8- and 16-bit palette images are not.
U32 deliveredBytes(const TgaHeader& header)
{
   return header.depth == 24 || header.depth == 32 ? header.depth / 8 : 0;
}
} // namespace

bool tgaDecodeImage(TgaImageInfo& info, Stream& stream, const TgaTarget& target, bool topRowFirst)
{
   TgaHeader header;
   if (!readHeader(stream, header))
      return fail(info, TgaErrorHeader);
   const U32 outBytes = deliveredBytes(header);
   if (outBytes == 0)
      return false;
   if (U64(header.width) * header.height == 0)
      return fail(info, TgaErrorEmpty);
   if (!GBitmap::isSizeAllowed(header.width, header.height))
      return fail(info, TgaErrorTooLarge);
   info.height = header.height;
   info.width = header.width;
   info.bytesPerPixel = int(outBytes);

   ByteReader reader(stream);
   U8 skipped;
   for (U32 i = 0; i < header.idLength; ++i)
      if (!reader.readByte(skipped))
         return fail(info, TgaErrorImageId);
   if (header.imageType == 0)
      return fail(info, TgaErrorNoImage);

   PixelDecoder pixels(header, outBytes, topRowFirst);
   if (header.mapType != 0)
   {
      if (header.imageType == 3 || header.imageType == 11)
         return fail(info, TgaErrorGreyMap);
      U8 size = header.mapEntrySize;
      if (size != 15 && size != 16 && size != 24 && size != 32)
         return fail(info, TgaErrorMapEntrySize);
      // True-colour images may carry a map; it is skipped, not applied.
      if (!pixels.readMap(reader, header, isColourMappedType(header.imageType)))
         return fail(info, TgaErrorMapRead);
   }

   const bool plain = header.imageType >= 1 && header.imageType <= 3;
   if (!plain && !(header.imageType >= 9 && header.imageType <= 11))
      return fail(info, TgaErrorImageType);
   const U64 count = U64(header.width) * header.height;
   U8* out = target(info);
   if (!out)
      return fail(info, TgaErrorTooLarge);
   ImageDecoder image(pixels, reader, out, count, outBytes);
   if (!(plain ? image.readPlain() : image.readRunLength()))
      return fail(info, TgaErrorMapIndex);
   return true;
}

std::unique_ptr<U8[]> tgaLoadImage(TgaImageInfo& info, Stream& stream)
{
   std::unique_ptr<U8[]> out;
   const auto allocate = [&out](const TgaImageInfo& image)
   {
      out.reset(new U8[U64(image.width) * U64(image.height) * U64(image.bytesPerPixel)]);
      return out.get();
   };
   if (!tgaDecodeImage(info, stream, allocate, false))
      return nullptr;
   return out;
}
