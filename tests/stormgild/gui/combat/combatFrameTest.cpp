// The battle screen's root frame "GUI_Combat" as the battle scripts make it:
// every panel built and laid out for the screen, the chat's width and the
// main panel's side tiles by resolution, the victory bar's colours and its
// absence in a mission, the help pages, the retreat question and the
// surrender it sends, the main panel's modes and minimaps, and the menu
// buttons' actions.
#include "heroPanelSupport.h"

#include "../../../core/consoleCapture.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gui/combat/guiFrameCombat.h"

#include <fstream>
#include <iterator>

using namespace Thaumarchs;
using namespace heroPanelTest;

namespace
{
// The three colours differ from each other and from the bar's own pure red and blue, so neither a
// swapped side nor a colour left at its default can pass for a player's.
const ColorF kRed(0.8f, 0.1f, 0.1f, 1.0f);
const ColorF kBlue(0.1f, 0.2f, 0.9f, 1.0f);
const ColorF kGreen(0.1f, 0.7f, 0.2f, 1.0f);

// Builds on HeroPanelTest, whose match, coupling, window and click helpers the tests share.
// Players, settings or a mission are put in place first and makeFrame comes after, because the
// frame picks up what it finds when it is made.
class CombatFrameTest : public HeroPanelTest
{
protected:
   void SetUp() override
   {
      // The base set-up has to run first: it provides the window that the next line resizes.
      HeroPanelTest::SetUp();
      window->resize(Point2I(1024, 768));
      // A profile is made here just when no object of that name exists yet, so one that is already
      // there keeps its fields.
      for (const char* profile : {"gui_profile_default", "gui_profile_hud_layer", "gui_profile_transparent_background",
                                  "gui_profile_scroll_slim", "xGuiSolidProfile"})
         if (!Sim::findObject(profile))
            Con::evaluatef("new GuiControlProfile(%s);", profile);
      // Script functions standing in for the real screens count their calls. The counters are
      // console globals, so they are zeroed for each test and a count cannot carry over from an
      // earlier one.
      Con::evaluate("$assemblyDestroyed = 0; $optionsOpened = 0;"
                    "function GUI_Destroy_Assembly() { $assemblyDestroyed++; }"
                    "function GUI_Options_Dialog() { $optionsOpened++; }");
   }

