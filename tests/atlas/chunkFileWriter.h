// A small generator of first-generation chunk files for the tests and the
// benchmarks: it drives AtlasMesher over a heightfield into a whole file, as
// the terrain generator does (header, chunk records in pre-order, a mesh
// record per chunk, collision on the leaves), with a mesh of the caller's
// choice per chunk.
#pragma once

#include "atlas/core/atlasTOC.h"
#include "atlas/old/atlasMesher.h"
#include "atlas/old/atlasResource.h"
#include "core/fileStream.h"

#include <cmath>
#include <functional>
#include <string>

// Meshes one chunk: its samples [x0, x0 + size] x [y0, y0 + size]; level
// counts from the root.
using ChuMeshFunction =
    std::function<void(AtlasMesher& mesher, S32 x0, S32 y0, S32 size, S32 level)>;

// A regular grid of at most 8 x 8 quads over the chunk, two triangles each.
inline void chuGridMesh(AtlasMesher& mesher, S32 x0, S32 y0, S32 size, S32)
{
   const S32 step = size >= 8 ? size / 8 : 1;
   for (S32 x = x0; x < x0 + size; x += step)
      for (S32 y = y0; y < y0 + size; y += step)
      {
         const U16 a = mesher.getVertex(x, y), b = mesher.getVertex(x + step, y);
         const U16 c = mesher.getVertex(x, y + step), d = mesher.getVertex(x + step, y + step);
         mesher.addTriangle(a, b, c);
         mesher.addTriangle(c, b, d);
      }
}

// Heights of a rolling landscape; its coarser levels keep only the samples
// on the level's lattice and take the lower corner's height elsewhere.
class ChuRollingField : public AtlasHeightfield
{
public:
   explicit ChuRollingField(U32 logSize, F32 spacing, F32 scale)
       : AtlasHeightfield(logSize, spacing, scale)
   {
      for (S32 x = 0; x < S32(getSize()); ++x)
         for (S32 z = 0; z < S32(getSize()); ++z)
            setSample(x, z, S16(std::lround(900.0 * std::sin(x * 0.37) * std::cos(z * 0.23) +
                                            35.0 * x - 20.0 * z)));
   }
   S32 getHeightAtLOD(S32 x, S32 z, S32 level) const override
   {
      const S32 mask = ~((1 << level) - 1);
      return sample(x & mask, z & mask);
   }
};

// Writes a whole chunk file of the given depth over the field: the header,
// the chunk records in pre-order and a mesh record per chunk (collision on
// the leaves). False when a chunk cannot be written.
inline bool chuWriteFile(const std::string& path, const AtlasHeightfield& field, S32 depth,
                         const ChuMeshFunction& mesh = chuGridMesh)
{
   FileStream out;
   if (!out.open(path.c_str(), Stream::Write))
      return false;
   const U32 count = AtlasTOC::stubCountForDepth(depth);
   const F32 leafSize = std::ldexp(field.mSpacing, S32(field.mLogSize) - depth + 1);
   bool ok = out.write(U32(0x33554843)) && out.write(U16(400)) && out.write(U16(depth)) &&
             out.write(0.5f) && out.write(field.mVerticalScale) && out.write(leafSize) &&
             out.write(count) && out.write(U32(AtlasMesher::CollisionDepth));
   for (U32 i = 0; ok && i < count * AtlasResourceEntry::HeaderSize; ++i)
      ok = out.write(U8(0xFF));
   ok = ok && out.setPosition(AtlasResource::HeaderSize);
   std::function<bool(S32, S32, S32)> chunk = [&](S32 level, S32 x, S32 y) {
      const S32 n = 1 << level;
      const S32 size = 1 << (S32(field.mLogSize) - level);
      auto label = [&](S32 cx, S32 cy) -> S32 {
         return cx < 0 || cy < 0 || cx >= n || cy >= n ? -1
                                                        : S32(AtlasTOC::nodeIndex(level, cy, cx));
      };
      bool good = out.write(AtlasResourceEntry::Sentinel) && out.write(U32(label(x, y))) &&
                  out.write(label(x + 1, y)) && out.write(label(x, y - 1)) &&
                  out.write(label(x - 1, y)) && out.write(label(x, y + 1)) &&
                  out.write(U8(level)) && out.write(S16(x)) && out.write(S16(y));
      AtlasMesher mesher(&field, U32(S32(field.mLogSize) - level));
      mesh(mesher, x * size, y * size, size, level);
      good = good && mesher.write(out, depth - 1 - level, level == depth - 1);
      for (S32 c = 0; good && level + 1 < depth && c < 4; ++c)
         good = chunk(level + 1, 2 * x + (c & 1), 2 * y + (c >> 1));
      return good;
   };
   return ok && chunk(0, 0, 0);
}
