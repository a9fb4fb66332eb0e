// The font cache's script functions: filling fonts with glyphs ahead of
// time, reporting on and writing the cached fonts, copying a font under
// another face name and exporting or importing glyph strips. Fonts are
// opened with the cache directory of $GUI::fontCacheDirectory and character
// set 0; "every cached font" is every ".uft" file the resource manager knows.
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/patterns.h"
#include "core/unicode.h"
#include "gfx/font/gFont.h"
#include "platform/platformString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Handed to the match list in cachedFontFiles as its limit.
constexpr U32 MaxCachedFonts = 4096;
const char* const DashedLine =
    "--------------------------------------------------------------------------";

// Shared by the functions that name a single font. The result can be empty, so callers test it
// before using the font.
Resource<GFont> openFont(const char* face, U32 size)
{
   return GFont::create(face, size, Con::getVariable("$GUI::fontCacheDirectory"));
}

// The full paths of every known ".uft" file.
std::vector<std::string> cachedFontFiles()
{
   PatternMatchList list("*.uft", MaxCachedFonts);
   ResourceManager->findMatches(list);
   // The paths are copied into strings, so the returned list does not depend on the match list,
   // which ends with this function. Callers also get the count for their heading before the first
   // font is loaded.
   std::vector<std::string> files;
   for (U32 i = 0; i < list.size(); ++i)
      files.emplace_back(list[i]);
   return files;
}

// Loads each cached font file in turn; missing ones are reported as
// "<prefix> : <file>".
template <typename Action>
void forEachCachedFont(const std::vector<std::string>& files, const char* failure, Action action)
{
   // The file list is fixed before the loop starts, so files that an action writes do not change
   // which fonts are visited.
   for (const std::string& file : files)
   {
      // The handle lives for one pass of the loop. An action gets a plain reference to the font
      // and must not keep it after it returns.
      Resource<GFont> font = ResourceManager->load(file.c_str());
      if (!font)
      {
         Con::printf(" o %s : %s", failure, file.c_str());
         // One font that fails to load does not stop the others.
         continue;
      }
      action(file, *font);
   }
}

// The range is half open: first 32 and last 35 visit the codes 32, 33 and 34, and equal ends visit
// nothing. CodeCount also bounds the loop, so a very large last from the script ends there instead
// of running through billions of codes.
void populateRange(GFont& font, U32 first, U32 last, const char* function)
{
   for (U32 code = first; code < last && code < GFont::CodeCount; ++code)
      if (!font.isValidChar(UTF16(code)))
         Con::warnf("%s - skipping invalid char 0x%x", function, code);
}

// Failing to open and failing to write give different messages. The callers here ignore the
// result, so these messages are what tells the user that a file was not written.
bool writeFontTo(GFont& font, const char* path)
{
   FileStream stream;
   if (!ResourceManager->openForWrite(stream, path, Stream::Write))
   {
      Con::printf("      o Could not open '%s' for write!", path);
      return false;
   }
   if (font.write(stream))
      return true;
   Con::errorf("      o Could not write '%s'!", path);
   return false;
}

// Turns a script argument into an unsigned number without wrapping: "-5" gives 0, and "200" with a
// limit of 64 gives 64. The default limit is the largest S32, so it leaves non-negative values as
// they are.
U32 argU32(const char* text, U32 limit = 0x7FFFFFFF)
{
   const S32 value = strToInt(text);
   return value < 0 ? 0 : std::min(U32(value), limit);
}

// Margins and kerning of strips: a few pixels in practice, never more than a
// glyph cell.
constexpr U32 MaxStripSpacing = 64;
} // namespace

ConsoleFunction(populateFontCacheRange, void, 5, 5, "(face, size, first, last)")
{
   // argv[0] is the function's own name, so the script's arguments start at 1. Negative values
   // have become 0 before the range is compared: -1 to 10 is treated as 0 to 10.
   const U32 size = argU32(argv[2]), first = argU32(argv[3]), last = argU32(argv[4]);
   Resource<GFont> font = openFont(argv[1], size);
   // Con::errorf returns nothing, so returning its call reports the problem and leaves in one
   // statement.
   if (!font)
      return Con::errorf("populateFontCacheRange - could not load font '%s %u'!", argv[1], size);
   if (first > last)
      return Con::errorf("populateFontCacheRange - range start is after end!");
   if (!font->hasPlatformFont())
      return Con::errorf("populateFontCacheRange - font '%s %u' has no platform font! Cannot "
                         "generate more characters.",
                         argv[1], size);
   populateRange(*font, first, last, "populateFontCacheRange");
}

