// TerrainRender: the pyramid walk, chunk detail levels, edge stitching, the
// batch and the texture cache (overview in terrRender.h).
#include "terrain/terrRender.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/gfxStateCheck.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneState.h"
#include "terrain/blender.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{
F32 gScreenSize = 45.0f;
F32 gFarDistance = 500.0f;
bool gInCommanderMap = false;
bool gDynamicLights = true;
F32 gScreenError = 4.0f;
S32 gBiggestIndexBatch = 0;
S32 gBiggestVertexBatch = 0;
S32 gDynamicTextureCount = 0;
S32 gTextureSpaceUsed = 0;
S32 gUnusedTextureCount = 0;
S32 gStaticTextureCount = 0;
S32 gLevelZeroCount = 0;
S32 gFullMipCount = 0;
S32 gTexDetail = 0;
bool gEnableDetails = true;
S32 gTextureCacheSize = 100;

// --- the texture cache ----------------------------------------------------------------------
//
// One entry per (level, wrapped square) blended this run; entries used in a
// frame stay, the others are kept most recently used first up to
// "pref::Terrain::textureCacheSize" and freed beyond it. Freed textures are
// recycled for the next blend.

struct CacheEntry
{
   U32 level;
   S32 x, y; // wrapped grid corner
   GFXTexHandle texture;
   U32 lastFrame = 0;
};

struct TextureCache
{
   std::unordered_map<U32, CacheEntry> entries;
   std::vector<GFXTexHandle> recycled;
   U32 frame = 0;

   static U32 key(U32 level, S32 x, S32 y)
   {
      return (level << 16) | (U32(y & TerrainGrid::Mask) << 8) | U32(x & TerrainGrid::Mask);
   }
   void free(std::unordered_map<U32, CacheEntry>::iterator it)
   {
      if (it->second.texture)
         recycled.push_back(it->second.texture);
      entries.erase(it);
   }
};

TextureCache& cache()
{
   static TextureCache instance;
   return instance;
}

CacheEntry* allocTexture(TerrainBlock* block, S32 x, S32 y, U32 level)
{
   TextureCache& c = cache();
   CacheEntry& entry = c.entries[TextureCache::key(level, x, y)];
   entry.level = level;
   entry.x = x & TerrainGrid::Mask;
   entry.y = y & TerrainGrid::Mask;
   entry.lastFrame = c.frame;
   if (!entry.texture && block->getBlender())
   {
      GFXTexHandle reuse;
      if (!c.recycled.empty())
      {
         reuse = c.recycled.back();
         c.recycled.pop_back();
      }
      entry.texture =
          block->getBlender()->blend(entry.x, entry.y, level, block->getLightMapTexture(), reuse);
      ++gDynamicTextureCount;
   }
   return &entry;
}

// Keeps the textureCacheSize most recently used entries of earlier frames.
void trimCache()
{
   TextureCache& c = cache();
   std::vector<std::pair<U32, U32>> old; // last frame, key
   for (const auto& [key, entry] : c.entries)
      if (entry.lastFrame != c.frame)
         old.push_back({entry.lastFrame, key});
   std::sort(old.begin(), old.end(), std::greater<>());
   for (size_t i = size_t(std::max(gTextureCacheSize, 0)); i < old.size(); ++i)
      c.free(c.entries.find(old[i].second));
   gUnusedTextureCount = S32(std::min(old.size(), size_t(std::max(gTextureCacheSize, 0))));
}

// --- the batch -------------------------------------------------------------------------------

struct BatchVertex
{
   Point3F point;
   Point3F normal;
   Point2F texCoord;
};
static_assert(sizeof(BatchVertex) == 32);
constexpr U32 BatchVertexFormat = 274; // position, normal, one texture pair
constexpr U32 MaxBatchVertices = 16535;
constexpr U32 MaxBatchIndices = 16535;

struct DrawRecord
{
   GFXTextureObject* texture;
   U32 startIndex;
   U32 triangleCount;
};

struct Batch
{
   std::vector<BatchVertex> vertices;
   std::vector<U16> indices;
   std::vector<DrawRecord> records;
   U32 runStart = 0;
};

Batch& batch()
{
   static Batch instance;
   return instance;
}

// One light's pass over the chunks it reaches: the light's variant of the
// terrain material, the scene data its passes read (the light in camera
// space: the device's world matrix carries the camera) and the matrix of
// its vertex shader.
struct LightDraw
{
   MatInstance* material;
   SceneRenderData data;
   MatrixF shaderMatrix;         // projection x world
   GFXTextureObject* untextured; // stands in for chunks without a texture
};

// The batch's draw records: consecutive records of one texture are one draw,
// their textures bound to `unit`.
void drawRecords(GFXDevice* device, U32 unit, GFXTextureObject* untextured)
{
   Batch& b = batch();
   for (U32 r = 0; r < U32(b.records.size());)
   {
      const DrawRecord& first = b.records[r];
      U32 triangles = 0;
      for (; r < U32(b.records.size()) && b.records[r].texture == first.texture; ++r)
         triangles += b.records[r].triangleCount;
      device->setTexture(unit, first.texture ? first.texture : untextured);
      device->drawIndexedPrimitive(GFXTriangleList, 0, U32(b.vertices.size()), first.startIndex,
                                   triangles);
   }
}

