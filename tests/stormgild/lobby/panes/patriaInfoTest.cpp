// The home island's information window in the lobby, logged in to the
// stand-in game server: its tabs in both modes, the player information
// reaching the profile pages (golden body texts, the tab it selects, the
// challenge button), the quest list's requests, rows and play button
// against a fixture frame, and the online window's list buttons.
#include "../lobbyTestSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/worldMap/singlePlayerMessages.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/social/guiUserListButtons.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <algorithm>

using namespace lobbyTest;

namespace
{
// Gives a placeholder when no tab is selected, so a failed comparison prints a readable name
// instead of following a null pointer.
std::string selectedName(GuiPatriaInfo* info)
{
   GuiBitmapTabbook::BitmapTab* tab = info->getSelectedTab();
   return tab ? tab->name : "(none)";
}

// A tab that a mode hides stays in the list and only its button goes invisible, so the button
// decides. A name that is not in the list counts as not shown.
bool tabShown(GuiPatriaInfo* info, const std::string& name)
{
   for (const auto& tab : info->getTabs())
      if (tab.name == name)
         return tab.button && tab.button->isVisible();
   return false;
}

// Adds 1 for each tab whose page exists and is visible. After a mode switch the result must be 1;
// 2 would mean that the page of a hidden tab still lies over the selected one.
int visiblePages(GuiPatriaInfo* info)
{
   int shown = 0;
   for (const auto& tab : info->getTabs())
      shown += tab.page && tab.page->isVisible();
   return shown;
}

std::vector<std::string> tabNames(GuiPatriaInfo* info)
{
   std::vector<std::string> names;
   for (const auto& tab : info->getTabs())
      names.push_back(tab.name);
   return names;
}

// A player record with the optional parts filled in, the source of the golden texts below. Some
// values are chosen for their formatting: 1234.5678 has to appear as 1234.57, and the two title
// bits as two lines. The name and its prefix are separate fields, since the chat knows the player
// as "Borin" alone.
std::shared_ptr<GameServer::UserInfo> fullPlayer()
{
   auto info = std::make_shared<GameServer::UserInfo>();
   info->userId = 0x01020304;
   info->name = "Borin";
   info->namePrefix = "[Oak]";
   info->convergenceName = "Oaken <b>Circle";
   info->raceCode = 2;
   info->patriaStatusText = "Thriving";
   info->patriaStatusValues[0] = 4;
   info->patriaStatusValues[1] = 9;
   info->rankText = "Adept";
   info->rankValues[0] = 3;
   info->rankValues[1] = 12;
   info->medalCount = 17;
   info->titleFlags = GameServer::UserInfo::Chancellor | GameServer::UserInfo::Warlord;
   info->pvpRating = 1312;
   info->battleRating = 1234.5678f;
   info->wonThisEra = 5;
   info->battlesWon = 44;
   info->eras = 3;
   info->flagH = true;
   return info;
}

class PatriaInfoTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      LobbyTest::SetUp();
      // The own name leads to user 7, whose id the request for the own profile must carry. Borin
      // has the same id here as in fullPlayer(), so looking up the record's user id in the chat
      // finds him.
      chat.ownName = "Ann";
      chat.addUser(7, "Ann");
      chat.addUser(0x01020304, "Borin");
      ServerCoupling::setChatLink(&chat);
   }
   void TearDown() override
   {
      ServerCoupling::setChatLink(nullptr);
      LobbyTest::TearDown();
   }
   // Logs in before opening the lobby and returns null when the lobby does not open, so each test
   // asserts the result before using it.
   GuiPatriaInfo* open()
   {
      logIn();
      GuiFrameLobby* lobby = openLobby();
      return lobby ? lobby->getPatriaInfo() : nullptr;
   }
   // Nothing further of this type was sent.
   void expectNoFrame(const char* type)
   {
      // Frames already taken by waitFor() no longer appear in this list, so after an expected
      // frame the check means that no second one followed.
      EXPECT_EQ(std::vector<std::string>{}, framesSentSoFar(type));
   }

   FakeChat chat;
};