   // The local player (1) and the opponent (2) with their team colours.
   void addPlayers()
   {
      givePatria(match->addPlayer(1), kRed);
      givePatria(match->addPlayer(2), kBlue);
   }
   // Returns void because ASSERT_TRUE needs it. A failed registration leaves this helper alone,
   // not the calling test, and the player is then left without the patria.
   static void givePatria(GameServer::MatchPlayer& player, const ColorF& colour)
   {
      auto* patria = new GameServer::Patria;
      patria->mTeamColour = colour;
      ASSERT_TRUE(patria->registerObject());
      player.mPatria = patria;
   }
   // A single-player mission replaces the test's match.
   void startMission()
   {
      // Call this before makeFrame, since a frame made for a mission gets no victory bar. The
      // fixture's match pointer moves along with the coupling's, so later uses of either reach the
      // same object.
      auto* mission = new GameServer::SinglePlayerMission;
      ASSERT_TRUE(mission->registerObject());
      coupling->setMatch(mission);
      match = mission;
   }
   GuiFrameCombat* makeFrame()
   {
      // The object name matters: scripts address the frame as GUI_Combat, and the main panel makes
      // no side tiles when no frame carries that name.
      return show(new GuiFrameCombat, Point2I(1024, 768), GuiFrameCombat::ObjectName);
   }
   // A missing object, or one that is no control, gives (-9999, -9999). That lies far outside
   // every expected place, so the comparison fails under the panel's name instead of the test
   // crashing on a null pointer.
   static Point2I at(const char* name)
   {
      auto* control = dynamic_cast<GuiControl*>(Sim::findObject(name));
      return control ? control->getPosition() : Point2I(-9999, -9999);
   }
   static Point2I extentOf(const char* name)
   {
      auto* control = dynamic_cast<GuiControl*>(Sim::findObject(name));
      return control ? control->getExtent() : Point2I(-9999, -9999);
   }
};

TEST_F(CombatFrameTest, TheDisplayIsBuiltInOrderAndLaidOutForTheScreen)
{
   addPlayers();
   GuiFrameCombat* frame = makeFrame();
   // Children in the order they were made; later ones draw above.
   std::vector<std::string> order;
   // Children without a name are skipped. The side tiles are children of the frame too but do not
   // appear in the list, and neither does the chat entry, which has no parent here.
   for (U32 i = 0; i < frame->size(); ++i)
      if (const char* name = frame->getChild(i)->getName())
         order.push_back(name);
   EXPECT_EQ(order, (std::vector<std::string>{"GUI_C_CombatChat", "GUI_C_MainPanel", "GUI_C_SquadField",
                                              "GUI_C_BuildingField", "GUI_C_TrainingOverview",
                                              "GUI_C_BuildingField_overlay", "GUI_C_VictoryBar",
                                              "GUI_C_EventQueue", "GUI_C_THPanel", "GUI_C_Objectives",
                                              "GUI_C_HelpWindow", "GUI_C_SpeechBubbleFrame"}));
   EXPECT_EQ(frame->getExtent(), Point2I(1024, 768));
   // Most places follow from the 1024 x 768 screen. The main panel is centred at the bottom: (1024
   // - 800) / 2 = 112 and 768 - 146 = 622. The chat ends at the right edge, 1024 - 372 = 652, and
   // rests on the panel, 622 - 200 = 422. The victory bar is centred at (1024 - 294) / 2 = 365,
   // and the bubbles' frame stops at the panel's top, 622.
   const struct
   {
      const char* name;
      Point2I position;
      Point2I extent;
   } places[] = {
       {"GUI_C_MainPanel", {112, 622}, {800, 146}},
       {"GUI_C_SquadField", {231, 186}, {438, 500}},
       {"GUI_C_BuildingField", {250, 627}, {198, 56}},
       {"GUI_C_BuildingField_overlay", {396, 631}, {40, 46}},
       {"GUI_C_EventQueue", {36, 366}, {512, 240}},
       {"GUI_C_CombatChat", {652, 422}, {372, 200}},
       {"GUI_C_ChatEntry", {661, 596}, {355, 18}},
       {"GUI_C_THPanel", {0, 0}, {500, 415}},
       {"GUI_C_VictoryBar", {365, 0}, {294, 44}},
       {"GUI_C_HelpWindow", {312, 184}, {400, 400}},
       {"GUI_C_Objectives", {50, 100}, {232, 200}},
       {"GUI_C_SpeechBubbleFrame", {0, 0}, {1024, 622}},
   };
   for (const auto& place : places)
   {
      SCOPED_TRACE(place.name);
      EXPECT_EQ(at(place.name), place.position);
      EXPECT_EQ(extentOf(place.name), place.extent);
   }
   GuiTrainingOverview* training = frame->getTrainingOverview();
   ASSERT_NE(training, nullptr);
   // The panel's own width enters the sum, so the check is for a gap of 96 pixels to the right
   // edge whatever that width is.
   EXPECT_EQ(training->getPosition(), Point2I(1024 - training->getExtent().x - 96, 64));
   // Hidden until asked for.
   for (const char* hidden : {"GUI_C_BuildingField_overlay", "GUI_C_ChatEntry", "GUI_C_Objectives",
                              "GUI_C_HelpWindow"})
      EXPECT_FALSE(dynamic_cast<GuiControl*>(Sim::findObject(hidden))->isVisible()) << hidden;
   // The chat is not connected: its entry is made but not on the screen.
   EXPECT_EQ(frame->getChatEntry()->getParent(), nullptr);
   // Making the frame calls GUI_Destroy_Assembly exactly once, counted by the function from SetUp.
   EXPECT_EQ(Con::getIntVariable("$assemblyDestroyed"), 1);
   FadeManager* fade = shownFade();
   ASSERT_NE(fade, nullptr);
   EXPECT_EQ(fade->mFadeStart, 32);
   EXPECT_EQ(fade->mFadeEnd, 48);
   // The fade is set up with the frame but has not advanced yet.
   EXPECT_EQ(fade->mTickCount, 0);
}

// The large panels over the battle view leave the mouse to it where none of
// their own parts lies: a click there is the battle view's, not swallowed.
TEST_F(CombatFrameTest, TheEmptyPartsOfThePanelsLeaveTheMouseToTheBattleView)
{
   // SetUp gives a profile it has to make no fields, while hit testing depends on a profile's
   // modality. The settings from profiles.cs are therefore brought in before the frame is made.
   const screenTest::ShippedModality shipped({{"profiles.cs", "gui_profile_default"},
                                              {"profiles.cs", "gui_profile_hud_layer"}});
   addPlayers();
   // Set before the frame is made, so that the hero panel is on the screen. Without it the first
   // point, (460, 380), would lie over the squad field but not over the hero panel as well.
   match->mShowHeroPanel = true;
   GuiFrameCombat* frame = makeFrame();
   ASSERT_NE(frame->getThaumarchPanel()->getParent(), nullptr);
   // Inside the hero panel and the squad field, the squad field and the
   // event queue, and the bubbles' frame alone.
   for (const Point2I point : {Point2I(460, 380), Point2I(300, 500), Point2I(800, 300)})
   {
      // Getting the frame itself back means that no child claimed the point; otherwise the message
      // names the control that did.
      GuiControl* hit = frame->findHitControl(point);
      EXPECT_EQ(hit, frame) << point.x << " " << point.y << ": " << hit->getClassName() << " "
                            << (hit->getName() ? hit->getName() : "");
   }
}

TEST_F(CombatFrameTest, TheChatWidthFollowsTheScreenWidth)
{
   GuiFrameCombat* frame = makeFrame();
   // The width stops growing at 372: 1024, 1025 and 1280 all give the same chat, and the pair 1024
   // and 1025 shows that no further step begins just above 1024.
   const struct
   {
      S32 screenWidth;
      S32 chatWidth;
   } widths[] = {{640, 180}, {800, 260}, {1024, 372}, {1025, 372}, {1280, 372}};
   for (const auto& row : widths)
   {
      SCOPED_TRACE(row.screenWidth);
      EXPECT_EQ(GuiFrameCombat::chatWidth(row.screenWidth), row.chatWidth);
      // One frame is laid out again for every row, first shrinking from 1024 to 640 and then
      // growing, so no place may depend on the layout before it.
      window->resize(Point2I(row.screenWidth, 600));
      frame->correctToResolution();
      EXPECT_EQ(frame->getCombatChat()->getExtent(), Point2I(row.chatWidth, 200));
      // The chat stays flush right and sits on the 146 pixel high main panel: 600 - 146 - 200 =
      // 254. At a width of 640 its x is 640 - 180 = 460, and its input line is 180 - 17 = 163
      // wide.
      EXPECT_EQ(frame->getCombatChat()->getPosition(), Point2I(row.screenWidth - row.chatWidth, 254));
      EXPECT_EQ(frame->getChatEntry()->getExtent().x, row.chatWidth - 17);
   }
}

TEST_F(CombatFrameTest, TheSideTilesFillTheScreenAndAreMadeAfresh)
{
   GuiFrameCombat* frame = makeFrame();
   GuiCombat* panel = frame->getMainPanel();
   ASSERT_NE(panel, nullptr);
   // At 1024 x 768: one tile a side, the inner pictures.
   const auto& tiles = panel->getExtensions();
   // The panel covers x from 112 to 912. The right tile starts at its edge, 912, and the left one
   // ends at the other, 112 - 300 = -188. The right side comes first in the list.
   ASSERT_EQ(tiles.size(), 2u);
   EXPECT_EQ(tiles[0]->getPosition(), Point2I(912, 622));
   EXPECT_EQ(tiles[1]->getPosition(), Point2I(-188, 622));
   EXPECT_EQ(tiles[0]->getExtent(), Point2I(300, 146));
   EXPECT_STREQ(tiles[0]->getBitmapName(), "vexa/client/gui/combat/images/main_panel_extend_right");
   EXPECT_STREQ(tiles[1]->getBitmapName(), "vexa/client/gui/combat/images/main_panel_extend_left");
   EXPECT_EQ(tiles[0]->getParent(), frame);
   // The space on each side is (width - 800) / 2 and a tile is 300 wide. At 1400 the 300 pixels
   // are filled exactly by one tile, yet a second is made beyond the edge; at 800 there is no
   // space and still one tile a side.
   const struct
   {
      S32 width;
      size_t perSide;
   } counts[] = {{800, 1}, {1024, 1}, {1400, 2}, {2000, 3}};
   for (const auto& row : counts)
   {
      SCOPED_TRACE(row.width);
      // A copy, because the layout replaces the panel's own list. Its pointers turn null when
      // their tiles are deleted, which is what the loop below checks.
      std::vector<SimObjectPtr<GuiBitmapCtrl>> before = panel->getExtensions();
      window->resize(Point2I(row.width, 768));
      frame->correctToResolution();
      EXPECT_EQ(panel->getExtensions().size(), 2 * row.perSide);
      for (const auto& old : before)
         EXPECT_FALSE(old) << "a tile of the earlier layout is left";
   }
   // At 2000: the panel at 600, tiles at 1400, 1700, 2000 and 300, 0, -300.
   std::vector<S32> xs;
   for (const auto& tile : panel->getExtensions())
      xs.push_back(tile->getPosition().x);
   // The list runs outwards from the panel, first the right side (600 + 800 = 1400), then the left
   // (600 - 300 = 300).
   EXPECT_EQ(xs, (std::vector<S32>{1400, 1700, 2000, 300, 0, -300}));
   // Index 2 is the outermost tile on the right; beyond the inner tile the plain picture is used
   // instead of the one ending in _right.
   EXPECT_STREQ(panel->getExtensions()[2]->getBitmapName(), "vexa/client/gui/combat/images/main_panel_extend");
   // Without the root frame no tiles are made, and the old ones still go.
   SimObjectPtr<GuiBitmapCtrl> kept = panel->getExtensions()[0];
   // The frame stays alive and loses just its name, which is enough for the panel not to find it.
   frame->assignName("");
   panel->buildExtensions();
   EXPECT_TRUE(panel->getExtensions().empty());
   EXPECT_FALSE(kept);
   // The name is put back, so the frame ends the test as makeFrame left it.
   frame->assignName(GuiFrameCombat::ObjectName);
}

TEST_F(CombatFrameTest, TheVictoryBarTakesThePlayersColours)
{
   addPlayers();
   givePatria(match->addPlayer(3), kGreen);
   // The test makes these settings and deletes them itself at the end, after the last frame is
   // gone.
   match->mSettings = new GameServer::MatchSettings;
   ASSERT_TRUE(match->mSettings->registerObject());
   match->mSettings->mVictoryPointsToWin = 1202;
   // The left side is the local player's. With player 3 local there are two others, and the right
   // side takes player 2's blue, not player 1's red.
   const struct
   {
      U16 local;
      ColorF own;
      ColorF opponent;
   } rows[] = {{1, kRed, kBlue}, {2, kBlue, kRed}, {3, kGreen, kBlue}};
   for (const auto& row : rows)
   {
      SCOPED_TRACE(row.local);
      match->mLocalPlayerId = row.local;
      // Made after the local player is set, and deleted at the end of the round, so the next round
      // can make another frame under the same names.
      GuiFrameCombat* frame = makeFrame();
      GuiVictoryBar* bar = frame->getVictoryBar();
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->getLeftColor(), row.own);
      EXPECT_EQ(bar->getRightColor(), row.opponent);
      EXPECT_EQ(bar->getPointsToWin(), 1202);
      frame->deleteObject();
   }
   match->mSettings->deleteObject();
}

