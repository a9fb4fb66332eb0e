// The generated test terrain (tools/makeAtlasTerrain.py), written once per
// test program into a data root of its own, and the script's readings of it.
#pragma once

#include "atlasTestSupport.h"

#include <sstream>

inline std::string atlasTerrainScript()
{
   return std::string("python3 '") + THAUM_TOOLS + "/makeAtlasTerrain.py' ";
}

inline const TempDir& atlasTerrainRoot()
{
   static TempDir folder;
   static bool made = [] {
      runAtlasCommand(atlasTerrainScript() + "write '" + folder.path() + "'");
      return true;
   }();
   (void)made;
   return folder;
}

inline constexpr const char* AtlasTerrainFolder = "vexa/data/terrains/atlasTest";

inline std::string atlasTerrainPath(const char* file)
{
   return atlasTerrainRoot().path() + "/" + AtlasTerrainFolder + "/" + file;
}

// Runs a reading of the script with the lines as its input; its output lines.
inline std::vector<std::string> atlasTerrainReading(const std::string& command, const std::string& file,
                                                    const std::string& input)
{
   const TempDir scratch;
   const std::string inputPath = scratch.path() + "/input.txt";
   {
      std::ofstream out(inputPath);
      out << input;
   }
   const std::string text = runAtlasCommand(atlasTerrainScript() + command + " '" + atlasTerrainPath(file.c_str()) +
                                            "' < '" + inputPath + "'");
   std::vector<std::string> lines;
   std::istringstream in(text);
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}
