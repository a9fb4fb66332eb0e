// AtlasActivationHeightfield: the chunked geometry generator. Every sample
// gets an activation level from the vertical error its omission would cause
// (levels count from the leaves); the levels are propagated so that the
// meshes of neighbouring chunks stay closed, and generateChunkFile writes a
// whole first-generation chunk file: the header, the table of 37-byte chunk
// entries in pre-order and one mesh record per chunk (through AtlasMesher),
// each chunk a triangle strip over its active samples closed by skirts.
#pragma once

#include "atlas/old/atlasHeightfield.h"
#include "atlas/old/atlasMesher.h"

#include <memory>
#include <vector>

class Stream;

// The tallies of one generation run.
struct AtlasGenerationStatistics
{
   U32 inputVertices = 0;
   U32 outputVertices = 0;
   U32 chunks = 0;
   U32 outputBytes = 0;
   AtlasChunkStatistics perLevel;
};

class AtlasActivationHeightfield : public AtlasHeightfield
{
public:
   AtlasActivationHeightfield(U32 logSize, F32 spacing, F32 verticalScale);

   // Checks a run's parameters before anything is read or written: the log
   // size (1 to MaxLogSize), the depth (the leaves keep at least two samples
   // a side and at most 65,536 samples), the error (a number above 0).
   // False with an error naming command.
   static bool checkParameters(const char* command, U32 logSize, S32 depth, F32 baseMaxError);
   // The log size for a size argument that is a power of two or one more,
   // or -1.
   static S32 logSizeOf(S32 size);
   static constexpr U32 MaxLogSize = 14;

   S8 getActivationLevel(S32 x, S32 z) const { return mActivation[index(x, z)]; }
   void setActivationLevel(S32 x, S32 z, S8 level) { mActivation[index(x, z)] = level; }
   void activate(S32 x, S32 z, S32 level);

   // Activation by error over the two root triangles; false when an error
   // is not a number.
   bool calculateActivationLevels(F32 baseMaxError);
   void propagateActivationLevels();
   // Whether every square of the bisection keeps the propagation rule
   // (prints each offence).
   bool checkPropagation();

   S32 getHeightAtLOD(S32 x, S32 z, S32 level) const override;
   S32 chunkLabel(S32 cx, S32 cz) const;
   S32 boundaryLevel(S32 g) const;

   // The whole run; false, with an error, when the parameters are refused
   // or a chunk cannot be written.
   bool generateChunkFile(Stream& stream, S32 depth, F32 baseMaxError);

   bool dumpActivationLevels(const char* path) const;
   bool dumpHeightAtLOD(S32 level, const char* path) const;

   static AtlasGenerationStatistics smStatistics;

protected:
   // The writer of one chunk of this generator.
   virtual std::unique_ptr<AtlasMesher> createMesher(U32 logSize) const;

   const char* mName = "AtlasActivationHeightfield"; // in messages
   AtlasGenerationStatistics* mStatistics = &smStatistics;

private:
   struct Point
   {
      S32 x, z;
      bool operator==(const Point& other) const { return x == other.x && z == other.z; }
   };

   size_t index(S32 x, S32 z) const { return size_t(x) * getSize() + size_t(z); }
   S32 height(const Point& p) const { return sample(p.x, p.z); }
   S32 level(const Point& p) const { return getActivationLevel(p.x, p.z); }

   bool update(F32 baseMaxError, Point apex, Point right, Point left);
   void propagateActivationLevel(Point centre, S32 k, S32 target);
   S32 checkPropagation(Point centre, S32 k, bool& good);
   void generateEmptyTOC(Stream& stream, U32 count);
   bool generateNodeData(Stream& stream, Point corner, S32 logSize, S32 level, S16 parentMin,
                         S16 parentMax);
   void generateSkirt(AtlasMesher& mesher, Point from, Point to, S32 level);
   void generateBlock(AtlasMesher& mesher, S32 level, S32 logSize, Point centre);
   void generateQuadrant(AtlasMesher& mesher, Point left, Point top, Point right, S32 k);
   void emit(AtlasMesher& mesher, Point p);

   std::vector<S8> mActivation;

   // The strip of the chunk being meshed.
   static std::vector<U16> smStrip;
   Point mSlots[2] = {};
   S32 mSlot = 0;
   S32 mRecursion = 0;
   S32 mChunkLevel = 0;
};

// The first generator: the same algorithm writing through AtlasOldMesher,
// with a statistics record of its own and a raw loader that insists on the
// exact file size.
class AtlasOldActivationHeightfield : public AtlasActivationHeightfield
{
public:
   AtlasOldActivationHeightfield(U32 logSize, F32 spacing, F32 verticalScale);

   // As loadRaw16, but false with an error unless the stream holds exactly
   // getSize()^2 samples.
   bool loadRawU16(Stream& stream);

   static AtlasGenerationStatistics smStatistics;

protected:
   std::unique_ptr<AtlasMesher> createMesher(U32 logSize) const override;
};