// Players whose data the match lacks: the sides keep the bar's own red and
// blue rather than both turning one colour.
TEST_F(CombatFrameTest, PlayersWithoutColoursKeepTheBarsSidesApart)
{
   // No givePatria here: the players are in the match but have no patria to take a colour from.
   match->addPlayer(1);
   match->addPlayer(2);
   match->mLocalPlayerId = 1;
   GuiVictoryBar* bar = makeFrame()->getVictoryBar();
   ASSERT_NE(bar, nullptr);
   EXPECT_EQ(bar->getLeftColor(), ColorF(1.0f, 0.0f, 0.0f, 1.0f));
   EXPECT_EQ(bar->getRightColor(), ColorF(0.0f, 0.0f, 1.0f, 1.0f));
}

// The minimap picture the server names is a plain file of the missions'
// folder; a name reaching elsewhere gives none.
TEST_F(CombatFrameTest, TheMinimapPictureIsAPlainFileOfTheMissionsFolder)
{
   // The function under test lives in this script. The stream iterators keep every character, line
   // ends included, which script line comments rely on.
   std::ifstream script(THAUM_DATA "/vexa/data/battle/heroPanel.cs");
   ASSERT_TRUE(script.good());
   Con::evaluate(std::string(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()).c_str());
   // The names pass through two readers. "maps\\\\glade" is maps\\glade once C++ has read it, and
   // the script string made from that holds maps\glade, so the case tests a single backslash. An
   // empty name gives no picture either, rather than the bare folder.
   const struct
   {
      const char* file;
      const char* picture;
   } cases[] = {{"glade_minimap", "vexa/data/missions/glade_minimap"},
                {"", ""},
                {"../../prefs", ""},
                {"maps/glade", ""},
                {"maps\\\\glade", ""},
                {"c:glade", ""}};
   for (const auto& c : cases)
      EXPECT_STREQ(Con::evaluatef("return battleMinimapPicture(\"%s\");", c.file), c.picture) << c.file;
}

