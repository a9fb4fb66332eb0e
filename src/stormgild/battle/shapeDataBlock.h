// The datablocks that action points make for a shape the game server names
// (a loot point's chest, a destructible point's building). The shape's name
// comes from a peer: it is set into the datablock's field here and never
// spliced into script text, and it must lie below the mod paths (a relative
// path without "." or ".." parts under one of them). Shared inside
// stormgild/battle/. Main thread only.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "math/mPoint.h"

namespace Thaumarchs::Battle
{
// Whether a shape named by a peer may be loaded.
inline bool isModShape(const char* shape)
{
   return ResManager::isWritablePath(shape) && ResourceManager && ResourceManager->isBelowModPath(shape);
}

// The datablock of class T named name: the existing one, else a new one on
// shape with the bounding box and maximum damage given, registered and
// preloaded like a script's datablock. Null, with the reason logged, for a
// shape outside the mod paths or one that does not load.
template <class T> T* shapeDataBlock(const char* name, const char* shape, const Point3F& box, F32 maxDamage)
{
   if (auto* known = dynamic_cast<T*>(Sim::findObject(name)))
      return known;
   if (!isModShape(shape))
   {
      Con::errorf("Error, shape %s is not below the mod paths", shape ? shape : "");
      return nullptr;
   }
   auto* data = new T;
   data->shapeName = StringTable::insert(shape);
   data->boxSize = box;
   data->maxDamage = maxDamage;
   data->doShadow = true;
   data->assignId();
   if (!data->registerObject(name))
   {
      Con::errorf("Error, could not register datablock %s", name);
      delete data;
      return nullptr;
   }
   char error[256] = {};
   if (!data->preload(false, error))
   {
      Con::errorf("Error, datablock %s: %s", name, error);
      data->deleteObject();
      return nullptr;
   }
   return data;
}
} // namespace Thaumarchs::Battle
