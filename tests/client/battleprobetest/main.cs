// The third client of the two-process battle run (battleClientTest.py
// drives it through its own stand-in game server): whenever the server
// announces a match naming this client's player (7, not in the host's
// match; 1, the host's own player; 2, once the joined client holds it) a
// battle connection to the host claims it, and the host must refuse each.
// The game's battle scripts first: this mod's functions below replace some.
exec("vexa/data/battle/battle.cs");
exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   // No login: the stand-in sends its matches to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   openBattlePort();
   // Mission names are file names: only plain ones are looked up.
   echo("check prober mission outside the missions folder refused " @
        !loadBattleMission("../../battleprobetest/main"));
   ServerCoupling::connect();
   schedule(100, 0, "watch");
   stepsQuitAtLimit("the test's steps");
}

function watch()
{
   %id = ServerCoupling::getPlayerId();
   if (%id > 0 && !$probed[%id])
   {
      $probed[%id] = true;
      claim(%id);
   }
   schedule(100, 0, "watch");
}

function claim(%id)
{
   %probe = new ThaumarchsConnection();
   %probe.claim = %id;
   %probe.connect("127.0.0.1:" @ $hostPort);
}

// A claim the host left unanswered through all the connection's tries (on
// a busy machine the host can spend many seconds on one frame, making its
// battle view's shaders) is made again: only the host's answer counts.
function ThaumarchsConnection::onConnectRequestTimedOut(%this)
{
   echo("prober claiming " @ %this.claim @ " unanswered; claiming again");
   claim(%this.claim);
}

function ThaumarchsConnection::onConnectRequestRejected(%this, %reason)
{
   echo("check prober claiming " @ %this.claim @ " refused: " @ %reason);
   %last = %this.claim == 2;
   %this.schedule(0, "delete");
   if (%last)
      schedule(500, 0, "quit");
}

function ThaumarchsConnection::onConnectionAccepted(%this)
{
   echo("check prober claiming " @ %this.claim @ " accepted");
   schedule(500, 0, "quit");
}
