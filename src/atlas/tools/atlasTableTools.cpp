// The console commands that make a new terrain file holding one TOC built
// from source data: a geometry TOC from a raw heightfield, or a texture TOC
// from one large JPEG image, from a grid of tile images or from one opacity
// image. Each makes a complete quadtree, stores every leaf (dropping it
// right after its store, so one leaf is held at a time) and lets the TOC
// build the coarser levels from their children.
//
// Arguments are checked before any file is written: tree depths must fit a
// TOC, tile counts and chunk counts per side must be powers of two, a
// geometry chunk must stay within 16-bit indices, tile name patterns may
// hold integer conversions only.
#include "atlas/tools/atlasTableTools.h"

#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "atlas/editor/atlasDiscreteMesh.h"
#include "atlas/old/streamedJPEGReader.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/resource/atlasTexChunk.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "math/mMathFn.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Clearing the lowest set bit leaves zero only when there was a single bit: 16 & 15 is 0, but 12 &
// 11 is 8. Zero and negative values are refused first, and 1 passes, which stands for a tree of
// one level.
bool isPowerOfTwo(S64 value)
{
   return value > 0 && (value & (value - 1)) == 0;
}

// A new file at path holding toc, threads started; null (the file object
// deleted) when it cannot be created.
std::unique_ptr<AtlasFile> createWith(AtlasTOC* toc, const char* path)
{
   auto file = std::make_unique<AtlasFile>();
   // The TOC is added before the file is created, so it is already part of the file object when
   // createNew runs. Callers keep their own pointer to it and may use it only while the returned
   // file lives.
   file->addTOC(toc);
   if (!file->createNew(path))
      return nullptr;
   file->startLoaderThreads();
   return file;
}

// Stores the chunk on the stub and drops it from memory again.
bool storeAndDrop(AtlasResourceTexTOC* toc, S32 level, S32 x, S32 y, AtlasTexChunk* chunk)
{
   // The caller gives the chunk up here and must not use it afterwards. The store's result is
   // saved before the unload, so the memory is released on failure as well.
   AtlasResourceTexStub* stub = toc->getStub(level, x, y);
   const bool stored = toc->setChunk(stub, chunk, true);
   toc->unloadChunk(stub);
   return stored;
}
} // namespace

// --- tile names ------------------------------------------------------------------------

bool formatTileName(const char* pattern, S32 first, S32 second, std::string& out)
{
   // Expands a printf-like pattern by hand, because the pattern comes from a console argument and
   // must not reach snprintf unchecked. "tile_%02d_%02d" with 3 and 7 gives "tile_03_07". Fewer
   // than two conversions are accepted, a third is refused. After a false return the output may
   // hold part of a name.
   out.clear();
   const S32 values[2] = {first, second};
   U32 used = 0;
   for (const char* p = pattern; *p; ++p)
   {
      if (*p != '%')
      {
         out += *p;
         continue;
      }
      // A doubled percent sign stands for one and uses up no value. The extra step here and the
      // loop's own step together skip both characters.
      if (p[1] == '%')
      {
         out += '%';
         ++p;
         continue;
      }
      // %[flags][width]d|i|u|x|X with the next value.
      const char* start = p++;
      // The test for the end of the string is needed because strchr also finds the terminating
      // zero, which would carry the scan past the pattern.
      while (*p && std::strchr("-+ 0#", *p))
         ++p;
      while (*p >= '0' && *p <= '9')
         ++p;
      // Anything else after the width is refused, including a precision such as "%.3d", a length
      // prefix, "%s" and "%n". The length limit keeps the copied conversion to 9 characters, which
      // fits the buffer below with its terminator.
      if (!*p || !std::strchr("diuxX", *p) || used == 2 || p - start > 8)
         return false;
      char spec[16];
      // Copies the conversion alone, from the percent sign to its letter, so snprintf sees exactly
      // one conversion with one integer: "%05d" has a distance of 3 and copies 4 characters.
      std::memcpy(spec, start, size_t(p - start + 1));
      spec[p - start + 1] = '\0';
      char text[64];
      // A very large width is cut to 63 characters by the buffer size instead of overrunning it.
      std::snprintf(text, sizeof(text), spec, values[used++]);
      out += text;
   }
   // The length is tested on the finished name, with the values already filled in.
   return out.size() < 512;
}

