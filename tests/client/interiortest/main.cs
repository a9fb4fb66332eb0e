// A placed interior in the real client: it hosts a mission itself (a local
// connection to its own server) with the generated two-room house at the
// origin (its shell spans x -1..22, y -1..11, z -1..11) and a red lamp
// (an fxLight of radius 4) 1.5 units in front of the house's outer wall at
// y = -1, and a Camera at (4, -12, 5) looking along +y at that wall, shown
// in "PlayGui". The first screenshot shows the wall with the lamp, the
// second after the lamp is deleted. The lines starting "shot " tell
// checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView(90);
   datablock fxLightData(RedLampData)
   {
      LightOn = 1;
      Radius = 4;
      Brightness = 1;
      Colour = "1 0 0 1";
   };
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
      new InteriorInstance(House)
      {
         interiorFile = "interiortest/images/vexa/data/interiors/house.dif";
         position = "0 0 0";
      };
      new fxLight(RedLamp) { dataBlock = RedLampData; position = "12 -2.5 5"; };
   };
   echo("check house " @ House.getClassName() SPC House.getNumDetailLevels());
   connectLocalView("4 -12 5 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"House RedLamp\")", 1500, "takeShot", "lit", "unlit");
}

function unlit()
{
   RedLamp.delete();
   stepSettle(1000, "takeShot", "plain", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "interiortest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
