// The single-player island map driven by type 36 and 42 frames that
// makeWorldMap.py wrote field by field, and the requests it sends.
#include "worldMapTestSupport.h"

#include "console/console.h"
#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gameserver/worldMap/patriaObjectData.h"
#include "stormgild/unit/body/modelMap.h"

#include "../../../core/consoleCapture.h"

using namespace worldmap;

namespace
{
using Lines = std::vector<std::string>;

class PatriaMapMessages : public WorldMapSuite
{
protected:
   // The map is fetched again after each delivery, because an init frame replaces the object. It
   // stays null until the first init has arrived.
   void deliver(std::initializer_list<const char*> names)
   {
      receiveAll(names);
      map = coupling->getPatriaMap();
   }

   // This is a shared owner: while it is set, the map outlives the connection's own reference.
   // Tests about release must reset it first.
   std::shared_ptr<PatriaMap> map;
};
} // namespace

TEST_F(PatriaMapMessages, InitReadsZonesTerritoriesMissionsAndObjects)
{
   // The table has to exist before the init frame is read, since object types are turned into
   // model names during reading: "oak" becomes "trees/oak.dts".
   auto* models = new Thaumarchs::ModelMap;
   ASSERT_TRUE(models->registerObject("ModelMap"));
   models->addModel("oak", "trees/oak.dts");
   deliver({"pm03_init.bin"});
   // Deleted as soon as reading is done, so that no table is left for the tests that expect the
   // plain type name. The names already resolved remain in the map.
   models->deleteObject();

   ASSERT_TRUE(map);
   EXPECT_EQ(map, screens.patriaMap);
   EXPECT_EQ((Lines{"setPatriaMap"}), screens.calls);
   // Init only fills the map; the player's zone comes with a separate zone frame.
   EXPECT_EQ(nullptr, map->getCurrentZone());
   ASSERT_EQ(2u, map->getZones().size());
   std::shared_ptr<PatriaMapZone> isle = map->findZone(5);
   EXPECT_EQ("Mistral Isle", isle->name);
   EXPECT_EQ(2, isle->islandNumber);
   ASSERT_EQ(2u, isle->territories.size());
   EXPECT_TRUE(isle->findTerritory(10)->isEnabled); // the second 10 was dropped
   EXPECT_EQ((std::vector<S32>{11, 12}), isle->findTerritory(10)->neighbours);
   EXPECT_FALSE(isle->findTerritory(11)->isEnabled);
   EXPECT_TRUE(isle->findTerritory(11)->neighbours.empty()); // count -1
   EXPECT_EQ(nullptr, isle->findTerritory(12));

   ASSERT_EQ(1u, isle->specialMissions.size());
   const PatriaMapSpecialMission& shrine = *isle->specialMissions[0];
   EXPECT_EQ(11, shrine.territoryId);
   EXPECT_EQ("shrine.dts", shrine.modelName);
   EXPECT_EQ((std::vector<S32>{12, 13, 14}),
             (std::vector<S32>{shrine.scaleX, shrine.scaleY, shrine.scaleZ}));
   EXPECT_FALSE(shrine.defaultOrientation);
   EXPECT_EQ(-1.5707964f, shrine.rotation); // 90 degrees, turned the other way

   ASSERT_EQ(1u, isle->objects.size());
   const PatriaObjectData& oak = *isle->objects[0];
   EXPECT_EQ("trees/oak.dts", oak.modelName);
   // Exact comparison works here because each of these values has an exact binary form.
   EXPECT_EQ(
       (std::vector<F32>{1.0f, 2.0f, 3.0f, 0.5f, 2.0f, 2.0f, 2.0f}),
       (std::vector<F32>{oak.x, oak.y, oak.z, oak.rotation, oak.scaleX, oak.scaleY, oak.scaleZ}));

   std::shared_ptr<PatriaMapZone> shoal = map->findZone(6);
   EXPECT_EQ("Quiet Shoal", shoal->name);
   EXPECT_TRUE(shoal->territories.empty() && shoal->specialMissions.empty() &&
               shoal->objects.empty());
}

TEST_F(PatriaMapMessages, ObjectsWithoutAModelTableKeepTheirTypeName)
{
   deliver({"pm03_init.bin"});
   EXPECT_EQ("oak", map->findZone(5)->objects[0]->modelName);
}

