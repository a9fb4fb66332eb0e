// The single-player island map on the data root's home island: the game
// server's frames (tests/fixtures/worldmap, pm03_home.bin and
// pm04_home.bin: territories 1 2 3 over 4 5 6, 3 5 6 closed, the hero
// entering on 1) build the scene; clicks are real rays straight down onto
// the island; what the map asks of the server is read back as frames.
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"

#include "islandMapSuite.h"

#include "sim/container.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/unit/island/patriaWalker.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

using namespace Thaumarchs;

namespace
{
// The chat link, noting each time the map asks for the player's own name.
class OwnNameChat : public GameServer::ChatLink
{
public:
   bool findUser(const std::string&, U32&, U16&) override { return false; }
   std::shared_ptr<Chat::User> findUserById(U32) override { return nullptr; }
   std::string getPlayerName() override
   {
      ++asked;
      return "Ada";
   }
   void setStatus(U16) override {}
   int asked = 0;
};

class PveIslandMapTest : public IslandMapSuite
{
protected:
   void SetUp() override
   {
      IslandMapSuite::SetUp();
      // The hero's datablock.
      defineFigureDatablock("PveIslandUnitDataBlock2");
      worldmap::deleteScreen("PveIslandMap");
      map = new GuiPveIslandCtrl;
      ASSERT_TRUE(map->registerObject("PveIslandMap"));
      GameServer::ServerCoupling::setChatLink(&chat);
      Con::setVariable(GuiPveIslandCtrl::TerritoryPref, "");
   }
   void TearDown() override
   {
      GameServer::ServerCoupling::setChatLink(nullptr);
      if (map)
         map->deleteObject();
      UnitType::clearRegistry();
      // The datablock holds its shape, which goes with the resource manager.
      Con::evaluate("PveIslandUnitDataBlock2.delete();");
      IslandMapSuite::TearDown();
   }

   // The home island entered on territory 1 with the hero standing there;
   // what it sent so far is dropped.
   void enterHome()
   {
      receiveAll({"pm03_home.bin", "pm04_home.bin"});
      ASSERT_NE(nullptr, map->getIsland());
      map->createHero(std::make_shared<UnitCustomizeData>());
      ASSERT_NE(nullptr, map->getWalker());
      ASSERT_NE(nullptr, hero());
      sent();
   }
   Unit* hero() const { return map->getWalker() ? map->getWalker()->getFigure() : nullptr; }
   void clickAt(F32 x, F32 y) { IslandMapSuite::clickAt(map.getObject(), x, y); }
   void walkFor(F32 seconds)
   {
      for (F32 t = 0.0f; t < seconds; t += 0.1f)
         map->advanceFrame(0.1f);
   }

   OwnNameChat chat;
   SimObjectPtr<GuiPveIslandCtrl> map;
};
} // namespace

TEST_F(PveIslandMapTest, EnteringTheZoneBuildsTheSceneAndAsksForTheTerritory)
{
   ConsoleCapture capture;
   receiveAll({"pm03_home.bin", "pm04_home.bin"});
   EXPECT_EQ(worldmap::readFixture("out_pm_info_request1.bin"), sent());
   Island3D* island = map->getIsland();
   ASSERT_NE(nullptr, island);
   EXPECT_NE(nullptr, map->getIslandBottom());
   EXPECT_NE(nullptr, map->getSkySphere());
   EXPECT_EQ(1, island->getSelectedTerritory());
   for (S32 key : {0, 3, 5, 6})
      EXPECT_TRUE(island->getNodes().at(key).flags & TerritoryNode::Unavailable) << key;
   for (S32 key : {1, 2, 4})
      EXPECT_FALSE(island->getNodes().at(key).flags & TerritoryNode::Unavailable) << key;
   // The guard post of territory 4 stands 5 beside its joint; the mission
   // whose model leaves the data root is skipped with a warning.
   ASSERT_EQ(1u, map->getGuards().size());
   TerritoryGuard* guard = map->getGuards()[0];
   EXPECT_EQ(4, guard->mTerritory);
   EXPECT_TRUE(guard->mActive);
   EXPECT_NEAR(-35.0f, guard->getPosition().x, 1e-4);
   EXPECT_NEAR(-20.0f, guard->getPosition().y, 1e-4);
   const std::vector<std::string> warnings = capture.warnings();
   EXPECT_NE(warnings.end(), std::find_if(warnings.begin(), warnings.end(), [](const std::string& w) {
                return w.find("../../guard.dts") != std::string::npos;
             }));
}

