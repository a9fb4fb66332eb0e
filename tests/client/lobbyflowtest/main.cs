// Runs beside the game's own scripts when lobbyFlowClientTest.py starts the
// client with "-m:lobbyflowtest" against the stand-in servers, and says by
// lines starting with "check " where the test is to type or click:
//
// 1. The title screen shows: the test types the login.
// 2. The lobby shows the home island and the chat's channel tabs: the
//    territory joint 2 is told, the test clicks it; once it is selected the
//    information window's territory tab is told, the test clicks it, and
//    the territory (a peaceful one) is shot; then the convergence tab's
//    button is told, the test clicks it; the convergence page is shot once
//    its members show.
// 3. A battle is asked for; the offer's refuse button is told and the test
//    clicks it; the lobby is told and shot as the refusal left it, then a
//    cancel the server gave a reason for is shown and shot.
// 4. The test clicks the log-off button; on the title screen the test moves
//    the pointer until the canvas's cursor follows it (the pointer is free).
// 5. The test types the password again (the name stays); the second
//    lobby's chat tabs are told and the test types a chat line; once the
//    stand-in chat server has it, the test clicks the world tab, then the
//    log-off button; on the title screen the pointer is checked again and
//    the client quits.
// Shots go to lobbyflowtest/shots/.

exec("./steps.cs");
exec("./cursorReport.cs");
$Steps::settleMs = 500;

function flowShoot(%name)
{
   screenShot("lobbyflowtest/shots/" @ %name @ ".png");
}

// " cursor X Y", the canvas's cursor put in the middle first: while the
// pointer is locked the cursor moves by the pointer's distance from the
// window's centre, and from the middle every control is in reach.
function flowCursor()
{
   %extent = Canvas.getExtent();
   Canvas.setCursorPos(getWord(%extent, 0) / 2, getWord(%extent, 1) / 2);
   return " cursor " @ Canvas.getCursorPos();
}

// The chat window's tab buttons.
function flowChatTabs()
{
   return stepsCount(GUI_L_LobbyChat, "GuiCallbackBitmapButton");
}

function flowTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby) && PveIslandMap.isVisible() && PveIslandMap.hasIsland() && " @
            "flowChatTabs() >= 3", "flowLobby");
}

function flowLobby()
{
   echo("check lobby 1 tabs " @ flowChatTabs());
   flowShoot("lobby");
   // The online window's box would lie over the territories.
   if (isObject(GUI_L_OnlineWindow))
      GUI_L_OnlineWindow.setVisible(false);
   $advCamera::azimuth = 0;
   stepSettle(1000, "flowJoint");
}

function flowJoint()
{
   echo("check joint " @ PveIslandMap.getTerritoryOnScreen(2) @ flowCursor());
   stepWait("PveIslandMap.getSelectedTerritory() == 2", "flowTerritoryTab");
}

// The information window's tab buttons shown, the first to the last.
function flowTabButton(%fromLast)
{
   %count = 0;
   for (%i = 0; %i < GuiEventList.getCount(); %i++)
   {
      %child = GuiEventList.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackBitmapButton" && %child.isVisible())
      {
         %count++;
         %shown[%count] = %child;
      }
   }
   return %fromLast < 0 ? %shown[1] : %shown[%count - %fromLast];
}

// The territory selected, its tab (the first) is clicked.
function flowTerritoryTab()
{
   %tab = flowTabButton(-1);
   echo("check tttab " @ %tab.getGlobalPosition() @ " " @ %tab.getExtent() @ flowCursor());
   stepWait("stepsCountShown(GuiEventList, \"GuiTerritoryInformation\") > 0", "flowTerritory");
}

function flowTerritory()
{
   flowShoot("territory");
   waitForFile("lobbyflowtest/shots/territory.png", "flowConvergenceTab");
}

// The convergence tab: the last but one.
function flowConvergenceTab()
{
   %tab = flowTabButton(1);
   echo("check cvtab " @ %tab.getGlobalPosition() @ " " @ %tab.getExtent() @ flowCursor());
   stepWait("stepsCountShown(GuiEventList, \"GuiConvergenceInfo\") > 0 && " @
            "stepsCount(GUI_L_CVInfo, \"GuiCVMember\") >= 3", "flowConvergence");
}

function flowConvergence()
{
   echo("check convergence members " @ stepsCount(GUI_L_CVInfo, "GuiCVMember"));
   flowShoot("convergence");
   waitForFile("lobbyflowtest/shots/convergence.png", "flowAsk");
}

function flowAsk()
{
   ServerCoupling::requestMatch();
   stepWait("MatchStartWindow.isVisible()", "flowOffer");
}

// The window's box holds the heading, the versus word, play, refuse, ...
function flowOffer()
{
   %refuse = MatchStartWindow.getObject(1).getObject(3);
   flowShoot("offer");
   echo("check refuse " @ %refuse.getGlobalPosition() @ " " @ %refuse.getExtent() @ flowCursor());
   stepWait("!MatchStartWindow.isVisible()", "flowRefused");
}

function flowRefused()
{
   echo("check refused island " @ PveIslandMap.hasIsland() @ " login " @
        ($ServerCoupling::loginOK ? 1 : 0));
   flowShoot("refused");
   waitForFile("lobbyflowtest/shots/refused.png", "flowCancel");
}

function flowCancel()
{
   ServerCoupling::onMatchCanceled("The rival left the island.");
   stepWait("isObject(GUI_MessageBox)", "flowCancelShown");
}

function flowCancelShown()
{
   flowShoot("cancel");
   waitForFile("lobbyflowtest/shots/cancel.png", "flowLogOff");
}

function flowLogOff()
{
   GUI_MessageBox.delete();
   $Flow::Round++;
   echo("check logoff " @ $Flow::Round @ flowCursor());
   stepWait("!isObject(GUI_Lobby) && screenShows(GUI_Mainmenu)", "flowTitleAgain");
}

function flowTitleAgain()
{
   echo("check title again " @ $Flow::Round);
   stepWaitSettle("Canvas.getCursorPos() $= \"150 120\"", 0, "flowPointerFree");
}

function flowPointerFree()
{
   echo("check pointer free " @ $Flow::Round);
   if ($Flow::Round >= 2)
      return quit();
   stepWait("screenShows(GUI_Lobby) && flowChatTabs() >= 3", "flowSecondLobby");
}

function flowSecondLobby()
{
   echo("check lobby 2 tabs " @ flowChatTabs() @ flowCursor());
   flowShoot("lobby2");
   stepWait("IslandMap.isVisible()", "flowWorld");
}

function flowWorld()
{
   $Flow::Round++;
   echo("check world");
   echo("check logoff " @ $Flow::Round @ flowCursor());
   stepWait("!isObject(GUI_Lobby) && screenShows(GUI_Mainmenu)", "flowTitleAgain");
}

stepWait("screenShows(GUI_Mainmenu)", "flowTitle");
