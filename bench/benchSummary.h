// The summary printed when the benchmark program ends: the interpreter's
// comparison table (interpreterBench.cpp) and the lines other benchmarks add
// to it, so that one run's output holds every headline figure.
#pragma once

#include <string>

// The line printed after the interpreter's table for key (a later call with
// the same key replaces it: a benchmark runs again with more iterations).
void setSummaryLine(const std::string& key, const std::string& line);