// --- heightfields ----------------------------------------------------------------------

bool HeightfieldReader::read(Stream& stream)
{
   // The product is taken in 64 bits, so even the largest positive sides cannot overflow it or the
   // byte count below. A 257 by 257 field needs 132098 bytes.
   const U64 count = U64(mWidth) * U64(mHeight);
   const U64 at = stream.getPosition();
   // The size is checked before the array is allocated. Only too little data is refused; bytes
   // beyond the last sample are left unread.
   if (mWidth <= 0 || mHeight <= 0 || at + count * 2 > stream.getStreamSize())
   {
      Con::errorf("HeightfieldReader::read - read off end of stream; file is too small. Did you "
                  "maybe export "
                  "as 8bit RAW intead of 16bit raw? Or maybe size of RAW is not pow2+1? (ie, 257 "
                  "instead of "
                  "256, 4097 instead of 4096)");
      return false;
   }
   mHeights.resize(size_t(count));
   for (F32& h : mHeights)
   {
      U16 sample = 0;
      if (!stream.read(&sample))
         return false;
      // Samples are fixed point with four fraction bits, so 24 becomes 1.5 and the largest, 65535,
      // becomes 4095.9375.
      h = F32(sample) * 0.0625f;
   }
   return true;
}

// Cuts a square heightfield into leaf chunks of g by g cells, stores them one after another, then
// has the TOC derive the coarser levels. On an error it prints a message and returns, which ends
// the file object with it.
ConsoleFunction(atlasGenerateGeometryFromHeightfield, void, 6, 6,
                "(outFile, rawFile, size, scale, leafSize)")
{
   const char* outFile = argv[1];
   const char* rawFile = argv[2];
   const S32 size = strToInt(argv[3]);
   const F32 scale = strToFloat(argv[4]);
   const S32 g = strToInt(argv[5]);
   // Every leaf stub must exist and a chunk must stay within 16-bit indices.
   if (g <= 0 || (g + 1) * (g + 1) > 65536 || size < g || size % g || !isPowerOfTwo(size / g) ||
       floorLog2(U32(size / g)) + 1 > AtlasTOC::MaxTreeDepth)
   {
      // A leaf has (g + 1) * (g + 1) vertices, so g = 255 gives 65536 and its highest index,
      // 65535, is the last one 16 bits can hold.
      Con::errorf(
          "atlasGenerateGeometryFromHeightfield - size %d and leaf size %d do not make a quadtree: "
          "the leaf size must be 1 to 255 and size / leafSize a power of two up to 16384.",
          size, g);
      return;
   }
   // Number of leaf chunks per side. A size of 2048 with leaf size 32 gives 64 chunks per side and
   // a tree of depth 7, whose last level is 64 wide.
   const S32 B = size / g;
   const S32 depth = floorLog2(U32(B)) + 1;
   for (const char* line :
        {"***************************************************************", "",
         "BE AWARE - THIS FUNCTION IS STILL IN DEVELOPMENT AND WILL NOT GIVE USEFUL RESULTS.",
         "PLEASE USE THE atlasOldGenerateChunkFileFromRaw16 method AND importOldAtlasCHU",
         "TO GENERATE GEOMETRY FOR NOW.", "", "Now generating geometry...", "",
         "***************************************************************"})
      Con::errorf("%s", line);

   Con::printf("atlasGenerateGeometryFromHeightfield - Preparing...");
   Con::printf("   o Preparing geometry TOC.");
   auto* geom = new AtlasResourceGeomTOC;
   geom->initEmpty(depth);
   Con::printf("   o Writing atlas file headers...");
   auto file = std::make_unique<AtlasFile>();
   file->addTOC(geom);
   if (!file->createNew(outFile))
   {
      Con::errorf("atlasGenerateGeometryFromHeightfield - cannot create new atlas file '%s'",
                  outFile);
      return;
   }
   Con::printf("   o Starting loader threads...");
   file->startLoaderThreads();

   // Samples sit on cell corners, so a side of 2048 cells needs 2049 of them.
   const S32 S = size + 1;
   Con::printf("   o Opening %dx%d heightfield ('%s') for processing...", S, S, rawFile);
   FileStream raw;
   if (!raw.open(rawFile, Stream::Read))
   {
      Con::errorf("atlasGenerateGeometryFromHeightfield - cannot open raw heightfield '%s'",
                  rawFile);
      return;
   }
   HeightfieldReader field;
   // The reader takes its dimensions from these two fields, so they must be set before read is
   // called.
   field.mWidth = S;
   field.mHeight = S;
   if (!field.read(raw))
      return;

   Con::printf("   o Generating index buffer...");
   // The leaves share one grid layout, so the indices are worked out once and copied into each
   // mesh.
   std::vector<U16> indices;
   indices.reserve(size_t(6) * g * g);
   for (S32 r = 0; r < g; ++r)
      for (S32 c = 0; c < g; ++c)
      {
         // a is the cell's first corner and b the corner one grid row further. For g = 2, r = 1, c
         // = 0 they are 3 and 6, and the triangles are (3, 4, 7) and (6, 3, 7), which wind the
         // same way.
         const U16 a = U16(r * (g + 1) + c), b = U16((r + 1) * (g + 1) + c);
         for (U16 index : {a, U16(a + 1), U16(b + 1), b, a, U16(b + 1)})
            indices.push_back(index);
      }

   Con::printf("   o Generating vertex data...");
   const U32 vertexCount = U32((g + 1) * (g + 1));
   for (S32 X = 0; X < B; ++X)
      for (S32 Y = 0; Y < B; ++Y)
      {
         AtlasDiscreteMesh mesh;
         mesh.allocate(vertexCount, U32(indices.size()));
         std::copy(indices.begin(), indices.end(), mesh.mIndex);
         // Runs with i fastest, so vertex v equals w * (g + 1) + i. The index buffer counts the
         // same way, and changing the nesting here would break its triangles.
         U32 v = 0;
         for (S32 w = 0; w <= g; ++w)
            for (S32 i = 0; i <= g; ++i, ++v)
            {
               // Both run from 0 to 1 inclusive across the chunk. The sample index used for the
               // height makes neighbours share their border: with g = 32, chunk 0 at w = 32 and
               // chunk 1 at w = 0 both read sample 32, so their edges have equal heights.
               const F32 u = F32(w) / F32(g), t = F32(i) / F32(g);
               mesh.mPos[v] = Point3F((u + F32(X)) * scale * F32(B), (t + F32(Y)) * scale * F32(B),
                                      field.at(X * g + w, Y * g + i));
               mesh.mNormal[v] = Point3F(0.0f, 0.0f, 1.0f);
               mesh.mTexCoord[v] = Point2F(u, t);
            }
         auto* chunk = static_cast<AtlasGeomChunk*>(geom->constructChunk());
         chunk->copyFromDiscreteMesh(&mesh);
         // Collision data is generated from the mesh just copied in, so the copy has to come
         // first, and both must precede the store.
         chunk->generateCollision();
         AtlasResourceGeomStub* stub = geom->getStub(depth - 1, X, Y);
         const bool stored = geom->setChunk(stub, chunk, true);
         geom->unloadChunk(stub);
         if (!stored)
         {
            Con::errorf(
                "atlasGenerateGeometryFromHeightfield - chunk (%d, %d) could not be stored.", X, Y);
            return;
         }
      }
   Con::printf("   o Calculating LOD hierarchy...");
   // Coarser chunks are derived from their children, so this has to wait until the last leaf is
   // stored. The range spans the whole leaf grid.
   geom->regenerate(0, 0, B, B);
   // The file object is destroyed on return, so queued writes are finished first.
   file->waitForPendingWrites();
   Con::printf("   o Done!");
}

