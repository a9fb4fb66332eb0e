// Shapes for the shape tests: fixtures of tests/fixtures/shapes (written by
// makeShapes.py with tools/dtsWriter.py) through the ".dts" loader.
#pragma once

#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "core/memStream.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline const std::string kShapes = std::string(THAUM_FIXTURES) + "/shapes/";

// The shape the loader makes of a file (null when refused); the console
// lines printed meanwhile go to lines when given.
inline std::unique_ptr<TSShape> loadShapeFile(const std::string& path,
                                              std::vector<std::string>* lines = nullptr)
{
   std::vector<U8> bytes = readFileBytes(path);
   EXPECT_FALSE(bytes.empty()) << path;
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   ConsoleCapture capture;
   std::unique_ptr<ResourceInstance> made(constructTSShape(stream));
   if (lines)
   {
      lines->clear();
      for (const auto& line : capture.all())
         lines->push_back(line.second);
   }
   return std::unique_ptr<TSShape>(static_cast<TSShape*>(made.release()));
}

// The same for a fixture of tests/fixtures/shapes.
inline std::unique_ptr<TSShape> loadShapeFixture(const std::string& name,
                                                 std::vector<std::string>* lines = nullptr)
{
   return loadShapeFile(kShapes + name, lines);
}
