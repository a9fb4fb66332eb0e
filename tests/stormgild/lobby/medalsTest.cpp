// The medals as the game server sends them: the lobby's medals window asks
// once and builds its era and eternal pages from the answer (sections,
// tiles in rows of three, earned medals lit on the page of their kind),
// and the medals page of a player's information groups a list by era.
#include "lobbyTestSupport.h"

#include "stormgild/gui/frontend/guiMedalsFrame.h"
#include "stormgild/gui/frontend/medalTiles.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarchMedals.h"

#include <algorithm>

using namespace lobbyTest;

namespace
{
using GameServer::UserMedal;

std::string sectionTitle(const char* key, S32 era)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   text.addIntArg(era);
   return text.format();
}

// The sections of a page from top to bottom: title and the medal ids of
// its tiles with an "*" for an earned one and its count.
std::vector<std::string> pageOf(GuiMedalsContent* page)
{
   std::vector<std::pair<S32, std::string>> shown;
   for (const auto& [key, section] : page->getSections())
   {
      std::string line = section.collapse->getTitle()->getText();
      for (const auto& tile : section.collection->getTiles())
      {
         line += " " + std::to_string(tile->getMedal()->mId);
         if (tile->isEarned())
            line += "*" + textOf(tile->getCountText()).substr(std::string("<color:efd783><just:center>").size());
      }
      shown.emplace_back(section.collapse->getPosition().y, line);
   }
   std::sort(shown.begin(), shown.end());
   std::vector<std::string> lines;
   for (const auto& [y, line] : shown)
      lines.push_back(line);
   return lines;
}

std::shared_ptr<UserMedal> earned(U32 id, U32 era, U32 count = 1)
{
   auto medal = std::make_shared<UserMedal>();
   medal->mMedalId = id;
   medal->mEra = era;
   medal->mThirdValue = count;
   return medal;
}

class MedalsTest : public LobbyTest
{
protected:
   // The catalogue: era medals 1 to 4, eternal medals 9 and 10.
   void sendCatalogue()
   {
      server->command("send medal_data ids=1,2,3,4 eternal=9,10");
      ASSERT_TRUE(pumpUntil([] { return coupling()->getMedal(10) != nullptr; }));
   }
};

TEST_F(MedalsTest, WindowAsksOnceAndGroupsTheAnswer)
{
   logIn();
   sendCatalogue();
   ASSERT_NE(nullptr, openLobby());
   EXPECT_EQ("FRAME 46 ", server->waitFor("FRAME 46", pump));
   auto* frame = GameServer::findScreen<GuiMedalsFrame>("GUI_L_Medals");
   ASSERT_NE(nullptr, frame);
   // Era 5 is the current one; 3 and 4 are earlier eras with era medals; the
   // eternal medal 9 was earned in "era" 0, which opens no era section.
   server->command("send user_medals medals=1:5:2,3:3:1,2:4:1,1:3:1,9:0:4 era=5");
   ASSERT_TRUE(pumpUntil([&] { return !frame->getEraContent()->getSections().empty(); }));
   const std::vector<std::string> era = {
       sectionTitle("medals_section_current", 5) + " 1*x2 2 3 4",
       sectionTitle("medals_section_previous", 4) + " 2*x1",
       sectionTitle("medals_section_previous", 3) + " 1*x1 3*x1"};
   EXPECT_EQ(era, pageOf(frame->getEraContent()));
   const std::vector<std::string> eternal = {phrase("medals_section_timeless") + " 9*x4 10"};
   EXPECT_EQ(eternal, pageOf(frame->getEternalContent()));
   // Four tiles: three to a row, 8 apart; the grid 164 high.
   GuiMedalsCollection* current = frame->getEraContent()->getSections().at(5).collection;
   std::vector<Point2I> places;
   for (const auto& tile : current->getTiles())
      places.push_back(tile->getPosition());
   EXPECT_EQ((std::vector<Point2I>{{8, 8}, {213, 8}, {418, 8}, {8, 86}}), places);
   EXPECT_EQ(164, current->getExtent().y);
   // The tab book in the middle of the screen, the help text below it.
   EXPECT_EQ(Point2I(71, 60), frame->getTabBook()->getPosition());
   EXPECT_EQ(Point2I(71, 540), frame->getHelpText()->getPosition());
   window->resize(Point2I(1024, 768));
   findLobby()->layoutPanes();
   EXPECT_EQ(Point2I(183, 144), frame->getTabBook()->getPosition());
   EXPECT_EQ(Point2I(71, 540), frame->getHelpText()->getPosition());
}

