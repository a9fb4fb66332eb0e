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
//
// The client runs one tick a frame (stepsTickAFrame): the host's bolt
// reaches the client a frame or two after it is made, and the client's
// copy flies from then on. A frame or two is a tick or two of flight here,
// however slowly the machine draws; a frame of real time on a busy machine
// would be a second of it.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/data/battle/projectiles.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionGroup);
   stepsTickAFrame(true);
   connectLocalView("0 -10 13 1 0 0 0");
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
   stepSettle(800, "takeShot", "early", "nextShot");
}

function nextShot()
{
   stepSettle(1000, "takeShot", "later");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent() SPC (getSimTime() - $launched));
   %file = "projectiletest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForShot(%name, %file, %next);
}

// Frames come at the machine's pace: the file is looked for every 25 ms,
// and the time it is there closes the span in which the frame was drawn.
function waitForShot(%name, %file, %next)
{
   if (isFile(%file))
   {
      echo("shot " @ %name @ " taken " @ (getSimTime() - $launched));
      if (%next !$= "")
         call(%next);
      return;
   }
   if (stepsTimeIsUp())
      return stepsGiveUp(%file);
   schedule(25, 0, "waitForShot", %name, %file, %next);
}

// 12 units at 3 a second: at the target after about 4 s.
function BattleBolt::onClientExplode(%this, %bolt, %position, %fade)
{
   echo("check exploded at " @ %position SPC %fade);
   stepSettle(1000, "finish");
}

function finish()
{
   echo("check bolt gone " @ !isObject($bolt));
   quit();
}
