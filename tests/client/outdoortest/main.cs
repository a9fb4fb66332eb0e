// The outdoor scene in the real client: it hosts a mission itself (a local
// connection to its own server) with a sky (faces and a cloud layer in
// distinct colours, red fog), a sun and a water block 2000 across at
// height 0, with a Camera as the control object, and shows it in
// "PlayGui". Three screenshots: 10 up looking towards a corner of the sky
// box, pitched up (so the top face shows along the top), with the
// clouds hidden (stormCloudsShow); 2 below the water; and 10 up looking
// steeply up into the clouds shown again. The lines starting "shot " tell
// checkShot.py where the client's camera looked; it reads the pixels.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   // The shipped water shaders, with this mod's flat ripple texture.
   exec("vexa/client/outdoor/water.cs");
   new CustomMaterial(ShotWater)
   {
      texture[0] = "outdoortest/images/ripple";
      texture[1] = "$reflectbuff";
      shader = WaterSurfaceShader;
      version = 2.0;
   };
   new CustomMaterial(ShotWaterUnder)
   {
      texture[0] = "outdoortest/images/ripple";
      shader = WaterUnderShader;
      version = 2.0;
   };
   showLocalView(90);
   new SimGroup(MissionGroup)
   {
      new Sky(TheSky)
      {
         materialList = "outdoortest/images/sky.dml";
         visibleDistance = 1000;
         fogDistance = 300;
         fogColor = "0.784 0.235 0.235 1";
         cloudHeightPer[0] = 0.9;
         cloudSpeed1 = 0;
         windVelocity = "1 0 0";
      };
      new Sun(TheSun) { azimuth = 30; elevation = 40; };
      new WaterBlock(TheWater)
      {
         position = "0 0 0";
         scale = "2000 2000 20";
         gridSize = 100;
         surfMaterial[0] = "ShotWater";
         surfMaterial[1] = "ShotWaterUnder";
         baseColor = "11 26 44 255";
         underwaterColor = "25 51 76 153";
         reflectTexSize = 256;
      };
   };
   // Heading 45 degrees: the view's middle runs to a corner of the sky box.
   connectLocalView("0 0 10 0 0 1 0.785398");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   // The sky names itself "Sky".
   Sky.stormCloudsShow(0);
   // Towards the corner at heading 45 degrees, 0.2 radians up: the turn
   // taking +y to (0.693, 0.693, 0.199).
   ViewCamera.setTransform("0 0 10 0.27558 0 -0.96128 -0.80608");
   stepWaitSettle("localViewReady(\"Sky TheSun TheWater\")", 1500, "takeShot", "above",
                  "goUnder");
}

function takeShot(%name, %next)
{
   %camera = ServerConnection.getControlObject();
   echo("shot " @ %name SPC %camera.getPosition() SPC %camera.getForwardVector() SPC PlayGui.getExtent());
   %file = "outdoortest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function goUnder()
{
   echo("check sun on the client " @ (LightSet.getCount() > 0));
   ViewCamera.setTransform("0 0 -2 0 0 1 0.785398");
   stepWaitSettle("localViewReady(\"\")", 1000, "takeShot", "under", "lookUp");
}

function lookUp()
{
   // Turned up 75 degrees about x, the clouds shown.
   Sky.stormCloudsShow(1);
   ViewCamera.setTransform("0 0 10 1 0 0 -1.309");
   stepWaitSettle("localViewReady(\"\")", 1000, "takeShot", "up", "finish");
}

function finish()
{
   quit();
}
