// The client's side of the HUD run (tests/client/hudRun.py; exec'd after
// steps.cs): one player of a three-player battle, port.cs naming its battle
// port, $hudPlayer (the player it is told it is) and $hudSize (its window).
// Player 1 hosts the battle, the others join once the match is ready.
// hudRunStart(%next) connects to the stand-in and calls %next once the
// player's own wave stands in the battle; on the way it logs "in the battle"
// and "wave seen", which the harness waits for. With $hudChatPort set it
// first logs into the stand-in chat server there ("chat joined"). hudRunOwnSquads() are the
// player's squads, hudRunOwnSquad() the first of them, and
// hudRunWhere(%name, %object) logs "where <name> <x> <y>", the object's
// place on the screen.

exec("vexa/data/battle/battle.cs");

function hudRunStart(%next)
{
   $pref::Video::resolution = $hudSize SPC "32";
   $pref::Video::fullScreen = false;
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/kitProfiles.cs");
   exec("vexa/client/gui/armyHqProfiles.cs");
   exec("vexa/client/materials.cs");
   openBattlePort();
   $Pref::Server::Password = "";
   // No login: the stand-in sends its match to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   $HudRun::next = %next;
   stepsQuitAtLimit("the HUD run's steps");
   if ($hudChatPort $= "")
      return hudRunConnect();
   %chat = ChatConnection::getInstance();
   %chat.connect("127.0.0.1", $hudChatPort);
   %chat.login("hudplayer" @ $hudPlayer, "secret");
   stepWait("hudRunChatJoined()", "hudRunConnect");
}

// The chat logged in and its channel list came (the battle chat's tabs
// are built from it).
function hudRunChatJoined()
{
   %chat = ChatConnection::getInstance();
   return strstr(%chat.listChannels(), "1. ") >= 0;
}

function hudRunConnect()
{
   if ($hudChatPort !$= "")
      echo("chat joined");
   ServerCoupling::connect();
   stepWait("isObject(ServerConnection) && isObject(ServerConnection.getControlObject())",
            "hudRunInBattle");
}

function hudRunInBattle()
{
   echo("in the battle as player " @ ServerCoupling::getPlayerId());
   stepWait("ServerCoupling::getMatch().getState() $= \"RUNNING\" && hudRunOwnSquad() != 0",
            "hudRunWaveSeen");
}

function hudRunWaveSeen()
{
   echo("wave seen");
   if ($HudRun::next !$= "")
      call($HudRun::next);
}

// The squads this client holds a copy of whose units are on its team,
// space-separated, in the connection's order.
function hudRunOwnSquads()
{
   %team = PlayGui.getLocalTeam();
   %found = "";
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %squad = ServerConnection.getObject(%i);
      if (%squad.getClassName() $= "Squad" && %squad.getCount() > 0 &&
          %squad.getObject(0).getTeam() == %team)
         %found = trim(%found SPC %squad);
   }
   return %found;
}

// The first of them, or 0.
function hudRunOwnSquad()
{
   %squads = hudRunOwnSquads();
   return %squads $= "" ? 0 : getWord(%squads, 0);
}

function hudRunWhere(%name, %object)
{
   %at = PlayGui.project(%object.getPosition());
   echo("where " @ %name SPC mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1)));
}
