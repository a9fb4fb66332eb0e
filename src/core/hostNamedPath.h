// isHostNamedPath: the containment check for a file name that a host, a
// peer or a mission chose (a sky's material list, a decal's texture): the
// client's side of ResManager::isDataFileAllowed, a plain relative path
// below one of the mod paths, so that no outside name reaches a file
// elsewhere.
#pragma once

#include "core/resManager.h"

inline bool isHostNamedPath(const char* name)
{
   return ResourceManager && ResourceManager->isDataFileAllowed(name, false);
}
