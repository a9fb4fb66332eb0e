// Runs beside the game's own scripts when questClientTest.py starts the
// client with "-m:questtest" against the stand-in servers: it says when the
// title screen shows (the test then types a login) and, once the lobby
// shows the home island, where the information window's last tab button
// (the quests) lies; the test clicks it. From the moment the quests page is
// up the mod counts the milliseconds until the stand-in's quests fill its
// list, tells them, shoots the page and quits. Lines starting with
// "check " are read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

// Calls %next as soon as %condition holds (polled every 20 ms, no settling:
// the page's wait is measured from when it comes up).
function questTestPoll(%condition, %next)
{
   if (eval("return " @ %condition @ ";"))
      return call(%next);
   if (stepsTimeIsUp())
      return stepsGiveUp(%condition);
   schedule(20, 0, "questTestPoll", %condition, %next);
}

function questTestTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
            "questTestLobby");
}

// The last tab button shown: the quests tab's.
function questTestLobby()
{
   %last = "";
   for (%i = 0; %i < GuiEventList.getCount(); %i++)
   {
      %child = GuiEventList.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackBitmapButton" && %child.isVisible())
         %last = %child;
   }
   echo("check tab " @ %last.getGlobalPosition() @ " " @ %last.getExtent());
   questTestPoll("GuiEventList.getShownQuestRows() >= 0", "questTestAsked");
}

function questTestAsked()
{
   $QuestTest::Asked = getRealTime();
   questTestPoll("questTestRows() > 0", "questTestListed");
}

function questTestRows()
{
   return GuiEventList.getShownQuestRows();
}

function questTestListed()
{
   echo("check listed " @ questTestRows() @ " after " @ (getRealTime() - $QuestTest::Asked) @ " ms");
   stepSettle(500, "questTestShoot");
}

function questTestShoot()
{
   screenShot("questtest/shots/quests.png");
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "questTestTitle");
