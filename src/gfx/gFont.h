// GFont: a font whose glyphs are rasterised into texture sheets; ".uft" files
// cache it. Fonts are resources: GFont::create hands out a counted handle,
// and the resource manager owns the font itself.
//
// This first form is the interface the GUI holds fonts through; it has no
// rasteriser and no cache reader yet, so no face can be created.
#pragma once

#include "core/resManager.h"

class GFont : public ResourceInstance
{
public:
   // The font of the face at the size (pixels) and character set, from the
   // cache directory's ".uft" file or made by the rasteriser. An empty handle
   // when neither gives one.
   static Resource<GFont> create(const char* faceName, U32 size, const char* cacheDirectory,
                                 U32 charset = 0);
};

ResourceInstance* constructNewFont(Stream& stream);
