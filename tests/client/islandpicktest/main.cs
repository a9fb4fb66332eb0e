// Runs beside the game's own scripts when islandPickClientTest.py starts the
// client with "-m:islandpicktest" against the stand-in servers. It says when
// the title screen shows (the test then types a login); once the home
// island shows, it tells for each territory 1 to 6 where its joint lies on
// the screen and where the canvas's cursor is ("check target home <id> <x>
// <y> <cursor x> <cursor y>"); the test clicks there through the X server
// and then moves the pointer eight pixels right, which tells the mod the click
// is in; the mod tells what the map selected ("check picked home <id>
// <selected>") and goes on. Then it asks for the world tab ("check world
// tab <cursor x> <cursor y>"), and once the world map shows its island the
// same is done there. Lines starting with "check " are read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

function pickTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
            "pickTestHome");
}

// The panels that lie over the island's far rows are put away: the clicks
// are to reach the island.
function pickTestClearView()
{
   %panels = "GUI_L_OnlineWindow GUI_L_LobbyChat GuiEventList";
   for (%i = 0; %i < getWordCount(%panels); %i++)
   {
      %panel = getWord(%panels, %i);
      if (isObject(%panel))
         %panel.setVisible(false);
   }
}

// Each map as it opens (the camera in its start state): its territories
// one by one, then %then.
function pickTestMap(%map, %name, %then)
{
   pickTestClearView();
   $PickTest::Map = %map;
   $PickTest::Name = %name;
   $PickTest::Id = 1;
   $PickTest::Then = %then;
   stepSettle(1000, "pickTestTarget");
}

function pickTestHome()
{
   pickTestMap(PveIslandMap, "home", "pickTestWorldTab");
}

function pickTestCursor()
{
   %at = Canvas.getCursorPos();
   return mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1));
}

function pickTestTarget()
{
   if ($PickTest::Id > 6)
      return call($PickTest::Then);
   $PickTest::At = $PickTest::Map.getTerritoryOnScreen($PickTest::Id);
   screenShot("islandpicktest/shots/" @ $PickTest::Name @ $PickTest::Id @ ".png");
   echo("check target " @ $PickTest::Name SPC $PickTest::Id SPC $PickTest::At SPC pickTestCursor());
   // The test clicks ten pixels below the joint (off the figure that may
   // stand on it), then moves eight pixels right.
   %after = (getWord($PickTest::At, 0) + 8) SPC (getWord($PickTest::At, 1) + 10);
   stepWaitSettle("pickTestCursor() $= \"" @ %after @ "\"", 200, "pickTestPicked");
}

function pickTestPicked()
{
   echo("check picked " @ $PickTest::Name SPC $PickTest::Id SPC
        $PickTest::Map.getSelectedTerritory());
   $PickTest::Id++;
   pickTestTarget();
}

function pickTestWorldTab()
{
   echo("check world tab " @ pickTestCursor());
   stepWait("IslandMap.isVisible() && IslandMap.hasIsland()", "pickTestWorld");
}

function pickTestWorld()
{
   pickTestMap(IslandMap, "world", "quit");
}

stepWait("screenShows(GUI_Mainmenu)", "pickTestTitle");
