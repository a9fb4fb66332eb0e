// Records the console lines printed while it lives, so that a test can assert
// that an input was refused with an error or reported with a warning.
#pragma once

#include "console/console.h"

#include <string>
#include <utility>
#include <vector>

class ConsoleCapture
{
public:
   ConsoleCapture()
   {
      lines().clear();
      Con::addConsumer(&record);
   }
   ~ConsoleCapture() { Con::removeConsumer(&record); }
   ConsoleCapture(const ConsoleCapture&) = delete;
   ConsoleCapture& operator=(const ConsoleCapture&) = delete;

   // (level, text) of every line, oldest first.
   const std::vector<std::pair<U32, std::string>>& all() const { return lines(); }

   // The lines printed at one level.
   std::vector<std::string> at(U32 level) const
   {
      std::vector<std::string> found;
      for (const auto& line : lines())
         if (line.first == level)
            found.push_back(line.second);
      return found;
   }
   std::vector<std::string> errors() const { return at(Con::Error); }
   std::vector<std::string> warnings() const { return at(Con::Warning); }

private:
   static std::vector<std::pair<U32, std::string>>& lines()
   {
      static std::vector<std::pair<U32, std::string>> recorded;
      return recorded;
   }
   static void record(U32 level, const char* line) { lines().emplace_back(level, line); }
};
