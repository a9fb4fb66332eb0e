// Runs beside the game's own scripts when worldPanesClientTest.py starts the
// client with "-m:worldpanestest" against the stand-in servers: it says when
// the title screen shows (the test then types a login) and when the lobby
// shows; once the medals tab is
// up (the test clicked its button) and the medals have arrived the medals
// page is shot; then it asks the stand-in for a battle, and once the match
// start window shows it is shot and the play button's place is told; once
// the acceptance is on its way the client quits. Shots go to
// worldpanestest/shots/; lines starting with "check " are read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

// The page is shot once it is up and the player's medals have made tiles
// (on a busy machine their answer can come well after the tab opens).
function panesTestLobby()
{
   echo("check lobby " @ Canvas.getExtent());
   stepWait("GUI_L_Medals.isVisible() && stepsCount(GUI_L_Medals, \"GuiMedalObject\") > 0",
            "panesTestMedals");
}

// The battle is asked for once the shot is written: the offer, polled for
// every 100 ms of simulated time, can otherwise come within the frame that
// the shot waits for (a busy machine's frames span several polls), and the
// match start window would cover the page in the shot.
function panesTestMedals()
{
   screenShot("worldpanestest/shots/medals.png");
   waitForFile("worldpanestest/shots/medals.png", "panesTestRequest");
}

function panesTestRequest()
{
   ServerCoupling::requestMatch();
   stepWait("MatchStartWindow.isVisible()", "panesTestBattle");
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
   stepWait("!$PanesTest::Play.isActive()", "panesTestPlayed");
}

function panesTestPlayed()
{
   echo("check played");
   quit();
}

function panesTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby)", "panesTestLobby");
}

stepWait("screenShows(GUI_Mainmenu)", "panesTestTitle");