TEST_F(PatriaInfoTest, TabsFollowTheHomeIslandAndWorldModes)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   // The order matters as well as the names: the quests tab is reached below by its index 5. The
   // islands tab is in the list from the start, though its button is hidden in home-island mode.
   EXPECT_EQ((std::vector<std::string>{phrase("lobby_patriainfo_territoryinfo"),
                                       phrase("lobby_patriainfo_islands"),
                                       phrase("lobby_patriainfo_inspectplayer"),
                                       phrase("lobby_patriainfo_inspectself"),
                                       phrase("lobby_patriainfo_convergence"),
                                       phrase("lobby_patriainfo_quests")}),
             tabNames(info));
   EXPECT_EQ(GuiPatriaInfo::territoryTab(), selectedName(info));
   EXPECT_FALSE(tabShown(info, GuiPatriaInfo::islandsTab()));
   // Scripts reach these controls by object name, so the names have to resolve to the very objects
   // the window hands out.
   EXPECT_EQ(static_cast<SimObject*>(info), Sim::findObject("GuiEventList"));
   EXPECT_EQ(info->getConvergenceInfo(), Sim::findObject("GUI_L_CVInfo"));
   EXPECT_EQ(info->getHeroView(), Sim::findObject("Thaumarch3dView"));
   EXPECT_FALSE(info->getHeroView()->isShown());
   EXPECT_EQ(Point2I(230, info->getExtent().y - 260), info->getWorldTerritoryInfo()->getExtent());
   const std::string tooltip = info->getTabs()[5].button->getTooltip()->getText();
   EXPECT_EQ("<spush><color:9ed5ff>" + phrase("territory_infotab_tooltip_quests_h") + "<spop>\n" +
                 phrase("territory_infotab_tooltip_quests"),
             tooltip);

   // Every page follows the window's height.
   info->setExtent(Point2I(230, 500));
   // Changing the extent alone is not relied on here; layout() is what passes the new height on to
   // the pages.
   info->layout();
   auto extentOf = [](GuiControl* control) { return control->getExtent(); };
   // The expected heights follow from the 500 set above. The territory page takes all of it and
   // its scroll 70 less, 430. The world page leaves out 260, which gives 240, and its scroll is
   // again 70 less, 170.
   EXPECT_EQ(Point2I(230, 500), extentOf(info->getTerritoryInfo()));
   EXPECT_EQ(Point2I(223, 430), extentOf(info->getTerritoryInfo()->getScroll()));
   EXPECT_EQ(Point2I(230, 240), extentOf(info->getWorldTerritoryInfo()));
   EXPECT_EQ(Point2I(223, 170), extentOf(info->getWorldTerritoryInfo()->getScroll()));
   EXPECT_EQ(Point2I(230, 255), extentOf(info->getMinimap()));
   EXPECT_EQ(Point2I(223, 413), extentOf(info->getQuestScroll()));
   for (GuiUserInformation* page : {info->getSelfInfo(), info->getPlayerInfo()})
   {
      EXPECT_EQ(Point2I(230, 500), extentOf(page));
      EXPECT_EQ(Point2I(215, 430), extentOf(page->getScroll()));
   }

   // World mode swaps the tabs: the islands tab appears and is selected, while the territory and
   // quests tabs are hidden.
   info->showWorldMapMode();
   EXPECT_TRUE(info->isWorldMode());
   EXPECT_EQ(GuiPatriaInfo::islandsTab(), selectedName(info));
   EXPECT_TRUE(tabShown(info, GuiPatriaInfo::islandsTab()));
   EXPECT_FALSE(tabShown(info, GuiPatriaInfo::territoryTab()));
   EXPECT_FALSE(tabShown(info, GuiPatriaInfo::questsTab()));
   // showMapTab() picks the map tab of the current mode, the islands tab here and the territory
   // tab after the return to home-island mode.
   info->showMapTab();
   EXPECT_EQ(GuiPatriaInfo::islandsTab(), selectedName(info));

   info->showHomeIslandMode();
   EXPECT_FALSE(info->isWorldMode());
   // The islands tab went: the territory page alone shows.
   EXPECT_EQ(1, visiblePages(info));
   EXPECT_EQ(GuiPatriaInfo::territoryTab(), selectedName(info));
   EXPECT_FALSE(tabShown(info, GuiPatriaInfo::islandsTab()));
   EXPECT_TRUE(tabShown(info, GuiPatriaInfo::territoryTab()));
   EXPECT_TRUE(tabShown(info, GuiPatriaInfo::questsTab()));
   info->showMapTab();
   EXPECT_EQ(GuiPatriaInfo::territoryTab(), selectedName(info));
   // Back to home-island mode on the convergence tab: it stays, alone.
   info->selectTab(GuiPatriaInfo::convergenceTab());
   // The convergence tab exists in both modes, so entering home-island mode must not move the
   // selection away from it. Only a selection that the mode hides is replaced.
   info->showHomeIslandMode();
   EXPECT_EQ(GuiPatriaInfo::convergenceTab(), selectedName(info));
   EXPECT_EQ(1, visiblePages(info));
}

