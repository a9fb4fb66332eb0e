// A client playing the stand-in game server's mission on the glade to its
// end (missionClientTest.py drives it): the single-player match hosts the
// glade, the match shows the assembly, whose start button the test clicks
// through the X server (the army's set-up goes), and the game server's
// waves and mobs follow. The mod plays as the player would, through the squads'
// own orders on this host: the player's squad walks to the waypoint, then,
// once the capture point is its next objective, takes it, then attacks the
// raiders that come for it. The reports go out from the client's own
// action-point and kill code. The mission's end shows the combat
// resolution ("resolution shown").

exec("./gladeHost.cs");

$Mission::Waypoint = "60 40 0";
$Mission::Capture = "90 70 0";

function OnStart()
{
   hostGlade("awaitSquad");
}

// The first squad of player 1's battle connection (0 until there is one).
function playerSquad()
{
   %connection = ThaumarchsConnection::getConnectionFromPlayerId(1);
   if (!isObject(%connection) || !isObject(%connection.squads) || %connection.squads.getCount() == 0)
      return 0;
   return %connection.squads.getObject(0);
}

// The objective of that title under the match's objectives, or 0.
function findObjective(%group, %title)
{
   if (!isObject(%group))
      return 0;
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %objective = %group.getObject(%i);
      if (%objective.getName() $= %title)
         return %objective;
      %inner = findObjective(%objective, %title);
      if (%inner)
         return %inner;
   }
   return 0;
}

function objectiveStatus(%title)
{
   %match = ServerCoupling::getMatch();
   %objective = isObject(%match) ? findObjective(%match.getObjectives(), %title) : 0;
   return %objective ? %objective.getStatus() : "";
}

// The first object of class %class within %radius of %at.
function findNear(%at, %radius, %class)
{
   initContainerRadiusSearch(%at, %radius, -1);
   while ((%object = containerSearchNext()) != 0)
      if (%object.isMemberOfClass(%class))
         return %object;
   return 0;
}

// A living mob squad, or 0.
function mobSquad()
{
   initContainerRadiusSearch("0 0 0", 100000, -1);
   while ((%object = containerSearchNext()) != 0)
      if (%object.isMemberOfClass("Unit") && !%object.isDead() && isObject(%object.getSquad()) &&
          %object.getSquad().isMemberOfClass("MobSquad"))
         return %object.getSquad();
   return 0;
}

function awaitSquad()
{
   %match = ServerCoupling::getMatch();
   echo("check single-player mission hosted " @ (%match.isSinglePlayer() && $Battle::SinglePlayer && $Battle::Hosting));
   awaitAssembly("awaitPlayerSquad");
}

function awaitPlayerSquad()
{
   stepWait("isObject(playerSquad()) && playerSquad().getCount() > 0", "toWaypoint");
}

function toWaypoint()
{
   echo("check squad of player 1 " @ playerSquad().getCount());
   playerSquad().setMoveDestination($Mission::Waypoint);
   stepWait("objectiveStatus(\"Take the shrine\") !$= \"\"", "toCapture");
}

function toCapture()
{
   echo("check waypoint reached " @ objectiveStatus("Reach the ford"));
   %location = findNear($Mission::Capture, 15, "CapturePointLocation");
   echo("check capture point built " @ (isObject(%location) && %location.getActionPointId() == 4));
   playerSquad().setSLTarget(%location);
   stepWait("isObject(mobSquad())", "attackMobs");
}

// Each mob squad in turn until none is left.
function attackMobs()
{
   %mobs = mobSquad();
   if (isObject(%mobs))
   {
      echo("mission attacks " @ %mobs);
      playerSquad().attack(%mobs);
      return stepWait("!isObject(" @ %mobs @ ") || " @ %mobs @ ".getCount() == 0", "attackMobs");
   }
   stepWait("isObject(GUI_CombatRes) && GUI_CombatRes.isAwake() && " @
            "GUI_CombatRes.getFrameCount() > 0 && " @
            "ServerCoupling::getMatch().getState() $= \"COMBATRESOLUTION\"", "resolutionShown");
}

// The result screen filled with the mission's results: its gains frame
// first, the mission's resurrection frame after it.
function resolutionShown()
{
   echo("check raiders beaten " @ objectiveStatus("Drive off the raiders"));
   echo("check result window " @ GUI_CombatRes.getCurrentFrame().getClassName() SPC
        GUI_CombatRes.getFrameCount());
   echo("resolution shown");
}
