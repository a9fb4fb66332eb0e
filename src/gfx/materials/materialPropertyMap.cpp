#include "gfx/materials/materialPropertyMap.h"

namespace
{
bool gExists = false;
}

void MaterialPropertyMap::create()
{
   gExists = true;
}

void MaterialPropertyMap::destroy()
{
   gExists = false;
}

bool MaterialPropertyMap::exists()
{
   return gExists;
}
