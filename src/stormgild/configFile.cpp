// ExecConfig: configuration files of script variable assignments, one a line:
//
//   $name = literal [;] [// comment]
//
// where name is an identifier with "::" separators and literal a quoted
// string (script escapes), a decimal number, true or false. Such a line sets
// the global variable; every other line starting with "$" is refused with a
// warning and nothing of it runs, since the file is data, not script. Lines
// not starting with "$" are reported and skipped. A line over 511 characters
// is reported and skipped whole. At most 10000 lines are read.
#include "stormgild/gameScriptFunctions.h"

#include "console/compiler/compiler.h"
#include "console/console.h"
#include "stormgild/utility/xmlDocument.h"

#include <cctype>
#include <cstring>

namespace Thaumarchs
{
namespace
{
constexpr size_t kMaxLine = 511;
constexpr U32 kMaxReads = 10000;

bool isNameStart(char c)
{
   return std::isalpha(U8(c)) || c == '_';
}

bool isNameChar(char c)
{
   return std::isalnum(U8(c)) || c == '_';
}

void skipBlanks(const char*& at)
{
   while (*at == ' ' || *at == '\t')
      ++at;
}

// "$" identifier ("::" identifier)*
bool parseName(const char*& at, std::string& name)
{
   if (*at != '$' || !isNameStart(at[1]))
      return false;
   const char* start = at++;
   while (true)
   {
      while (isNameChar(*at))
         ++at;
      if (at[0] != ':' || at[1] != ':' || !isNameStart(at[2]))
         break;
      at += 2;
   }
   name.assign(start, at);
   return true;
}

// A quoted string, its escapes collapsed.
bool parseString(const char*& at, std::string& value)
{
   const char* start = ++at;
   while (*at && *at != '"')
      at += (at[0] == '\\' && at[1]) ? 2 : 1;
   if (*at != '"')
      return false;
   std::string raw(start, at++);
   raw.append(2, '\0'); // room for the collapse's prefix
   if (!Compiler::collapseEscape(raw.data()))
      return false;
   value = raw.c_str();
   return true;
}

// [+-] digits [. digits] [e [+-] digits], or [+-] . digits ...
bool parseNumber(const char*& at, std::string& value)
{
   const char* start = at;
   if (*at == '+' || *at == '-')
      ++at;
   const char* digits = at;
   while (std::isdigit(U8(*at)))
      ++at;
   if (*at == '.')
      for (++at; std::isdigit(U8(*at));)
         ++at;
   if (at == digits || (at == digits + 1 && *digits == '.'))
      return false;
   if ((*at == 'e' || *at == 'E') &&
       (std::isdigit(U8(at[1])) || ((at[1] == '+' || at[1] == '-') && std::isdigit(U8(at[2])))))
      for (at += 2; std::isdigit(U8(*at));)
         ++at;
   value.assign(start, at);
   return true;
}

bool parseWord(const char*& at, const char* word, const char* meaning, std::string& value)
{
   const size_t length = std::strlen(word);
   if (std::strncmp(at, word, length) != 0 || isNameChar(at[length]))
      return false;
   at += length;
   value = meaning;
   return true;
}

bool parseLiteral(const char*& at, std::string& value)
{
   if (*at == '"')
      return parseString(at, value);
   return parseWord(at, "true", "1", value) || parseWord(at, "false", "0", value) ||
          parseNumber(at, value);
}

// True for "$name = literal", an optional ";" and an optional comment.
bool parseAssignment(const std::string& line, std::string& name, std::string& value)
{
   const char* at = line.c_str();
   if (!parseName(at, name))
      return false;
   skipBlanks(at);
   if (*at++ != '=')
      return false;
   skipBlanks(at);
   if (!parseLiteral(at, value))
      return false;
   skipBlanks(at);
   if (*at == ';')
      ++at;
   skipBlanks(at);
   return *at == 0 || (at[0] == '/' && at[1] == '/');
}

void runLine(const std::string& line)
{
   if (line.empty() || line[0] != '$')
   {
      Con::errorf("Error, trying to run: %s", line.c_str());
      return;
   }
   std::string name, value;
   if (parseAssignment(line, name, value))
      Con::setVariable(name.c_str(), value.c_str());
   else
      Con::warnf("ExecConfig: refused, not an assignment of a value to a variable: %s",
                 line.c_str());
}

// Reads the line at position at (ending at a line feed, a carriage return
// before it dropped); false at the end of the text.
bool readLine(const std::string& text, size_t& at, std::string& line)
{
   if (at >= text.size())
      return false;
   size_t end = text.find('\n', at);
   if (end == std::string::npos)
      end = text.size();
   line.assign(text, at, end - at);
   if (!line.empty() && line.back() == '\r')
      line.pop_back();
   at = end + 1;
   return true;
}
} // namespace

void execConfigFile(const char* fileName)
{
   Con::printf("Loading config file: %s", fileName);
   std::string text;
   if (!readTextFile(fileName, text))
      return;
   size_t at = 0;
   std::string line;
   U32 reads = 0;
   while (reads < kMaxReads)
   {
      ++reads;
      if (!readLine(text, at, line))
         break;
      if (line.size() > kMaxLine)
      {
         Con::errorf("Error! Config file line over %d characters", S32(kMaxLine + 1));
         Con::errorf("Content found: %s", line.substr(0, kMaxLine).c_str());
         continue;
      }
      runLine(line);
   }
   if (reads >= kMaxReads)
      Con::errorf("Possible infinite loop detected!");
}
} // namespace Thaumarchs
