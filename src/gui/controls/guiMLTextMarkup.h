// The tags of the markup text control, as text: which keywords may follow a
// "<", how StripMLControlChars removes the formatting tags from a text, and
// neutraliseMLText, which makes any text safe to compose into markup.
//
// The markup has no escape: a "<" that begins a well-formed tag is a tag,
// any other "<" is shown as it stands. Text from outside (player names, chat
// lines) therefore goes through neutraliseMLText before it is put between
// tags, so that it can neither add a tag nor complete one with the markup
// written after it. Pure text functions; any thread.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

// Every tag keyword, in the order the layout tries them: its name, its text
// as it follows the "<" (compared without regard to case; a keyword that
// ends in ">" holds its tag's closing) and whether StripMLControlChars
// removes the tag.
#define ML_TAG_KEYWORDS(X)                                                                         \
   X(LineBreak, "br>", false)                                                                      \
   X(Font, "font:", true)                                                                          \
   X(LineTag, "tag:", true)                                                                        \
   X(Color, "color:", true)                                                                        \
   X(ShadowColor, "shadowcolor:", false)                                                           \
   X(LinkColor, "linkcolor:", false)                                                               \
   X(LinkColorHL, "linkcolorhl:", false)                                                           \
   X(Shadow, "shadow:", false)                                                                     \
   X(Bitmap, "bitmap:", true)                                                                      \
   X(BitmapBelow, "bitmapk:", false)                                                               \
   X(StylePush, "spush>", true)                                                                    \
   X(StylePop, "spop>", true)                                                                      \
   X(SectionBreak, "sbreak>", true)                                                                \
   X(JustifyLeft, "just:left>", true)                                                              \
   X(JustifyRight, "just:right>", true)                                                            \
   X(JustifyCenter, "just:center>", true)                                                          \
   X(Link, "a:", true)                                                                             \
   X(LinkEnd, "/a>", true)                                                                         \
   X(LeftMarginPercent, "lmargin%:", true)                                                         \
   X(LeftMargin, "lmargin:", true)                                                                 \
   X(RightMarginPercent, "rmargin%:", true)                                                        \
   X(RightMargin, "rmargin:", true)                                                                \
   X(Clip, "clip:", true)                                                                          \
   X(ClipEnd, "/clip>", true)                                                                      \
   X(Div, "div:", true)                                                                            \
   X(TabStops, "tab:", true)

enum class MLTag : U8
{
#define ML_TAG_ENUM(name, keyword, stripped) name,
   ML_TAG_KEYWORDS(ML_TAG_ENUM)
#undef ML_TAG_ENUM
};

struct MLTagKeyword
{
   const char* keyword;
   bool stripped;
   MLTag tag;
};

extern const MLTagKeyword gMLTagKeywords[];
extern const U32 gMLTagKeywordCount;

// The first keyword that the characters after a "<" begin with (count
// characters of 8- or 16-bit text), or null. Letters compare without
// regard to case.
template <typename Char>
const MLTagKeyword* findMLTagKeyword(const Char* text, size_t count)
{
   for (U32 i = 0; i < gMLTagKeywordCount; ++i)
   {
      const char* keyword = gMLTagKeywords[i].keyword;
      size_t at = 0;
      while (keyword[at] && at < count)
      {
         const U32 c = U32(text[at]) < 128 ? U32(text[at]) : 0;
         const U32 lower = c >= 'A' && c <= 'Z' ? c + 32 : c;
         if (lower != U32(U8(keyword[at])))
            break;
         ++at;
      }
      if (!keyword[at])
         return &gMLTagKeywords[i];
   }
   return nullptr;
}

// Longest text that StripMLControlChars returns, in bytes.
constexpr U32 MLStrippedTextLength = 63;
// Longest tag the layout reads, from its "<" to its ">", in bytes.
constexpr U32 MLMaxTagLength = 1023;

// The text without the formatting tags: each "<" followed by a stripped
// keyword, up to the next ">" (a "<" whose ">" never comes, or comes after
// the longest tag, stays as text); without line breaks, tabs and other
// control characters; cut to at most 63 bytes, never inside a UTF-8
// sequence. The text between a link's tags stays; other tags ("<br>",
// "<linkcolor:...>", ...) stay as text.
std::string StripMLControlChars(std::string_view text);

// The text with every "<" that could begin a tag (one followed by the start
// of a keyword, or by the end of the text) replaced by U+2039, which looks
// alike and is never read as a tag. Everything else stays.
std::string neutraliseMLText(std::string_view text);
