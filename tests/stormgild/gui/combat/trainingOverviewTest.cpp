// The combat display's training overview: rows that follow the local
// player's ownership of the match's action points (captured at the bottom,
// lost ones closing the gap), nothing in a single-player mission, each row's
// progress, action icon and tribute line by the current action, the victory
// location's bare row, a row click that moves the battle camera, and rows and
// locations deleted under the overview.
#include "../../recordSupport.h"
#include "../../screenTestSupport.h"
#include "../../../core/consoleCapture.h"

#include "game/objects/missionArea.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/apStronghold.h"
#include "stormgild/battle/apTacticalLocation.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/dummyObject.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/gui/combat/guiTrainingOverview.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiProgressBar.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace Thaumarchs;
using namespace screenTest;
using GameServer::Match;
using GameServer::ServerCoupling;

namespace
{
// An action point whose owner, place, tribute and current action a test sets.
template <class T> class PointProbe : public T
{
public:
   PointProbe() : T(false) {}
   void own(S32 player) { this->mOwnerId = player; }
   void placeAt(const Point3F& at) { this->mLinkedPosition = at; }
   void startAction(S32 kind, F32 duration, F32 elapsed, S32 level)
      requires std::derived_from<T, APUpgradeable>
   {
      BuildingActionQueue::Entry entry;
      entry.mActionId = 1;
      entry.mKind = kind;
      entry.mTotalTime = duration;
      this->mQueue.start(entry);
      this->mQueue.addElapsed(elapsed);
      GameServer::StrategicLocationUpgrade upgrade;
      upgrade.mLevel = level;
      this->setCurrentUpgrade(upgrade);
   }
};
using Tactical = PointProbe<APTacticalLocation>;
using Stronghold = PointProbe<APStronghold>;
using Victory = PointProbe<APVictoryLocation>;

constexpr S32 LocalPlayer = 1;
constexpr S32 Rival = 2;

class TrainingOverviewTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>(Point2I(1024, 768));
      for (const char* profile : {"gui_profile_default", "gui_profile_small_modal_ml_text",
                                  "gui_profile_small_ml_text_shadow"})
         Con::evaluate((std::string("new GuiControlProfile(") + profile +
                        ") { fontType = \"Arial\"; fontSize = 12; modal = true; };")
                           .c_str());
   }
   void TearDown() override
   {
      for (SimObjectPtr<SimObject>& made : mMade)
         if (SimObject* object = made)
            object->deleteObject();
      ServerCoupling::destroyInstance();
      for (const char* profile : {"gui_profile_default", "gui_profile_small_modal_ml_text",
                                  "gui_profile_small_ml_text_shadow"})
         if (SimObject* object = Sim::findObject(profile))
            object->deleteObject();
      window.reset();
      data.reset();
   }
   template <class T> T* keep(T* object)
   {
      mMade.emplace_back(object);
      return object;
   }
   Match* startMatch(Match* match)
   {
      EXPECT_TRUE(keep(match)->registerObject());
      match->mLocalPlayerId = LocalPlayer;
      ServerCoupling::getInstance()->setMatch(match);
      return match;
   }
   // A location of the match under id, owned by owner.
   template <class T> T* point(U32 id, S32 owner)
   {
      T* made = new T;
      EXPECT_TRUE(made->registerObject());
      keep(made)->own(owner);
      ServerCoupling::getInstance()->getMatch()->mActionPoints[id] = made;
      return made;
   }
   GuiTrainingOverview* showOverview()
   {
      return showOnCanvas(new GuiTrainingOverview, Point2I(117, 36), "GUI_C_TrainingOverview", mMade);
   }
   // (listener, y) of every row, in order.
   static std::vector<std::pair<ActionPointLocation*, S32>> rowsOf(const GuiTrainingOverview* overview)
   {
      std::vector<std::pair<ActionPointLocation*, S32>> rows;
      for (GuiTrainingOverviewObject* row : overview->getRows())
         rows.emplace_back(row->getListener(), row->getPosition().y);
      return rows;
   }
   // The one action icon shown (-1: none; -2: more than one).
   static S32 shownIcon(const GuiTrainingOverviewObject* row)
   {
      S32 shown = -1;
      for (U32 i = 0; i < GuiTrainingOverviewObject::ActionIconCount; ++i)
         if (row->getActionIcon(i) && row->getActionIcon(i)->isVisible())
            shown = shown == -1 ? S32(i) : -2;
      return shown;
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   std::vector<SimObjectPtr<SimObject>> mMade;
};