// The batch once per pass of the light's material: what the light adds
// goes over the drawn terrain (same triangles, depth test passes on equal).
void drawLightPasses(GFXDevice* device, const LightDraw& light)
{
   SceneRenderData data = light.data;
   MatrixF transposed;
   light.shaderMatrix.transposeTo(transposed);
   while (light.material->setupPass(data))
   {
      device->setVertexShaderConstF(0, transposed.m, 4);
      device->setRenderState(GFXRSZWriteEnable, 0);
      device->setRenderState(GFXRSZFunc, GFXCmpLessEqual);
      const MaterialPass* pass = light.material->getPass(U32(light.material->getCurPass()));
      U32 baseUnit = 0;
      for (U32 u = pass ? pass->numTex : 0; u-- > 0;)
         if (pass->texTypes[u] == MaterialTexStandard)
            baseUnit = u;
         else if (pass->texTypes[u] == MaterialTexDynamicLight)
         {
            // The 16-texel falloff volume is read between its texels.
            device->setSamplerStateCached(u, GFXSAMPMagFilter, GFXTextureFilterLinear);
            device->setSamplerStateCached(u, GFXSAMPMinFilter, GFXTextureFilterLinear);
            device->setSamplerStateCached(u, GFXSAMPMipFilter, GFXTextureFilterNone);
         }
      device->setSamplerStateCached(baseUnit, GFXSAMPAddressU, GFXAddressClamp);
      device->setSamplerStateCached(baseUnit, GFXSAMPAddressV, GFXAddressClamp);
      drawRecords(device, baseUnit, light.untextured);
   }
   device->setRenderState(GFXRSZWriteEnable, 1);
}

void drawBatch(const LightDraw* light)
{
   Batch& b = batch();
   GFXDevice* device = GFXDevice::getActive();
   if (device && !b.indices.empty())
   {
      GFXVertexBufferHandle vertices;
      vertices.set(device, U32(b.vertices.size()), BatchVertexFormat, sizeof(BatchVertex),
                   GFXBufferTypeVolatile);
      GFXPrimitiveBufferHandle indices;
      indices.set(device, U32(b.indices.size()), 0, GFXBufferTypeVolatile);
      auto* v = static_cast<BatchVertex*>(vertices.lock(0, U32(b.vertices.size())));
      U16* i = indices.lock();
      if (v)
         std::copy(b.vertices.begin(), b.vertices.end(), v);
      if (i)
         std::copy(b.indices.begin(), b.indices.end(), i);
      vertices.unlock();
      indices.unlock();
      if (!v || !i)
         b.records.clear(); // the device could not take the batch
      device->setCurrentVertexBuffer(vertices);
      device->setPrimitiveBuffer(indices);
      if (light)
         drawLightPasses(device, *light);
      else
         drawRecords(device, 0, nullptr);
   }
   gBiggestVertexBatch = std::max(gBiggestVertexBatch, S32(b.vertices.size()));
   gBiggestIndexBatch = std::max(gBiggestIndexBatch, S32(b.indices.size()));
   b.vertices.clear();
   b.indices.clear();
   b.records.clear();
   b.runStart = 0;
}

// Closes the run of the current chunk with its texture; draws the batch
// when the next chunk might not fit.
void closeRun(GFXTextureObject* texture, const LightDraw* light)
{
   Batch& b = batch();
   const U32 count = U32(b.indices.size()) - b.runStart;
   if (count > 0)
      b.records.push_back({texture, b.runStart, count / 3});
   b.runStart = U32(b.indices.size());
   // A chunk adds at most 25 vertices and 96 indices, a commander-map square
   // 145 and 768; the device's volatile buffers may hold fewer than the batch.
   const U32 chunkVertices = gInCommanderMap ? 145 : 25, chunkIndices = gInCommanderMap ? 768 : 96;
   U32 maxVertices = MaxBatchVertices, maxIndices = MaxBatchIndices;
   if (GFXDevice* device = GFXDevice::getActive())
   {
      maxVertices = std::min(maxVertices, device->getMaxDynamicVerts());
      maxIndices = std::min(maxIndices, device->getMaxDynamicIndices());
   }
   if (b.vertices.size() + chunkVertices > maxVertices || b.indices.size() + chunkIndices > maxIndices)
      drawBatch(light);
}

// --- one frame -------------------------------------------------------------------------------

// A point or spot light of the frame: where it is in the block's object
// space and how far it reaches, the light and its falloff volume.
struct FrameLight
{
   SceneLight* light;
   Point3F position;
   F32 radius;
   GFXTextureObject* volume; // null: the device has no volumes; the light draws nothing
};

struct Frame
{
   TerrainBlock* block;
   const TerrainFile* file;
   TerrainRender::View view;
   F32 squareSize;
   TerrainRender::FrameMesh* mesh;
   std::vector<FrameLight> lights; // at most MaxLights: one bit each in a light mask
   bool meshCollects = true;       // the base pass's triangles go to mesh
   // The chunks drawn this frame, by (chunk x, chunk y) with the repetition.
   struct Chunk
   {
      S32 x, y;
      S32 level;
      F32 blend;
      U16 emptyMask;
      CacheEntry* texture;
      S32 textureX, textureY; // the texture square's corner, unwrapped
      U32 lightMask;          // the lights whose passes draw it again
      bool commander = false; // a level-6 square of the commander map's coarse grid
   };
   std::vector<Chunk> chunks;
   std::unordered_map<U64, U32> chunkIndex;
};

