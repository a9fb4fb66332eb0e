// A client hosting the mission Glade (dialogClientTest.py drives it): the
// game's battle scripts, its battle port from port.cs, and the game-server
// connection to the test's stand-in, which sends the match (this client is
// player 1 and the host) and its data: initMatch hosts the battle. Once
// the host's own battle connection is up ("dialog host ready") the test
// shoots the view and has the stand-in describe a dialog action point and
// activate it: the host sends the splash to its own client, whose match
// opens the dialog's box. The mod tells what the box holds and where its
// parts are ("dialog shown ready"); the test shoots it and clicks its
// button. Once the box has gone the mod sends the game server a peer
// time-out, which the stand-in logs after every report of the dialog
// ("dialog closed ready").

exec("./gladeHost.cs");

function OnStart()
{
   hostGlade("hostReady");
}

function hostReady()
{
   // The player's pointer is the cursor.
   Canvas.cursorOn();
   ServerConnection.getControlObject().setCameraPosition(0, -60);
   stepSettle(1000, "tellHostReady");
}

function tellHostReady()
{
   echo("dialog host ready");
   stepWaitSettle("isObject(GUI_MessageBox)", 1000, "dialogShown");
}

// The box's parts by their looks: the title's and the message's texts, and
// the button.
function dialogPart(%profile, %class)
{
   for (%i = 0; %i < GUI_MessageBox.getCount(); %i++)
   {
      %child = GUI_MessageBox.getObject(%i);
      if (%child.getClassName() $= %class && (%profile $= "" || %child.profile.getName() $= %profile))
         return %child;
   }
   return 0;
}

function placeOf(%control)
{
   return %control.getGlobalPosition() SPC %control.getExtent();
}

function dialogShown()
{
   %title = dialogPart("gui_profile_medium_ml_text", "GuiMLTextCtrl");
   %message = dialogPart("gui_profile_small_modal_ml_text", "GuiMLTextCtrl");
   %button = dialogPart("", "GuiCallbackButton");
   echo("check dialog title " @ strreplace(%title.getText(), "<just:center>", ""));
   echo("check dialog message " @ strreplace(%message.getText(), "<just:center>", ""));
   echo("check dialog button " @ %button.getText());
   echo("place title " @ placeOf(%title));
   echo("place message " @ placeOf(%message));
   echo("place panel " @ placeOf(dialogPart("", "GuiResizableBox")));
   %centre = %button.getGlobalCenter();
   echo("aim ok " @ mFloor(getWord(%centre, 0)) SPC mFloor(getWord(%centre, 1)));
   echo("dialog shown ready");
   stepWait("!isObject(GUI_MessageBox)", "dialogClosed");
}

function dialogClosed()
{
   echo("check dialog closed 1");
   ServerCoupling::getMatch().sendPeerTimeout();
   echo("dialog closed ready");
}
