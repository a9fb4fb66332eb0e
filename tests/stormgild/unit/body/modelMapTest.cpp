// The model map as scripts fill it and game code reads it: names without
// regard to case, effects by index, emitters by their exact kind.
#include "../../recordSupport.h"

#include "stormgild/unit/body/modelMap.h"

using Thaumarchs::findModelMap;
using Thaumarchs::ModelMap;
using namespace records;

namespace
{
// Runs script text against a map object registered under the name the game looks up, then checks
// the result through script calls and through findModelMap. Each test starts from one model with
// two effects and one emitter, written under differently cased names so that they must meet in one
// entry. TearDown deletes the object by name, so a test that renames it has to give the name back
// before it ends.
class ModelMaps : public RecordSuite
{
protected:
   void SetUp() override
   {
      eval("new ModelMap(ModelMap);"
           "ModelMap.addModel(\"Knight_A\", \"Knight.dts\");"
           "ModelMap.addEffect(\"KNIGHT_a\", \"sparks\");"
           "ModelMap.addEffect(\"knight_a\", \"smoke\");"
           "ModelMap.setEmitter(\"knight_A\", \"move\", \"dust\");");
   }
   void TearDown() override { eval("ModelMap.delete();"); }
   std::string eval(const std::string& script) { return Con::evaluate(script.c_str()); }
};
} // namespace

TEST_F(ModelMaps, ReadsIgnoreTheCaseOfNames)
{
   // An unknown model answers its own name, so "Archer" comes back as "Archer", while a missing
   // effect, index or emitter answers an empty text.
   const std::pair<const char*, const char*> cases[] = {
      {"ModelMap.getModel(\"KNIGHT_A\")", "Knight.dts"},
      {"ModelMap.getModel(\"Archer\")", "Archer"},
      {"ModelMap.getEffect(\"Knight_A\", 0)", "sparks"},
      {"ModelMap.getEffect(\"Knight_A\", \"1\")", "smoke"},
      {"ModelMap.getEffect(\"Knight_A\", 2)", ""},
      {"ModelMap.getEffect(\"Knight_A\", -1)", ""},
      {"ModelMap.getEffect(\"Archer\", \"x\")", ""},
      {"ModelMap.getEmitter(\"KNIGHT_A\", \"move\")", "dust"},
      {"ModelMap.getEmitter(\"Knight_A\", \"Move\")", ""},
      {"ModelMap.getEmitter(\"Knight_A\", \"static\")", ""},
   };
   for (const auto& [call, expected] : cases)
      EXPECT_EQ(expected, eval(std::string("return ") + call + ";")) << call;
}

TEST_F(ModelMaps, WritesKeepTheFirstModelAndExactKinds)
{
   eval("ModelMap.addModel(\"KNIGHT_A\", \"Other.dts\");"
        "ModelMap.setEmitter(\"Knight_A\", \"Damage\", \"fire\");"
        "ModelMap.setEmitter(\"Knight_A\", \"damage\", \"blood\");"
        "ModelMap.setEmitter(\"Knight_A\", \"static\", \"glow\");"
        "ModelMap.setEmitter(\"Archer\", \"move\", \"dust\");"
        "ModelMap.addEffect(\"Archer\", \"sparks\");");
   ModelMap* map = findModelMap();
   ASSERT_NE(nullptr, map);
   EXPECT_EQ("Knight.dts", map->getModelName("knight_a"));
   auto entry = map->find("Knight_A");
   ASSERT_NE(nullptr, entry);
   EXPECT_EQ("blood", entry->damageEmitter);
   EXPECT_EQ("glow", entry->staticEmitter);
   EXPECT_EQ("dust", entry->moveEmitter);
   // Setting an emitter or adding an effect for a name without a model creates no entry.
   EXPECT_EQ(nullptr, map->find("Archer"));
   EXPECT_EQ(std::vector<std::string>{"knight_a"}, map->getNames());
}

TEST_F(ModelMaps, ClearingEffectsKeepsModelsAndEmitters)
{
   eval("ModelMap.clearEffects();");
   EXPECT_EQ("", eval("return ModelMap.getEffect(\"Knight_A\", 0);"));
   EXPECT_EQ("Knight.dts dust", eval("return ModelMap.getModel(\"Knight_A\") SPC "
                                     "ModelMap.getEmitter(\"Knight_A\", \"move\");"));
   // With the entry gone the name itself is answered and the emitter is empty; the appended "dust"
   // makes that visible, as a surviving emitter would give "dustdust".
   eval("ModelMap.clear();");
   EXPECT_EQ("Knight_A dust", eval("return ModelMap.getModel(\"Knight_A\") SPC "
                                   "ModelMap.getEmitter(\"Knight_A\", \"move\") @ \"dust\";"));
   EXPECT_TRUE(findModelMap()->getNames().empty());
}

TEST_F(ModelMaps, OnlyAModelMapNamedModelMapIsFound)
{
   // The id is kept in $map because the map loses its name to an object of another class.
   eval("$map = ModelMap.getId(); ModelMap.setName(\"\"); new ScriptObject(ModelMap);");
   EXPECT_EQ(nullptr, findModelMap());
   eval("ModelMap.delete(); $map.setName(\"ModelMap\");");
   EXPECT_NE(nullptr, findModelMap());
}
