// The precautions screen's frame as the match drives it: its layout round
// the centred tab book, the turns with their timer, countdowns and the
// automatic skip, the server's statuses, the results written into the
// players' logs, and perform and skip reaching the stand-in game server.
#include "../../lobby/lobbyTestSupport.h"

#include "console/simObjects/simSet.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/match/precautionResult.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gui/precautions/guiFramePrecautions.h"
#include "stormgild/gui/precautions/precautionsButtons.h"
#include "stormgild/gui/precautions/guiEnemyTargets.h"
#include "stormgild/unit/unitType.h"
#include "../../gameserver/matchTrafficSupport.h"

#include <cmath>
#include <limits>

using namespace lobbyTest;
using GameServer::Match;
using GameServer::Precaution;

namespace
{
// The colour tag makes the name a test of markup: shown raw it would be swallowed by the text
// control, so the screen has to pass it through neutraliseMLText, and the tests compare against
// that form.
constexpr const char* kOpponentName = "Rival<color:ff0000>";
constexpr const char* kLocalName = "Ada";

// Each test starts with a match in its precautions state, two named players and an empty group of
// precautions, but no screen. A test fills the group and the registry through the helpers, calls
// build(), then moves time with run() or calls the frame directly, and reads back the texts, logs
// and counted requests.
class PrecautionsFrameTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      // The base comes first because it makes the window resized on the next line. At 1024 by 768
      // the tab book's left edge lies at 128, which the positions in the tests start from.
      LobbyTest::SetUp();
      window->resize(Point2I(1024, 768));
      Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/precautions/precautions.cs").c_str());
      match = new Match;
      ASSERT_TRUE(match->registerObject());
      coupling()->setMatch(match);
      // The opponent hosts as player 1; the local player is player 2.
      player(1, kOpponentName);
      player(2, kLocalName);
      // The side of a result follows from this id: showResults with player 2 is the local player's
      // own precaution, with player 1 the opponent's.
      match->mLocalPlayerId = 2;
      match->mState = Match::Precautions;
      // precaution() adds to this group, and since the match holds the same group,
      // match->findPrecaution finds what a test has added.
      precautions = new SimGroup;
      ASSERT_TRUE(precautions->registerObject());
      match->mPrecautions = precautions;
   }
   void TearDown() override
   {
      // The screen goes while the match and the unit types it may show still exist; then the
      // coupling lets go of the match, the types are deleted, and the base takes the window down
      // last.
      Con::evaluate("GUI_Destroy_Precautions();");
      coupling()->setMatch(nullptr);
      // A SimObjectPtr turns null when its object is deleted, so a type that is already gone is
      // passed over rather than deleted twice.
      for (SimObjectPtr<SimObject>& object : kept)
         if (object)
            object->deleteObject();
      // Leaves the registry empty, so that the next test can register a type under the same id;
      // unitType() expects registering to succeed.
      UnitType::clearRegistry();
      LobbyTest::TearDown();
   }

   void player(U16 id, const char* name)
   {
      GameServer::MatchPlayer& added = match->addPlayer(id);
      added.mInfo = std::make_shared<GameServer::UserInfo>();
      added.mInfo->name = name;
   }
   // Builds the screen through its script and makes it the canvas's content. The result is null
   // when no object of that name and class exists, so callers assert on it before use.
   GuiFramePrecautions* build()
   {
      Con::evaluate("GUI_Build_Precautions(); Canvas.setContent(GUI_Precautions);");
      return dynamic_cast<GuiFramePrecautions*>(Sim::findObject("GUI_Precautions"));
   }
   // A precaution the match knows.
   Precaution* precaution(S32 type, U32 id, F32 cost, const char* name)
   {
      std::unique_ptr<Precaution> made = Precaution::create(type);
      if (!made) // a type no record is made of (META): a bare one of it
      {
         made = std::make_unique<Precaution>();
         made->mType = type;
      }
      made->mPrecId = id;
      made->mCost = cost;
      made->mName = name;
      // The icon follows the id: precaution 5 gets "icon5", which the results test looks for as
      // "vexa/data/icons/items/icon5".
      made->mIcon = "icon" + std::to_string(id);
      // As a targeted precaution it needs a pressed target as well as its own pressed button
      // before onPerform sends anything.
      made->mTargeting = Precaution::Targeted;
      // Ownership leaves the unique_ptr here: a SimGroup deletes its members with itself, so a
      // second owner would delete the object twice. The pointer returned is only borrowed.
      Precaution* added = made.release();
      EXPECT_TRUE(added->registerObject());
      precautions->addObject(added);
      return added;
   }
   // The type is registered twice, as a console object and under its unit id, which is how a
   // result or a target names it. It belongs to no group, so it goes into kept for TearDown to
   // delete. The icon "soldier" is the last part of the portrait path expected in the results
   // test.
   UnitType* unitType(S32 id, const char* name)
   {
      auto* type = new UnitType;
      type->setUnitId(id);
      type->setUnitName(name);
      type->setUnitIcon("soldier");
      EXPECT_TRUE(type->registerObject());
      EXPECT_TRUE(UnitType::registerType(type));
      kept.emplace_back(type);
      return type;
   }
   // Draws the frame as the canvas does: the countdowns and the skip.
   static void draw(GuiFramePrecautions* frame)
   {
      frame->onRender(Point2I(0, 0), RectI(Point2I(0, 0), Point2I(1024, 768)));
   }
   // Time moves one whole tick per call. The tests' sums rest on a tick of 32 ms: 187 ticks are
   // 5984 ms.
   static void ticks(U32 count)
   {
      for (U32 i = 0; i < count; ++i)
         ITickable::advanceTime(ITickable::TickMs);
   }
   // Ticks and draws, one frame a tick.
   static void run(GuiFramePrecautions* frame, U32 count)
   {
      for (U32 i = 0; i < count; ++i)
      {
         // The tick comes before the drawing, so the last frame drawn shows the time reached; a
         // turn that runs out on the last tick is therefore already skipped when run() returns.
         ticks(1);
         draw(frame);
      }
   }
   // The texts come in the log's order, oldest first, with their colour tags still in them, so a
   // comparison checks the colour too.
   static std::vector<std::string> logTexts(GuiPlayerField* field)
   {
      std::vector<std::string> texts;
      for (const auto& entry : field->getEventLog()->getEntries())
         texts.push_back(textOf(entry->getTextCtrl()));
      return texts;
   }
   // The index must be below the number of log entries, as nothing checks it here. An icon without
   // a bitmap gives an empty string instead of a null pointer.
   static std::string largeIconOf(GuiPlayerField* field, size_t index)
   {
      GuiBitmapCtrl* icon = field->getEventLog()->getEntries()[index]->getLargeIcon();
      return icon->getBitmapName() ? icon->getBitmapName() : "";
   }
   // A hidden countdown may still hold its last text, so it is reported as "(hidden)" and cannot
   // pass for a running one.
   static std::string countdownOf(GuiPlayerField* field)
   {
      GuiDropshadowText* countdown = field->getCountdownText();
      return countdown->isVisible() ? countdown->getText() : "(hidden)";
   }
   // Counts requests by the console line written for each, which also works in tests that never
   // log in to the server. A skip and a performed precaution write the same line, so this doesn't
   // tell them apart. Each matching line adds 1, as the comparison's bool.
   static U32 requestsIn(const ConsoleCapture& capture)
   {
      U32 count = 0;
      for (const std::string& line : capture.errors())
         count += line == "Requesting precaution.";
      return count;
   }

   Match* match = nullptr;
   SimGroup* precautions = nullptr;
   std::vector<SimObjectPtr<SimObject>> kept;
};
} // namespace