U64 chunkKey(S32 cx, S32 cy)
{
   return (U64(U32(cx)) << 32) | U32(cy);
}

// Per-axis distance from the point to the box, zero inside.
F32 boxDistance(const Point3F& p, const Point3F& lo, const Point3F& hi)
{
   Point3F d;
   for (U32 i = 0; i < 3; ++i)
      d[i] = p[i] < lo[i] ? lo[i] - p[i] : p[i] > hi[i] ? p[i] - hi[i] : 0.0f;
   return d.len();
}

// 2, 1, 0 or -1 with a blend towards the coarser level (the chunk's errors
// against its distance).
void chooseDetail(const ChunkDeviance& record, F32 dist, F32 errorScale, S32* level, F32* blend)
{
   *level = -1;
   *blend = 0.0f;
   if (dist < 1.0f)
      return;
   F32 m = 1e6f;
   const F32 k = 1.0f / errorScale;
   for (S32 i = 2; i >= 0; --i)
   {
      const F32 o = std::min(record.deviance[i] / 32.0f * k, m);
      if (dist >= o)
      {
         *level = i;
         return;
      }
      m = 0.75f * o;
      if (dist > m)
      {
         *level = i - 1;
         *blend = (dist - m) / (0.25f * o);
         return;
      }
   }
}

struct Entry
{
   S32 x, y;  // grid corner with the repetition's offset
   S32 level;
   U32 clipMask; // bit n: plane n still to test; bit 31: the far distance
   CacheEntry* texture;
   S32 textureX, textureY;
   U32 lightMask; // bit i: light i may reach the square
};

constexpr U32 FarBit = 1u << 31;

// False when the square is culled; updates the entry's clip mask.
bool cullSquare(const Frame& frame, Entry& e, F32 dist, const Point3F& lo, const Point3F& hi)
{
   const TerrainRender::View& view = frame.view;
   if (e.clipMask & FarBit)
   {
      if (dist >= view.farDistance)
         return false;
      if (!(dist + (hi.z - lo.z) + F32(S32(frame.squareSize) << (e.level + 1)) > view.farDistance))
         e.clipMask &= ~FarBit;
   }
   const F32 grow = dist * view.errorScale;
   const Point3F glo(lo.x, lo.y, lo.z - grow), ghi(hi.x, hi.y, hi.z + grow);
   for (U32 p = 0; p < 4; ++p)
   {
      if (!(e.clipMask & (1u << p)))
         continue;
      const PlaneF& plane = view.planes[p];
      // The box corners nearest and farthest along the plane's normal.
      const Point3F nearest(plane.x > 0 ? glo.x : ghi.x, plane.y > 0 ? glo.y : ghi.y,
                            plane.z > 0 ? glo.z : ghi.z);
      const Point3F farthest(plane.x > 0 ? ghi.x : glo.x, plane.y > 0 ? ghi.y : glo.y,
                             plane.z > 0 ? ghi.z : glo.z);
      if (plane.distToPlane(farthest) < -frame.squareSize)
         return false;
      if (plane.distToPlane(nearest) >= -frame.squareSize)
         e.clipMask &= ~(1u << p);
   }
   return true;
}

bool wantsSmallerTexture(const Frame& frame, S32 level, F32 dist)
{
   if (gInCommanderMap || level <= gTexDetail + 2)
      return false;
   if (dist <= 0.001f)
      return true;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return false;
   const F32 radius = F32(S32(frame.squareSize) << level);
   const F32 size = device->projectRadiusPixels(dist + radius * 0.5f, radius);
   return 0.75f * size >= 128.0f;
}

void emitChunk(Frame& frame, const Entry& e, F32 dist)
{
   const S32 cx = e.x >> 2, cy = e.y >> 2;
   const ChunkDeviance& record = const_cast<TerrainFile*>(frame.file)->chunk(cx, cy);
   Frame::Chunk chunk{e.x, e.y, -1, 0.0f, 0, e.texture, e.textureX, e.textureY, e.lightMask};
   chooseDetail(record, dist, frame.view.errorScale, &chunk.level, &chunk.blend);
   const bool inFirst = e.x >= 0 && e.x < TerrainGrid::Size && e.y >= 0 && e.y < TerrainGrid::Size;
   chunk.emptyMask = inFirst ? record.emptyMask : 0;
   frame.chunkIndex[chunkKey(cx, cy)] = U32(frame.chunks.size());
   frame.chunks.push_back(chunk);
}

// The lights of mask whose distance to the box is below their radius.
U32 lightsReaching(const Frame& frame, U32 mask, const Point3F& lo, const Point3F& hi)
{
   for (U32 bits = mask; bits;)
   {
      const U32 i = U32(__builtin_ctz(bits));
      bits &= bits - 1;
      const FrameLight& light = frame.lights[i];
      if (!(boxDistance(light.position, lo, hi) < light.radius))
         mask &= ~(1u << i);
   }
   return mask;
}

