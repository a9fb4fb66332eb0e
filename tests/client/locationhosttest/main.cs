// A client hosting the mission Glade with a victory location to capture beyond its trees
// (locationClientTest.py drives it): the game's battle scripts, its battle
// port from port.cs, and the game-server connection to the test's
// stand-in, which sends the match (this client is player 1 and the host)
// and its data: initMatch hosts the battle. Once the host's own view shows
// the location, the view is left to the test's shot of the neutral
// location ("location neutral ready"); once the test has it and starts the
// match, a squad of player 1 captures the location, and once it is owned
// the test shoots the view again ("location taken ready").

exec("vexa/data/battle/battle.cs");
exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("./port.cs");
   echo("check host battle port " @ (openBattlePort() == $Pref::Net::Port));
   $Pref::Server::Password = "";
   $Pref::MatchServer::LoginTimeout = 600000;
   ServerCoupling::connect();
   stepWait("isObject(ServerConnection) && isObject(ServerConnection.getControlObject())", "placeLocation");
   stepsQuitAtLimit("the test's steps");
}

function placeLocation()
{
   datablock GameBaseData(LocationTestSquadData) { category = "Squads"; };
   new VictoryObjective(GladePoint)
   {
      dataBlock = LocationData;
      position = "0 -60 10";
      team = -1;
   };
   echo("check location placed " @ isObject(GladePoint));
   echo("check location neutral " @ (GladePoint.getCaptureState() == 0 && GladePoint.getOwnerId() == -1));
   ServerConnection.getControlObject().setCameraPosition(0, -60);
   stepWaitSettle("localViewHolds(GladePoint)", 2500, "neutralReady");
}

// The own client holds the location's ghost.
function localViewHolds(%object)
{
   %host = ThaumarchsConnection::getConnectionFromPlayerId(1);
   %index = %host.getGhostID(%object);
   return %index >= 0 && isObject(ServerConnection.resolveGhostID(%index));
}

function neutralReady()
{
   echo("location neutral ready");
   // The test starts the match once it has its shot.
   stepWait("ServerCoupling::getMatch().getState() $= \"RUNNING\"", "capture");
}

function capture()
{
   %squad = new Squad() { dataBlock = LocationTestSquadData; };
   %squad.setPlayerId(1);
   MissionCleanup.add(%squad);
   %host = ThaumarchsConnection::getConnectionFromPlayerId(1);
   echo("check capture started " @ GladePoint.tryCapture(%host, %squad));
   stepWaitSettle("GladePoint.getOwnerId() == 1", 2500, "takenReady");
}

function takenReady()
{
   echo("check location owned by player 1 in state " @ GladePoint.getCaptureState());
   echo("location taken ready");
}