// --- layout --------------------------------------------------------------------------------------

TEST_F(PrecautionsFrameTest, ChildrenLieRoundTheCentredTabBook)
{
   // The book is 768 wide and centred: (1024 - 768) / 2 = 128. The odd width checks the rounding:
   // 255 / 2 gives 127, not 128.
   struct Case
   {
      Point2I screen;
      S32 x; // the tab book's
   } cases[] = {{{1024, 768}, 128}, {{1023, 768}, 127}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.screen.x);
      // The window takes its size before the screen is built, and the screen is destroyed at the
      // end of the round, so each case is laid out from scratch.
      window->resize(c.screen);
      GuiFramePrecautions* frame = build();
      ASSERT_NE(nullptr, frame);
      draw(frame);
      // The positions below are those at a width of 1024; dx moves them along with the book, by 0
      // in the first case and by -1 in the second.
      const S32 dx = c.x - 128;
      EXPECT_EQ(RectI(Point2I(c.x, 95), Point2I(768, 361)), frame->getTabBook()->getBounds());
      GuiCallbackButton* perform = frame->getPerformButton();
      // The right edge is compared, not the left, so the button's width is left open: 896 is 128 +
      // 768, the right edge of the tab book.
      EXPECT_EQ(896 + dx, perform->getPosition().x + perform->getExtent().x);
      EXPECT_EQ(459, perform->getPosition().y);
      EXPECT_EQ(Point2I(c.x, 459), frame->getSkipButton()->getPosition());
      EXPECT_EQ(Point2I(c.x, 488), frame->getPlayerField()->getPosition());
      // With its width of 380 the field ends at 516 + 380 = 896, in line with the book and the
      // perform button.
      EXPECT_EQ(Point2I(516 + dx, 488), frame->getEnemyField()->getPosition());
      EXPECT_EQ(Point2I(380, 184), frame->getEnemyField()->getExtent());
      // The fields draw no background of their own over the frame's.
      for (GuiPlayerField* field : {frame->getPlayerField(), frame->getEnemyField()})
         EXPECT_STREQ("", field->getDataField(StringTable::insert("Background"), nullptr));
      EXPECT_EQ(Point2I(337 + dx, 457), frame->getPointsProgress()->getPosition());
      EXPECT_EQ(Point2I(135 + dx, 132), frame->getIdentifyTargets()->getPosition());
      // Stays hidden until startTurn gives the local player a turn.
      EXPECT_FALSE(frame->getIdentifyTargets()->isVisible());
      EXPECT_EQ(Point2I(810 + dx, 107), frame->getDetectProbability()->getPosition());
      // Until the first turn the opponent is highlighted.
      EXPECT_EQ(Point2I(512 + dx, 484), frame->getHilightFrame()->getPosition());
      EXPECT_EQ(100, frame->getTabBook()->getFirstTabX());
      EXPECT_EQ(frame->getTabBook(), Sim::findObject("GUI_P_Main"));
      EXPECT_EQ(frame->getPerformButton(), Sim::findObject("GUI_P_PerformButton"));
      EXPECT_EQ(frame->getSkipButton(), Sim::findObject("GUI_P_SkipButton"));
      EXPECT_EQ(frame->getPointsProgress(), Sim::findObject("GUI_P_PointsProgress"));
      for (S32 kind : {1, 2, 3})
         EXPECT_NE(nullptr, frame->getPage(kind)) << kind;
      // Visibility is asked of the parent, since that is what the tab book shows and hides; the
      // page within it may count as visible while its tab is not selected.
      EXPECT_TRUE(frame->getPage(1)->getParent()->isVisible());
      EXPECT_FALSE(frame->getPage(2)->getParent()->isVisible());
      Con::evaluate("GUI_Destroy_Precautions();");
   }
}

