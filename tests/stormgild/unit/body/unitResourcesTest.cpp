// The unit-resource registry read from the hand-written files of
// tests/fixtures/stormgild/unit/UnitResources (an includer and two resource
// files, plus names that must not load): first entries win, numbers are
// read as the files give them, descriptions resolve against their shapes.
#include "../unitWorld.h"

#include "shapes/tsShape.h"
#include "stormgild/unit/body/unitResources.h"

#include <tinyxml.h>

namespace
{

class UnitResourcesTest : public UnitWorld
{
protected:
   void SetUp() override
   {
      UnitResources::release();
      ConsoleCapture capture;
      UnitResources::getInstance();
      errors = capture.errors();
   }
   static UnitResources& registry() { return UnitResources::getInstance(); }
   std::vector<std::string> errors;
};

TEST_F(UnitResourcesTest, TheFixtureLoadsFirstEntriesWinAndNamesAreListedAsRead)
{
   const std::vector<std::string> names = {"Glow", "Spark", "Spark_female", "Plain", "Plain", "Loop", "Unloadable"};
   EXPECT_EQ(names, registry().getImageNames());
   const UnitImageData* plain = registry().findImage("Plain");
   ASSERT_TRUE(plain);
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), plain->offset.getPosition());
   EXPECT_EQ(nullptr, registry().findImage("plain")); // exact names
   EXPECT_EQ(nullptr, registry().findImage("Ignored"));
   EXPECT_EQ(nullptr, registry().findImage("Outside"));
   // The refused name, the missing file and the file without its element.
   const std::vector<std::string> expected = {
      "Could not load Unit resources: refused the file name \"../outside.xml\" (only relative names below "
      "vexa/data/UnitResources/)",
      "Could not load Unit resources", "Could not load Unit resources",
      "Unable to load shape: common/shapes/none.dts"};
   // The fixture shape's material has no picture here; those lines aside.
   std::vector<std::string> sorted, wanted = expected;
   for (const std::string& line : errors)
      if (line.rfind("Could not", 0) == 0 || line.rfind("Unable", 0) == 0)
         sorted.push_back(line);
   std::sort(sorted.begin(), sorted.end());
   std::sort(wanted.begin(), wanted.end());
   EXPECT_EQ(wanted, sorted);
}

TEST_F(UnitResourcesTest, RingEntriesKeepTheirTextAndEightSignedBits)
{
   const UnitRingEntry* select = registry().findEntry("SelectRing");
   ASSERT_TRUE(select);
   EXPECT_EQ(32, select->points);
   EXPECT_EQ(1.5f, select->radiusMultiplier);
   EXPECT_EQ("Fan", select->style);
   EXPECT_EQ("vexa/data/UnitResources/ringSolid.png", select->textureFile);
   const UnitRingEntry* wide = registry().findEntry("WideCount");
   ASSERT_TRUE(wide);
   EXPECT_EQ(-56, wide->points);
   EXPECT_EQ("Halo", wide->style);
   EXPECT_EQ(nullptr, registry().findEntry("Glow"));
}

TEST_F(UnitResourcesTest, ImagesResolveAgainstTheirShapes)
{
   const UnitImageData* glow = registry().findImage("Glow");
   ASSERT_TRUE(glow);
   EXPECT_EQ(1500, glow->lifeTime);
   EXPECT_EQ(2, glow->mountPoint);
   ASSERT_TRUE(glow->getShape());
   EXPECT_TRUE(glow->hasAnimation);
   EXPECT_EQ(0, glow->sequence);
   // The image's "mountPoint" node (0.5 up) sits on the mount point.
   EXPECT_EQ(Point3F(1.0f, 0.0f, -0.5f), glow->mountTransform.getPosition());
   ASSERT_EQ(2u, glow->emitters.size());
   EXPECT_EQ(2, glow->emitters[0]->node);
   EXPECT_EQ(2.5f, glow->emitters[0]->time);
   EXPECT_TRUE(glow->emitters[0]->dataBlock);
   EXPECT_EQ(-1, glow->emitters[1]->node); // no "node" attribute
   EXPECT_EQ(-1.0f, glow->emitters[1]->time);
   EXPECT_EQ((std::vector<std::string>{"Spark", "SelectRing", "Nothing"}), glow->subImages);
   EXPECT_EQ("armour/plate", glow->textureFile);
   EXPECT_EQ("body", glow->textureSlot);
   EXPECT_EQ(Point3F(0.0f, 0.0f, 0.25f), glow->femaleOffset);
   EXPECT_EQ(Point3F(1.0f, 1.0f, 1.5f), glow->maleScale);
   EXPECT_EQ(Point3F(0.0f, 0.0f, 0.0f), glow->maleOffset);

   // Without a shape, or with one that does not load: mount = offset.
   const UnitImageData* plain = registry().findImage("Plain");
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), plain->mountTransform.getPosition());
   EXPECT_NEAR(1.0f, std::fabs(plain->mountTransform.getColumn(0).y), 1e-5f); // turned a quarter about z
   EXPECT_EQ(-1, plain->emitters[0]->node);
   const UnitImageData* unloadable = registry().findImage("Unloadable");
   EXPECT_EQ(Point3F(0.0f, 4.0f, 0.0f), unloadable->mountTransform.getPosition());
   EXPECT_FALSE(unloadable->hasAnimation);
   EXPECT_EQ(-1, unloadable->emitters[0]->node);
}

TEST_F(UnitResourcesTest, ADocumentWithoutItsElementOrWithLooseEffectsIsReadSafely)
{
   UnitResources fresh;
   TiXmlDocument wrong;
   wrong.Parse("<other/>");
   ConsoleCapture capture;
   EXPECT_FALSE(fresh.readFile(wrong));
   EXPECT_EQ(std::vector<std::string>{"Could not load Unit resources"}, capture.errors());

   TiXmlDocument loose;
   loose.Parse("<unitResources><effect type=\"Ring\"/><effect name=\"NoType\"/>"
               "<effect type=\"Ring\" name=\"Bare\"/><effect type=\"Image\" name=\"Big\">"
               "<life time=\"1e30\"/><points num=\"99999999999\"/></effect></unitResources>");
   EXPECT_TRUE(fresh.readFile(loose));
   ASSERT_TRUE(fresh.findEntry("Bare"));
   EXPECT_EQ(0, fresh.findEntry("Bare")->points);
   ASSERT_TRUE(fresh.findImage("Big"));
   EXPECT_EQ(0x7FFFFFFF, fresh.findImage("Big")->lifeTime);
}

} // namespace
