// AtlasTQTFile: reading tiles, generating files from a JPEG or from four
// files, and the script functions generateTQT and mergeTQT.
//
// Limits that turn bad files into errors: the depth is 1 to 15 and the
// table must fit in the file; a record must start after the table and end
// inside the file; tile coordinates wrap by remainder. Generation makes a
// missing coarser tile from its children, and refuses a missing tile at the
// leaf level (there is nothing below it to make it from).
#include "atlas/old/atlasTQTFile.h"

#include "atlas/old/streamedJPEGReader.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
bool tileError(S32 level, S32 x, S32 y)
{
   Con::errorf("AtlasTQTFile::loadDDS - encountered problem reading DDS (%d, %d@%d)", x, y, level);
   return false;
}

// Fills a rectangle of an R8G8B8 bitmap with an R8G8B8A8 image of side
// `side` scaled to it, each target pixel the mean of the source pixels it
// covers (at half size a 2 x 2 box, the linear filter's result).
void scaleInto(const U8* rgba, U32 side, GBitmap& target, U32 left, U32 top, U32 right, U32 bottom)
{
   const U32 width = right - left, height = bottom - top;
   for (U32 dy = 0; dy < height; ++dy)
   {
      const U32 y0 = dy * side / height, y1 = std::max(y0 + 1, (dy + 1) * side / height);
      for (U32 dx = 0; dx < width; ++dx)
      {
         const U32 x0 = dx * side / width, x1 = std::max(x0 + 1, (dx + 1) * side / width);
         U32 sum[3] = {};
         for (U32 y = y0; y < y1; ++y)
            for (U32 x = x0; x < x1; ++x)
               for (U32 ch = 0; ch < 3; ++ch)
                  sum[ch] += rgba[(size_t(y) * side + x) * 4 + ch];
         const U32 count = (y1 - y0) * (x1 - x0);
         U8* out = target.getAddress(left + dx, top + dy);
         for (U32 ch = 0; ch < 3; ++ch)
            out[ch] = U8((sum[ch] + count / 2) / count);
      }
   }
}
} // namespace

AtlasTQTFile::AtlasTQTFile() = default;

AtlasTQTFile::AtlasTQTFile(const char* path)
{
   Con::printf("Loading TQT '%s'...", path ? path : "");
   ResManager* manager = ResManager::get();
   mStream = manager && path ? manager->openStreamByPath(path) : nullptr;
   if (!mStream)
   {
      Con::errorf("No TQT file found!");
      return;
   }
   mFileSize = mStream->getStreamSize();
   Con::printf("   - Filesize = %d", mFileSize);
   if (!readHeader())
   {
      manager->closeStream(mStream);
      mStream = nullptr;
      mOffsets.clear();
   }
}

AtlasTQTFile::~AtlasTQTFile()
{
   if (mStream && ResManager::get())
      ResManager::get()->closeStream(mStream);
}

U32 AtlasTQTFile::tileCount(U32 treeDepth)
{
   return treeDepth == 0 ? 0 : U32(((U64(1) << (2 * treeDepth)) - 1) / 3);
}

U32 AtlasTQTFile::tileIndex(U32 level, U32 x, U32 y)
{
   return tileCount(level) + (y << level) + x;
}

// --- reading ---------------------------------------------------------------------------

bool AtlasTQTFile::readHeader()
{
   U8 tag[4];
   if (!mStream->readBytes(4, tag) || !mStream->read(&mVersion) || !mStream->read(&mTreeDepth) ||
       !mStream->read(&mTileSize))
   {
      Con::errorf("AtlasTQTFile - the header is cut short.");
      return false;
   }
   Con::printf("   - Version %d, depth=%d, tile size=%d", mVersion, mTreeDepth, mTileSize);
   if (mTreeDepth < 1 || mTreeDepth > MaxTreeDepth)
   {
      Con::errorf("AtlasTQTFile - tree depth %u is not between 1 and %u.", mTreeDepth, MaxTreeDepth);
      return false;
   }
   const U32 count = tileCount(mTreeDepth);
   if (U64(HeaderSize) + U64(count) * 4 > mFileSize)
   {
      Con::errorf("AtlasTQTFile - the table of %u tiles is cut short.", count);
      return false;
   }
   mOffsets.setSize(count);
   for (U32 i = 0; i < count; ++i)
      if (!mStream->read(&mOffsets[i]))
      {
         Con::errorf("AtlasTQTFile - the table of %u tiles is cut short.", count);
         return false;
      }
   return true;
}

