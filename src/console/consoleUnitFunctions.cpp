// Unit lists: a text read as words (separated by blank, tab or new-line),
// fields (tab or new-line) or records (new-line). Every separator character
// ends a unit, so two separators in a row enclose an empty unit; indices count
// from 0.
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "core/stringTable.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* const kWordSet = " \t\n";
const char* const kFieldSet = "\t\n";
const char* const kRecordSet = "\n";

// The start of unit index, or null when the text ends before it.
const char* skipUnits(const char* text, S32 index, const char* set)
{
   for (; index > 0; --index)
   {
      text += std::strcspn(text, set);
      if (!*text) return nullptr;
      text++;
   }
   return text;
}

const char* getUnit(const char* text, S32 index, const char* set)
{
   const char* start = skipUnits(text, index, set);
   return start ? Con::returnText(start, std::strcspn(start, set)) : "";
}

// Units first to last with the separators between them.
const char* getUnits(const char* text, S32 first, S32 last, const char* set)
{
   const char* start = skipUnits(text, first, set);
   if (!start) return "";
   const char* end = start;
   for (S32 unit = first < 0 ? 0 : first;; ++unit)
   {
      end += std::strcspn(end, set);
      if (unit >= last || !*end) break;
      end++;
   }
   return Con::returnText(start, size_t(end - start));
}

// Missing units are made of the set's first character.
const char* setUnit(const char* text, S32 index, const char* replacement, const char* set)
{
   const char* at = text;
   for (; index > 0; --index)
   {
      const char* separator = at + std::strcspn(at, set);
      if (!*separator) break;
      at = separator + 1;
   }
   std::string result;
   if (index > 0)
      result.append(text).append(size_t(index), set[0]).append(replacement);
   else
      result.append(text, at).append(replacement).append(at + std::strcspn(at, set));
   return Con::returnText(result);
}

S32 countUnits(const char* text, const char* set)
{
   if (!*text) return 0;
   S32 count = 0;
   for (const char* at = text; *at; ++at)
      count += std::strchr(set, *at) ? 1 : 0;
   size_t length = std::strlen(text);
   return count + (std::strchr(set, text[length - 1]) ? 0 : 1);
}

// The unit goes with the separator after it, or the last unit with the one
// before it.
const char* removeUnit(const char* text, S32 index, const char* set)
{
   if (index < 0 || countUnits(text, set) < index + 1) return text;
   const char* start = skipUnits(text, index, set);
   const char* end = start + std::strcspn(start, set);
   std::string result;
   if (*end)
      result.append(text, start).append(end + 1);
   else
      result.append(text, start > text ? start - 1 : start);
   return Con::returnText(result);
}

S32 lastIndex(S32 argc, const char** argv)
{
   return argc > 3 ? std::atoi(argv[3]) : 1000000;
}
} // namespace

// --- words, fields, records -----------------------------------------------------------------

#define UNIT_FUNCTIONS(Unit, separators)                                                           \
   ConsoleFunction(get##Unit, const char*, 3, 3, "(string text, int index)")                       \
   {                                                                                               \
      return getUnit(argv[1], std::atoi(argv[2]), separators);                                     \
   }                                                                                               \
   ConsoleFunction(get##Unit##s, const char*, 3, 4, "(string text, int index, int endIndex=INF)")  \
   {                                                                                               \
      return getUnits(argv[1], std::atoi(argv[2]), lastIndex(argc, argv), separators);             \
   }                                                                                               \
   ConsoleFunction(set##Unit, const char*, 4, 4, "(string text, int index, string replace)")       \
   {                                                                                               \
      return setUnit(argv[1], std::atoi(argv[2]), argv[3], separators);                            \
   }                                                                                               \
   ConsoleFunction(remove##Unit, const char*, 3, 3, "(string text, int index)")                    \
   {                                                                                               \
      return removeUnit(argv[1], std::atoi(argv[2]), separators);                                  \
   }                                                                                               \
   ConsoleFunction(get##Unit##Count, S32, 2, 2, "(string text)")                                   \
   {                                                                                               \
      return countUnits(argv[1], separators);                                                      \
   }

UNIT_FUNCTIONS(Word, kWordSet)
UNIT_FUNCTIONS(Field, kFieldSet)
UNIT_FUNCTIONS(Record, kRecordSet)
#undef UNIT_FUNCTIONS

ConsoleFunction(firstWord, const char*, 2, 2, "(string text)")
{
   return Con::returnText(argv[1], std::strcspn(argv[1], " "));
}

ConsoleFunction(restWords, const char*, 2, 2, "(string text)")
{
   const char* blank = std::strchr(argv[1], ' ');
   return blank ? blank + 1 : "";
}

// The token goes into the named variable: a local of the calling script
// function when one runs, else a global. The argument is left unchanged (the
// text is the interpreter's copy, and a caller's constant must not change).
ConsoleFunction(NextToken, const char*, 4, 4, "(string text, string token, string delimiters)")
{
   const char* delimiters = argv[3];
   const char* start = argv[1] + std::strspn(argv[1], delimiters);
   size_t length = std::strcspn(start, delimiters);
   Con::EvalState& state = Con::evalState();
   StringTableEntry name = Con::prependSigil(argv[2], state.topFrame() ? '%' : '$');
   if (VariableEntry* variable = state.addVariable(name))
      variable->setStringValue(std::string(start, length).c_str());
   const char* rest = start + length;
   return rest + std::strspn(rest, delimiters);
}
