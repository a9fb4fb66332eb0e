// The combat display's buff display and squad statistics on squads of the
// battle: where the icons go, which modifiers get none, a modifier that
// turns harmful, the passive frame and note, squads that go away; the stat
// rows, their values and "-" for 0, the defence percentage, morale of
// squads without it, spirits, and the refresh on the 32 ms tick.
#include "../../unit/soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/unit/damageReduction.h"

using namespace Thaumarchs;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
class CombatHudWorld : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      loadHudProbePhrases();
      // The looks the display's controls are made with.
      for (const char* profile : {"gui_profile_default", "gui_profile_scroll_content",
                                  "gui_profile_small_modal_ml_text"})
         if (!Sim::findObject(profile))
            eval(std::string("new GuiControlProfile(") + profile +
                 ") { fontType = \"Fixed\"; fontSize = 12; };");
   }
   // Phrases that show their key and arguments, in the data root.
   static void loadHudProbePhrases()
   {
      const std::pair<const char*, const char*> phrases[] = {
         {"modifier_passiveability", "passive note"},
         {"sign_infinity", "INF"},
         {"stats_defence", "def(${0}|${1})"},
         {"stats_defence_title", "Defence"},
         {"stats_melee", "melee(${0}|${1}|${2})"},
         {"stats_melee_title", "Melee"},
         {"stats_range", "range(${0}|${1}|${2})"},
         {"stats_hitpoints", "hp"},
         {"stats_hitpoints_title", "Health"},
         {"spirit_stats_hitpoints", "spirit hp"},
         {"spirit_stats_hitpoints_title", "Spirit health"},
      };
      std::string xml = "<phrases lang=\"test\">\n";
      for (const auto& [id, text] : phrases)
         xml += std::string("<phrase id=\"") + id + "\" text=\"" + text + "\"/>\n";
      writeFileText(root->path() + "/vexa/hudPhrases.xml", xml + "</phrases>\n");
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths); // lists the new file
      ASSERT_TRUE(LanguageParser::getInstance()->loadFile("vexa/hudPhrases.xml"));
   }
   void TearDown() override
   {
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // A modifier: beneficial or harmful, from an item type or not.
   static std::shared_ptr<GameServer::Modifier> hudModifier(S32 id, bool harmful, S32 itemType = 0)
   {
      records::ModifierRecord record;
      record.id = id;
      record.name = "Mod " + std::to_string(id);
      record.icon = "icon_" + std::to_string(id);
      record.harmful = harmful;
      record.itemTypeId = itemType;
      std::shared_ptr<GameServer::Modifier> modifier = record.read();
      modifier->buildDescription(nullptr, true);
      return modifier;
   }

   GameServer::Match* match = nullptr;
};

class BuffDisplayTest : public CombatHudWorld
{
protected:
   void SetUp() override
   {
      CombatHudWorld::SetUp();
      display = new GuiBuffCtrl;
      display->setExtent(Point2I(139, 66));
      display->assignName("HudBuffs");
      ASSERT_TRUE(display->registerObject());
      squad = squadOf(2, 1, Point3F(0, 0, 0));
   }
   void TearDown() override
   {
      if (display)
         display->deleteObject();
      CombatHudWorld::TearDown();
   }
   void give(const std::shared_ptr<GameServer::Modifier>& modifier, bool passive = false)
   {
      squad->getStats().addModifier(modifier, nullptr, nullptr, passive);
   }
   void draw() { display->onRender(Point2I(0, 0), RectI(0, 0, 139, 66)); }
   static std::vector<Point2I> placesOf(const std::deque<GuiBuffCtrl::IconEntry>& entries)
   {
      std::vector<Point2I> places;
      for (const GuiBuffCtrl::IconEntry& entry : entries)
         places.push_back(entry.icon ? entry.icon->getPosition() : Point2I(-1, -1));
      return places;
   }
   // The bitmap names of an icon's children, in drawing order.
   static std::vector<std::string> picturesOn(GuiControl* icon)
   {
      std::vector<std::string> names;
      for (SimObject* child : *icon)
         if (auto* picture = dynamic_cast<GuiBitmapCtrl*>(child))
            names.push_back(picture->getBitmapName());
      return names;
   }

   SimObjectPtr<GuiBuffCtrl> display;
   Squad* squad = nullptr;
};
} // namespace