ConsoleFunction(populateAllFontCacheRange, void, 3, 3, "(first, last)")
{
   const U32 first = argU32(argv[1]), last = argU32(argv[2]);
   // Checked before the search, so a reversed range loads no fonts at all.
   if (first > last)
      return Con::errorf("populateAllFontCacheRange - range start is after end!");
   const std::vector<std::string> files = cachedFontFiles();
   Con::printf("Populating font cache with range 0x%x to 0x%x (%u fonts found)", first, last,
               U32(files.size()));
   // A return inside the action leaves that one font and the loop goes on with the next, so fonts
   // without a platform font are reported and passed over.
   forEachCachedFont(files, "Couldn't load font", [&](const std::string& file, GFont& font) {
      if (!font.hasPlatformFont())
         return Con::errorf("populateAllFontCacheRange - font '%s' has no platform font! Cannot "
                            "generate more characters.",
                            file.c_str());
      Con::printf("   o Populating font '%s'", file.c_str());
      populateRange(font, first, last, "populateAllFontCacheRange");
   });
}

ConsoleFunction(populateFontCacheString, void, 4, 4, "(face, size, text)")
{
   const U32 size = argU32(argv[2]);
   Resource<GFont> font = openFont(argv[1], size);
   if (!font)
      return Con::errorf("populateFontCacheString - could not load font '%s %u'!", argv[1], size);
   if (!font->hasPlatformFont())
      return Con::errorf("populateFontCacheString - font '%s %u' has no platform font! Cannot "
                         "generate more characters.",
                         argv[1], size);
   // The width is thrown away; the text is measured for the effect this has on the font.
   font->getStrWidth(argv[3]);
}

ConsoleFunction(populateAllFontCacheString, void, 2, 2, "(text)")
{
   const std::vector<std::string> files = cachedFontFiles();
   Con::printf("Populating font cache with string '%s' (%u fonts found)", argv[1],
               U32(files.size()));
   forEachCachedFont(files, "Couldn't load font", [&](const std::string& file, GFont& font) {
      if (!font.hasPlatformFont())
         return Con::errorf("populateAllFontCacheString - font '%s' has no platform font! Cannot "
                            "generate more characters.",
                            file.c_str());
      // As in populateFontCacheString, the measured width is not used.
      font.getStrWidth(argv[1]);
   });
}

ConsoleFunction(dumpFontCacheStatus, void, 1, 1, "()")
{
   const std::vector<std::string> files = cachedFontFiles();
   Con::printf("%s", DashedLine);
   Con::printf("   Font Cache Usage Report (%u fonts found)", U32(files.size()));
   // The report goes through the resource manager's load for each font, so it covers every file
   // found and not just fonts already in use.
   forEachCachedFont(files, "Couldn't load font",
                     [](const std::string&, GFont& font) { font.dumpInfo(); });
}

ConsoleFunction(writeFontCache, void, 1, 1, "()")
{
   const std::vector<std::string> files = cachedFontFiles();
   Con::printf("%s", DashedLine);
   Con::printf("   Writing font cache to disk (%u fonts found)", U32(files.size()));
   // Each font is written back to the path it was loaded from, replacing that file's contents.
   forEachCachedFont(files, "Couldn't find font", [](const std::string& file, GFont& font) {
      Con::printf("      o Writing '%s' to disk...", file.c_str());
      writeFontTo(font, file.c_str());
   });
}

ConsoleFunction(duplicateCachedFont, void, 4, 4, "(face, size, newFace)")
{
   const U32 size = argU32(argv[2]);
   Resource<GFont> font = openFont(argv[1], size);
   if (!font)
      return Con::printf(" o Couldn't find font : %s",
                         getFontCacheFilename(argv[1], size).c_str());
   // Only the face part of the name changes. The size stays, so the copy is found when newFace is
   // opened at the same size.
   const std::string target = getFontCacheFilename(argv[3], size);
   Con::printf("      o Writing duplicate font '%s' to disk...", target.c_str());
   writeFontTo(*font, target.c_str());
}

namespace
{
// exportCachedFont and importCachedFont: (face, size, file, margin, kerning).
void runStrip(const char** argv, bool import)
{
   // Both callers are registered with exactly six arguments, the function name included, so
   // argv[1] to argv[5] exist here.
   const U32 size = argU32(argv[2]);
   Resource<GFont> font = openFont(argv[1], size);
   if (!font)
      return Con::errorf("populateFontCacheString - could not load font '%s %u'!", argv[1], size);
   // Out-of-range spacing is clamped and not refused: a margin of -3 becomes 0 and one of 200
   // becomes 64.
   const U32 margin = argU32(argv[4], MaxStripSpacing), kerning = argU32(argv[5], MaxStripSpacing);
   if (import)
      font->importStrip(argv[3], margin, kerning);
   else
      font->exportStrip(argv[3], margin, kerning);
}
} // namespace

ConsoleFunction(exportCachedFont, void, 6, 6, "(face, size, file, margin, kerning)")
{
   runStrip(argv, false);
}

ConsoleFunction(importCachedFont, void, 6, 6, "(face, size, file, margin, kerning)")
{
   runStrip(argv, true);
}
