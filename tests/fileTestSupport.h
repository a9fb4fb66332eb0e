// Helpers for tests that touch the disk or watch the console: a temporary
// directory per test, whole-file reads and writes through the C library (so
// that the code under test checks against an independent path), and a
// recorder of console lines.
#pragma once

#include "console/console.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fresh directory made with mkdtemp, removed with its contents afterwards.
class TempDir
{
public:
   TempDir()
   {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/thaumXXXXXX";
      if (mkdtemp(pattern.data()))
         mPath = pattern;
   }
   ~TempDir()
   {
      std::error_code ignored;
      if (!mPath.empty())
         std::filesystem::remove_all(mPath, ignored);
   }
   TempDir(const TempDir&) = delete;
   TempDir& operator=(const TempDir&) = delete;

   const std::string& path() const { return mPath; }
   std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
   std::string mPath;
};

inline std::vector<U8> readFileBytes(const std::string& path)
{
   std::vector<U8> bytes;
   if (FILE* f = std::fopen(path.c_str(), "rb"))
   {
      int c;
      while ((c = std::fgetc(f)) != EOF)
         bytes.push_back(U8(c));
      std::fclose(f);
   }
   return bytes;
}

inline void writeFileBytes(const std::string& path, const std::vector<U8>& bytes)
{
   FILE* f = std::fopen(path.c_str(), "wb");
   ASSERT_NE(nullptr, f) << path;
   if (!bytes.empty())
      std::fwrite(bytes.data(), 1, bytes.size(), f);
   std::fclose(f);
}

inline void writeFileText(const std::string& path, const std::string& text)
{
   writeFileBytes(path, std::vector<U8>(text.begin(), text.end()));
}

// Records the console's lines while it lives.
class ConsoleRecorder
{
public:
   ConsoleRecorder()
   {
      lines().clear();
      Con::addConsumer(&record);
   }
   ~ConsoleRecorder() { Con::removeConsumer(&record); }

   // Number of error-level lines that contain text.
   static U32 errorsContaining(const char* text)
   {
      U32 count = 0;
      for (const auto& [level, line] : lines())
         count += level == Con::Error && line.find(text) != std::string::npos;
      return count;
   }
   static U32 count() { return U32(lines().size()); }

private:
   static std::vector<std::pair<U32, std::string>>& lines()
   {
      static std::vector<std::pair<U32, std::string>> recorded;
      return recorded;
   }
   static void record(U32 level, const char* line) { lines().emplace_back(level, line); }
};