// Three buffs and a debuff: the buffs at x 7, 40, 73 of the top row, the
// debuff at (7, 26), the content as wide as the longer row; the icons are
// the modifiers' pictures, with the badge of their kind.
TEST_F(BuffDisplayTest, IconsFollowTheSquadOnTheNextDraw)
{
   for (S32 id : {1, 2, 3})
      give(hudModifier(id, false));
   give(hudModifier(4, true));
   display->setSquad(squad);
   EXPECT_TRUE(display->getBuffs().empty()) << "nothing before the draw";
   draw();
   EXPECT_EQ((std::vector<Point2I>{{7, 0}, {40, 0}, {73, 0}}), placesOf(display->getBuffs()));
   EXPECT_EQ((std::vector<Point2I>{{7, 26}}), placesOf(display->getDebuffs()));
   ASSERT_TRUE(display->getContent());
   EXPECT_EQ(Point2I(106, 56), display->getContent()->getExtent());
   GuiBitmapWithTooltip* buff = display->getBuffs()[1].icon;
   EXPECT_STREQ("vexa/data/icons/items/icon_2", buff->getBitmapName());
   EXPECT_EQ(Point2I(25, 25), buff->getExtent());
   EXPECT_EQ(display->getContent(), buff->getParent());
   EXPECT_EQ((std::vector<std::string>{"vexa/client/gui/combat/images/buff"}), picturesOn(buff));
   GuiBitmapWithTooltip* debuff = display->getDebuffs()[0].icon;
   EXPECT_EQ((std::vector<std::string>{"vexa/client/gui/combat/images/debuff"}), picturesOn(debuff));
   auto* badge = dynamic_cast<GuiControl*>(*debuff->begin());
   EXPECT_EQ(RectI(15, 4, 8, 4), badge->getBounds());
   EXPECT_EQ(display->getDebuffs()[0].modifier->getFullText(), debuff->getTooltip()->getText());

   // A second draw changes nothing.
   SimObjectPtr<GuiControl> kept = buff;
   draw();
   EXPECT_EQ(3u, display->getBuffs().size());
   EXPECT_TRUE(kept);
}

// Modifiers of equipped items get no icon.
TEST_F(BuffDisplayTest, ItemModifiersGetNoIcon)
{
   give(hudModifier(1, false, 120));
   give(hudModifier(2, true, 121));
   give(hudModifier(3, false));
   display->setSquad(squad);
   draw();
   ASSERT_EQ(1u, display->getBuffs().size());
   EXPECT_EQ(3, display->getBuffs()[0].modifier->getId());
   EXPECT_TRUE(display->getDebuffs().empty());
}

// A modifier that turns harmful moves from the top row to the bottom one
// on the next draw; one the squad loses goes, and the rest close up.
TEST_F(BuffDisplayTest, AFlipMovesTheIconOnTheNextDraw)
{
   std::shared_ptr<GameServer::Modifier> first = hudModifier(1, false);
   std::shared_ptr<GameServer::Modifier> turning = hudModifier(2, false);
   give(first);
   give(turning);
   give(hudModifier(3, false));
   display->setSquad(squad);
   draw();
   SimObjectPtr<GuiBitmapWithTooltip> oldIcon = display->getBuffs()[1].icon;

   records::ModifierRecord harmful;
   harmful.id = 2;
   harmful.icon = "icon_2";
   harmful.harmful = true;
   records::readWhole(harmful.bytes(), *turning);
   EXPECT_EQ(3u, display->getBuffs().size()) << "not before the draw";
   draw();
   EXPECT_FALSE(oldIcon);
   EXPECT_EQ((std::vector<Point2I>{{7, 0}, {40, 0}}), placesOf(display->getBuffs()));
   ASSERT_EQ(1u, display->getDebuffs().size());
   EXPECT_EQ(turning, display->getDebuffs()[0].modifier);
   EXPECT_EQ(Point2I(7, 26), display->getDebuffs()[0].icon->getPosition());

   squad->getStats().removeModifier(first);
   draw();
   EXPECT_EQ((std::vector<Point2I>{{7, 0}}), placesOf(display->getBuffs()));
   EXPECT_EQ(Point2I(40, 56), display->getContent()->getExtent());
}

