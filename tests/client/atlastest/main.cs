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
   connectLocalView("128 128 90 1 0 0 1.5707963");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"TheSun Ground\")", 1500, "takeShot", "colour", "goLevels");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "atlastest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function goLevels()
{
   $AtlasInstance2::renderDebugTextures = 1;
   stepSettle(1000, "takeShot", "levels", "finish");
}

function finish()
{
   quit();
}