// --- texture tables --------------------------------------------------------------------

bool generateTextureTOCFromImage(IStreamedImageReader& reader, const char* jpegFile, S32 treeDepth,
                                 const char* outFile)
{
   // The image is reached through the reader interface and taken in line by line, so it need not
   // fit in memory as a whole.
   if (!reader.open(jpegFile))
   {
      Con::errorf("atlasGenerateTextureTOCFromLargeJPEG - Could not open JPEG '%s'", jpegFile);
      return false;
   }
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Successfully opened JPEG '%s' for reading.",
               jpegFile);
   const U32 W = reader.getWidth();
   // The depth range is tested before the shift uses it, which keeps the shift count valid. The
   // last test makes sure a tile is at least one pixel wide.
   if (treeDepth < 1 || treeDepth > AtlasTOC::MaxTreeDepth || (W >> (treeDepth - 1)) == 0)
   {
      Con::errorf("atlasGenerateTextureTOCFromLargeJPEG - a tree depth of %d does not fit an image "
                  "%u pixels "
                  "wide (1 to %d, at least one pixel a tile).",
                  treeDepth, W, AtlasTOC::MaxTreeDepth);
      return false;
   }
   // An image 4096 pixels wide with a depth of 4 gives 8 tiles per side of 512 pixels each. The
   // division rounds down, so at a width of 1001 the tiles are 125 wide and the last pixel column
   // is not used.
   const S32 T = 1 << (treeDepth - 1);
   const U32 tile = W / U32(T);
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Image is %dpx (hopefully square!).", S32(W));
   Con::printf(
       "atlasGenerateTextureTOCFromLargeJPEG - Tree depth of %d mandates %d tiles on a side.",
       treeDepth, T);
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Therefore, tiles are %dpx wide.", S32(tile));
   // Checked before the band and the bitmaps are allocated, and before an output file is created.
   if (!GBitmap::isSizeAllowed(tile, tile))
   {
      Con::errorf(
          "atlasGenerateTextureTOCFromLargeJPEG - tiles of %upx are too large; use a deeper tree.",
          tile);
      return false;
   }

   auto* tex = new AtlasResourceTexTOC;
   tex->initEmpty(treeDepth);
   std::unique_ptr<AtlasFile> file = createWith(tex, outFile);
   if (!file)
   {
      Con::errorf("atlasGenerateTextureTOCFromLargeJPEG - Could not create new Atlas file '%s'",
                  outFile);
      return false;
   }
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Atlas file '%s' created!", outFile);
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Initialized Atlas threads, now importing "
               "texture data...");

   // Three bytes per pixel with no padding between lines. The band holds one row of tiles across
   // the full image width: 4096 * 3 * 512 bytes, or 6144 kb, in the example above.
   const size_t line = size_t(W) * 3;
   std::vector<U8> band(line * tile, 0);
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Allocating ~%d kb of JPEG decompression "
               "working area...",
               S32(band.size() / 1024));
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Generating %dpx by %dpx leaf tiles...",
               S32(tile), S32(tile));
   // X counts tile rows down the image and Y the tiles along a row. X has to be the outer loop,
   // since lines arrive from top to bottom and the band is refilled for each row.
   for (S32 X = 0; X < T; ++X)
   {
      // Lines past the image's end leave the band as it was.
      for (U32 i = 0; i < tile; ++i)
         reader.readLine(&band[i * line]);
      Con::printf("   - processing row %d...", X);
      for (S32 Y = 0; Y < T; ++Y)
      {
         auto* chunk = static_cast<AtlasTexChunk*>(tex->constructChunk());
         // PNG is lossless, so the leaves lose nothing before the coarser levels are made from
         // them.
         chunk->mFormat = AtlasTexChunk::FormatPNG;
         chunk->mBitmap = std::make_unique<GBitmap>(tile, tile, false, GFXFormatR8G8B8);
         for (U32 i = 0; i < tile; ++i)
            std::memcpy(chunk->mBitmap->getAddress(0, i), &band[i * line + size_t(Y) * tile * 3],
                        tile * 3);
         if (!storeAndDrop(tex, treeDepth - 1, X, Y, chunk))
         {
            Con::errorf("atlasGenerateTextureTOCFromLargeJPEG - tile (%d, %d) could not be stored.",
                        X, Y);
            reader.close();
            return false;
         }
      }
   }
   reader.close();
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Now generating rest of quadtree...");
   // Runs once the leaves are complete, as it makes the coarser tiles from them; the image itself
   // is no longer needed and its reader is already closed.
   tex->regenerate(0, 0, T, T);
   file->waitForPendingWrites();
   Con::printf("atlasGenerateTextureTOCFromLargeJPEG - Done.");
   return true;
}