// The DDS bytes of a tile's record: the record must start after the table
// and end inside the stream.
bool AtlasTQTFile::readRecord(Stream& stream, U32 level, U32 x, U32 y, std::vector<U8>& bytes) const
{
   const U32 offset = mOffsets[tileIndex(level, x, y)];
   const U64 tableEnd = HeaderSize + U64(mOffsets.size()) * 4, size = stream.getStreamSize();
   U32 length = 0;
   if (offset < tableEnd || U64(offset) + 4 > size || !stream.setPosition(offset) ||
       !stream.read(&length) || length == 0 || U64(offset) + 4 + length > size)
   {
      Con::errorf("AtlasTQTFile - tile (%u, %u@%u) has no record in the file (offset %u).", x, y,
                  level, offset);
      return false;
   }
   bytes.resize(length);
   return stream.readBytes(length, bytes.data());
}

std::unique_ptr<DDSFile> AtlasTQTFile::loadDDS(S32 level, S32 x, S32 y)
{
   if (!mStream || level < 0 || U32(level) >= mTreeDepth)
      return tileError(level, x, y), nullptr;
   // The grid wraps: any coordinate names a tile of the level.
   const S64 n = S64(1) << level;
   const U32 wrappedX = U32((S64(x) % n + n) % n), wrappedY = U32((S64(y) % n + n) % n);
   std::vector<U8> bytes;
   if (!readRecord(*mStream, U32(level), wrappedX, wrappedY, bytes))
      return tileError(level, x, y), nullptr;
   MemStream memory(U32(bytes.size()), bytes.data(), true, false);
   auto dds = std::make_unique<DDSFile>();
   if (!dds->read(memory))
      return tileError(level, x, y), nullptr;
   return dds;
}

// --- generation ------------------------------------------------------------------------

bool AtlasTQTFile::beginOutput(FileStream& stream, const char* path, const char* function,
                               U32 treeDepth, U32 tileSize, U32& tablePosition)
{
   mVersion = Version;
   mTreeDepth = treeDepth;
   mTileSize = tileSize;
   mOffsets.clear();
   mOffsets.setSize(tileCount(mTreeDepth));
   ResManager* manager = ResManager::get();
   if (!path || !manager || !manager->openForWrite(stream, path, Stream::ReadWrite))
   {
      Con::errorf("AtlasTQTFile::%s - could not open '%s' for generation (read AND write).", function,
                  path ? path : "");
      return false;
   }
   bool ok = stream.writeBytes(4, "tqt") && stream.write(mVersion) && stream.write(mTreeDepth) &&
             stream.write(mTileSize);
   tablePosition = stream.getPosition();
   return writeTable(stream, tablePosition) && ok;
}

bool AtlasTQTFile::writeTable(Stream& stream, U32 tablePosition)
{
   bool ok = stream.setPosition(tablePosition);
   for (U32 i = 0; ok && i < mOffsets.size(); ++i)
      ok = stream.write(mOffsets[i]);
   if (!ok)
      Con::errorf("AtlasTQTFile - could not write the tile table.");
   return ok;
}

// A record at the stream's position: its size, then a DXT1 DDS image of the
// pixels with its mip chain. The size is written once the image is.
U32 AtlasTQTFile::writeTileRecord(const GBitmap& pixels, Stream& stream)
{
   std::unique_ptr<DDSFile> dds = DXTEncoder::compressDXT1(pixels);
   const U32 offset = stream.getPosition();
   bool ok = dds && stream.write(U32(0)) && dds->write(stream);
   const U32 end = stream.getPosition();
   ok = ok && stream.setPosition(offset) && stream.write(U32(end - offset - 4)) &&
        stream.setPosition(end);
   if (!ok)
   {
      Con::errorf("AtlasTQTFile - could not write a tile record.");
      return 0;
   }
   return offset;
}