// A passive buff: the passive frame beneath its badge, the grey note after
// its description; a passive flag on a harmful modifier changes nothing.
TEST_F(BuffDisplayTest, PassiveBuffsHaveTheFrameAndTheNote)
{
   give(hudModifier(1, false), true);
   give(hudModifier(2, true), true);
   display->setSquad(squad);
   draw();
   ASSERT_EQ(1u, display->getBuffs().size());
   GuiBitmapWithTooltip* buff = display->getBuffs()[0].icon;
   EXPECT_EQ((std::vector<std::string>{"vexa/client/gui/combat/images/buff_passive_frame",
                                       "vexa/client/gui/combat/images/buff"}),
             picturesOn(buff));
   const std::string description = display->getBuffs()[0].modifier->getFullText();
   ASSERT_FALSE(description.empty());
   EXPECT_EQ(description + "\n<color:909090>\npassive note", buff->getTooltip()->getText());
   GuiBitmapWithTooltip* debuff = display->getDebuffs()[0].icon;
   EXPECT_EQ((std::vector<std::string>{"vexa/client/gui/combat/images/debuff"}), picturesOn(debuff));
   EXPECT_EQ(display->getDebuffs()[0].modifier->getFullText(), debuff->getTooltip()->getText());
}

// Clearing deletes icons and content but keeps the squad; the next
// addition makes a new content control.
TEST_F(BuffDisplayTest, ClearKeepsTheSquadAndTheNextIconMakesNewContent)
{
   give(hudModifier(1, false));
   display->setSquad(squad);
   draw();
   SimObjectPtr<GuiControl> content = display->getContent();
   SimObjectPtr<GuiBitmapWithTooltip> icon = display->getBuffs()[0].icon;
   display->clear();
   EXPECT_FALSE(content);
   EXPECT_FALSE(icon);
   EXPECT_TRUE(display->getBuffs().empty());
   EXPECT_EQ(squad, display->getSquad());
   draw();
   ASSERT_TRUE(display->getContent());
   EXPECT_EQ(1u, display->getBuffs().size());
}

// A squad that ghosts or scripts delete leaves the display with what it
// has; deleting the display deletes its icons.
TEST_F(BuffDisplayTest, ADeletedSquadLeavesTheIconsAsTheyAre)
{
   give(hudModifier(1, false));
   give(hudModifier(2, true));
   display->setSquad(squad);
   draw();
   squad->deleteObject();
   EXPECT_EQ(nullptr, display->getSquad());
   draw();
   EXPECT_EQ(1u, display->getBuffs().size());
   EXPECT_EQ(1u, display->getDebuffs().size());

   SimObjectPtr<GuiBitmapWithTooltip> icon = display->getDebuffs()[0].icon;
   display->deleteObject();
   EXPECT_FALSE(icon);
}

// An icon's onAdd script that deletes the display in the middle of the
// follow-up stops it safely.
TEST_F(BuffDisplayTest, AScriptDeletingTheDisplayWhileIconsAreAdded)
{
   give(hudModifier(1, false));
   give(hudModifier(2, false));
   display->setSquad(squad);
   eval("function GuiBitmapWithTooltip::onAdd(%this) { HudBuffs.delete(); }");
   draw();
   eval("function GuiBitmapWithTooltip::onAdd(%this) { }");
   EXPECT_FALSE(display);
}

// --- squad statistics ------------------------------------------------------------------

namespace
{
class SquadStatsTest : public CombatHudWorld
{
protected:
   void SetUp() override
   {
      CombatHudWorld::SetUp();
      GuiSquadStats::sLastUnitCount = 0;
      GuiSquadStats::sLastDefenceValue = 0.0f;
      panel = new GuiSquadStats;
      ASSERT_TRUE(panel->registerObject());
   }
   void TearDown() override
   {
      if (panel)
         panel->deleteObject();
      CombatHudWorld::TearDown();
   }
   // A squad of count soldiers of 40 hit points, melee 12, ranged 0,
   // defence 5, speed 3.5, range 25.5 each, made with initial units.
   Squad* statSquad(S32 count, S32 initial)
   {
      Squad* made = squadOf(count, 1, Point3F(0, 0, 0), initial);
      for (Unit* unit : made->getUnits())
      {
         unit->setHitPoints(40.0f);
         unit->setMeleeDamage(12.0f);
         unit->setRangedDamage(0.0f);
         unit->setDefence(5.0f);
         unit->setSpeed(3.5f);
         unit->setRangedDistance(25.5f);
      }
      made->setMaxMorale(100.0f);
      made->setMoraleLoss(30.0f);
      made->setMoraleRegen(0.25f);
      return made;
   }
   // One refresh: the first tick after setUnit.
   void refresh() { panel->onTimerTick(); }
   std::string tooltipOf(const char* key) const
   {
      const StatRow* row = panel->getRow(key);
      return row && row->text && row->text->getTooltip() ? row->text->getTooltip()->getText() : "";
   }
   // Sets the match's defence curve to a flat factor.
   void flatDefenceFactor(F32 factor)
   {
      match->getSettings()->mTuning[1] = 0.0f;
      match->getSettings()->mTuning[2] = 1.0f;
      match->getSettings()->mTuning[3] = 0.0f;
      match->getSettings()->mTuning[4] = 2.0f * factor;
   }

