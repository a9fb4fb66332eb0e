// Static scenery in the real client: it hosts a mission itself (a local
// connection to its own server) with a sun behind the camera that lights
// the scenery, a static mesh "Wall" (a red box) at
// (-3, 0, 2) and an animated static "Spinner" at (3, 0, 2) whose arm (a
// green box 1.5 units out) turns about y once in 8 seconds, and a Camera
// 10 units back looking along +y, shown in "PlayGui". Two screenshots half
// a second apart: the wall stays as it was, the arm has moved on. The
// lines starting "shot " tell checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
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
      new TSStatic(Wall)
      {
         shapeName = "statictest/images/wall.dts";
         position = "-3 0 2";
      };
      new AnimatedStatic(Spinner)
      {
         shapeName = "statictest/images/spinner.dts";
         position = "3 0 2";
      };
   };
   echo("check static mesh " @ Wall.getClassName());
   echo("check animated static " @ Spinner.getClassName());
   connectLocalView("0 -10 2 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"Wall Spinner\")", 1500, "takeShot", "first", "secondShot");
}

function secondShot()
{
   stepSettle(500, "takeShot", "second", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "statictest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
