#include "gfx/gFont.h"

Resource<GFont> GFont::create(const char*, U32, const char*, U32)
{
   return Resource<GFont>(); // no rasteriser and no cache reader yet
}

ResourceInstance* constructNewFont(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
