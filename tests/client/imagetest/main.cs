// Shape images in the real client: it hosts a mission itself (a local
// connection to its own server) with a sun behind the camera that lights
// the shapes, an Item "Holder" (a red box) at
// (0, 0, 13) carrying the image "GunImage" (a green box) at its mount point
// 0, 1.5 units to its right, a flat terrain 3 units below (heights 10), and
// a Camera 10 units back looking along +y, shown in "PlayGui". The first screenshot
// shows the carrier and its image; then the trigger goes down, the fire
// state's script launches one projectile straight down from the muzzle, and
// the second screenshot shows its explosion's shape (a blue box) where it
// hit the ground. The lines starting "shot " tell checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
   datablock ItemData(HolderData) { shapeFile = "imagetest/images/holder.dts"; };
   datablock ExplosionData(BlastData) { explosionShape = "imagetest/images/blast.dts"; lifetimeMS = 8000; };
   datablock ProjectileData(ShotData) { explosion = BlastData; lifetime = 5000; armingDelay = 0; };
   datablock ShapeBaseImageData(GunImage)
   {
      shapeFile = "imagetest/images/gun.dts";
      mountPoint = 0;
      projectile = ShotData;
      stateName[0] = "Ready";
      stateTransitionOnTriggerDown[0] = "Fire";
      stateName[1] = "Fire";
      stateFire[1] = true;
      stateScript[1] = "onFire";
      stateTimeoutValue[1] = 0.5;
      stateTransitionOnTimeout[1] = "Done";
      stateName[2] = "Done";
   };
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionGroup)
   {
      // Behind the camera and above: it lights the sides the camera sees.
      new Sun(TheSun)
      {
         azimuth = 180;
         elevation = 30;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new TerrainBlock(Ground)
      {
         terrainFile = "imagetest/images/flat.ter";
         squareSize = 8;
      };
      new Item(Holder)
      {
         dataBlock = HolderData;
         static = true;
         position = "0 0 13";
      };
   };
   connectLocalView("0 -10 13 1 0 0 0");
}

function GunImage::onFire(%this, %obj, %slot)
{
   %shot = new Projectile()
   {
      dataBlock = %this.projectile;
      initialPosition = %obj.getMuzzlePoint(%slot);
      initialVelocity = "0 0 -20";
      sourceObject = %obj;
      sourceSlot = %slot;
   };
   echo("check fired from " @ %obj.getMuzzlePoint(%slot));
}

function ShotData::onExplode(%this, %shot, %position, %fade)
{
   echo("check exploded at " @ %position);
   $ImageTest::exploded = true;
}

function onLocalCamera(%connection, %camera)
{
   echo("check mounted " @ Holder.mountImage(GunImage, 0) SPC Holder.getImageState(0));
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"Holder\")", 1500, "takeShot", "carried", "fireGun");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "imagetest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function fireGun()
{
   echo("check trigger " @ Holder.setImageTrigger(0, true) SPC Holder.isImageFiring(0));
   // The host's projectile exploded; its ghost here, told with a later
   // packet, shows the explosion (8 s long) once it hears of it.
   stepWaitSettle("$ImageTest::exploded", 1500, "takeShot", "exploded", "quit");
}
