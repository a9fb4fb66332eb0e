#include "atlas/atlasFile.h"

ResourceInstance* constructAtlasFileResource(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
