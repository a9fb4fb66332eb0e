// The battle's camera datablocks and the invisible object the advanced
// camera follows. The battle's scripts and the lobby's island view run this
// file before they make their cameras.

// The strategy camera and the orbit camera that builds on it.
datablock RTSCameraData(BattleStrategyCamera)
{
   movementSpeed = 40;
   pitchAngle = 60;
   maxHeight = 400;
   minHeight = 10;
   orbitStep = 10;
   angleStep = 5;
   maxAngle = 90;
   minAngle = 20;
};

datablock ThaumCameraData(BattleOrbitCamera)
{
   movementSpeed = 40;
   pitchAngle = 60;
   maxHeight = 400;
   minHeight = 10;
   orbitStep = 10;
};

// The battle's camera: the control object of the connection to the host.
datablock AdvancedCameraData(BattleCamera)
{
   lookAtOffset = "0 0 2";
   thirdPersonOffset = "0 -2 2";
   godViewOffset = "0 -10 10";
   maxTerrainDiff = 2;
   orbitOffset = "0 0 5";
   orbitMinMaxZoom = "20 120";
   orbitMinMaxDeclination = "10 80";
   damping = 0.25;
};

// What the advanced camera follows: never drawn, so it needs no shape.
datablock PlayerData(DummyBlock)
{
   category = "Cameras";
   boundingBox = "1 1 1";
   maxDamage = 1;
};

// Shakes of the battle's blows and collapses.
datablock CameraShakeData(SmallImpactShake)
{
   duration = 0.5;
   falloff = 10;
   maxdistance = 60;
   frequency = "8 10 12";
   amplitude = "0.2 0.2 0.3";
};

datablock CameraShakeData(BuildingCollapseShake)
{
   duration = 2;
   falloff = 4;
   maxdistance = 150;
   frequency = "5 6 7";
   amplitude = "0.6 0.6 0.8";
};