TEST_F(CombatFrameTest, AMissionHasNoVictoryBarAndItsOwnHelpPage)
{
   // The mission has to be current before the frame is made, because that is when the victory bar
   // is made or left out.
   startMission();
   GuiFrameCombat* frame = makeFrame();
   // Looked up by name as well as through the frame, which shows that the bar does not exist at
   // all and is not merely hidden.
   EXPECT_EQ(Sim::findObject("GUI_C_VictoryBar"), nullptr);
   EXPECT_EQ(frame->getVictoryBar(), nullptr);
   GuiLobbyHelp* help = frame->getHelpWindow();
   frame->toggleHelp();
   EXPECT_TRUE(help->isVisible());
   EXPECT_EQ(help->getSelectedTopicTitle(), GuiLobbyHelp::topicTitle(GuiLobbyHelp::PveTopic));
   // The help was opened through the frame and not by a click, yet the button follows and shows as
   // pressed.
   EXPECT_TRUE(frame->getMainPanel()->getHelpButton()->isPressed());
   frame->toggleHelp();
   EXPECT_FALSE(help->isVisible());
}

TEST_F(CombatFrameTest, TheHelpButtonTogglesTheBattlePageOnlyWithAMatch)
{
   GuiFrameCombat* frame = makeFrame();
   GuiLobbyHelp* help = frame->getHelpWindow();
   GuiCombatHelpButton* button = frame->getMainPanel()->getHelpButton();
   ASSERT_NE(button, nullptr);
   EXPECT_STREQ(button->getName(), "GUI_C_HelpButton");
   // The click reaches the same toggle as the frame's toggleHelp. An ordinary match opens the
   // PvpTopic page, where a mission opens PveTopic.
   click(button);
   EXPECT_TRUE(help->isVisible());
   EXPECT_EQ(help->getSelectedTopicTitle(), GuiLobbyHelp::topicTitle(GuiLobbyHelp::PvpTopic));
   click(button);
   EXPECT_FALSE(help->isVisible());
   // The window was closed by the click before, so both ways of toggling are tried from the closed
   // state: without a match neither opens it. The fixture's own pointer is cleared to agree with
   // the coupling.
   coupling->setMatch(nullptr);
   match = nullptr;
   click(button);
   EXPECT_FALSE(help->isVisible());
   frame->toggleHelp();
   EXPECT_FALSE(help->isVisible());
}

