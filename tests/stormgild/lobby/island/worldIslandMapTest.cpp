// The world map on the data root's zone islands (tools/makeIslandShapes.py:
// territories 1 2 3 over 4 5 6): the game server's frames
// (tests/fixtures/worldmap/wm*.bin) reach the battle map, which tells the
// control; clicks are real rays straight down onto the island; what the map
// asks of the server is read back as frames. Zone 1 is entered with
// territory 2 claimed by the blue convergence 5 "[SG]Stormguild" and
// territory 3 contested by user 7 with 91 of 300 seconds left.
#include "stormgild/gui/lobby/island/guiIslandCtrl.h"

#include "../../screenTestSupport.h"
#include "islandMapSuite.h"

#include "platform/event.h"
#include "platformSDL/sdlInternal.h"
#include "sim/container.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/island/islandUnit.h"
#include "stormgild/gui/lobby/island/islandUnitController.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using namespace Thaumarchs;

namespace
{
// The chat link: knows user 7 as "Corvin" and notes whom the map asked for.
class KnownUserChat : public GameServer::ChatLink
{
public:
   bool findUser(const std::string&, U32&, U16&) override { return false; }
   std::shared_ptr<Chat::User> findUserById(U32 id) override
   {
      asked.push_back(id);
      if (id != 7)
         return nullptr;
      auto user = std::make_shared<Chat::User>();
      user->id = 7;
      user->name = "Corvin";
      return user;
   }
   std::string getPlayerName() override { return "Aldric"; }
   void setStatus(U16) override {}
   std::vector<U32> asked;
};

// An alt key going down or up as the window reports it.
void altKey(bool down)
{
   SDL_KeyboardEvent key{};
   key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
   key.keysym.scancode = SDL_SCANCODE_LALT;
   key.keysym.sym = SDLK_LALT;
   key.keysym.mod = down ? KMOD_LALT : KMOD_NONE;
   SDLPlatform::keyboardStep(key);
}

size_t captureSoundsAsked()
{
   const std::vector<std::string>& warnings = SoundManager::getInstance()->getWarnings();
   return size_t(
       std::count_if(warnings.begin(), warnings.end(),
                     [](const std::string& line)
                     { return line.find(GuiIslandCtrl::CaptureSound) != std::string::npos; }));
}

class WorldIslandMapTest : public IslandMapSuite
{
protected:
   void SetUp() override
   {
      IslandMapSuite::SetUp();
      // The figures' datablock.
      defineFigureDatablock("IslandUnitUnitDataBlock2");
      worldmap::deleteScreen("IslandMap");
      map = new GuiIslandCtrl;
      ASSERT_TRUE(map->registerObject("IslandMap"));
      map->setVisible(false);
      GameServer::ServerCoupling::setChatLink(&chat);
   }
   void TearDown() override
   {
      altKey(false);
      GameServer::ServerCoupling::setChatLink(nullptr);
      if (map)
         map->deleteObject();
      UnitType::clearRegistry();
      Con::evaluate("IslandUnitUnitDataBlock2.delete();");
      IslandMapSuite::TearDown();
   }

   // Zone 1 entered and the map shown; what was sent so far is dropped.
   void showAshenVale()
   {
      receiveAll({"wm05_world.bin", "wm06_world.bin"});
      map->setVisible(true);
      ASSERT_NE(nullptr, map->getIsland());
      sent();
   }
   std::shared_ptr<GameServer::BattleMapTerritory> territory(S32 id) const
   {
      return map->getZone() ? map->getZone()->findTerritory(id) : nullptr;
   }
   void clickAt(F32 x, F32 y) { IslandMapSuite::clickAt(map.getObject(), x, y); }
   IslandUnitController* units() const { return map->findUnitController(1); }
   const TerritoryNode& node(S32 key) const { return map->getIsland()->getNodes().at(key); }