TEST_F(PrecautionsFrameTest, FieldsShowThePlayersWithNamesAsText)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   const std::string opponent = neutraliseMLText(kOpponentName);
   // Guards the comparisons below: if the name came through unchanged, they could not tell a
   // neutralised name from a raw one.
   EXPECT_NE(kOpponentName, opponent);
   EXPECT_EQ(kLocalName, textOf(frame->getPlayerField()->getNameText()));
   EXPECT_EQ(opponent, textOf(frame->getEnemyField()->getNameText()));
   // Before the first turn the local player's status already names the opponent, in its
   // neutralised form, while the opponent's own status is empty.
   LocalizedText status(LanguageParser::getInstance(), "precaution_status_sabotagearmy");
   status.addArg(opponent);
   EXPECT_EQ(status.format(), textOf(frame->getPlayerField()->getStatusText()));
   EXPECT_EQ("", textOf(frame->getEnemyField()->getStatusText()));
}

// The match's start after the phase: the screen goes, the assembly it
// replaced goes, and the battle view takes the canvas.
TEST_F(PrecautionsFrameTest, TheBattleViewFollowsTheScreen)
{
   Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/assembly/assembly.cs").c_str());
   Con::evaluate(readText(ScreenDataRoot::Shipped + "data/battle/matchEvents.cs").c_str());
   // A plain control under the name PlayGui stands in for the battle view, as the scripts look it
   // up by name.
   Con::evaluate("new GuiControl(PlayGui) { extent = \"1024 768\"; };");
   // With the assembly kept behind the screen, and with it gone already.
   for (bool assembly : {true, false})
   {
      SCOPED_TRACE(assembly);
      Con::evaluate(assembly ? "openAssemblyRoot();" : "GUI_Destroy_Assembly();");
      ASSERT_NE(nullptr, build());
      // The order is the one under test: the screen goes first, then the assembly it covered. In
      // the second round there is no assembly left, and leaveAssembly must still put the battle
      // view on the canvas.
      Con::evaluate("GUI_Destroy_Precautions(); leaveAssembly();");
      EXPECT_EQ(Sim::findObject("PlayGui"), Canvas->getContent());
      EXPECT_EQ(nullptr, Sim::findObject("GUI_Assembly"));
      EXPECT_EQ(nullptr, Sim::findObject("GUI_Precautions"));
      Canvas->setContent(dynamic_cast<GuiControl*>(Sim::findObject("PlayGui")));
   }
   if (SimObject* view = Sim::findObject("PlayGui"))
      view->deleteObject();
}

