// The terrain lighting's grid work that does not depend on the pass: the
// march's detail level from its preference, the smoothing of the
// directional result and the light map built from the two float grids.
// A terrain light map is LightMapSize x LightMapSize lexels, four per
// square along each axis, index y x LightMapSize + x. Main thread only.
#pragma once

#include "core/color.h"
#include "gfx/bitmap/gBitmap.h"

#include "math/mPoint.h"

#include <functional>
#include <memory>
#include <vector>

struct SceneLight;

namespace TerrainLighting
{
constexpr U32 LightMapSize = 1024;

// $pref::sceneLighting::terrainGenerateLevel (default 4) as the march uses
// it: above 4 becomes 4, below 1 becomes 0.
S32 clampGenerateLevel(S32 level);
S32 currentGenerateLevel();

// In place, row by row: every lexel off the first and last row and column
// becomes its 3 x 3 neighbourhood weighted (1 2 1, 2 4 2, 1 2 1) / 16, with
// neighbour indices wrapping at size; lexels later in the walk see the
// smoothed values of those before them. grid holds size x size colours.
void smoothInPlace(std::vector<ColorF>& grid, U32 size);

// A size x size bitmap of three bytes a pixel (red, green, blue): the sum
// of both grids per channel, clamped to 0..1, times 255, truncated.
std::unique_ptr<GBitmap> buildLightMap(const std::vector<ColorF>& directional,
                                       const std::vector<ColorF>& staticLights, U32 size);

// What the shadow march of a directional light reads: a field of
// squares x squares grid squares that wraps at its edges, its heights and
// vertex normals (index y x squares + x, object space), and a light map of
// squares x lexelsPerSquare lexels a side. A terrain block is 256 squares
// of four lexels; tests march small fields.
struct MarchField
{
   U32 squares = 256;
   U32 lexelsPerSquare = 4;
   F32 squareSize = 8.0f;
   std::vector<F32> heights;
   std::vector<Point3F> normals;
   // Object shadows, asked once per light-map lexel (X, Y) at its first
   // march lexel: whether its square may lie in an object's shadow, and
   // then the lit fraction (0..1) of the lexel's quad at height h with the
   // slopes a (along x) and b (along y) per lexel. Null: no object shadows.
   std::function<bool(U32 x, U32 y)> mayBeShadowed;
   std::function<F32(U32 x, U32 y, F32 h, F32 a, F32 b)> litFraction;

   U32 mapSize() const { return squares * lexelsPerSquare; }
};

// The terrain's self-shadowing for one directional light: marches
// mapSize x 2^level positions along each axis, from the side the light
// comes from, carrying the shadow height along, and writes every lexel of
// grid (mapSize x mapSize colours): ambient in shadow, else the light's
// colour by the cosine at the lexel's interpolated normal (times the
// object shadow's lit fraction) plus ambient; at the end every lexel is
// halved and clamped to 0..1. A light straight down (no x or y) leaves the
// grid as it is. With splits set object shadows only darken lexels whose
// normal faces away from the light.
void marchDirectionalLight(const MarchField& field, const SceneLight& light, S32 level, bool splits,
                           std::vector<ColorF>& grid);

// The same march in pieces, so that a caller can spread it over several
// main-loop passes: each run does about `budget` march positions (at least
// one row) and answers whether the march is complete.
class Marcher
{
public:
   Marcher(MarchField field, const SceneLight& light, S32 level, bool splits);
   ~Marcher();
   Marcher(const Marcher&) = delete;
   Marcher& operator=(const Marcher&) = delete;

   bool run(std::vector<ColorF>& grid, U64 budget);
   bool done() const;

private:
   struct State;
   std::unique_ptr<State> mState;
};
} // namespace TerrainLighting
