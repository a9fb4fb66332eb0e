// Glade: a flat clearing ten units up (the terrain and its ground picture
// are drawn by tools/makeBattleProps.py) with trees scattered within 40
// units of its middle, under an afternoon sun that lights the trees and the
// battle's units (and brings the scene's own dynamic-range settings: none).
// Every client places the same trees from the seed.

new SimGroup(MissionGroup)
{
   new Sun(GladeSun)
   {
      azimuth = 210;
      elevation = 50;
      color = "0.9 0.85 0.75 1";
      ambient = "0.5 0.5 0.5 1";
      castsShadows = true;
   };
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
