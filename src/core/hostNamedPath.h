// isHostNamedPath: the containment check for a file name that a host, a
// peer or a mission chose (a sky's material list, a decal's texture): the
// name must be a plain relative path (ResManager::isWritablePath) below one
// of the mod paths, so that no outside name reaches a file elsewhere.
#pragma once

#include "core/resManager.h"

inline bool isHostNamedPath(const char* name)
{
   return name && ResManager::isWritablePath(name) && ResourceManager &&
          ResourceManager->isBelowModPath(name);
}
