// Tests of registered script functions: a fixture that starts the console
// (which collects every registration) for one test suite, calls by name, and
// the check that a call with a wrong argument count is refused with the
// console's two warnings and an empty result.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/consoleCapture.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The console and the simulation, started and stopped as the engine does,
// for suites whose code posts to the main thread or makes objects.
inline void startConsoleAndSimulation()
{
   StringTable::create();
   Con::init();
   Sim::init();
}
inline void stopConsoleAndSimulation()
{
   Sim::shutdown();
   Con::shutdown();
}

class ConsoleSuite : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }
};

// Evaluates script text; the value of its last statement.
inline std::string evalScript(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// Calls the global function argv[0] with the other texts; its result as text.
inline std::string callScript(std::vector<const char*> argv)
{
   return Con::executeGlobal(S32(argv.size()), argv.data());
}

// The same with the function and its arguments as strings.
inline std::string callScriptTexts(const std::vector<std::string>& call)
{
   std::vector<const char*> argv;
   for (const std::string& text : call)
      argv.push_back(text.c_str());
   return callScript(argv);
}

// Calls the method argv[0] of object with the other texts; its result.
inline std::string callMethod(SimObject* object, std::vector<const char*> argv)
{
   argv.insert(argv.begin() + 1, "");
   return Con::execute(object, S32(argv.size()), argv.data());
}

// A call of the function nsName::argv[0] (the global one for an empty
// nsName) through `call` is refused: empty result and the count warnings.
template <class Call>
void expectCountRefused(const char* nsName, const std::vector<const char*>& argv, Call call)
{
   ConsoleCapture capture;
   EXPECT_EQ("", call(argv)) << argv[0] << " with " << argv.size() << " texts";
   std::vector<std::string> expected = {
       std::string(nsName) + "::" + argv[0] + " - wrong number of arguments.", "usage: "};
   EXPECT_EQ(expected, capture.warnings()) << argv[0] << " with " << argv.size() << " texts";
}

inline void expectCountRefused(const std::vector<const char*>& argv)
{
   expectCountRefused("", argv, callScript);
}
