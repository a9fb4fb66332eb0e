#include "gfx/gFont.h"

ResourceInstance* constructNewFont(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
