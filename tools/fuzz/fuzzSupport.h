// Shared by the fuzz targets: keeps the console quiet, so that the expected
// syntax errors and refusals do not flood the fuzzer's output.
#pragma once

#include "console/console.h"

inline void quietConsole()
{
   static bool quiet = (Con::addConsumer([](U32, const char*) {}), true);
   (void)quiet;
}