TEST_F(CombatFrameTest, RetreatAsksOnceAndYesSendsTheSurrender)
{
   GuiFrameCombat* frame = makeFrame();
   // The second call comes while the first question is still open and must not add another box,
   // hence the count over the frame's children.
   Con::evaluate("GUI_Combat.retreat(); GUI_Combat.retreat();");
   U32 boxes = 0;
   for (U32 i = 0; i < frame->size(); ++i)
      boxes += dynamic_cast<GuiMessageBox*>(frame->getChild(i)) ? 1 : 0;
   EXPECT_EQ(boxes, 1u);
   GuiMessageBox* box = frame->getRetreatBox();
   ASSERT_NE(box, nullptr);
   EXPECT_EQ(box->getParent(), frame);
   EXPECT_NE(textOf(box->getTitleText()).find(phrase("retreat_header")), std::string::npos);
   EXPECT_NE(textOf(box->getMessageText()).find(phrase("retreat_text")), std::string::npos);
   // Asking sends nothing by itself; the message goes out with the answer.
   EXPECT_TRUE(sentBodies().empty());
   box->answerYes();
   EXPECT_EQ(frame->getRetreatBox(), nullptr);
   // Reading the sent bodies also takes them away: the check after the No answer expects an empty
   // list although this one was sent before.
   EXPECT_EQ(sentBodies(), (std::vector<std::string>{"00 00 00 04"}));
   // Answered No: nothing is sent, and the question can be asked again.
   click(frame->getMainPanel()->getRetreatButton());
   ASSERT_NE(frame->getRetreatBox(), nullptr);
   // Either answer clears the frame's box, and that is what lets a later retreat ask again.
   frame->getRetreatBox()->answerNo();
   EXPECT_EQ(frame->getRetreatBox(), nullptr);
   EXPECT_TRUE(sentBodies().empty());
}