void walkRepetition(Frame& frame, S32 offsetX, S32 offsetY)
{
   Entry stack[4 * TerrainGrid::Levels];
   S32 top = 0;
   const U32 allLights = U32((U64(1) << frame.lights.size()) - 1);
   stack[top++] = {offsetX, offsetY, 8, FarBit | 0xF, nullptr, 0, 0, allLights};
   const F32 size = frame.squareSize;
   while (top > 0)
   {
      Entry e = stack[--top];
      const PyramidSquare& square = frame.file->findSquare(U32(e.level), e.x, e.y);
      const bool inFirst = e.x >= 0 && e.x < TerrainGrid::Size && e.y >= 0 &&
                           e.y < TerrainGrid::Size;
      if (inFirst && (square.flags & PyramidSquare::AllEmpty))
         continue;
      const F32 edge = F32(S32(size) << e.level);
      const Point3F lo(F32(e.x) * size, F32(e.y) * size, square.minHeight / 32.0f);
      const Point3F hi(lo.x + edge, lo.y + edge, square.maxHeight / 32.0f);
      const F32 dist = boxDistance(frame.view.camera, lo, hi);
      if (!cullSquare(frame, e, dist, lo, hi))
         continue;
      if (!e.texture && e.level < 7 && !wantsSmallerTexture(frame, e.level, dist))
      {
         e.texture = allocTexture(frame.block, e.x, e.y, U32(e.level));
         e.textureX = e.x;
         e.textureY = e.y;
         // The commander map draws the textured square whole, on its own
         // coarse grid, without stitching to its neighbours.
         if (gInCommanderMap)
         {
            Frame::Chunk chunk{e.x, e.y, e.level, 0.0f, 0, e.texture, e.x, e.y, 0};
            chunk.commander = true;
            frame.chunks.push_back(chunk);
            continue;
         }
      }
      if (e.lightMask)
         e.lightMask = lightsReaching(frame, e.lightMask, lo, hi);
      if (e.level == 2)
      {
         emitChunk(frame, e, dist);
         continue;
      }
      const S32 half = 1 << (e.level - 1);
      for (S32 k = 0; k < 4; ++k)
      {
         Entry child = e;
         child.level = e.level - 1;
         child.x = e.x + (k & 1) * half;
         child.y = e.y + (k >> 1) * half;
         stack[top++] = child;
      }
   }
}

// --- chunk geometry --------------------------------------------------------------------------
//
// A chunk's points on its 5 x 5 lattice (i, j in grid steps from its corner).
// Edge points: the shared edge's finer level f decides how many (none at 2,
// the midpoint at 1 and 0, the midpoint and quarter points at -1), the
// coarser level g and its blend h how high.

// Adds the batch vertex of grid point (x, y) at height z, textured by the
// chunk's texture square; answers its index.
S32 addVertex(const Frame& frame, const Frame::Chunk& chunk, S32 x, S32 y, F32 z)
{
   Batch& b = batch();
   BatchVertex v;
   const F32 size = frame.squareSize;
   v.point.set(F32(x) * size, F32(y) * size, z);
   if (!frame.block->getSurfaceNormal(Point2F(v.point.x, v.point.y), &v.normal, true))
      v.normal.set(0, 0, 1);
   // 0..1 over the texture's square, pulled in by half a texel so that
   // the square's edges sample its own outer texels.
   const F32 texSize = F32(S32(size) << (chunk.texture ? chunk.texture->level : 0));
   const F32 u = v.point.x / texSize - F32(chunk.textureX * size) / texSize;
   const F32 w = v.point.y / texSize - F32(chunk.textureY * size) / texSize;
   const F32 half = 0.5f / F32(frame.block->getBlender() ? frame.block->getBlender()->getBlendSize() : 128);
   v.texCoord.set(half + u * (1.0f - 2.0f * half), half + w * (1.0f - 2.0f * half));
   b.vertices.push_back(v);
   return S32(b.vertices.size()) - 1;
}

void addTriangle(Frame& frame, U16 a, U16 b, U16 c)
{
   Batch& batchRef = batch();
   batchRef.indices.push_back(a);
   batchRef.indices.push_back(b);
   batchRef.indices.push_back(c);
   if (frame.mesh && frame.meshCollects)
      for (U16 index : {a, b, c})
         frame.mesh->triangles.push_back(batchRef.vertices[index].point);
}

// A commander-map square of level 6 (64 grid units): its rows of points lie
// 4 grid units apart, every 8 units along x, the odd rows shifted by 4, so
// each of its 8 x 8 cells is four triangles around the cell's centre, all at
// the true heights.
void buildCommanderChunk(Frame& frame, const Frame::Chunk& chunk)
{
   constexpr S32 Cells = 8, Step = 8;
   S32 corner[Cells + 1][Cells + 1];
   for (S32 j = 0; j <= Cells; ++j)
      for (S32 i = 0; i <= Cells; ++i)
      {
         const S32 x = chunk.x + i * Step, y = chunk.y + j * Step;
         corner[j][i] = addVertex(frame, chunk, x, y, frame.file->getHeight(x, y) / 32.0f);
      }
   for (S32 j = 0; j < Cells; ++j)
      for (S32 i = 0; i < Cells; ++i)
      {
         const S32 x = chunk.x + i * Step + Step / 2, y = chunk.y + j * Step + Step / 2;
         const U16 centre = U16(addVertex(frame, chunk, x, y, frame.file->getHeight(x, y) / 32.0f));
         const U16 loop[4] = {U16(corner[j][i]), U16(corner[j][i + 1]), U16(corner[j + 1][i + 1]),
                              U16(corner[j + 1][i])};
         for (S32 k = 0; k < 4; ++k)
            addTriangle(frame, centre, loop[k], loop[(k + 1) % 4]);
      }
}

