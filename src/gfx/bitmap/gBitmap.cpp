#include "gfx/bitmap/gBitmap.h"

ResourceInstance* constructBitmapJPEG(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}

ResourceInstance* constructBitmapPNG(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}

ResourceInstance* constructBitmapGIF(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}

ResourceInstance* constructBitmapDBM(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}

ResourceInstance* constructBitmapBMP(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}

ResourceInstance* constructBitmapTGA(Stream&)
{
   return nullptr; // no reader yet: every file of this kind is refused
}
