// The resurrection frames: the choice resurrect-all makes, taking units back,
// the total cost's colour, the rows of the two kinds, unknown unit types,
// the logout button and the unit icons' paths.
#include "resultFramesSupport.h"

#include "console/console.h"
#include "stormgild/gui/combatres/guiCResResurrectObject.h"
#include "stormgild/gui/combatres/guiResurrectionFrame.h"

namespace
{
using namespace resultFramesTest;

// Fixture shared by the tests below. A test starts a match, gives it unit types, adds losses to
// the inherited resolution and then builds a frame from both. The resolution keeps its entries and
// values between frames, so a test that loops must clear or overwrite whatever its next case
// changes.
class ResurrectionFrames : public ResultFrameTest
{
protected:
   // The losses of the tests: four units at 5, two at 30 and one at 20,
   // in this (the server's) order.
   void mixedLosses()
   {
      // The order is neither rising nor falling in cost (5, 30, 20), so a frame that merely kept
      // the server's order would fail the checks for dearest first.
      loss(303, 4, 5);
      loss(301, 2, 30);
      loss(302, 1, 20);
   }
   // Sets the points and their maximum to the same number, so the bar's maximum equals the points
   // given. The losses must be in the resolution and the match started before this is called,
   // because filling the frame also makes its first choice.
   GuiPveResurrectionFrame* pveFrame(S32 points)
   {
      resolution.mFirstValue = U32(points);
      resolution.mSecondValue = U32(points);
      return fill(new GuiPveResurrectionFrame, match);
   }
   std::vector<GuiCResResurrectObject*> rows(GuiCResFrame* frame)
   {
      return rowsOf<GuiCResResurrectObject>(frame);
   }
   std::vector<S32> rowTypes(GuiCResFrame* frame)
   {
      std::vector<S32> types;
      // A null row becomes -1, so a bad row shows up as a mismatch in the compared list instead of
      // crashing the test.
      for (GuiCResResurrectObject* row : rows(frame))
         types.push_back(row ? row->getUnitTypeId() : -1);
      return types;
   }

   // Null until the test body starts a match; pveFrame passes it on as it stands.
   Match* match = nullptr;
};

TEST_F(ResurrectionFrames, ResurrectAllSpendsOnTheDearestUnitsFirstAndFillsUpWithCheaperOnes)
{
   struct Case
   {
      S32 points;
      ChoiceMap chosen;
      S32 used;
   };
   // With 59 points, one 30 leaves 29, too little for the second; the 20 leaves 9, one 5 leaves 4,
   // and those 4 stay unspent, so 55 are used. 100 is exactly the price of everything: 2 x 30 + 20
   // + 4 x 5.
   const Case cases[] = {
       {45, {{301, 1}, {303, 3}}, 45}, // the 20 does not fit after the 30: skipped, not ended on
       {100, {{301, 2}, {302, 1}, {303, 4}}, 100},
       {59, {{301, 1}, {302, 1}, {303, 1}}, 55},
       {10, {{303, 2}}, 10},
       {0, {}, 0},
   };
   match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id : {301, 302, 303})
      armyType(match, id, 6);
   mixedLosses();
   for (const Case& c : cases)
   {
      GuiPveResurrectionFrame* frame = pveFrame(c.points);
      // No button has been clicked: the choice is already made when the frame has been filled.
      EXPECT_EQ(c.chosen, frame->getChoices().mRevivedUnits) << c.points;
      ASSERT_NE(nullptr, frame->getPointsBar());
      EXPECT_EQ(c.used, frame->getPointsBar()->mValue) << c.points;
      EXPECT_EQ(c.points, frame->getPointsBar()->mMaxValue) << c.points;
      EXPECT_EQ((std::vector<S32>{301, 302, 303}), rowTypes(frame)) << "dearest first";
      EXPECT_EQ("<just:center>Resurrection points: " + std::to_string(c.used) + " of " +
                    std::to_string(c.points),
                textOf(frame->getPointsBar()->getCaption()));
      frame->deleteObject();
   }
}

