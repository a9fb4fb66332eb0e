// The terrain lighting's grid work that does not depend on the pass: the
// march's detail level from its preference, the smoothing of the
// directional result and the light map built from the two float grids.
// A terrain light map is LightMapSize x LightMapSize lexels, four per
// square along each axis, index y x LightMapSize + x. Main thread only.
#pragma once

#include "core/color.h"
#include "gfx/bitmap/gBitmap.h"

#include <memory>
#include <vector>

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
} // namespace TerrainLighting
