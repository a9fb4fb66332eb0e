// The combat result screen: filling it from a resolution, stepping through
// its frames, the time each frame adds to the count-down, expiry, the
// choices it sends when it finishes (once), a second resolution, and the
// count-down and the unranked frame on their own.
#include "resultFramesSupport.h"

#include "../../../core/consoleCapture.h"
#include "../../gameserver/socketPair.h"

#include "console/console.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gui/combatres/guiCombatResTimer.h"
#include "stormgild/gui/combatres/guiFrameCombatRes.h"
#include "stormgild/gui/combatres/guiGainsFrame.h"
#include "stormgild/gui/combatres/guiResurrectionFrame.h"
#include "stormgild/gui/combatres/guiUnrankedFrame.h"

#include <cstdio>

namespace
{
using namespace resultFramesTest;

// Records the chat statuses the screen sets.
class ChatStatusProbe : public GameServer::ChatLink
{
public:
   // The lookups answer as if no user were known, so the status list is the only trace this link
   // leaves.
   bool findUser(const std::string&, U32&, U16&) override { return false; }
   std::shared_ptr<Chat::User> findUserById(U32) override { return nullptr; }
   std::string getPlayerName() override { return ""; }
   void setStatus(U16 status) override { statuses.push_back(status); }

   std::vector<U16> statuses;
};

// "type: body" of a sent frame, the body in hex words of 4 bytes.
std::string describeFrame(U8 type, const std::vector<U8>& body)
{
   // A body of 00 00 00 0e 00 00 00 02 with type 23 becomes "23: 0000000e 00000002". An empty body
   // leaves just "23:".
   std::string text = std::to_string(type) + ":";
   for (size_t i = 0; i < body.size(); ++i)
   {
      // Two hex digits and the terminating zero.
      char digits[3];
      std::snprintf(digits, sizeof(digits), "%02x", body[i]);
      // A space goes before bytes 0, 4, 8 and so on. The right operand is made a std::string
      // because two plain character pointers cannot be added.
      text += (i % 4 == 0 ? " " : "") + std::string(digits);
   }
   return text;
}

// Connects the server coupling to one end of a socket pair, so whatever the screen sends can be
// read back from mPeer. Chat statuses land in the probe, and script calls in two console
// variables. Time moves when a test calls run, which ticks the clock and renders by hand.
class CombatResScreen : public ResultFrameTest
{
protected:
   void SetUp() override
   {
      ResultFrameTest::SetUp();
      // The socket's ownership moves from the pair to the shared pointer given to the coupling.
      // Without the release two owners would delete it.
      GameServer::ServerCoupling::getInstance()->attachSocket(
          std::shared_ptr<GameServer::Socket>(mPeer.client.release()));
      GameServer::ServerCoupling::setChatLink(&chat);
      // The scripts the finish runs count their calls; they leave the
      // screen up, so later renders meet a finished screen.
      Con::evaluate("$endGameCalls = 0; $startMatchGuiCalls = 0;"
                    "function endGame() { $endGameCalls++; }"
                    "function loadStartMatchGui2() { $startMatchGuiCalls++; }");
   }
   void TearDown() override
   {
      // The link points at a member of this fixture, so it is taken back before the fixture is
      // destroyed.
      GameServer::ServerCoupling::setChatLink(nullptr);
      ResultFrameTest::TearDown();
   }

