// The script interpreter against Lua 5.4, Tcl 8.6 and Python 3 on five small
// programs: recursive fib(27), a loop summing 3,000,000 integers, building
// and counting a 100,000-word string, 10,000 script objects with fields set
// and read, and 1,000,000 method calls.
//
// Our programs run in-process through Con::evaluate. The other languages run
// as a child process on the same program written in that language; the time
// of the process, less the start-up of an empty program in that interpreter
// (the fastest of a few runs), is the program's time. A language whose
// interpreter is not installed is skipped with a message. At exit a table
// prints each program's times and the ratios ours / theirs (above 1: ours is
// slower). Each benchmark also checks the program's printed result, so an
// error path is never what gets timed.
#include "benchSummary.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
enum Language
{
   Ours,
   Lua,
   Tcl,
   Python,
   LanguageCount
};

const char* const kLanguageNames[LanguageCount] = {"ours", "lua5.4", "tclsh8.6", "python3"};

// One program: its expected printed result and its text in each language.
// Our text defines functions; `run` is the expression whose value is the
// result. Our numbers print in the %g form ("3e+06"), hence their own text.
struct Program
{
   const char* name;
   const char* expected;
   const char* oursExpected;
   const char* ours;
   const char* run;
   const char* lua;
   const char* tcl;
   const char* python;
};

// The string program builds 1,000 lines of 100 words each and appends each
// line to the whole, so no language copies the growing text 100,000 times.
const Program kPrograms[] = {
    {"Fib", "196418", "196418",
     "function benchFib(%n) { if (%n < 2) return %n; return benchFib(%n - 1) + benchFib(%n - 2); }",
     "benchFib(27)",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "print(fib(27))\n",
     "proc fib {n} { if {$n < 2} { return $n }; return [expr {[fib [expr {$n - 1}]] + [fib [expr "
     "{$n - 2}]]}] }\n"
     "puts [fib 27]\n",
     "def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - "
     "2)\nprint(fib(27))\n"},
    {"Loop", "3000000", "3e+06",
     "function benchLoop(%n) { %s = 0; %c = 0; for (%i = 0; %i < %n; %i++) { %s += %i; %c++; } "
     "return %c; }",
     "benchLoop(3000000)",
     "local s, c = 0, 0\nfor i = 0, 3000000 - 1 do s = s + i; c = c + 1 end\nprint(c)\n",
     "proc loop {n} { set s 0; set c 0; for {set i 0} {$i < $n} {incr i} { incr s $i; incr c }; "
     "return $c }\n"
     "puts [loop 3000000]\n",
     "def loop(n):\n    s = 0\n    c = 0\n    i = 0\n    while i < n:\n        s += i\n        c "
     "+= 1\n"
     "        i += 1\n    return c\nprint(loop(3000000))\n"},
    {"Words", "100000", "100000",
     "function benchWords(%lines) { %t = \"\"; for (%j = 0; %j < %lines; %j++) { %l = \"w\" @ %j;"
     " for (%i = 1; %i < 100; %i++) %l = %l SPC \"w\" @ %i; %t = %j == 0 ? %l : %t SPC %l; } "
     "return getWordCount(%t); }",
     "benchWords(1000)",
     "local t = ''\nfor j = 0, 999 do\n  local l = 'w' .. j\n  for i = 1, 99 do l = l .. ' w' .. i "
     "end\n"
     "  t = t .. ' ' .. l\nend\nlocal c = 0\nfor _ in t:gmatch('%S+') do c = c + 1 end\nprint(c)\n",
     "proc words {lines} { set t {}; for {set j 0} {$j < $lines} {incr j} { set l w$j;"
     " for {set i 1} {$i < 100} {incr i} { set l \"$l w$i\" }; set t \"$t $l\" }; return [llength "
     "$t] }\n"
     "puts [words 1000]\n",
     "def words(lines):\n    t = ''\n    for j in range(lines):\n        l = 'w' + str(j)\n"
     "        for i in range(1, 100):\n            l = l + ' w' + str(i)\n        t = t + ' ' + l\n"
     "    return len(t.split())\nprint(words(1000))\n"},
    {"Objects", "10000", "10000",
     "function benchObjects(%n) { for (%i = 0; %i < %n; %i++) %o[%i] = new ScriptObject() { value "
     "= %i; };"
     " for (%i = 0; %i < %n; %i++) %o[%i].twice = %o[%i].value * 2;"
     " %c = 0; for (%i = 0; %i < %n; %i++) { if (%o[%i].twice == %i * 2) %c++; %o[%i].delete(); } "
     "return %c; }",
     "benchObjects(10000)",
     "local o = {}\nfor i = 0, 9999 do o[i] = {value = i} end\n"
     "for i = 0, 9999 do o[i].twice = o[i].value * 2 end\n"
     "local c = 0\nfor i = 0, 9999 do if o[i].twice == i * 2 then c = c + 1 end; o[i] = nil "
     "end\nprint(c)\n",
     "oo::class create Item { variable value; constructor {v} { set value $v } }\n"
     "proc objects {n} { for {set i 0} {$i < $n} {incr i} { lappend o [info object namespace [Item "
     "new $i]] }\n"
     " foreach ns $o { set ${ns}::twice [expr {[set ${ns}::value] * 2}] }\n"
     " set c 0; set i 0\n"
     " foreach ns $o { if {[set ${ns}::twice] == $i * 2} { incr c }; incr i; namespace delete $ns "
     "}; return $c }\n"
     "puts [objects 10000]\n",
     "class Item:\n    def __init__(self, v):\n        self.value = v\n"
     "def objects(n):\n    o = [Item(i) for i in range(n)]\n    for x in o:\n        x.twice = "
     "x.value * 2\n"
     "    c = 0\n    for i, x in enumerate(o):\n        if x.twice == i * 2:\n            c += 1\n"
     "    o.clear()\n    return c\nprint(objects(10000))\n"},
    {"Methods", "1000000", "1e+06",
     "function BenchCounter::step(%this, %x) { return %x + 1; }"
     " function benchMethods(%n) { %o = new ScriptObject(BenchCounter); %v = 0;"
     " for (%i = 0; %i < %n; %i++) %v = %o.step(%v); %o.delete(); return %v; }",
     "benchMethods(1000000)",
     "local Counter = {}\nCounter.__index = Counter\nfunction Counter:step(x) return x + 1 end\n"
     "local o = setmetatable({}, Counter)\nlocal v = 0\nfor i = 1, 1000000 do v = o:step(v) "
     "end\nprint(v)\n",
     "oo::class create Counter { method step {x} { return [expr {$x + 1}] } }\n"
     "proc methods {n} { set o [Counter new]; set v 0; for {set i 0} {$i < $n} {incr i} { set v "
     "[$o step $v] };"
     " $o destroy; return $v }\nputs [methods 1000000]\n",
     "class Counter:\n    def step(self, x):\n        return x + 1\n"
     "def methods(n):\n    o = Counter()\n    v = 0\n    for i in range(n):\n        v = "
     "o.step(v)\n"
     "    return v\nprint(methods(1000000))\n"},
};

