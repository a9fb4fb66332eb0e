// The battle's projectile datablocks. A battle projectile (RTSProjectile)
// is made on each client by script and names its datablock twice: as
// "dataBlock" and, by id, as "datablockName":
//
//   new RTSProjectile()
//   {
//      dataBlock = BattleBolt;
//      datablockName = BattleBolt.getId();
//      initialPosition = %from;
//      targetPos = %to;
//      speed = 40;
//      sourceObject = %unit;
//   };
//
// The shapes are drawn by tools/makeProjectileShapes.py.

// The bolt shines by its own light: no sun darkens or tints it.
if (!isObject(BattleBoltMaterial))
   new Material(BattleBoltMaterial)
   {
      mapTo = "bolt.png";
      baseTex[0] = "vexa/data/shapes/projectiles/bolt";
      emissive[0] = true;
   };

// A bright bolt that flies for at most 8 seconds.
datablock ProjectileData(BattleBolt)
{
   projectileShapeName = "vexa/data/shapes/projectiles/bolt.dts";
   lifetime = 8000;
   fadeDelay = 8000;
};