// The server's patria data can take the quests tab away; selecting it by
// name then selects nothing and asks for nothing.
TEST_F(PatriaInfoTest, PatriaDataWithTheQuestFlagLeavesFiveTabs)
{
   logIn();
   // The patria data is sent before the lobby opens, so the flag is there when the window builds
   // its tabs. Set to 1 it takes the quests tab away.
   sendPatriaData("quest_tab=1", 4321);
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   GuiPatriaInfo* info = lobby->getPatriaInfo();
   ASSERT_NE(nullptr, info);
   EXPECT_EQ(5u, info->getTabs().size());
   // This row serves as a marker. Selecting an existing quests tab would empty the list and send
   // frame 18, so a row that survives shows that the selection did nothing.
   info->showQuests({GameServer::QuestEntry(1, "First")});
   info->selectTab(GuiPatriaInfo::questsTab());
   expectNoFrame("18");
   EXPECT_EQ(1u, info->getQuestList()->getRows().size());
   // The quest scroll and the play button are still created without their tab, but hang in no
   // parent. Code that uses their getters therefore gets an object even when nothing is on the
   // screen.
   EXPECT_EQ(nullptr, info->getQuestScroll()->getParent());
   EXPECT_EQ(nullptr, info->getPlayButton()->getParent());
}

TEST_F(PatriaInfoTest, EverySelectionOfTheQuestsTabEmptiesTheListAndAsksAgain)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   // Fills the list first, so that the first selection has something to empty.
   info->showQuests({GameServer::QuestEntry(1, "First")});
   ASSERT_EQ(1u, info->getQuestList()->getRows().size());
   // The second round shows that the request belongs to each selection and not just to the first.
   // Leaving the tab in between also has to hide the play button.
   for (int round = 0; round < 2; ++round)
   {
      info->selectTab(GuiPatriaInfo::questsTab());
      EXPECT_EQ(GuiPatriaInfo::questsTab(), selectedName(info));
      EXPECT_TRUE(info->getQuestList()->getRows().empty());
      EXPECT_EQ("FRAME 18 ", server->waitFor("FRAME 18 ", pump));
      EXPECT_TRUE(info->getPlayButton()->isVisible());
      info->selectTab(GuiPatriaInfo::territoryTab());
      EXPECT_FALSE(info->getPlayButton()->isVisible());
   }
   expectNoFrame("18");
}

