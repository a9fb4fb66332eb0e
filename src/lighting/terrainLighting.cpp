// The terrain lighting's level, smoothing and light-map build.
#include "lighting/terrainLighting.h"

#include "console/console.h"
#include "lighting/lxLightMap.h"

#include <algorithm>
#include <cstdlib>

S32 TerrainLighting::clampGenerateLevel(S32 level)
{
   if (level > 4)
      return 4;
   return level < 1 ? 0 : level;
}

S32 TerrainLighting::currentGenerateLevel()
{
   const char* text = Con::getVariable("$pref::sceneLighting::terrainGenerateLevel");
   return clampGenerateLevel(text && *text ? std::atoi(text) : 4);
}

void TerrainLighting::smoothInPlace(std::vector<ColorF>& grid, U32 size)
{
   if (size < 3 || grid.size() < size_t(size) * size)
      return;
   static const F32 kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
   for (U32 y = 1; y + 1 < size; ++y)
      for (U32 x = 1; x + 1 < size; ++x)
      {
         ColorF sum(0, 0, 0, 0);
         for (U32 j = 0; j < 3; ++j)
            for (U32 i = 0; i < 3; ++i)
            {
               const U32 nx = (x + i + size - 1) % size, ny = (y + j + size - 1) % size;
               const ColorF& c = grid[nx + size * ny];
               const F32 w = kWeights[j][i] / 16.0f;
               sum.red += c.red * w;
               sum.green += c.green * w;
               sum.blue += c.blue * w;
               sum.alpha += c.alpha * w;
            }
         grid[x + size * y] = sum;
      }
}

std::unique_ptr<GBitmap> TerrainLighting::buildLightMap(const std::vector<ColorF>& directional,
                                                        const std::vector<ColorF>& staticLights,
                                                        U32 size)
{
   const size_t count = size_t(size) * size;
   if (size == 0 || directional.size() < count || staticLights.size() < count)
      return nullptr;
   auto bitmap = std::make_unique<GBitmap>(size, size, false, GFXFormatR8G8B8);
   U8* out = bitmap->getWritableBits();
   const auto toByte = lxLightMap::channelToByte;
   for (size_t i = 0; i < count; ++i)
   {
      const ColorF& a = directional[i];
      const ColorF& b = staticLights[i];
      out[i * 3 + 0] = toByte(a.red + b.red);
      out[i * 3 + 1] = toByte(a.green + b.green);
      out[i * 3 + 2] = toByte(a.blue + b.blue);
   }
   return bitmap;
}