// A host slow to load the mission brings the battle's camera during the
// turn: the screen keeps the canvas (its countdown and skip go on) until it
// goes, when the battle view takes the canvas with its combat display.
TEST_F(PrecautionsFrameTest, TheCameraArrivingDuringTheTurnLeavesTheScreenShown)
{
   // The script is loaded before the stubs, since a later definition replaces an earlier one; the
   // other way round the real functions would overwrite them.
   Con::evaluate(readText(ScreenDataRoot::Shipped + "data/battle/battle.cs").c_str());
   Con::evaluate("function placeBattleCamera() {}"
                 "function startBattleAmbience() {}"
                 "function showCombatDisplay() { $PrecautionsTest::displays++; }"
                 "$PrecautionsTest::displays = 0;"
                 "new GuiControl(PlayGui) { extent = \"1024 768\"; };");
   ASSERT_NE(nullptr, build());
   // Torque calls this function when a connection first gets its control object, here the battle's
   // camera. The test calls it by hand, with 0 in place of a connection.
   Con::evaluate("ThaumarchsConnection::initialControlSet(0);");
   EXPECT_EQ(Sim::findObject("GUI_Precautions"), Canvas->getContent());
   EXPECT_EQ(0, Con::getIntVariable("$PrecautionsTest::displays"));
   Con::evaluate("GUI_Destroy_Precautions();");
   EXPECT_EQ(Sim::findObject("PlayGui"), Canvas->getContent());
   // One call, not two: the display held back when the camera came is shown once the screen goes.
   EXPECT_EQ(1, Con::getIntVariable("$PrecautionsTest::displays"));
   // The real functions again for the tests after this one.
   Con::evaluate(readText(ScreenDataRoot::Shipped + "data/battle/battle.cs").c_str());
   Con::evaluate(readText(ScreenDataRoot::Shipped + "data/battle/heroPanel.cs").c_str());
   // PlayGui belongs to no fixture, so it is deleted here; otherwise the next test would find it
   // by name.
   if (SimObject* view = Sim::findObject("PlayGui"))
      view->deleteObject();
}

// --- turns ---------------------------------------------------------------------------------------

// A 30 s turn: 30 during the 6 s lead-in, then counting down; when it runs
// out the frame skips once, sending (0, 0), and logs the skip.
TEST_F(PrecautionsFrameTest, OwnTurnCountsDownAndSkipsOnceWhenItRunsOut)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   // Something affordable, 3 of 20 points, is needed here: without it the frame would skip at once
   // and there would be no countdown to watch.
   precaution(Precaution::Army, 5, 3.0f, "Poison");
   frame->setPoints(20, 20);
   frame->setPrecautions({match->findPrecaution(5)});
   frame->refresh();
   ConsoleCapture capture;
   // A turn of 30 seconds with a 42 percent chance of detection. The capture is made before it, so
   // that each request of the turn is counted.
   frame->startTurn(30, 42);
   EXPECT_TRUE(frame->isYourTurn());
   EXPECT_TRUE(frame->getIdentifyTargets()->isVisible());
   EXPECT_EQ("42 %", textOf(frame->getDetectProbability()->getText()));
   GuiPlayerField* local = frame->getPlayerField();
   // 187 ticks are 5984 ms, 16 ms short of the 6000 ms lead-in, so the full 30 still stands.
   run(frame, 187); // elapsed -16
   EXPECT_EQ("30", countdownOf(local));
   EXPECT_EQ("(hidden)", countdownOf(frame->getEnemyField()));
   // The highlight lies 4 pixels left of and above the field whose turn it is: 128 - 4 and 488 -
   // 4. For the opponent's field at 516 that gives the 512 seen before the first turn.
   EXPECT_EQ(Point2I(124, 484), frame->getHilightFrame()->getPosition());
   // 188 ticks are 6016 ms, so 16 ms have gone and 29.984 s are left. The countdown rounds down,
   // to 29.
   run(frame, 1); // 16
   EXPECT_EQ("29", countdownOf(local));
   // Brings the total to 187 + 1 + 936 = 1124 ticks, or 35968 ms; less the lead-in that is 29968
   // ms, one tick short of the end.
   run(frame, 1125 - 189); // 29968: not yet
   EXPECT_EQ(0u, requestsIn(capture));
   EXPECT_FALSE(frame->hasSkipped());
   run(frame, 1); // 30000: the turn ran out
   EXPECT_EQ(1u, requestsIn(capture));
   EXPECT_TRUE(frame->hasSkipped());
   EXPECT_FALSE(frame->isYourTurn());
   EXPECT_EQ(std::vector<std::string>{"<color:ffffff>" + phrase("precautions_playerskipped")},
             logTexts(local));
   // 1200 ticks are 38.4 s, more than a whole turn with its lead-in, so a skip repeated when the
   // time wraps would be counted here.
   run(frame, 1200);
   EXPECT_EQ(1u, requestsIn(capture)) << "the skip goes once";
}