// The body of a profile, built from the record's fields as the server sent
// them; names from the server cannot add markup.
TEST_F(PatriaInfoTest, ProfileBodiesMatchTheirGoldenTexts)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   const std::string white = "<spush><color:ffffff>";
   // One line of the upper part: a white label, a tab and the value. The line end is a parameter
   // because the medal count closes its block with an empty line.
   auto row = [&](const char* key, const std::string& value, const char* end = "\n")
   { return white + phrase(key) + "<spop>\t" + value + end; };
   // One line of the figures, with the label at the left edge and the value at the right, where
   // the upper rows use a tab stop.
   auto figure = [&](const char* key, const std::string& value)
   { return white + "<just:left>" + phrase(key) + "<spop><just:right>" + value + "\n"; };
   // Fills a phrase that takes a text and two numbers. The arguments go in by position, so
   // "Thriving", 4, 9 must keep this order to match the record's status text and its two values.
   auto filled = [](const char* key, const std::string& a, S32 b, S32 c)
   {
      LocalizedText text(LanguageParser::getInstance(), key);
      text.addArg(a);
      text.addIntArg(b);
      text.addIntArg(c);
      return text.format();
   };
   // The parts above and below the optional rows are kept apart, so the same strings also give the
   // expected body of a player without convergence and titles.
   const std::string top =
       "<color:9ed5ff><tab:60>" + phrase("lobby_thaumarch_info") + "\n<color:efd783>" +
       row("playerinfo_race", phrase("race_nihilim")) +
       row("playerinfo_patriastatus", filled("playerinfo_patriastatus_values", "Thriving", 4, 9)) +
       row("playerinfo_thaumarchrank", filled("playerinfo_thaumarchrank_values", "Adept", 3, 12)) +
       row("playerinfo_medalscount", "17", "\n\n");
   const std::string bottom = figure("playerinfo_pvprating", "1312") +
                              figure("playerinfo_battlerating", "1234.57") + "\n<rmargin:180>" +
                              figure("playerinfo_wonthisera", "5") + figure("playerinfo_won", "44") +
                              figure("playerinfo_eras", "3") + "<rmargin:180>\n";
   // The optional rows go between the two parts. The convergence name is neutralised and clipped
   // to 160, and the second title starts with a tab of its own so that it lines up under the
   // first.
   const std::string full =
       top + white + phrase("playerinfo_convergence") + "<spop>\t<clip:160>" +
       neutraliseMLText("Oaken <b>Circle") + "\n</clip>" + white + phrase("playerinfo_titles") +
       "<spop>\t" + phrase("title_chancellor") + "\n\t" + phrase("title_warlord") + "\n\n" + bottom;

   std::shared_ptr<GameServer::UserInfo> player = fullPlayer();
   info->showPlayerInfo(player, chat.findUserById(player->userId), false);
   GuiUserInformation* page = info->getPlayerInfo();
   EXPECT_EQ(full, page->getBodyString());
   EXPECT_EQ(full, textOf(page->getBodyText()));
   EXPECT_EQ("<bitmap:vexa/client/gui/images/infostatus_thaumarch>\n[Oak]Borin",
             textOf(page->getHeaderText()));
   EXPECT_EQ("[Oak]Borin", page->getPlayerName());
   // The scrolled content must be as high as header and body together, or the end of the profile
   // could not be scrolled into view.
   EXPECT_EQ(page->getBodyText()->getExtent().y + page->getHeaderText()->getExtent().y,
             page->getInfoContent()->getExtent().y);

   // Without convergence and titles: neither row, no extra empty line.
   player = fullPlayer();
   // Removes what feeds the optional rows, so the body must be exactly the two fixed parts. The
   // new name carries markup, which the header has to show as plain text.
   player->convergenceName.clear();
   player->namePrefix.clear();
   player->titleFlags = 0;
   player->name = "Mira<bitmap:x>";
   info->showPlayerInfo(player, nullptr, false);
   EXPECT_EQ(top + bottom, page->getBodyString());
   EXPECT_EQ("<bitmap:vexa/client/gui/images/infostatus_thaumarch>\n" +
                 neutraliseMLText("Mira<bitmap:x>"),
             textOf(page->getHeaderText()));
}

