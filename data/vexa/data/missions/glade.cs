// Glade: a flat clearing ten units up (the terrain and its ground picture
// are drawn by tools/makeBattleProps.py) with trees scattered within 40
// units of its middle. Every client places the same trees from the seed.

new SimGroup(MissionGroup)
{
   new TerrainBlock(GladeTerrain)
   {
      terrainFile = "vexa/data/missions/glade.ter";
      squareSize = 8;
   };
   new fxTreeReplicator(GladeTrees)
   {
      position = "0 0 10";
      ShapeFile = "vexa/data/shapes/battle/tree.dts";
      Seed = 1376;
      ShapeCount = 30;
      OuterRadiusX = 40;
      OuterRadiusY = 40;
      ShapeRotateMax = "0 0 360";
      ShapeScaleMin = "0.8 0.8 0.8";
      ShapeScaleMax = "1.4 1.4 1.4";
      AllowOnInteriors = false;
      AllowOnStatics = false;
      ShowPlacementArea = false;
   };
};
