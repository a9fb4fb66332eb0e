// Light flares in the real client: it hosts a mission itself (a local
// connection to its own server) over the generated streamed terrain, with
// a Sun at azimuth 0 and 30 degrees up, an fxSunLight (yellow) that
// follows it, an fxLight "Lamp" with a magenta flare of constant size 2
// at (103, 60, 55). The camera stands at (128, 20, 40) looking along +y.
// Shot "open": both flares in the sky; then a shape "Block" is placed on
// the line from the camera to the lamp, and shot "blocked": the lamp's
// flare has faded out. checkShot.py reads the
// pixels where the flares project.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView(90);
   $Pref::Atlas::clipMapSize = 256;
   datablock fxLightData(ShotLampData)
   {
      FlareOn = 1;
      FlareBitmap = "common/lighting/corona";
      Colour = "1 0 1 1";
      ConstantSizeOn = 1;
      ConstantSize = 2;
      FadeTime = 0.25;
   };
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 0;
         elevation = 30;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new AtlasInstance2(Ground)
      {
         atlasFile = "vexa/data/terrains/atlasTest/unique.atlas";
         detailTex = "vexa/data/terrains/atlasTest/detail.png";
         lightMapSize = 256;
      };
      new fxSunLight(SunFlare) { Colour = "1 1 0 1"; };
      new fxLight(Lamp) { dataBlock = ShotLampData; position = "103 60 55"; };
   };
   connectLocalView("128 20 40 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"TheSun Ground SunFlare Lamp\")", 1500, "takeShot", "open",
                  "blockLamp");
}

// The client's copy of a host object.
function ghostOf(%name)
{
   return ServerConnection.resolveGhostID(ClientGroup.getObject(0).getGhostID(%name));
}

// Half way from the camera to the lamp.
function blockLamp()
{
   %sun = ghostOf("SunFlare");
   echo("check sun flare follows the sun: azimuth " @ mFloatLength(%sun.SunAzimuth, 0) @ " elevation " @
        mFloatLength(%sun.SunElevation, 0));
   MissionGroup.add(new TSStatic(Block)
   {
      shapeName = "flaretest/images/block.dts";
      position = "115.5 40 47.5";
   });
   stepWaitSettle("localViewReady(\"Block\")", 1500, "takeShot", "blocked", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "flaretest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