   SimObjectPtr<GuiSquadStats> panel;
};
} // namespace

// Eight rows in two columns: an icon and a hover area at the row's origin,
// the value 18 pixels right of it.
TEST_F(SquadStatsTest, EightRowsInTwoColumns)
{
   struct Row
   {
      const char* key;
      Point2I origin;
   };
   const Row rows[] = {
      {"stats_hitpoints", {0, 7}}, {"stats_defence", {0, 21}},  {"stats_morale", {0, 35}},
      {"stats_moraleregen", {0, 49}}, {"stats_melee", {56, 7}}, {"stats_range", {56, 21}},
      {"stats_rangedist", {56, 35}}, {"stats_speed", {56, 49}},
   };
   for (const Row& expected : rows)
   {
      SCOPED_TRACE(expected.key);
      const StatRow* row = panel->getRow(expected.key);
      ASSERT_TRUE(row && row->icon && row->hotSpot && row->text);
      EXPECT_EQ(RectI(expected.origin, Point2I(16, 14)), row->icon->getBounds());
      EXPECT_EQ(RectI(expected.origin, Point2I(16, 14)), row->hotSpot->getBounds());
      EXPECT_EQ(RectI(expected.origin + Point2I(18, 0), Point2I(40, 20)), row->text->getBounds());
      EXPECT_EQ(std::string("vexa/client/gui/combat/images/squad_stat_") + (expected.key + 6),
                row->icon->getBitmapName());
      EXPECT_EQ(panel, row->text->getParent());
      EXPECT_EQ(row->text->getTooltip()->getText(), row->hotSpot->getTooltip()->getText());
   }
   EXPECT_EQ("<color:9ed5ff>Defence\n<color:ffffff>def(<color:4bbd2d>0|<color:ffffff>)",
             tooltipOf("stats_defence"));
   EXPECT_EQ("<color:9ed5ff>!stats_morale_title\n<color:ffffff>!stats_morale",
             tooltipOf("stats_morale"));
}

// The values of a squad's commander, once a second: sums over the squad,
// "-" for a value of 0; clear shows "-" everywhere and drops the unit.
TEST_F(SquadStatsTest, ValuesOfTheSquadAndDashesForZero)
{
   Squad* squad = statSquad(3, 4);
   static_cast<SoldierProbe*>(squad->getUnits()[0])->mDamage = 15.0f;
   panel->setUnit(squad->getCommander());
   refresh();
   const std::pair<const char*, const char*> values[] = {
      {"stats_hitpoints", "105"}, {"stats_defence", "5"},   {"stats_morale", "70"},
      {"stats_moraleregen", "25"}, {"stats_melee", "36"},   {"stats_range", "-"},
      {"stats_rangedist", "25.5"}, {"stats_speed", "3.50"},
   };
   for (const auto& [key, value] : values)
      EXPECT_EQ(value, panel->getRowValue(key)) << key;
   // Melee counts the units there are and the units the squad began with.
   EXPECT_EQ("<color:9ed5ff>Melee\n<color:ffffff>melee(<color:4bbd2d>3|<color:4bbd2d>4<color:ffffff>|"
             "<color:4bbd2d>48)",
             tooltipOf("stats_melee"));

   // The new unit count set the unit again: the next tick refreshes too;
   // from then on, once a second.
   refresh();
   squad->setMoraleLoss(100.0f);
   for (S32 tick = 0; tick < 30; ++tick)
      refresh();
   EXPECT_EQ("70", panel->getRowValue("stats_morale")) << "not within the second";
   refresh();
   EXPECT_EQ("-", panel->getRowValue("stats_morale"));

   panel->clear();
   EXPECT_EQ(nullptr, panel->getUnit());
   EXPECT_EQ("-", panel->getRowValue("stats_hitpoints"));
   EXPECT_EQ("-", panel->getRowValue("stats_speed"));
}

