// The hosting side of the two-process battle run (battleClientTest.py
// drives it): the game's battle scripts, its battle port from port.cs, and
// its game-server connection to the test's stand-in, which sends the match
// (players 1 and 2, this client player 1 and the host) and its data for the
// mission Glade: initMatch hosts the battle. Once player 2's client is
// bound its team becomes 3 and the host player's camera is ghosted to
// every client (so that the joined client can aim an update at it). Once
// the joined client is lost, the test stops this client when its stand-in
// has the report.

// The game's battle scripts first: this mod's functions below replace some.
exec("vexa/data/battle/battle.cs");
exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("./port.cs");
   echo("check host battle port " @ (openBattlePort() == $Pref::Net::Port));
   $Pref::Server::Password = "";
   // No login: the stand-in sends its match to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   ServerCoupling::connect();
   $phase = "binding";
   schedule(100, 0, "watch");
   stepsQuitAtLimit("the test's steps");
}

function hostCamera()
{
   return ThaumarchsConnection::getConnectionFromPlayerId(1).camera;
}

function watch()
{
   %joined = ThaumarchsConnection::getConnectionFromPlayerId(2);
   if (!$viewShown && isObject(ServerConnection) && isObject(ServerConnection.getControlObject()))
   {
      $viewShown = true;
      stepsAfterFrames(2, "viewDrawn");
   }
   if ($phase $= "binding" && %joined != -1 && isObject(%joined.getControlObject()))
   {
      echo("check host bound player " @ %joined.getPlayerId() @ " on team " @ %joined.getTeam());
      echo("check host own client bound to player " @
           ThaumarchsConnection::getConnectionFromPlayerId(1).getPlayerId());
      %joined.setTeam(3);
      hostCamera().setScopeAlways();
      $hostCameraBefore = hostCamera().getPosition();
      $phase = "playing";
   }
   else if ($phase $= "playing" && ServerCoupling::getMatch().getState() $= "RUNNING")
   {
      $phase = "shooting";
      placeAndShoot();
   }
   else if ($phase $= "shot" && %joined == -1)
   {
      echo("check host lost player 2");
      $phase = "done";
   }
   schedule(100, 0, "watch");
}

// The own client's view of the battle has been drawn. Its first frames make
// the shaders the view needs, which on a busy machine can hold the host for
// many seconds: the test lets the other clients in from now on.
function viewDrawn()
{
   echo("host view drawn");
}

// The client reports where its camera stands after its moves: those it
// sent came with the report or before it, and the copy here takes them at
// the next tick. Two ticks of simulated time later it stands where they
// took it.
function serverCmdReport(%client, %position)
{
   schedule(2 * 32, 0, "compareCopy", %client, %position);
}

function compareCopy(%client, %position)
{
   %copy = %client.getControlObject().getPosition();
   echo("host copy at " @ %copy @ ", client at " @ %position);
   // The host applies the moves it has credit for and drops the rest: a
   // client running ahead may lose a few (1.28 units each).
   echo("check host copy follows the client " @ (VectorDist(%copy, %position) < 10.3));
   echo("check host copy moved " @ (VectorDist(%copy, "0 0 110") > 40));
   commandToClient(%client, 'Reported');
}

// The client aimed an update at the host player's camera.
function serverCmdAimed(%client)
{
   echo("check host camera unchanged " @ (hostCamera().getPosition() $= $hostCameraBefore));
   commandToClient(%client, 'AimChecked');
}

// The view from the host's own client: its camera ghost placed to look at
// the glade's middle, as the joined client does with its own.
function placeAndShoot()
{
   ServerConnection.getControlObject().setCameraPosition(0, 0);
   stepSettle(2500, "takeShot");
}

function takeShot()
{
   echo("host camera at " @ ServerConnection.getControlObject().getCameraPosition());
   screenShot("battlehosttest/shots/view.png");
   $phase = "shot";
}
