// GBitmap: an image in memory with its mip chain. Its file readers are created
// by extension through the resource manager.
#pragma once

#include "core/resManager.h"

class GBitmap : public ResourceInstance
{
};

ResourceInstance* constructBitmapJPEG(Stream& stream);
ResourceInstance* constructBitmapPNG(Stream& stream);
ResourceInstance* constructBitmapGIF(Stream& stream);
ResourceInstance* constructBitmapDBM(Stream& stream);
ResourceInstance* constructBitmapBMP(Stream& stream);
ResourceInstance* constructBitmapTGA(Stream& stream);