// Reads tile rows of the image a band of tile-size lines at a time and
// writes each band's leaves; tile row r, column c is leaf (T - 1, r, c).
bool AtlasTQTFile::writeLeafRows(StreamedJPEGReader& reader, Stream& stream, U32 width)
{
   const U32 n = width / mTileSize, leaf = mTreeDepth - 1;
   const size_t lineBytes = size_t(width) * 3;
   std::vector<U8> band(lineBytes * mTileSize);
   GBitmap tile(mTileSize, mTileSize, false, GFXFormatR8G8B8);
   for (U32 row = 0; row < n; ++row)
   {
      for (U32 line = 0; line < mTileSize; ++line)
         if (!reader.readLine(band.data() + line * lineBytes))
         {
            Con::errorf("AtlasTQTFile::createTQT - the image ended at line %u.", row * mTileSize + line);
            return false;
         }
      for (U32 column = 0; column < n; ++column)
      {
         for (U32 line = 0; line < mTileSize; ++line)
            std::memcpy(tile.getAddress(0, line), band.data() + line * lineBytes + column * mTileSize * 3,
                        mTileSize * 3);
         const U32 offset = writeTileRecord(tile, stream);
         if (!offset)
            return false;
         mOffsets[tileIndex(leaf, row, column)] = offset;
      }
   }
   return true;
}

bool AtlasTQTFile::createTQT(const char* jpegPath, const char* tqtPath, S32 treeDepth, S32 tileSize)
{
   StreamedJPEGReader reader;
   if (!reader.open(jpegPath))
   {
      Con::errorf("AtlasTQTFile::createTQT - Could not load '%s'.", jpegPath ? jpegPath : "");
      return false;
   }
   const U32 width = reader.getWidth();
   const bool sizes = treeDepth >= 1 && U32(treeDepth) <= MaxTreeDepth && tileSize >= 1 &&
                      GBitmap::isSizeAllowed(U32(tileSize), U32(tileSize)) &&
                      (U64(tileSize) << (treeDepth - 1)) == width;
   if (!sizes)
   {
      Con::errorf("AtlasTQTFile::createTQT - Invalid treeDepth/tileSize (2 ^ (%d - 1) * %d != %d)",
                  treeDepth, tileSize, width);
      return false;
   }
   if (reader.getHeight() < width)
   {
      Con::errorf("AtlasTQTFile::createTQT - the image is %u lines high; %u are needed.",
                  reader.getHeight(), width);
      return false;
   }
   FileStream stream;
   U32 tablePosition = 0;
   if (!beginOutput(stream, tqtPath, "createTQT", U32(treeDepth), U32(tileSize), tablePosition))
      return false;
   Con::printf("Allocating ~%u kb of JPEG decompression working area...",
               U32((U64(mTileSize) * width * 3) >> 10));
   Con::printf("Generating %ux%u leaf tiles...", width / mTileSize, width / mTileSize);
   const bool ok = writeLeafRows(reader, stream, width) && generateInteriorTiles(stream) &&
                   writeTable(stream, tablePosition);
   reader.close();
   stream.close();
   return ok;
}

bool AtlasTQTFile::generateInteriorTiles(Stream& stream)
{
   // A tree of one level has no interior: its root is its leaf.
   return mTreeDepth < 2 || generateTile(stream, 0, 0, 0) != 0;
}

// A coarser tile from its four children, each made first when missing.
U32 AtlasTQTFile::generateTile(Stream& stream, U32 level, U32 x, U32 y)
{
   if (level + 1 >= mTreeDepth)
   {
      Con::errorf("AtlasTQTFile::generateTile - tile (%u, %u@%u) is missing and lies at the leaf "
                  "level: there are no children to make it of.",
                  x, y, level);
      return 0;
   }
   GBitmap tile(mTileSize, mTileSize, false, GFXFormatR8G8B8);
   const U32 s = mTileSize, h = s / 2, child = level + 1;
   const bool ok = blitChildTile(stream, child, 2 * x + 1, 2 * y + 1, tile, h, h, s, s) &&
                   blitChildTile(stream, child, 2 * x + 1, 2 * y, tile, 0, h, h, s) &&
                   blitChildTile(stream, child, 2 * x, 2 * y + 1, tile, h, 0, s, h) &&
                   blitChildTile(stream, child, 2 * x, 2 * y, tile, 0, 0, h, h);
   const U32 offset = ok ? writeTileRecord(tile, stream) : 0;
   if (offset)
      mOffsets[tileIndex(level, x, y)] = offset;
   return offset;
}

