// What the two island maps (guiIslandCtrl.cpp, guiPveIslandCtrl.cpp) share
// when they build their 3D scenes: the fields an island object is placed by,
// and the removal of the lobby's sun before a scene is built again. Main
// thread only. Nothing outside this folder includes it.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "terrain/sun.h"

#include <string>

namespace Thaumarchs::IslandScene
{
// Sets the TSStatic fields an island object is placed by.
inline void placeByFields(SimObject* object, const std::string& shapeName, const char* position,
                          const char* scale)
{
   object->setStaticField("shapeName", shapeName.c_str());
   object->setStaticField("position", position);
   object->setStaticField("rotation", "0 0 0 0");
   object->setStaticField("scale", scale);
}

// Deletes the client-only sun named "LobbySun", when there is one.
inline void deleteLobbySun()
{
   if (auto* sun = dynamic_cast<ClientOnlySun*>(Sim::findObject("LobbySun")))
      sun->deleteObject();
}
} // namespace Thaumarchs::IslandScene
