// The setting of the world-map panes' tests: the world map of the fixtures
// entered at zone 1 "Ashen Vale" (6 x 4 zones, the local user 12 contesting
// territory 2), its requests read back as bytes, a data root with the
// shipped phrases and a window, and a territory pane to show things in.
#pragma once

#include "../../gameserver/worldMap/worldMapTestSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/gui/lobby/panes/guiTerritoryInformation.h"
#include "stormgild/utility/languageParser.h"

#include <memory>
#include <string>

namespace worldPaneTest
{
using namespace worldmap;
using namespace screenTest;
using Thaumarchs::GuiTerritoryInformation;

class WorldPaneTest : public BattleMapSuite
{
protected:
   void SetUp() override
   {
      BattleMapSuite::SetUp();
      data = std::make_unique<ScreenDataRoot>();
      window = std::make_unique<ScreenWindow>();
      freshPane();
      enterAshenVale();
      // The player (user 12) contests territory 2.
      setState(2, Contested, 0, 12);
      map->getCurrentZone()->minRating = 0;
      map->getCurrentZone()->maxRating = 0;
      coupling->setRating(1000);
   }
   void TearDown() override
   {
      if (GuiTerritoryInformation* held = pane)
         held->deleteObject();
      if (GuiMessageBox* box = shownBox())
         box->deleteObject();
      window.reset();
      data.reset();
      BattleMapSuite::TearDown();
   }

   void freshPane()
   {
      if (GuiTerritoryInformation* held = pane)
         held->deleteObject();
      auto* made = new GuiTerritoryInformation;
      made->setExtent(Point2I(230, 300));
      ASSERT_TRUE(made->registerObject());
      pane = made;
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
   SimObjectPtr<GuiTerritoryInformation> pane;
};
} // namespace worldPaneTest
