// Helpers of the interior tests: a material list whose instances a test
// chooses, the ".dif" files that
// tests/fixtures/interior/makeInteriorFixtures.py writes with
// tools/difWriter.py (made once per test program), and loading them through
// the ".dif" create function with the console lines it printed.
#pragma once

#include "../core/consoleCapture.h"
#include "../fileTestSupport.h"
#include "core/memStream.h"
#include "gfx/materials/materialList.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline const std::string& interiorFixtures()
{
   static TempDir folder;
   static bool made = [] {
      commandOutput(std::string("python3 '") + THAUM_FIXTURES +
                    "/interior/makeInteriorFixtures.py' '" + folder.path() + "'");
      return true;
   }();
   (void)made;
   return folder.path();
}

// A material list with the names of another whose instances the test
// chooses (and owns).
class ChosenMaterials : public MaterialList
{
public:
   explicit ChosenMaterials(const MaterialList& from)
   {
      for (U32 i = 0; i < from.getMaterialCount(); ++i)
         appendName(from.getMaterialName(i)); // with a null instance
   }
   void choose(U32 index, MatInstance* inst) { mMatInstList[index] = inst; }
   ~ChosenMaterials() override
   {
      for (MatInstance*& inst : mMatInstList)
         inst = nullptr; // owned by the test
   }
};

// The resource the create function makes of bytes (null when refused).
inline std::unique_ptr<InteriorResource> loadInteriorBytes(std::vector<U8> bytes,
                                                           std::vector<std::string>* errors = nullptr)
{
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   ConsoleCapture capture;
   std::unique_ptr<ResourceInstance> made(createInteriorResource(stream));
   if (errors)
      *errors = capture.errors();
   return std::unique_ptr<InteriorResource>(static_cast<InteriorResource*>(made.release()));
}

inline std::unique_ptr<InteriorResource> loadInteriorFixture(const std::string& name,
                                                             std::vector<std::string>* errors = nullptr)
{
   std::vector<U8> bytes = readFileBytes(interiorFixtures() + "/" + name);
   EXPECT_FALSE(bytes.empty()) << name;
   return loadInteriorBytes(std::move(bytes), errors);
}
