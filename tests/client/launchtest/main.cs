// Runs beside the game's own scripts when the launcher's test starts the
// client with "-m:launchtest": once the title screen is up it writes
// launchtest/shots/title.png (the typing helper then types a user name, Tab,
// a password and Return), and once the login is accepted, the world map of
// the account has arrived and the chat server has let the player in (the
// test reads that from its log) it logs what it found, writes
// launchtest/shots/loggedin.png and quits, unless the command line holds
// "launchtest=stay" (the test then stops the client from outside).

exec("./steps.cs");

function launchTestStays()
{
   for (%i = 1; %i < $Game::argc; %i++)
      if ($Game::argv[%i] $= "launchtest=stay")
         return true;
   return false;
}

function launchTestTitle()
{
   screenShot("launchtest/shots/title.png");
   waitForFile("launchtest/shots/title.png", "launchTestWaitForLogin");
}

function launchTestLoggedIn()
{
   if (!$ServerCoupling::loginOK || !isObject(BattleMap) || BattleMap.getCurrentZoneId() < 0)
      return false;
   %chat = ChatConnection::getInstance();
   return %chat != -1 && %chat.getPlayerName() !$= "";
}

function launchTestWaitForLogin()
{
   stepWait("launchTestLoggedIn()", "launchTestShootLoggedIn");
}

function launchTestShootLoggedIn()
{
   echo("check logged in as " @ BattleMap.getLocalPlayer() @ " in zone " @
        BattleMap.getCurrentZoneId());
   screenShot("launchtest/shots/loggedin.png");
   if (!launchTestStays())
      waitForFile("launchtest/shots/loggedin.png", "quit");
}

stepWait("isObject(GUI_Mainmenu) && Canvas.getContent() == GUI_Mainmenu.getId()",
         "launchTestTitle");
