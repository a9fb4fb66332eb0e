// The game's main module: the free script functions the game scripts call
// (version and build, sound datablock names from sound file paths, the window
// minimiser, the main loop's frame-rate limit, the battle log's line format,
// rounding, configuration files and explosions made by script), and the one state they keep, the
// frame-rate limit. Main thread only.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

#include <string>

namespace Thaumarchs
{
// The frame-rate limit of the main loop (0 = none), set and read by the
// script functions SetFpsLimit and GetFpsLimit.
void setFpsLimit(U32 limit);
U32 getFpsLimit();

// Measures the pixel width of the first length bytes of text in the font of
// the GUI profile of that name; -1 when there is no such profile or it has no
// font. The GUI installs it; without it battle log lines are not shortened.
typedef S32 (*ProfileTextWidth)(const char* profileName, const char* text, U32 length);
void setProfileTextWidth(ProfileTextWidth measure);

// A battle log line: white space runs collapsed to one space and, with wrap,
// cut before the first word that reaches width - 30 pixels, ending in "...".
std::string formatPveLogMessage(bool wrap, const std::string& text, S32 width,
                                const char* profileName);

// An explosion of the named (or numbered) ExplosionData at the position,
// pointing up; nothing when the name is no explosion datablock.
void createExplosion(const Point3F& position, const char* dataBlockName);

// Runs a configuration file of script variable assignments (ExecConfig).
void execConfigFile(const char* fileName);
} // namespace Thaumarchs
