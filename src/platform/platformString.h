// The portable layer of small memory, string and character functions that the
// engine calls instead of the C runtime, so that every module formats, compares
// and converts text the same way whatever the runtime underneath.
//
// All text is zero-terminated 8-bit (UTF-8) unless a function says UTF-16.
// Functions that cut text to a buffer always leave it terminated unless they
// say otherwise (strCopyN). Every function is reentrant except scratchFormat,
// whose shared buffer makes it main-thread only.
#pragma once

#include "platform/types.h"

#include <cstdarg>

// --- memory (over the C heap) ------------------------------------------------
// Blocks from memAlloc, memRealloc and strDuplicate are released with memFree.
void* memAlloc(dsize_t size);
void memFree(void* block); // null is allowed
void* memRealloc(void* block, dsize_t size);
void* memCopy(void* dst, const void* src, dsize_t size);
void* memMove(void* dst, const void* src, dsize_t size); // the ranges may overlap
void* memSet(void* dst, S32 value, dsize_t size);

// A copy of text in a new memAlloc block (owned by the caller; null for null).
// file and line name the caller for allocation tracking only.
char* strDuplicate(const char* text, const char* file, U32 line);

// Prints the engine heap's free-block statistics (the FreeMemoryDump report).
void freeMemoryDump();

// --- copying and joining -------------------------------------------------------
dsize_t strLength(const char* text);
char* strCopy(char* dst, const char* src);
// Copies at most n characters; when src is cut, dst is NOT terminated.
char* strCopyN(char* dst, const char* src, dsize_t n);
char* strConcat(char* dst, const char* src);
// Appends at most n characters of src and always terminates.
char* strConcatN(char* dst, const char* src, dsize_t n);
// Appends each text up to the null that ends the list, so that dst (size bytes)
// holds at most size - 1 characters in all and is terminated.
char* strJoin(char* dst, dsize_t size, ...) __attribute__((sentinel));

// --- comparing and searching ---------------------------------------------------
// Byte-wise comparisons of unsigned characters; each returns -1, 0 or 1.
S32 strCompare(const char* a, const char* b);
S32 strCompareN(const char* a, const char* b, dsize_t n);
S32 strCompareNoCase(const char* a, const char* b);
S32 strCompareNoCaseN(const char* a, const char* b, dsize_t n);

const char* strFindChar(const char* text, S32 c);
char* strFindChar(char* text, S32 c);
const char* strFindLastChar(const char* text, S32 c);
char* strFindLastChar(char* text, S32 c);
const char* strFindSubstring(const char* text, const char* sub);
char* strFindSubstring(char* text, const char* sub);
// Length of the leading part of text that holds none of the characters of set.
dsize_t strSpanExcluding(const char* text, const char* set);
// The runtime's tokenizer: pass the text first, then null to go on. The saved
// position is per thread.
char* strTokenize(char* text, const char* delimiters);

char* strToUpper(char* text); // in place
char* strToLower(char* text); // in place

// --- characters and numbers -----------------------------------------------------
// The standard classification; any char value, negative ones included, is valid.
bool charIsDigit(char c);
bool charIsAlNum(char c);
bool charIsAlpha(char c);
bool charIsSpace(char c);

// Decimal integer as the runtime reads it; values beyond S32 saturate.
S32 strToInt(const char* text);
// 0 unless every character is a blank, tab, '+', '-', '.', a digit, 'e' or 'E';
// otherwise the runtime's text-to-float conversion.
F32 strToFloat(const char* text);
// True for "true" in any letter case or a non-zero strToFloat value.
bool strToBool(const char* text);

// --- formatting and scanning ----------------------------------------------------
// Formats into buffer (size bytes), cut to fit and terminated. Returns the
// runtime's result: the length of the whole text, negative when formatting fails.
S32 strFormat(char* buffer, dsize_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
S32 strFormatV(char* buffer, dsize_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Formats into one shared 4096-byte buffer and returns it; the next call
// overwrites it. Main thread only.
const char* scratchFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Most output pointers strScan forwards.
constexpr S32 StrScanMaxPointers = 20;
// The runtime's formatted scan. A format with no conversion or more than
// StrScanMaxPointers scans nothing and returns 0; otherwise the number of
// fields converted (0, not EOF, when the text ends first).
S32 strScan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// The runtime's quicksort.
void sortArray(void* base, dsize_t count, dsize_t size, S32 (*compare)(const void*, const void*));

// --- UTF-16 --------------------------------------------------------------------
// Both count the buffer in UTF-16 characters, cut at a whole character when the
// text does not fit, and terminate. They return the characters written.
dsize_t strCopyUTF16(UTF16* dst, dsize_t dstChars, const UTF16* src);
// Formats 8-bit (UTF-8) text and stores it as UTF-16; undecodable bytes become
// U+FFFD.
dsize_t strFormatUTF16(UTF16* dst, dsize_t dstChars, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// --- identifiers and character sets ------------------------------------------------
bool guidEqual(const U8 (&a)[16], const U8 (&b)[16]);

// The font cache's name of a character-set code (0 "ansi" .. 18 "baltic"); any
// other code raises a fatal assertion and answers "".
const char* getCharSetName(U32 code);

namespace Platform
{
// Formatted text to the process's standard output.
void outputString(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Platform