// The opponent's turn of 45 s: counted down in his field, and when it runs
// out nothing is sent; the countdown starts again at 44.
TEST_F(PrecautionsFrameTest, OpponentsTurnWrapsWithoutSkipping)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   ConsoleCapture capture;
   frame->onStatus(45, GuiFramePrecautions::StatusTurnLength);
   EXPECT_FALSE(frame->isYourTurn());
   GuiPlayerField* enemy = frame->getEnemyField();
   run(frame, 187);
   EXPECT_EQ("45", countdownOf(enemy));
   EXPECT_EQ("(hidden)", countdownOf(frame->getPlayerField()));
   // 1593 ticks are 50976 ms. Less the 6000 ms lead-in, 24 ms of the 45 s remain, which rounds
   // down to 0.
   run(frame, 1593 - 187); // 50976 ms: elapsed 44976
   EXPECT_EQ("0", countdownOf(enemy));
   // 45008 ms less the turn's 45000 leaves 8, so 44.992 s are shown as 44. The lead-in is not
   // repeated, or 45 would stand here.
   run(frame, 1); // 45008: wrapped to 8
   EXPECT_EQ("44", countdownOf(enemy));
   EXPECT_EQ(0u, requestsIn(capture));
   EXPECT_FALSE(frame->hasSkipped());
}

TEST_F(PrecautionsFrameTest, StatusesSwitchTurnsAndStatusLines)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   GuiPlayerField* local = frame->getPlayerField();
   GuiPlayerField* enemy = frame->getEnemyField();
   const std::string opponent = neutraliseMLText(kOpponentName);
   const auto sabotage = [&] {
      LocalizedText text(LanguageParser::getInstance(), "precaution_status_sabotagearmy");
      text.addArg(opponent);
      return text.format();
   };
   // The rows run in order on one frame, and each starts from the state the row before left. That
   // is why the rows where nothing changes expect the texts of status 6, and why moving a row can
   // change what the next ones should expect.
   struct Case
   {
      S32 status;
      bool yourTurn;
      std::string localStatus, enemyStatus;
   } cases[] = {
       {0, true, phrase("precaution_status_yourturn"), phrase("precaution_status_waiting")},
       {8, false, phrase("precaution_status_waiting"), sabotage()},
       {9, true, phrase("precaution_status_yourturn"), phrase("precaution_status_waiting")},
       {1, false, phrase("precaution_status_waiting"), sabotage()},
       {6, false, phrase("precaution_status_pressedskip"), sabotage()},
       // Nothing changes for these.
       {2, false, phrase("precaution_status_pressedskip"), sabotage()},
       {5, false, phrase("precaution_status_pressedskip"), sabotage()},
       {10, false, phrase("precaution_status_pressedskip"), sabotage()},
       {-1, false, phrase("precaution_status_pressedskip"), sabotage()},
       {7, true, phrase("precaution_status_yourturn"), phrase("precaution_status_waiting")},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.status);
      // As the match hands it over: the wire's signed byte.
      frame->showStatus(U8(S8(c.status)), "", 30);
      EXPECT_EQ(c.yourTurn, frame->isYourTurn());
      EXPECT_EQ(c.localStatus, textOf(local->getStatusText()));
      EXPECT_EQ(c.enemyStatus, textOf(enemy->getStatusText()));
   }
   EXPECT_EQ("vexa/client/gui/precautions/timer_frame_disabled",
             std::string(local->getTimerFrame()->getBitmapName()));
   LocalizedText skipped(LanguageParser::getInstance(), "precautions_enemyskipped");
   skipped.addArg(opponent);
   EXPECT_EQ(std::vector<std::string>{"<color:ffffff>" + skipped.format()}, logTexts(enemy));

   // Once the player has skipped, 1, 7 and 9 leave the turn with the
   // opponent; the opponent's skip is still logged.
   frame->onSkip();
   // The log count after this loop is one higher than before it, so of these three statuses just
   // one logs a skip by the opponent, even though none gives the turn back.
   for (S32 status : {9, 7, 1})
   {
      frame->onStatus(30, status);
      EXPECT_FALSE(frame->isYourTurn()) << status;
   }
   EXPECT_EQ(2u, logTexts(enemy).size());
}

