// The game's 3D view in the real client: it hosts a mission itself (a local
// connection to its own server) with a flat legacy terrain 10 units high and
// a Camera 60 units up as the control object, pitched down, and shows it in
// "PlayGui". Two screenshots: as placed, and after a move pitching the
// camera 0.1 further down. The lines starting "shot " tell checkShot.py
// where the client's camera was for each.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
   new SimGroup(MissionGroup)
   {
      new TerrainBlock(Ground)
      {
         terrainFile = "playguitest/images/flat.ter";
         squareSize = 8;
      };
   };
   connectLocalView("0 0 60 1 0 0 0.15");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"Ground\")", 1500, "takeShot", "first", "pitchDown");
}

function takeShot(%name, %next)
{
   %camera = ServerConnection.getControlObject();
   echo("shot " @ %name SPC %camera.getPosition() SPC %camera.getForwardVector() SPC PlayGui.getExtent());
   %file = "playguitest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function pitchDown()
{
   // The next move takes the pitch (and zeroes it); the host's camera then
   // turns as the client's did.
   $mvPitch = 0.1;
   stepWaitSettle("$mvPitch == 0 && localViewReady(\"\")", 1000, "takeShot", "pitched", "finish");
}

function finish()
{
   quit();
}
