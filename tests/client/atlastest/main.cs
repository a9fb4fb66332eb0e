// The streamed terrain in the real client: it hosts a mission itself (a
// local connection to its own server) whose ground is the generated test
// terrain (an AtlasInstance2 over "unique.atlas": 256 x 256 units, its
// colour image red, green, blue and yellow by quadrant), and looks straight
// down on the terrain's centre. Two screenshots: "colour" as drawn, then
// "levels" with $AtlasInstance2::renderDebugTextures set, which shows each
// clip level's own colour instead. checkShot.py reads their pixels.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView(90);
   $Pref::Atlas::clipMapSize = 256;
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
   };
   // 150 units above the terrain's centre, turned down by a quarter turn
   // about x: the screen's right is +x, its top +y.
   connectLocalView("128 128 90 1 0 0 1.5707963", 50000);
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   schedule(1500, 0, "takeShot", "colour", "goLevels");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "atlastest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next, 100);
}

// Frames come at the machine's pace: the file is looked for every 100 ms.
function waitForFile(%file, %next, %tries)
{
   if (isFile(%file) || %tries <= 0)
      return call(%next);
   schedule(100, 0, "waitForFile", %file, %next, %tries - 1);
}

function goLevels()
{
   $AtlasInstance2::renderDebugTextures = 1;
   schedule(1000, 0, "takeShot", "levels", "finish");
}

function finish()
{
   quit();
}
