// The data root's unit resources as tools/makeUnitResources.py writes them:
// the registry loads every ring and image from them without an error, the
// shapes resolve (mount point, animation, the emitter's node) and the
// pictures they name exist.
#include "../../../consoleTestSupport.h"
#include "../../../core/consoleCapture.h"
#include "../../../fileTestSupport.h"
#include "core/resManager.h"
#include "shapes/tsShape.h"
#include "stormgild/unit/body/unitResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

// Runs the generator once for the suite into a temporary directory, makes that the working
// directory and resource root, and checks what the registry loads from it. Setup ends by releasing
// the registry, so the test's first getInstance does the loading while its console capture is
// listening. Teardown releases the registry first and leaves the directory before removing it.
class UnitResourcesDataTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      TSShape::initStatics();
      root = new TempDir;
      const std::string command =
         "python3 " + std::string(THAUM_TOOLS) + "/makeUnitResources.py " + root->path();
      // A generator that fails ends the setup here, before the working directory is changed.
      ASSERT_EQ(0, std::system(command.c_str()));
      oldDir = std::filesystem::current_path().string();
      // The mod path and the picture names are relative, so they resolve only from this directory.
      std::filesystem::current_path(root->path());
      ResManager::create();
      // Must precede the loading of descriptions, whose shapes are .dts files.
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      UnitResources::release();
   }
   static void TearDownTestSuite()
   {
      // The descriptions refer to shapes obtained through the resource manager, so they go while
      // it still exists.
      UnitResources::release();
      stopConsoleAndSimulation();
      ResManager::destroy();
      std::filesystem::current_path(oldDir);
      delete root;
   }
   // A pointer, so that the directory lives as long as the suite and not the whole program.
   static TempDir* root;
   static std::string oldDir;
};
TempDir* UnitResourcesDataTest::root = nullptr;
std::string UnitResourcesDataTest::oldDir;

TEST_F(UnitResourcesDataTest, TheGeneratedFilesLoadWhole)
{
   ConsoleCapture capture;
   UnitResources& registry = UnitResources::getInstance();
   // Only lines about unit resources count as failures; other console errors are let through.
   for (const std::string& line : capture.errors())
      EXPECT_EQ(std::string::npos, line.find("Unit resources")) << line;
   EXPECT_EQ((std::vector<std::string>{"BuffGlow", "Banner", "ShieldAura", "WarPaint"}), registry.getImageNames());
   for (const char* name : {"SelectionRing", "SelectionRingFriendly", "SelectionRingHostile", "AOEEffectRing",
                            "TargetRing", "AttackRange", "AbilityArea"})
   {
      const UnitRingEntry* ring = registry.findEntry(name);
      ASSERT_TRUE(ring) << name;
      // Three is the smallest count a ring accepts; an entry with 2 is refused.
      EXPECT_GE(ring->points, 3) << name;
      EXPECT_TRUE(std::filesystem::exists(ring->textureFile + ".png")) << ring->textureFile;
   }
   const UnitImageData* glow = registry.findImage("BuffGlow");
   ASSERT_TRUE(glow && glow->getShape());
   EXPECT_TRUE(glow->hasAnimation);
   ASSERT_EQ(1u, glow->emitters.size());
   // -1 would mean that the node was not resolved.
   EXPECT_EQ(2, glow->emitters[0]->node);
   // The orb's "mountPoint" sits 0.3 under its centre, turned a quarter.
   EXPECT_NEAR(2.5f, glow->mountTransform.getPosition().z, 1e-4f);
   const UnitImageData* banner = registry.findImage("Banner");
   ASSERT_TRUE(banner && banner->getShape());
   EXPECT_NEAR(1.0f, banner->mountTransform.getPosition().z, 1e-4f);
   // One list may name both images and rings.
   EXPECT_EQ((std::vector<std::string>{"BuffGlow", "SelectionRing"}), registry.findImage("ShieldAura")->subImages);
   const UnitImageData* paint = registry.findImage("WarPaint");
   EXPECT_TRUE(std::filesystem::exists(paint->textureFile + ".png"));
   EXPECT_TRUE(std::filesystem::exists(paint->textureFile + "_female.png"));
   // Unmounting a texture image puts this picture in its place, though no description names it.
   EXPECT_TRUE(std::filesystem::exists("vexa/data/DummyTexture.png"));
}

} // namespace