TEST_F(CombatFrameTest, TheModesShowTheirPanels)
{
   GuiFrameCombat* frame = makeFrame();
   GuiCombat* panel = frame->getMainPanel();
   // Collects the visibility of twelve parts in a fixed order, the order of the flags in each
   // table row below. The list type is spelled out because the parts are of different control
   // classes.
   auto looks = [&]
   {
      std::vector<bool> shown;
      for (GuiControl* part : std::initializer_list<GuiControl*>{
               panel->getSquadsBackground(), panel->getBuildingsBackground(), panel->getEquipmentField(),
               panel->getSquadStats(), panel->getBuildingStats(), panel->getBuffCtrl(),
               frame->getBuildingField(), frame->getSquadField(), frame->getBuildingFieldOverlay(),
               panel->getProcessQueue(), panel->getTPCounter(), panel->getEmptyBackground()})
         shown.push_back(part->isVisible());
      return shown;
   };
   auto moveButtons = [&]
   {
      GuiActionField* field = panel->getActionField();
      return std::vector<bool>{field->getFixedButton(GuiActionField::Move)->isVisible(),
                               field->getFixedButton(GuiActionField::AttackMove)->isVisible(),
                               field->getFixedButton(GuiActionField::HoldPosition)->isVisible()};
   };
   // As made: squads, with the cover.
   EXPECT_EQ(looks(), (std::vector<bool>{1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1}));
   // The building field is hidden at first, and it ticks just in the modes that show it.
   EXPECT_FALSE(frame->getBuildingField()->isTicking());
   // Modes 1 and 2 differ in a single flag, the buildings background. Mode 0 comes last so that
   // the squad parts have to return after being hidden; the result differs from the state as made
   // in the last flag alone, as the cover stays away.
   const struct
   {
      S32 mode;
      std::vector<bool> shown;
      bool buildingTicks;
   } modes[] = {
       {1, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0}, true},
       {2, {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0}, true},
       {0, {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0}, false},
   };
   for (const auto& row : modes)
   {
      SCOPED_TRACE(row.mode);
      Con::evaluatef("GUI_C_MainPanel.setGuiMode(%d);", row.mode);
      EXPECT_EQ(looks(), row.shown);
      EXPECT_EQ(frame->getBuildingField()->isTicking(), row.buildingTicks);
      // The squad field lists no squad: no move orders in any mode.
      EXPECT_EQ(moveButtons(), (std::vector<bool>{0, 0, 0}));
   }
}

