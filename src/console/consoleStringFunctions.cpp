// Script string functions: comparison, search, trimming, case, replacement,
// sub-strings, formatting of one value, tagged strings and escapes. Every text
// result is built in a return buffer (valid until the next script call).
#include "console/compiler/compiler.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace Con
{
// Copies exactly the given number of bytes and adds the terminator itself, so the source need not
// end there. getSubStr and trimmed rely on this to cut a piece out of a longer text.
char* returnText(const char* text, size_t length)
{
   char* buffer = getReturnBuffer(U32(length + 1));
   std::memcpy(buffer, text, length);
   buffer[length] = 0;
   return buffer;
}

char* returnText(const std::string& text)
{
   return returnText(text.data(), text.size());
}

// --- strformat ------------------------------------------------------------------------

namespace
{
// The one conversion of a strformat format: its letter, or 0 when the format
// has none, more than one, or anything but flags, width and precision
// between '%' and the letter ('*' would read an argument that is not there).
char strFormatConversion(const char* format)
{
   char conversion = 0;
   // Traced on "%5.2f%%": the span skips "5.2", 'f' is stored, then the doubled percent sign is
   // stepped over as literal text, giving 'f'. A second real conversion finds one already stored
   // and gives 0.
   for (const char* at = format; (at = std::strchr(at, '%')) != nullptr;)
   {
      if (at[1] == '%')
      {
         at += 2;
         continue;
      }
      if (conversion) return 0;
      at += 1 + std::strspn(at + 1, "-+ #0123456789.");
      // A '%' at the very end stops here on the terminator. A length modifier counts as the
      // letter, so "%ld" yields 'l', which strFormatValue refuses.
      if (!std::isalpha(U8(*at))) return 0;
      conversion = *at++;
   }
   return conversion;
}
} // namespace

const char* strFormatValue(const char* format, const char* value)
{
   char conversion = strFormatConversion(format);
   // The test for a non-zero conversion must come first: strchr given 0 finds the literal's own
   // terminator and would report a match.
   bool isInt = conversion && std::strchr("diouxXcC", conversion);
   bool isFloat = conversion && std::strchr("eEfgG", conversion);
   if (!isInt && !isFloat)
   {
      errorf("strFormat: Invalid format string!\n");
      return "";
   }
   std::string fixed(format);
   if (conversion == 'C')
      fixed[fixed.find('C', fixed.find('%'))] = 'c'; // wide on the original system
   // snprintf gets the same limit, so a wide field such as "%100d" is cut to 63 characters instead
   // of overrunning the buffer.
   char* buffer = getReturnBuffer(64);
   // The argument type has to agree with the conversion letter, int for one group and double for
   // the other; a mismatch is undefined behaviour in a variadic call. With 'd', "3.9" prints as 3
   // because atoi stops at the point.
   if (isInt)
      std::snprintf(buffer, 64, fixed.c_str(), std::atoi(value));
   else
      std::snprintf(buffer, 64, fixed.c_str(), double(strToFloat(value)));
   return buffer;
}

const char* getSubStr(const char* text, S32 start, S32 count)
{
   if (start < 0 || count < 0)
   {
      errorfWithCategory(Script,
                         "getSubStr(...): error, starting position and desired length must be "
                         ">= 0: (%d, %d)",
                         start, count);
      return "";
   }
   size_t length = std::strlen(text);
   // A start equal to the length passes and gives an empty text; anything beyond would point past
   // the terminator.
   if (size_t(start) > length) return "";
   // The count is cut to what remains: "hello" from 3 for 10 takes min(10, 2) characters, "lo".
   size_t take = std::min(size_t(count), length - size_t(start));
   return returnText(text + start, take);
}

// Picks characters alternately from the end and the start, moving inwards: "abcdef" with count 4
// gives "faeb". The count is held between 0 and the text's length, so no index leaves the text.
const char* strSwizzle(const char* text, S32 count)
{
   S32 length = S32(std::strlen(text));
   S32 size = count < length ? (count < 0 ? 0 : count) : length;
   char* buffer = getReturnBuffer(U32(size + 1));
   for (S32 i = 0; i < size; ++i)
      buffer[i] = (i & 1) ? text[(i - 1) / 2] : text[length - 1 - i / 2];
   buffer[size] = 0;
   return buffer;
}

const char* strReplace(const char* text, const char* from, const char* to)
{
   size_t fromLength = std::strlen(from);
   // An empty search text matches everywhere without moving forward, so the loop below would never
   // end; the source is returned as a copy instead.
   if (!fromLength) return returnText(text, std::strlen(text));
   std::string result;
   // The search resumes behind each match in the source, so inserted text is never searched again:
   // replacing "aa" by "b" in "aaa" gives "ba".
   for (const char* found; (found = std::strstr(text, from)) != nullptr; text = found + fromLength)
      result.append(text, found).append(to);
   return returnText(result.append(text));
}
} // namespace Con

