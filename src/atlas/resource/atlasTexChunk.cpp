/*
 * Loads, stores, copies and combines texture tiles that hold either a decoded bitmap (JPEG, PNG)
 * or a DDS image; mFormat decides which of the two a write uses. A tile gets its image from read,
 * from generate, which builds it out of four finer tiles, or from generateCopy, which can also
 * turn a bitmap into DXT1. Bitmaps pass through restoreOrder before they are written, copied or
 * combined, and that changes the source bitmap in place. decodeImageToBitmap stands apart: it
 * touches no chunk and goes by the leading bytes alone.
 */
#include "atlas/resource/atlasTexChunk.h"

#include "console/console.h"
#include "core/memStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"
#include "math/mRect.h"

#include <algorithm>
#include <cstring>

AtlasTexChunk::AtlasTexChunk() = default;
AtlasTexChunk::~AtlasTexChunk() = default;

namespace
{
// The bitmap in red-first order.
void restoreOrder(GBitmap& bitmap)
{
   if (bitmap.isRedBlueSwapped())
      bitmap.swapRedBlue(true);
}
} // namespace

bool AtlasTexChunk::read(Stream& stream)
{
   // Both old images are dropped before the format byte is read, so a failed read cannot leave the
   // former picture behind. After a decode failure the newly made image object stays in its
   // member, so its presence does not prove that it decoded.
   mBitmap.reset();
   mDDS.reset();
   if (!stream.read(&mFormat))
      return false;
   bool ok = false;
   switch (mFormat)
   {
   case FormatJPEG:
      mBitmap = std::make_unique<GBitmap>();
      ok = mBitmap->readJPEG(stream);
      break;
   case FormatPNG:
      mBitmap = std::make_unique<GBitmap>();
      // Read on the file's deserializer thread: not the main thread's
      // frame-temporary memory.
      ok = mBitmap->readPNG(stream, true);
      break;
   case FormatDDS:
      mDDS = std::make_unique<DDSFile>();
      ok = mDDS->read(stream);
      break;
   default:
      Con::errorf("AtlasTexChunk::read - unknown format!");
      return false;
   }
   if (!ok)
      Con::errorf("AtlasTexChunk::read - failed to read image format!");
   return ok;
}

bool AtlasTexChunk::write(Stream& stream)
{
   if (!stream.write(mFormat))
      return false;
   switch (mFormat)
   {
   case FormatJPEG:
   case FormatPNG:
   {
      if (!mBitmap)
      {
         Con::errorf(mFormat == FormatJPEG ? "AtlasTexChunk::write - (JPEG) no bitmap is present!"
                                           : "AtlasTexChunk::write - (PNG) no bitmap is present!");
         return false;
      }
      restoreOrder(*mBitmap);
      const bool ok = mFormat == FormatJPEG ? mBitmap->writeJPEG(stream) : mBitmap->writePNG(stream);
      if (!ok)
         Con::errorf("AtlasTexChunk::write - failed writing bitmap!");
      return ok;
   }
   case FormatDDS:
      if (!mDDS)
      {
         Con::errorf("AtlasTexChunk::write - (DDS) no DDS is present!");
         return false;
      }
      return writeDDS(stream);
   default:
      Con::errorf("AtlasTexChunk::write - unknown format!");
      return false;
   }
}

bool AtlasTexChunk::writeDDS(Stream& stream)
{
   return mDDS && mDDS->write(stream);
}

