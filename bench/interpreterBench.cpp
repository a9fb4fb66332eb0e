// The script interpreter against Lua 5.4, Tcl 8.6 and Python 3 on five small
// programs: recursive fib(27), a loop summing 3,000,000 integers, building
// and counting a 100,000-word string, 10,000 script objects with fields set
// and read, and 1,000,000 method calls.
//
// Every language times the work inside its own interpreter, so that neither
// process start-up nor the machine's load between processes enters a figure:
// ours runs in-process through Con::evaluate and is timed by the processor
// time of this process; the others run as a child process on the same program
// written in that language, which prints its result and then the seconds the
// work took by its own clock (Python's time.process_time and Lua's os.clock:
// processor time; Tcl has no processor clock, so clock microseconds: wall
// time, which is the same on an otherwise idle pinned core). Every language
// runs on the same processor core (the one the first program started on;
// child processes inherit it), so that no figure depends on a move between
// cores or on which core the scheduler chose. A language whose
// interpreter is not installed is skipped with a message. At exit a table
// prints each program's times, the ratios ours / theirs (above 1: ours is
// slower) and whether each meets its goal: ours at most 1.0x Python and 1.5x
// Lua on every program. Each benchmark also checks the program's printed
// result, so an error path is never what gets timed.
#include "benchSummary.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "platformPosix/posixMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
// Each text defines functions and each call is the expression (in Tcl the
// command) whose value is the result; only the call is timed. Our numbers
// print in the %g form ("3e+06"), hence their own text.
struct Program
{
   const char* name;
   const char* expected;
   const char* oursExpected;
   const char* ours;
   const char* run;
   const char* lua;
   const char* luaCall;
   const char* tcl;
   const char* tclCall;
   const char* python;
   const char* pythonCall;
};