   KnownUserChat chat;
   SimObjectPtr<GuiIslandCtrl> map;
};

void expectColour(const ColorF& expected, const ColorF& actual)
{
   EXPECT_NEAR(expected.red, actual.red, 1e-4);
   EXPECT_NEAR(expected.green, actual.green, 1e-4);
   EXPECT_NEAR(expected.blue, actual.blue, 1e-4);
   EXPECT_NEAR(expected.alpha, actual.alpha, 1e-4);
}

const ColorF kBlueTint(40 / 255.0f, 70 / 255.0f, 230 / 255.0f, 0.2f);
} // namespace

TEST_F(WorldIslandMapTest, ShowingTheZoneBuildsTheIslandTintsFlagsAndFigures)
{
   receiveAll({"wm05_world.bin", "wm06_world.bin"});
   // Hidden: the zone is taken, no scene is built.
   EXPECT_EQ(1, map->getZone()->id);
   EXPECT_EQ(nullptr, map->getIsland());
   const size_t soundsBefore = captureSoundsAsked();

   map->setVisible(true);
   Island3D* island = map->getIsland();
   ASSERT_NE(nullptr, island);
   EXPECT_STREQ("vexa/data/islands/island1/island.dts",
                island->getDataField(StringTable::insert("shapeName"), nullptr));
   EXPECT_NE(nullptr, map->getIslandBottom());
   EXPECT_NE(nullptr, map->getSkySphere());
   // Loading a zone with a claimed territory plays nothing.
   EXPECT_EQ(soundsBefore, captureSoundsAsked());
   // Nothing selected after showing, and nothing asked for.
   EXPECT_STREQ("-1", Con::evaluate("return IslandMap.getSelectedTerritory();"));
   EXPECT_TRUE(sent().empty());

   // The owner's tint, and none elsewhere; material 0 (the sides) is no
   // territory of the zone.
   EXPECT_TRUE(node(2).flags & TerritoryNode::CustomColour);
   expectColour(kBlueTint, node(2).colour);
   for (S32 key : {1, 3, 4, 5, 6})
      EXPECT_FALSE(node(key).flags & TerritoryNode::CustomColour) << key;
   EXPECT_TRUE(node(0).flags & TerritoryNode::Unavailable);
   EXPECT_FALSE(node(1).flags & TerritoryNode::Unavailable);

   // One flag, on the claimed territory, over its joint.
   ASSERT_EQ(1u, map->getTerritoryFlags().size());
   IslandCVFlag* flag = map->findFlag(2);
   ASSERT_NE(nullptr, flag);
   EXPECT_EQ("[SG]Stormguild", flag->getConvergenceName());
   expectColour(ColorF(40 / 255.0f, 70 / 255.0f, 230 / 255.0f, 1.0f), flag->getFlagColor());
   EXPECT_NEAR(0.0f, flag->mAnchor.x, 1e-4);
   EXPECT_NEAR(20.0f, flag->mAnchor.y, 1e-4);
   EXPECT_EQ(map.getObject(), flag->getParent());

   // The contester of territory 3 stands 2 to its joint's +x side, idle.
   ASSERT_NE(nullptr, units());
   std::shared_ptr<IslandUnit> contester = units()->findUnit(7);
   ASSERT_NE(nullptr, contester);
   EXPECT_EQ(IslandUnit::Idle, contester->mState);
   EXPECT_NEAR(42.0f, contester->mPosition.x, 1e-4);
   EXPECT_NEAR(20.0f, contester->mPosition.y, 1e-4);
   ASSERT_NE(nullptr, contester->getDisplayUnit());
}

