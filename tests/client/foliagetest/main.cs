// Ground cover in the real client: it hosts a mission itself (a local
// connection to its own server) on a flat blue terrain 10 units high with a
// foliage replicator of grass billboards around (-40, 18) and a shape
// replicator of grey rocks around (40, 18), neither with server copies.
// Once the ghosts are in, the scripts start both client replications, and
// a Camera at (0, -40, 100), pitched down, looks at the two fields. One
// screenshot; checkShot.py reads its colours.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/terrain.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 180;
         elevation = 60;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new TerrainBlock(Ground)
      {
         terrainFile = "foliagetest/images/flat.ter";
         squareSize = 8;
      };
      new fxFoliageReplicator(Grass)
      {
         position = "-40 18 10";
         FoliageFile = "foliagetest/images/grass.png";
         FoliageCount = 1500;
         OuterRadiusX = 22;
         OuterRadiusY = 22;
         CullResolution = 8;
         MinHeight = 3;
         MaxHeight = 5;
         ViewDistance = 400;
         ShowPlacementArea = 0;
      };
      new fxShapeReplicator(Rocks)
      {
         position = "40 18 10";
         ShapeFile = "foliagetest/images/rock.dts";
         ShapeCount = 60;
         OuterRadiusX = 18;
         OuterRadiusY = 18;
         ShapeScaleMin = "2 2 2";
         ShapeScaleMax = "3 3 3";
         Interactions = 0;
      };
   };
   connectLocalView("0 -40 100 1 0 0 1.0");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"Ground Grass Rocks\")", 1500, "replicate");
}

function replicate()
{
   StartFoliageReplication();
   StartClientReplication();
   stepWaitSettle("true", 1000, "takeShot");
}

function takeShot()
{
   screenShot("foliagetest/shots/cover.png");
   waitForFile("foliagetest/shots/cover.png", "quit");
}
