// Bloom in the real client: it hosts a mission itself (a local connection
// to its own server) with a sun that asks for bloom, a self-lit white cube
// (the white square, far above the bloom cut-off) in the middle of the view
// and a grey cube beside it lit by the sun, which shines from behind the
// camera, 60 degrees up: the grey cube's side facing the camera takes half
// the sun's colour (cos 60) besides the ambient, its side turned to the
// middle of the view the ambient alone (the cube takes no light from the
// ground's light map: its light is the sun's own). Two screenshots: "bloom"
// as the mission asks, then "plain" with
// $pref::LightManager::lxUseDynamicRangeLighting set to 0. checkShot.py
// reads their pixels.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   new Material(GlowMaterial)
   {
      mapTo = "glow";
      baseTex[0] = "bloomtest/images/glow";
      emissive[0] = true;
   };
   new Material(StoneMaterial)
   {
      mapTo = "stone";
      baseTex[0] = "bloomtest/images/stone";
   };
   showLocalView(90);
   new SimGroup(MissionGroup)
   {
      new Sun(TheSun)
      {
         azimuth = 180;
         elevation = 60;
         color = "1 1 1 1";
         ambient = "0.3 0.3 0.3 1";
         useBloom = true;
         bloomCutOff = 0.7;
         bloomAmount = 2;
         bloomSeedAmount = 0.5;
      };
      new TSStatic(Glow) { shapeName = "bloomtest/images/glow.dts"; position = "0 0 0"; };
      new TSStatic(Stone)
      {
         shapeName = "bloomtest/images/stone.dts";
         position = "4 0 0";
         receiveLMLighting = false;
      };
   };
   // 10 units back along -y, looking along +y at the white cube.
   connectLocalView("0 -10 0 0 0 1 0");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"TheSun Glow Stone\")", 1500, "takeShot", "bloom", "goPlain");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "bloomtest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function goPlain()
{
   echo("check the sun asks for bloom " @ TheSun.useBloom);
   $pref::LightManager::lxUseDynamicRangeLighting = 0;
   stepSettle(1000, "takeShot", "plain", "finish");
}

function finish()
{
   quit();
}