// --- comparison and search ---------------------------------------------------------------

ConsoleFunction(strformat, const char*, 3, 3, "(string format, value)")
{
   return Con::strFormatValue(argv[1], argv[2]);
}

ConsoleFunction(strcmp, S32, 3, 3, "(string one, string two)")
{
   // Only the sign of the result has a meaning: zero for equal, negative or positive for the
   // order.
   return std::strcmp(argv[1], argv[2]);
}

ConsoleFunction(stricmp, S32, 3, 3, "(string one, string two)")
{
   return strcasecmp(argv[1], argv[2]);
}

ConsoleFunction(strlen, S32, 2, 2, "(string str)")
{
   return S32(std::strlen(argv[1]));
}

ConsoleFunction(strstr, S32, 3, 3, "(string str, string sub)")
{
   const char* found = std::strstr(argv[1], argv[2]);
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strpos, S32, 3, 4, "(string hay, string needle, int offset=0)")
{
   S32 start = argc == 4 ? std::atoi(argv[3]) : 0;
   // An offset equal to the length is still allowed, as it points at the terminator.
   if (start < 0 || size_t(start) > std::strlen(argv[1])) return -1;
   const char* found = std::strstr(argv[1] + start, argv[2]);
   // The position counts from the start of the whole text, not from the offset: "c" in "abcabc"
   // from 3 gives 5.
   return found ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strchr, const char*, 3, 3, "(string str, char ch)")
{
   const char* found = std::strchr(argv[1], argv[2][0]);
   // strchr finds the terminator when asked for character 0, so an empty second argument is ruled
   // out here. A match returns the rest of argv[1] itself, not a copy.
   return found && argv[2][0] ? found : "";
}

ConsoleFunction(strrchr, const char*, 3, 3, "(string str, char ch)")
{
   const char* found = std::strrchr(argv[1], argv[2][0]);
   return found && argv[2][0] ? found : "";
}

ConsoleFunction(strrchrpos, S32, 3, 3, "(string str, char ch)")
{
   const char* found = std::strrchr(argv[1], argv[2][0]);
   // Without the check on the character, an empty second argument would report the text's length
   // as a position.
   return found && argv[2][0] ? S32(found - argv[1]) : -1;
}

ConsoleFunction(strasc, S32, 2, 2, "(string char)")
{
   // The byte is read as signed, so values above 127 come out negative: 0xE9 gives -23. An empty
   // text gives 0.
   return S32(S8(argv[1][0]));
}

ConsoleFunction(countBits, S32, 2, 2, "(int value)")
{
   return S32(__builtin_popcount(U32(strToInt(argv[1]))));
}

ConsoleFunction(startswith, bool, 3, 3, "(string text, string prefix)")
{
   size_t prefix = std::strlen(argv[2]);
   // Case is ignored, and an empty prefix compares zero characters and so matches any text.
   return strncasecmp(argv[1], argv[2], prefix) == 0;
}

ConsoleFunction(endswith, bool, 3, 3, "(string text, string suffix)")
{
   size_t length = std::strlen(argv[1]);
   size_t suffix = std::strlen(argv[2]);
   // The length test must stay first, since a longer suffix would put the start of the comparison
   // before the text.
   return suffix <= length && strcasecmp(argv[1] + length - suffix, argv[2]) == 0;
}

ConsoleFunction(isspace, bool, 3, 3, "(string text, int index)")
{
   S32 index = std::atoi(argv[2]);
   // The U8 cast matters: the ctype functions are undefined for negative values other than EOF,
   // which a signed char above 127 would produce.
   return index >= 0 && size_t(index) < std::strlen(argv[1]) && std::isspace(U8(argv[1][index]));
}

ConsoleFunction(isalnum, bool, 3, 3, "(string text, int index)")
{
   S32 index = std::atoi(argv[2]);
   return index >= 0 && size_t(index) < std::strlen(argv[1]) && std::isalnum(U8(argv[1][index]));
}

// --- trimming, case and replacement --------------------------------------------------------

