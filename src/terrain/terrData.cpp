#include "terrain/terrData.h"

ResourceInstance* constructTerrainFile(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