   // The screen as "loadCombatResolutionGui" makes it, over the canvas.
   GuiFrameCombatRes* showScreen()
   {
      return show(new GuiFrameCombatRes, Point2I(1024, 768), "GUI_CombatRes");
   }
   // A player-versus-player match whose screen is filled with the
   // resolution's gains and resurrection times.
   GuiFrameCombatRes* filledScreen(S32 gainsMs, S32 resurrectionMs)
   {
      // The match comes first because its player 0 is handed to initResults. The fourth value
      // becomes the first frame's time and the fifth the second frame's, both in milliseconds. The
      // second flag set means that the player won.
      match = startMatch();
      resolution.mFourthValue = U32(gainsMs);
      resolution.mFifthValue = U32(resurrectionMs);
      resolution.mSecondFlag = true;
      GuiFrameCombatRes* screen = showScreen();
      screen->initResults(&resolution, match->getPlayer(0));
      return screen;
   }
   static void render(GuiFrameCombatRes* screen)
   {
      // Calls the drawing directly, without the canvas. A render is more than drawing here: a
      // screen whose time is up can step or finish in it, and may be deleted by a script on the
      // way.
      screen->onRender(Point2I(0, 0), RectI(Point2I(0, 0), screen->getExtent()));
   }
   // Ticks and renders, one render a tick.
   static void run(const SimObjectPtr<GuiFrameCombatRes>& screen, U32 count)
   {
      // The screen is held by a SimObjectPtr, which turns null when the object is deleted, so the
      // loop ends early instead of touching a deleted screen.
      for (U32 i = 0; i < count && screen; ++i)
      {
         ITickable::advanceTime(ITickable::TickMs);
         // Tested a second time because the tick itself may have deleted the screen.
         if (screen)
            render(screen);
      }
   }
   static S32 currentIndex(GuiFrameCombatRes* screen)
   {
      // Compares objects, not positions, so the answer is -1 when the current frame is not in the
      // list.
      const auto& frames = screen->getFrames();
      for (size_t i = 0; i < frames.size(); ++i)
         if (frames[i].getObject() == screen->getCurrentFrame())
            return S32(i);
      return -1;
   }
   static std::vector<bool> visibility(GuiFrameCombatRes* screen)
   {
      std::vector<bool> shown;
      // A frame that was deleted counts as hidden.
      for (const SimObjectPtr<GuiCResFrame>& frame : screen->getFrames())
         shown.push_back(frame && frame->isVisible());
      return shown;
   }
   static std::string timerText(GuiCombatResTimer* timer)
   {
      return timer && timer->getText() ? timer->getText()->getText() : "(no text)";
   }
   // The frames sent since the last call.
   std::vector<std::string> sentFrames()
   {
      std::vector<std::string> frames;
      // Draining takes the frames off the socket, so a second call without new traffic gives an
      // empty list. The tests use this to show that nothing more was sent.
      for (const auto& [type, body] : mPeer.drainFrames())
         frames.push_back(describeFrame(type, body));
      return frames;
   }
   // Reads one of the counters that SetUp resets to 0.
   static S32 scriptCount(const char* variable) { return Con::getIntVariable(variable); }

