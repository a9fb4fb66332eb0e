// The hero figures of the lobby's home island. The island map makes a unit
// type "Thaumarch" (id 2) or "FemaleThaumarch" (id 1) with the datablock
// prefix "PveIsland"; its figure is the unit of the datablock named after
// them. Until the heroes' own shapes come, both stand as the guard post the
// island tools draw (tools/makeIslandShapes.py).
datablock UnitData(PveIslandUnitDataBlock2)
{
   category = "Units";
   shapeFile = "vexa/data/islands/pve/guard.dts";
   boundingBox = "1 1 2";
   maxDamage = 100;
};

datablock UnitData(PveIslandUnitDataBlock1 : PveIslandUnitDataBlock2)
{
   category = "Units";
};