// The turn's chance as the match hands it over, through the real frame.
TEST_F(PrecautionsFrameTest, TurnChanceShowsInWholePercent)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   // Something to afford: a turn with nothing skips at once.
   frame->setPoints(20, 20);
   frame->setPrecautions({precaution(Precaution::Army, 5, 3.0f, "Poison")});
   frame->refresh();
   // The chance is a fraction, cut to whole percent: 35.7 becomes 35. Then it is limited, so 1.5
   // gives 100 and -0.2 gives 0. A value that is not finite counts as 0, so infinity does not end
   // up at 100.
   const std::pair<F32, const char*> cases[] = {
       {0.357f, "35 %"}, {1.5f, "100 %"}, {std::numeric_limits<F32>::quiet_NaN(), "0 %"},
       {-0.2f, "0 %"}, {std::numeric_limits<F32>::infinity(), "0 %"}};
   // Each case receives the recorded message anew and replaces just its chances; the rest of the
   // turn's data stays as recorded. Going through the match covers the conversion from fraction to
   // percent, which the direct startTurn calls further down leave out.
   for (const auto& [chance, shown] : cases)
   {
      SCOPED_TRACE(shown);
      auto message = matchTraffic::receiveWhole<GameServer::MatchUpdateMessage>(
          matchTraffic::fixture("mu21_turn_init_chances"));
      ASSERT_NE(nullptr, message);
      message->getPartAs<GameServer::PrecautionTurnInitMessage>()->mChances = {chance};
      match->handleMatchUpdate(*message);
      EXPECT_EQ(shown, textOf(frame->getDetectProbability()->getText()));
      EXPECT_TRUE(frame->getIdentifyTargets()->isVisible());
   }
   // Out of range as the frame gets it: limited to 0..100.
   frame->startTurn(30, 250);
   EXPECT_EQ("100 %", textOf(frame->getDetectProbability()->getText()));
   frame->startTurn(30, -7);
   EXPECT_EQ("0 %", textOf(frame->getDetectProbability()->getText()));
}

// --- the phase's precautions ---------------------------------------------------------------------

TEST_F(PrecautionsFrameTest, NothingAffordableSkipsAtOnce)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   // Against 10 points neither cost is within reach: 12 is above them, and 10 only equals them,
   // which the test expects to count as unaffordable too.
   precaution(Precaution::Army, 5, 12.0f, "Poison");
   precaution(Precaution::AbilityType, 6, 10.0f, "Silence");
   // A META precaution goes on no page: it does not count as affordable.
   precaution(Precaution::Meta, 7, 1.0f, "Nothing");
   // The capture has to exist before refresh(), because the skip is sent from within the set-up,
   // without a tick or a drawing.
   ConsoleCapture capture;
   frame->setPoints(10, 20);
   frame->setPrecautions(
       {match->findPrecaution(5), match->findPrecaution(6), match->findPrecaution(7)});
   frame->refresh();
   // Summed over the three pages, so the META precaution would be noticed on whichever page it
   // turned up; just the other two are expected.
   size_t shown = 0;
   for (S32 kind : {1, 2, 3})
      shown += frame->getPage(kind)->getYourPrecautions()->getButtons().size();
   EXPECT_EQ(2u, shown);
   EXPECT_TRUE(frame->cannotAfford());
   EXPECT_TRUE(frame->hasSkipped());
   EXPECT_EQ(1u, requestsIn(capture));
   EXPECT_EQ(std::vector<std::string>{"<color:ffffff>" + phrase("precautions_playerskipped")},
             logTexts(frame->getPlayerField()));
   EXPECT_EQ("<color:ea3f3f>" + phrase("precautions_cantafford"),
             textOf(frame->getPlayerField()->getStatusText()));
}

// A disconnect deletes the match's precautions while the screen waits to
// put them on its pages: those are passed over.
TEST_F(PrecautionsFrameTest, PrecautionsDeletedBeforeTheyAreShownArePassedOver)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   Precaution* gone = precaution(Precaution::Army, 5, 2.0f, "Poison");
   Precaution* stays = precaution(Precaution::Army, 6, 3.0f, "Fire");
   frame->setPoints(20, 20);
   frame->setPrecautions({gone, stays});
   // The deletion falls between setPrecautions and refresh, while the frame still holds both as
   // pending. A plain pointer kept there would now dangle.
   gone->deleteObject();
   frame->refresh();
   // The one left costs 3 of 20 points, so the turn goes on. The pending count of 0 shows that the
   // deleted one is dropped too, not kept waiting.
   EXPECT_FALSE(frame->hasSkipped());
   EXPECT_EQ(0u, frame->getPendingCount());
   const auto buttons = frame->getPage(1)->getYourPrecautions()->getButtons();
   ASSERT_EQ(1u, buttons.size());
   EXPECT_EQ(stays, buttons[0]->getPrecaution());
}

