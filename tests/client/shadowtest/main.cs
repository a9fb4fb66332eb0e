// A shape's shadow in the real client: it hosts a mission itself (a local
// connection to its own server) with a flat terrain 10 units high, a sun
// at azimuth 0 and elevation 45 degrees, and a StaticShape, a 2-unit box
// whose datablock asks for a shadow, floating with its centre at
// (0, 0, 12). A Camera at (0, 0, 40) looks straight down. Two shots: the
// shadow, then the same with the datablock's shadowEnable cleared. The
// lines starting "shot " tell checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/terrain.cs");
   showLocalView(90);
   datablock StaticShapeData(ShadowBoxData)
   {
      category = "test";
      shapeFile = "shadowtest/images/box.dts";
      shadowEnable = true;
      shadowSize = 128;
      shadowMaxVisibleDistance = 200;
      shadowProjectionDistance = 14;
   };
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 0;
         elevation = 45;
         color = "1 1 1 1";
         ambient = "0.4 0.4 0.4 1";
      };
      new TerrainBlock(Ground)
      {
         terrainFile = "shadowtest/images/flat.ter";
         squareSize = 8;
      };
      new StaticShape(Box)
      {
         dataBlock = ShadowBoxData;
         position = "0 0 12";
      };
   };
   connectLocalView("0 0 40 1 0 0 1.5707");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"Ground Box\")", 1500, "takeShot", "shadow", "noShadow");
}

function noShadow()
{
   ShadowBoxData.shadowEnable = false;
   stepWaitSettle("localViewReady(\"Ground Box\")", 500, "takeShot", "plain", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "shadowtest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
