// Runs beside the game's own scripts when questClientTest.py starts the
// client with "-m:questtest" against the stand-in servers: it says when the
// title screen shows (the test then types a login) and, once the lobby
// shows the home island, where the information window's last tab button
// (the quests) lies; the test clicks it. From the moment the quests page is
// up the mod counts the milliseconds until the stand-in's quests fill its
// list, tells them, shoots the page and quits. Lines starting with
// "check " are read by the test.

$QuestTest::Tries = 600;

function questTestWait(%condition, %next, %tries, %pause)
{
   if (eval("return " @ %condition @ ";"))
      return schedule(%pause $= "" ? 1000 : %pause, 0, %next);
   if (%tries <= 0)
   {
      echo("check gave up waiting for " @ %condition);
      quit();
      return;
   }
   schedule(20, 0, "questTestWait", %condition, %next, %tries - 1, %pause);
}

function questTestShows(%screen)
{
   return isObject(%screen) && Canvas.getContent() == %screen.getId() && Canvas.getCount() == 1;
}

function questTestTitle()
{
   echo("check title");
   questTestWait("questTestShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland()",
                 "questTestLobby", $QuestTest::Tries * 5);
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
   questTestWait("GuiEventList.getShownQuestRows() >= 0", "questTestAsked", $QuestTest::Tries * 5, 0);
}

function questTestAsked()
{
   $QuestTest::Asked = getRealTime();
   questTestWait("questTestRows() > 0", "questTestListed", $QuestTest::Tries * 5, 0);
}

function questTestRows()
{
   return GuiEventList.getShownQuestRows();
}

function questTestListed()
{
   echo("check listed " @ questTestRows() @ " after " @ (getRealTime() - $QuestTest::Asked) @ " ms");
   schedule(500, 0, "questTestShoot");
}

function questTestShoot()
{
   screenShot("questtest/shots/quests.png");
   quit();
}

questTestWait("questTestShows(GUI_Mainmenu)", "questTestTitle", $QuestTest::Tries * 5);