TEST_F(PatriaMapMessages, ANewInitReplacesTheMapAndANegativeZoneCountGivesNoZones)
{
   deliver({"pm03_init.bin"});
   // A weak reference watches the first map without keeping it alive.
   std::weak_ptr<PatriaMap> first = map;
   deliver({"pm03_empty.bin"});
   screens.patriaMap.reset();
   EXPECT_TRUE(first.expired());
   EXPECT_TRUE(map->getZones().empty());
}

TEST_F(PatriaMapMessages, ZoneEntryShowsTheZoneUnlessTheMapLacksIt)
{
   deliver({"pm04_zone.bin"}); // no map yet: ignored
   // The unknown zone must leave the current zone null instead of pointing at something the map
   // does not hold.
   deliver({"pm03_init.bin", "pm04_unknown_zone.bin"});
   EXPECT_EQ(nullptr, map->getCurrentZone());
   deliver({"pm04_zone.bin"});
   EXPECT_EQ(5, map->getCurrentZone()->id);
   // Three zone frames were delivered but only one entry is shown, so the early one and the
   // unknown one had no effect on the screen.
   EXPECT_EQ((Lines{"setPatriaMap", "enterPatriaZone 10 5"}), screens.calls);
}

// Reloading hands the held map to the island control again; once the
// server has put the player in a zone, the control also builds that zone's
// island.
TEST_F(PatriaMapMessages, ReloadBuildsTheIslandOfTheZoneThePlayerIsIn)
{
   deliver({"pm03_init.bin"});
   screens.calls.clear();
   Con::evaluate("ServerCoupling::reloadPatriaMap();");
   EXPECT_EQ((Lines{"setPatriaMap"}), screens.calls); // no zone entered: no island
   EXPECT_EQ(nullptr, screens.sceneZone);

   deliver({"pm04_zone.bin"});
   screens.calls.clear();
   Con::evaluate("ServerCoupling::reloadPatriaMap();");
   EXPECT_EQ((Lines{"setPatriaMap", "loadScene 5"}), screens.calls);
   // The control receives the map's own zone object, not a copy. This is an assertion because the
   // pointer is followed right after it.
   ASSERT_EQ(map->findZone(5), screens.sceneZone);
   EXPECT_EQ(2, screens.sceneZone->islandNumber);
   EXPECT_EQ(2u, screens.sceneZone->territories.size());
   EXPECT_EQ(1u, screens.sceneZone->specialMissions.size());
}

TEST_F(PatriaMapMessages, TerritoryInformationIsAskedForOnceAndThenShownFromTheCache)
{
   deliver({"pm03_init.bin", "pm04_zone.bin"});
   screens.calls.clear();
   // Nothing is stored for territory 10 yet, so the request goes to the server.
   map->requestTerritoryInfo(10);
   EXPECT_EQ(readFixture("out_pm_info_request10.bin"), sent());
   deliver({"pm05_info.bin"});
   // The answer is kept on the territory of the current zone, and the panel is filled from it in
   // the same step.
   ASSERT_TRUE(map->getCurrentZone()->findTerritory(10)->info);
   const TerritoryPanelRecord& panel = screens.panel;
   EXPECT_EQ(10, panel.territoryId);
   EXPECT_EQ("Wild lands", panel.description);
   EXPECT_EQ("Thornwood", panel.caption);
   EXPECT_EQ("icon_thorn", panel.iconName);
   EXPECT_EQ(3, panel.minLevel);
   EXPECT_EQ(7, panel.maxLevel);
   EXPECT_EQ(2, panel.territoryType);
   ASSERT_EQ(2u, panel.mobs.size());
   // The record's second and third texts come in the other order.
   EXPECT_EQ(
       (Lines{"wolves", "grey", "pack"}),
       (Lines{panel.mobs[0]->firstText, panel.mobs[0]->secondText, panel.mobs[0]->thirdText}));
   EXPECT_EQ("bears", panel.mobs[1]->firstText);

   map->requestTerritoryInfo(10);
   EXPECT_TRUE(sent().empty());
   // The first call comes from the server's answer, the second from the stored information without
   // another frame.
   EXPECT_EQ((Lines{"showPatriaTerritoryInfo 10", "showPatriaTerritoryInfo 10"}), screens.calls);
}