void AtlasTexChunk::generate(AtlasChunk* children[4])
{
   AtlasTexChunk* child[4];
   for (U32 i = 0; i < 4; ++i)
      child[i] = dynamic_cast<AtlasTexChunk*>(children[i]);
   // Only the first child is tested here; a DDS child in another place is refused by the format
   // comparison below.
   if (child[0] && child[0]->mFormat == FormatDDS)
   {
      Con::errorf("AtlasTexChunk::generate - DDS LOD generation not currently supported.");
      return;
   }
   // Every child must be there with a bitmap of the first one's size and format.
   for (U32 i = 0; i < 4; ++i)
   {
      const GBitmap* b = child[i] ? child[i]->mBitmap.get() : nullptr;
      const GBitmap* first = child[0] ? child[0]->mBitmap.get() : nullptr;
      if (!b || !first || child[i]->mFormat != child[0]->mFormat ||
          b->getWidth() != first->getWidth() || b->getHeight() != first->getHeight() ||
          b->getFormat() != first->getFormat() || b->getWidth() != b->getHeight())
      {
         Con::errorf("AtlasTexChunk::generate - child %u is missing or differs from the first "
                     "child; nothing is generated.",
                     i);
         return;
      }
   }
   // Nothing in this chunk has changed up to here, so each refusal above leaves its format and
   // image as they were.
   mFormat = child[0]->mFormat;
   const U32 s = std::max(1u, child[0]->mBitmap->getWidth());
   auto parent = std::make_unique<GBitmap>(s, s, true, child[0]->mBitmap->getFormat());
   const U32 half = s / 2;
   for (U32 i = 0; i < 4 && s > 1; ++i)
   {
      GBitmap& b = *child[i]->mBitmap;
      restoreOrder(b);
      // The copy below reads level 1 of the child, so the chain is built when the child has only
      // its full-size level.
      if (b.getNumMipLevels() < 2)
         b.buildMipLevels();
      // With s = 512, half is 256 and a child's level 1 is 256 by 256. Child 2 has column 0 and
      // row 1, so its line y lands at (0, 256 + y) in the parent.
      const U32 column = childColumn(i), row = childRow(i);
      const U32 rowBytes = half * b.getBytesPerPixel();
      for (U32 y = 0; y < half; ++y)
         std::memcpy(parent->getAddress(half * column, half * row + y), b.getBits(1) + y * rowBytes,
                     rowBytes);
   }
   mBitmap = std::move(parent);
   mDDS.reset();
}

AtlasChunk* AtlasTexChunk::generateCopy(S32 format)
{
   auto* copy = new AtlasTexChunk;
   copy->mFormat = format < 0 ? mFormat : U8(format);
   if (mBitmap)
      restoreOrder(*mBitmap);
   if (mDDS)
      copy->mDDS = std::make_unique<DDSFile>(*mDDS);
   else if (mBitmap && copy->mFormat == FormatDDS)
   {
      // A DDS copy of a JPEG or PNG image is compressed to DXT1.
      copy->mDDS = DXTEncoder::compressDXT1(*mBitmap);
      if (!copy->mDDS)
         Con::errorf("AtlasTexChunk::generateCopy - a %ux%u image of this bitmap format cannot be "
                     "compressed to DXT1.", mBitmap->getWidth(), mBitmap->getHeight());
   }
   // The bitmap is left out only when a DDS image takes its place. After a failed compression the
   // copy keeps the bitmap but is still marked DDS, so writing it reports an error.
   if (mBitmap && !(copy->mDDS && copy->mFormat == FormatDDS))
      copy->mBitmap = std::make_unique<GBitmap>(*mBitmap);
   return copy;
}

GBitmap* AtlasTexChunk::decodeImageToBitmap(const U8* bytes, U32 size)
{
   // The signature test below compares four bytes, so shorter input is turned away first.
   if (!bytes || size < 4)
      return nullptr;
   MemStream stream(size, const_cast<U8*>(bytes), true, false);
   auto bitmap = std::make_unique<GBitmap>();
   bool ok = false;
   if (std::memcmp(bytes, "DDS ", 4) == 0)
   {
      DDSFile dds;
      ok = dds.read(stream) && dds.decompressToBitmap(*bitmap);
   }
   else if (bytes[0] == 0x89 && bytes[1] == 'P')
      // Chunks are decoded on the file's deserializer thread: the PNG reader
      // must not take the main thread's frame-temporary memory.
      ok = bitmap->readPNG(stream, true);
   else if (bytes[0] == 0xFF && bytes[1] == 0xD8)
      ok = bitmap->readJPEG(stream);
   return ok ? bitmap.release() : nullptr;
}
