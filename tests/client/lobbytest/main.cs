// Runs beside the game's own scripts when lobbyClientTest.py starts the
// client with "-m:lobbytest" against the stand-in servers: the title screen
// is shot (the test then types a login), the lobby is shot once it has
// faded in (the test then clicks its help button), the open help window is
// shot (the test then clicks the log-off button), and once the title screen
// is back the client quits. Shots go to lobbytest/shots/; lines starting
// with "check " are compared with what the test expects.

// Frames come at the machine's pace: everything is polled every 100 ms, and
// a step that never comes quits after a minute.
$LobbyTest::Tries = 600;

function lobbyTestWait(%condition, %next, %tries)
{
   if (eval("return " @ %condition @ ";"))
      return schedule(500, 0, %next);
   if (%tries <= 0)
   {
      echo("check gave up waiting for " @ %condition @ " (the cursor at " @
           Canvas.getCursorPos() @ ")");
      quit();
      return;
   }
   schedule(100, 0, "lobbyTestWait", %condition, %next, %tries - 1);
}

// The canvas holds the content alone: no fade or dialog over it.
function lobbyTestShows(%screen)
{
   return isObject(%screen) && Canvas.getContent() == %screen.getId() && Canvas.getCount() == 1;
}

function lobbyTestShoot(%name)
{
   screenShot("lobbytest/shots/" @ %name @ ".png");
}

function lobbyTestTitle()
{
   lobbyTestShoot("title");
   lobbyTestWait("lobbyTestShows(GUI_Lobby)", "lobbyTestLobby", $LobbyTest::Tries);
}

function lobbyTestLobby()
{
   echo("check lobby " @ Canvas.getExtent());
   lobbyTestShoot("lobby");
   lobbyTestWait("GUI_L_HelpTabBook.getParent().isVisible()", "lobbyTestHelp", $LobbyTest::Tries);
}

function lobbyTestHelp()
{
   %help = GUI_L_HelpTabBook.getParent();
   echo("check help " @ %help.getPosition() @ " " @ %help.getExtent());
   lobbyTestShoot("help");
   lobbyTestWait("!isObject(GUI_Lobby) && lobbyTestShows(GUI_Mainmenu)", "lobbyTestBack",
                 $LobbyTest::Tries);
}

function lobbyTestBack()
{
   echo("check back at the title screen");
   quit();
}

lobbyTestWait("lobbyTestShows(GUI_Mainmenu)", "lobbyTestTitle", $LobbyTest::Tries);
