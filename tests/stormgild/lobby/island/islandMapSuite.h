// The island maps' tests: the world-map suite (fixture frames through the
// controller, recording screens, a fixed clock) on the data root of the
// island scenes (islandWorld.h), and clicks as real rays straight down onto
// the island.
#pragma once

#include "../../gameserver/worldMap/worldMapTestSupport.h"
#include "islandWorld.h"

#include "sim/container.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"

#include <string>

class IslandMapSuite : public worldmap::WorldMapSuite, public IslandRoot
{
protected:
   static void SetUpTestSuite()
   {
      WorldMapSuite::SetUpTestSuite();
      make();
   }
   static void TearDownTestSuite()
   {
      drop();
      WorldMapSuite::TearDownTestSuite();
   }
   void SetUp() override
   {
      WorldMapSuite::SetUp();
      // The phrases are loaded: the shapes' folder may take the resource manager.
      mount();
   }
   // Derived suites delete what holds shapes (datablocks) first.
   void TearDown() override
   {
      unmount();
      WorldMapSuite::TearDown();
   }

   // A figure datablock of that name on the guard post's shape.
   static void defineFigureDatablock(const std::string& name)
   {
      Con::evaluate(("datablock UnitData(" + name +
                     ") { shapeFile = \"vexa/data/islands/pve/guard.dts\"; boundingBox = \"1 1 2\"; "
                     "maxDamage = 100; };"
                     "if (!isObject(ClientMissionCleanup)) new SimGroup(ClientMissionCleanup);")
                        .c_str());
   }

   // A click straight down onto the island at (x, y), handed to the map.
   template <class Map> static void clickAt(Map* map, F32 x, F32 y)
   {
      RayInfo pick;
      pick.face = -1;
      const bool hit = gClientContainer.castRay(Point3F(x, y, 60.0f), Point3F(x, y, -100.0f),
                                                Thaumarchs::LobbyRenderWindow::PickMask, &pick);
      map->handleClick(hit, pick);
   }
};