namespace
{
const char* const kTrimSet = " \t\n";

const char* trimmed(const char* text, bool left, bool right)
{
   if (left) text += std::strspn(text, kTrimSet);
   size_t length = std::strlen(text);
   // The length test stops an all-blank text at zero before index -1 is read. Carriage returns are
   // not in the set and stay.
   while (right && length && std::strchr(kTrimSet, text[length - 1]))
      length--;
   return Con::returnText(text, length);
}

const char* changedCase(const char* text, int (*change)(int))
{
   size_t length = std::strlen(text);
   char* buffer = Con::getReturnBuffer(U32(length + 1));
   // The loop includes the terminator, which ends the result.
   for (size_t i = 0; i <= length; ++i)
      buffer[i] = char(change(U8(text[i])));
   return buffer;
}
} // namespace

ConsoleFunction(ltrim, const char*, 2, 2, "(string value)")
{
   return trimmed(argv[1], true, false);
}

ConsoleFunction(rtrim, const char*, 2, 2, "(string value)")
{
   return trimmed(argv[1], false, true);
}

ConsoleFunction(trim, const char*, 2, 2, "(string value)")
{
   return trimmed(argv[1], true, true);
}

ConsoleFunction(stripTrailingSpaces, const char*, 2, 2, "(string value)")
{
   size_t length = std::strlen(argv[1]);
   // Underscores go as well as spaces, in any mix, while tabs and newlines stay: "Bob_ _" becomes
   // "Bob".
   while (length && (argv[1][length - 1] == ' ' || argv[1][length - 1] == '_'))
      length--;
   return Con::returnText(argv[1], length);
}

ConsoleFunction(stripChars, const char*, 3, 3, "(string value, string chars)")
{
   std::string kept;
   for (const char* at = argv[1]; *at; ++at)
      if (!std::strchr(argv[2], *at)) kept += *at;
   return Con::returnText(kept);
}

ConsoleFunction(stripColorCodes, const char*, 2, 2, "(string value)")
{
   char* buffer = Con::returnText(argv[1], std::strlen(argv[1]));
   // Works in place, hence the copy made first, which leaves the script's argument unchanged.
   Con::stripColorCodes(buffer);
   return buffer;
}

ConsoleFunction(strlwr, const char*, 2, 2, "(string value)")
{
   return changedCase(argv[1], [](int c) { return std::tolower(c); });
}

ConsoleFunction(strupr, const char*, 2, 2, "(string value)")
{
   return changedCase(argv[1], [](int c) { return std::toupper(c); });
}

ConsoleFunction(strreplace, const char*, 4, 4, "(string source, string from, string to)")
{
   return Con::strReplace(argv[1], argv[2], argv[3]);
}

ConsoleFunction(getSubStr, const char*, 4, 4, "(string str, int start, int numChars)")
{
   return Con::getSubStr(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleFunction(strswiz, const char*, 3, 3, "(string text, int count)")
{
   return Con::strSwizzle(argv[1], std::atoi(argv[2]));
}

// --- tagged strings and escapes ---------------------------------------------------------------

ConsoleFunction(detag, const char*, 2, 2, "(string textTagString)")
{
   // A leading byte of value 1 marks a tagged string; other text is handed back as it is. After
   // that byte, "12 hello" gives "hello" here and "12" from getTag.
   if (argv[1][0] != 1) return argv[1];
   const char* blank = std::strchr(argv[1], ' ');
   return blank ? blank + 1 : "";
}

ConsoleFunction(getTag, const char*, 2, 2, "(string textTagString)")
{
   if (argv[1][0] != 1) return argv[1];
   const char* tag = argv[1] + 1;
   return Con::returnText(tag, std::strcspn(tag, " "));
}

ConsoleFunction(expandEscape, const char*, 2, 2, "(string text)")
{
   // Con::expandEscape is given no size, so this must cover its longest output: four characters
   // for each input character, plus the terminator.
   char* buffer = Con::getReturnBuffer(U32(std::strlen(argv[1]) * 4 + 1));
   Con::expandEscape(buffer, argv[1]);
   return buffer;
}

// The scanner's rules; the buffer has room for the tag-guard prefix.
ConsoleFunction(collapseEscape, const char*, 2, 2, "(string text)")
{
   size_t length = std::strlen(argv[1]);
   char* buffer = Con::getReturnBuffer(U32(length + 2));
   std::memcpy(buffer, argv[1], length + 1);
   Compiler::collapseEscape(buffer);
   return buffer;
}
