#include "gfx/gOldFont.h"

ResourceInstance* constructFont(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
