// One player of a three-player battle (pvpMatchClientTest.py runs three of
// these clients, each with its own stand-in game server, all three serving
// one match): port.cs names the battle port and $pvpPlayer, the player this
// client is told it is. Player 1 hosts the battle, the others join it once
// the match is ready. Each client waits for its own wave; player 2 selects
// its squad and orders it, with a right click as the battle view reports
// it, onto the victory location; the host reports the location taken, and
// every client ends on the combat result screen with the music of its
// outcome.
// The steps log "check " lines, which the test compares, and plain lines
// it waits for.

exec("./steps.cs");
exec("./hudRun.cs");
exec("./combatRes.cs");

function OnStart()
{
   // A small window: three clients under the sanitizers run side by side.
   $pref::Video::resolution = "640 480 32";
   $pref::Video::fullScreen = false;
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/kitProfiles.cs");
   exec("vexa/client/materials.cs");
   exec("./port.cs");
   // The sound device, as the game's start-up opens it after a frame: the
   // end of the battle plays its music on it.
   OpenALInitDriverAfterFrame("soundOpened");
   openBattlePort();
   $Pref::Server::Password = "";
   // No login: the stand-in sends its match to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   ServerCoupling::connect();
   stepWait("isObject(ServerConnection) && isObject(ServerConnection.getControlObject())", "inBattle");
   stepsQuitAtLimit("the test's steps");
}

function soundOpened(%opened)
{
   echo("sound device opened " @ %opened);
}

function inBattle()
{
   echo("check player " @ $pvpPlayer @ " in the battle as player " @ ServerCoupling::getPlayerId() @
        ", hosting " @ ($Battle::Hosting ? 1 : 0) @ ", on team " @ PlayGui.getLocalTeam());
   echo("in the battle");
   stepWait("ServerCoupling::getMatch().getState() $= \"RUNNING\" && hudRunOwnSquad() != 0", "ownWave");
}

// This client's copy of the victory location's building.
function victoryLocation()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= "VictoryObjective")
         return ServerConnection.getObject(%i);
   return 0;
}

function ownWave()
{
   echo("check own wave 1");
   if ($Battle::Hosting)
      for (%player = 1; %player <= 3; %player++)
         echo("check host made the wave of player " @ %player SPC
              ThaumarchsConnection::getConnectionFromPlayerId(%player).squads.getCount());
   echo("wave seen");
   if ($Battle::Hosting)
      watchTaker();
   if ($pvpPlayer == 2)
      stepWait("victoryLocation() != 0", "orderCapture");
   stepWait("resultShown()", "showResult");
}

// The host tells where player 2's squad is every few seconds while the
// match runs, for the test's log of a run that fails.
function watchTaker()
{
   %squad = ThaumarchsConnection::getConnectionFromPlayerId(2).squads.getObject(0);
   if (!isObject(%squad) || ServerCoupling::getMatch().getState() !$= "RUNNING")
      return;
   %target = %squad.getSLTarget();
   echo("player 2's squad: first unit at " @ %squad.getObject(0).getPosition() @ ", location target " @
        %target @ (isObject(%target) ? " at " @ %target.getPosition() : "") @ ", capturing " @
        %squad.isCapturingSL() @ ", units " @ %squad.getUnitCount());
   schedule(3000, 0, "watchTaker");
}

// The player's own squad selected, then the right click on the location.
function orderCapture()
{
   %squad = hudRunOwnSquad();
   PlayGui.selectSquad(%squad);
   echo("check squad selected " @ (PlayGui.getSelectedSquads().getCount() == 1));
   %at = victoryLocation().getPosition();
   PlayGui.onRightMouseDown(victoryLocation(), getWord(%at, 0), getWord(%at, 1), getWord(%at, 2), 0);
   echo("capture ordered");
}

// The combat result screen filled, the match in its combat resolution and
// the music of the outcome playing.
function resultShown()
{
   return combatResFilled() && ServerCoupling::getMatch().getState() $= "COMBATRESOLUTION" &&
          endMusic() !$= "";
}

function endMusic()
{
   %playing = "";
   for (%i = 0; %i < 3; %i++)
   {
      %music = getWord("victory_music defeat_music retreat_music", %i);
      if (SoundManager::isTrackPlaying(%music))
         %playing = trim(%playing SPC %music);
   }
   return %playing;
}

function showResult()
{
   echo("check result " @ combatResHeading(combatResFrame("GuiGainsFrame")) @ " with " @ endMusic());
   echo("result shown");
}
