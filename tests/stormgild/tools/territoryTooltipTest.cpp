// The island editor's territory tooltip: its twelve lines for a territory,
// hidden without one or over the control panel, and kept on the screen.
#include "stormgild/gui/lobby/island/guiTerritoryTooltip.h"

#include "islandToolsTestSupport.h"

using namespace islandToolsTest;

namespace
{
class TerritoryTooltipTest : public IslandToolsScreenTest
{
protected:
   // Registration comes before root takes the tooltip, so when it fails the object can still be
   // deleted here and null returned. Tests must therefore check the pointer before using it. The
   // static fields are set earlier still, so that they are in place while registerObject runs.
   GuiTerritoryTooltip* makeTooltip()
   {
      auto* tooltip = new GuiTerritoryTooltip;
      tooltip->setStaticField("Background", "vexa/client/gui/images/innerbg");
      tooltip->setStaticField("profile", "gui_profile_default");
      if (!tooltip->registerObject())
      {
         delete tooltip;
         return nullptr;
      }
      root->addObject(tooltip);
      return tooltip;
   }
   static std::string line(GuiTerritoryTooltip* tooltip, GuiTerritoryTooltip::Line which)
   {
      return textOf(tooltip->getLine(which));
   }
};
} // namespace

TEST_F(TerritoryTooltipTest, LinesShowEveryPropertyOfTheTerritory)
{
   GuiTerritoryTooltip* tooltip = makeTooltip();
   ASSERT_TRUE(tooltip);
   EXPECT_EQ(tooltip, Sim::findObject("GUI_I_Tooltip"));
   EXPECT_FALSE(tooltip->isVisible());
   EXPECT_EQ(Point2I(200, 200), tooltip->getExtent());
   TerritoryDefinition territory;
   territory.name = "Moor";
   territory.level = 3;
   territory.maxLevel = 8;
   territory.isEdge = true;
   territory.neighbours = {3, 7};
   territory.preferredIngredient = "Salt";
   territory.climateMaps = "north";
   territory.bonus = "Gold";
   territory.icon = "moor.png";
   territory.sound = "wind";
   territory.description = "Wet";
   territory.territoryType = "CITY";
   territory.comment = "check";
   tooltip->showTerritory(&territory, 12);
   EXPECT_TRUE(tooltip->isVisible());
   // The title takes its ID from the second argument of showTerritory, here 12, not from the
   // territory itself. Each neighbour is followed by a comma and a space, the last one too, so {3,
   // 7} reads as "3, 7, ".
   const std::pair<GuiTerritoryTooltip::Line, const char*> expected[] = {
       {GuiTerritoryTooltip::TitleLine, "<color:efd783>Moor (ID: 12)"},
       {GuiTerritoryTooltip::LevelLine, "Level: <color:9ed5ff>3 (8)"},
       {GuiTerritoryTooltip::EdgeLine, "Is edge: <color:4bbd2d>YES"},
       {GuiTerritoryTooltip::NeighboursLine, "Neighbors: <color:9ed5ff>3, 7, "},
       {GuiTerritoryTooltip::IngredientLine, "Pref. ing.: <color:9ed5ff>Salt"},
       {GuiTerritoryTooltip::ClimateLine, "Climate: <color:9ed5ff>north"},
       {GuiTerritoryTooltip::BonusLine, "Bonus: <color:9ed5ff>Gold"},
       {GuiTerritoryTooltip::IconLine, "Icon: <color:9ed5ff>moor.png"},
       {GuiTerritoryTooltip::SoundLine, "Sound: <color:9ed5ff>wind"},
       {GuiTerritoryTooltip::DescriptionLine, "Description: <color:9ed5ff>Wet"},
       {GuiTerritoryTooltip::TypeLine, "Type: <color:9ed5ff>CITY"},
       {GuiTerritoryTooltip::CommentLine, "\n-- Comment --------------\n<color:beee60>check"},
   };
   for (const auto& [which, text] : expected)
      EXPECT_EQ(text, line(tooltip, which)) << which;
   for (S32 i = 0; i < GuiTerritoryTooltip::LineCount; ++i)
   {
      GuiMLTextCtrl* text = tooltip->getLine(GuiTerritoryTooltip::Line(i));
      EXPECT_EQ(Point2I(8, 8 + 12 * i), text->getPosition()) << i;
      EXPECT_EQ(i < GuiTerritoryTooltip::TypeLine ? 400 : 180, text->getExtent().x) << i;
   }

   // The same object is changed and shown again, since the texts are made during showTerritory and
   // not when the territory changes.
   territory.neighbours.clear();
   territory.isEdge = false;
   tooltip->showTerritory(&territory, 0);
   EXPECT_EQ("Neighbors: <color:9ed5ff>", line(tooltip, GuiTerritoryTooltip::NeighboursLine));
   EXPECT_EQ("Is edge: <color:ea3f3f>NO", line(tooltip, GuiTerritoryTooltip::EdgeLine));
   // A null territory only hides the control. The lines keep what the last real territory left
   // there, so a text says nothing about whether the tooltip is showing.
   tooltip->showTerritory(nullptr, 0);
   EXPECT_FALSE(tooltip->isVisible());
   EXPECT_EQ("Is edge: <color:ea3f3f>NO", line(tooltip, GuiTerritoryTooltip::EdgeLine)) << "texts stay";

   // The new language reaches the lines with the next showTerritory. Labels and the yes or no word
   // change, while the colour tags stay the same.
   data->useLanguage("de");
   territory.isEdge = true;
   tooltip->showTerritory(&territory, 1);
   EXPECT_EQ("Randgebiet: <color:4bbd2d>JA", line(tooltip, GuiTerritoryTooltip::EdgeLine));
   EXPECT_EQ("Nachbarn: <color:9ed5ff>", line(tooltip, GuiTerritoryTooltip::NeighboursLine));
}

