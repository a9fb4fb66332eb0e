// The battle's road on this client, as the game-server connection drives it:
//
//   match data, on the hosting client:  initMatch(mission)  hosts the battle:
//      the mission's objects, connections allowed on the battle port, and
//      the host's own client connected to its own server;
//   single-player data:  initSingleplayer(mission, match)  hosts the
//      mission the same way, for this client alone;
//   match data, on the others:  preMatchCleanup(); setupMatch();  prepare
//      the battle view;
//   match ready, on the others:  connectToMatch("host:port"[, relayed])
//      joins the host's battle (its connect request names this client's
//      player of the match; the host binds the connection to it);
//   match start (and the set-up):  replicateFoliage();  the trees.
//   the camera arrived, on every client:  startBattleAmbience();  the
//      battle map's background sound, which each client plays itself;
//      lightBattleScene();  the mission's baked light (the lighting pass or
//      its cache file), its progress shown at the foot of the view.
//
// The host gives every player's connection a strategy camera as its control
// object and the player's team. One UDP port serves the battle and the game
// server's datagrams: openBattlePort() opens it before the login, which
// reports it, and the game server names it to the other players as the
// host's port.

// The first of ten ports from $Pref::Net::Port that opens; its number
// becomes the one the login reports. 0 when none opens.
if ($Pref::Net::Port $= "")
   $Pref::Net::Port = 28000;

function openBattlePort()
{
   if ($ServerCoupling::Port > 0)
      return $ServerCoupling::Port;
   for (%i = 0; %i < 10; %i++)
      if (setNetPort($Pref::Net::Port + %i))
      {
         $ServerCoupling::Port = $Pref::Net::Port + %i;
         return $ServerCoupling::Port;
      }
   error("No battle port could be opened from " @ $Pref::Net::Port @ ".");
   return 0;
}

exec("vexa/data/battle/actionPoints.cs");
exec("vexa/data/battle/squads.cs");
exec("vexa/data/battle/matchEvents.cs");
exec("vexa/data/battle/heroPanel.cs");
exec("vexa/data/battle/battleChat.cs");

// --- the host ------------------------------------------------------------------

// The mission of the match data's first text hosted by this client.
function initMatch(%mission)
{
   $Battle::SinglePlayer = false;
   hostBattle(%mission);
}

// A single-player mission: this client hosts it for itself; the match (its
// object id second) is the current one, which the mission's mob squads and
// objectives belong to.
function initSingleplayer(%mission, %match)
{
   $Battle::SinglePlayer = true;
   hostBattle(%mission);
}

function hostBattle(%mission)
{
   preMatchCleanup();
   $Battle::Mission = %mission;
   if (!openBattlePort())
      return;
   createBattleView();
   exec("vexa/data/battle/cameras.cs");
   exec("vexa/data/battle/locations.cs");
   exec("vexa/data/battle/selection.cs");
   exec("vexa/data/battle/projectiles.cs");
   // The squads' and the units' datablocks of the match (squads.cs), sent
   // to every client with the others.
   %match = ServerCoupling::getMatch();
   if (isObject(%match))
      %match.createUnitDataBlocks();
   new SimGroup(MissionCleanup);
   new SimGroup(ClientMissionCleanup);
   loadBattleMission(%mission);
   loadBattlePaths(%mission);
   ensureBattleSun();
   $Battle::Hosting = true;
   allowConnections(true);
   // Every player's client connects to the battle, the host's own too.
   %connection = new ThaumarchsConnection(ServerConnection);
   %refusal = %connection.connectLocal();
   if (%refusal !$= "")
      error("The host's own battle connection failed: " @ %refusal);
}

