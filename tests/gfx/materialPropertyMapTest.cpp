/*
 * Checks how texture names are tied to material properties, both through the script function and
 * by calling addMapping directly. Each item is a "key: value" string that sets fields of the entry
 * for its texture name, and the tests read that entry back through the global map. Warnings and
 * errors are part of the expected result, so a ConsoleCapture is created before the calls it has
 * to hear.
 */
#include "materialTestSupport.h"

#include <strings.h>

namespace
{
class MaterialPropertyMapTest : public MaterialSuite
{
protected:
   // Needs the global map to exist; gives null for a name that has no entry.
   static const MaterialPropertyMap::MapEntry* entry(const char* name)
   {
      return MaterialPropertyMap::getGlobal()->getMapProperty(name);
   }
   static std::string text(StringTableEntry value) { return value ? value : "(null)"; }
};
} // namespace

TEST_F(MaterialPropertyMapTest, ItemsSetTheirFieldsAndAReMappingKeepsWhatItDoesNotGive)
{
   ConsoleCapture capture;
   // The two blanks after "detail:" must not become part of the name. The function's result is
   // passed out through the console variable $r.
   run("$r = addMaterialMapping(\"rock\", \"material: RockMat\", \"detail:  rockDetail\");");
   EXPECT_TRUE(Con::getBoolVariable("$r"));
   ASSERT_TRUE(entry("ROCK")); // names compare ignoring case
   EXPECT_EQ("RockMat", text(entry("rock")->materialName));
   EXPECT_EQ("rockDetail", text(entry("rock")->detailMapName));
   // -1 stands for no sound given.
   EXPECT_EQ(-1, entry("rock")->sound);
   EXPECT_TRUE(capture.warnings().empty());

   // Gives only a sound, so the material and detail names must survive from the first call.
   run("addMaterialMapping(\"rock\", \"sound: 3\");");
   // The name as the string table keeps it: the first spelling it met, which
   // may be another test's.
   ASSERT_EQ(1u, capture.warnings().size());
   EXPECT_EQ(0, strcasecmp("Warning, overwriting material properties for: rock",
                           capture.warnings()[0].c_str()))
       << capture.warnings()[0];
   EXPECT_EQ("RockMat", text(entry("rock")->materialName));
   EXPECT_EQ("rockDetail", text(entry("rock")->detailMapName));
   EXPECT_EQ(3, entry("rock")->sound);
   // Neither the other spelling nor the second mapping added an entry.
   EXPECT_EQ(1u, MaterialPropertyMap::getGlobal()->getEntries().size());
}

TEST_F(MaterialPropertyMapTest, ItemTable)
{
   struct Case
   {
      const char* item;
      const char* material;
      const char* bump;
      const char* environment;
      F32 reflectance;
      ColorF color1, color2;
      S32 sound;
      // False expects exactly one warning; the entry is still made, with its default values.
      bool understood;
   };
   // The colour of an entry without a color item: black with alpha 1.
   const ColorF none(0, 0, 0, 1);
   // A color item gives red, green and blue once, then one alpha for each of the two colours: "0.5
   // 0.4 0.3 1 0.2" makes (0.5, 0.4, 0.3, 1) and (0.5, 0.4, 0.3, 0.2). Once the item is present,
   // missing numbers become 0, alpha included, and do not keep the default of 1.
   const Case cases[] = {
       {"MATERIAL: RockMat", "RockMat", "(null)", "(null)", 0, none, none, -1, true},
       {"material:RockMat", "RockMat", "(null)", "(null)", 0, none, none, -1, true},
       {"materials: RockMat", "(null)", "(null)", "(null)", 0, none, none, -1, false},
       {"bump:\t rockBump", "(null)", "rockBump", "(null)", 0, none, none, -1, true},
       {"environment: envMap 0.25", "(null)", "(null)", "envMap", 0.25f, none, none, -1, true},
       {"environment: envMap", "(null)", "(null)", "envMap", 0, none, none, -1, true},
       {"color: 0.5 0.4 0.3 1 0.2", "(null)", "(null)", "(null)", 0,
        ColorF(0.5f, 0.4f, 0.3f, 1), ColorF(0.5f, 0.4f, 0.3f, 0.2f), -1, true},
       {"color: 0.5 0.4", "(null)", "(null)", "(null)", 0, ColorF(0.5f, 0.4f, 0, 0),
        ColorF(0.5f, 0.4f, 0, 0), -1, true},
       {"sound: 7 loud", "(null)", "(null)", "(null)", 0, none, none, 7, true},
       {"", "(null)", "(null)", "(null)", 0, none, none, -1, true},
   };
   U32 index = 0;
   for (const Case& c : cases)
   {
      // A new name for each case, tex0, tex1 and so on; reusing one would keep fields from the
      // case before and add an overwrite warning.
      const std::string name = "tex" + std::to_string(index++);
      ConsoleCapture capture;
      // The texture name comes first and the items follow, so a count of 2 means one item.
      const char* argv[] = {name.c_str(), c.item};
      // True even for an item that is not understood.
      EXPECT_TRUE(MaterialPropertyMap::getGlobal()->addMapping(2, argv));
      const MaterialPropertyMap::MapEntry* e = entry(name.c_str());
      ASSERT_TRUE(e) << c.item;
      EXPECT_EQ(c.material, text(e->materialName)) << c.item;
      EXPECT_EQ(c.bump, text(e->bumpMapName)) << c.item;
      EXPECT_EQ(c.environment, text(e->environMapName)) << c.item;
      EXPECT_FLOAT_EQ(c.reflectance, e->environMapFactor) << c.item;
      for (U32 i = 0; i < 2; ++i)
      {
         const ColorF& want = i ? c.color2 : c.color1;
         EXPECT_FLOAT_EQ(want.red, e->puffColor[i].red) << c.item;
         EXPECT_FLOAT_EQ(want.green, e->puffColor[i].green) << c.item;
         EXPECT_FLOAT_EQ(want.blue, e->puffColor[i].blue) << c.item;
         EXPECT_FLOAT_EQ(want.alpha, e->puffColor[i].alpha) << c.item;
      }
      EXPECT_EQ(c.sound, e->sound) << c.item;
      if (c.understood)
         EXPECT_TRUE(capture.warnings().empty()) << c.item;
      else
         EXPECT_EQ(std::vector<std::string>{"Warning, misunderstood material parameter: " +
                                            std::string(c.item) + " in materialEntry " + name},
                   capture.warnings());
   }
}

TEST_F(MaterialPropertyMapTest, WithoutTheMapTheScriptFunctionFailsAndTheLookUpReportsOnce)
{
   MaterialPropertyMap::destroy();
   ConsoleCapture capture;
   run("$r = addMaterialMapping(\"rock\", \"material: RockMat\");");
   EXPECT_FALSE(Con::getBoolVariable("$r"));
   EXPECT_FALSE(MaterialPropertyMap::getGlobal());
   // The look-up ran again in the line above, yet its error appears once; the second message is
   // the script function's own.
   EXPECT_EQ((std::vector<std::string>{"No MaterialPropertyMap object found, there should be one",
                                       "Error, cannot find the global material map object"}),
             capture.errors());
   // A map made by script is found.
   run("new MaterialPropertyMap(MaterialPropertyMap);");
   EXPECT_TRUE(MaterialPropertyMap::getGlobal());
   // A name without items is enough to make an entry.
   run("$r = addMaterialMapping(\"rock\");");
   EXPECT_TRUE(Con::getBoolVariable("$r"));
   EXPECT_TRUE(MaterialPropertyMap::getGlobal()->getMapProperty("rock"));
}