struct ChunkBuilder
{
   Frame& frame;
   const Frame::Chunk& chunk;
   F32 z[5][5];
   bool present[5][5] = {};
   S32 vertex[5][5];

   F32 trueZ(S32 i, S32 j) const
   {
      return frame.file->getHeight(chunk.x + i, chunk.y + j) / 32.0f;
   }

   void set(S32 i, S32 j, F32 height)
   {
      z[i][j] = height;
      present[i][j] = true;
   }

   // The neighbour across side (dx, dy), or null when it is not drawn.
   const Frame::Chunk* neighbour(S32 dx, S32 dy) const
   {
      auto it = frame.chunkIndex.find(chunkKey((chunk.x >> 2) + dx, (chunk.y >> 2) + dy));
      return it == frame.chunkIndex.end() ? nullptr : &frame.chunks[it->second];
   }

   // The points of one edge from lattice point (i0, j0) in steps (si, sj).
   void addEdge(S32 i0, S32 j0, S32 si, S32 sj, const Frame::Chunk* other)
   {
      S32 f = chunk.level, g = chunk.level;
      F32 h = chunk.blend;
      if (other)
      {
         f = std::min(chunk.level, other->level);
         g = std::max(chunk.level, other->level);
         h = chunk.level == other->level ? std::max(chunk.blend, other->blend)
                                         : (chunk.level > other->level ? chunk.blend : other->blend);
      }
      if (f == 2)
         return;
      const F32 z0 = z[i0][j0], z4 = z[i0 + 4 * si][j0 + 4 * sj];
      const F32 average = (z0 + z4) * 0.5f;
      const S32 mi = i0 + 2 * si, mj = j0 + 2 * sj;
      const F32 mid = trueZ(mi, mj);
      const F32 zMid = g == 2 ? average : g == 1 ? mid + h * (average - mid) : mid;
      set(mi, mj, zMid);
      if (f != -1)
         return;
      for (S32 q : {1, 3})
      {
         const S32 qi = i0 + q * si, qj = j0 + q * sj;
         const F32 quarterAverage = ((q == 1 ? z0 : z4) + zMid) * 0.5f;
         const F32 t = trueZ(qi, qj);
         set(qi, qj, g == -1 ? t + h * (quarterAverage - t) : quarterAverage);
      }
   }

   void buildPoints()
   {
      for (S32 c = 0; c < 4; ++c)
         set((c & 1) * 4, (c >> 1) * 4, trueZ((c & 1) * 4, (c >> 1) * 4));
      // Sides in increasing coordinate order, so both chunks of an edge agree.
      addEdge(0, 0, 1, 0, neighbour(0, -1));
      addEdge(0, 4, 1, 0, neighbour(0, 1));
      addEdge(0, 0, 0, 1, neighbour(-1, 0));
      addEdge(4, 0, 0, 1, neighbour(1, 0));
      const F32 b = chunk.blend;
      auto blended = [&](S32 i, S32 j, F32 parent) {
         const F32 t = trueZ(i, j);
         set(i, j, t + b * (parent - t));
      };
      const bool main = frame.file->findSquare(2, chunk.x, chunk.y).flags &
                        PyramidSquare::MainDiagonal;
      const F32 diagonal = main ? (z[0][0] + z[4][4]) * 0.5f : (z[4][0] + z[0][4]) * 0.5f;
      if (chunk.level == 2)
         set(2, 2, diagonal);
      else if (chunk.level == 1)
         blended(2, 2, diagonal);
      else
         set(2, 2, trueZ(2, 2));
      if (chunk.level == 0)
         for (S32 c = 0; c < 4; ++c)
         {
            const S32 ci = (c & 1) * 4, cj = (c >> 1) * 4;
            blended(1 + (c & 1) * 2, 1 + (c >> 1) * 2, (z[2][2] + z[ci][cj]) * 0.5f);
         }
      if (chunk.level == -1)
      {
         for (S32 j = 1; j <= 3; j += 2)
            for (S32 i = 1; i <= 3; i += 2)
               set(i, j, trueZ(i, j));
         blended(2, 1, (z[2][0] + z[2][2]) * 0.5f);
         blended(2, 3, (z[2][4] + z[2][2]) * 0.5f);
         blended(1, 2, (z[0][2] + z[2][2]) * 0.5f);
         blended(3, 2, (z[4][2] + z[2][2]) * 0.5f);
      }
   }

   U16 point(S32 i, S32 j)
   {
      if (vertex[i][j] < 0)
         vertex[i][j] = addVertex(frame, chunk, chunk.x + i, chunk.y + j, z[i][j]);
      return U16(vertex[i][j]);
   }

   void triangle(S32 a[2], S32 b[2], S32 c[2])
   {
      addTriangle(frame, point(a[0], a[1]), point(b[0], b[1]), point(c[0], c[1]));
   }