// A captured location gets its row at the bottom; a lost one loses its row
// and the rows below move up by the row height plus the gap.
TEST_F(TrainingOverviewTest, RowsFollowOwnershipCapturedAtTheBottomLostClosingTheGap)
{
   startMatch(new Match);
   auto* a = point<Tactical>(1, LocalPlayer);
   auto* b = point<Stronghold>(2, LocalPlayer);
   auto* c = point<Tactical>(3, LocalPlayer);
   auto* d = point<Tactical>(4, Rival);
   point<Victory>(5, Rival);
   GuiTrainingOverview* overview = showOverview();
   {
      ConsoleCapture log;
      overview->tick();
      overview->tick();
      EXPECT_EQ(1, std::count(log.all().begin(), log.all().end(),
                              std::pair<U32, std::string>(Con::Normal, "Listeners: 5")));
   }
   const S32 step = GuiTrainingOverviewObject::RowHeight + GuiTrainingOverview::RowGap;
   using Rows = std::vector<std::pair<ActionPointLocation*, S32>>;
   EXPECT_EQ((Rows{{a, 0}, {b, step}, {c, 2 * step}}), rowsOf(overview));
   EXPECT_EQ(Point2I(GuiTrainingOverviewObject::RowWidth, 3 * step), overview->getExtent());

   d->own(LocalPlayer);
   overview->tick();
   EXPECT_EQ((Rows{{a, 0}, {b, step}, {c, 2 * step}, {d, 3 * step}}), rowsOf(overview));

   b->own(Rival);
   overview->tick();
   EXPECT_EQ((Rows{{a, 0}, {c, step}, {d, 2 * step}}), rowsOf(overview));
   EXPECT_EQ(Point2I(GuiTrainingOverviewObject::RowWidth, 3 * step), overview->getExtent());
   EXPECT_EQ(3u, overview->size()) << "nothing left of the lost row";
}

// A single-player mission's locations never appear and nothing is printed.
TEST_F(TrainingOverviewTest, ASinglePlayerMissionShowsNoRows)
{
   startMatch(new GameServer::SinglePlayerMission);
   point<Tactical>(1, LocalPlayer);
   point<Stronghold>(2, LocalPlayer);
   GuiTrainingOverview* overview = showOverview();
   ConsoleCapture log;
   for (S32 i = 0; i < 3; ++i)
      overview->tick();
   EXPECT_TRUE(overview->getRows().empty());
   EXPECT_EQ(0u, overview->getListenerCount());
   EXPECT_TRUE(log.all().empty());
}

// Without a match nothing is collected; the match's first locations are
// collected once they exist.
TEST_F(TrainingOverviewTest, ListenersAreCollectedFromTheFirstTickThatFindsAny)
{
   GuiTrainingOverview* overview = showOverview();
   overview->tick();
   EXPECT_EQ(0u, overview->getListenerCount());
   startMatch(new Match);
   overview->tick();
   EXPECT_EQ(0u, overview->getListenerCount());
   auto* a = point<Tactical>(1, LocalPlayer);
   overview->tick();
   ASSERT_EQ(1u, overview->getRows().size());
   EXPECT_EQ(a, overview->getRows()[0]->getListener());
   point<Tactical>(2, LocalPlayer);
   overview->tick();
   EXPECT_EQ(1u, overview->getRows().size()) << "the list is collected once";
}

