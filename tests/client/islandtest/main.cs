// Runs beside the game's own scripts when islandClientTest.py starts the
// client with "-m:islandtest" against the stand-in servers: it says when the
// title screen shows (the test then types a login) and when the lobby shows
// the home island with its territories; then it shoots the island and tells
// where the joints of territories 1, 2 and 3 lie on the screen; once the
// test clicked territory 2 and the island selected it, a second shot is
// taken and the client quits. Shots go to islandtest/shots/; lines
// starting with "check " are read by the test.

$IslandTest::Tries = 600;

function islandTestWait(%condition, %next, %tries)
{
   if (eval("return " @ %condition @ ";"))
      return schedule(1000, 0, %next);
   if (%tries <= 0)
   {
      echo("check gave up waiting for " @ %condition);
      quit();
      return;
   }
   schedule(100, 0, "islandTestWait", %condition, %next, %tries - 1);
}

function islandTestShows(%screen)
{
   return isObject(%screen) && Canvas.getContent() == %screen.getId() && Canvas.getCount() == 1;
}

function islandTestTitle()
{
   echo("check title");
   islandTestWait("islandTestShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
                  "islandTestLobby", $IslandTest::Tries);
}

// The camera turned to look from +x: the row of territories 1, 2 and 3
// lies right of the side panel.
function islandTestLobby()
{
   $advCamera::azimuth = 0;
   schedule(1000, 0, "islandTestShoot");
}

function islandTestShoot()
{
   screenShot("islandtest/shots/island.png");
   for (%key = 1; %key <= 3; %key++)
      echo("check joint " @ %key @ " " @ PveIslandMap.getTerritoryOnScreen(%key));
   islandTestWait("PveIslandMap.getSelectedTerritory() == 2", "islandTestClicked", $IslandTest::Tries);
}

function islandTestClicked()
{
   screenShot("islandtest/shots/clicked.png");
   echo("check clicked " @ PveIslandMap.getSelectedTerritory());
   quit();
}

islandTestWait("islandTestShows(GUI_Mainmenu)", "islandTestTitle", $IslandTest::Tries);
