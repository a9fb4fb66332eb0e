// A shape seen from afar as its billboard in the real client: it hosts a
// mission itself (a local connection to its own server) with two TSStatics
// of "post.dts", "Near" at (-3, 0, 2), 10 units before the camera, drawn
// as its red box, and "Far" at (8, 70, 2), 80 units away, small enough
// on the screen for the shape's billboard detail, whose pictures show the
// green box. A Camera at (0, -10, 2) looks along +y, shown in "PlayGui".
// The lines starting "shot " tell checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 180;
         elevation = 30;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new TSStatic(Near)
      {
         shapeName = "billboardtest/images/post.dts";
         position = "-3 0 2";
      };
      new TSStatic(Far)
      {
         shapeName = "billboardtest/images/post.dts";
         position = "8 70 2";
      };
   };
   connectLocalView("0 -10 2 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"Near Far\")", 1500, "takeShot", "view", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "billboardtest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