const Program& programNamed(const std::string& name)
{
   for (const Program& program : kPrograms)
      if (name == program.name) return program;
   std::abort();
}

// --- the results table, printed when the process ends ------------------------------------

struct ResultTable
{
   // Program name -> mean seconds per language (negative: not measured).
   std::map<std::string, double[LanguageCount]> seconds;
   // Printed after the table, by key (benchSummary.h).
   std::map<std::string, std::string> summaryLines;

   void record(const char* program, Language language, double value)
   {
      auto inserted = seconds.try_emplace(program);
      if (inserted.second) std::fill_n(inserted.first->second, LanguageCount, -1.0);
      inserted.first->second[language] = value;
   }

   ~ResultTable()
   {
      printTable();
      for (const auto& [key, line] : summaryLines)
         std::printf("%s\n", line.c_str());
      std::fflush(stdout);
   }

   void printTable() const
   {
      if (seconds.empty()) return;
      std::printf("\n%-8s %10s %10s %10s %10s   %9s %9s %9s\n", "program", "ours ms", "lua ms",
                  "tcl ms", "python ms", "ours/lua", "ours/tcl", "ours/py");
      for (const auto& [name, times] : seconds)
      {
         std::printf("%-8s", name.c_str());
         for (double t : times)
            t < 0 ? std::printf(" %10s", "-") : std::printf(" %10.1f", t * 1000);
         std::printf("  ");
         for (int l = Lua; l < LanguageCount; l++)
            times[Ours] > 0 && times[l] > 0 ? std::printf(" %9.2f", times[Ours] / times[l])
                                            : std::printf(" %9s", "-");
         std::printf("\n");
      }
   }
};

ResultTable gResults;

// --- our interpreter --------------------------------------------------------------------

void quiet(U32, const char*) {}

// Starts the string table, console and simulation once for all our benchmarks.
void startConsole()
{
   static bool started = false;
   if (started) return;
   started = true;
   StringTable::create();
   Con::init();
   Sim::init();
   Con::addConsumer(quiet);
}

void ourProgram(benchmark::State& state, const std::string& name)
{
   const Program& program = programNamed(name);
   startConsole();
   Con::evaluate(program.ours);
   const std::string statement = std::string("$benchResult = ") + program.run + ";";
   double total = 0;
   for (auto _ : state)
   {
      Con::setVariable("$benchResult", "");
      auto start = std::chrono::steady_clock::now();
      Con::evaluate(statement.c_str());
      std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(elapsed.count());
      total += elapsed.count();
      if (std::string(Con::getVariable("$benchResult")) != program.oursExpected)
      {
         state.SkipWithError(("result " + std::string(Con::getVariable("$benchResult"))).c_str());
         return;
      }
   }
   gResults.record(program.name, Ours, total / double(state.iterations()));
}

