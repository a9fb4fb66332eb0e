// Battle projectiles in the real client: it hosts a mission itself (a local
// connection to its own server) with a Camera 10 units back from (0, 0, 13)
// looking along +y, shown in "PlayGui". Once the camera is in control a
// script makes an RTSProjectile of "BattleBolt" (vexa/data/battle/
// projectiles.cs, its bright yellow bolt drawn by
// tools/makeProjectileShapes.py) that flies from (-6, 0, 13) to (6, 0, 13)
// at 3 units a second. Two screenshots about a second apart show the bolt
// where its flight has taken it; a line "shot <name> <extent> <ms flown>"
// before each and "shot <name> taken <ms flown>" once its file is there
// tell checkShot.py the view and the span in which the frame was drawn. At the target it
// explodes once ("onClientExplode") and is gone
// 500 ms later.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/data/battle/projectiles.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionGroup);
   connectLocalView("0 -10 13 1 0 0 0", 40000);
}

function GameConnection::initialControlSet(%this)
{
   $bolt = new RTSProjectile()
   {
      dataBlock = BattleBolt;
      datablockName = BattleBolt.getId();
      initialPosition = "-6 0 13";
      targetPos = "6 0 13";
      speed = 3;
   };
   $launched = getSimTime();
   echo("check bolt " @ $bolt.getClassName() SPC $bolt.speed SPC $bolt.targetPos);
   schedule(800, 0, "takeShot", "early", "nextShot");
}

function nextShot()
{
   schedule(1000, 0, "takeShot", "later", "");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent() SPC (getSimTime() - $launched));
   %file = "projectiletest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForShot(%name, %file, %next, 400);
}

// Frames come at the machine's pace: the file is looked for every 25 ms,
// and the time it is there closes the span in which the frame was drawn.
function waitForShot(%name, %file, %next, %tries)
{
   if (isFile(%file) || %tries <= 0)
   {
      echo("shot " @ %name @ " taken " @ (getSimTime() - $launched));
      if (%next !$= "")
         call(%next);
      return;
   }
   schedule(25, 0, "waitForShot", %name, %file, %next, %tries - 1);
}

// 12 units at 3 a second: at the target after about 4 s.
function BattleBolt::onClientExplode(%this, %bolt, %position, %fade)
{
   echo("check exploded at " @ %position SPC %fade);
   schedule(1000, 0, "finish");
}

function finish()
{
   echo("check bolt gone " @ !isObject($bolt));
   quit();
}
