#include "atlas/atlasResource.h"

ResourceInstance* constructAtlasChunkResource(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