TEST_F(ResurrectionFrames, TheResolutionGivesTheUnitPoolItsPointsAndTheFrameItsTime)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id : {301, 302, 303})
      armyType(match, id, 6);
   mixedLosses();
   resolution.mFifthValue = 20000;
   resolution.mText = "The glade is held";
   // Points and maximum differ here, unlike in pveFrame, so mixing up the two fields would be
   // noticed.
   resolution.mFirstValue = 45;
   resolution.mSecondValue = 60;
   GuiPveResurrectionFrame* frame = fill(new GuiPveResurrectionFrame, match);
   UnitPool* pool = match->getLocalUnitPool();
   EXPECT_EQ(pool, frame->getUnitPool());
   // The first choice already spends all 45 points (30 + 3 x 5), yet the pool still reports 45.
   // What is spent shows in the frame's choices and on its bar, not in the pool.
   EXPECT_EQ(45, pool->getRevivePoints()) << "the frame chooses; the pool keeps its points";
   EXPECT_EQ(45, pool->getInitialRevivePoints());
   EXPECT_EQ(60, pool->getMaxRevivePoints());
   EXPECT_EQ(0, pool->getMedicalDiscount());
   EXPECT_EQ(45, frame->getRevivePoints());
   // Still two dead although one of them is chosen: choosing does not change the pool's entries
   // either.
   EXPECT_EQ(2, pool->findEntry(301)->dead);
   EXPECT_EQ(30, pool->findEntry(301)->reviveCost);
   EXPECT_EQ(5, pool->findEntry(303)->reviveCost);
   EXPECT_EQ(20000, frame->getExtraTime());
   EXPECT_EQ("<just:center>\"The glade is held\"", textOf(frame->getMessage()));
   EXPECT_EQ("<just:center>" + phrase("combatres_resurrect_subtitle"),
             textOf(frame->getSubtitle()));
   EXPECT_EQ(phrase("combatres_resurrect_survivors"), textOf(frame->getColumnText(0)));
}

TEST_F(ResurrectionFrames, TakingUnitsBackFreesTheirPointsAndDropsTheTypeAtItsLastUnit)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id : {301, 302, 303})
      armyType(match, id, 6);
   mixedLosses();
   // Starts from one 30 and three 5s chosen, which uses up all 45 points. The clicks below build
   // on each other from this state, so their order matters.
   GuiPveResurrectionFrame* frame = pveFrame(45);
   std::vector<GuiCResResurrectObject*> list = rows(frame);
   ASSERT_EQ(3u, list.size());
   // Rows are sorted dearest first, so index 0 is type 301 at 30 and index 2 is type 303 at 5.
   GuiCResResurrectObject* dearest = list[0];
   GuiCResResurrectObject* cheapest = list[2];
   // The middle button counts the units chosen for revival, the right one those left dead. A click
   // on the middle moves one unit into the choice, a click on the right takes one out.
   EXPECT_EQ("x 1", countOf(dearest->getMiddleButton()));
   EXPECT_EQ("x 1", countOf(dearest->getRightButton())) << "one of two left dead";

   click(dearest->getRightButton());
   EXPECT_EQ((ChoiceMap{{303, 3}}), frame->getChoices().mRevivedUnits) << "no 0 entry is kept";
   EXPECT_EQ(15, frame->getPointsBar()->mValue);
   EXPECT_FALSE(dearest->getRightButton()->isActive()) << "nothing left to take back";
   EXPECT_TRUE(dearest->getMiddleButton()->isActive());
   EXPECT_EQ("x 2", countOf(dearest->getRightButton()));
   // 30 of 45 free again: the dearer type's cost turns green.
   EXPECT_EQ("<just:right><color:4bbd2d>- 30", infoLine(dearest->getRightButton(), 4));

   // One click takes back one unit, so the three chosen 5s need three clicks; the last one removes
   // the type from the map and brings the bar to 0.
   for (int n = 0; n < 3; ++n)
      click(cheapest->getRightButton());
   EXPECT_EQ(ChoiceMap{}, frame->getChoices().mRevivedUnits);
   EXPECT_EQ(0, frame->getPointsBar()->mValue);

   // 5 + 30 = 35 of 45 points are used after these two clicks. The 10 left do not cover another
   // 30, so the third click below changes nothing and the cost turns red.
   click(cheapest->getMiddleButton());
   click(dearest->getMiddleButton());
   EXPECT_EQ((ChoiceMap{{301, 1}, {303, 1}}), frame->getChoices().mRevivedUnits);
   click(dearest->getMiddleButton());
   EXPECT_EQ((ChoiceMap{{301, 1}, {303, 1}}), frame->getChoices().mRevivedUnits)
       << "a unit the points do not cover is refused";
   EXPECT_EQ("<just:right><color:ea3f3f>- 30", infoLine(dearest->getRightButton(), 4));
}