TEST_F(CombatFrameTest, EachMinimapCallAddsAPairOnTop)
{
   GuiFrameCombat* frame = makeFrame();
   GuiCombat* panel = frame->getMainPanel();
   // The second call does not replace the first pair: all four controls remain, and the newer
   // picture covers the older live map.
   Con::evaluate("GUI_C_MainPanel.createMinimap(\"vexa/level/map_a\");"
                 "GUI_C_MainPanel.createMinimap(\"vexa/level/map_b\");");
   std::vector<std::string> stack;
   for (U32 i = 0; i < panel->size(); ++i)
   {
      GuiControl* child = panel->getChild(i);
      // The panel holds other bitmaps too, so a picture counts as a minimap's just when it lies at
      // (9, 22), the place of the live map.
      if (auto* map = dynamic_cast<GuiMapHud*>(child))
      {
         // Both live maps carry this one name, so the test walks the children instead of looking
         // them up.
         EXPECT_STREQ(map->getName(), "MinimapDynamicContent");
         EXPECT_EQ(map->getPosition(), Point2I(9, 22));
         EXPECT_EQ(map->getExtent(), Point2I(120, 120));
         stack.push_back("live");
      }
      else if (auto* picture = dynamic_cast<GuiBitmapCtrl*>(child);
               picture && child->getPosition() == Point2I(9, 22))
         stack.push_back(picture->getBitmapName());
   }
   EXPECT_EQ(stack, (std::vector<std::string>{"vexa/level/map_a", "live", "vexa/level/map_b", "live"}));
}

TEST_F(CombatFrameTest, TheMenuButtonsDoTheirSteps)
{
   GuiFrameCombat* frame = makeFrame();
   GuiCombat* panel = frame->getMainPanel();
   click(panel->getOptionsButton());
   EXPECT_EQ(Con::getIntVariable("$optionsOpened"), 1);
   // The objectives box fades in while its button is pressed.
   GuiObjectivesButton* objectives = panel->getObjectivesButton();
   EXPECT_STREQ(objectives->getName(), "GUI_C_ObjectivesButton");
   // The button latches: one click presses it and starts the fade in, the next releases it and
   // ends that.
   click(objectives);
   EXPECT_TRUE(objectives->isPressed());
   EXPECT_TRUE(frame->getObjectivesBox()->isFadingIn());
   click(objectives);
   EXPECT_FALSE(objectives->isPressed());
   EXPECT_FALSE(frame->getObjectivesBox()->isFadingIn());
   // Without the box the button only latches.
   frame->getObjectivesBox()->deleteObject();
   click(objectives);
   EXPECT_TRUE(objectives->isPressed());
   // A script of the retreat button that deletes the whole display.
   Con::evaluate("function GuiRetreatButton::onAction(%this) { GUI_Combat.delete(); }");
   // The script deletes the frame, and the button with it, while the button's click is still being
   // handled. This pointer turns null once the frame is gone.
   SimObjectPtr<GuiFrameCombat> kept = frame;
   click(panel->getRetreatButton());
   EXPECT_FALSE(kept);
   // Script functions outlast the test, so the deleting one is replaced by an empty one; otherwise
   // a later click on a retreat button would delete its display.
   Con::evaluate("function GuiRetreatButton::onAction(%this) {}");
}

TEST_F(CombatFrameTest, RemovingTheFrameTakesEveryPanel)
{
   GuiFrameCombat* frame = makeFrame();
   // Gathered before the frame is deleted, since the names could not be looked up afterwards; the
   // pointers turn null as their objects go.
   std::vector<SimObjectPtr<SimObject>> parts;
   // The chat entry is the special one here: while the chat is not connected it has no parent, so
   // deleting the frame's children would not reach it and the frame has to see to it separately.
   for (const char* name : {"GUI_C_MainPanel", "GUI_C_ChatEntry", "GUI_C_THPanel", "GUI_C_HelpWindow"})
      parts.emplace_back(Sim::findObject(name));
   for (const auto& tile : frame->getMainPanel()->getExtensions())
      parts.emplace_back(tile.getObject());
   frame->deleteObject();
   for (const auto& part : parts)
      EXPECT_FALSE(part);
}
} // namespace