// Supplies the JPEG reader and passes the text arguments on. The result is dropped, so a script
// learns of a failure only from the console.
ConsoleFunction(atlasGenerateTextureTOCFromLargeJPEG, void, 4, 4, "(jpegFile, treeDepth, outFile)")
{
   StreamedJPEGReader reader;
   generateTextureTOCFromImage(reader, argv[1], strToInt(argv[2]), argv[3]);
}

// Each leaf comes from an image file of its own, named by the pattern, and is stored in the chosen
// format. The first tile that cannot be loaded or stored ends the command, before any coarser
// level is made.
ConsoleFunction(atlasGenerateTextureTOCFromTiles, void, 5, 5,
                "(tilesPerSide, tilePattern, outFile, formatId)")
{
   const S32 T = strToInt(argv[1]);
   const char* pattern = argv[2];
   const char* outFile = argv[3];
   const S32 format = strToInt(argv[4]);
   // The power-of-two test comes first and refuses zero and negative counts, so floorLog2 gets a
   // positive number.
   if (!isPowerOfTwo(T) || floorLog2(U32(T)) + 1 > AtlasTOC::MaxTreeDepth)
   {
      Con::errorf("atlasGenerateTextureTOCFromTiles - leafSize is not a power of 2!");
      return;
   }
   const char* const formatNames[3] = {"JPEG", "PNG", "DDS (DXT)"};
   // The number is used both to index the names above and, unchanged, as the chunk's format, so
   // the order of the names must follow the format values.
   if (format < 0 || format > 2)
   {
      Con::errorf(
          "atlasGenerateTextureTOCFromTiles - Unknown file format ID! Aborting... (use 0-2).");
      return;
   }
   // A trial expansion with zeros finds a malformed pattern before the output file is created.
   std::string name;
   if (!formatTileName(pattern, 0, 0, name))
   {
      Con::errorf("atlasGenerateTextureTOCFromTiles - the tile pattern '%s' may hold two integer "
                  "conversions "
                  "(column, row) and must make names shorter than 512 characters.",
                  pattern);
      return;
   }
   // Eight tiles per side give a depth of 4, whose last level is 8 wide.
   const S32 depth = floorLog2(U32(T)) + 1;
   Con::printf("atlasGenerateTextureTOCFromTiles - Initializing atlas file '%s'...", outFile);
   auto* tex = new AtlasResourceTexTOC;
   tex->initEmpty(depth);
   std::unique_ptr<AtlasFile> file = createWith(tex, outFile);
   if (!file)
   {
      Con::errorf(
          "atlasGenerateTextureTOCFromTiles - could not create new atlas file '%s'. Aborting!",
          outFile);
      return;
   }
   Con::printf(
       "atlasGenerateTextureTOCFromTiles - Atlas started, processing tiles for %d deep tree...",
       depth);
   Con::printf("atlasGenerateTextureTOCFromTiles - Storing tiles in %s format...",
               formatNames[format]);
   for (S32 X = 0; X < T; ++X)
   {
      Con::printf("atlasGenerateTextureTOCFromTiles - processing row %d...", X);
      for (S32 Y = 0; Y < T; ++Y)
      {
         // The pattern's first value is the column and its second the row, counted from the
         // opposite end: with 4 tiles per side, X = 0 loads row 3 and X = 3 loads row 0.
         formatTileName(pattern, Y, T - 1 - X, name);
         std::unique_ptr<GBitmap> image(GBitmap::loadFromBaseName(name.c_str()));
         if (!image)
         {
            Con::errorf("atlasGenerateTextureTOCFromTiles - unable to open tile '%s'! Aborting!",
                        name.c_str());
            return;
         }
         auto* chunk = static_cast<AtlasTexChunk*>(tex->constructChunk());
         chunk->mFormat = U8(format);
         chunk->mBitmap = std::move(image);
         // Stored as DDS, the tile is compressed to DXT1.
         AtlasTexChunk* stored = chunk;
         // The copy is a separate chunk, so the original is deleted here and only the copy goes
         // on. In the other formats both pointers name the same chunk, which must not be deleted.
         if (format == AtlasTexChunk::FormatDDS)
         {
            stored = static_cast<AtlasTexChunk*>(chunk->generateCopy(-1));
            delete chunk;
         }
         if (!storeAndDrop(tex, depth - 1, X, Y, stored))
         {
            Con::errorf(
                "atlasGenerateTextureTOCFromTiles - tile '%s' could not be stored! Aborting!",
                name.c_str());
            return;
         }
      }
   }
   // Needs the full set of leaves, which is why the loop returns early instead of skipping a tile.
   tex->regenerate(0, 0, T, T);
   file->waitForPendingWrites();
   Con::printf("atlasGenerateTextureTOCFromTiles - Done.");
}

