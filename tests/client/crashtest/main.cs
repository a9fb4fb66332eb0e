// The crash run (crashClientTest.py drives it): the client connects to the
// test's stand-in game server; once the stand-in's match information has
// come (the connection is up) it logs in; the stand-in answers the login
// with a server shutdown, whose script hook crashes the client with
// crashMe(). port.cs holds the player name and the crash-report address.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   $Pref::MatchServer::LoginTimeout = 600000;
   stepsQuitAtLimit("the crash run's steps");
   ServerCoupling::connect();
   stepWait("ServerCoupling::getMatch() != 0", "crashLogin");
}

function crashLogin()
{
   echo("check connected");
   ServerCoupling::login("crasher", $crashPassword);
}

function ServerCoupling::serverShutdown()
{
   echo("check crashing");
   crashMe();
   echo("check survived the crash");
}