// The string program builds 1,000 lines of 100 words each and appends each
// line to the whole, so no language copies the growing text 100,000 times.
const Program kPrograms[] = {
    {"Fib", "196418", "196418",
     "function benchFib(%n) { if (%n < 2) return %n; return benchFib(%n - 1) + benchFib(%n - 2); }",
     "benchFib(27)",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n", "fib(27)",
     "proc fib {n} { if {$n < 2} { return $n }; return [expr {[fib [expr {$n - 1}]] + [fib [expr "
     "{$n - 2}]]}] }\n",
     "fib 27",
     "def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - 2)\n", "fib(27)"},
    {"Loop", "3000000", "3e+06",
     "function benchLoop(%n) { %s = 0; %c = 0; for (%i = 0; %i < %n; %i++) { %s += %i; %c++; } "
     "return %c; }",
     "benchLoop(3000000)",
     "local function loop(n)\n  local s, c = 0, 0\n  for i = 0, n - 1 do s = s + i; c = c + 1 end\n"
     "  return c\nend\n",
     "loop(3000000)",
     "proc loop {n} { set s 0; set c 0; for {set i 0} {$i < $n} {incr i} { incr s $i; incr c }; "
     "return $c }\n",
     "loop 3000000",
     "def loop(n):\n    s = 0\n    c = 0\n    i = 0\n    while i < n:\n        s += i\n        c "
     "+= 1\n"
     "        i += 1\n    return c\n",
     "loop(3000000)"},
    {"Words", "100000", "100000",
     "function benchWords(%lines) { %t = \"\"; for (%j = 0; %j < %lines; %j++) { %l = \"w\" @ %j;"
     " for (%i = 1; %i < 100; %i++) %l = %l SPC \"w\" @ %i; %t = %j == 0 ? %l : %t SPC %l; } "
     "return getWordCount(%t); }",
     "benchWords(1000)",
     "local function words(lines)\n  local t = ''\n  for j = 0, lines - 1 do\n    local l = 'w' .. j\n"
     "    for i = 1, 99 do l = l .. ' w' .. i end\n    t = t .. ' ' .. l\n  end\n  local c = 0\n"
     "  for _ in t:gmatch('%S+') do c = c + 1 end\n  return c\nend\n",
     "words(1000)",
     "proc words {lines} { set t {}; for {set j 0} {$j < $lines} {incr j} { set l w$j;"
     " for {set i 1} {$i < 100} {incr i} { set l \"$l w$i\" }; set t \"$t $l\" }; return [llength "
     "$t] }\n",
     "words 1000",
     "def words(lines):\n    t = ''\n    for j in range(lines):\n        l = 'w' + str(j)\n"
     "        for i in range(1, 100):\n            l = l + ' w' + str(i)\n        t = t + ' ' + l\n"
     "    return len(t.split())\n",
     "words(1000)"},
    {"Objects", "10000", "10000",
     "function benchObjects(%n) { for (%i = 0; %i < %n; %i++) %o[%i] = new ScriptObject() { value "
     "= %i; };"
     " for (%i = 0; %i < %n; %i++) %o[%i].twice = %o[%i].value * 2;"
     " %c = 0; for (%i = 0; %i < %n; %i++) { if (%o[%i].twice == %i * 2) %c++; %o[%i].delete(); } "
     "return %c; }",
     "benchObjects(10000)",
     "local function objects(n)\n  local o = {}\n  for i = 0, n - 1 do o[i] = {value = i} end\n"
     "  for i = 0, n - 1 do o[i].twice = o[i].value * 2 end\n"
     "  local c = 0\n  for i = 0, n - 1 do if o[i].twice == i * 2 then c = c + 1 end; o[i] = nil "
     "end\n  return c\nend\n",
     "objects(10000)",
     "oo::class create Item { variable value; constructor {v} { set value $v } }\n"
     "proc objects {n} { for {set i 0} {$i < $n} {incr i} { lappend o [info object namespace [Item "
     "new $i]] }\n"
     " foreach ns $o { set ${ns}::twice [expr {[set ${ns}::value] * 2}] }\n"
     " set c 0; set i 0\n"
     " foreach ns $o { if {[set ${ns}::twice] == $i * 2} { incr c }; incr i; namespace delete $ns "
     "}; return $c }\n",
     "objects 10000",
     "class Item:\n    def __init__(self, v):\n        self.value = v\n"
     "def objects(n):\n    o = [Item(i) for i in range(n)]\n    for x in o:\n        x.twice = "
     "x.value * 2\n"
     "    c = 0\n    for i, x in enumerate(o):\n        if x.twice == i * 2:\n            c += 1\n"
     "    o.clear()\n    return c\n",
     "objects(10000)"},
    {"Methods", "1000000", "1e+06",
     "function BenchCounter::step(%this, %x) { return %x + 1; }"
     " function benchMethods(%n) { %o = new ScriptObject(BenchCounter); %v = 0;"
     " for (%i = 0; %i < %n; %i++) %v = %o.step(%v); %o.delete(); return %v; }",
     "benchMethods(1000000)",
     "local Counter = {}\nCounter.__index = Counter\nfunction Counter:step(x) return x + 1 end\n"
     "local function methods(n)\n  local o = setmetatable({}, Counter)\n  local v = 0\n"
     "  for i = 1, n do v = o:step(v) end\n  return v\nend\n",
     "methods(1000000)",
     "oo::class create Counter { method step {x} { return [expr {$x + 1}] } }\n"
     "proc methods {n} { set o [Counter new]; set v 0; for {set i 0} {$i < $n} {incr i} { set v "
     "[$o step $v] };"
     " $o destroy; return $v }\n",
     "methods 1000000",
     "class Counter:\n    def step(self, x):\n        return x + 1\n"
     "def methods(n):\n    o = Counter()\n    v = 0\n    for i in range(n):\n        v = "
     "o.step(v)\n"
     "    return v\n",
     "methods(1000000)"},
};

const Program& programNamed(const std::string& name)
{
   for (const Program& program : kPrograms)
      if (name == program.name) return program;
   std::abort();
}

// --- the results table, printed when the process ends ------------------------------------

// The goals: ours at most this many times the language's time (0: none).
const double kGoalRatio[LanguageCount] = {0, 1.5, 0, 1.0};

const char* const kGoalLabel = "goal <= 1.0x python3, <= 1.5x lua5.4";

// How each language's figure is taken.
const char* const kClockLabel[LanguageCount] = {
    "in-process, processor time", "in-process os.clock (processor time)",
    "in-process clock microseconds (wall time)", "in-process time.process_time (processor time)"};

constexpr double NotRun = -1;
constexpr double Missing = -2;

struct ResultTable
{
   // Program name -> median seconds per language (NotRun: not timed in this
   // run, Missing: the interpreter is not installed).
   std::map<std::string, double[LanguageCount]> seconds;
   // Printed after the table, by key (benchSummary.h).
   std::map<std::string, std::string> summaryLines;

