// Runs beside the game's own scripts when worldMapClientTest.py starts the
// client with "-m:worldmaptest" against the stand-in servers: it says when
// the title screen shows (the test then types a login) and when the lobby
// shows (the test clicks the world tab); once the world map shows its island
// it turns the camera; once the contested territory's capture bar is drawn
// wide enough to measure, it shoots the map and
// tells where the owned territory's joint and the bar lie; the test holds
// Alt, and once the flag shows it is shot and its place told; the test lets
// Alt go, and once the flag is hidden a last shot is taken and the client
// quits. Shots go to worldmaptest/shots/; lines starting with "check " are
// read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

function worldTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
            "worldTestLobby");
}

function worldTestLobby()
{
   echo("check lobby");
   stepWait("IslandMap.isVisible() && IslandMap.hasIsland()", "worldTestWorld");
}

// The camera turned to look from +x, as on the home island.
function worldTestWorld()
{
   $advCamera::azimuth = 0;
   // The online window's box would lie over the contested territory's bar.
   if (isObject(GUI_L_OnlineWindow))
      GUI_L_OnlineWindow.setVisible(false);
   echo("check world");
   stepWait("worldTestBarWide()", "worldTestShoot");
}

// Whether the contested territory's bar is wide enough to measure; each
// new width is told.
function worldTestBarWide()
{
   %bar = IslandMap.getCaptureBar(3);
   if (%bar !$= $WorldTest::Bar)
      echo("check bar now " @ %bar);
   $WorldTest::Bar = %bar;
   return getWord(%bar, 2) >= 24;
}

function worldTestShoot()
{
   screenShot("worldmaptest/shots/world.png");
   echo("check joint 1 " @ IslandMap.getTerritoryOnScreen(1));
   echo("check joint 2 " @ IslandMap.getTerritoryOnScreen(2));
   echo("check bar 3 " @ IslandMap.getCaptureBar(3));
   echo("check flag hidden " @ IslandMap.getFlagRect(2));
   stepWait("getWord(IslandMap.getFlagRect(2), 4) == 1", "worldTestAlt");
}

function worldTestAlt()
{
   screenShot("worldmaptest/shots/alt.png");
   echo("check flag shown " @ IslandMap.getFlagRect(2));
   stepWait("getWord(IslandMap.getFlagRect(2), 4) == 0", "worldTestReleased");
}

function worldTestReleased()
{
   screenShot("worldmaptest/shots/released.png");
   echo("check released " @ IslandMap.getFlagRect(2));
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "worldTestTitle");
