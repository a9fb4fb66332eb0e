// The streamed terrain's screenshot run, shared by the mods that show a
// terrain file (clientModTest.sh copies this file into each mod's folder):
// a hosted mission whose ground is an AtlasInstance2 over the file (256 x
// 256 units), lit by a sun 60 degrees up, looked at straight down from 90
// units above its centre (the screen's right is +x, its top +y). Two
// screenshots into <mod>/shots/: "colour" as drawn, then "levels" with
// $AtlasInstance2::renderDebugTextures set, which shows each clip level's
// own colour instead; then the client quits.

exec("./localView.cs");

function showAtlasTerrain(%mod, %atlasFile, %detailTex)
{
   $AtlasView::mod = %mod;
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
         atlasFile = %atlasFile;
         detailTex = %detailTex;
         lightMapSize = 256;
      };
   };
   // Turned down by a quarter turn about x.
   connectLocalView("128 128 90 1 0 0 1.5707963");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"TheSun Ground\")", 1500, "takeAtlasShot", "colour", "showAtlasLevels");
}

function takeAtlasShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = $AtlasView::mod @ "/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function showAtlasLevels()
{
   $AtlasInstance2::renderDebugTextures = 1;
   stepSettle(1000, "takeAtlasShot", "levels", "quit");
}
