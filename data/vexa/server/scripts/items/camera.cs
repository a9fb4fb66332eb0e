// The lobby island view's camera: the battle's camera datablocks (with the
// invisible "DummyBlock" the camera follows) and "AdvCameraData", the
// island view's own, looking from above.
exec("vexa/data/battle/cameras.cs");

datablock AdvancedCameraData(AdvCameraData : BattleCamera)
{
   godViewOffset = "0 -200 390";
   maxTerrainDiff = 0;
};
