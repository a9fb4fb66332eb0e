// Runs beside the game's own scripts when islandClientTest.py starts the
// client with "-m:islandtest" against the stand-in servers: it says when the
// title screen shows (the test then types a login) and when the lobby shows
// the home island with its territories; then it shoots the island and tells
// where the joints of territories 1, 2 and 3 lie on the screen; once the
// test clicked territory 2 and the island selected it, a second shot is
// taken; then the hero's 3D view is shown and shot with the places of the
// figure and its pedestal on the screen, and the client quits. Shots go to islandtest/shots/; lines
// starting with "check " are read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

function islandTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
            "islandTestLobby");
}

// The camera turned to look from +x: the row of territories 1, 2 and 3
// lies right of the side panel, from the hero on territory 1 towards the
// bottom of the screen.
function islandTestLobby()
{
   $advCamera::azimuth = 0;
   // The camera centres the hero (territory 1); the online window's box
   // would lie over territory 2.
   if (isObject(GUI_L_OnlineWindow))
      GUI_L_OnlineWindow.setVisible(false);
   stepSettle(1000, "islandTestShoot");
}

function islandTestShoot()
{
   screenShot("islandtest/shots/island.png");
   for (%key = 1; %key <= 3; %key++)
      echo("check joint " @ %key @ " " @ PveIslandMap.getTerritoryOnScreen(%key));
   stepWait("PveIslandMap.getSelectedTerritory() == 2", "islandTestClicked");
}

function islandTestClicked()
{
   screenShot("islandtest/shots/clicked.png");
   echo("check clicked " @ PveIslandMap.getSelectedTerritory());
   Thaumarch3dView.setVisible(true);
   stepSettle(1500, "islandTestHero");
}

// The figure's body and head (3 and 7.6 units above its feet: the figure
// is drawn 4 times its shape's size), the pedestal 1 unit below its feet.
function islandTestHero()
{
   screenShot("islandtest/shots/hero.png");
   echo("check figure " @ Thaumarch3dView.getFigureOnScreen(3) @ " " @
        Thaumarch3dView.getFigureOnScreen(7.6));
   echo("check pedestal " @ Thaumarch3dView.getFigureOnScreen(-1));
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "islandTestTitle");
