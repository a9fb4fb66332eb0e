// The start of a mod that hosts the mission Glade for its test's stand-in
// game server (gladeHost.py; clientModTest.sh and the battle tests copy this
// file into each mod's folder): the canvas, the GUI profiles and materials,
// the battle scripts, the battle port from port.cs and the game-server
// connection, whose match data makes this client host the battle. %next
// runs once the host's own battle connection has its camera; the client
// quits when the run's time is up. With $gladeChatPort set (port.cs) it
// first logs into the stand-in chat server there and logs "chat joined"
// once the channel list came (the battle chat builds its tabs from it).

exec("vexa/data/battle/battle.cs");
exec("vexa/client/ui/assembly/assembly.cs");
exec("./steps.cs");
exec("./cursorReport.cs");

function hostGlade(%next)
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/kitProfiles.cs");
   exec("vexa/client/materials.cs");
   exec("./port.cs");
   $Pref::Server::Password = "";
   $Pref::MatchServer::LoginTimeout = 600000;
   stepsQuitAtLimit("the test's steps");
   if ($gladeChatPort $= "")
      return hostGladeConnect(%next);
   %chat = ChatConnection::getInstance();
   %chat.connect("127.0.0.1", $gladeChatPort);
   %chat.login("gladehost", "secret");
   stepWait("hostGladeChatJoined()", "hostGladeConnect", %next);
}

function hostGladeChatJoined()
{
   %chat = ChatConnection::getInstance();
   return strstr(%chat.listChannels(), "1. ") >= 0;
}

function hostGladeConnect(%next)
{
   if ($gladeChatPort !$= "")
      echo("chat joined");
   ServerCoupling::connect();
   stepWait("isObject(ServerConnection) && isObject(ServerConnection.getControlObject())", %next);
}

// The assembly the match shows (the management frame's assembly mode):
// once it is drawn its start button's centre is told ("where start x y",
// with "where assembly x y w h" and "canvas w h") for the test to click
// through the X server; %next runs once the assembly has gone.
function awaitAssembly(%next)
{
   stepWait("isObject(ManagementFrame) && ManagementFrame.isAwake()", "tellAssemblyStart", %next);
}

function tellAssemblyStart(%next)
{
   %start = stepsControlOfClass(ManagementFrame, "StartGameButton");
   if (!%start)
      return stepsGiveUp("the assembly's start button");
   %at = %start.getGlobalPosition();
   %size = %start.getExtent();
   echo("where assembly " @ ManagementFrame.getGlobalPosition() SPC ManagementFrame.getExtent());
   echo("canvas " @ Canvas.getExtent());
   echo("where start " @ (getWord(%at, 0) + mFloor(getWord(%size, 0) / 2)) SPC
        (getWord(%at, 1) + mFloor(getWord(%size, 1) / 2)));
   stepWait("!isObject(GUI_Assembly)", %next);
}