TEST_F(WorldIslandMapTest, TheCaptureBarCountsDownTheContestedTerritory)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   std::shared_ptr<GameServer::BattleMapTerritory> contested = territory(3);
   ASSERT_NE(nullptr, contested);
   EXPECT_EQ(300000, contested->captureDuration);

   worldmap::testClock() += 500; // 90 500 ms left
   CaptureBar bar = makeCaptureBar(400.0f, 300.0f, 64.0f, contested->getRemainingMs(),
                                   contested->captureDuration);
   EXPECT_EQ("01:31", bar.text);
   EXPECT_EQ(RectI(368, 300, 64, 4), bar.outline);
   EXPECT_EQ(RectI(369, 301, 44, 2), bar.fill); // 209.5 of 300 s elapsed
   EXPECT_EQ(Point2I(368, 282), bar.textAt);

   worldmap::testClock() += 90700; // the deadline passed 200 ms ago
   bar = makeCaptureBar(400.0f, 300.0f, 64.0f, contested->getRemainingMs(),
                        contested->captureDuration);
   EXPECT_EQ(-200, contested->getRemainingMs());
   EXPECT_EQ("00:00", bar.text);
   EXPECT_EQ(64, bar.fill.extent.x);
}

TEST_F(WorldIslandMapTest, CaptureBarsHaveSaneHeightsTextsAndShares)
{
   struct Case
   {
      F32 width;
      S32 remaining, duration;
      S32 height, fill;
      const char* text;
   };
   const Case cases[] = {
       {160.0f, 0, 300000, 7, 160, "00:00"},        // height at most 7
       {96.0f, 150000, 300000, 6, 48, "02:30"},     // half elapsed
       {32.0f, 1, 1000, 4, 31, "00:01"},            // a part of a second shows as one
       {64.0f, 5000, 0, 4, 64, "00:05"},            // no duration: whole, never 0 / 0
       {64.0f, 9000, -10, 4, 64, "00:09"},          // a negative duration too
       {64.0f, 400000, 300000, 4, 0, "06:40"},      // more left than the whole: nothing elapsed
       {64.0f, 2147483647, 1000, 4, 0, "35791:24"}, // a countdown of days keeps its text whole
       {64.0f, -2147483647 - 1, 1000, 4, 64, "00:00"},
   };
   for (const Case& c : cases)
   {
      const CaptureBar bar = makeCaptureBar(100.0f, 50.0f, c.width, c.remaining, c.duration);
      EXPECT_EQ(c.height, bar.outline.extent.y) << c.text;
      EXPECT_EQ(c.height - 2, bar.fill.extent.y) << c.text;
      EXPECT_EQ(c.fill, bar.fill.extent.x) << c.text;
      EXPECT_EQ(c.text, bar.text);
   }
}

TEST_F(WorldIslandMapTest, ANewOwnerPlaysTheCaptureSoundOnceAndRaisesItsFlag)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   const size_t before = captureSoundsAsked();
   receiveAll({"wm09_claim4.bin"});
   EXPECT_EQ(before + 1, captureSoundsAsked());
   ASSERT_NE(nullptr, map->findFlag(4));
   EXPECT_TRUE(node(4).flags & TerritoryNode::CustomColour);
   expectColour(kBlueTint, node(4).colour);
   // The tint is on the material at once.
   MatInstance* material = map->getIsland()->getMaterialInstance(node(4).material);
   ASSERT_NE(nullptr, material);

   // The same owner again: no sound, one flag still.
   IslandCVFlag* oldFlag = map->findFlag(2);
   receiveAll({"wm09_claim2_again.bin"});
   EXPECT_EQ(before + 1, captureSoundsAsked());
   EXPECT_EQ(2u, map->getTerritoryFlags().size());
   EXPECT_NE(nullptr, map->findFlag(2));
   EXPECT_NE(oldFlag, map->findFlag(2)); // made anew for the new state

   // Given up: the flag and the tint go.
   receiveAll({"wm09_unclaim2.bin"});
   EXPECT_EQ(nullptr, map->findFlag(2));
   EXPECT_FALSE(node(2).flags & TerritoryNode::CustomColour);
   EXPECT_EQ(before + 1, captureSoundsAsked());
}

