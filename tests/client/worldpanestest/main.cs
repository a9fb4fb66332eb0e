// Runs beside the game's own scripts when worldPanesClientTest.py starts the
// client with "-m:worldpanestest" against the stand-in servers: it says when
// the title screen shows (the test then types a login) and when the lobby
// shows; once the medals tab is
// up (the test clicked its button) and the medals have arrived the medals
// page is shot; then it asks the stand-in for a battle, and once the match
// start window shows it is shot and the play button's place is told; once
// the acceptance is on its way the client quits. Shots go to
// worldpanestest/shots/; lines starting with "check " are read by the test.

exec("./lobbySteps.cs");
$PanesTest::Tries = 600;

// How many controls of a class lie below %group (at any depth).
function panesTestCount(%group, %class)
{
   %found = 0;
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %child = %group.getObject(%i);
      if (%child.getClassName() $= %class)
         %found++;
      %found += panesTestCount(%child, %class);
   }
   return %found;
}

// The page is shot once it is up and the player's medals have made tiles
// (on a busy machine their answer can come well after the tab opens).
function panesTestLobby()
{
   echo("check lobby " @ Canvas.getExtent());
   stepWait("GUI_L_Medals.isVisible() && panesTestCount(GUI_L_Medals, \"GuiMedalObject\") > 0",
            "panesTestMedals", $PanesTest::Tries);
}

// Three shots 1.5 seconds apart: on a busy machine the tiles can take
// longer than the first second to be drawn.
function panesTestMedals(%shot)
{
   %shot = %shot $= "" ? 1 : %shot;
   screenShot("worldpanestest/shots/medals" @ %shot @ ".png");
   if (%shot < 3)
   {
      schedule(1500, 0, "panesTestMedals", %shot + 1);
      return;
   }
   ServerCoupling::requestMatch();
   stepWait("MatchStartWindow.isVisible()", "panesTestBattle", $PanesTest::Tries);
}

// The window's box holds the heading, the versus word, play, refuse, ...
function panesTestBattle()
{
   %box = MatchStartWindow.getObject(1);
   %play = %box.getObject(2);
   echo("check box " @ %box.getGlobalPosition() @ " " @ %box.getExtent());
   screenShot("worldpanestest/shots/battle.png");
   echo("check play " @ %play.getGlobalPosition() @ " " @ %play.getExtent());
   $PanesTest::Play = %play;
   stepWait("!$PanesTest::Play.isActive()", "panesTestPlayed", $PanesTest::Tries);
}

function panesTestPlayed()
{
   echo("check played");
   quit();
}

function panesTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby)", "panesTestLobby", $PanesTest::Tries);
}

stepWait("screenShows(GUI_Mainmenu)", "panesTestTitle", $PanesTest::Tries);