TEST_F(PatriaMapMessages, InformationOnATerritoryOutsideTheCurrentZoneIsShownNotCached)
{
   // No zone frame is delivered, so there is no current zone to store the information in. It is
   // still shown, and the later request has to ask the server again.
   deliver({"pm03_init.bin", "pm05_info.bin"});
   EXPECT_EQ(nullptr, map->findZone(5)->findTerritory(10)->info);
   EXPECT_EQ((Lines{"setPatriaMap", "showPatriaTerritoryInfo 10"}), screens.calls);
   map->requestTerritoryInfo(10);
   EXPECT_EQ(readFixture("out_pm_info_request10.bin"), sent());
}

TEST_F(PatriaMapMessages, OutgoingKindsAndTheClientsOwnKindsFromTheServer)
{
   // No map is held yet, so this sends a request; the same call after the init frame below sends
   // nothing.
   coupling->requestPatriaMap();
   EXPECT_EQ(readFixture("out_pm_request_map.bin"), sent());
   coupling->sendActionPointMessage(PatriaMapMessage(
       PatriaMapMessage::EnterTerritory, std::make_shared<PatriaMapEnterTerritoryData>(11)));
   EXPECT_EQ(readFixture("out_pm_enter11.bin"), sent());
   Con::evaluate("ServerCoupling::reloadPatriaMap();"); // nothing held: nothing shown
   EXPECT_TRUE(screens.calls.empty());

   deliver({"pm03_init.bin"});
   coupling->requestPatriaMap(); // held: not asked for again
   EXPECT_TRUE(sent().empty());
   Con::evaluate("ServerCoupling::reloadPatriaMap();");
   // The first call comes from the init frame, the second from the reload.
   EXPECT_EQ((Lines{"setPatriaMap", "setPatriaMap"}), screens.calls);
   EXPECT_EQ(map, screens.patriaMap);
   screens.calls.clear();
   FrameFeed feed("pm_client_kinds.bin");
   ConsoleCapture capture;
   // The messages are read one after another from a single feed, so a kind that consumed too many
   // or too few bytes would upset the ones after it.
   for (S32 kind : {1, 6, 7, 2})
   {
      std::unique_ptr<PatriaMapMessage> message = feed.next<PatriaMapMessage>();
      ASSERT_TRUE(message);
      EXPECT_EQ(kind, message->getKind());
      EXPECT_EQ(nullptr, message->getPayload());
   }
   // The same frames now pass through the connection, which must ignore them: no warning, no
   // screen call and no change of state.
   deliver({"pm_client_kinds.bin"});
   EXPECT_TRUE(capture.warnings().empty());
   EXPECT_TRUE(screens.calls.empty());
   EXPECT_EQ(ServerCoupling::AwaitingLoginResponse, coupling->getState());
}

TEST_F(PatriaMapMessages, SpecialMissionDialogGoesToTheFirstRootFrame)
{
   ConsoleCapture capture;
   std::unique_ptr<PatriaSpecialMissionMessage> other =
       receive<PatriaSpecialMissionMessage>("ps42_kind2.bin");
   // This kind is accepted but carries no payload, and its delivery below adds no second box.
   EXPECT_EQ(2, other->getKind());
   EXPECT_EQ(nullptr, other->getPayload());
   receiveAll({"ps42_dialog.bin", "ps42_kind2.bin"});
   deleteScreen("GUI_Lobby");
   // GUI_MainMenu is registered first, yet the dialog appears in GUI_Combat, so the order of
   // preference does not follow the order of registration.
   registerScreen("GUI_MainMenu");
   registerScreen("GUI_Combat");
   receiveAll({"ps42_dialog.bin"});
   // Both screens are removed so that they do not remain for later tests; the recorded calls are
   // kept.
   deleteScreen("GUI_MainMenu");
   deleteScreen("GUI_Combat");
   EXPECT_EQ((Lines{"GUI_Lobby box Ancient shrine|A voice calls from the stones.|Enter|Leave",
                    "GUI_Combat box Ancient shrine|A voice calls from the stones.|Enter|Leave"}),
             screens.calls);
   EXPECT_TRUE(capture.warnings().empty());
}

TEST_F(PatriaMapMessages, ClosingTheConnectionDropsTheMap)
{
   deliver({"pm03_init.bin"});
   std::weak_ptr<PatriaMap> held = map;
   // The references of the test and the screen go first, leaving the connection as the last owner.
   // Only then does the expiry after close show that it released the map.
   map.reset();
   screens.patriaMap.reset();
   coupling->close();
   EXPECT_TRUE(held.expired());
   EXPECT_EQ(nullptr, coupling->getPatriaMap());
}