TEST_F(PatriaInfoTest, PlayerInformationFillsItsPageAndSelectsItsTab)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   GuiUserInformation* other = info->getPlayerInfo();
   GuiUserInformation* self = info->getSelfInfo();
   // Before any player: the hint alone.
   for (GuiUserInformation* page : {other, self})
   {
      EXPECT_FALSE(page->getScroll()->isVisible());
      EXPECT_FALSE(page->getUnrankedButton()->isVisible());
      EXPECT_TRUE(page->getHintText()->isVisible());
      EXPECT_EQ(phrase("playerinfo_selectplayer"), textOf(page->getHintText()));
   }

   struct Case
   {
      bool local, challengeable;
      U16 chatStatus;
      bool challengeAllowed;
   };
   // The challenge is allowed only in the first case. Each of the others changes one condition:
   // chat status 9, a record that does not permit challenges, and the own profile. The own profile
   // has to stay last, because the checks after the loop rely on it being the page shown last.
   for (const Case& c : std::vector<Case>{{false, true, 1, true},
                                          {false, true, 9, false},
                                          {false, false, 1, false},
                                          {true, true, 1, false}})
   {
      // The trace joins the three inputs into digits: the second case reads 019, for not local,
      // challengeable and status 9.
      SCOPED_TRACE(std::to_string(c.local) + std::to_string(c.challengeable) +
                   std::to_string(c.chatStatus));
      auto player = fullPlayer();
      player->flagH = c.challengeable;
      auto user = std::make_shared<Chat::User>();
      user->name = "Borin";
      user->status = c.chatStatus;
      info->showPlayerInfo(player, user, c.local);
      GuiUserInformation* page = c.local ? self : other;
      EXPECT_EQ(c.local ? GuiPatriaInfo::inspectSelfTab() : GuiPatriaInfo::inspectPlayerTab(),
                selectedName(info));
      EXPECT_TRUE(page->getScroll()->isVisible());
      EXPECT_FALSE(page->getHintText()->isVisible());
      EXPECT_TRUE(page->getUnrankedButton()->isVisible());
      EXPECT_EQ(c.challengeAllowed, page->getUnrankedButton()->isActive());
      EXPECT_EQ(c.local, info->isInspectingSelf());
      EXPECT_TRUE(page->getTitle()->getNameText() != nullptr);
      EXPECT_EQ(c.local, page->getTitle()->isSelf());
   }
   // The hero and the medals go to the page shown last.
   auto hero = std::make_shared<UnitCustomizeData>();
   // The last case of the table was the own profile, so the hero must land there and in the 3D
   // view, while the other page keeps none.
   info->showPlayerHero(hero);
   EXPECT_EQ(hero, self->getCustomizeData());
   EXPECT_EQ(hero, info->getHeroView()->getAppearance());
   EXPECT_EQ(nullptr, other->getCustomizeData());

   // Right after the own profile, the other page shows its hint first; it
   // asks again for the information of the name it holds.
   framesSentSoFar("21");
   // The call above empties the list of profile requests sent so far, so the check after this
   // selection sees only what the selection itself sends.
   info->selectTab(GuiPatriaInfo::inspectPlayerTab());
   EXPECT_EQ(phrase("playerinfo_selectplayer"), textOf(other->getHintText()));
   EXPECT_TRUE(other->isVisible());
   expectNoFrame("21"); // "[Oak]Borin" is not a chat name
   // The own profile is asked for by the chat's own name.
   info->selectTab(GuiPatriaInfo::inspectSelfTab());
   // The chat's own name is "Ann", who has id 7, and the frame shows that id as eight hexadecimal
   // digits.
   EXPECT_EQ("FRAME 21 00000007", server->waitFor("FRAME 21 ", pump));

   // The ignore state is passed to both profile pages, whichever of them is selected, so both
   // buttons have to change their text.
   info->showIgnoredState();
   EXPECT_EQ(phrase("inspectthaumarch_unignore"), other->getTitle()->getIgnoreButton()->getText());
   EXPECT_EQ(phrase("inspectthaumarch_unignore"), self->getTitle()->getIgnoreButton()->getText());
   info->showNotIgnoredState();
   EXPECT_EQ(phrase("inspectthaumarch_ignore"), other->getTitle()->getIgnoreButton()->getText());
}

TEST_F(PatriaInfoTest, ChallengeButtonAsksForAMatchAgainstItsTarget)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   // The chat user is null here. That alone does not block a challenge, since the record permits
   // it and the page is not the own profile.
   info->showPlayerInfo(fullPlayer(), nullptr, false);
   GuiRequestUnrankedButton* button = info->getPlayerInfo()->getUnrankedButton();
   ASSERT_EQ(button, Sim::findObject("GUI_L_UnrankedAttackButton"));
   ASSERT_TRUE(button->isActive());
   // The target name is set by hand to a name the fake chat knows. Its id 0x01020304 is what the
   // frame must carry.
   button->mTargetName = "Borin";
   click(button);
   EXPECT_EQ("FRAME 5 01020304", server->waitFor("FRAME 5 ", pump));
   // Once the button is inactive a click must not send a request, even though the target is still
   // set.
   button->setActive(false);
   click(button);
   expectNoFrame("5");
}

