// The unit information's stats columns: the rows and their formats, the
// ranged rows of a unit type without a ranged attack, the differences of a
// preview, the name shown as text; and the stats of a squad's items.
#include "assemblyPaneSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"

using namespace assemblyTest;

namespace
{
using Stat = UnitStats::Stat;

// Checks the two stat columns as exact markup strings, then the whole frame with a squad from a
// match. The helpers build the expected rows and the input stats by hand, and
// buildAssemblyStatColumns turns a unit type, the current stats and the preview stats into a left
// and a right column. Both columns must have the same number of lines, because a difference is
// matched to its stat by line position alone. The last test takes the longer path, where the stats
// come from the squad's unit type and the modifiers of its items.
std::string statRow(const char* phrase, const char* picture, const std::string& value)
{
   // The qualification is needed, since the parameter named phrase hides the function of that
   // name.
   return std::string("<just:left><bitmap:vexa/client/gui/combat/images/squad_stat_") + picture +
          ">" + screenTest::phrase(phrase) + ":<just:right>" + value + "\n";
}

// Stats that are not listed keep what a default-constructed UnitStats holds.
UnitStats statsOf(std::initializer_list<std::pair<Stat, F32>> values)
{
   UnitStats stats;
   for (const auto& [stat, value] : values)
      stats.set(stat, value);
   return stats;
}

class UnitInfoTest : public AssemblyPaneTest
{
};

TEST_F(UnitInfoTest, ColumnsShowEveryRowWithItsFormatAndOnlyTheChanges)
{
   // The values are picked for their formats: 10.5 and 99.9 keep their decimal and 40 shows none,
   // while ranged speed and ranged distance always carry one, as in "50.0" and "25.0".
   const UnitStats current = statsOf({{UnitStats::Defence, 10.5f}, {UnitStats::HitPoints, 99.9f},
                                      {UnitStats::MeleeDamage, 40.0f}, {UnitStats::MeleeSpeed, 37.5f},
                                      {UnitStats::MaxMorale, 100.0f}, {UnitStats::RangedDamage, 30.0f},
                                      {UnitStats::RangedSpeed, 50.0f}, {UnitStats::RangedDistance, 25.0f},
                                      {UnitStats::Speed, 5.0f}});
   // Name, cost and squad size are not part of the stats; they come from the unit type.
   const std::string head = "<color:ffffff><tab:175,210>Pikemen\n\n" +
                            phrase("assembly_unitinfo_cost") + ": -5\n" +
                            phrase("assembly_unitinfo_squadsize") + ": 12\n\n";
   const std::string melee = statRow("assembly_unitinfo_defence", "defence", "10.5") +
                             statRow("assembly_unitinfo_hitpoints", "hitpoints", "99.9") +
                             statRow("assembly_unitinfo_damage", "melee", "40") +
                             statRow("assembly_unitinfo_meleespeed", "meleespeed", "37.5") +
                             statRow("assembly_unitinfo_morale", "morale", "100");
   const std::string movement = statRow("assembly_unitinfo_movement", "speed", "5");
   // Five line ends bring the right column past the name, cost and squad size with their blank
   // lines, so that its next line stands beside defence.
   const std::string rightHead = "<color:ffffff><just:right>\n\n\n\n\n";

   struct Case
   {
      const char* what;
      F32 baseRangedSpeed;
      UnitStats preview;
      std::string rangedRows;
      std::string right;
   };
   // Against the current stats this is defence 8.5 - 10.5 = -2, melee speed 38 - 37.5 = +0.5 and
   // ranged distance 24.7 - 25 = -0.3; the other six stats are unchanged.
   UnitStats gain = current;
   gain.setMeleeSpeed(38.0f);
   gain.setDefence(8.5f);
   gain.setRangedDistance(24.7f);
   const std::string ranged = statRow("assembly_unitinfo_rangedmg", "range", "30") +
                              statRow("assembly_unitinfo_rangespeed", "rangespeed", "50.0") +
                              statRow("assembly_unitinfo_rangedist", "range", "25.0");
   const std::string noRanged = statRow("assembly_unitinfo_rangedmg", "range", "-") +
                                statRow("assembly_unitinfo_rangespeed", "rangespeed", "-") +
                                statRow("assembly_unitinfo_rangedist", "range", "-");
   // Nine stat rows mean nine line ends on the right, with or without a difference in front of
   // them. In the last case the dashes also suppress the -0.3 of the ranged distance, although the
   // stats passed in are the same as in the case before: the unit type decides.
   const Case cases[] = {
      {"no preview", 0.0f, current, ranged, rightHead + "\n\n\n\n\n\n\n\n\n"},
      {"gains and losses", 0.0f, gain, ranged,
       rightHead + "<spush><color:ff0000>-2<spop>\n\n\n<spush><color:00ff00>+0.5<spop>\n\n\n\n"
                   "<spush><color:ff0000>-0.3<spop>\n\n"},
      {"ranged speed 0.9 truncates to none", 0.9f, gain, noRanged,
       rightHead + "<spush><color:ff0000>-2<spop>\n\n\n<spush><color:00ff00>+0.5<spop>\n\n\n\n\n\n"},
   };
   S32 typeId = 42;
   for (const Case& c : cases)
   {
      // Each case takes a new id, so no case meets the unit type of an earlier one.
      const UnitType* type = addUnitType(typeId++, c.baseRangedSpeed);
      const AssemblyStatColumns columns = buildAssemblyStatColumns(*type, current, c.preview);
      EXPECT_EQ(head + melee + c.rangedRows + movement, columns.left) << c.what;
      EXPECT_EQ(c.right, columns.right) << c.what;
   }
}

// A unit type's name from the game server is shown, not obeyed.
TEST_F(UnitInfoTest, NameIsShownAsText)
{
   UnitType* type = addUnitType(42);
   type->setUnitName("<color:ff0000>Pike<bitmap:x>");
   const AssemblyStatColumns columns = buildAssemblyStatColumns(*type, UnitStats(), UnitStats());
   EXPECT_EQ(0u, columns.left.find("<color:ffffff><tab:175,210>" +
                                   neutraliseMLText("<color:ff0000>Pike<bitmap:x>") + "\n\n"));
   // The whole tag is searched for, because the stat rows contain bitmap tags of their own.
   EXPECT_EQ(std::string::npos, columns.left.find("<bitmap:x>"));
}

// A squad's items add their modifiers; an item type or modifier the match
// does not know adds nothing.
TEST_F(UnitInfoTest, ShownSquadCarriesTheModifiersOfItsItems)
{
   Match* match = startMatch();
   addUnitType(42);
   match->mItems.push_back(records::ModifierRecord{.id = 7}.amount(GameServer::Modifier::Defence, 3.0f).read());
   // Modifier 8 of the armour and modifier 9 of the weapon are not in the match, and the tome's
   // type 555 below is not either. Modifier 7 alone counts.
   addItemType(match, 100, "Armor", {7, 8});
   addItemType(match, 101, "Weapon", {9});
   std::shared_ptr<PatriaUnit> squad = addSquad(match, 42);
   squad->setArmor(inventoryItem(100, 1));
   squad->setWeapon(inventoryItem(101, 1));
   squad->setTome(0, inventoryItem(555, 1));
   auto* frame = show(new GuiAssemblyUnitInfoFrame, Point2I(480, 390));
   GuiAssemblyUnitInfo* info = frame->getUnitInfo();
   ASSERT_NE(nullptr, info);
   // The casts give the list one element type, without which it could not be deduced. The three
   // parts stay hidden until a unit is shown.
   for (GuiControl* part : {static_cast<GuiControl*>(info), static_cast<GuiControl*>(frame->getEquipFrame()),
                            static_cast<GuiControl*>(frame->getStockpile())})
      EXPECT_FALSE(part->isVisible());
   EXPECT_EQ(info, Sim::findObject("GuiAssemblyInformation"));
   // Script passes the number 42 and not a squad object, so the frame has to find the squad
   // itself.
   evalScript(std::to_string(frame->getId()) + ".showUnit(42);");
   EXPECT_TRUE(info->isVisible());
   EXPECT_EQ(squad, info->getSquad());
   // The base defence 10.5 plus 3 from modifier 7. The melee speed stays at 37.5, as the unknown
   // modifiers add nothing.
   EXPECT_FLOAT_EQ(13.5f, info->getCurrentStats().getDefence());
   EXPECT_FLOAT_EQ(37.5f, info->getCurrentStats().getMeleeSpeed());
   EXPECT_NE(std::string::npos, textOf(info->getLeftText()).find(":<just:right>13.5\n"));
   // Slot 0 holds the armour and slot 1 the weapon, the squad's own item objects and not equal
   // copies.
   EXPECT_EQ(squad->getArmor(), frame->getEquipFrame()->getSlot(0)->getItem());
   EXPECT_EQ(squad->getWeapon(), frame->getEquipFrame()->getSlot(1)->getItem());
}
} // namespace