TEST_F(TerritoryTooltipTest, TheControlPanelUnderTheCursorHidesIt)
{
   GuiTerritoryTooltip* tooltip = makeTooltip();
   ASSERT_TRUE(tooltip);
   auto* panel = new GuiControl;
   panel->setPosition(Point2I(500, 0));
   panel->setExtent(Point2I(300, 600));
   ASSERT_TRUE(panel->registerObject("GUI_I_IslandCp"));
   root->addObject(panel);
   TerritoryDefinition territory;
   // The panel starts at x = 500 and is 300 wide, so 500 and 799 are its first and last columns.
   // The last case moves back out to 10, which shows that a hidden tooltip returns with the next
   // call.
   const struct
   {
      F32 x;
      bool shown;
   } cases[] = {{499.0f, true}, {500.0f, false}, {799.0f, false}, {10.0f, true}};
   for (const auto& c : cases)
   {
      Canvas->setCursorPos(Point2F(c.x, 300.0f));
      tooltip->showTerritory(&territory, 1);
      EXPECT_EQ(c.shown, tooltip->isVisible()) << c.x;
   }
}

TEST_F(TerritoryTooltipTest, StaysInsideTheScreensRightAndBottomEdges)
{
   GuiTerritoryTooltip* tooltip = makeTooltip();
   ASSERT_TRUE(tooltip);
   // A 200 by 200 tooltip on an 800 by 600 screen can start at 600, 400 at the furthest. Each axis
   // is limited alone: {601, 10} becomes {600, 10}. Negative positions pass unchanged.
   const struct
   {
      Point2I asked, placed;
   } cases[] = {
       {{700, 500}, {600, 400}}, {{600, 400}, {600, 400}}, {{601, 10}, {600, 10}},
       {{10, 401}, {10, 400}},   {{-30, -5}, {-30, -5}},   {{2000, 2000}, {600, 400}},
   };
   for (const auto& c : cases)
   {
      tooltip->setPosition(c.asked);
      EXPECT_EQ(c.placed, tooltip->getPosition()) << c.asked.x << " " << c.asked.y;
   }
   // The limits follow the window's present size: 1024 - 200 = 824 and 768 - 200 = 568.
   window->resize(Point2I(1024, 768));
   tooltip->setPosition(Point2I(900, 700));
   EXPECT_EQ(Point2I(824, 568), tooltip->getPosition());
}
