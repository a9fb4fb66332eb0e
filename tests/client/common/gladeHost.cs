// The start of a mod that hosts the mission Glade for its test's stand-in
// game server (gladeHost.py; clientModTest.sh and the battle tests copy this
// file into each mod's folder): the canvas, the GUI profiles and materials,
// the battle scripts, the battle port from port.cs and the game-server
// connection, whose match data makes this client host the battle. %next
// runs once the host's own battle connection has its camera; the client
// quits when the run's time is up.

exec("vexa/data/battle/battle.cs");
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
   ServerCoupling::connect();
   stepWait("isObject(ServerConnection) && isObject(ServerConnection.getControlObject())", %next);
   stepsQuitAtLimit("the test's steps");
}
