#include "interior/interiorRes.h"

ResourceInstance* constructInteriorDIF(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