// The bar, the icon and the tribute line by the current action.
TEST_F(TrainingOverviewTest, ProgressIconAndTributeFollowTheCurrentAction)
{
   startMatch(new Match);
   auto* tactical = point<Tactical>(1, LocalPlayer);
   auto* stronghold = point<Stronghold>(2, LocalPlayer);
   tactical->setPoints(42.7f, 0.0f, 0.0f);
   GuiTrainingOverview* overview = showOverview();
   overview->tick();
   ASSERT_EQ(2u, overview->getRows().size());
   GuiTrainingOverviewObject* tacticalRow = overview->getRows()[0];
   GuiTrainingOverviewObject* strongholdRow = overview->getRows()[1];
   EXPECT_EQ("<just:right>" + phrase("trainingoverview_tp") + ": 42",
             tacticalRow->getText()->getText());
   EXPECT_EQ(StringTable::insert("vexa/client/gui/combat/images/overview_type_tactical.png"),
             tacticalRow->getTypeIcon()->getBitmapName());
   EXPECT_EQ(StringTable::insert("vexa/client/gui/combat/images/overview_type_stronghold.png"),
             strongholdRow->getTypeIcon()->getBitmapName());

   const struct
   {
      bool stronghold;
      S32 kind;
      F32 duration, elapsed;
      S32 level; // of the current upgrade record
      F32 bar;
      S32 icon;
   } cases[] = {
       {false, 1, 8000.0f, 2000.0f, 0, 0.25f, 0},  // a unit: train
       {false, 2, 4000.0f, 3000.0f, 1, 0.75f, 0},  // a leader: train
       {false, 3, 1000.0f, 500.0f, 1, 0.5f, 2},    // upgrade at level 1: to level 2
       {false, 3, 1000.0f, 500.0f, 3, 0.5f, -1},   // level 3 gives no icon
       {true, 3, 1000.0f, 100.0f, 0, 0.1f, 2},     // the stronghold's level is one up
       {false, 3, 0.0f, 500.0f, 0, 0.0f, 1},       // no duration: no progress
       {false, 1, -5.0f, 500.0f, 0, 0.0f, 0},      // a negative one neither
       {false, 0, 1000.0f, 500.0f, 0, 0.0f, -1},   // nothing running
       {false, 7, 1000.0f, 500.0f, 0, 0.5f, -1},   // an unknown kind: no icon
   };
   for (const auto& c : cases)
   {
      if (c.stronghold)
         stronghold->startAction(c.kind, c.duration, c.elapsed, c.level);
      else
         tactical->startAction(c.kind, c.duration, c.elapsed, c.level);
      overview->tick();
      GuiTrainingOverviewObject* row = c.stronghold ? strongholdRow : tacticalRow;
      const F32 bar = row->getProgressBar()->mValue;
      EXPECT_TRUE(std::isfinite(bar)) << c.kind << " " << c.duration;
      EXPECT_NEAR(c.bar, bar, 1e-6f) << c.kind << " " << c.duration;
      EXPECT_EQ(c.icon, shownIcon(row)) << c.kind << " level " << c.level;
   }
}

// A victory location's row has the type icon only: no bar, no action icons
// and no tribute line.
TEST_F(TrainingOverviewTest, AVictoryLocationRowHasNoBarIconsOrTribute)
{
   startMatch(new Match);
   point<Victory>(1, LocalPlayer);
   GuiTrainingOverview* overview = showOverview();
   overview->tick();
   ASSERT_EQ(1u, overview->getRows().size());
   GuiTrainingOverviewObject* row = overview->getRows()[0];
   EXPECT_EQ(nullptr, row->getProgressBar());
   EXPECT_EQ(nullptr, row->getProgressFrame());
   EXPECT_EQ(-1, shownIcon(row));
   EXPECT_EQ("", row->getText()->getText());
   EXPECT_EQ(StringTable::insert("vexa/client/gui/combat/images/overview_type_victory"),
             row->getTypeIcon()->getBitmapName());
}