// The match data's level data when the game server sent one (it runs only
// when it came over the verified link), else the shipped mission of that
// name under vexa/data/missions/. Names other than letters, digits, blanks,
// '-' and '_' name no file.
function loadBattleMission(%mission)
{
   %match = ServerCoupling::getMatch();
   if (isObject(%match) && %match.evaluateMission())
      return true;
   if (%mission $= "" || stripChars(%mission, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_") !$= "")
   {
      error("No mission named \"" @ %mission @ "\" can be loaded.");
      return false;
   }
   %file = "vexa/data/missions/" @ %mission @ ".cs";
   if (!isFile(%file))
   {
      error("The mission \"" @ %mission @ "\" is not installed.");
      return false;
   }
   exec(%file);
   return true;
}

// The scene's light: a mission without a sun of its own (level data may
// bring none) gets the battle's afternoon sun, without which every shape
// of the battle draws black.
function ensureBattleSun()
{
   if (isObject(MissionGroup) && groupHoldsSun(MissionGroup))
      return;
   %sun = new Sun(BattleSun)
   {
      azimuth = 210;
      elevation = 50;
      color = "0.9 0.85 0.75 1";
      ambient = "0.5 0.5 0.5 1";
      castsShadows = true;
   };
   MissionCleanup.add(%sun);
}

function groupHoldsSun(%group)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      %class = %object.getClassName();
      if (%class $= "Sun" || (%class $= "SimGroup" && groupHoldsSun(%object)))
         return true;
   }
   return false;
}

