// A client hosting the mission Glade (battleViewClientTest.py drives it):
// the game's battle scripts, its battle port from port.cs, and the
// game-server connection to the test's stand-in, which sends the match
// (this client is player 1 and the host) and its data: initMatch hosts the
// battle and "PlayGui" is the battle view. Once the host's own battle
// connection is up, the host places three squads of soldiers near the
// glade's south (two of player 1, on team 0: "Guards" standing, "Walkers"
// ordered north with two more points queued; one of player 2, on team 1:
// "Raiders"), and the client puts the minimap "MinimapDynamicContent" on
// the view and pings it every half second (a ping lasts two): "view
// ready". The test's F9 selects player 1's squads and sends the walkers
// off: "view selected". Each ready line follows where things stand on the
// screen ("where <what> <x> <y> <depth>", projected by the view); then the
// test drags a box with Alt and Shift held through the X server, asks with
// F10 which cursor shows over a raider, and with F11 selects player 1's
// keep before it right-clicks its rally point. Its F12 has the battle's
// event queue show a row: "event shown".

exec("./gladeHost.cs");

function OnStart()
{
   hostGlade("placeArmies");
   // The soldiers' datablocks, there before the battle connection takes
   // the datablocks.
   exec("vexa/data/UnitResources/unitEmitters.cs");
   exec("vexa/data/units/soldier.cs");
   datablock GameBaseData(ViewTestSquadData) { category = "Squads"; };
   $MaxSquadsSelectable = 12;
}

// --- the host ------------------------------------------------------------------------------

function makeSquad(%name, %player, %team, %x, %y, %count)
{
   %squad = new Squad(%name) { dataBlock = ViewTestSquadData; };
   %squad.setPlayerId(%player);
   MissionCleanup.add(%squad);
   for (%i = 0; %i < %count; %i++)
   {
      %unit = new Unit() { dataBlock = UnitTemplateBlock1; position = (%x + 3 * %i) SPC %y SPC 10; };
      %squad.add(%unit);
      %unit.setSquad(%squad);
      %unit.setTeam(%team);
      MissionCleanup.add(%unit);
   }
   return %squad;
}

function placeArmies()
{
   new MissionArea(GladeArea) { area = "-100 -160 200 200"; };
   MissionCleanup.add(GladeArea);
   makeSquad(Guards, 1, 0, -12, -62, 4);
   makeSquad(Walkers, 1, 0, 4, -68, 3);
   makeSquad(Raiders, 2, 1, -4, -50, 3);
   // Player 1's keep (team 0 and race 1 make player 1 its owner).
   new ProtectionLocation(Keep)
   {
      dataBlock = StandardProtectionLocation;
      position = "26 -60 10";
      team = 0;
      race = 1;
   };
   // One guard is hurt: its bar turns from green to orange.
   Guards.getObject(1).applyDamage(40);
   %camera = ServerConnection.getControlObject();
   %camera.setOrbitDistance(40);
   %camera.setPitchAngle(55);
   // The middle of the view a little north of the armies: the raiders,
   // the farthest, stand large enough above the middle to be pointed at.
   %camera.setCameraPosition(0, -55);
   stepWaitSettle("ghostOf(Guards) && ghostOf(Walkers) && ghostOf(Raiders) && ghostOf(Keep)", 1500, "showView");
}

// The client's copy of a host object (0 until it is there).
function ghostOf(%object)
{
   %host = ThaumarchsConnection::getConnectionFromPlayerId(1);
   %index = %host.getGhostID(%object);
   if (%index < 0)
      return 0;
   %ghost = ServerConnection.resolveGhostID(%index);
   return isObject(%ghost) ? %ghost : 0;
}

// --- the client ----------------------------------------------------------------------------

function showView()
{
   Canvas.cursorOn();
   new GuiMapHud(MinimapDynamicContent)
   {
      profile = GuiDefaultProfile;
      position = "9 22";
      extent = "160 160";
      pingTexture = "vexa/client/ui/ring_white";
   };
   PlayGui.add(MinimapDynamicContent);
   pingMinimap();
   GlobalActionMap.bindCmd(keyboard, "f9", "selectArmy();", "");
   GlobalActionMap.bindCmd(keyboard, "f10", "tellCursor();", "");
   GlobalActionMap.bindCmd(keyboard, "f11", "selectKeep();", "");
   GlobalActionMap.bindCmd(keyboard, "f12", "showEvent();", "");
   stepSettle(1500, "tellReady", "view ready");
}

function pingMinimap()
{
   MinimapDynamicContent.addPing(40, -100, "1 1 0 1");
   schedule(500, 0, "pingMinimap");
}

// The test's F9: player 1 selects its two squads, and the walkers head
// north, out of the glade, then come back by two points that their path
// marker shows.
function selectArmy()
{
   PlayGui.selectSquad(ghostOf(Guards));
   PlayGui.selectSquad(ghostOf(Walkers));
   echo("check selected " @ PlayGui.getSelectedSquads().getCount());
   Walkers.setMoveDestination("4 60");
   Walkers.addMoveDestination("-16 -52");
   Walkers.addMoveDestination("16 -52");
   stepSettle(1500, "tellReady", "view selected");
}

// The test's F10, with the mouse over a raider: the cursor the view chose.
function tellCursor()
{
   echo("check cursor over a raider " @ PlayGui.cursor.getName());
   echo("cursor told");
}

// The test's F11: the player selects the keep; its right-click on the
// ground then sets the keep's rally point, whose flag shows while the keep
// stays selected.
function selectKeep()
{
   %set = new SimSet();
   %set.add(ghostOf(Keep));
   PlayGui.selectGroup(%set);
   %set.delete();
   echo("check keep selected " @ PlayGui.isBuildingSelected() SPC ghostOf(Keep).isLocalPlayer());
   where("Rally", "30 -70 10");
   echo("keep selected");
}

// The test's F12: the event queue the battle scripts put on the view shows
// its demonstration row; once it has slid in, where its icon stands.
function showEvent()
{
   GUI_C_EventQueue.addEvent();
   stepSettle(1000, "tellEvent");
}

function tellEvent()
{
   %row = GUI_C_EventQueue.getObject(0);
   echo("where EventIcon " @ %row.getObject(0).getGlobalPosition() SPC %row.isVisible());
   echo("event shown");
}

function where(%what, %point)
{
   echo("where " @ %what SPC PlayGui.project(%point));
}

// Where each unit's bar anchor and feet, and the queued points, stand on
// the screen; the minimap's place; then the ready line.
function tellReady(%line)
{
   for (%w = 0; %w < 3; %w++)
   {
      %name = getWord("Guards Walkers Raiders", %w);
      %squad = ghostOf(%name);
      for (%i = 0; %i < %squad.getCount(); %i++)
      {
         %feet = %squad.getObject(%i).getPosition();
         where(%name @ "Bar" @ %i, VectorAdd(%feet, "0 0 2.4"));
         where(%name @ "Feet" @ %i, %feet);
      }
   }
   where("QueuedA", "-16 -52 10");
   where("QueuedB", "16 -52 10");
   echo("where Minimap " @ MinimapDynamicContent.getGlobalPosition() SPC MinimapDynamicContent.getExtent());
   echo(%line);
}