// A click on a row puts the battle camera's followed dummy at the location.
TEST_F(TrainingOverviewTest, ARowClickMovesTheBattleCameraToTheLocation)
{
   Con::evaluate("datablock AdvancedCameraData(OverviewTestCamera) { damping = 0.5; };"
                 "datablock PlayerData(OverviewTestDummy) { category = \"test\"; };");
   auto* area = dynamic_cast<MissionArea*>(Sim::findObject(
       Con::evaluate("return new MissionArea() { area = \"-500 -500 1000 1000\"; };")));
   ASSERT_NE(nullptr, area);
   keep(area);
   Match* match = startMatch(new Match);
   match->addPlayer(LocalPlayer);
   match->setHostPlayer(LocalPlayer);
   auto* client = keep(new ThaumarchsConnection);
   ASSERT_TRUE(client->registerObject());
   ASSERT_STREQ("", client->connectLocal());
   keep(ThaumarchsConnection::getBattleConnection());
   auto* camera = keep(new AdvancedCamera(true));
   camera->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("OverviewTestCamera")));
   ASSERT_TRUE(camera->registerObject());
   auto* dummy = keep(new DummyObject);
   dummy->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("OverviewTestDummy")));
   ASSERT_TRUE(dummy->registerObject());
   camera->setPlayerObject(dummy);
   client->setControlObject(camera);

   auto* location = point<Tactical>(1, LocalPlayer);
   location->placeAt(Point3F(120.0f, -40.0f, 3.0f));
   GuiTrainingOverview* overview = showOverview();
   overview->tick();
   ASSERT_EQ(1u, overview->getRows().size());
   // Where no child of the row lies: above the progress frame, right of
   // the type icon and the hidden action icons.
   canvasClickAt(overview->getRows()[0], Point2I(80, 4));
   EXPECT_EQ(Point3F(120.0f, -40.0f, 3.0f), dummy->getPosition());
   client->setControlObject(nullptr);
}

// A location deleted under the overview takes its row with it; a row a
// script deletes is dropped; removing the overview deletes its rows.
TEST_F(TrainingOverviewTest, DeletedLocationsAndRowsLeaveNoDanglingRow)
{
   startMatch(new Match);
   auto* a = point<Tactical>(1, LocalPlayer);
   auto* b = point<Tactical>(2, LocalPlayer);
   auto* c = point<Tactical>(3, LocalPlayer);
   GuiTrainingOverview* overview = showOverview();
   overview->tick();
   ASSERT_EQ(3u, overview->getRows().size());
   SimObjectPtr<GuiTrainingOverviewObject> firstRow = overview->getRows()[0];

   a->deleteObject();
   overview->tick();
   EXPECT_FALSE(firstRow) << "the row of a deleted location is deleted";
   ASSERT_EQ(2u, overview->getRows().size());
   EXPECT_EQ(0, overview->getRows()[0]->getPosition().y);
   overview->getRows()[1]->deleteObject(); // c's row, as a script might
   overview->tick();
   ASSERT_EQ(2u, overview->getRows().size()) << "c's row comes back while c is owned";
   EXPECT_EQ(b, overview->getRows()[0]->getListener());
   EXPECT_EQ(c, overview->getRows()[1]->getListener());
   EXPECT_EQ(GuiTrainingOverviewObject::RowHeight + GuiTrainingOverview::RowGap,
             overview->getRows()[1]->getPosition().y);

   std::vector<SimObjectPtr<GuiTrainingOverviewObject>> rows;
   for (GuiTrainingOverviewObject* row : overview->getRows())
      rows.emplace_back(row);
   overview->deleteObject();
   for (const auto& row : rows)
      EXPECT_FALSE(row);
}
} // namespace
