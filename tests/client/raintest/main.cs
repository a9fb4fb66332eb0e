// Rain in the real client: it hosts a mission itself (a local connection to
// its own server) over the generated streamed terrain, its camera 40 units
// above the terrain's south edge looking along +y. A Precipitation that
// follows the camera drops pale blue streaks (the generated drop texture)
// through the shared precipitation shader. Shot "rain" is taken once the
// drops have fallen for a while; the storm is then stopped at once
// (setPercentange 0) and shot "dry" taken. The lines starting "shot " tell
// checkShot.py the screen's size.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/weather.cs");
   showLocalView(90);
   $Pref::Atlas::clipMapSize = 256;
   $pref::precipitationDensity = 1;
   new SimGroup(ClientMissionCleanup);
   datablock PrecipitationData(TestRain)
   {
      dropTexture = "raintest/images/raindrop";
      splashTexture = "raintest/images/rainsplash";
      dropShader = "PrecipitationShader";
      splashShader = "PrecipitationShader";
      dropsPerSide = 4;
      splashesPerSide = 2;
   };
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 0;
         elevation = 60;
         color = "1 1 1 1";
         ambient = "0.5 0.5 0.5 1";
      };
      new AtlasInstance2(Ground)
      {
         atlasFile = "vexa/data/terrains/atlasTest/unique.atlas";
         detailTex = "vexa/data/terrains/atlasTest/detail.png";
         lightMapSize = 256;
      };
      new Precipitation(Rain)
      {
         dataBlock = TestRain;
         numDrops = 2000;
         boxWidth = 30;
         boxHeight = 30;
         dropSize = 0.4;
         minSpeed = 0.3;
         maxSpeed = 0.4;
      };
   };
   connectLocalView("128 0 40 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"Ground Rain\")", 2000, "takeShot", "rain", "stopRain");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "raintest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function stopRain()
{
   Rain.setPercentange(0);
   stepSettle(1500, "takeShot", "dry", "quit");
}
