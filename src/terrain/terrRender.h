// TerrainRender: draws terrain blocks, and keeps the process-wide cache of
// blended square textures. init registers the renderer's script variables.
#pragma once

#include "platform/types.h"

class TerrainBlock;
class SceneState;

namespace TerrainRender
{
void init();
void shutdown();
// Frees every cached square texture.
void flushTextureCache();
// Frees the cached textures whose squares touch the rectangle grown by one
// square on every side.
void flushTextureRect(S32 x, S32 y, S32 width, S32 height);
} // namespace TerrainRender
