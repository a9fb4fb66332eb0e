// Import of first-generation terrain files into the streamed terrain file
// (".atlas"): a chunk file (".chu") becomes a file with one geometry TOC and
// a tiled quadtree texture file (".tqt") one with one texture TOC. Both keep
// the quadtree: every chunk or tile of the old file becomes the stub of the
// same level and position.
//
// The old files are outside input: a chunk file's header must describe a
// tree it can hold (chunk count (4^D - 1)/3, D = 1..15, the chunk table
// within the file, collision depth 1..8), every chunk head must carry its
// sentinel, a label in 0 .. count - 1 met once, and the level and position
// its label names; every mesh record's counts must fit the file and its
// indices name vertices. Tile offsets and sizes of a texture file are
// checked against the file (AtlasTQTFile). Anything else stops the import
// with an error; the output file keeps what was written before.
#pragma once

#include "atlas/editor/atlasDiscreteMesh.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class AtlasFile;
class AtlasResourceGeomTOC;
class AtlasResourceTexTOC;
class AtlasTQTFile;
class FileStream;
class Stream;

// One mesh record of a chunk file as read, and the vertex arrays made from it.
class OldCHUChunk
{
public:
   static constexpr U32 Sentinel = 0xBEEF1234;
   static constexpr U32 CollisionSentinel = 0xB33FD34D;
   static constexpr U32 Postscript = 0xB1E2E3F4;

   struct Vertex
   {
      S16 x, y, height, delta;
   };

   // Reads the record at the stream's position; false, with an error, for a
   // damaged one.
   bool read(Stream& stream, U32 collisionNodeCount, U32 cellCount);
   // Positions (chunk x, y from -16384..16384 over size from the origin;
   // height times verticalScale), morph offsets (0, 0, delta times
   // verticalScale) and texture coordinates (y / yDivisor, x / xDivisor).
   void buildVertexData(F32 verticalScale, F32 size, F32 originX, F32 originY, F32 xDivisor,
                        F32 yDivisor);
   // A mesh that borrows this chunk's arrays (normals (0, 0, 1) and zero
   // morph coordinates are its own; the caller deletes both with the mesh).
   std::unique_ptr<AtlasDiscreteMesh> lendMesh(std::vector<Point3F>& normals,
                                               std::vector<Point2F>& morphCoords);

   U32 mSentinel = 0;
   std::vector<Vertex> mVertices;
   std::vector<U16> mIndices;
   U32 mTriangleCount = 0;
   U8 mCollisionFlag = 0;
   std::vector<U16> mCollisionNodes; // minimum, maximum per node
   U32 mCollisionSentinel = 0;
   std::vector<U16> mCellStarts;
   std::vector<U16> mCellLists;
   U32 mPostscript = 0;

   std::vector<Point3F> mPositions;
   std::vector<Point3F> mMorphOffsets;
   std::vector<Point2F> mTexCoords;
};

class AtlasImportOldCHUHelper
{
public:
   static constexpr U32 HeadSize = 37;
   static constexpr U32 HeadSentinel = 0xDEADBEEF;

   struct ChunkHead
   {
      U32 sentinel;
      U32 label;
      S32 neighbours[4];
      U8 level;
      S16 x, y;
      S16 minHeight, maxHeight;
      U32 offset;
   };

   AtlasImportOldCHUHelper(const char* path, AtlasFile* file);
   ~AtlasImportOldCHUHelper();

   // Opens the source, reads and checks its header and adds a geometry TOC
   // of its depth to the file.
   bool registerTOC();
   // Reads the chunk table and stores every chunk, leaves first.
   bool populateChunks();

   const char* mPath;
   AtlasFile* mFile;
   std::unique_ptr<FileStream> mStream;
   AtlasResourceGeomTOC* mTOC = nullptr;

   U32 mTag = 0;
   U16 mVersion = 0;
   U16 mTreeDepth = 0;
   F32 mBaseMaxError = 0;
   F32 mVerticalScale = 0;
   F32 mLeafChunkSize = 0;
   U32 mChunkCount = 0;
   U32 mCollisionTreeDepth = 0;

private:
   bool importChunk(const ChunkHead& head, S32 level, S32 x, S32 y);
};

class AtlasImportOldTQTHelper
{
public:
   AtlasImportOldTQTHelper(AtlasFile* file, const char* path);
   ~AtlasImportOldTQTHelper();

   // Opens the source and adds a texture TOC of its depth to the file;
   // false (no TOC) when it cannot be read.
   bool registerTOC();
   // Stores every tile, root first, as a JPEG chunk; false at the first
   // tile that cannot be read or stored.
   bool populateChunks();

   AtlasFile* mFile;
   const char* mPath;
   std::unique_ptr<AtlasTQTFile> mSource;
   AtlasResourceTexTOC* mTOC = nullptr;
   U32 mTreeDepth = 0;
};

// The console commands' work (importOldAtlasCHU and importOldAtlasTQT):
// true when every chunk or tile was imported.
bool atlasImportOldCHU(const char* chuFile, const char* outFile);
bool atlasImportOldTQT(const char* tqtFile, const char* outFile);