// Performing sends the precaution and its target's id, spends the
// precaution's points and takes its button away; with no target pressed,
// or on another page, nothing goes.
TEST_F(PrecautionsFrameTest, PerformSendsThePrecautionOnItsTarget)
{
   // Needed because this test reads what arrives at the server; counting the console lines alone
   // works without it.
   logIn();
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   UnitType* wolves = unitType(7, "Wolves");
   // The fraction is deliberate: after performing, 12 of 20 points are shown, as if the cost were
   // 8. Rounding 8.9 up to 9 would leave 11.
   Precaution* ambush = precaution(Precaution::Army, 9, 8.9f, "Ambush");
   Precaution* silence = precaution(Precaution::AbilityType, 10, 5.0f, "Silence");
   frame->setPoints(20, 20);
   frame->setPrecautions({ambush, silence});
   frame->refresh();
   frame->resetTurn();
   frame->addUnitTypeTarget(*wolves, 10);
   frame->startTurn(30, 42);
   EXPECT_EQ("20/20", textOf(frame->getPointsProgress()->getText()));

   // The abilities page shown, its precaution pressed, no target: nothing.
   ConsoleCapture capture;
   // Tabs are selected by the title they show, so the phrase is looked up rather than written out.
   frame->getTabBook()->selectTab(phrase("precautions_abilities"));
   auto abilities = frame->getPage(2)->getYourPrecautions()->getButtons();
   ASSERT_EQ(1u, abilities.size());
   abilities[0]->setPressed(true);
   frame->onPerform();
   EXPECT_EQ(0u, requestsIn(capture));
   EXPECT_EQ("20/20", textOf(frame->getPointsProgress()->getText()));

   // The precaution on the abilities page is still pressed when the units page comes up. That
   // Ambush alone is sent shows that onPerform looks at the page shown.
   frame->getTabBook()->selectTab(phrase("precautions_units"));
   GuiPrecautionsTabFrame* page = frame->getPage(1);
   auto buttons = page->getYourPrecautions()->getButtons();
   ASSERT_EQ(1u, buttons.size());
   buttons[0]->setPressed(true);
   auto targets = page->getEnemyTargets()->getTargets();
   ASSERT_EQ(1u, targets.size());
   targets[0]->getButton()->setPressed(true);
   frame->onPerform();
   // The capture has run since the attempt without a target, so this 1 covers both calls of
   // onPerform.
   EXPECT_EQ(1u, requestsIn(capture));
   // The match-state part 9: precaution 9 on unit type 7.
   EXPECT_EQ("FRAME 23 000000090000000900000007", server->waitFor("FRAME 23 ", pump));
   EXPECT_EQ("12/20", textOf(frame->getPointsProgress()->getText()));
   EXPECT_TRUE(page->getYourPrecautions()->getButtons().empty());
   EXPECT_EQ(nullptr, page->getSelectedTargetButton());
   // The units page is empty now, but Silence at 5 points can still be paid from 12, so no
   // automatic skip follows.
   EXPECT_FALSE(frame->hasSkipped());
}

// --- results -------------------------------------------------------------------------------------

namespace
{
// The result is made unregistered: the caller registers it, puts it into a set and deletes it. The
// debuff is given as a number of units harmed and the id of the debuff, and both stay 0 when there
// is none.
GameServer::ArmyPrecautionResult* armyResult(U32 unitId, U32 killed, U32 disabled, U32 debuffed1,
                                             U32 debuff1)
{
   auto* result = new GameServer::ArmyPrecautionResult;
   result->mUnitId = unitId;
   result->mKilled = killed;
   result->mDisabled = disabled;
   result->mDebuffed1 = debuffed1;
   result->mDebuff1 = debuff1;
   return result;
}

GameServer::PrecautionResult* equipmentResult(U32 itemId, bool disabled)
{
   auto* result = new GameServer::EquipmentPrecautionResult;
   result->mTargetId = itemId;
   result->mDisabled = disabled;
   return result;
}

// Formats a phrase as the screen should, with the arguments filled in by their order in the list.
std::string with(const char* id, std::initializer_list<std::string> arguments)
{
   LocalizedText text(LanguageParser::getInstance(), id);
   for (const std::string& argument : arguments)
      text.addArg(argument);
   return text.format();
}
} // namespace

