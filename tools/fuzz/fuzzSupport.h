// Shared by the fuzz targets: keeps the console quiet, so that the expected
// syntax errors and refusals do not flood the fuzzer's output.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"

inline void quietConsole()
{
   static bool quiet = (Con::addConsumer([](U32, const char*) {}), true);
   (void)quiet;
}

// Starts the string table, the console and the simulation, quiet.
inline void startQuietSimulation()
{
   StringTable::create();
   Con::init();
   Sim::init();
   quietConsole();
}

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// For targets that write files: makes a fresh folder /tmp/<prefix>XXXXXX the
// working directory, and removes it when the process exits.
inline void enterScratchDirectory(const char* prefix)
{
   static std::string scratch;
   scratch = std::string("/tmp/") + prefix + "XXXXXX";
   if (!mkdtemp(scratch.data()) || chdir(scratch.c_str()) != 0)
      abort();
   atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch, ignored);
   });
}

// For targets that read an input as a data file: writes the bytes as
// <folder>/<name> below the scratch directory, drops what the resource
// manager has loaded and scans the folder again, so that the file is found.
inline void putResourceFile(const char* folder, const char* name, const void* bytes, size_t count)
{
   ResourceManager->purge();
   const std::string path = std::string(folder) + "/" + name;
   if (FILE* out = std::fopen(path.c_str(), "wb"))
   {
      std::fwrite(bytes, 1, count, out);
      std::fclose(out);
   }
   const char* paths[] = {folder};
   ResourceManager->setModPaths(1, paths);
}

// Splits a fuzz input into records of one op byte, one length byte L and L
// bytes (cut short at the end of the input) and calls visit(op, bytes, L).
template <class Visit>
void forEachRecord(const uint8_t* data, size_t size, Visit visit)
{
   for (size_t at = 0; at + 2 <= size;)
   {
      uint8_t op = data[at];
      size_t length = data[at + 1];
      at += 2;
      if (length > size - at)
         length = size - at;
      visit(op, data + at, length);
      at += length;
   }
}

#include <cstring>
#include <vector>

// For LLVMFuzzerInitialize, which libFuzzer calls before it reads its flags:
// adds a flag ("-name=value") to the command line unless the command line
// sets that flag itself, so that a target can choose its own defaults.
inline void addDefaultFuzzerFlag(int* argc, char*** argv, const char* flag)
{
   static std::vector<std::vector<char*>> lines; // each line stays valid
   const char* equals = std::strchr(flag, '=');
   const size_t nameLength = equals ? size_t(equals - flag + 1) : std::strlen(flag);
   for (int i = 1; i < *argc; ++i)
      if (std::strncmp((*argv)[i], flag, nameLength) == 0)
         return;
   std::vector<char*> line(*argv, *argv + *argc);
   line.push_back(const_cast<char*>(flag));
   line.push_back(nullptr);
   lines.push_back(std::move(line));
   *argv = lines.back().data();
   ++*argc;
}

// Address sanitizer settings for targets whose inputs build whole screens
// (a target returns them from __asan_default_options; ASAN_OPTIONS still
// overrides each). Freed blocks are held back from reuse up to 16 MB, far
// more than an input frees between a deletion and a late use, rather than
// 256 MB: libFuzzer's leak check walks every block held back, and with the
// default it took most of such a target's time. New blocks are not filled
// (a fill only makes reads of uninitialised memory repeatable, which the
// address sanitizer does not report anyway). Free memory is not handed
// back to the system every few seconds: each hand-back flushed every core's
// page tables (a tenth of a script target's time on a virtual machine) only
// to take the pages again at the next input; the heap stays at its peak.
#define THAUM_WIDE_TARGET_ASAN_OPTIONS \
   "quarantine_size_mb=16:max_malloc_fill_size=0:allocator_release_to_os_interval_ms=-1"
inline constexpr const char* kWideTargetAsanOptions = THAUM_WIDE_TARGET_ASAN_OPTIONS;

// The wide targets' options and allocation and free stacks of 10 frames (30
// by default), for targets whose stacks run deep (callbacks inside
// callbacks): the sanitizer walks and stores both stacks of every block. A
// report still shows the whole stack of the faulty access; run a reproducer
// again with ASAN_OPTIONS=malloc_context_size=30 for the whole stacks of
// where the block was made and freed (the environment's options come after
// a target's own).
inline constexpr const char* kWideTargetShortStackAsanOptions =
    THAUM_WIDE_TARGET_ASAN_OPTIONS ":malloc_context_size=10";
#undef THAUM_WIDE_TARGET_ASAN_OPTIONS

// For targets whose inputs reach thousands of coverage features (objects,
// connections, scripts): libFuzzer's entropic schedule keeps every feature
// seen fewer than 255 times on a list it searches for each feature of each
// input, which costs such a target more than its own work. Called from
// LLVMFuzzerInitialize: the plain schedule unless the command line names one.
inline void usePlainSchedule(int* argc, char*** argv)
{
   addDefaultFuzzerFlag(argc, argv, "-entropic=0");
}
