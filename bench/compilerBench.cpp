// Compiler throughput: a large generated script compiled in memory and to a
// compiled file, reported as script lines per second.
#include "console/codeBlock.h"
#include "console/console.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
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

void compileInMemory(benchmark::State& state)
{
   Con::addConsumer(quiet);
   U32 lines;
   std::string script = generateScript(U32(state.range(0)), lines);
   for (auto _ : state)
   {
      CodeBlock* block = new CodeBlock;
      block->incRefCount();
      benchmark::DoNotOptimize(block->compileToMemory(nullptr, script.c_str()));
      block->decRefCount();
   }
   state.counters["lines/s"] =
      benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
   Con::removeConsumer(quiet);
}

void compileToFile(benchmark::State& state)
{
   Con::addConsumer(quiet);
   U32 lines;
   std::string script = generateScript(U32(state.range(0)), lines);
   std::string output = "/tmp/thaumCompilerBench" + std::to_string(getpid()) + ".dso";
   for (auto _ : state)
   {
      CodeBlock block;
      benchmark::DoNotOptimize(block.compile(output.c_str(), "bench.cs", script.c_str()));
   }
   std::remove(output.c_str());
   state.counters["lines/s"] =
      benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
   Con::removeConsumer(quiet);
}
} // namespace

BENCHMARK(compileInMemory)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(compileToFile)->Arg(4000)->Unit(benchmark::kMillisecond);