// The defence row's tooltip shows the match's defence factor per cent to
// one place, halves upwards.
TEST_F(SquadStatsTest, DefencePercentageToOnePlace)
{
   struct Case
   {
      F32 factor;
      const char* shown;
   };
   for (const Case& c : {Case{0.12345f, "12.3"}, Case{0.12355f, "12.4"}, Case{0.4f, "40"}})
   {
      SCOPED_TRACE(c.shown);
      EXPECT_EQ(c.shown, defencePercentText(c.factor));
      flatDefenceFactor(c.factor);
      panel->updateRowTooltip("stats_defence", 5.0f, 0, 0);
      EXPECT_EQ(std::string("<color:9ed5ff>Defence\n<color:ffffff>def(<color:4bbd2d>") + c.shown +
                    "|<color:ffffff>)",
                tooltipOf("stats_defence"));
   }
}

// A new defence value rebuilds the defence tooltip; the same value again
// does not.
TEST_F(SquadStatsTest, DefenceTooltipFollowsNewDefenceValues)
{
   flatDefenceFactor(0.25f);
   panel->setRowValue("stats_defence", "7");
   EXPECT_NE(std::string::npos, tooltipOf("stats_defence").find("25|"));
   flatDefenceFactor(0.5f);
   panel->setRowValue("stats_defence", "7");
   EXPECT_NE(std::string::npos, tooltipOf("stats_defence").find("25|")) << "same value";
   panel->setRowValue("stats_defence", "8");
   EXPECT_NE(std::string::npos, tooltipOf("stats_defence").find("50|"));
   EXPECT_EQ(8.0f, GuiSquadStats::sLastDefenceValue);
   panel->setRowValue("stats_defence", "abc");
   EXPECT_EQ("-", panel->getRowValue("stats_defence"));
}

// Squads without morale: the local player's show the infinity phrase,
// another player's "-".
TEST_F(SquadStatsTest, MoraleOfSquadsWithoutMorale)
{
   match->mLocalPlayerId = 3;
   Squad* squad = statSquad(2, 2);
   squad->setMoraleEnabled(false);
   struct Case
   {
      S32 owner;
      const char* shown;
   };
   for (const Case& c : {Case{3, "INF"}, Case{4, "-"}})
   {
      squad->setPlayerId(c.owner);
      panel->setUnit(squad->getCommander());
      refresh();
      EXPECT_EQ(c.shown, panel->getRowValue("stats_morale")) << c.owner;
   }
}

// A spirit's phrases carry the prefix; its rows keep their keys.
TEST_F(SquadStatsTest, SpiritsUseTheirOwnPhrases)
{
   Squad* squad = statSquad(1, 1);
   squad->getCommander()->setSpirit(true);
   panel->setUnit(squad->getCommander());
   EXPECT_EQ("<color:9ed5ff>Spirit health\n<color:ffffff>spirit hp", tooltipOf("stats_hitpoints"));
   refresh();
   EXPECT_EQ("40", panel->getRowValue("stats_hitpoints"));
}

// A unit lost from the shown squad rebuilds the melee tooltip with the new
// count within a second; a deleted unit stops the refresh.
TEST_F(SquadStatsTest, LostUnitsAndADeletedUnit)
{
   Squad* squad = statSquad(3, 3);
   panel->setUnit(squad->getCommander());
   refresh();
   squad->getUnits()[2]->deleteObject();
   for (S32 tick = 0; tick < 32; ++tick)
      refresh();
   EXPECT_NE(std::string::npos, tooltipOf("stats_melee").find("melee(<color:4bbd2d>2|"));
   EXPECT_EQ(2, GuiSquadStats::sLastUnitCount);
   EXPECT_EQ("24", panel->getRowValue("stats_melee"));

   squad->getCommander()->deleteObject();
   EXPECT_EQ(nullptr, panel->getUnit());
   for (S32 tick = 0; tick < 64; ++tick)
      refresh();
   EXPECT_EQ("24", panel->getRowValue("stats_melee"));
}