   void record(const char* program, Language language, double value)
   {
      auto inserted = seconds.try_emplace(program);
      if (inserted.second) std::fill_n(inserted.first->second, LanguageCount, NotRun);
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
      std::printf("\nEach language timed inside its own interpreter (median of the runs); "
                  "%s on every program.\n",
                  kGoalLabel);
      std::printf("%-8s %10s %10s %10s %10s   %9s %9s %9s   %s\n", "program", "ours ms", "lua ms",
                  "tcl ms", "python ms", "ours/lua", "ours/tcl", "ours/py", "goal");
      for (const auto& [name, times] : seconds)
      {
         std::printf("%-8s", name.c_str());
         for (double t : times)
            t == Missing ? std::printf(" %10s", "missing")
            : t < 0      ? std::printf(" %10s", "-")
                         : std::printf(" %10.1f", t * 1000);
         std::printf("  ");
         for (int l = Lua; l < LanguageCount; l++)
            times[Ours] > 0 && times[l] > 0 ? std::printf(" %9.2f", times[Ours] / times[l])
                                            : std::printf(" %9s", "-");
         std::string goal;
         for (int l = Lua; l < LanguageCount; l++)
         {
            if (kGoalRatio[l] == 0) continue;
            if (!goal.empty()) goal += ", ";
            goal += kLanguageNames[l];
            goal += times[l] == Missing                     ? " skipped (not installed)"
                    : times[Ours] <= 0 || times[l] <= 0     ? " not measured"
                    : times[Ours] <= kGoalRatio[l] * times[l] ? " met"
                                                              : " MISSED";
         }
         std::printf("   %s\n", goal.c_str());
      }
   }
};

ResultTable gResults;

double median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   size_t n = values.size();
   return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- our interpreter --------------------------------------------------------------------

void quiet(U32, const char*) {}

// Starts the string table, console and simulation once for all our benchmarks,
// on a heap set up as the game thread's is: scripts run there.
void startConsole()
{
   static bool started = false;
   if (started) return;
   started = true;
   PosixMemory::reserveLargePageHeap(PosixMemory::GameHeapReserveBytes);
   StringTable::create();
   Con::init();
   Sim::init();
   Con::addConsumer(quiet);
}

// The processor time of this process, in seconds.
double processSeconds()
{
   timespec now;
   clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
   return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Holds this process (and the children it starts) on one processor core, the
// same one for every program, and gives back the cores it had on leaving.
class OnTheBenchCore
{
public:
   OnTheBenchCore()
   {
      static const int core = sched_getcpu();
      mHad = sched_getaffinity(0, sizeof(mCores), &mCores) == 0;
      if (!mHad || core < 0 || !CPU_ISSET(core, &mCores)) return;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      sched_setaffinity(0, sizeof(one), &one);
   }
   ~OnTheBenchCore()
   {
      if (mHad) sched_setaffinity(0, sizeof(mCores), &mCores);
   }
   OnTheBenchCore(const OnTheBenchCore&) = delete;
   OnTheBenchCore& operator=(const OnTheBenchCore&) = delete;

private:
   cpu_set_t mCores;
   bool mHad = false;
};

void ourProgram(benchmark::State& state, const std::string& name)
{
   const Program& program = programNamed(name);
   OnTheBenchCore pinned;
   startConsole();
   Con::evaluate(program.ours);
   const std::string statement = std::string("$benchResult = ") + program.run + ";";
   std::vector<double> times;
   for (auto _ : state)
   {
      Con::setVariable("$benchResult", "");
      double start = processSeconds();
      Con::evaluate(statement.c_str());
      double elapsed = processSeconds() - start;
      state.SetIterationTime(elapsed);
      times.push_back(elapsed);
      if (std::string(Con::getVariable("$benchResult")) != program.oursExpected)
      {
         state.SkipWithError(("result " + std::string(Con::getVariable("$benchResult"))).c_str());
         return;
      }
   }
   state.SetLabel(std::string(kClockLabel[Ours]) + "; " + kGoalLabel);
   gResults.record(program.name, Ours, median(times));
}

// --- other interpreters -----------------------------------------------------------------

// Writes text to a new file in folder; empty on failure.
std::string writeScript(const std::string& folder, const char* name, const std::string& text)
{
   std::string path = folder + "/" + name;
   int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
   if (fd < 0) return {};
   bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
   close(fd);
   if (!written)
   {
      unlink(path.c_str());
      return {};
   }
   return path;
}

// Runs `interpreter script` without a shell, its output into outputPath.
// False when it did not run or did not exit with status 0.
bool runProcess(const char* interpreter, const std::string& script, const std::string& outputPath)
{
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                    0600);
   posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
   posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
   char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>(script.c_str()), nullptr};
   pid_t pid;
   int spawned = posix_spawnp(&pid, interpreter, &actions, nullptr, argv, environ);
   posix_spawn_file_actions_destroy(&actions);
   if (spawned != 0) return false;
   int status = 0;
   while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return false;
   return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first two lines of a file, without their line ends.