TEST_F(PatriaInfoTest, QuestRowsAndThePlayButton)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   GuiPatriaPlayButton* play = info->getPlayButton();
   ASSERT_NE(nullptr, play);
   // Before any list arrives the button is inactive, and -1 in both fields stands for no entry.
   EXPECT_FALSE(play->isActive());
   EXPECT_EQ(-1, play->mEntryId);
   EXPECT_EQ(-1, play->mEntryKind);

   // Missions first, then quests: the list keeps only the quests.
   GameServer::MissionEntry mission;
   mission.mId = 5;
   mission.mRating = 900;
   mission.mType = 1;
   mission.mName = "Boss <b>fight";
   // A copy that differs only in its type. Type 1 gives the row a line naming the boss type; for
   // type 6 no such line is expected, and the rating follows the name directly.
   GameServer::MissionEntry odd = mission;
   odd.mType = 6;
   info->showMissionInfo({mission, odd});
   auto rows = info->getQuestList()->getRows();
   ASSERT_EQ(2u, rows.size());
   auto* first = dynamic_cast<GuiPatriaInfoInstance*>(rows[0]);
   ASSERT_NE(nullptr, first);
   EXPECT_EQ("<clip:150><color:909090>" + neutraliseMLText("Boss <b>fight") +
                 "<color:ffffff></clip>\n" + phrase("missioninfo_type_boss") + "\n" +
                 phrase("missioninfo_rating") + "900\n",
             textOf(first->getText()));
   EXPECT_EQ("<clip:150><color:909090>" + neutraliseMLText("Boss <b>fight") +
                 "<color:ffffff></clip>\n" + phrase("missioninfo_rating") + "900\n",
             textOf(dynamic_cast<GuiPatriaInfoInstance*>(rows[1])->getText()));
   EXPECT_EQ(Point2I(198, 50), first->getExtent());
   EXPECT_EQ(Point2I(49, 5), first->getText()->getPosition());

   // An empty quest list still replaces the mission rows, and with nothing to play the button has
   // to stay inactive.
   info->showQuests({});
   EXPECT_FALSE(play->isActive());
   EXPECT_TRUE(info->getQuestList()->getRows().empty());

   GameServer::QuestEntry spirit(77, "Spirit walk");
   spirit.mSpiritQuest = true;
   spirit.mDescription = "../../secret";
   info->showQuests({GameServer::QuestEntry(76, "Plain"), spirit});
   rows = info->getQuestList()->getRows();
   ASSERT_EQ(2u, rows.size());
   EXPECT_EQ("<clip:150><color:909090>Plain<color:ffffff></clip>\n",
             textOf(dynamic_cast<GuiPatriaInfoInstance*>(rows[0])->getText()));
   EXPECT_EQ("<clip:150><color:909090>Spirit walk<color:ffffff></clip>\n<color:ffffff>" +
                 phrase("questinfo_spiritquest") + "<color:ffffff>\n",
             textOf(dynamic_cast<GuiPatriaInfoInstance*>(rows[1])->getText()));
   EXPECT_EQ(nullptr, dynamic_cast<GuiPatriaInfoInstance*>(rows[1])->getIcon());

   // Active, but nothing selected: play sends nothing.
   EXPECT_TRUE(play->isActive());
   click(play);
   expectNoFrame("15");
   // Clears the recorded calls so that the chat status found after the click comes from playing
   // this quest.
   calls().clear();
   // Selecting the row is what hands the entry to the play button: the id 77 of the second quest,
   // with kind 2. The click afterwards works from these fields.
   info->getQuestList()->selectRow(rows[1]);
   EXPECT_EQ(77, play->mEntryId);
   EXPECT_EQ(2, play->mEntryKind);
   click(play);
   EXPECT_EQ(fixtureFrame("lobby", "quest_request_77.bin"), server->waitFor("FRAME 15 ", pump));
   EXPECT_NE(std::find(calls().begin(), calls().end(), "chatStatus(6)"), calls().end());

   // A refilled list keeps the last entry.
   info->showQuests({GameServer::QuestEntry(80, "New")});
   // The list now holds only quest 80, but no row of it was selected, so the button still asks for
   // 77 and the frame matches the same fixture.
   click(play);
   EXPECT_EQ(fixtureFrame("lobby", "quest_request_77.bin"), server->waitFor("FRAME 15 ", pump));
}

