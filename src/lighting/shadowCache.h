// Shadow textures and projectors of the lighting system: periodic maintenance
// on every time event and release at shutdown.
#pragma once

namespace lxShadowTextureCache
{
// At most once every 2000 ms, releases textures unused for 30000 ms.
void purgeStale();
void releaseAll();
} // namespace lxShadowTextureCache

namespace lxShadowProjector
{
// At most once every 2000 ms, the projectors' periodic maintenance.
void updateAll();
void releaseSharedTexture();
} // namespace lxShadowProjector