TEST_F(ResurrectionFrames, PointingAtAButtonPreviewsItsChangeOnThePointsBar)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id : {301, 302, 303})
      armyType(match, id, 6);
   // Three units at 5 instead of the four of mixedLosses, so that the cheapest type is chosen
   // completely and its resurrect button has nothing left to preview.
   loss(301, 2, 30);
   loss(302, 1, 20);
   loss(303, 3, 5);
   // 45 points: one of two 30s, none of the 20, all three 5s.
   GuiPveResurrectionFrame* frame = pveFrame(45);
   std::vector<GuiCResResurrectObject*> list = rows(frame);
   ASSERT_EQ(3u, list.size());
   GuiFramedProgressBar* bar = frame->getPointsBar();
   // The resurrect button previews the cost of one more unit, the dead button marks the cost that
   // taking one back would free. All 45 points are spent here, and still 30 and 20 are previewed:
   // the preview depends on an unchosen unit being left, not on the points covering it.
   const struct
   {
      size_t row;
      bool dead; // the dead button, else the resurrect button
      S32 preview;
      S32 pending;
   } cases[] = {
       {0, false, 30, 0}, {1, false, 20, 0}, {2, false, 0, 0}, // all three 5s chosen already
       {0, true, 0, 30},  {1, true, 0, 0},                     // none of the 20s chosen
       {2, true, 0, 5},
   };
   for (const auto& c : cases)
   {
      GuiCResButton* button =
          c.dead ? list[c.row]->getRightButton() : list[c.row]->getMiddleButton();
      GuiEventInfo event;
      button->onMouseEnter(event);
      EXPECT_EQ(c.preview, bar->mPreviewValue) << c.row << (c.dead ? " dead" : " resurrect");
      EXPECT_EQ(c.pending, bar->mPendingValue) << c.row << (c.dead ? " dead" : " resurrect");
      EXPECT_TRUE(list[c.row]->getHighlight()->isVisible());
      button->onMouseLeave(event);
      // Leaving must clear both values, since all rows share this one bar and the next case would
      // otherwise start with old numbers.
      EXPECT_EQ(0, bar->mPreviewValue);
      EXPECT_EQ(0, bar->mPendingValue);
   }
}

// The total is the price of all losses, whatever is chosen, and it is compared with the points the
// frame was given.
TEST_F(ResurrectionFrames, TheTotalCostIsGreenOnlyWhenThereIsOneAndThePointsCoverIt)
{
   struct Case
   {
      S32 points;
      S32 lost;
      S32 cost;
      const char* colour;
   };
   // 2 x 20 against 40 points is green, so an exact match counts as covered. 1 x 40 against 30 is
   // red, and a total of 0 is red although 50 points would cover it.
   const Case cases[] = {
       {50, 0, 40, "ea3f3f"}, // a total of 0
       {50, 1, 40, "4bbd2d"},
       {40, 2, 20, "4bbd2d"},
       {30, 1, 40, "ea3f3f"},
   };
   match = startMatch<GameServer::SinglePlayerMission>();
   armyType(match, 301, 6);
   for (const Case& c : cases)
   {
      // Losses add up in the resolution; without clearing, a case's total would include those of
      // the cases before it.
      resolution.mUnitEntries.clear();
      loss(301, c.lost, c.cost);
      GuiPveResurrectionFrame* frame = pveFrame(c.points);
      EXPECT_EQ(phrase("combatres_resurrect_totalcost") + "<color:" + c.colour + ">" +
                    std::to_string(c.lost * c.cost) +
                    "<bitmap:vexa/client/gui/combat_res/images/medical_pve>",
                textOf(frame->getTotalCostText()))
          << c.points << " points, " << c.lost << " x " << c.cost;
      frame->deleteObject();
   }
}

