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

struct MLTagKeyword
{
   const char* keyword; // as it follows the "<", compared without regard to case
   bool stripped;       // removed by StripMLControlChars
};

// Every tag keyword, in the order the layout tries them.
extern const MLTagKeyword gMLTagKeywords[];
extern const U32 gMLTagKeywordCount;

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
