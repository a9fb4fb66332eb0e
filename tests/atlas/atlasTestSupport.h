// Helpers of the streamed terrain tests: the fixture files tools/makeAtlas.py
// writes (made once per test program), whole-file reads, and small files
// made through the code under test.
#pragma once

#include <cstring>
#include <vector>

#include "../core/consoleCapture.h"
#include "atlasTextChunks.h"
#include "../fileTestSupport.h"
#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "core/memStream.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string runAtlasCommand(const std::string& command)
{
   std::string out;
   FILE* pipe = popen(command.c_str(), "r");
   if (!pipe)
      return out;
   char buffer[4096];
   size_t got;
   while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      out.append(buffer, got);
   pclose(pipe);
   return out;
}

inline std::string makeAtlasScript()
{
   return std::string("python3 '") + THAUM_TOOLS + "/makeAtlas.py' ";
}

// The fixtures of makeAtlas.py, written once into a folder of their own.
inline const TempDir& atlasFixtures()
{
   static TempDir folder;
   static bool made = [] {
      runAtlasCommand(makeAtlasScript() + "fixtures '" + folder.path() + "'");
      return true;
   }();
   (void)made;
   return folder;
}

// The path of one of those fixtures.
inline std::string atlasFixture(const char* name)
{
   return atlasFixtures() / name;
}

inline std::vector<U8> readAtlasBytes(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAtlasBytes(const std::string& path, const std::vector<U8>& bytes)
{
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string bytesText(const std::vector<U8>& bytes)
{
   return std::string(bytes.begin(), bytes.end());
}

// The text makeAtlas.py's chunk of a quadtree node carries.
inline std::string atlasPayloadText(const char* kind, S32 level, S32 x, S32 y)
{
   return std::string(kind) + " " + std::to_string(level) + " " + std::to_string(x) + " " + std::to_string(y);
}

// Asks done() every intervalMs until it holds or a minute has passed: what
// the file's threads do is waited for however busy the machine is, and a
// fault that never gets there fails after the minute instead of hanging.
template <typename Done>
bool waitUntil(Done done, U32 intervalMs = 1)
{
   const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (!done())
   {
      if (std::chrono::steady_clock::now() > until)
         return false;
      Platform::sleep(intervalMs);
   }
   return true;
}

// Runs sync (a pass at most every 10 ms) until done() or a minute has passed.
template <typename Done>
bool syncUntil(AtlasFile& file, Done done)
{
   return waitUntil([&] {
      file.sync();
      return done();
   });
}

// Calls sync until it has made one pass (it does nothing within 10 ms of the
// last pass, or of the file's construction).
inline bool syncPass(AtlasFile& file)
{
   const U32 before = file.getSyncPassCount();
   return waitUntil([&] {
      file.sync();
      return file.getSyncPassCount() != before;
   });
}

// The little-endian 32-bit word of a file's bytes at an offset.
inline U32 u32At(const std::vector<U8>& bytes, size_t at)
{
   U32 value = 0;
   std::memcpy(&value, bytes.data() + at, 4);
   return value;
}