   // A fan around (ci, cj) through the loop of present points.
   void fan(S32 ci, S32 cj, const std::vector<std::pair<S32, S32>>& loop)
   {
      S32 centre[2] = {ci, cj};
      std::vector<std::pair<S32, S32>> points;
      for (const auto& p : loop)
         if (present[p.first][p.second])
            points.push_back(p);
      for (U32 k = 0; k < U32(points.size()); ++k)
      {
         S32 a[2] = {points[k].first, points[k].second};
         S32 b[2] = {points[(k + 1) % points.size()].first, points[(k + 1) % points.size()].second};
         triangle(centre, a, b);
      }
   }

   // The boundary of the lattice square (i0, j0)..(i0 + n, j0 + n),
   // counter-clockwise from its lowest corner.
   static std::vector<std::pair<S32, S32>> ring(S32 i0, S32 j0, S32 n)
   {
      std::vector<std::pair<S32, S32>> out;
      for (S32 k = 0; k < n; ++k)
         out.push_back({i0 + k, j0});
      for (S32 k = 0; k < n; ++k)
         out.push_back({i0 + n, j0 + k});
      for (S32 k = n; k > 0; --k)
         out.push_back({i0 + k, j0 + n});
      for (S32 k = n; k > 0; --k)
         out.push_back({i0, j0 + k});
      return out;
   }

   // The two triangles of grid square (i, j) along its own split.
   void gridSquare(S32 i, S32 j)
   {
      S32 p00[2] = {i, j}, p10[2] = {i + 1, j}, p01[2] = {i, j + 1}, p11[2] = {i + 1, j + 1};
      if (frame.file->findSquare(0, chunk.x + i, chunk.y + j).flags & PyramidSquare::MainDiagonal)
      {
         triangle(p00, p10, p11);
         triangle(p00, p11, p01);
      }
      else
      {
         triangle(p00, p10, p01);
         triangle(p10, p11, p01);
      }
   }

   void build()
   {
      for (auto& row : vertex)
         std::fill(row, row + 5, -1);
      buildPoints();
      if (chunk.level >= 1)
         return fan(2, 2, ring(0, 0, 4));
      for (S32 q = 0; q < 4; ++q)
      {
         const S32 qi = (q & 1) * 2, qj = (q >> 1) * 2;
         const U16 quarterMask = U16(0x33 << (qj * 4 + qi));
         const U16 holes = chunk.emptyMask & quarterMask;
         if (chunk.level == 0)
         {
            if (holes != quarterMask)
               fan(qi + 1, qj + 1, ring(qi, qj, 2));
         }
         else if (!holes)
            fan(qi + 1, qj + 1, ring(qi, qj, 2));
         else
            for (S32 s = 0; s < 4; ++s)
               if (!(chunk.emptyMask & (1 << ((qj + (s >> 1)) * 4 + qi + (s & 1)))))
                  gridSquare(qi + (s & 1), qj + (s >> 1));
      }
   }
};

// Chunks in texture order, so that each texture is one run.
std::vector<U32> textureOrder(const Frame& frame)
{
   std::vector<U32> order(frame.chunks.size());
   for (U32 i = 0; i < U32(order.size()); ++i)
      order[i] = i;
   std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) {
      return frame.chunks[a].texture < frame.chunks[b].texture;
   });
   return order;
}

// The chunks of `order` whose light mask has one of `lightBits` (all
// chunks when lightBits is 0), through the light's pass when light is set.
void drawChunks(Frame& frame, const std::vector<U32>& order, U32 lightBits,
                const LightDraw* light)
{
   for (U32 index : order)
   {
      const Frame::Chunk& chunk = frame.chunks[index];
      if (lightBits && !(chunk.lightMask & lightBits))
         continue;
      if (chunk.commander)
         buildCommanderChunk(frame, chunk);
      else
      {
         ChunkBuilder builder{frame, chunk, {}, {}, {}};
         builder.build();
      }
      closeRun(chunk.texture ? chunk.texture->texture.get() : nullptr, light);
      if (frame.mesh && !lightBits)
      {
         frame.mesh->chunks.push_back({chunk.x, chunk.y, chunk.level, chunk.blend});
         frame.mesh->chunkLights.push_back(chunk.lightMask);
      }
   }
   drawBatch(light);
}

// --- dynamic lights ------------------------------------------------------------------------------

// The point and spot lights the block's light manager chose, at most
// MaxLights, in the block's object space, each readied for its pass (its
// model's range gives the radius and the volume's scale, 0.5 / radius).
void collectLights(Frame& frame)
{
   LightManager* manager = LightManager::of(frame.block);
   if (!manager)
      return;
   MatrixF toObject = frame.block->getRenderTransform();
   toObject.inverse();
   for (SceneLight* light : manager->getBestLights())
   {
      if (frame.lights.size() >= TerrainRender::MaxLights)
         break;
      if (light->type != SceneLight::Point && light->type != SceneLight::Spot)
         continue;
      GFXTextureObject* volume = LightManager::prepareDynamicLight(light);
      if (!(light->rangeScale > 0.0f))
         continue; // a model without a finite range: nothing to draw its falloff with
      FrameLight entry{light, Point3F(), 0.5f / light->rangeScale, volume};
      toObject.mulPoint(light->position, entry.position);
      frame.lights.push_back(entry);
      if (frame.mesh)
         frame.mesh->lights.push_back({entry.position, entry.radius});
   }
}

