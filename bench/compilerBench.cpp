// Compiler throughput: a large generated script compiled in memory and to a
// compiled file, reported as script lines per second (also in the summary
// printed at the end of the run).
#include "benchSummary.h"

#include "console/codeBlock.h"
#include "console/console.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <time.h>
#include <unistd.h>

namespace
{
// About twelve lines per function, with loops, conditions, objects, calls,
// strings and numbers in the proportions of ordinary game scripts.
std::string generateScript(U32 functions, U32& lines)
{
   std::string script;
   lines = 0;
   char buffer[1024];
   for (U32 i = 0; i < functions; i++)
   {
      std::snprintf(buffer, sizeof(buffer),
                    "function Module%u::update%u(%%this, %%dt, %%count)\n"
                    "{\n"
                    "   %%total = 0;\n"
                    "   for (%%i = 0; %%i < %%count; %%i++)\n"
                    "   {\n"
                    "      if (%%i %% 3 == 0 && %%this.enabled)\n"
                    "         %%total += %%dt * %u.5;\n"
                    "      else\n"
                    "         %%list[%%i, %u] = \"item\" @ %%i SPC \"of\" SPC %%count;\n"
                    "   }\n"
                    "   %%obj = new ScriptObject(Helper%u) { value = %%total; tag = 'ready'; };\n"
                    "   return Parent::update%u(%%this, %%dt) + %%obj.value;\n"
                    "}\n",
                    i % 17, i, i % 100, i % 7, i, i);
      script += buffer;
      lines += 13;
   }
   return script;
}

void quiet(U32, const char*)
{
}

// The lines/s counter of a run, and its line in the summary: the rate over
// the CPU time of the timed iterations.
void reportRate(benchmark::State& state, const char* name, U32 lines, double seconds)
{
   double rate = seconds > 0 ? double(lines) * double(state.iterations()) / seconds : 0;
   state.counters["lines/s"] = rate;
   char line[128];
   std::snprintf(line, sizeof(line), "compiler %-16s %10.0f lines/s", name, rate);
   setSummaryLine(name, line);
}

// One compile before timing: the first in a process pays for memory the
// allocator has not got yet (or gave back after an earlier benchmark), which
// would otherwise be all a one-iteration run measures.
void warmUp(const std::string& script)
{
   CodeBlock* block = new CodeBlock;
   block->incRefCount();
   benchmark::DoNotOptimize(block->compileToMemory(nullptr, script.c_str()));
   block->decRefCount();
}

// CPU time of the calling thread, in seconds.
double cpuSeconds()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void compileInMemory(benchmark::State& state)
{
   Con::addConsumer(quiet);
   U32 lines;
   std::string script = generateScript(U32(state.range(0)), lines);
   warmUp(script);
   double seconds = 0;
   for (auto _ : state)
   {
      double start = cpuSeconds();
      CodeBlock* block = new CodeBlock;
      block->incRefCount();
      benchmark::DoNotOptimize(block->compileToMemory(nullptr, script.c_str()));
      block->decRefCount();
      seconds += cpuSeconds() - start;
   }
   reportRate(state, "in memory", lines, seconds);
   Con::removeConsumer(quiet);
}

void compileToFile(benchmark::State& state)
{
   Con::addConsumer(quiet);
   U32 lines;
   std::string script = generateScript(U32(state.range(0)), lines);
   std::string output = "/tmp/thaumCompilerBench" + std::to_string(getpid()) + ".dso";
   double seconds = 0;
   for (auto _ : state)
   {
      double start = cpuSeconds();
      CodeBlock block;
      benchmark::DoNotOptimize(block.compile(output.c_str(), "bench.cs", script.c_str()));
      seconds += cpuSeconds() - start;
   }
   std::remove(output.c_str());
   reportRate(state, "to file", lines, seconds);
   Con::removeConsumer(quiet);
}
} // namespace

BENCHMARK(compileInMemory)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(compileToFile)->Arg(4000)->Unit(benchmark::kMillisecond);
