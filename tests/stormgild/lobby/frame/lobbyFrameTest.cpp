// The lobby frame as the scripts build it after a login: its panes' places
// for the screen, the tabs and what each shows, the feature locks and the
// tutorial the game server sends, the top panel's figures, the web-page,
// log-off and private-message buttons, and the help window.
#include "../lobbyTestSupport.h"

#include "../../../core/consoleCapture.h"
#include "core/fileStream.h"
#include "platform/platformWindow.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/lobby/panes/guiCityInfo.h"
#include "stormgild/gui/lobby/social/guiPMButton.h"

#include <algorithm>

using namespace lobbyTest;

namespace
{
Point2I at(GuiControl* control)
{
   return control ? control->getPosition() : Point2I(-1, -1);
}

RectI rectOf(GuiControl* control)
{
   return control ? RectI(control->getPosition(), control->getExtent()) : RectI(-1, -1, 0, 0);
}

// The click sounds the buttons asked for (no sound is loaded: each leaves
// a warning).
size_t clickSounds()
{
   const auto& warnings = SoundManager::getInstance()->getWarnings();
   return size_t(std::count(warnings.begin(), warnings.end(),
                            "WARNING: Could not find profile \"button_click\""));
}

class LobbyFrameTest : public LobbyTest
{
protected:
   GuiLobbyButton* tabButton(GuiFrameLobby* lobby, size_t tab)
   {
      return lobby->getTabs()[tab].button;
   }
};

TEST_F(LobbyFrameTest, PanesTakeTheirPlacesForTheScreen)
{
   struct Case
   {
      Point2I screen;
      RectI chat, online, entry;
   };
   const Case cases[] = {
       {{800, 600}, {430, 400, 370, 200}, {230, 400, 200, 200}, {439, 574, 353, 18}},
       {{1024, 768}, {430, 512, 594, 256}, {230, 512, 200, 256}, {439, 742, 577, 18}},
       {{1280, 720}, {686, 520, 594, 200}, {486, 520, 200, 200}, {695, 694, 577, 18}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
      window->resize(c.screen);
      GuiFrameLobby* lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      const S32 w = c.screen.x, h = c.screen.y;
      EXPECT_EQ(c.chat, rectOf(lobby->getLobbyChat()));
      EXPECT_EQ(c.online, rectOf(lobby->getOnlineWindow()));
      EXPECT_EQ(c.entry, rectOf(lobby->getChatEntry()));
      EXPECT_EQ(RectI(0, 60, 230, h - 60), rectOf(lobby->getPatriaInfo()));
      EXPECT_EQ(RectI(w / 2 - 200, h / 2 - 200, 400, 400), rectOf(lobby->getLobbyHelp()));

      GuiTopPanel* panel = lobby->getTopPanel();
      EXPECT_EQ(RectI(0, 0, w, 63), rectOf(panel));
      EXPECT_EQ(Point2I(w - 170, 9), at(panel->getAfkButton()));
      EXPECT_EQ(Point2I(w - 43, 9), at(panel->getLogoffButton()));
      EXPECT_EQ(Point2I(w - 83, 9), at(panel->getOptionsButton()));
      EXPECT_EQ(Point2I(w - 210, 9), at(panel->getHelpButton()));
      EXPECT_EQ(RectI(175, 12, 46, 46), rectOf(panel->getBrowserButton()));
      const S32 tabX[] = {10, 65, 120, 230};
      for (size_t tab = 0; tab < 4; ++tab)
      {
         EXPECT_EQ(RectI(tabX[tab], 12, 46, 46), rectOf(tabButton(lobby, tab)));
         EXPECT_EQ(panel, tabButton(lobby, tab)->getParent());
         EXPECT_EQ(RectI(0, 0, w, h), rectOf(lobby->getTabs()[tab].pane));
      }
      EXPECT_EQ(RectI(0, 0, w, h), rectOf(GuiIslandCtrl::findInstance()));
      EXPECT_EQ(RectI(0, 0, w, h), rectOf(GuiPveIslandCtrl::findInstance()));
      EXPECT_EQ(RectI(0, 0, w, h), rectOf(lobby->getManagementFrame()));
      closeLobby();
      EXPECT_EQ(nullptr, findLobby());
      EXPECT_EQ(nullptr, GuiIslandCtrl::findInstance()); // gone with its pane
   }
}

// The home island first; the army and medals tabs free the mouse and hide
// the side panes.
TEST_F(LobbyFrameTest, TabsSwitchPanesMapsSidePanesAndTheMouseLock)
{
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   finishFade(); // the fade over the lobby takes the clicks while it lasts
   struct Step
   {
      S32 click; // the tab clicked (-1: none, the state after building)
      bool locked, sidePanes, worldShown, islandShown;
   };
   const Step steps[] = {
       {-1, true, true, false, true}, {2, false, false, false, true}, {1, true, true, true, false},
       {3, false, false, false, false}, {0, true, true, false, true},
   };
   for (const Step& step : steps)
   {
      SCOPED_TRACE("tab " + std::to_string(step.click));
      if (step.click >= 0)
         canvasClick(tabButton(lobby, size_t(step.click)));
      const S32 shown = step.click >= 0 ? step.click : 0;
      EXPECT_EQ(shown, lobby->getShownTab());
      for (size_t tab = 0; tab < 4; ++tab)
      {
         EXPECT_EQ(S32(tab) == shown, lobby->getTabs()[tab].pane->isVisible());
         EXPECT_EQ(S32(tab) == shown, tabButton(lobby, tab)->isPressed());
      }
      EXPECT_EQ(step.locked, Platform::isMouseLocked());
      GuiControl* sidePanes[] = {lobby->getLobbyChat(), lobby->getChatEntry(),
                                 lobby->getOnlineWindow(), lobby->getPatriaInfo()};
      for (GuiControl* pane : sidePanes)
         EXPECT_EQ(step.sidePanes, pane->isVisible());
      if (step.click == 3)
         continue; // the medals leave the maps as they were, in their hidden panes
      EXPECT_EQ(step.worldShown, GuiIslandCtrl::findInstance()->isVisible());
      EXPECT_EQ(step.islandShown, GuiPveIslandCtrl::findInstance()->isVisible());
   }
   EXPECT_FALSE(lobby->getPatriaInfo()->isWorldMode());
   EXPECT_TRUE(lobby->getChatEntry()->holdsFirstResponder());

   // The shown tab's button neither clicks nor selects: the chat hidden by
   // hand stays hidden. Another tab's button clicks once.
   lobby->getLobbyChat()->setVisible(false);
   const size_t sounds = clickSounds();
   canvasClick(tabButton(lobby, 0));
   EXPECT_EQ(sounds, clickSounds());
   EXPECT_FALSE(lobby->getLobbyChat()->isVisible());
   canvasClick(tabButton(lobby, 3));
   EXPECT_EQ(sounds + 1, clickSounds());
   EXPECT_EQ(3, lobby->getShownTab());
   // An inactive tab's button does nothing either.
   lobby->setTabActive(1, false);
   canvasClick(tabButton(lobby, 1));
   EXPECT_EQ(sounds + 1, clickSounds());
   EXPECT_EQ(3, lobby->getShownTab());
}

// Bits 0 world, 1 web page, 2 army, 3 medals; the home island never locks.
// The controller applies them to a lobby that exists, the lobby to itself
// when it is built, and a tab switched off stays off through sleep and wake.
// A script may put a map in a pane that lays its text out again when a
// child shows or hides (a city pane): showing the map on a tab switch then
// runs scripts that may delete the map or the whole lobby. The switch stops
// where it went, touching neither again.
TEST_F(LobbyFrameTest, TabSwitchStopsWhereAMapsScriptsDeletedTheMapOrTheLobby)
{
   Con::evaluate("function GuiMLTextCtrl::onResize(%this) {"
                 "  if ($doomed !$= \"\" && isObject($doomed)) $doomed.delete(); }");
   for (const bool wholeLobby : {false, true})
   {
      SCOPED_TRACE(wholeLobby ? "the lobby" : "the map");
      SimObjectPtr<GuiFrameLobby> lobby = openLobby();
      ASSERT_TRUE(lobby);
      finishFade();
      SimObjectPtr<GuiControl> map = GuiIslandCtrl::findInstance();
      ASSERT_TRUE(map);
      GuiControl* pane = map->getParent();
      ASSERT_NE(nullptr, pane);
      auto* city = new GuiCityInfo;
      city->setExtent(Point2I(300, 400));
      ASSERT_TRUE(city->registerObject());
      pane->addObject(city);
      city->addObject(map);
      Con::setIntVariable("$doomed", S32(wholeLobby ? lobby->getId() : map->getId()));
      canvasClick(lobby->getTabs()[GuiFrameLobby::WorldTab].button);
      Con::setVariable("$doomed", "");
      EXPECT_FALSE(map);
      EXPECT_EQ(wholeLobby, !lobby);
      if (lobby)
      {
         EXPECT_EQ(GuiFrameLobby::WorldTab, lobby->getShownTab());
         closeLobby();
      }
   }
}

TEST_F(LobbyFrameTest, FeatureLocksSwitchOffTabsAndTheWebPage)
{
   logIn();
   ASSERT_NE(nullptr, openLobby());
   auto expectLocks = [this](U32 locks)
   {
      GuiFrameLobby* lobby = findLobby();
      ASSERT_NE(nullptr, lobby);
      EXPECT_TRUE(tabButton(lobby, 0)->isActive());
      EXPECT_EQ((locks & 1) == 0, tabButton(lobby, 1)->isActive());
      EXPECT_EQ((locks & 2) == 0, lobby->getTopPanel()->getBrowserButton()->isActive());
      EXPECT_EQ((locks & 4) == 0, tabButton(lobby, 2)->isActive());
      EXPECT_EQ((locks & 8) == 0, tabButton(lobby, 3)->isActive());
   };
   S32 rating = 100;
   for (U32 locks : {0u, 1u, 2u, 4u, 5u, 8u, 15u})
   {
      SCOPED_TRACE("locks " + std::to_string(locks));
      sendPatriaData("flags=" + std::to_string(locks), ++rating);
      EXPECT_EQ(locks, coupling()->getLobbyFlags());
      expectLocks(locks);

      auto* elsewhere = new GuiControl;
      ASSERT_TRUE(elsewhere->registerObject());
      Canvas->setContent(elsewhere);
      Canvas->setContent(findLobby());
      elsewhere->deleteObject();
      expectLocks(locks);

      closeLobby();
      ASSERT_NE(nullptr, openLobby());
      expectLocks(locks);
   }
}

// Tutorial 1 and 2 show two pages in turn; 3 shows nothing. One that comes
// while no lobby is there waits for the lobby's wake.
TEST_F(LobbyFrameTest, TutorialsShowTheirPagesInTurn)
{
   logIn();
   ASSERT_NE(nullptr, openLobby());
   S32 rating = 200;
   for (S32 tutorial : {1, 2, 3})
   {
      SCOPED_TRACE("tutorial " + std::to_string(tutorial));
      sendPatriaData("tutorial=" + std::to_string(tutorial), ++rating);
      EXPECT_EQ(0, coupling()->getTutorialStep());
      if (tutorial == 3)
      {
         EXPECT_EQ(nullptr, shownBox());
         continue;
      }
      const std::string pages = "lobby_tutorial_" + std::to_string(tutorial) + "_p";
      ASSERT_NE(nullptr, shownBox());
      EXPECT_EQ(phrase("lobby_tutorial_caption"), titleOf(shownBox()));
      EXPECT_EQ(phrase((pages + "1").c_str()), messageOf(shownBox()));
      EXPECT_EQ("Continue", okCaptionOf(shownBox()));
      EXPECT_EQ(findLobby(), shownBox()->getParent());
      shownBox()->answerYes();
      ASSERT_NE(nullptr, shownBox());
      EXPECT_EQ(phrase((pages + "2").c_str()), messageOf(shownBox()));
      EXPECT_EQ("Close", okCaptionOf(shownBox()));
      shownBox()->answerYes();
      EXPECT_EQ(nullptr, shownBox());
   }

   closeLobby();
   sendPatriaData("tutorial=2", ++rating);
   EXPECT_EQ(2, coupling()->getTutorialStep());
   ASSERT_NE(nullptr, openLobby());
   EXPECT_EQ(0, coupling()->getTutorialStep());
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("lobby_tutorial_2_p1"), messageOf(shownBox()));

   // A box of a tutorial the lobby dropped shows nothing more when closed.
   findLobby()->showTutorial(7);
   EXPECT_EQ(nullptr, findLobby()->getTutorial());
   GuiMessageBox* orphan = shownBox();
   orphan->answerYes();
   EXPECT_EQ(nullptr, shownBox());
}

// Rating and bonus end at x 381 whatever their length; the bonus always
// reads "N/25", in its tooltip too.
TEST_F(LobbyFrameTest, TopPanelRightAlignsTheFigures)
{
   logIn();
   sendPatriaData("bonus=3", 7);
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   GuiTopPanel* panel = lobby->getTopPanel();
   EXPECT_STREQ("7", panel->getRatingText()->getText());
   EXPECT_STREQ("3/25", panel->getBonusText()->getText());
   const S32 shortX = panel->getRatingText()->getPosition().x;
   EXPECT_LT(shortX, GuiTopPanel::FiguresRight);
   EXPECT_EQ(4, panel->getRatingText()->getPosition().y);
   EXPECT_EQ(20, panel->getBonusText()->getPosition().y);
   EXPECT_EQ("Bonus battles: 3/25", panel->getBonusTooltip()->getTooltip()->getText());
   EXPECT_EQ("Your player-versus-player rating: 7",
             panel->getRatingTooltip()->getTooltip()->getText());

   sendPatriaData("bonus=12", 1234567);
   EXPECT_STREQ("1234567", panel->getRatingText()->getText());
   EXPECT_LT(panel->getRatingText()->getPosition().x, shortX);
   EXPECT_STREQ("12/25", panel->getBonusText()->getText());
   EXPECT_EQ("Bonus battles: 12/25", panel->getBonusTooltip()->getTooltip()->getText());
   EXPECT_GT(panel->getBonusText()->getPosition().x, 300);
}

// No sends nothing; yes sends one request, as the fixture lays it out.
TEST_F(LobbyFrameTest, WebPageAsksFirstAndSendsOneRequest)
{
   logIn();
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   GuiLobbyOpenBrowserButton* browser = lobby->getTopPanel()->getBrowserButton();
   EXPECT_EQ(browser, Sim::findObject("GUI_L_OpenBrowserButton"));
   click(browser);
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ("Web page", titleOf(shownBox()));
   EXPECT_EQ(phrase("lobby_openbrowser_text"), messageOf(shownBox()));
   EXPECT_EQ("Open", okCaptionOf(shownBox()));
   EXPECT_EQ("Cancel", std::string(shownBox()->getNoButton()->getText()));
   shownBox()->answerNo();
   EXPECT_EQ(nullptr, shownBox());
   EXPECT_EQ(std::vector<std::string>{}, framesSentSoFar("38"));

   click(browser);
   ASSERT_NE(nullptr, shownBox());
   shownBox()->answerYes();
   EXPECT_EQ(fixtureFrame("lobby", "single_sign_on_request.bin"),
             server->waitFor("FRAME 38 ", pump));
   EXPECT_EQ(std::vector<std::string>{}, framesSentSoFar("38"));

   // The server's answer goes to the desktop's opener only when it is a web
   // address; the button opens nothing itself.
   server->command("frame 38 01" + std::string("0013") + hexOf("https://example.org"));
   ASSERT_TRUE(pumpUntil([] { return log().find("url(") != std::string::npos; }));
   EXPECT_EQ("url(https://example.org) ", log());
   Con::setVariable("$log", "");
   // The answer after it is opened: that one came first and opened nothing.
   server->command("frame 38 01" + std::string("000b") + hexOf("calc.exe -x"));
   server->command("frame 38 01" + std::string("0013") + hexOf("https://example.net"));
   ASSERT_TRUE(pumpUntil([] { return log().find("url(") != std::string::npos; }));
   EXPECT_EQ("url(https://example.net) ", log());

   // Pressed or inactive, the button ignores the mouse.
   browser->setActive(false);
   click(browser);
   EXPECT_EQ(nullptr, shownBox());
   browser->setActive(true);
   browser->setPressed(true);
   click(browser);
   EXPECT_EQ(nullptr, shownBox());
}

// The scripts first (the lobby is gone when the chat logs out), then the
// chat's and the game server's log-outs, then the title screen.
TEST_F(LobbyFrameTest, LogOffRunsTheScriptsBeforeTheLogOuts)
{
   logIn();
   Chat::ChatConnection::getInstance();
   Con::evaluate("function endGameDisconnect2() { echo(\"step endGame \" @ isObject(GUI_Lobby)); }"
                 "function ChatConnection::onLogout(%this) { echo(\"step chat \" @ "
                 "isObject(GUI_Lobby)); }"
                 "function loadLoginGui() { echo(\"step title\"); }");
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   ConsoleCapture console;
   click(lobby->getTopPanel()->getLogoffButton());
   EXPECT_EQ(nullptr, findLobby());
   std::vector<std::string> steps;
   for (const auto& [level, line] : console.all())
      if (line.rfind("step ", 0) == 0 || line == "Logging out.")
         steps.push_back(line);
   const std::vector<std::string> expected = {"step endGame 0", "step chat 0", "Logging out.",
                                              "step title"};
   EXPECT_EQ(expected, steps);
   EXPECT_NE("", server->waitFor("FRAME 3 ", pump));
   EXPECT_EQ(ServerCoupling::Idle, coupling()->getState());
   EXPECT_FALSE(coupling()->isConnected());
}

// A log-off from either island tab, which hold the pointer, leaves the
// title screen (the one the game built before the login, woken again by the
// shipped scripts) with the pointer free.
TEST_F(LobbyFrameTest, LogOffFromAnIslandTabFreesThePointerOnTheTitleScreen)
{
   if (SimObject* fake = Sim::findObject("GUI_Mainmenu"))
      fake->deleteObject();
   Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/mainMenu/frontEnd.cs").c_str());
   Con::evaluate("GUI_Build_Mainmenu();");
   SimObjectPtr<GuiFrameMainmenu> title = dynamic_cast<GuiFrameMainmenu*>(Sim::findObject("GUI_Mainmenu"));
   ASSERT_TRUE(title);
   for (size_t tab : {size_t(GuiFrameLobby::PatriaTab), size_t(GuiFrameLobby::WorldTab)})
   {
      SCOPED_TRACE("tab " + std::to_string(tab));
      GuiFrameLobby* lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      finishFade();
      canvasClick(tabButton(lobby, tab));
      ASSERT_EQ(S32(tab), lobby->getShownTab());
      ASSERT_TRUE(Platform::isMouseLocked());
      click(lobby->getTopPanel()->getLogoffButton());
      EXPECT_EQ(nullptr, findLobby());
      ASSERT_TRUE(title);
      EXPECT_EQ(title.getObject(), Canvas->getContent()) << "the title screen was built anew";
      EXPECT_FALSE(Platform::isMouseLocked());
   }
   Con::evaluate("function GUI_Build_Mainmenu() {} function loadLoginGui() {}");
}

// The button starts a private message to the list's selected user, and its
// tooltip names that user, as plain text.
TEST_F(LobbyFrameTest, PrivateMessageButtonAddressesTheSelectedUser)
{
   auto lineOf = [](GuiLobbyChatEntry* entry)
   {
      char line[GuiTextEditCtrl::LineSize];
      entry->getText(line);
      return std::string(line);
   };
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   auto* list = new GuiUserList;
   ASSERT_TRUE(list->registerObject("GUI_L_FriendsList"));
   auto* button = new GuiPMButton(list);
   button->setExtent(Point2I(20, 20));
   ASSERT_TRUE(button->registerObject());
   lobby->addObject(button);
   EXPECT_FALSE(button->isActive()); // every wake leaves it inactive

   GuiUserList* found = nullptr;
   EXPECT_TRUE(findUserList("GUI_L_FriendsList", found));
   EXPECT_EQ(list, found);
   EXPECT_FALSE(findUserList("GUI_L_ChatEntry", found)); // of another class
   EXPECT_EQ(nullptr, found);
   // The profile pages' challenge button.
   GuiRequestUnrankedButton* unranked = nullptr;
   EXPECT_TRUE(findUnrankedAttackButton(unranked));
   EXPECT_TRUE(unranked == lobby->getPatriaInfo()->getPlayerInfo()->getUnrankedButton() ||
               unranked == lobby->getPatriaInfo()->getSelfInfo()->getUnrankedButton());

   auto user = std::make_shared<Chat::User>();
   user->id = 9;
   user->name = "<bitmap:x>Mira";
   list->addUser(user);
   list->selectUser(user->id);
   GuiEventInfo event;
   button->onMouseEnter(event);
   EXPECT_EQ("Send a private message to selected player", button->getTooltip()->getText());
   EXPECT_FALSE(button->isMouseOver());
   click(button);
   EXPECT_EQ("", lineOf(lobby->getChatEntry()));

   button->setActive(true);
   button->onMouseLeave(event);
   button->onMouseEnter(event);
   EXPECT_EQ("Send a private message to \u2039bitmap:x>Mira", button->getTooltip()->getText());
   EXPECT_TRUE(button->isMouseOver());
   click(button);
   EXPECT_EQ("/tell <bitmap:x>Mira ", lineOf(lobby->getChatEntry()));

   list->selectUser(0); // nobody
   lobby->getChatEntry()->setText("");
   click(button);
   EXPECT_EQ("", lineOf(lobby->getChatEntry()));
   list->deleteObject();
}

// Topic 2 twice: hidden again, the army tab selected; the lobby's help
// button shows the state; a topic past 4 selects nothing; the close button
// and the help button toggle on the topic of the tab shown.
TEST_F(LobbyFrameTest, HelpTogglesOnTopics)
{
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   GuiLobbyHelp* help = lobby->getLobbyHelp();
   GuiCallbackLightweightButton* helpButton = lobby->getTopPanel()->getHelpButton();
   EXPECT_FALSE(help->isVisible());
   struct Step
   {
      S32 topic;
      bool shown;
      const char* selected;
   };
   const Step steps[] = {{2, true, "lobby_help_armytab"}, {2, false, "lobby_help_armytab"},
                         {4, true, "lobby_help_pvptab"},  {5, false, "lobby_help_pvptab"},
                         {0, true, "lobby_help_patriatab"}, {9, false, "lobby_help_patriatab"}};
   for (const Step& step : steps)
   {
      SCOPED_TRACE("topic " + std::to_string(step.topic));
      help->toggle(step.topic);
      EXPECT_EQ(step.shown, help->isVisible());
      EXPECT_EQ(step.shown, helpButton->isPressed());
      EXPECT_EQ(phrase(step.selected), help->getSelectedTopicTitle());
   }

   // The help button on the world tab; the close button closes.
   click(tabButton(lobby, 1));
   click(helpButton);
   EXPECT_TRUE(help->isVisible());
   EXPECT_TRUE(helpButton->isPressed());
   EXPECT_EQ("World map", help->getSelectedTopicTitle());
   click(help->getCloseButton());
   EXPECT_FALSE(help->isVisible());
   EXPECT_FALSE(helpButton->isPressed());

   // Six topics; the pages' texts with their inline pictures.
   EXPECT_EQ(6u, help->getTabBook()->getTabs().size());
   EXPECT_EQ("Messages", help->getTabBook()->getTabs()[3].name);
   GuiBitmapTabbook* pve = help->getPage(GuiLobbyHelp::PveTopic);
   ASSERT_EQ(1u, pve->getTabs().size());
   EXPECT_EQ(Point2I(14, 0), pve->getPosition());
   EXPECT_EQ(Point2I(372, 332), pve->getExtent());
   auto* content = dynamic_cast<GuiLobbyHelpContent*>(pve->getTabs()[0].page->first());
   ASSERT_NE(nullptr, content);
   const std::string text = content->getHelpText()->getText();
   EXPECT_EQ(0u, text.rfind("<just:center>In a mission:", 0));
   EXPECT_NE(std::string::npos,
             text.find("<bitmap:vexa/client/gui/images/tutorial/tutorial_rotate> turn"));
   EXPECT_EQ(2u, help->getPage(GuiLobbyHelp::ArmyTopic)->getTabs().size());
   auto* misc = dynamic_cast<GuiLobbyHelpContent*>(
       help->getPage(GuiLobbyHelp::MessagesTopic)->getTabs()[1].page->first());
   ASSERT_NE(nullptr, misc);
   EXPECT_NE(std::string::npos, std::string(misc->getHelpText()->getText())
                                    .find("<bitmap:vexa/client/gui/lobby/images/logoff_button_n>"));
}

// The pages' pictures float in their texts: with the shipped phrases in
// either language, the pictures of a list stand one below the other at its
// left edge, every one clear of the one before, the 40-pixel lobby buttons
// as well as the 32-pixel signs, and a page's lead picture stands above its
// text.
TEST_F(LobbyFrameTest, HelpPagesStackTheirPicturesInAColumn)
{
   auto picture = [](const std::string& path, U32 size)
   {
      ScreenDataRoot::put(path, "");
      FileStream out;
      ASSERT_TRUE(out.open(path.c_str(), Stream::Write));
      ASSERT_TRUE(GBitmap(size, size, false, GFXFormatR8G8B8).writePNG(out));
   };
   const std::string tutorial = "vexa/client/gui/images/tutorial/tutorial_";
   for (const char* name : {"rotate", "move", "ability", "options", "retreat", "objectives",
                            "minimap", "patria_button"})
      picture(tutorial + name + ".png", 32);
   for (const char* name : {"afk", "options", "logoff"})
      picture(std::string("vexa/client/gui/lobby/images/") + name + "_button_n.png", 40);
   ScreenDataRoot::rescan();
   // The pages' look as shipped: the lines' height decides where the text
   // passes a picture.
   const std::string profiles = readText(ScreenDataRoot::Shipped + "client/gui/profiles.cs");
   const size_t look = profiles.find("new GuiControlProfile(gui_profile_small_ml_text)");
   ASSERT_NE(std::string::npos, look);
   Con::evaluate(profiles.substr(look, profiles.find("};", look) + 2 - look).c_str());
   ASSERT_NE(nullptr, Sim::findObject("gui_profile_small_ml_text"));

   struct Case
   {
      GuiLobbyHelp::Topic topic;
      size_t subTab;
      size_t pictures;
      bool list;
   };
   const Case cases[] = {{GuiLobbyHelp::PveTopic, 0, 7, true},
                         {GuiLobbyHelp::ArmyTopic, 1, 3, true},
                         {GuiLobbyHelp::PatriaTopic, 0, 1, false}};
   for (const char* language : {"en", "de"})
   {
      SCOPED_TRACE(language);
      ScreenDataRoot::useLanguage(language);
      GuiFrameLobby* lobby = openLobby();
      ASSERT_NE(nullptr, lobby);
      for (const Case& c : cases)
      {
         SCOPED_TRACE(std::to_string(c.topic));
         auto* content = dynamic_cast<GuiLobbyHelpContent*>(
             lobby->getLobbyHelp()->getPage(c.topic)->getTabs()[c.subTab].page->first());
         ASSERT_NE(nullptr, content);
         GuiMLTextCtrl* text = content->getHelpText();
         text->reflow();
         std::vector<const GuiMLTextCtrl::MLBitmapRef*> placed;
         for (auto* at = text->getPlacedBitmaps(); at; at = at->nextPlacement)
            placed.insert(placed.begin(), at); // the list runs from the last placed
         ASSERT_EQ(c.pictures, placed.size());
         for (size_t i = 1; i < placed.size(); ++i)
         {
            EXPECT_EQ(placed[0]->x, placed[i]->x) << "picture " << i;
            EXPECT_GE(placed[i]->y, placed[i - 1]->y + placed[i - 1]->height) << "picture " << i;
         }
         const GuiMLTextCtrl::MLBitmapRef* first = placed.front();
         for (auto* line = text->getLines(); line; line = line->next)
            for (auto* run = line->run; run; run = run->next)
            {
               const bool beside = c.list && run->x >= first->x + first->width;
               const bool level =
                   line->y < first->y + first->height && line->y + line->height > first->y;
               if (level && !beside)
                  ADD_FAILURE() << "a text run at " << run->x << ", " << line->y
                                << " meets the first picture";
            }
      }
      closeLobby();
   }
   ScreenDataRoot::useLanguage("en");
   Sim::findObject("gui_profile_small_ml_text")->deleteObject();
}

// cancelMatch shows the reason in the lobby; clearLobbyModels empties both
// island maps' scenes; the controller's notices land in the lobby too.
TEST_F(LobbyFrameTest, ScriptMethodsAndNoticesShowInTheLobby)
{
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   Con::evaluate("GUI_Lobby.cancelMatch(\"The other player left.\");");
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("match_cancelled"), titleOf(shownBox()));
   EXPECT_EQ("The other player left.", messageOf(shownBox()));
   EXPECT_EQ(lobby, shownBox()->getParent());
   shownBox()->answerYes();