// Limits the sum of the four channels to 255, giving way in the order alpha, blue, green, red: the
// channel that reaches the limit is cut to what is left and those after it become zero. With a =
// 200 and b = 100, b drops to 55 and g and r to 0. Pixels whose sum stays below 255 are not
// changed, so sums are never raised.
void normalizeOpacity(U8* pixel)
{
   // References, so the assignments below change the caller's pixel. The sums are computed as int
   // and do not wrap at 256.
   U8& r = pixel[0];
   U8& g = pixel[1];
   U8& b = pixel[2];
   const U8 a = pixel[3];
   if (a == 255)
      r = g = b = 0;
   else if (a + b >= 255)
   {
      b = U8(255 - a);
      g = r = 0;
   }
   else if (a + b + g >= 255)
   {
      // With a = 100, b = 50 and g = 200 the sum is 350, so g is cut to 105 and red gets nothing.
      // The earlier branch has ruled out a + b of 255 or more, so the result is positive.
      g = U8(255 - a - b);
      r = 0;
   }
   else if (a + b + g + r >= 255)
      r = U8(255 - a - b - g);
}

ConsoleFunction(atlasGenerateOpacityTOC, bool, 4, 4, "(imageFile, normalize, outFile)")
{
   const char* imageFile = argv[1];
   const bool normalize = strToBool(argv[2]);
   const char* outFile = argv[3];
   std::unique_ptr<GBitmap> image(GBitmap::loadFromBaseName(imageFile));
   if (!image)
   {
      Con::errorf("atlasGenerateOpacityTOC - unable to open file '%s'!", imageFile);
      return false;
   }
   // normalizeOpacity reads and writes four bytes per pixel, so a three-channel image would be
   // misread and overrun.
   if (image->getFormat() != GFXFormatR8G8B8A8)
   {
      Con::errorf("atlasGenerateOpacityTOC - expecting 32bit PNG!");
      return false;
   }
   // Works in place on the loaded image; the source file is not written.
   if (normalize)
      for (U32 y = 0; y < image->getHeight(); ++y)
         for (U32 x = 0; x < image->getWidth(); ++x)
            normalizeOpacity(image->getAddress(x, y));
   auto* tex = new AtlasResourceTexTOC;
   // A depth of 1 is a tree with just the root, so the image is stored whole as tile (0, 0) of
   // level 0.
   tex->initEmpty(1);
   std::unique_ptr<AtlasFile> file = createWith(tex, outFile);
   if (!file)
   {
      Con::errorf("atlasGenerateOpacityTOC - Could not create new Atlas file '%s'", outFile);
      return false;
   }
   auto* chunk = static_cast<AtlasTexChunk*>(tex->constructChunk());
   // PNG keeps the fourth channel, which carries one of the opacities; JPEG would lose it.
   chunk->mFormat = AtlasTexChunk::FormatPNG;
   chunk->mBitmap = std::move(image);
   const bool stored = storeAndDrop(tex, 0, 0, 0, chunk);
   tex->regenerate(0, 0, 1, 1);
   file->waitForPendingWrites();
   // The script gets the result of the store, returned after the pending writes have finished.
   return stored;
}
