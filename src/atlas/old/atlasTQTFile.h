// AtlasTQTFile: the tiled quadtree texture file (".tqt") of the
// first-generation chunk terrain. One square tile per quadtree node: level 0
// one tile for the whole terrain, level L 4^L tiles. Each tile is a whole
// DDS image, DXT1 with its full mip chain. Little-endian:
//
//   | "tqt\0" | version U32 (2) | tree depth T U32 | tile size U32 (pixels) |
//   | tile offsets: N x U32, N = (4^T - 1) / 3                             |
//   | tile records at those offsets: size U32, then size bytes of DDS      |
//
// Tile (L, x, y) has index (4^L - 1) / 3 + y * 2^L + x. In a generated file
// the leaf (T - 1, x, y) is the image block of tile row x and tile column y;
// a coarser tile holds its four children at half size: (2x, 2y) top left,
// (2x, 2y + 1) top right, (2x + 1, 2y) bottom left, (2x + 1, 2y + 1) bottom
// right. Records follow the table in the order they were made (the leaves
// row by row, then each coarser tile after its four children).
//
// Reading: the constructor reads the header and the table (on the main
// thread, when the terrain resource is initialised); afterwards loadDDS is
// the stream's only user and may run on the terrain's loader thread. Only
// the table is held in memory. A file that is missing, or whose header or
// table is damaged, leaves the object without a stream (isValid false) and
// every loadDDS fails; offsets and record sizes are checked against the
// file before they are read.
//
// Generation (main thread): createTQT cuts a JPEG into leaf tiles a band of
// tile-size lines at a time (never the whole image), and merge joins four
// files of one depth into a file one level deeper. Both then build every
// coarser tile from its children. The DXT1 encoding is the engine's own
// (DXTEncoder); no graphics device is needed.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class DDSFile;
class FileStream;
class GBitmap;
class Stream;
class StreamedJPEGReader;

class AtlasTQTFile
{
public:
   static constexpr U32 Version = 2;
   static constexpr U32 HeaderSize = 16;
   // Deeper trees would need a table of more than 4^15 / 3 entries.
   static constexpr U32 MaxTreeDepth = 15;

   // An empty file object, for createTQT and merge.
   AtlasTQTFile();
   // Opens the file through the resource manager and reads its header and
   // table; see isValid.
   explicit AtlasTQTFile(const char* path);
   ~AtlasTQTFile();
   AtlasTQTFile(const AtlasTQTFile&) = delete;
   AtlasTQTFile& operator=(const AtlasTQTFile&) = delete;

   // The file was opened and its header and table read.
   bool isValid() const { return mStream != nullptr; }
   U32 getVersion() const { return mVersion; }
   U32 getTreeDepth() const { return mTreeDepth; }
   U32 getTileSize() const { return mTileSize; }
   const Vector<U32>& getOffsets() const { return mOffsets; }

   // Tiles in a tree of the depth, and the table index of a tile.
   static U32 tileCount(U32 treeDepth);
   static U32 tileIndex(U32 level, U32 x, U32 y);

   // A new image of tile (level, x, y), the coordinates wrapping around the
   // level's grid (x and y taken modulo 2^level); null with a console error
   // when the level is not in the tree or the record cannot be read.
   std::unique_ptr<DDSFile> loadDDS(S32 level, S32 x, S32 y);

   // Writes tqtPath from a JPEG exactly tileSize x 2^(treeDepth - 1) pixels
   // wide (and at least that high). False with a console error when nothing
   // or only part of a file could be written.
   bool createTQT(const char* jpegPath, const char* tqtPath, S32 treeDepth, S32 tileSize);
   // Writes path from four open files of one depth and tile size, in the
   // quadrants top left, top right, bottom left, bottom right: their tiles
   // are copied one level down and a new root is made over them.
   bool merge(AtlasTQTFile& first, AtlasTQTFile& second, AtlasTQTFile& third,
              AtlasTQTFile& fourth, const char* path);

private:
   bool readHeader();
   bool readRecord(Stream& stream, U32 level, U32 x, U32 y, std::vector<U8>& bytes) const;
   // Starts a generated file of that shape: opens path for reading and
   // writing (a console error naming the function when it cannot), writes
   // the header and a zero table; tablePosition receives where the table goes.
   bool beginOutput(FileStream& stream, const char* path, const char* function, U32 treeDepth,
                    U32 tileSize, U32& tablePosition);
   bool writeTable(Stream& stream, U32 tablePosition);

   bool writeLeafRows(StreamedJPEGReader& reader, Stream& stream, U32 width);
   // Each returns the record's offset, 0 on failure.
   U32 writeTileRecord(const GBitmap& pixels, Stream& stream);
   U32 generateTile(Stream& stream, U32 level, U32 x, U32 y);
   bool blitChildTile(Stream& stream, U32 level, U32 x, U32 y, GBitmap& destination,
                      U32 left, U32 top, U32 right, U32 bottom);
   bool generateInteriorTiles(Stream& stream);
   bool copyQuadrant(AtlasTQTFile& source, Stream& stream, U32 quadrantX, U32 quadrantY);

   Stream* mStream = nullptr; // a resource manager read stream
   Vector<U32> mOffsets;
   U32 mFileSize = 0;
   U32 mVersion = 0;
   U32 mTreeDepth = 0;
   U32 mTileSize = 0;
};
