// The first-generation chunk terrain in the real client: it hosts a mission
// itself (a local connection to its own server) whose ground is an
// AtlasInstance over the generated chunk file (64 x 64 units) and its tiled
// picture (red, green, blue and yellow by quadrant), and looks straight down
// on the terrain's centre. Two screenshots: "colour" as drawn, then "wire"
// with $AtlasInstance::renderWireframe set. checkShot.py reads their pixels.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView(90);
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 0;
         elevation = 60;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new AtlasInstance(Ground)
      {
         chunkFile = "vexa/data/terrains/chunkTest/terrain.chu";
         tqtFile = "vexa/data/terrains/chunkTest/quadrants.tqt";
      };
   };
   // 40 units above the terrain's centre, turned down by a quarter turn
   // about x: the screen's right is +x, its top +y.
   connectLocalView("32 32 40 1 0 0 1.5707963");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("terrainDrawn()", 500, "takeShot", "colour", "goWire");
}

// Whether the client's copy of the terrain drew all 16 leaf chunks with a
// tile in its last frame (the loader thread streams them in meanwhile).
function terrainDrawn()
{
   if (!localViewReady("TheSun Ground"))
      return false;
   %ghost = ServerConnection.resolveGhostID(ClientGroup.getObject(0).getGhostID("Ground"));
   %drawn = %ghost.getDrawnChunks();
   if (getWord(%drawn, 0) != 16 || getWord(%drawn, 1) != 16)
      return false;
   echo("check terrain drawn: " @ %drawn);
   return true;
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "chunktest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function goWire()
{
   $AtlasInstance::renderWireframe = 1;
   stepSettle(1000, "takeShot", "wire", "finish");
}

function finish()
{
   quit();
}