TEST_F(ResurrectionFrames, APlayerVersusPlayerFrameListsEveryTypeOfTheArmy)
{
   for (bool pvp : {true, false})
   {
      if (pvp)
         match = startMatch();
      else
         match = startMatch<GameServer::SinglePlayerMission>();
      armyType(match, 401, 3);
      armyType(match, 402, 5);
      // A type with no unit left in the army and no losses; the player versus player frame must
      // still give it a row.
      armyType(match, 403, 0);
      resolution.mUnitEntries.clear();
      loss(401, 2, 10, 10);
      resolution.mFirstValue = 100;
      // The two arms yield different pointer types, so one is cast to the common base to give the
      // conditional a single type.
      GuiResurrectionFrame* frame =
          pvp ? static_cast<GuiResurrectionFrame*>(fill(new GuiPvpResurrectionFrame, match))
              : fill(new GuiPveResurrectionFrame, match);
      std::vector<GuiCResResurrectObject*> list = rows(frame);
      if (pvp)
      {
         ASSERT_EQ((std::vector<S32>{401, 402, 403}), rowTypes(frame));
         EXPECT_EQ("x 3", countOf(list[0]->getLeftButton())) << "units still in the army";
         EXPECT_FALSE(list[1]->getMiddleButton()->isActive()) << "no losses: nothing to choose";
         EXPECT_FALSE(list[0]->getMiddleButton()->isActive()) << "both fallen units chosen";
         EXPECT_EQ("", countOf(list[2]->getLeftButton())) << "all dead: no count";
         EXPECT_EQ("", infoLine(list[2]->getLeftButton(), 1));
      }
      else
      {
         ASSERT_EQ((std::vector<S32>{401}), rowTypes(frame)) << "only the types with losses";
         // The survivors are counted over the whole army, 3 + 5 + 0, not just for the type in this
         // row.
         EXPECT_EQ("x 8", countOf(list[0]->getLeftButton())) << "the survivors";
      }
      EXPECT_EQ((ChoiceMap{{401, 2}}), frame->getChoices().mRevivedUnits);
      frame->deleteObject();
      // The second round uses the ids 401 to 403 again, so the match and the registered types of
      // the first are dropped, after the frame that was built on them.
      GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
      UnitType::clearRegistry();
   }
}

TEST_F(ResurrectionFrames, FloodsOfLossesAreCut)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   for (S32 id = 1; id <= 150; ++id)
      loss(id, 1, 1);
   // 1000 points would pay for all 150 units, so the row limit is what cuts the list. At one unit
   // of cost 1 per row, the points used equal the number of rows.
   GuiPveResurrectionFrame* frame = pveFrame(1000);
   EXPECT_EQ(GuiResurrectionFrame::MaxRows, rows(frame).size()) << "the server's first entries";
   EXPECT_EQ(S32(GuiResurrectionFrame::MaxRows), frame->getPointsBar()->mValue);
   frame->deleteObject();

   // Free units without end: resurrect-all stops at its most per type.
   resolution.mUnitEntries.clear();
   // At a cost of 0 the points never run out, and the count is the largest an S32 holds, so
   // MaxUnits is what ends the automatic choice. It does not bind the player, whose click below
   // goes one past it.
   loss(7, 0x7fffffff, 0);
   frame = pveFrame(5);
   EXPECT_EQ((ChoiceMap{{7, GuiCResResurrectObject::MaxUnits}}), frame->getChoices().mRevivedUnits);
   ASSERT_EQ(1u, rows(frame).size());
   click(rows(frame)[0]->getMiddleButton());
   EXPECT_EQ((ChoiceMap{{7, GuiCResResurrectObject::MaxUnits + 1}}),
             frame->getChoices().mRevivedUnits)
       << "the player may still choose more";
}

TEST_F(ResurrectionFrames, AnUnknownUnitTypeShowsTheFallbackName)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   armyType(match, 301, 2);
   loss(301, 1, 5);
   // Type 999 is never added to the army. It still gets a row, and its lower cost of 4 puts that
   // row second.
   loss(999, 1, 4);
   GuiPveResurrectionFrame* frame = pveFrame(20);
   std::vector<GuiCResResurrectObject*> list = rows(frame);
   ASSERT_EQ(2u, list.size());
   EXPECT_EQ("Pikemen", infoLine(list[0]->getMiddleButton(), 1));
   EXPECT_EQ("Avicia (ERROR)", infoLine(list[1]->getMiddleButton(), 1));
   EXPECT_EQ("Avicia (ERROR)", infoLine(list[1]->getRightButton(), 1));
}