TEST_F(WorldIslandMapTest, FlagsShowOnlyWhileAltIsHeld)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   receiveAll({"wm09_claim4.bin"});
   ASSERT_EQ(2u, map->getTerritoryFlags().size());
   map->placeFlags(GuiIslandCtrl::isAltHeld());
   for (const auto& [id, flag] : map->getTerritoryFlags())
      EXPECT_FALSE(flag->isVisible()) << id;

   altKey(true);
   EXPECT_TRUE(GuiIslandCtrl::isAltHeld());
   map->placeFlags(GuiIslandCtrl::isAltHeld());
   for (const auto& [id, flag] : map->getTerritoryFlags())
      EXPECT_TRUE(flag->isVisible()) << id;

   altKey(false);
   EXPECT_FALSE(GuiIslandCtrl::isAltHeld());
   map->placeFlags(GuiIslandCtrl::isAltHeld());
   for (const auto& [id, flag] : map->getTerritoryFlags())
      EXPECT_FALSE(flag->isVisible()) << id;
}

TEST_F(WorldIslandMapTest, ClicksSelectTerritoriesAndFiguresAskForTheirPlayer)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   ConsoleCapture capture;
   clickAt(-40.0f, -20.0f); // territory 4
   EXPECT_EQ(worldmap::readFixture("out_bm_info_request4.bin"), sent());
   EXPECT_EQ(4, map->getSelectedTerritory());
   EXPECT_TRUE(map->getIsland()->isTerritorySelected(4));
   const std::vector<std::string> lines = capture.at(Con::Normal);
   for (const char* line : {"Material (ID: 4).", "You have pressed on a PvE territory (ID: 4)."})
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;

   // The sea and the island's side: nothing selected anew, nothing asked.
   clickAt(100.0f, 0.0f);
   EXPECT_TRUE(sent().empty());
   EXPECT_EQ(4, map->getSelectedTerritory());

   // The contester's figure: its player's information.
   std::shared_ptr<IslandUnit> contester = units()->findUnit(7);
   ASSERT_NE(nullptr, contester);
   RayInfo pick;
   pick.object = contester->getDisplayUnit();
   pick.face = 3;
   map->handleClick(true, pick);
   EXPECT_EQ((std::vector<U32>{7}), chat.asked);
   EXPECT_EQ(4, map->getSelectedTerritory());

   // Hidden and shown again: nothing selected.
   map->setVisible(false);
   EXPECT_EQ(nullptr, map->getIsland());
   map->setVisible(true);
   EXPECT_EQ(-1, map->getSelectedTerritory());
   EXPECT_FALSE(map->getIsland()->isTerritorySelected(4));
}

TEST_F(WorldIslandMapTest, ReenteringTheZoneKeepsTheIslandAnotherZoneRebuildsIt)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   Island3D* first = map->getIsland();
   receiveAll({"wm06_world.bin"});
   EXPECT_EQ(first, map->getIsland());

   receiveAll({"wm06_world2.bin"});
   ASSERT_NE(nullptr, map->getIsland());
   EXPECT_EQ(2, map->getZone()->id);
   EXPECT_STREQ("vexa/data/islands/island2/island.dts",
                map->getIsland()->getDataField(StringTable::insert("shapeName"), nullptr));
   EXPECT_TRUE(map->getTerritoryFlags().empty());
   // Zone 1's figures were cleared when it was left; its controller stays.
   ASSERT_NE(nullptr, units());
   EXPECT_TRUE(units()->getUnits().empty());
   EXPECT_NE(nullptr, map->findUnitController(2));
}

TEST_F(WorldIslandMapTest, AZoneLeftWhileTheMapIsHiddenTakesItsFiguresAlong)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   ASSERT_NE(nullptr, units()->findUnit(7));
   map->setVisible(false);
   receiveAll({"wm06_world2.bin"});
   EXPECT_EQ(2, map->getZone()->id);
   EXPECT_TRUE(units()->getUnits().empty());

   map->setVisible(true);
   ASSERT_NE(nullptr, map->getIsland());
   EXPECT_STREQ("vexa/data/islands/island2/island.dts",
                map->getIsland()->getDataField(StringTable::insert("shapeName"), nullptr));
   // No figure of zone 1 comes back to stand on zone 2's island.
   EXPECT_TRUE(units()->getUnits().empty());
}

