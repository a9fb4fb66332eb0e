#include "shapes/tsShape.h"

ResourceInstance* constructTSShape(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
