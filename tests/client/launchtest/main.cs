// Runs beside the game's own scripts when the launcher's test starts the
// client with "-m:launchtest": once the title screen is up it writes
// launchtest/shots/title.png (the typing helper then types a user name, Tab,
// a password and Return), and once the login is accepted, the world map of
// the account has arrived and the chat server has let the player in (the
// test reads that from its log) it logs what it found, writes
// launchtest/shots/loggedin.png and quits, unless the command line holds
// "launchtest=stay" (the test then stops the client from outside).

function launchTestStays()
{
   for (%i = 1; %i < $Game::argc; %i++)
      if ($Game::argv[%i] $= "launchtest=stay")
         return true;
   return false;
}

// Frames come at the machine's pace: everything is polled every 100 ms.
function launchTestWaitForTitle()
{
   if (isObject(GUI_Mainmenu) && Canvas.getContent() == GUI_Mainmenu.getId())
   {
      // A frame with the title screen drawn before it is shot.
      schedule(500, 0, "screenShot", "launchtest/shots/title.png");
      return schedule(600, 0, "launchTestWaitForLogin");
   }
   schedule(100, 0, "launchTestWaitForTitle");
}

function launchTestWaitForLogin()
{
   if (!$ServerCoupling::loginOK || !isObject(BattleMap) || BattleMap.getCurrentZoneId() < 0)
      return schedule(100, 0, "launchTestWaitForLogin");
   %chat = ChatConnection::getInstance();
   if (%chat == -1 || %chat.getPlayerName() $= "")
      return schedule(100, 0, "launchTestWaitForLogin");
   echo("check logged in as " @ BattleMap.getLocalPlayer() @ " in zone " @
        BattleMap.getCurrentZoneId());
   schedule(500, 0, "screenShot", "launchtest/shots/loggedin.png");
   if (!launchTestStays())
      schedule(1000, 0, "quit");
}

schedule(100, 0, "launchTestWaitForTitle");
