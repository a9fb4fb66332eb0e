// Baked light in the real client: it hosts the glade's ground itself (a
// local connection to its own server) under a dim sun, with a static point
// light (an lxUniversalStaticLight, StaticLight set) 4 units over the
// ground at (-20, 0), a decal projector pointing down at (0, 22) with a
// blue mark, and a volume light at (20, -22) whose green shafts point down.
// Once the client holds the ghosts it lights the scene with lightScene and
// waits for its callback; a Camera at (0, 0, 60) looks straight down.
// Shot "lit": everything; then the volume light is removed and shot
// "plain". The lines starting "shot " tell checkShot.py the view.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/terrain.cs");
   showLocalView(90);
   // One march step a lexel keeps the pass short.
   $pref::sceneLighting::terrainGenerateLevel = 0;
   $Client::MissionFile = "vexa/data/missions/glade.mis";
   datablock lxUniversalStaticLightData(BakedLampData)
   {
      LightOn = 1;
      StaticLight = 1;
      CastsShadows = 0;
      Radius = 14;
      Brightness = 1;
      Colour = "1 1 1 1";
   };
   datablock lxLightObjectData(ShaftData)
   {
      LightOn = 0;
   };
   datablock DecalData(BlueMark)
   {
      textureName = "bakedlighttest/images/mark";
      sizeX = 8;
      sizeY = 8;
      selfIlluminated = 1;
   };
   new SimGroup(MissionGroup)
   {
      new Sun(DimSun)
      {
         azimuth = 210;
         elevation = 50;
         color = "0.2 0.2 0.2 1";
         ambient = "0.2 0.2 0.2 1";
      };
      new TerrainBlock(GladeTerrain)
      {
         terrainFile = "vexa/data/missions/glade.ter";
         squareSize = 8;
      };
      new lxUniversalStaticLight(BakedLamp)
      {
         dataBlock = BakedLampData;
         position = "-20 0 14";
      };
      new lxDecalProjector(Projector)
      {
         dataBlock = BlueMark;
         position = "0 22 20";
         rotation = "1 0 0 180";
      };
      new VolumeLight(Shafts)
      {
         dataBlock = ShaftData;
         position = "20 -22 30";
         rotation = "1 0 0 180";
         texture = "bakedlighttest/images/shaft";
         lpDistance = 8;
         shootDistance = 15;
         xExtent = 6;
         yExtent = 6;
         subdivideU = 8;
         subdivideV = 8;
         footColor = "0 1 0 0.8";
         tailColor = "0 1 0 0.4";
      };
   };
   connectLocalView("0 0 60 1 0 0 1.5707");
}

function GameConnection::initialControlSet(%this)
{
   stepWaitSettle("localViewReady(\"DimSun GladeTerrain BakedLamp Projector Shafts\")", 500,
                  "startLighting");
}

function startLighting()
{
   $BakedLight::callbacks = 0;
   echo("check lightScene started " @ lightScene("onSceneLit"));
   stepWaitSettle("$BakedLight::callbacks > 0", 1000, "afterLighting");
}

// The pass calls back before it removes itself (which sets the progress
// back to 0).
function onSceneLit()
{
   $BakedLight::callbacks++;
   $BakedLight::progress = $SceneLighting::lightingProgress;
}

function afterLighting()
{
   echo("check lighting callbacks " @ $BakedLight::callbacks);
   echo("check lighting progress at the callback " @ $BakedLight::progress);
   takeShot("lit", "removeShafts");
}

function removeShafts()
{
   %ghost = ServerConnection.resolveGhostID(ClientGroup.getObject(0).getGhostID("Shafts"));
   Shafts.delete();
   stepWaitSettle("!isObject(" @ %ghost @ ")", 500, "takeShot", "plain", "quit");
}

function takeShot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   %file = "bakedlighttest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
