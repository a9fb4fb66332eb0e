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
   connectLocalView("0 0 60 1 0 0 0.15", 40000);
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   schedule(1500, 0, "takeShot", "first", "pitchDown");
}

function takeShot(%name, %next)
{
   %camera = ServerConnection.getControlObject();
   echo("shot " @ %name SPC %camera.getPosition() SPC %camera.getForwardVector() SPC PlayGui.getExtent());
   %file = "playguitest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next, 100);
}

// Frames come at the machine's pace: the file is looked for every 100 ms.
function waitForFile(%file, %next, %tries)
{
   if (isFile(%file) || %tries <= 0)
      return call(%next);
   schedule(100, 0, "waitForFile", %file, %next, %tries - 1);
}

function pitchDown()
{
   $mvPitch = 0.1;
   schedule(1000, 0, "takeShot", "pitched", "finish");
}

function finish()
{
   quit();
}
