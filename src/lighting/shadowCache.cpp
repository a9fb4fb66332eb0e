#include "lighting/shadowCache.h"

void lxShadowTextureCache::purgeStale() {}
void lxShadowTextureCache::releaseAll() {}
void lxShadowProjector::updateAll() {}
void lxShadowProjector::releaseSharedTexture() {}
