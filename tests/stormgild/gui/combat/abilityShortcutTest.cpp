// The battle scripts' ability shortcuts (playGui.cs): each selected squad's
// abilities answer their shortcut keys, the first squad with a key taking
// it, and a key aims its ability as a click on the ability's button does.
#include "squadHudWorld.h"

#include "../../../core/consoleCapture.h"

#include <fstream>
#include <iterator>

using namespace Thaumarchs;

namespace
{
class AbilityShortcutTest : public SquadHudWorld
{
protected:
   void SetUp() override
   {
      SquadHudWorld::SetUp();
      std::ifstream script(THAUM_DATA "/vexa/data/battle/playGui.cs");
      ASSERT_TRUE(script.good());
      ConsoleCapture quiet;
      eval(std::string(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()));
      keep(Sim::findObject(eval("return new SimSet(ShortcutSelection);").c_str()));
      eval("function PlayGui::getSelectedSquads(%this) { return ShortcutSelection; }");
   }
   void TearDown() override
   {
      eval("PlayGui.resetAllAbilityShortcuts(0);");
      SquadHudWorld::TearDown();
   }
   GameServer::Ability* withShortcut(GameServer::Match* match, U32 id, const char* key)
   {
      records::AbilityRecord record;
      record.id = id;
      record.shortcut = key;
      GameServer::Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   // The command a key makes (the map answers "make<TAB>break").
   static std::string command(const char* key)
   {
      const std::string both = eval(std::string("return AbilityShortcutMap.getCommand(keyboard, \"") + key + "\");");
      return both.substr(0, both.find('\t'));
   }
};

TEST_F(AbilityShortcutTest, SelectedSquadsAbilitiesAnswerTheirKeys)
{
   GameServer::Match* match = startMatch(0);
   withShortcut(match, 31, "S");
   GameServer::Ability* heal = withShortcut(match, 32, "h");
   GameServer::Ability* silent = withShortcut(match, 33, "");
   Squad* first = squadOf(2, 0, Point3F(0, 0, 0));
   Squad* second = squadOf(2, 0, Point3F(10, 0, 0));
   for (S32 id : {31, 33})
      ASSERT_TRUE(first->getAbilityList().addAbility(id));
   for (S32 id : {32, 31})
      ASSERT_TRUE(second->getAbilityList().addAbility(id));
   (void)silent;
   eval("ShortcutSelection.add(" + std::to_string(first->getId()) + ");"
        "ShortcutSelection.add(" + std::to_string(second->getId()) + ");"
        "PlayGui.setupAllAbilityShortcuts(2);");
   const std::string one = std::to_string(first->getId()), two = std::to_string(second->getId());
   EXPECT_EQ(command("s"), "AbilityItem::onClickAbility(31, " + one + ");");
   EXPECT_EQ(command("h"), "AbilityItem::onClickAbility(32, " + two + ");");

   // The key aims the squad's ability object; its id waits for useAbility.
   eval(command("h"));
   EXPECT_EQ(Con::getIntVariable("$activeAbility"), S32(heal->getId()));
   EXPECT_EQ(Con::getIntVariable("$caster"), second->getId());
   EXPECT_EQ(Con::getIntVariable("$ability"), 32);
   // An id the squad lacks aims nothing.
   eval("AbilityItem::onClickAbility(33, " + two + ");");
   EXPECT_EQ(Con::getIntVariable("$activeAbility"), S32(heal->getId()));

   // A new selection binds afresh.
   eval("ShortcutSelection.clear(); ShortcutSelection.add(" + two + "); PlayGui.setupAllAbilityShortcuts(1);");
   EXPECT_EQ(command("s"), "AbilityItem::onClickAbility(31, " + two + ");");
}

TEST_F(AbilityShortcutTest, UseAbilitySendsThePendingAbilityOfTheCaster)
{
   // The squad button's line, with the event's sender in its place for a
   // while (a package, so that the engine's comes back).
   eval("package UseAbilitySeen { function SquadUseAbilityEvent::useAbility(%a, %s, %t, %p)"
        " { $sent = %a @ \"|\" @ %s @ \"|\" @ %t @ \"|\" @ %p; } };"
        "activatePackage(UseAbilitySeen); $caster = 1234; $ability = 61;"
        "useAbility($caster, 5678, \"1.5 2 3\", $ability); deactivatePackage(UseAbilitySeen);");
   EXPECT_EQ("61|1234|5678|1.5 2 3", eval("return $sent;"));
   eval("$sent = \"\"; SquadUseAbilityEvent::useAbility(61, 1234, 5678);");
   EXPECT_EQ("", eval("return $sent;")) << "the engine's sender again";
}
} // namespace