TEST_F(WorldIslandMapTest, AScriptReloadsTheCurrentZone)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   SimObjectPtr<Island3D> first = map->getIsland();
   Con::evaluate("IslandMap.reloadCurrentZone();");
   EXPECT_EQ(nullptr, first.getObject());
   ASSERT_NE(nullptr, map->getIsland());
   EXPECT_NE(nullptr, map->findFlag(2));
}

TEST_F(WorldIslandMapTest, ShowingTheMapResetsTheLobbyCameraUnlessTheHeroFigureHoldsIt)
{
   receiveAll({"wm05_world.bin", "wm06_world.bin"});
   worldmap::deleteScreen("PveIslandMap");
   SimObjectPtr<GuiPveIslandCtrl> home = new GuiPveIslandCtrl;
   ASSERT_TRUE(home->registerObject("PveIslandMap"));
   SimObjectPtr<LobbyRenderWindow> window = home->getRenderWindow();
   ASSERT_TRUE(window);
   SimObjectPtr<GuiThaumarch3dView> heroView = new GuiThaumarch3dView;
   ASSERT_TRUE(heroView->registerObject("Thaumarch3dView"));

   // The hero view exists but shows no figure: the lobby's start view.
   ASSERT_FALSE(heroView->isShown());
   window->mPivot.set(30.0f, 40.0f, 0.0f);
   map->setVisible(true);
   EXPECT_EQ(map.getObject(), window->getParent());
   EXPECT_FLOAT_EQ(0.0f, window->mPivot.len());
   EXPECT_EQ(S32(GuiThaumarch3dView::ReturnToWorldMap), heroView->getReturnMap());

   // While it shows the figure, the figure keeps the camera.
   heroView->setVisible(true);
   const Point3F aimed = window->mPivot;
   ASSERT_GT(aimed.len(), 1.0f);
   map->setVisible(false);
   map->setVisible(true);
   EXPECT_FLOAT_EQ(aimed.z, window->mPivot.z);
   EXPECT_FLOAT_EQ(aimed.x, window->mPivot.x);

   heroView->deleteObject();
   if (home)
      home->deleteObject();
}

// --- the figures
// ----------------------------------------------------------------------------------------

TEST_F(WorldIslandMapTest, FiguresFollowContestBattleAndClaim)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   receiveAll({"wm09_contest5.bin"});
   std::shared_ptr<IslandUnit> contester = units()->findUnit(7);
   ASSERT_NE(nullptr, contester);
   // The contester of territory 3 keeps its figure and its territory:
   // placed at territory 5 without its territory being tested.
   EXPECT_EQ(IslandUnit::Idle, contester->mState);
   EXPECT_NEAR(0.0f + 2.0f, contester->mPosition.x, 1e-4);
   EXPECT_NEAR(-20.0f, contester->mPosition.y, 1e-4);

   // A battle on territory 3's figure: the figure belongs to territory 3,
   // so on territory 5 the challenger's figure (new, territory 5) attacks
   // and the contester's is left as it was.
   receiveAll({"wm09_battle5.bin"});
   std::shared_ptr<IslandUnit> challenger = units()->findUnit(44);
   ASSERT_NE(nullptr, challenger);
   EXPECT_EQ(5, challenger->mTerritory);
   EXPECT_EQ(IslandUnit::AttackingHome, challenger->mState);
   EXPECT_NEAR(-2.0f, challenger->mPosition.x, 1e-4);
   EXPECT_NEAR(-20.0f, challenger->mPosition.y, 1e-4);
   EXPECT_EQ(IslandUnit::Idle, contester->mState);

   // Claimed: the challenger, who stands on territory 5, dies; the
   // contester, of territory 3, does not.
   receiveAll({"wm09_claimed5.bin"});
   EXPECT_EQ(IslandUnit::Dying, challenger->mState);
   EXPECT_EQ(IslandUnit::Idle, contester->mState);

   // A contest by player 0 makes no figure.
   const size_t count = units()->getUnits().size();
   receiveAll({"wm09_contest6_nobody.bin"});
   EXPECT_EQ(count, units()->getUnits().size());
}