// What one light's pass needs: the light as the pass's shader reads it. The
// device's world matrix carries the block into camera space, so the light's
// position and its volume's frame go into camera space too.
LightDraw makeLightDraw(const Frame& frame, const FrameLight& light, MatInstance* variant,
                        GFXDevice* device, GFXTextureObject* untextured)
{
   const MatrixF objectToCamera = device->getWorldMatrix();
   MatrixF toObject = frame.block->getRenderTransform();
   toObject.inverse();
   MatrixF worldToCamera = objectToCamera;
   worldToCamera.mul(toObject);
   SceneLight moved = *light.light;
   worldToCamera.mulPoint(light.light->position, moved.position);
   worldToCamera.mulVector(light.light->direction, moved.direction);
   MatrixF cameraToWorld = worldToCamera;
   cameraToWorld.inverse();
   cameraToWorld.setPosition(Point3F(0, 0, 0));
   moved.lightingMatrix.mul(cameraToWorld);
   LightDraw draw{variant, SceneRenderData(), device->getProjectionMatrix(), untextured};
   draw.shaderMatrix.mul(objectToCamera);
   draw.data.light = moved;
   draw.data.dynamicLight = light.volume;
   draw.data.objTrans = objectToCamera;
   draw.data.camPos = Point3F(0, 0, 0); // the camera's own space
   return draw;
}

// Every light with a volume and a pass of the terrain material draws the
// chunks it reaches once more; the batch is flushed after each.
void drawLightPasses(Frame& frame, const std::vector<U32>& order, GFXDevice* device)
{
   if (frame.lights.empty())
      return;
   // The scripts' "TerrainMaterial" when there is one, otherwise a plain
   // material whose base texture each chunk's own replaces.
   GFXTexHandle white = frame.block->getLightMapTexture();
   std::unique_ptr<Material> plain;
   Material* material = dynamic_cast<Material*>(Sim::findObject("TerrainMaterial"));
   if (!material)
   {
      plain = std::make_unique<Material>();
      plain->mStages[0].textures[FeatBaseTex] = white;
      material = plain.get();
   }
   MatInstance instance(material);
   instance.init(SceneRenderData(), BatchVertexFormat);
   frame.meshCollects = false;
   for (U32 i = 0; i < U32(frame.lights.size()); ++i)
   {
      const FrameLight& light = frame.lights[i];
      MatInstance* variant =
          light.volume ? LightManager::getDynamicLightingMaterial(&instance, light.light, false)
                       : nullptr;
      if (!variant)
         continue;
      const LightDraw draw = makeLightDraw(frame, light, variant, device, white.get());
      drawChunks(frame, order, 1u << i, &draw);
   }
   frame.meshCollects = true;
}

// The texture-stage argument that names the stage's texture.
constexpr U32 kArgTexture = 2;

void setDrawStates(GFXDevice* device)
{
   device->disableShaders();
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   device->setTextureStageState(0, GFXTSSColorArg1, kArgTexture);
   device->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1);
   device->setTextureStageState(0, GFXTSSAlphaArg1, kArgTexture);
   device->setTextureStageState(1, GFXTSSColorOp, GFXTOPDisable);
   device->setSamplerStateCached(0, GFXSAMPAddressU, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPAddressV, GFXAddressClamp);
   device->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(0, GFXSAMPMinFilter, GFXTextureFilterLinear);
   device->setSamplerStateCached(0, GFXSAMPMipFilter, GFXTextureFilterNone);
}
} // namespace

// --- the renderer's entry points -----------------------------------------------------------------

void TerrainRender::init()
{
   Con::addVariable("screenSize", &gScreenSize);
   Con::addVariable("farDistance", &gFarDistance);
   Con::addVariable("inCommanderMap", &gInCommanderMap);
   Con::addVariable("pref::Terrain::dynamicLights", &gDynamicLights);
   Con::addVariable("pref::Terrain::screenError", &gScreenError);
   Con::addVariable("TRender::mBiggestIndexBatch", &gBiggestIndexBatch);
   Con::addVariable("TRender::mBiggestVertexBatch", &gBiggestVertexBatch);
   Con::addVariable("TerrTexture::Texture::dynamicTextureCount", &gDynamicTextureCount);
   Con::addVariable("TerrTexture::Texture::textureSpaceUsed", &gTextureSpaceUsed);
   Con::addVariable("TerrTexture::Texture::unusedTextureCount", &gUnusedTextureCount);
   Con::addVariable("TerrTexture::Texture::staticTextureCount", &gStaticTextureCount);
   Con::addVariable("TerrTexture::Texture::levelZeroCount", &gLevelZeroCount);
   Con::addVariable("TerrTexture::Texture::fullMipCount", &gFullMipCount);
   Con::addVariable("pref::Terrain::texDetail", &gTexDetail);
   Con::addVariable("pref::Terrain::enableDetails", &gEnableDetails);
   Con::addVariable("pref::Terrain::textureCacheSize", &gTextureCacheSize);
   batch().vertices.reserve(MaxBatchVertices);
   batch().indices.reserve(MaxBatchIndices);
}

