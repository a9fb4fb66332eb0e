// TerrainRender: draws terrain blocks; init registers its script variables.
#pragma once

namespace TerrainRender
{
void init();
void shutdown();
} // namespace TerrainRender
