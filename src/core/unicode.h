// Unicode: conversions between UTF-8 (the engine's internal text), UTF-16 (the
// units of editable text) and single code points, and detection of the byte
// order mark at the start of a file.
//
// Only the Basic Multilingual Plane is supported: every character outside it,
// every surrogate and every malformed sequence becomes the replacement
// character 0xFFFD. Decoding never fails and never reads past a text's
// terminating 0. The functions keep no state and may be called from any thread.
#pragma once

#include "platform/types.h"

constexpr UTF32 kReplacementChar = 0xFFFD;

// Decodes the character at text (0-terminated UTF-8). consumed receives the
// bytes used: the sequence length, or 1 for a malformed sequence.
UTF32 decodeUTF8(const UTF8* text, U32& consumed);

// Decodes the character at text (0-terminated UTF-16). consumed receives the
// units used: 2 for a surrogate pair (which gives 0xFFFD), otherwise 1.
UTF32 decodeUTF16(const UTF16* text, U32& consumed);

// value, or 0xFFFD for a surrogate or a value above 0xFFFF.
UTF32 validCodePoint(UTF32 value);

// Writes one character as 1 to 3 bytes of UTF-8 (no terminator); the buffer
// must hold 3 bytes. Returns the byte count.
U32 oneUTF32toUTF8(UTF32 codePoint, UTF8* buffer);

// Converts until the text's 0 or until capacity - 1 units are written, then
// writes a 0 unit. Returns the units written before the terminator. Capacity 0
// writes nothing; a null text gives an empty result.
U32 convertUTF8toUTF16(const UTF8* utf8, UTF16* utf16Buffer, U32 capacity);

// The UTF-16 form of the first `bytes` bytes of the text (which need not
// end there), 0-terminated, in frame-temporary memory: the caller holds a
// FrameTemp::Mark. units receives its length. Null when the memory is short.
UTF16* convertUTF8NtoUTF16Temp(const UTF8* utf8, U32 bytes, U32& units);

// Converts while fewer than capacity - 3 bytes are used, so that a character of
// up to 3 bytes always fits, then writes a 0 byte at most at capacity - 1.
// Returns the bytes written before the terminator. Capacity 0 writes nothing.
U32 convertUTF16toUTF8(const UTF16* utf16, UTF8* utf8Buffer, U32 capacity);

// The number of bytes of the text's longest prefix that holds at most
// maxBytes bytes, stops at its 0 and ends on a character boundary (a cut
// never leaves part of a multi-byte sequence behind).
U32 utf8PrefixLength(const UTF8* text, U32 maxBytes);

// True when the first bytes of a file are the UTF-8 BOM EF BB BF. The UTF-16
// and UTF-32 BOMs are reported as unsupported (warning) and give false. size is
// the number of readable bytes at bytes (a BOM longer than that is not seen).
bool isUTF8BOM(const U8* bytes, U32 size = 4);

// The text after a leading UTF-8 BOM, or the text itself.
const UTF8* skipUTF8BOM(const UTF8* text);