TEST_F(WorldIslandMapTest, StatesTableDrivesTheFiguresOfOneTerritory)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   IslandUnitController* controller = units();
   ASSERT_NE(nullptr, controller);
   GameServer::BattleMapTerritory record;
   record.id = 6;
   auto looks = std::make_shared<UnitCustomizeData>();

   struct Step
   {
      S32 status, contester, challenger;
      bool contesterLooks, challengerLooks;
      S32 contesterState, challengerState; // -1: no figure
   };
   // Each step follows the one before on territory 6; the previous users
   // are those of the step before.
   const Step steps[] = {
       {GameServer::Contested, 21, 0, true, false, IslandUnit::Idle, -1},
       {GameServer::Battle, 21, 22, true, true, IslandUnit::DefendingHome,
        IslandUnit::AttackingHome},
       {GameServer::CombatResolution, 21, 22, true, true, IslandUnit::DefendingHome,
        IslandUnit::AttackingHome},
       {GameServer::Contested, 22, 0, true, false, IslandUnit::Dying, IslandUnit::Idle},
       {GameServer::Unclaimed, 0, 0, false, false, IslandUnit::Dying, IslandUnit::Dying},
   };
   for (const Step& step : steps)
   {
      record.previousContestingUser = record.contestingUser;
      record.previousChallengingUser = record.challengingUser;
      record.status = step.status;
      record.contestingUser = step.contester;
      record.challengingUser = step.challenger;
      record.contesterLooks = step.contesterLooks ? looks : nullptr;
      record.challengerLooks = step.challengerLooks ? looks : nullptr;
      controller->applyTerritoryState(record);
      std::shared_ptr<IslandUnit> a = controller->findUnit(21);
      std::shared_ptr<IslandUnit> b = controller->findUnit(22);
      EXPECT_EQ(step.contesterState, a ? a->mState : -1) << "status " << step.status;
      EXPECT_EQ(step.challengerState, b ? b->mState : -1) << "status " << step.status;
   }
   // 22, the contester now, stands on the contester's side of joint 6.
   EXPECT_NEAR(42.0f, controller->findUnit(22)->mPosition.x, 1e-4);

   // Dead figures leave one per tick.
   for (S32 id : {21, 22})
   {
      std::shared_ptr<IslandUnit> unit = controller->findUnit(id);
      unit->advanceFrame(0.016f);
      EXPECT_EQ(IslandUnit::Gone, unit->mState);
   }
   const size_t before = controller->getUnits().size();
   controller->tick();
   EXPECT_EQ(before - 1, controller->getUnits().size());
   controller->tick();
   EXPECT_EQ(before - 2, controller->getUnits().size());
   EXPECT_EQ(nullptr, controller->findUnit(21));
   EXPECT_EQ(nullptr, controller->findUnit(22));
}

