// The main module's script functions. Counts include the function name;
// usage texts are empty. The configuration file reader lives in configFile.cpp.
#include "stormgild/gameScriptFunctions.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "game/fx/explosion.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Thaumarchs
{
namespace
{
constexpr S32 kBuild = 8661;
constexpr const char* kVersion = "1.3.0 (8661)";
// Sound block names are cut to this length.
constexpr size_t kMaxSoundBlockName = 255;
// The margin a battle log line keeps from its width, in pixels.
constexpr S32 kLogLineMargin = 30;

U32 gFpsLimit = 0;
ProfileTextWidth gProfileTextWidth = nullptr;

bool isLogSpace(char c)
{
   return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Every run of white space becomes one space.
std::string collapseSpaces(const std::string& text)
{
   std::string copy;
   for (char c : text)
      if (!isLogSpace(c))
         copy += c;
      else if (copy.empty() || copy.back() != ' ')
         copy += ' ';
   return copy;
}

// The copy up to the space before the first word whose end reaches limit
// pixels, followed by "..."; the copy itself when every word stays below.
std::string shortenToWidth(const std::string& copy, const char* profileName, S32 limit)
{
   size_t wordStart = 0;
   size_t cut = 0; // the space before the current word, 0 for the first
   while (true)
   {
      size_t end = copy.find(' ', wordStart);
      if (end == std::string::npos)
         end = copy.size();
      if (gProfileTextWidth(profileName, copy.c_str(), U32(end)) >= limit)
         return copy.substr(0, cut) + "...";
      if (end == copy.size())
         return copy;
      cut = end;
      wordStart = end + 1;
   }
}

// --- sound datablock names -------------------------------------------------------------

// The number that starts at the name's first digit (0 without one), plus 16
// when the digits and underscores after it are followed by "m".
S32 soundBlockClassAndNum(const char* name)
{
   const char* at = name;
   while (*at && !std::isdigit(U8(*at)))
      ++at;
   if (!*at)
      return 0;
   S32 number = 0;
   for (; std::isdigit(U8(*at)); ++at)
      number = number > (INT_MAX - 9) / 10 ? INT_MAX : number * 10 + (*at - '0');
   while (std::isdigit(U8(*at)) || *at == '_')
      ++at;
   return *at == 'm' ? number + 16 : number;
}

// "<directory>_<file>" of a path such as "sounds/knight/attack.ogg": the
// last "." ends the file name, which begins after the "/" before it; the
// directory lies between that "/" and the one before. A path without two
// such "/" gives the bare file name. At most 255 characters.
std::string soundBlockName(const std::string& path)
{
   size_t end = path.rfind('.');
   if (end == std::string::npos)
      end = path.size();
   const size_t fileSlash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
   if (fileSlash == std::string::npos)
      return path.substr(0, std::min(end, kMaxSoundBlockName));
   std::string name = path.substr(fileSlash + 1, end - fileSlash - 1);
   const size_t directorySlash = fileSlash == 0 ? std::string::npos : path.rfind('/', fileSlash - 1);
   if (directorySlash != std::string::npos)
      name = path.substr(directorySlash + 1, fileSlash - directorySlash - 1) + "_" + name;
   return name.substr(0, kMaxSoundBlockName);
}

// Halves away from zero; values beyond the integers saturate, NaN gives 0.
S32 roundToInt(F32 value)
{
   if (!std::isfinite(value))
      return std::isnan(value) ? 0 : (value > 0 ? INT_MAX : INT_MIN);
   F64 rounded = std::round(F64(value));
   if (rounded >= F64(INT_MAX))
      return INT_MAX;
   if (rounded <= F64(INT_MIN))
      return INT_MIN;
   return S32(rounded);
}
} // namespace

void setFpsLimit(U32 limit)
{
   gFpsLimit = limit;
}

U32 getFpsLimit()
{
   return gFpsLimit;
}

void setProfileTextWidth(ProfileTextWidth measure)
{
   gProfileTextWidth = measure;
}

void createExplosion(const Point3F& position, const char* dataBlockName)
{
   ExplosionData* data = nullptr;
   if (!Sim::findObject(dataBlockName, data))
      return;
   auto* explosion = new Explosion;
   explosion->setDataBlock(data);
   MatrixF transform;
   transform.setPosition(position);
   explosion->setTransform(transform);
   explosion->setInitialState(position, Point3F(0, 0, 1), 1.0f);
   registerOrDelete(explosion);
}

std::string formatPveLogMessage(bool wrap, const std::string& text, S32 width,
                                const char* profileName)
{
   std::string copy = collapseSpaces(text);
   if (!wrap || !gProfileTextWidth || gProfileTextWidth(profileName, "", 0) < 0)
      return copy;
   return shortenToWidth(copy, profileName, width - kLogLineMargin);
}
} // namespace Thaumarchs

using namespace Thaumarchs;

ConsoleFunction(getThaumarchsBuild, S32, 1, 1, "")
{
   return kBuild;
}

ConsoleFunction(getThaumarchsVersion, const char*, 1, 1, "")
{
   return kVersion;
}

ConsoleFunction(IsSoundBlock2D, bool, 2, 2, "")
{
   return std::strstr(argv[1], "dies") != nullptr;
}

ConsoleFunction(GetSoundBlockClassAndNum, S32, 2, 2, "")
{
   return soundBlockClassAndNum(argv[1]);
}

ConsoleFunction(GetSoundBlockName, const char*, 2, 2, "")
{
   return returnText(soundBlockName(argv[1]));
}

// Only the flag 1 minimises; any other value does nothing.
ConsoleFunction(MinimizeWindow, void, 2, 2, "")
{
   if (strToInt(argv[1]) == 1)
      Platform::minimizeWindow();
}

ConsoleFunction(GetFpsLimit, S32, 1, 1, "")
{
   return S32(getFpsLimit());
}

ConsoleFunction(SetFpsLimit, void, 2, 2, "")
{
   setFpsLimit(U32(strToInt(argv[1])));
}

// (wrap, text, width, profile name)
ConsoleFunction(formatPveLogMessage, const char*, 5, 5, "")
{
   return returnText(formatPveLogMessage(strToInt(argv[1]) != 0, argv[2], strToInt(argv[3]),
                                         argv[4]));
}

ConsoleFunction(mRound, S32, 2, 2, "")
{
   return roundToInt(strToFloat(argv[1]));
}

ConsoleFunction(ExecConfig, void, 2, 2, "")
{
   execConfigFile(argv[1]);
}

// ("x y z", explosion datablock)
ConsoleFunction(CreateExplosion, void, 3, 3, "")
{
   Point3F position(0, 0, 0);
   std::sscanf(argv[1], "%f %f %f", &position.x, &position.y, &position.z);
   createExplosion(position, argv[2]);
}