std::pair<std::string, std::string> firstLines(const std::string& path)
{
   std::string lines[2];
   if (FILE* file = std::fopen(path.c_str(), "r"))
   {
      int line = 0;
      for (int c = std::fgetc(file); c != EOF && line < 2; c = std::fgetc(file))
         c == '\n' ? void(line++) : void(lines[line] += char(c));
      std::fclose(file);
   }
   return {lines[0], lines[1]};
}

// A folder of our own for the scripts and their output, removed at exit.
struct ScratchFolder
{
   std::string path;
   ScratchFolder()
   {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/interpBenchXXXXXX";
      if (mkdtemp(pattern.data())) path = pattern;
   }
   ~ScratchFolder()
   {
      if (path.empty()) return;
      for (const char* name : {"probe", "program", "output"})
         unlink((path + "/" + name).c_str());
      rmdir(path.c_str());
   }
};

const std::string& scratch()
{
   static ScratchFolder folder;
   return folder.path;
}

// The program file an interpreter name stands for: python3 is often a shell
// script (a version manager's shim), replaced by the executable Python
// reports for itself. Empty when the interpreter does not run.
const std::string& interpreterFor(Language language)
{
   static std::string found[LanguageCount];
   static bool probed[LanguageCount] = {};
   if (probed[language]) return found[language];
   probed[language] = true;
   const char* probe = language == Lua    ? "print('ok')\n"
                       : language == Tcl ? "puts ok\n"
                                         : "import sys\nprint('ok')\nprint(sys.executable)\n";
   std::string script = writeScript(scratch(), "probe", probe);
   std::string output = scratch() + "/output";
   if (!script.empty() && runProcess(kLanguageNames[language], script, output))
   {
      auto [ok, executable] = firstLines(output);
      if (ok == "ok")
         found[language] =
             language == Python && !executable.empty() ? executable : kLanguageNames[language];
   }
   return found[language];
}

// The program in a language, wrapped so that it prints its result and then
// the seconds its call took by the language's own clock.
std::string timedText(const Program& program, Language language)
{
   switch (language)
   {
   case Lua:
      return std::string(program.lua) + "local start = os.clock()\nlocal result = " +
             program.luaCall +
             "\nlocal seconds = os.clock() - start\nprint(result)\n"
             "print(string.format('%.9f', seconds))\n";
   case Tcl:
      return std::string(program.tcl) + "set start [clock microseconds]\nset result [" +
             program.tclCall +
             "]\nset seconds [expr {([clock microseconds] - $start) / 1e6}]\nputs $result\n"
             "puts [format %.9f $seconds]\n";
   default:
      return std::string(program.python) + "import time\nstart = time.process_time()\nresult = " +
             program.pythonCall +
             "\nseconds = time.process_time() - start\nprint(result)\nprint('%.9f' % seconds)\n";
   }
}

void theirProgram(benchmark::State& state, const std::string& name, Language language)
{
   const Program& program = programNamed(name);
   const std::string& interpreter = interpreterFor(language);
   if (interpreter.empty())
   {
      state.SkipWithError((std::string(kLanguageNames[language]) +
                           " is not installed or does not run: skipped (tools/installDeps.sh bench)")
                              .c_str());
      gResults.record(program.name, language, Missing);
      return;
   }
   std::string script = writeScript(scratch(), "program", timedText(program, language));
   std::string output = scratch() + "/output";
   if (script.empty())
   {
      state.SkipWithError("cannot write the program");
      return;
   }
   OnTheBenchCore pinned;
   std::vector<double> times;
   for (auto _ : state)
   {
      bool ran = runProcess(interpreter.c_str(), script, output);
      auto [result, secondsText] = firstLines(output);
      char* end = nullptr;
      double seconds = std::strtod(secondsText.c_str(), &end);
      if (!ran || result != program.expected || end == secondsText.c_str() || seconds < 0)
      {
         state.SkipWithError(("program failed, output '" + result + "'").c_str());
         return;
      }
      state.SetIterationTime(seconds);
      times.push_back(seconds);
   }
   state.SetLabel(kClockLabel[language]);
   gResults.record(program.name, language, median(times));
}

// Registers one benchmark per program for ours and for each other language.
int registerAll()
{
   for (const Program& program : kPrograms)
   {
      std::string name = program.name;
      benchmark::RegisterBenchmark(("Interp" + name + "/ours").c_str(), ourProgram, name)
          ->UseManualTime()
          ->Iterations(5)
          ->Unit(benchmark::kMillisecond);
      for (int l = Lua; l < LanguageCount; l++)
         benchmark::RegisterBenchmark(("Interp" + name + "/" + kLanguageNames[l]).c_str(),
                                      theirProgram, name, Language(l))
             ->UseManualTime()
             ->Iterations(5)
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