// Records that name ever new contesters and never the previous ones would
// leave every figure standing: the controller stops at its bound.
TEST_F(WorldIslandMapTest, FiguresStopAtTheirBoundWhateverTheRecordsName)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   IslandUnitController* controller = units();
   ASSERT_NE(nullptr, controller);
   const size_t most = controller->maxUnits();
   EXPECT_EQ(IslandUnitController::MaxUnitsPerTerritory * map->getZone()->territories.size(), most);
   auto looks = std::make_shared<UnitCustomizeData>();
   GameServer::BattleMapTerritory record;
   record.id = 6;
   record.status = GameServer::Contested;
   record.contesterLooks = looks;
   for (S32 player = 100; player < 100 + S32(most) + 5; player++)
   {
      record.contestingUser = player;
      controller->applyTerritoryState(record);
   }
   EXPECT_EQ(most, controller->getUnits().size());
   EXPECT_EQ(nullptr, controller->findUnit(100 + S32(most) + 4));
   // A figure that has left makes room for the next one.
   std::shared_ptr<IslandUnit> first = controller->findUnit(100);
   ASSERT_NE(nullptr, first);
   first->mState = IslandUnit::Gone;
   controller->tick();
   record.contestingUser = 999;
   controller->applyTerritoryState(record);
   EXPECT_NE(nullptr, controller->findUnit(999));
   EXPECT_EQ(most, controller->getUnits().size());
}

TEST_F(WorldIslandMapTest, HidingTheMapDetachesTheFiguresShowingBuildsThemAgain)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   std::shared_ptr<IslandUnit> contester = units()->findUnit(7);
   ASSERT_NE(nullptr, contester);
   SimObjectPtr<Unit> figure = contester->getDisplayUnit();
   ASSERT_TRUE(figure);
   map->setVisible(false);
   EXPECT_FALSE(figure);
   EXPECT_EQ(nullptr, contester->getDisplayUnit());
   EXPECT_EQ(nullptr, contester->getBanner());
   EXPECT_EQ(contester, units()->findUnit(7)); // the figure stays

   units()->attachObjects();
   ASSERT_NE(nullptr, contester->getDisplayUnit());
   EXPECT_NEAR(42.0f, contester->getDisplayUnit()->getPosition().x, 1e-3);
   EXPECT_NEAR(20.0f, contester->getDisplayUnit()->getPosition().y, 1e-3);
}

// --- the flag
// -----------------------------------------------------------------------------------------

TEST_F(WorldIslandMapTest, FlagLabelsTakeThreeCharactersWithoutBrackets)
{
   const std::pair<const char*, const char*> names[] = {{"[ABCD]", "ABC"}, {"[AB]", "AB"},
                                                        {"XYZW", "XYZ"},   {"", ""},
                                                        {"[[]]x", "x"},    {"A]B[C]D", "ABC"},
                                                        // Characters, not bytes.
                                                        {"[\xC3\x84\xC3\x96\xE2\x82\xACZ]", "\xC3\x84\xC3\x96\xE2\x82\xAC"},
                                                        {"AB\xE2\x82\xACX", "AB\xE2\x82\xAC"}};
   for (const auto& [name, label] : names)
      EXPECT_EQ(label, IslandCVFlag::labelFor(name)) << name;

   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   IslandCVFlag* flag = map->findFlag(2);
   ASSERT_NE(nullptr, flag);
   GuiDropshadowText* text = nullptr;
   for (SimObject* child : *flag)
      if (auto* found = dynamic_cast<GuiDropshadowText*>(child))
         text = found;
   ASSERT_NE(nullptr, text);
   EXPECT_EQ("<just:center>SGS", text->getText());
   EXPECT_EQ(4, text->getPosition().y);
}

