// Shared by the fuzz targets: keeps the console quiet, so that the expected
// syntax errors and refusals do not flood the fuzzer's output.
#pragma once

#include "console/console.h"
#include "console/sim.h"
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
