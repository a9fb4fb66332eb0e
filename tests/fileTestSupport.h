// Helpers for tests that touch the disk: a temporary directory per test, and
// whole-file reads and writes through the C library (so that the code under
// test is checked along an independent path).
#pragma once

#include "core/resManager.h"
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

// Makes a directory the working directory for the life of the guard (the
// client writes files only below its working directory).
class WorkingDirectory
{
public:
   explicit WorkingDirectory(const std::string& path) : mOld(std::filesystem::current_path())
   {
      std::filesystem::current_path(path);
   }
   ~WorkingDirectory()
   {
      std::error_code ignored;
      std::filesystem::current_path(mOld, ignored);
   }
   WorkingDirectory(const WorkingDirectory&) = delete;
   WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
   std::filesystem::path mOld;
};

// A resource manager for the life of the guard: the client opens every file
// it writes through it, and reads scripts through it.
class ResourceManagerScope
{
public:
   ResourceManagerScope() { ResManager::create(); }
   ~ResourceManagerScope() { ResManager::destroy(); }
   ResourceManagerScope(const ResourceManagerScope&) = delete;
   ResourceManagerScope& operator=(const ResourceManagerScope&) = delete;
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

// What a shell command prints on its standard output (empty when it cannot
// be started).
inline std::string commandOutput(const std::string& command)
{
   std::string out;
   if (FILE* pipe = popen(command.c_str(), "r"))
   {
      char buffer[256];
      while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
         out.append(buffer, n);
      pclose(pipe);
   }
   return out;
}