TEST_F(WorldIslandMapTest, TheFlagDrawsItsPatchUnderItsTag)
{
   screenTest::ScreenWindow window;
   ResourceManager->registerExtension(".png", constructBitmapPNG);
   SimObjectPtr<IslandCVFlag> flag = new IslandCVFlag(ColorF(0.2f, 0.4f, 0.8f, 1.0f), "[AB]");
   ASSERT_TRUE(flag->registerObject());
   window.canvas->addObject(flag);
   // The tag picture fixes the flag's size.
   EXPECT_EQ(Point2I(45, 30), flag->getExtent());

   window.device->clearLog();
   flag->onRender(Point2I(100, 50), RectI(0, 0, 800, 600));
   const std::vector<GFXRecord> draws = window.device->recordsOf(GFXRecord::Draw);
   ASSERT_FALSE(draws.empty());
   // First the patch, 35 x 18 at 5, 4 of the flag, in the flag's colour:
   // an untextured quad (its vertices with or without texture coordinates).
   const GFXRecord& patch = draws.front();
   EXPECT_EQ("", patch.textureName);
   const bool textured = patch.d == U32(GFXVertexPCT::FormatCode);
   ASSERT_TRUE(textured || patch.d == U32(GFXVertexPC::FormatCode)) << patch.d;
   const size_t stride = textured ? sizeof(GFXVertexPCT) : sizeof(GFXVertexPC);
   ASSERT_EQ(4u * stride, patch.vertices.size());
   // Both formats start with the point, then the colour.
   static_assert(offsetof(GFXVertexPCT, point) == offsetof(GFXVertexPC, point) &&
                 offsetof(GFXVertexPCT, color) == offsetof(GFXVertexPC, color));
   const auto corner = [&](int i) { return reinterpret_cast<const GFXVertexPC*>(patch.vertices.data() + i * stride); };
   EXPECT_EQ(ColorI(51, 102, 204, 255), corner(0)->color.getColor());
   F32 left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
   for (int i = 0; i < 4; i++)
   {
      left = std::min(left, corner(i)->point.x);
      right = std::max(right, corner(i)->point.x);
      top = std::min(top, corner(i)->point.y);
      bottom = std::max(bottom, corner(i)->point.y);
   }
   EXPECT_FLOAT_EQ(105.0f, left);
   EXPECT_FLOAT_EQ(140.0f, right);
   EXPECT_FLOAT_EQ(54.0f, top);
   EXPECT_FLOAT_EQ(72.0f, bottom);
   // Then the tag picture over it.
   const auto tag = std::find_if(draws.begin() + 1, draws.end(),
                                 [](const GFXRecord& draw)
                                 { return draw.textureName.find("cv_tag") != std::string::npos; });
   EXPECT_NE(draws.end(), tag);
   flag->deleteObject();
}

TEST_F(WorldIslandMapTest, AFiguresScriptMayDeleteTheMap)
{
   receiveAll({"wm05_world.bin", "wm06_world.bin"});
   // Making the contester's figure runs its unit type's script.
   Con::evaluate("function UnitType::createUnitDataBlock(%this) { if (isObject(IslandMap)) "
                 "IslandMap.delete(); }");
   map->setVisible(true);
   EXPECT_FALSE(map);
   Con::evaluate("function UnitType::createUnitDataBlock(%this) { }");
   // Later states reach no map.
   receiveAll({"wm09_contest5.bin", "wm09_claim4.bin"});
   EXPECT_EQ(nullptr, GuiIslandCtrl::findInstance());
}

TEST_F(WorldIslandMapTest, AFiguresScriptMayReloadTheZoneWhileTheFiguresReturn)
{
   ASSERT_NO_FATAL_FAILURE(showAshenVale());
   ASSERT_NE(nullptr, units()->findUnit(7));
   map->setVisible(false);
   // Making the contester's object again runs its unit type's script, which
   // reloads the zone once: the figures are cleared and made anew under the
   // figure being given its object.
   Con::evaluate("$reloadsLeft = 1; function UnitType::createUnitDataBlock(%this) { "
                 "if ($reloadsLeft > 0 && isObject(IslandMap)) { $reloadsLeft--; "
                 "IslandMap.reloadCurrentZone(); } }");
   map->setVisible(true);
   Con::evaluate("function UnitType::createUnitDataBlock(%this) { }");
   EXPECT_EQ(0, Con::getIntVariable("$reloadsLeft"));
   ASSERT_TRUE(map);
   ASSERT_NE(nullptr, map->getIsland());
   std::shared_ptr<IslandUnit> contester = units()->findUnit(7);
   ASSERT_NE(nullptr, contester);
   EXPECT_NE(nullptr, contester->getDisplayUnit());
}