void TerrainRender::shutdown()
{
   flushTextureCache();
   TerrainBlender::releaseBlendTarget();
}

void TerrainRender::flushTextureCache()
{
   cache().entries.clear();
   cache().recycled.clear();
}

void TerrainRender::flushTextureRect(S32 x, S32 y, S32 width, S32 height)
{
   TextureCache& c = cache();
   const S32 x0 = x - 1, y0 = y - 1, x1 = x + width + 1, y1 = y + height + 1;
   for (auto it = c.entries.begin(); it != c.entries.end();)
   {
      const S32 size = 1 << it->second.level;
      const bool touches = it->second.x < x1 && it->second.x + size > x0 &&
                           it->second.y < y1 && it->second.y + size > y0;
      auto next = std::next(it);
      if (touches)
         c.free(it);
      it = next;
   }
}

TerrainRender::View TerrainRender::makeDeviceView(F32 farDistance)
{
   View view;
   view.farDistance = farDistance;
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return view;
   // The world matrix carries object space into the camera's; its inverse
   // places the camera and its frustum in object space.
   MatrixF toObject = device->getWorldMatrix();
   toObject.inverse();
   view.camera = toObject.getPosition();
   F32 left, right, bottom, top, nearPlane, farPlane;
   device->getFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
   // Side planes through the eye and the near rectangle's edges (camera
   // space: x right, y forward, z up), normals pointing inside.
   const Point3F corners[4] = {Point3F(left, nearPlane, bottom), Point3F(right, nearPlane, bottom),
                               Point3F(right, nearPlane, top), Point3F(left, nearPlane, top)};
   const Point3F eye = view.camera;
   for (U32 p = 0; p < 4; ++p)
   {
      Point3F a, b;
      toObject.mulPoint(corners[p], a);
      toObject.mulPoint(corners[(p + 1) % 4], b);
      Point3F normal = mCross(b - eye, a - eye);
      normal.normalize();
      view.planes[p] = PlaneF(eye, normal);
   }
   if (gScreenError >= 0.001f)
   {
      const F32 pixels = device->projectRadiusPixels(gScreenError, 1.0f);
      view.errorScale = pixels > 0.0f ? 1.0f / pixels : 1e-6f;
   }
   return view;
}

void TerrainRender::renderBlock(TerrainBlock* block, const View& view, FrameMesh* mesh)
{
   const TerrainFile* file = block->getFile();
   if (!file)
      return;
   // Walking may blend textures through render targets: it must leave the
   // device's states and matrices as it found them.
   GFXDevice* device = GFXDevice::getActive();
   GFXStateCheck stateCheck;
   if (device)
      stateCheck.begin(*device, "TerrainRender::renderBlock");
   ++cache().frame;
   Frame frame{block, file, view, F32(block->getSquareSize()), mesh, {}, true, {}, {}};
   collectLights(frame);
   if (gScreenError < 0.001f)
      frame.view.errorScale = 1e-6f;
   const F32 blockSize = block->getBlockWorldSize();
   const S32 x0 = S32(std::floor((view.camera.x - view.farDistance) / blockSize));
   const S32 x1 = S32(std::ceil((view.camera.x + view.farDistance) / blockSize));
   const S32 y0 = S32(std::floor((view.camera.y - view.farDistance) / blockSize));
   const S32 y1 = S32(std::ceil((view.camera.y + view.farDistance) / blockSize));
   for (S32 by = y0; by < y1; ++by)
      for (S32 bx = x0; bx < x1; ++bx)
         walkRepetition(frame, bx * TerrainGrid::Size, by * TerrainGrid::Size);
   if (device)
      stateCheck.end(*device);
   trimCache();
   gStaticTextureCount = 0;
   for (const auto& entry : cache().entries)
      gStaticTextureCount += entry.second.lastFrame == cache().frame;
   if (device)
      setDrawStates(device);
   const std::vector<U32> order = textureOrder(frame);
   drawChunks(frame, order, 0, nullptr);
   if (device && !gInCommanderMap)
      drawLightPasses(frame, order, device);
}

// --- the block's drawing slots ---------------------------------------------------------------

// Once per state: the block goes to the object bin when it is visible, and
// its very first time whatever its visibility.
bool TerrainBlock::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   const bool visible = state->isTerrainForced() || state->isObjectVisible(this);
   if (!mFirstRender)
   {
      mFirstRender = true;
      state->setTerrainForced(true);
   }
   else if (!visible)
      return false;
   gRenderInstManager.addObjectInst(this, state);
   return false;
}

// Drawn by the object bin within the state's far plane, or, called without
// a state, within $farDistance.
void TerrainBlock::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const F32 far = state ? F32(state->getFarPlane()) : gFarDistance;
   // The lights that reach the box of the visible distance around the camera.
   LightManager* lights = LightManager::of(this);
   if (lights)
   {
      MatrixF camera = device->getWorldMatrix();
      camera.inverse();
      lights->setupTerrainLights(this, camera.getPosition(), far, S32(TerrainRender::MaxLights));
   }
   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   TerrainRender::renderBlock(this, TerrainRender::makeDeviceView(far));
   device->popWorldMatrix();
   if (lights)
      lights->clearBestLights();
}
