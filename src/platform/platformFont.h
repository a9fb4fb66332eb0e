// PlatformFont: the machine's glyph rasteriser for one face at one size. The
// fonts of the graphics layer (GFont, GOldFont) ask it for the metrics of the
// face and for one glyph at a time as 8-bit coverage; they pack the glyphs
// into their own sheets. Faces are found by the names the data asks for
// ("Arial", "Times New Roman", ...); a name the machine lacks is served by the
// closest installed face, as a desktop's font matching does.
//
// Sizes are cell heights in pixels: ascent plus descent of the face equals
// the size. Main thread only: glyph results share one scratch record per font.
#pragma once

#include "platform/types.h"

class PlatformFont
{
public:
   // One glyph as the rasteriser reports it. xOrigin is the pen-relative left
   // edge, yOrigin the distance from the baseline up to the top row.
   struct CharInfo
   {
      S16 bitmapIndex = -1; // sheet index once packed; -1 none
      U8 xOffset = 0, yOffset = 0; // top-left corner in the sheet
      U8 width = 0, height = 0;
      S8 xOrigin = 0, yOrigin = 0;
      S8 xIncrement = 0; // advance width
      // width x height coverage bytes (0-255), rows without padding; owned by
      // the font and valid until its next getCharInfo. Null for blank glyphs.
      const U8* bitmapData = nullptr;
   };

   // The largest size a font may have: a row of glyphs fits a 256-pixel sheet.
   static constexpr U32 MaxSize = 255;

   virtual ~PlatformFont() = default;

   // The first character of the UTF-8 text.
   bool isValidChar(const UTF8* text) const;
   // Whether the code is a character to draw: control codes are not.
   virtual bool isValidChar(UTF16 code) const;
   virtual U32 getFontHeight() const = 0;
   virtual U32 getFontBaseline() const = 0; // the ascent
   const CharInfo& getCharInfo(const UTF8* text);
   // The glyph of the code. A blank glyph (space) has no bitmap: it gets
   // bitmapIndex 0, its advance and no size.
   virtual const CharInfo& getCharInfo(UTF16 code) = 0;
   // Opens the face at the size; false when no face serves the name or the
   // size is 0 or above MaxSize. The character set is not used.
   virtual bool create(const char* faceName, U32 size, U32 charset) = 0;

   // The face's own name (the family fontconfig chose) once created.
   virtual const char* getActualFaceName() const = 0;
};

namespace Platform
{
// A new, not yet created font of this machine's rasteriser.
PlatformFont* makePlatformFont();
// A new font already created for the face and size, or null.
PlatformFont* createPlatformFont(const char* faceName, U32 size, U32 charset);
// The rasteriser's shared state: made once the window layer has started
// (and on first use), released after the game's main has returned.
void initFontRasteriser();
void shutdownFontRasteriser();
// Starts fontconfig's worker ahead of the rasteriser (the platform's early
// start, once the window layer's start, which may fork, is done); failures
// are reported at the first face look-up.
void startFontconfigEarly();
} // namespace Platform