TEST_F(PveIslandMapTest, FirstClickSelectsAndAsksSecondClickWalks)
{
   ASSERT_NO_FATAL_FAILURE(enterHome());
   const Point3F start = hero()->getPosition();
   EXPECT_NEAR(-40.0f, start.x, 1e-3);
   EXPECT_NEAR(20.0f, start.y, 1e-3);

   ConsoleCapture capture;
   clickAt(5.0f, 25.0f); // territory 2
   EXPECT_EQ(worldmap::readFixture("out_pm_info_request2.bin"), sent());
   EXPECT_TRUE(map->getIsland()->isTerritorySelected(2));
   EXPECT_EQ(2, map->getLastClickedTerritory());
   walkFor(1.0f);
   EXPECT_NEAR(start.x, hero()->getPosition().x, 1e-2); // the hero stays
   EXPECT_FALSE(map->isHeroArrived());

   clickAt(-5.0f, 15.0f); // territory 2 again: the hero walks there
   EXPECT_EQ(worldmap::readFixture("out_pm_info_request2.bin"), sent());
   EXPECT_EQ(1, map->mCurrentTerritory); // where the walk began
   walkFor(3.0f);
   const F32 halfway = hero()->getPosition().x;
   EXPECT_GT(halfway, -40.0f + 5.0f);
   EXPECT_LT(halfway, -1.0f);
   EXPECT_FALSE(map->isHeroArrived());
   walkFor(5.0f);
   EXPECT_NEAR(0.0f, hero()->getPosition().x, 0.05f);
   EXPECT_EQ(2, map->getWalker()->mTerritory);
   EXPECT_TRUE(map->isHeroArrived());
   const std::vector<std::pair<U32, std::string>>& lines = capture.all();
   EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                    std::make_pair(U32(Con::Normal), std::string("Material (ID: 2)."))));
}

TEST_F(PveIslandMapTest, ClosedOrUnknownTerritoriesAndTheHeroChangeNothingOnTheIsland)
{
   ASSERT_NO_FATAL_FAILURE(enterHome());
   clickAt(45.0f, 25.0f); // territory 3, closed
   clickAt(100.0f, 0.0f); // the sea
   EXPECT_TRUE(sent().empty());
   EXPECT_TRUE(map->getIsland()->isTerritorySelected(1));

   // The hero: a ray onto the figure asks for the player's own information.
   RayInfo pick;
   pick.object = hero();
   pick.face = 0;
   map->handleClick(true, pick);
   EXPECT_EQ(1, chat.asked);
   EXPECT_TRUE(sent().empty());
   EXPECT_TRUE(map->getIsland()->isTerritorySelected(1));

   ConsoleCapture capture;
   map->walkToTerritory(1); // where the hero stands: no path
   map->walkToTerritory(3); // closed: nothing at all
   EXPECT_EQ((std::vector<std::string>{"Did not find any path to: 1."}), capture.at(Con::Normal));
}

TEST_F(PveIslandMapTest, HidingTheMapKeepsTheHerosTerritory)
{
   ASSERT_NO_FATAL_FAILURE(enterHome());
   map->walkToTerritory(2);
   walkFor(2.0f);
   map->setVisible(false); // mid-walk: the territory the walk began on
   EXPECT_EQ(1, Con::getIntVariable(GuiPveIslandCtrl::TerritoryPref));
   EXPECT_EQ(nullptr, map->getIsland());
   EXPECT_EQ(nullptr, map->getWalker());

   ASSERT_NO_FATAL_FAILURE(enterHome());
   map->walkToTerritory(2);
   walkFor(8.0f);
   ASSERT_TRUE(map->getWalker()->hasArrived());
   map->clearScene(); // after the walk: the territory under the hero
   EXPECT_EQ(2, Con::getIntVariable(GuiPveIslandCtrl::TerritoryPref));
   EXPECT_EQ(2, map->mCurrentTerritory);
}