// The online window's list buttons: inactive after waking; their tooltips
// name the selected user only while active; unignore and remove-friend go
// to the chat as slash commands.
TEST_F(PatriaInfoTest, ListButtonTooltipsNameTheSelectedUserWhileActive)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   auto* list = new GuiUserList;
   ASSERT_TRUE(list->registerObject());
   auto user = std::make_shared<Chat::User>();
   user->id = 12;
   user->name = "Borin";
   list->addUser(user);
   // The user is selected before the buttons exist, so the neutral wording expected first is due
   // to the inactive state and not to a missing selection.
   list->selectUser(user->id);
   auto* unignore = new GuiUnignoreButton(list);
   auto* removeFriend = new GuiRemoveFriendButton(list);
   // The casts give the braced list one element type; two different pointer types could not be
   // deduced to a common one.
   for (GuiPressableButton* button : {static_cast<GuiPressableButton*>(unignore),
                                      static_cast<GuiPressableButton*>(removeFriend)})
   {
      ASSERT_TRUE(button->registerObject());
      info->addObject(button);
      EXPECT_FALSE(button->isActive());
   }
   // The text is read after a mouse enter event, so it reflects the button's state and the list's
   // selection at that moment. That is why the same buttons can be asked again once they are
   // active.
   auto tooltip = [](GuiPressableButton* button)
   {
      GuiEventInfo event;
      button->onMouseEnter(event);
      return std::string(button->getTooltip()->getText());
   };
   auto named = [](const char* key, const char* name)
   {
      LocalizedText text(LanguageParser::getInstance(), key);
      text.addArg(name);
      return text.format();
   };
   EXPECT_EQ(named("lobby_tooltip_unignorebutton", "selected player"), tooltip(unignore));
   EXPECT_EQ(named("lobby_tooltip_removefriendbutton", "selected player"), tooltip(removeFriend));
   unignore->setActive(true);
   removeFriend->setActive(true);
   EXPECT_EQ(named("lobby_tooltip_unignorebutton", "Borin"), tooltip(unignore));
   EXPECT_EQ(named("lobby_tooltip_removefriendbutton", "Borin"), tooltip(removeFriend));

   // Without an ignore list the unignore button does nothing at all.
   if (SimObject* ignoreList = Sim::findObject("GUI_L_IgnoreList"))
      ignoreList->deleteObject();
   // Puts the profile button on its unignore text first. If the click below had an effect on the
   // ignore state, that text would change back, so finding it unchanged shows that nothing
   // happened.
   info->showIgnoredState();
   click(unignore);
   EXPECT_EQ(phrase("inspectthaumarch_unignore"), info->getSelfInfo()->getTitle()->getIgnoreButton()->getText());
   list->deleteObject();
   unignore->deleteObject();
   removeFriend->deleteObject();
}
} // namespace

namespace
{
// The body text's onResize script may delete the whole window while a
// profile is shown: nothing is touched afterwards.
TEST_F(PatriaInfoTest, ProfileDeletedByItsTextsResizeScriptStops)
{
   GuiPatriaInfo* info = open();
   ASSERT_NE(nullptr, info);
   // The guarded pointer turns null when the page is deleted, so the test can ask about the page
   // afterwards without touching freed memory. The plain info pointer must not be used after the
   // profile is shown.
   SimObjectPtr<GuiUserInformation> page = info->getPlayerInfo();
   // The function is called for text controls in general, so it acts only on the one whose id is
   // in $ResizeText. While that variable is empty it does nothing, which keeps it quiet until the
   // test arms it.
   Con::evaluate("function GuiMLTextCtrl::onResize(%this, %w, %h) {"
                 "  if ($ResizeText !$= \"\" && %this.getId() == $ResizeText)"
                 "    $ResizeVictim.delete(); }");
   Con::setIntVariable("$ResizeText", S32(page->getBodyText()->getId()));
   // The victim is the whole lobby, not just the page: deleting it takes the information window
   // and its profile pages along while showPlayerInfo() is still running.
   Con::setVariable("$ResizeVictim", "GUI_Lobby");
   info->showPlayerInfo(fullPlayer(), nullptr, false);
   // Disarms the script, because the function stays defined in the console and later text controls
   // would still call it.
   Con::setVariable("$ResizeText", "");
   EXPECT_EQ(nullptr, page.getObject());
   // The information window itself must be gone as well, which shows that the script ran and
   // deleted the lobby.
   EXPECT_EQ(nullptr, Sim::findObject("GuiEventList"));
}
} // namespace
