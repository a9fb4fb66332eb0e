// TerrainRender: draws terrain blocks, and keeps the process-wide cache of
// blended square textures.
//
// One frame of a block: every repetition within the far distance is walked
// down its square pyramid from level 8, culling squares against the view's
// side planes and the far distance; each visible area gets a blended texture
// (levels 2 to 6, from the cache) and each 4 x 4-square chunk a detail level
// from its deviances and distance: 2 (corners only), 1, 0 or -1 (every grid
// point), with a blend factor that morphs it towards the coarser level.
// Neighbouring chunks agree on the points of their shared edge (the finer
// level decides how many, the coarser how high), so there are no cracks.
// The triangles go to the device in batches, one draw per run of chunks
// that share a texture. Each point or spot light near the block keeps a bit
// in the walk's light mask while the squares lie within its radius; the
// chunks that keep it are drawn again in the light's additive pass, which
// samples the falloff volume of the light's model.
//
// Main thread only; the batch, the cache and the frame data are process-wide.
#pragma once

#include "core/vector.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"

#include <vector>

class TerrainBlock;
class GFXTextureObject;

namespace TerrainRender
{
void init();
void shutdown();
// Frees every cached square texture.
void flushTextureCache();
// Frees the cached textures whose squares touch the rectangle grown by one
// square on every side.
void flushTextureRect(S32 x, S32 y, S32 width, S32 height);

// What a frame of one block needs of the view, in the block's object space.
struct View
{
   Point3F camera;
   PlaneF planes[4];       // the frustum's sides; the inside is positive
   F32 farDistance = 500.0f;
   F32 errorScale = 1e-6f; // world error per pixel of allowed error
};
// The view of the device's current world matrix (object to camera, camera
// looking along +y) and frustum, for a far distance.
View makeDeviceView(F32 farDistance);

// One chunk drawn in a frame (for tests and statistics).
struct DrawnChunk
{
   S32 x, y;  // lowest grid corner, with the repetition's offset
   S32 level; // 2, 1, 0 or -1; 6 for a commander-map square
   F32 blend;
};
// A dynamic light taking part in a frame, in the block's object space.
struct FrameLight
{
   Point3F position;
   F32 radius;
};
// The triangles of a frame in object space, three points each.
struct FrameMesh
{
   std::vector<Point3F> triangles;
   std::vector<DrawnChunk> chunks;
   std::vector<FrameLight> lights;
   // Per drawn chunk (as in chunks): bit i set when light i reaches it and
   // its pass draws the chunk again.
   std::vector<U32> chunkLights;
};

// Walks and draws the block for the view; with mesh set, also collects what
// was drawn there (the device may be absent then). The point and spot
// lights the block's light manager chose (at most MaxLights) then draw the
// chunks they reach once more, additively, through their pass of the
// "TerrainMaterial" material.
constexpr U32 MaxLights = 31;
void renderBlock(TerrainBlock* block, const View& view, FrameMesh* mesh = nullptr);
} // namespace TerrainRender