// What was done to the units goes into the log of the player it hit, the closing line into that of
// the player who acted. With player 2 killing 3 and disabling 2, the opponent's log gets two lines
// and the local one "succeeded". A success of the opponent has no closing line, a failure does,
// and an empty set logs nothing for either.
TEST_F(PrecautionsFrameTest, ResultsGoIntoTheVictimsLogWithAClosingLine)
{
   GuiFramePrecautions* frame = build();
   ASSERT_NE(nullptr, frame);
   // Id 5 is the one handed to showResults below, which takes the name Poison for the closing
   // lines from it.
   precaution(Precaution::Army, 5, 3.0f, "Poison");
   unitType(31, "Wolves");
   const std::string white = "<color:ffffff>";
   const std::string portrait = "vexa/client/gui/combat/images/portrait_buttons/soldier";
   // playerId is the one who performed the precaution. The local column leaves out the earlier
   // entry that each round puts into the log first.
   struct Case
   {
      const char* name;
      U32 playerId;
      std::vector<GameServer::PrecautionResult*> results;
      std::vector<std::string> local, enemy;
   } cases[] = {
       {"own kill and disable", 2, {armyResult(31, 3, 2, 0, 0)},
        {white + "<color:4bbd2d>" + with("precautions_succeeded", {"Poison"})},
        {white + with("precautions_killed_number", {"Wolves", "3"}),
         white + with("precautions_disabled_number", {"Wolves", "2"})}},
       {"opponent's without effect", 1, {equipmentResult(77, false)},
        {},
        {white + "<color:ea3f3f>" +
         with("precautions_enemyfailed", {neutraliseMLText(kOpponentName)})}},
       {"opponent's with effect", 1, {armyResult(31, 1, 0, 0, 0)},
        {white + with("precautions_killed_number", {"Wolves", "1"})}, {}},
       {"an unknown debuff", 1, {armyResult(31, 0, 0, 1, 999)},
        {white + with("precautions_harmed", {"Wolves", ""})}, {}},
       {"no results", 2, {}, {}, {}},
       {"only the first of three", 2,
        {armyResult(31, 1, 0, 0, 0), armyResult(404, 5, 0, 0, 0), equipmentResult(77, true)},
        {white + "<color:4bbd2d>" + with("precautions_succeeded", {"Poison"})},
        {white + with("precautions_killed_number", {"Wolves", "1"})}},
       {"own without effect", 2, {armyResult(31, 0, 0, 0, 0)},
        {white + "<color:ea3f3f>" + with("precautions_youfailed", {"Poison"})}, {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // A new frame for each case, so the logs hold nothing from the case before.
      Con::evaluate("GUI_Destroy_Precautions();");
      frame = build();
      ASSERT_NE(nullptr, frame);
      auto* set = new SimSet;
      ASSERT_TRUE(set->registerObject());
      for (GameServer::PrecautionResult* result : c.results)
      {
         ASSERT_TRUE(result->registerObject());
         set->addObject(result);
      }
      // An entry from before the results: showResults must turn its colour grey but keep its text
      // and its icon "a".
      frame->getPlayerField()->addLogEntry("<color:123456>earlier", "a", "b");
      frame->showResults(c.playerId, 5, *set);
      std::vector<std::string> local = logTexts(frame->getPlayerField());
      // An assertion, since front() on an empty vector is undefined.
      ASSERT_FALSE(local.empty());
      EXPECT_EQ("<color:909090>earlier", local.front()) << "greyed first";
      local.erase(local.begin());
      EXPECT_EQ(c.local, local);
      EXPECT_EQ(c.enemy, logTexts(frame->getEnemyField()));
      for (GuiPlayerField* field : {frame->getPlayerField(), frame->getEnemyField()})
         for (size_t i = 0; i < logTexts(field).size(); ++i)
         {
            // Four icons are allowed: the earlier entry's, the unit's portrait, the precaution's
            // own and the one for a failure.
            const std::string icon = largeIconOf(field, i);
            EXPECT_TRUE(icon == "a" || icon == portrait ||
                        icon == "vexa/data/icons/items/icon5" ||
                        icon == "vexa/client/gui/precautions/precaution_failed")
                << icon;
         }
      // A SimSet does not own its members, so deleting the set alone would leave the results
      // behind. A deleted object leaves its sets by itself, so taking the first one each time
      // empties the set and ends the loop.
      while (set->size())
         set->first()->deleteObject();
      set->deleteObject();
   }
}
