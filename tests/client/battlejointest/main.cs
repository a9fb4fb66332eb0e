// The joining side of the two-process battle run (battleClientTest.py
// drives it through this client's stand-in game server): as player 2 of
// the match, its data and match-ready part make the game's scripts join
// the host. Then the team 3 arrives, the camera moves forward and the
// host's copy follows, an update aimed at the host player's camera changes
// nothing there, and at the match start the view is shot.

// The game's battle scripts first: this mod's functions below replace some.
exec("vexa/data/battle/battle.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("./port.cs");
   // No login: the stand-in sends its match to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   openBattlePort();
   ServerCoupling::connect();
   $phase = "joining";
   schedule(100, 0, "watch");
   schedule(170000, 0, "quit");
}

function watch()
{
   %id = ServerCoupling::getPlayerId();
   if ($phase $= "joining" && isObject(ServerConnection) &&
       isObject(ServerConnection.getControlObject()))
   {
      echo("check client joined as player " @ %id);
      $phase = "team";
   }
   else if ($phase $= "team" && ServerConnection.getTeam() == 3)
   {
      echo("check client team 3");
      $phase = "moving";
      $mvForwardAction = 1;
      schedule(40 * 32, 0, "stopMoving");
   }
   else if ($phase $= "aimed" && ServerCoupling::getMatch().getState() $= "RUNNING")
   {
      $phase = "shooting";
      ServerConnection.getControlObject().setCameraPosition(0, 0);
      schedule(2500, 0, "takeShot");
   }
   schedule(100, 0, "watch");
}

function stopMoving()
{
   $mvForwardAction = 0;
   schedule(1000, 0, "report");
}

function report()
{
   commandToServer('Report', ServerConnection.getControlObject().getPosition());
}

// The host's copy was compared: now the host player's camera, ghosted here
// too, is moved by this client, which the host must refuse.
function clientCmdReported()
{
   %own = ServerConnection.getControlObject();
   %other = 0;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %object = ServerConnection.getObject(%i);
      if (%object.getClassName() $= "RTSCamera" && %object != %own)
         %other = %object;
   }
   echo("check client sees the host's camera " @ (%other != 0));
   if (%other)
      %other.setCameraPosition(300, 300);
   schedule(1000, 0, "commandToServer", 'Aimed');
}

function clientCmdAimChecked()
{
   $phase = "aimed";
   echo("check client ready for the start");
}

function takeShot()
{
   echo("client camera at " @ ServerConnection.getControlObject().getCameraPosition());
   screenShot("battlejointest/shots/view.png");
   echo("check client shot");
}
