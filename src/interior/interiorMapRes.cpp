#include "interior/interiorMapRes.h"

ResourceInstance* constructInteriorMAP(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
