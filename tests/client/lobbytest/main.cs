// Runs beside the game's own scripts when lobbyClientTest.py starts the
// client with "-m:lobbytest" against the stand-in servers: the title screen
// is shot (the test then types a login), the lobby is shot once it has
// faded in and the stand-in chat's five users fill its online list (the
// test then clicks its help button), the open help window is shot (the test
// then clicks the log-off button), and once the title screen is back the
// client quits. Shots go to lobbytest/shots/; lines starting with "check "
// are compared with what the test expects.

exec("./steps.cs");
exec("./cursorReport.cs");
$Steps::settleMs = 500;

function lobbyTestShoot(%name)
{
   screenShot("lobbytest/shots/" @ %name @ ".png");
}

function lobbyTestTitle()
{
   lobbyTestShoot("title");
   stepWait("screenShows(GUI_Lobby) && stepsCount(GUI_L_OnlineList, \"GuiOnlineMember\") >= 5",
            "lobbyTestLobby");
}

function lobbyTestLobby()
{
   echo("check lobby " @ Canvas.getExtent());
   lobbyTestShoot("lobby");
   stepWait("GUI_L_HelpTabBook.getParent().isVisible()", "lobbyTestHelp");
}

function lobbyTestHelp()
{
   %help = GUI_L_HelpTabBook.getParent();
   echo("check help " @ %help.getPosition() @ " " @ %help.getExtent());
   lobbyTestShoot("help");
   stepWait("!isObject(GUI_Lobby) && screenShows(GUI_Mainmenu)", "lobbyTestBack");
}

function lobbyTestBack()
{
   echo("check back at the title screen");
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "lobbyTestTitle");