// Tile (level, x, y) scaled into the rectangle; the record is read back from
// the output, and the output's position kept.
bool AtlasTQTFile::blitChildTile(Stream& stream, U32 level, U32 x, U32 y, GBitmap& destination,
                                 U32 left, U32 top, U32 right, U32 bottom)
{
   if (mOffsets[tileIndex(level, x, y)] == 0 && !generateTile(stream, level, x, y))
      return false;
   const U32 position = stream.getPosition();
   std::vector<U8> bytes;
   const bool read = readRecord(stream, level, x, y, bytes);
   stream.setPosition(position);
   DDSFile dds;
   MemStream memory(U32(bytes.size()), bytes.data(), true, false);
   if (!read || !dds.read(memory) || dds.mWidth != mTileSize || dds.mHeight != mTileSize)
   {
      Con::errorf("AtlasTQTFile::blitChildTile - tile (%u, %u@%u) is not a %u-pixel square image.",
                  x, y, level, mTileSize);
      return false;
   }
   std::vector<U8> rgba(size_t(mTileSize) * mTileSize * 4);
   dds.decodeLevel(0, 0, rgba.data());
   scaleInto(rgba.data(), mTileSize, destination, left, top, right, bottom);
   return true;
}

// Copies every tile of the source one level down into its quadrant: source
// tile (L, x, y) becomes (L + 1, 2^L quadrantX + x, 2^L quadrantY + y). A
// record that cannot be read is left out (reported); generation then makes
// what it can from the tiles below.
bool AtlasTQTFile::copyQuadrant(AtlasTQTFile& source, Stream& stream, U32 quadrantX, U32 quadrantY)
{
   bool complete = true;
   std::vector<U8> bytes;
   for (U32 level = 0; level < source.mTreeDepth; ++level)
      for (U32 y = 0; y < (1u << level); ++y)
         for (U32 x = 0; x < (1u << level); ++x)
         {
            if (!source.readRecord(*source.mStream, level, x, y, bytes))
            {
               complete = false;
               continue;
            }
            const U32 offset = stream.getPosition();
            if (!stream.write(U32(bytes.size())) || !stream.writeBytes(U32(bytes.size()), bytes.data()))
               return false;
            mOffsets[tileIndex(level + 1, (quadrantX << level) + x, (quadrantY << level) + y)] = offset;
         }
   return complete;
}

bool AtlasTQTFile::merge(AtlasTQTFile& first, AtlasTQTFile& second, AtlasTQTFile& third,
                         AtlasTQTFile& fourth, const char* path)
{
   AtlasTQTFile* sources[4] = {&first, &second, &third, &fourth};
   for (AtlasTQTFile* source : sources)
      if (!source->isValid() || source->mTreeDepth != first.mTreeDepth ||
          source->mTileSize != first.mTileSize || first.mTreeDepth >= MaxTreeDepth ||
          first.mTileSize == 0 || !GBitmap::isSizeAllowed(first.mTileSize, first.mTileSize))
      {
         Con::errorf("AtlasTQTFile::merge - the four files must be open, of one tile size a bitmap "
                     "may have and of one depth below %u.",
                     MaxTreeDepth);
         return false;
      }
   FileStream stream;
   U32 tablePosition = 0;
   if (!beginOutput(stream, path, "merge", first.mTreeDepth + 1, first.mTileSize, tablePosition))
      return false;
   bool complete = true;
   for (U32 i = 0; i < 4; ++i)
      complete = copyQuadrant(*sources[i], stream, i >> 1, i & 1) && complete;
   const bool ok = generateInteriorTiles(stream) && writeTable(stream, tablePosition);
   stream.close();
   if (ok && !complete)
      Con::errorf("AtlasTQTFile::merge - '%s' lacks the tiles that could not be read.", path);
   return ok && complete;
}

// --- script functions ------------------------------------------------------------------

ConsoleFunction(generateTQT, void, 5, 5, "")
{
   AtlasTQTFile file;
   file.createTQT(argv[1], argv[2], strToInt(argv[3]), strToInt(argv[4]));
   Con::printf("  Done!");
}

ConsoleFunction(mergeTQT, void, 6, 6, "")
{
   AtlasTQTFile first(argv[1]), second(argv[2]), third(argv[3]), fourth(argv[4]);
   AtlasTQTFile merged;
   merged.merge(first, second, third, fourth, argv[5]);
}