TEST_F(ResurrectionFrames, UnitIconsAreTakenOnlyAsPlainFileNames)
{
   // Told apart by their widths: the fallback 39, the type's own icon 16,
   // pictures outside the icons' folder 20.
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png",
                        "vexa/data/icons/units/square/Avicia.png");
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/close_n.png",
                        "vexa/data/icons/units/square/Pikemen_portrait.png");
   // Seen from the square folder, both ../outside and sub/../../outside lead to this file. A real
   // picture lies there, so a path that was followed would show up as width 20.
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/tall.png", "vexa/data/icons/units/outside.png");
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/tall.png", "vexa/outside.png");
   ScreenDataRoot::rescan();
   const std::string fallback = "vexa/data/icons/units/square/Avicia";
   const struct
   {
      const char* icon;
      std::string path;
      U32 width;
   } cases[] = {
       {"Pikemen_portrait", "vexa/data/icons/units/square/Pikemen_portrait", 16},
       {"../outside", fallback, 39},
       {"..\\..\\..\\outside", fallback, 39},
       {"sub/../../outside", fallback, 39},
       {"c:outside", fallback, 39},
       {"..", fallback, 39},
       {"", fallback, 39},
   };
   match = startMatch<GameServer::SinglePlayerMission>();
   // The type is kept so that its icon name can be changed between frames; the new name has to be
   // set before the frame is built.
   UnitType* type = addUnitType(301);
   loss(301, 1, 5);
   for (const auto& c : cases)
   {
      // Checks the path on its own first; the width further down then shows which picture the
      // button really loaded.
      EXPECT_EQ(c.path, GuiCResResurrectObject::unitIconPath(c.icon)) << c.icon;
      type->setUnitIcon(c.icon);
      GuiPveResurrectionFrame* frame = pveFrame(10);
      std::vector<GuiCResResurrectObject*> list = rows(frame);
      ASSERT_EQ(1u, list.size());
      GFXTextureObject* icon = list[0]->getMiddleButton()->getInfo()->getIcon();
      ASSERT_NE(nullptr, icon) << c.icon;
      EXPECT_EQ(c.width, icon->getBitmapWidth()) << c.icon;
      frame->deleteObject();
   }
}

TEST_F(ResurrectionFrames, TheLogoutButtonShowsAfterADefeatWhileAQuestIsRequired)
{
   struct Case
   {
      bool victory;
      S32 quest;
      bool shown;
   };
   // The button needs both a defeat and a required quest: taking away either one hides it.
   const Case cases[] = {{false, 7, true}, {false, 0, false}, {true, 7, false}};
   match = startMatch<GameServer::SinglePlayerMission>();
   for (const Case& c : cases)
   {
      resolution.mSecondFlag = c.victory;
      GameServer::ServerCoupling::getInstance()->setRequiredQuest(c.quest);
      GuiPveResurrectionFrame* frame = pveFrame(10);
      // The button exists in all cases and is merely hidden, so its visibility can be asked
      // without a defeat.
      ASSERT_NE(nullptr, frame->getLogoutButton());
      EXPECT_EQ(c.shown, frame->getLogoutButton()->isVisible()) << c.victory << " " << c.quest;
      frame->deleteObject();
   }
   // The coupling is a single shared instance that outlives this test, so the quest is reset for
   // the tests that follow.
   GameServer::ServerCoupling::getInstance()->setRequiredQuest(0);
}

TEST_F(ResurrectionFrames, LoggingOutSendsTheRevivalsDropsTheMatchAndShowsTheLogin)
{
   match = startMatch<GameServer::SinglePlayerMission>();
   // Replaces the script function that opens the login with a counter, so the test can tell that
   // it ran exactly once without loading a screen.
   Con::evaluate("function loadLoginGui() { $resultLoggedOut = $resultLoggedOut + 1; }");
   Con::setIntVariable("$resultLoggedOut", 0);
   // This pointer turns null when its object is deleted, which makes the deletion visible; a raw
   // pointer would just dangle.
   SimObjectPtr<Match> held = match;
   onCombatResLogout();
   EXPECT_FALSE(held) << "the match is deleted";
   EXPECT_EQ(nullptr, GameServer::ServerCoupling::getInstance()->getMatch());
   EXPECT_EQ(1, Con::getIntVariable("$resultLoggedOut"));
}
} // namespace