   SocketPair mPeer;
   ChatStatusProbe chat;
   // Null until filledScreen or the test itself starts a match.
   Match* match = nullptr;
};

// Frames sit at half of what the mode leaves over 800 x 600: 1280 x 1024 gives 480 / 2 = 240 and
// 424 / 2 = 212, while 1025 x 769 gives 225 / 2 = 112 and 169 / 2 = 84.
TEST_F(CombatResScreen, FramesAreCentredOnTheVideoModeWithTheCountDownAndPortraitOverTheFirst)
{
   struct Case
   {
      Point2I screen, frame;
   } cases[] = {
       {Point2I(1024, 768), Point2I(112, 84)},
       {Point2I(800, 600), Point2I(0, 0)},
       {Point2I(1025, 769), Point2I(112, 84)}, // the halves truncated
       {Point2I(1280, 1024), Point2I(240, 212)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.screen.x);
      // The mode has to be set before the screen is filled, since the positions checked below come
      // from that filling.
      window->resize(c.screen);
      GuiFrameCombatRes* screen = filledScreen(10000, 20000);
      ASSERT_EQ(2u, screen->getFrames().size());
      for (const SimObjectPtr<GuiCResFrame>& frame : screen->getFrames())
      {
         ASSERT_TRUE(frame);
         EXPECT_EQ(c.frame, frame->getPosition());
         EXPECT_EQ(Point2I(800, 600), frame->getExtent());
      }
      GuiCombatResTimer* timer = screen->getTimer();
      ASSERT_NE(nullptr, timer);
      // The offsets add up from the frame's corner: at 1024 x 768 the count-down is at (755, 91)
      // and the portrait at (831, 98).
      EXPECT_EQ(c.frame + Point2I(643, 7), timer->getPosition());
      EXPECT_EQ(Point2I(142, 74), timer->getExtent());
      ASSERT_NE(nullptr, screen->getRacePortrait());
      EXPECT_EQ(timer->getPosition() + Point2I(76, 7), screen->getRacePortrait()->getPosition());
      // Deleted within the loop so that the next case can register its screen under the same name.
      screen->deleteObject();
   }
}

TEST_F(CombatResScreen, ARankedBattleShowsGainsThenResurrectionOfItsKind)
{
   GuiFrameCombatRes* pvp = filledScreen(10000, 20000);
   ASSERT_EQ(2u, pvp->getFrames().size());
   // The list holds base class pointers, so the casts are what tells the kinds of frame apart.
   EXPECT_NE(nullptr, dynamic_cast<GuiGainsFrame*>(pvp->getFrames()[0].getObject()));
   EXPECT_NE(nullptr, dynamic_cast<GuiPvpResurrectionFrame*>(pvp->getFrames()[1].getObject()));
   EXPECT_FALSE(pvp->getTimer()->isInfinite());
   EXPECT_EQ(0, pvp->getFrames()[0]->isDefeated()) << "the resolution says the player won";
   pvp->deleteObject();

   // The first match is taken out of the coupling before the mission takes its place. The mission
   // makes the second frame the other resurrection kind.
   GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
   match = startMatch<GameServer::SinglePlayerMission>();
   resolution.mSecondFlag = false;
   GuiFrameCombatRes* pve = showScreen();
   pve->initResults(&resolution, match->getPlayer(0));
   ASSERT_EQ(2u, pve->getFrames().size());
   EXPECT_NE(nullptr, dynamic_cast<GuiGainsFrame*>(pve->getFrames()[0].getObject()));
   EXPECT_NE(nullptr, dynamic_cast<GuiPveResurrectionFrame*>(pve->getFrames()[1].getObject()));
   EXPECT_TRUE(pve->getTimer()->isInfinite()) << "a mission has no time limit";
   EXPECT_EQ(1, pve->getFrames()[1]->isDefeated());
   run(pve, 1);
   EXPECT_EQ("<just:center>" + phrase("sign_infinity"), timerText(pve->getTimer()));
}

// The total starts at 1 ms and grows by a frame's time when that frame is first shown: 1 + 10000 =
// 10001, then 10001 + 20000 = 30001. Returning to a frame adds nothing, or stepping back and forth
// would buy more time.
TEST_F(CombatResScreen, NextAndBackStepThroughTheFramesAndEachAddsItsTimeOnce)
{
   GuiFrameCombatRes* screen = filledScreen(10000, 20000);
   GuiCombatResTimer* timer = screen->getTimer();
   ASSERT_NE(nullptr, timer);
   // What each step answers, and then: the current frame, which frames
   // show and the count-down's total.
   struct Step
   {
      // The two ends answer differently: back on the first frame stays there and answers true,
      // next on the last stays there and answers false.
      const char* step;
      bool answer;
      S32 current;
      std::vector<bool> shown;
      S32 total;
   } steps[] = {
       {"back on the first", true, 0, {true, false}, 10001},
       {"next", true, 1, {false, true}, 30001},
       {"next on the last", false, 1, {false, true}, 30001},
       {"back", true, 0, {true, false}, 30001},
       {"next again", true, 1, {false, true}, 30001},
       {"back again", true, 0, {true, false}, 30001},
   };
   EXPECT_EQ(0, currentIndex(screen));
   EXPECT_EQ((std::vector<bool>{true, false}), visibility(screen));
   EXPECT_EQ(10001, timer->getTotal()) << "the first frame's time, shown as the screen fills";
   for (const Step& s : steps)
   {
      SCOPED_TRACE(s.step);
      const std::string step = s.step;
      // The step's name picks the call: rfind from position 0 is a prefix test, so "next on the
      // last" and "next again" both go forward and the rest go back.
      const bool answer =
          step.rfind("next", 0) == 0 ? screen->showNextFrame() : screen->showPreviousFrame();
      EXPECT_EQ(s.answer, answer);
      EXPECT_EQ(s.current, currentIndex(screen));
      EXPECT_EQ(s.shown, visibility(screen));
      EXPECT_EQ(s.total, timer->getTotal());
   }
   EXPECT_TRUE(sentFrames().empty()) << "stepping sends nothing";
}

TEST_F(CombatResScreen, AGainsTimeOfZeroLeavesTheFirstFrameAfterOneTick)
{
   SimObjectPtr<GuiFrameCombatRes> screen = filledScreen(0, 20000);
   // Renders without a tick, so elapsed is still 0 of a total of 1 ms and the frame must stay.
   render(screen);
   EXPECT_EQ(0, currentIndex(screen)) << "1 ms left before the first tick";
   // The tick brings elapsed to 32 of 1 ms, so the render steps on and the second frame's 20000 ms
   // are added.
   run(screen, 1);
   EXPECT_EQ(1, currentIndex(screen));
   EXPECT_EQ(20001, screen->getTimer()->getTotal());
   run(screen, 624); // 32 + 624 x 32 = 20000 ms
   EXPECT_EQ(1, currentIndex(screen));
   EXPECT_TRUE(sentFrames().empty());
   // After 20000 of 20001 ms one more tick passes the total. The last frame has no successor, so
   // the screen finishes and sends its choices and the match's request.
   run(screen, 1);
   EXPECT_EQ(2u, sentFrames().size()) << "the resurrection frame's time ran out";
}

TEST_F(CombatResScreen, EachKindOfChoiceIsTheLastNonEmptyMapOfItsKind)
{
   GuiFrameCombatRes* screen = filledScreen(10000, 20000);
   ASSERT_EQ(2u, screen->getFrames().size());
   // References into the frames themselves, so the maps set below are what collectChoices reads.
   CombatResChoices& gains = screen->getFrames()[0]->getChoices();
   CombatResChoices& revival = screen->getFrames()[1]->getChoices();
   // Both are emptied first so that no choice made while the screen was filled can show up in the
   // result.
   gains = CombatResChoices();
   revival = CombatResChoices();
   gains.mRevivedUnits = {{1, 1}};
   gains.mGnosisItems = {{7, 2}, {8, 1}};
   revival.mRevivedUnits = {{4, 3}};
   revival.mSoulShardItems = {{9, 5}};
   // The merge goes by whole maps: the unit map {1, 1} of the first frame is dropped, not joined
   // with {4, 3} of the second.
   screen->collectChoices();
   const CombatResChoices& merged = screen->getChoices();
   EXPECT_EQ((ChoiceMap{{4, 3}}), merged.mRevivedUnits) << "the later frame's map replaces";
   EXPECT_EQ((ChoiceMap{{7, 2}, {8, 1}}), merged.mGnosisItems) << "an empty map erases nothing";
   EXPECT_EQ((ChoiceMap{{9, 5}}), merged.mSoulShardItems);
}

// The units are picked while points last: one of 30 leaves 15, the one of 20 no longer fits, and
// three of 5 use up the rest.
TEST_F(CombatResScreen, ExpiryOnTheLastFrameFinishesOnceAndSendsTheChoicesThenTheMatchsRequest)
{
   match = startMatch();
   // 45 points for losses of 2 x 30, 1 x 20 and 4 x 5: one 30, three 5.
   for (S32 type : {301, 302, 303})
      addUnitType(type);
   loss(301, 2, 30);
   loss(302, 1, 20);
   loss(303, 4, 5);
   resolution.mFirstValue = 45;
   resolution.mSecondValue = 45;
   resolution.mFourthValue = 64;
   resolution.mFifthValue = 64;
   SimObjectPtr<GuiFrameCombatRes> screen = showScreen();
   screen->initResults(&resolution, match->getPlayer(0));
   // The total is 1 + 64 = 65 ms. The third tick makes 96 and steps on, raising the total to 129,
   // and the fifth makes 160 and finishes.
   run(screen, 2); // 64 of 65 ms: the gains frame is still up
   EXPECT_EQ(0, currentIndex(screen));
   run(screen, 1);
   EXPECT_EQ(1, currentIndex(screen));
   EXPECT_TRUE(sentFrames().empty());
   run(screen, 1); // 128 of 129 ms
   ASSERT_TRUE(screen);
   EXPECT_FALSE(screen->isFinished());
   run(screen, 1); // 160: the last frame's time is up
   ASSERT_TRUE(screen);
   EXPECT_TRUE(screen->isFinished());
   // More renders, a step and the script's next each meet a finished screen here. None of them may
   // send the choices or run the scripts again.
   run(screen, 100);
   screen->showNextFrame();
   onCombatResNext();
   const std::vector<std::string> sent = sentFrames();
   ASSERT_EQ(2u, sent.size());
   // After the first word come a count of 2 and the pairs 301 x 1 (12d) and 303 x 3 (12f). The two
   // zero words are the counts of the empty item maps.
   EXPECT_EQ("23: 0000000e 00000002 0000012d 00000001 0000012f 00000003 00000000 00000000",
             sent[0]);
   EXPECT_EQ(0u, sent[1].rfind("23: 0000000e ", 0)) << sent[1];
   // The searched text is 18 characters long, so starting 18 from the end lets it match only as
   // the frame's very end.
   EXPECT_NE(std::string::npos, sent[1].find(" 00000000 00000000", sent[1].size() - 18))
       << "the match's request carries no items: " << sent[1];
   EXPECT_EQ(1, scriptCount("$endGameCalls"));
   EXPECT_EQ(1, scriptCount("$startMatchGuiCalls"));
   EXPECT_EQ(std::vector<U16>{1}, chat.statuses);
   EXPECT_EQ(1, currentIndex(screen)) << "a finished screen steps no more";
   EXPECT_FALSE(screen->showPreviousFrame());
}

TEST_F(CombatResScreen, WithoutAMatchAtTheFinishOnlyTheChoicesGoAndNoScriptRuns)
{
   GuiFrameCombatRes* screen = filledScreen(10000, 20000);
   // The match goes after the screen is filled but before it finishes, so the finish has to cope
   // with none.
   GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
   screen->showNextFrame();
   // The screen is already on its last frame, so next finishes it.
   onCombatResNext();
   // With no losses added there is nothing to revive, which leaves three counts of zero.
   EXPECT_EQ(std::vector<std::string>{"23: 0000000e 00000000 00000000 00000000"}, sentFrames());
   EXPECT_EQ(0, scriptCount("$endGameCalls"));
   EXPECT_EQ(0, scriptCount("$startMatchGuiCalls"));
   EXPECT_EQ(std::vector<U16>{1}, chat.statuses) << "the chat status is still set";
}

TEST_F(CombatResScreen, AScriptMayDeleteTheScreenWhileItFinishes)
{
   // Held by a SimObjectPtr because the test outlives the screen and asks whether it is gone.
   SimObjectPtr<GuiFrameCombatRes> screen = filledScreen(32, 32);
   // Replaces the endGame defined in SetUp with one that deletes the screen in the middle of its
   // finish.
   Con::evaluate("function endGame() { $endGameCalls++; GUI_CombatRes.delete(); }");
   // The totals are 33 and then 65 ms, so the third tick at 96 ms finishes, and run stops there
   // although it was asked for ten.
   run(screen, 10); // expiry on both frames: the finish deletes the screen in its render
   EXPECT_FALSE(screen);
   EXPECT_EQ(1, scriptCount("$endGameCalls"));
   EXPECT_EQ(1, scriptCount("$startMatchGuiCalls")) << "the scripts after it still run";
   EXPECT_EQ(std::vector<U16>{1}, chat.statuses);
   EXPECT_EQ(2u, sentFrames().size());
   // With the screen gone, the script's next finds nothing to act on and must not send again.
   onCombatResNext();
   EXPECT_TRUE(sentFrames().empty());
}

TEST_F(CombatResScreen, AnUnrankedBattleHasOneFrameAnInfiniteCountDownAndFinishesAtNext)
{
   match = startMatch();
   match->mUnranked = true;
   SimObjectPtr<GuiFrameCombatRes> screen = showScreen();
   // The same screen is filled twice, once for each outcome, so the second round also replaces the
   // first round's frame.
   for (bool victory : {true, false})
   {
      resolution.mSecondFlag = victory;
      screen->initResults(&resolution, match->getPlayer(0));
      ASSERT_EQ(1u, screen->getFrames().size());
      auto* frame = dynamic_cast<GuiUnrankedFrame*>(screen->getFrames()[0].getObject());
      ASSERT_NE(nullptr, frame);
      EXPECT_EQ(victory ? "<just:center>Victory" : "<just:center>Defeat",
                textOf(frame->getTitle()));
      EXPECT_EQ("<just:center>" + phrase("combatres_unranked_text"),
                textOf(frame->getUnrankedText()));
      EXPECT_FALSE(frame->getRows()->isVisible());
      EXPECT_TRUE(screen->getTimer()->isInfinite());
   }
   // 2000 ticks are 64 seconds, which must not end a battle without a time limit.
   run(screen, 2000);
   EXPECT_FALSE(screen->isFinished()) << "no time limit";
   EXPECT_TRUE(sentFrames().empty());
   // The only frame is also the last, so its button finishes the screen at once.
   click(screen->getFrames()[0]->getNextButton());
   EXPECT_TRUE(screen->isFinished());
   EXPECT_EQ(2u, sentFrames().size());
   EXPECT_EQ(1, scriptCount("$endGameCalls"));
}

TEST_F(CombatResScreen, ASecondResolutionReplacesTheFramesCountDownAndPortrait)
{
   // Capturing starts before the first filling, so a clash between the names of old and new rows
   // would be recorded.
   ConsoleCapture capture;
   SimObjectPtr<GuiFrameCombatRes> screen = filledScreen(10000, 20000);
   ASSERT_NE(nullptr, Sim::findObject("GUI_CR_Gains")) << "each frame's rows by their name";
   // A copy of the tracking pointers. Each turns null when its frame is deleted, even after the
   // screen's own list has been replaced.
   const std::vector<SimObjectPtr<GuiCResFrame>> before = screen->getFrames();
   SimObjectPtr<GuiCombatResTimer> oldTimer = screen->getTimer();
   SimObjectPtr<GuiBitmapCtrl> oldPortrait = screen->getRacePortrait();
   // Lets 320 ms pass so that the elapsed 0 checked below can only come from a new count-down.
   run(screen, 10);
   screen->initResults(&resolution, match->getPlayer(0));
   for (const SimObjectPtr<GuiCResFrame>& frame : before)
      EXPECT_FALSE(frame) << "an earlier frame is left";
   EXPECT_FALSE(oldTimer);
   EXPECT_FALSE(oldPortrait);
   EXPECT_EQ(2u, screen->getFrames().size());
   EXPECT_EQ(10001, screen->getTimer()->getTotal());
   EXPECT_EQ(0, screen->getTimer()->getElapsed());
   U32 frames = 0, timers = 0;
   // Counts the screen's children as well as its list, because a frame or count-down left behind
   // would still be drawn. Each comparison adds 0 or 1.
   for (U32 i = 0; i < screen->size(); ++i)
   {
      frames += dynamic_cast<GuiCResFrame*>(screen->at(i)) != nullptr;
      timers += dynamic_cast<GuiCombatResTimer*>(screen->at(i)) != nullptr;
   }
   EXPECT_EQ(2u, frames);
   EXPECT_EQ(1u, timers);
   // Deleted before the errors are read so that those of the removal are included.
   screen->deleteObject();
   EXPECT_EQ(std::vector<std::string>{}, capture.errors()) << "the rows' names come and go cleanly";
}

TEST_F(CombatResScreen, ThePortraitIsTheRaceOfThePlayerOrTheCovenantsWithoutOne)
{
   match = startMatch();
   GuiFrameCombatRes* screen = showScreen();
   // A null player is allowed and gives the covenant portrait.
   screen->initResults(&resolution, nullptr);
   EXPECT_STREQ("vexa/client/gui/lobby/images/race_portrait_covenant",
                screen->getRacePortrait()->getBitmapName());
   match->getPlayer(0)->mInfo->raceCode = 1;
   screen->initResults(&resolution, match->getPlayer(0));
   EXPECT_STREQ("vexa/client/gui/lobby/images/race_portrait_thul",
                screen->getRacePortrait()->getBitmapName());
}

TEST_F(CombatResScreen, TheMatchFillsTheScreenOnlyWhenItIsOne)
{
   match = startMatch();
   resolution.mFourthValue = 5000;
   GuiFrameCombatRes* screen = showScreen();
   // The match looks for the screen itself. Only the first frame's time counts so far: 1 + 5000 =
   // 5001.
   match->initCombatResolution(resolution);
   EXPECT_EQ(Match::CombatResolution, match->mState);
   EXPECT_EQ(2u, screen->getFrames().size());
   EXPECT_EQ(5001, screen->getTimer()->getTotal());
   // Frees the name for the plain control registered next.
   screen->deleteObject();

   // Another object of that name is told nothing.
   show(new GuiControl, Point2I(10, 10), "GUI_CombatRes");
   // The object found under the name is now of another class, so the match, next and back must all
   // leave it alone.
   match->initCombatResolution(resolution);
   onCombatResNext();
   onCombatResBack();
   EXPECT_TRUE(sentFrames().empty());
}

TEST_F(CombatResScreen, ScriptsReachTheFramesAndTheCurrentOnesHeadingAndNextButton)
{
   GuiFrameCombatRes* screen = showScreen();
   // Returns the script's answer as a string, in which an object is its id and "0" stands for
   // none.
   const auto ask = [](const char* method)
   { return std::string(Con::evaluatef("return GUI_CombatRes.%s();", method)); };
   EXPECT_EQ("0", ask("getFrameCount"));
   EXPECT_EQ("0", ask("getCurrentFrame")) << "nothing before the results";
   EXPECT_EQ("0", ask("getNextButton"));
   match = startMatch();
   screen->initResults(&resolution, match->getPlayer(0));
   // Steps to the second frame so that the answers below cannot be those of a method that simply
   // returns the first.
   screen->showNextFrame();
   GuiCResFrame* second = screen->getFrames()[1];
   EXPECT_EQ("2", ask("getFrameCount"));
   EXPECT_EQ(std::to_string(second->getId()), ask("getCurrentFrame"));
   EXPECT_EQ(std::to_string(second->getTitle()->getId()), ask("getFrameTitle"));
   EXPECT_EQ(std::to_string(second->getNextButton()->getId()), ask("getNextButton"));
}

TEST_F(CombatResScreen, TheCountDownShowsWholeSecondsLeftTruncatedTowardZero)
{
   auto* timer = show(new GuiCombatResTimer, Point2I(142, 74));
   // With the clock switched off, the count-down moves only by the tick calls made here.
   timer->setTicking(false); // driven by hand below
   timer->addTotal(30000);
   timer->tick();
   EXPECT_EQ("<just:center>29", timerText(timer)); // (30001 - 32) / 1000
   EXPECT_FLOAT_EQ(1.0f - 32.0f / 30001.0f, timer->getFraction());
   // Ticks until the time left is the case's.
   struct Case
   {
      // The text is the time left divided by 1000 in whole numbers: 999 and -999 both show 0, and
      // -1000 shows -1. Expiry goes by milliseconds instead, so 1 ms left shows 0 without being
      // expired.
      S32 left;
      const char* text;
      bool expired;
   } cases[] = {
       {1000, "1", false}, {999, "0", false}, {1, "0", false},     {0, "0", true},
       {-1, "0", true},    {-999, "0", true}, {-1000, "-1", true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.left);
      auto* counting = show(new GuiCombatResTimer, Point2I(142, 74));
      counting->setTicking(false);
      // 32 x 40 = 1280 elapsed after 40 ticks; the total leaves c.left.
      counting->addTotal(1280 + c.left - 1);
      // The 1 taken off above makes up for the millisecond a new count-down starts with. For 999
      // left, 2278 is added, the total is 2279, and 2279 - 1280 = 999.
      for (int i = 0; i < 40; ++i)
         counting->tick();
      EXPECT_EQ(1280, counting->getElapsed());
      EXPECT_EQ(std::string("<just:center>") + c.text, timerText(counting));
      EXPECT_EQ(c.expired, counting->isExpired());
   }
}

TEST_F(CombatResScreen, AnInfiniteCountDownDrawsAFullDiscAndNeverExpires)
{
   auto* timer = show(new GuiCombatResTimer, Point2I(142, 74));
   timer->setInfinite("oo");
   // This count-down keeps its clock, unlike those above, so 160 seconds of ticks do reach it and
   // elapsed must still be 0.
   for (int i = 0; i < 5000; ++i)
      ITickable::advanceTime(ITickable::TickMs);
   EXPECT_FALSE(timer->isExpired());
   EXPECT_EQ(0, timer->getElapsed());
   EXPECT_EQ("<just:center>oo", timerText(timer));
   // Clears what was drawn before, so the first colour recorded belongs to this render, which
   // draws the disc before anything else.
   window->device->clearLog();
   timer->onRender(Point2I(100, 50), RectI(Point2I(100, 50), Point2I(142, 74)));
   const std::vector<std::string> colours = window->fillColours();
   ASSERT_FALSE(colours.empty());
   EXPECT_EQ("143 56 56 255", colours.front()) << "the disc in its red";
}
} // namespace