// --- external interpreters --------------------------------------------------------------

// Writes text to a new temporary file; empty on failure.
std::string writeTempScript(const std::string& text)
{
   char path[] = "/tmp/interpBenchXXXXXX";
   int fd = mkstemp(path);
   if (fd < 0) return {};
   bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
   close(fd);
   if (!written)
   {
      unlink(path);
      return {};
   }
   return path;
}

// Runs `interpreter script` without a shell, its output into outputPath.
// Returns the wall time in seconds, or a negative value when it did not run
// or did not exit with status 0.
double runProcess(const char* interpreter, const std::string& script, const std::string& outputPath)
{
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                    0600);
   posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
   char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>(script.c_str()), nullptr};
   auto start = std::chrono::steady_clock::now();
   pid_t pid;
   int spawned = posix_spawnp(&pid, interpreter, &actions, nullptr, argv, environ);
   posix_spawn_file_actions_destroy(&actions);
   if (spawned != 0) return -1;
   int status = 0;
   while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return -1;
   std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
   return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : -1;
}

// The first line of a file, without its line end.
std::string firstLine(const std::string& path)
{
   std::string line;
   if (FILE* file = std::fopen(path.c_str(), "r"))
   {
      for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
         line += char(c);
      std::fclose(file);
   }
   return line;
}

// The program file an interpreter name stands for. python3 is often a shell
// script (a version manager's shim) whose start-up is long and uneven, so it
// is replaced by the executable Python reports for itself.
const char* interpreterFor(Language language, const std::string& outputPath)
{
   static std::string python;
   if (language != Python) return kLanguageNames[language];
   if (!python.empty()) return python.c_str();
   python = kLanguageNames[Python];
   std::string probe = writeTempScript("import sys\nprint(sys.executable)\n");
   if (runProcess(python.c_str(), probe, outputPath) >= 0 && !firstLine(outputPath).empty())
      python = firstLine(outputPath);
   unlink(probe.c_str());
   return python.c_str();
}

// The fastest of five runs of an empty program, measured once per language;
// negative when the interpreter does not run.
double startupSeconds(Language language, const std::string& outputPath)
{
   static double measured[LanguageCount] = {0, 0, 0, 0};
   if (measured[language] != 0) return measured[language];
   std::string empty = writeTempScript("\n");
   double best = -1;
   for (int i = 0; i < 5; i++)
   {
      double t = runProcess(interpreterFor(language, outputPath), empty, outputPath);
      if (t < 0)
      {
         best = -1;
         break;
      }
      best = best < 0 ? t : std::min(best, t);
   }
   unlink(empty.c_str());
   measured[language] = best;
   return best;
}

const char* textIn(const Program& program, Language language)
{
   return language == Lua ? program.lua : language == Tcl ? program.tcl : program.python;
}

// Runs every iteration and checks its output; false after reporting an error.
bool timeExternal(benchmark::State& state, const Program& program, Language language,
                  const std::string& script, const std::string& output, double& total)
{
   double startup = startupSeconds(language, output);
   if (startup < 0)
   {
      state.SkipWithError(
          (std::string(kLanguageNames[language]) + " is not installed or does not run; skipped")
              .c_str());
      return false;
   }
   for (auto _ : state)
   {
      double t = runProcess(interpreterFor(language, output), script, output);
      std::string result = firstLine(output);
      if (t < 0 || result != program.expected)
      {
         state.SkipWithError(("program failed, output '" + result + "'").c_str());
         return false;
      }
      state.SetIterationTime(std::max(0.0, t - startup));
      total += std::max(0.0, t - startup);
   }
   state.counters["startup_ms"] = startup * 1000;
   return true;
}

void theirProgram(benchmark::State& state, const std::string& name, Language language)
{
   const Program& program = programNamed(name);
   std::string script = writeTempScript(textIn(program, language));
   std::string output = writeTempScript("");
   double total = 0;
   if (!script.empty() && !output.empty() &&
       timeExternal(state, program, language, script, output, total))
      gResults.record(program.name, language, total / double(state.iterations()));
   unlink(script.c_str());
   unlink(output.c_str());
}

// Registers one benchmark per program for ours and for each other language.
int registerAll()
{
   for (const Program& program : kPrograms)
   {
      std::string name = program.name;
      benchmark::RegisterBenchmark(("Interp" + name + "/ours").c_str(), ourProgram, name)
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
      for (int l = Lua; l < LanguageCount; l++)
         benchmark::RegisterBenchmark(("Interp" + name + "/" + kLanguageNames[l]).c_str(),
                                      theirProgram, name, Language(l))
             ->UseManualTime()
             ->Iterations(3)
             ->Unit(benchmark::kMillisecond);
   }
   return 0;
}

const int gRegistered = registerAll();
} // namespace

void setSummaryLine(const std::string& key, const std::string& line)
{
   gResults.summaryLines[key] = line;
}