TEST_F(MedalsTest, NoMedalsLeaveTheCurrentEraUnearned)
{
   logIn();
   sendCatalogue();
   ASSERT_NE(nullptr, openLobby());
   auto* frame = GameServer::findScreen<GuiMedalsFrame>("GUI_L_Medals");
   ASSERT_NE(nullptr, frame);
   frame->setUserMedals({}, 7);
   EXPECT_EQ(std::vector<std::string>{sectionTitle("medals_section_current", 7) + " 1 2 3 4"},
             pageOf(frame->getEraContent()));
   GuiMedalObject* tile = frame->getEraContent()->getSections().at(7).collection->getTiles()[0];
   EXPECT_EQ("<color:808080><just:center>medal1 a", textOf(tile->getTitleText()));
   EXPECT_EQ("", textOf(tile->getCountText()));
   ASSERT_NE(nullptr, tile->getTooltip());
   EXPECT_EQ("<spush><color:9ed5ff>medal1 a\n<spop>medal1 c\n\n<color:ea3f3f>" +
                 phrase("medals_notearned"),
             tile->getTooltip()->getText());
}

TEST_F(MedalsTest, IconNamesStayInTheMedalFolder)
{
   const std::string folder = "vexa/client/gui/lobby/images/inspect_th/medals/";
   EXPECT_EQ(folder + "gold_star", MedalTile::iconPath("gold_star"));
   for (const char* refused : {"", "../../../secret", "sub/dir", "c:\\x", "..", "/etc/passwd"})
      EXPECT_EQ("", MedalTile::iconPath(refused)) << refused;
}

// A player's medals page: sections in the order the list, read from its
// end, first names them; a section's tiles in reverse list order.
TEST_F(MedalsTest, PlayerPageGroupsByEraFromTheListsEnd)
{
   logIn();
   sendCatalogue();
   auto* page = new GuiInspectThaumarchMedals;
   page->setExtent(Point2I(197, 216));
   ASSERT_TRUE(page->registerObject());
   page->setMedals({earned(1, 3, 5), earned(9, 2), earned(3, 3), earned(77, 3), earned(2, 0),
                    earned(4, 1)});
   const auto& sections = page->getSections();
   std::vector<std::pair<S32, std::string>> shown;
   for (const auto& [key, section] : sections)
   {
      std::string line = section.collapse->getTitle()->getText();
      for (U32 i = 0; i < section.content->size(); ++i)
         if (auto* tile = dynamic_cast<MedalInstance*>(section.content->getChild(i)))
            line += " " + textOf(tile->getTitleText()).substr(std::string("<color:9ed5ff><just:center>").size()) +
                    textOf(tile->getCountText()).substr(std::string("<color:efd783><just:center>").size());
      shown.emplace_back(section.collapse->getPosition().y, line);
   }
   std::sort(shown.begin(), shown.end());
   const std::vector<std::pair<S32, std::string>> expected = {
       {shown[0].first,
        phrase("playerinfo_medals_era") + "1" + phrase("playerinfo_medals_previous") + " medal4 ax1"},
       {shown[1].first, phrase("playerinfo_medals_global") + " medal2 ax1 medal9 ax1"},
       {shown[2].first, phrase("playerinfo_medals_era") + "3 medal3 ax1 medal1 ax5"}};
   EXPECT_EQ(expected, shown);
   page->setMedals({});
   EXPECT_TRUE(page->getSections().empty());
   page->deleteObject();
}
} // namespace