   // Showing and hiding the home island's map clears its scene too.
   const U32 pveClears = GuiPveIslandCtrl::findInstance()->getSceneClears();
   Con::evaluate("clearLobbyModels();");
   EXPECT_EQ(1u, GuiIslandCtrl::findInstance()->getSceneClears());
   EXPECT_EQ(pveClears + 1, GuiPveIslandCtrl::findInstance()->getSceneClears());

   GameServer::MessageBoxFrame* frame = GameServer::findLobbyFrame();
   ASSERT_EQ(static_cast<GameServer::MessageBoxFrame*>(lobby), frame);
   frame->showMessageBox("Claimed", "Your convergence took the valley.", "", "");
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ("Claimed", titleOf(shownBox()));
   EXPECT_EQ(nullptr, shownBox()->getNoButton());
}

// Waking fades from the screen before and starts the lobby music when the
// preferences ask for it.
TEST_F(LobbyFrameTest, WakingFadesAndStartsTheMusic)
{
   ScreenDataRoot::put("vexa/data/soundfiles.xml",
       "<files><data path=\"sfx\"/>"
       "<descriptionfiles><file path=\"descriptions.xml\"/></descriptionfiles>"
       "<definitionfiles><file path=\"music.xml\"/></definitionfiles></files>");
   ScreenDataRoot::put("sfx/descriptions.xml", "<descriptions><description name=\"music\">"
                               "<audiotype value=\"music\"/></description></descriptions>");
   ScreenDataRoot::put("sfx/music.xml", "<definitions><profile name=\"lobby_music\" file=\"lobby.ogg\" "
                        "description=\"music\"/></definitions>");
   const char* paths[] = {"vexa", "sfx"};
   ResourceManager->setModPaths(2, paths);
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   ASSERT_TRUE(sounds->load("vexa/data/soundfiles.xml"));
   auto lobbyMusic = [&sounds]
   {
      return std::count_if(sounds->getTracks().begin(), sounds->getTracks().end(),
                           [](const SoundTrack& track)
                           { return track.name == "lobby_music" && track.fadingIn; });
   };

   ASSERT_NE(nullptr, openLobby());
   EXPECT_EQ(0, lobbyMusic());
   FadeManager* fade = shownFade();
   ASSERT_NE(nullptr, fade);
   EXPECT_EQ(32, fade->mFadeStart);
   EXPECT_EQ(48, fade->mFadeEnd);
   EXPECT_EQ(0, fade->mTickCount);
   // The cursor starts in the middle of the screen.
   EXPECT_EQ(Point2F(400, 300), Canvas->getCursorPos());
   closeLobby();

   Con::setVariable("$pref::Audio::EnableLobbyMusic", "1");
   ASSERT_NE(nullptr, openLobby());
   EXPECT_EQ(1, lobbyMusic());
   sounds->stopAll();
   sounds->clear();
}
} // namespace
