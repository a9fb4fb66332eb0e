// The joining side of the two-process battle run (battleClientTest.py
// drives it through this client's stand-in game server): as player 2 of
// the match, its data and match-ready part make the game's scripts join
// the host. Then the team 3 arrives, the camera moves forward and the
// host's copy follows, an update aimed at the host player's camera changes
// nothing there, and at the match start the view is shot.
//
// The walk counts moves, not time, as the game connection test's drive does
// (gameclienttest): one tick, so one move, a frame while it walks
// (stepsTickAFrame); a move takes the roll asked for since the one before
// and zeroes it (the camera does not roll), so a roll gone is a move more;
// after the fortieth the key is let go.

exec("./steps.cs");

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
   stepsQuitAtLimit("the test's steps (in phase " @ $phase @ ")");
}

function watch()
{
   %id = ServerCoupling::getPlayerId();
   if ($phase $= "joining" && isObject(ServerConnection) &&
       isObject(ServerConnection.getControlObject()))
   {
      echo("check client joined as player " @ %id);
      // The match's map brings its background sound on this client too.
      echo("check client plays the glade's wind " @ isObject(GladeWind));
      $phase = "team";
   }
   else if ($phase $= "team" && ServerConnection.getTeam() == 3)
   {
      echo("check client team 3");
      $phase = "moving";
      $mvForwardAction = 1;
      stepsTickAFrame(true);
      stepsCountMoves(40, "stopMoving");
   }
   else if ($phase $= "aimed" && ServerCoupling::getMatch().getState() $= "RUNNING")
   {
      $phase = "shooting";
      ServerConnection.getControlObject().setCameraPosition(0, 0);
      stepSettle(2500, "takeShot");
   }
   schedule(100, 0, "watch");
}

// The last move is built: once the camera has taken it (the frame after)
// its place is reported.
function stopMoving()
{
   $mvForwardAction = 0;
   $mvRoll = 0;
   stepsTickAFrame(false);
   stepsAfterFrames(2, "report");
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
   // The update goes at once; the host hears of it before of the command
   // (both are events it takes in the order sent).
   if (%other)
      %other.setCameraPosition(300, 300);
   commandToServer('Aimed');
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