// The match data's path-finding data when the game server sent one (run as
// the level data is), else the shipped "<mission>_paths.cs" beside the
// mission when there is one. Either builds the visibility graph, which goes
// with the mission's other objects; without one squads walk straight.
function loadBattlePaths(%mission)
{
   %match = ServerCoupling::getMatch();
   if (!(isObject(%match) && %match.evaluateVisGraphData()))
   {
      if (%mission $= "" || stripChars(%mission, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_") !$= "")
         return false;
      %file = "vexa/data/missions/" @ %mission @ "_paths.cs";
      if (!isFile(%file))
         return false;
      exec(%file);
   }
   if (isObject(VisibilityGraph))
      MissionCleanup.add(VisibilityGraph);
   return isObject(VisibilityGraph);
}

// Any client's request is heard; the battle connection binds it to its
// player or refuses it.
function ThaumarchsConnection::onConnectRequest(%client, %address)
{
   return "";
}

// Each player's connection keeps the set of the player's units, which the
// host adds every unit it makes for the player to; the connection owns the
// set, which goes with it.
// The squads made for the player go into its connection's set of squads
// the same way.
function ThaumarchsConnection::onConnect(%client)
{
   %client.units = new SimSet();
   %client.add(%client.units);
   %client.squads = new SimSet();
   %client.add(%client.squads);
   %client.transmitDataBlocks(1);
}

// The player's strategy camera, on its team, once the datablocks are there.
// Player n of the match plays on team n - 1: the mobs' team is the number
// of players ($ThaumarchsMobTeam) and a squad's owner is its team plus 1.
function ThaumarchsConnection::onDataBlocksDone(%client, %sequence)
{
   %camera = new RTSCamera() { dataBlock = BattleStrategyCamera; };
   MissionCleanup.add(%camera);
   %client.camera = %camera;
   %player = %client.getPlayerId();
   if (%player > 0)
      %client.setTeam(%player - 1);
   startOverArmy(%client, %camera);
   %client.activateGhosting();
   %client.setControlObject(%camera);
   echo("Player " @ %player @ " joined the battle on connection " @ %client @ ".");
}

// The player's camera starts facing the player's first unit rather than
// the map's origin: the army the match made before the player's datablocks
// were done, else the first unit of the player's own squads that the match
// spawns later (after the assembly). The client moves its own strategy
// camera, so it is told where, and places the camera once it has it.
function startOverArmy(%client, %camera)
{
   if (%client.units.getCount() > 0)
      startOverUnit(%client, %camera, %client.units.getObject(0));
}

// A unit of %squad told to %client (squads.cs): the camera's start when it
// is the first of the client's own squads' and the camera has none yet.
// The match tells a new squad's units before it sets the squad down at its
// spawn: the unit's place is read once the squad stands there.
function startOverSquadUnit(%client, %unit, %squad)
{
   if (%client.cameraStarted || !isObject(%client.squads) || !%client.squads.isMember(%squad))
      return;
   %client.cameraStarted = true;
   schedule(0, %client, "startOverPlacedUnit", %client, %unit);
}

function startOverPlacedUnit(%client, %unit)
{
   if (isObject(%unit))
      startOverUnit(%client, %client.getControlObject(), %unit);
   else
      %client.cameraStarted = false;
}

function startOverUnit(%client, %camera, %unit)
{
   %client.cameraStarted = true;
   %position = %unit.getPosition();
   if (isObject(%camera))
      %camera.setCameraPosition(getWord(%position, 0), getWord(%position, 1));
   commandToClient(%client, 'BattleCameraStart', getWord(%position, 0), getWord(%position, 1));
}

function clientCmdBattleCameraStart(%x, %y)
{
   $Battle::CameraStart = %x SPC %y;
   placeBattleCamera();
}

// The start the host gave, on the camera once the connection has it.
function placeBattleCamera()
{
   if ($Battle::CameraStart $= "" || !isObject(ServerConnection))
      return;
   %camera = ServerConnection.getControlObject();
   if (!isObject(%camera))
      return;
   %camera.setCameraPosition(getWord($Battle::CameraStart, 0), getWord($Battle::CameraStart, 1));
   echo("The battle camera starts over " @ $Battle::CameraStart @ ".");
   $Battle::CameraStart = "";
}

// --- every client ------------------------------------------------------------------

// Leftovers of an earlier battle go: its combat display, its connection,
// its view's content, a hosted battle's objects.
function preMatchCleanup()
{
   $Battle::CameraStart = "";
   $Battle::Mission = "";
   stopBattleAmbience();
   removeCombatDisplay();
   if (isObject(ServerConnection))
      ServerConnection.delete();
   if ($Battle::Hosting)
   {
      allowConnections(false);
      $Battle::Hosting = false;
   }
   if (isObject(MissionGroup))
      MissionGroup.delete();
   if (isObject(MissionCleanup))
      MissionCleanup.delete();
   if (isObject(ClientMissionCleanup))
      ClientMissionCleanup.delete();
}

// The battle is over on this client (its result, or the match given up):
// a battle it hosts takes no more players.
function disableClientLogic()
{
   if ($Battle::Hosting)
      allowConnections(false);
}

// A client that does not host waits for the match-ready part with its
// battle view made.
function setupMatch()
{
   openBattlePort();
   createBattleView();
}

function connectToMatch(%address, %relayed)
{
   if (isObject(ServerConnection))
      ServerConnection.delete();
   openBattlePort();
   echo("Joining the battle at " @ %address @ (%relayed ? " through the relay." : "."));
   %connection = new ThaumarchsConnection(ServerConnection);
   %connection.connect(%address);
}

// The battle's 3D view, "PlayGui", filling the canvas, and the terrain's
// texture blender it draws the ground with.
function createBattleView()
{
   if (!isObject(TerrainBlenderShader))
      exec("vexa/client/outdoor/terrain.cs");
   if (isObject(PlayGui))
      return;
   new GuiControlProfile(PlayGuiProfile) { opaque = false; };
   new GuiRTSTSCtrl(PlayGui)
   {
      profile = PlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   exec("vexa/data/battle/playGui.cs");
   pushBattleChatKeys();
}

// The camera arrived: the battle takes the canvas, unless the assembly or
// the precautions turn holds it (a host slow to load the mission brings
// the camera during the turn); the battle follows as the match leaves them.
function ThaumarchsConnection::initialControlSet(%this)
{
   placeBattleCamera();
   startBattleAmbience();
   if (isObject(%this) && !%this.sceneLit)
   {
      %this.sceneLit = true;
      lightBattleScene();
   }
   if (isObject(PlayGui) && !isObject(GUI_Assembly) && !isObject(GUI_Precautions))
   {
      Canvas.setContent(PlayGui);
      showCombatDisplay();
   }
}

function ThaumarchsConnection::onConnectRequestRejected(%this, %reason)
{
   error("The battle's host refused this client: " @ %reason);
}

function ThaumarchsConnection::onConnectRequestTimedOut(%this)
{
   error("The battle's host did not answer.");
}

// The battle's host sent what this client will not take (a packet it
// cannot read, a datablock that would replace one in use, more datablocks
// than a connection may hold): the connection has ended, and the player
// is told.
function ThaumarchsConnection::onConnectionError(%this, %message)
{
   error("The battle connection ended: " @ %message);
   MessageBoxOk(LanguageParser::getPhrase("network_connectionerror"),
                LanguageParser::getPhrase("network_battleconnectionerror"));
}

// The battle's mission on this client: the one it hosts, else the match's
// map; "" when there is none or its name could leave the missions folder.
function battleMissionName()
{
   %mission = $Battle::Mission;
   %match = ServerCoupling::getMatch();
   if (%mission $= "" && isObject(%match))
      %mission = %match.getMapName();
   if (stripChars(%mission, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_") !$= "")
      return "";
   return %mission;
}

// The battle map's background sound: "<mission>_ambience.cs" beside the
// mission, when there is one, makes the group "AmbientAudioSet" and starts
// what it holds.
function startBattleAmbience()
{
   stopBattleAmbience();
   %mission = battleMissionName();
   if (%mission $= "")
      return false;
   %file = "vexa/data/missions/" @ %mission @ "_ambience.cs";
   if (!isFile(%file))
      return false;
   exec(%file);
   return isObject(AmbientAudioSet);
}

// The mission's baked light, once the camera (and with it the mission's
// terrain) is here: the lighting pass, or the light-cache file an earlier
// pass left beside the mission, while a thin bar at the foot of the battle
// view follows $SceneLighting::lightingProgress.
function lightBattleScene()
{
   %mission = battleMissionName();
   if (%mission $= "")
      return false;
   $Client::MissionFile = "vexa/data/missions/" @ %mission @ ".mis";
   // Two march steps a light-map lexel: the ground's hill shadows are as
   // sharp as its light map shows them, and the first battle on a mission
   // starts in a fraction of the default level's time. A player's own
   // setting stands.
   if ($pref::sceneLighting::terrainGenerateLevel $= "")
      $pref::sceneLighting::terrainGenerateLevel = 1;
   showBattleLightingBar();
   return lightScene("onBattleSceneLit");
}

function showBattleLightingBar()
{
   if (!isObject(PlayGui) || isObject(BattleLightingBar))
      return;
   if (!isObject(BattleLightingBarProfile))
      new GuiControlProfile(BattleLightingBarProfile)
      {
         opaque = false;
         fillColor = "235 205 120 220";
      };
   %extent = PlayGui.getExtent();
   %bar = new GuiProgressCtrl(BattleLightingBar)
   {
      profile = BattleLightingBarProfile;
      horizSizing = "width";
      vertSizing = "top";
      position = "0" SPC getWord(%extent, 1) - 4;
      extent = getWord(%extent, 0) SPC 4;
      variable = "$SceneLighting::lightingProgress";
   };
   PlayGui.add(%bar);
}

// The lighting is done (also when it came from the cache or did not run).
function onBattleSceneLit()
{
   if (isObject(BattleLightingBar))
      BattleLightingBar.delete();
}

// Removing the sounds stops them.
function stopBattleAmbience()
{
   if (isObject(AmbientAudioSet))
      AmbientAudioSet.delete();
}

// The trees of the mission's replicators, once the ghosts are here.
function replicateFoliage()
{
   if (isObject(ServerConnection))
      StartClientTreeReplication();
}

// --- the match's hooks that this client leaves to the screens to come ----------------

function ServerCoupling::onMatchReady()
{
   echo("The match is ready.");
}

function ServerCoupling::onInvalidMatchData(%text)
{
   error("The match data is invalid" @ (%text $= "" ? "." : ": " @ %text));
}

// The battle's sounds are the sound manager's list, loaded at the start.
function loadSonds()
{
}

function handlePvpAssemblyDone()
{
   leaveAssembly();
   echo("The battle starts.");
}

// The host's datablocks and always-ghosted objects arriving: the battle's
// loading screen is to follow them; until then they pass quietly.
function onDataBlockObjectReceived(%index, %total)
{
}

function onGhostAlwaysStarted(%count)
{
}

function onGhostAlwaysObjectReceived()
{
}
