// A battle soldier in the real client: it hosts a mission itself (a local
// battle connection to its own server), makes a squad and a soldier of
// "UnitTemplateBlock1" (tools/makeSoldier.py) at the origin by script,
// mounts the unit image "RedMarker" (a solid red box on mount point 0) on
// the host's soldier and announces it with "mountInitialImages"; a Camera
// 8 units back at the mount point's height looks along +y, shown in
// "PlayGui". The screenshot shows the red box where the mount point
// projects (checkShot.py).

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/data/UnitResources/unitEmitters.cs");
   exec("vexa/data/units/soldier.cs");
   showLocalView();
   datablock GameBaseData(SquadDataBlock) { category = "test"; };
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionCleanup);
   connectLocalView("0 -8 2.7 1 0 0 0", new ThaumarchsConnection(ServerConnection));
}

function onLocalCamera(%connection, %camera)
{
   %squad = new Squad(SoldierSquad) { dataBlock = SquadDataBlock; };
   %unit = new Unit(Soldier) { dataBlock = UnitTemplateBlock1; position = "0 0 0"; };
   SoldierSquad.add(%unit);
   %unit.setSquad(SoldierSquad);
   echo("check soldier " @ %unit.getClassName() SPC %unit.getState() SPC (SoldierSquad.getCommander() == %unit));
   echo("check mounted " @ %unit.mountUnitImage("RedMarker", 0));
   MissionCleanup.add(%squad);
   MissionCleanup.add(%unit);
   $hostConnection = %connection;
}

function GameConnection::initialControlSet(%this)
{
   // The soldier's ghost exists by now: tell this client what it carries.
   Soldier.mountInitialImages($hostConnection);
   stepSettle(1500, "takeShot", "soldier", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "unittest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
