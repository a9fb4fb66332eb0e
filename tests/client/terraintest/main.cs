// The legacy terrain in the real client, textured: it hosts a mission
// itself (a local connection to its own server) with a flat terrain 10
// units high whose two materials, red and green pictures, split it at grid
// column 128 (world x 0: the block lies centred on the origin) with a band
// of both half and half, runs the shipped terrain script (the texture
// blender's shader), and shows it in "PlayGui" from a Camera above the
// split, pitched down. One screenshot; checkShot.py reads its pixels.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/terrain.cs");
   showLocalView();
   new SimGroup(MissionGroup)
   {
      new TerrainBlock(Ground)
      {
         terrainFile = "terraintest/images/split.ter";
         squareSize = 8;
      };
   };
   connectLocalView("0 -100 200 1 0 0 1.0");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"Ground\")", 1500, "takeShot");
}

function takeShot()
{
   echo("check blender shader " @ isObject(TerrainBlenderShader));
   screenShot("terraintest/shots/split.png");
   waitForFile("terraintest/shots/split.png", "quit");
}
