// The heads-up display controls over the game's 3D view in the real
// client: it hosts a mission itself (a local connection to its own server)
// on playguitest's flat terrain, 10 units high. The client's control
// object is the player "Hero" at (0, 0, 10), looking along +y in first
// person from its eye 1.6 units up, at half damage and half energy; the
// player "Scout", named so, stands 10 units ahead. "PlayGui" holds a
// GuiClockHud set to 3725 s, a GuiHealthBarHud of the health and one of the
// energy, and a GuiShapeNameHud over the whole view. One screenshot; the
// lines starting "shot " tell checkShot.py where each control lies.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView(90);
   new GuiControlProfile(HudTextProfile)
   {
      fontType = "Arial";
      fontSize = 24;
      fontColor = "255 255 255 255";
   };
   addHud(new GuiClockHud(Clock)
   {
      position = "800 20";
      extent = "120 40";
      fillColor = "0 0 1 1";
      frameColor = "1 1 1 1";
      textColor = "1 1 0 1";
   });
   addHud(healthBar(Health, "20 20", false));
   addHud(healthBar(Energy, "20 60", true));
   addHud(new GuiShapeNameHud(Names)
   {
      position = "0 0";
      extent = PlayGui.getExtent();
      showFill = false;
      showFrame = false;
      textColor = "1 1 0 1";
      verticalOffset = 0.5;
   });
   Clock.setTime(3725);
   datablock PlayerData(HudPlayerData)
   {
      shapeFile = "hudtest/images/hero.dts";
      boundingBox = "1 1 1.8";
      maxDamage = 100;
      maxEnergy = 60;
      cameraDefaultFov = 90;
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
      new TerrainBlock(Ground)
      {
         terrainFile = "hudtest/images/flat.ter";
         squareSize = 8;
      };
   };
   connectLocalView("0 0 0 1 0 0 0");
}

function addHud(%control)
{
   %control.profile = HudTextProfile;
   PlayGui.add(%control);
}

// A bar 200 x 20 at %position: green for what is left, red for the rest.
function healthBar(%name, %position, %energy)
{
   return new GuiHealthBarHud(%name)
   {
      position = %position;
      extent = "200 20";
      fillColor = "1 0 0 1";
      damageFillColor = "0 1 0 1";
      showFrame = false;
      displayEnergy = %energy;
   };
}

// The host's players in place of localView.cs's camera.
function GameConnection::onDataBlocksDone(%this, %sequence)
{
   %hero = new Player(Hero) { dataBlock = HudPlayerData; position = "0 0 10"; };
   %hero.setDamageLevel(50);
   %hero.setEnergyLevel(30);
   %scout = new Player(Scout) { dataBlock = HudPlayerData; position = "0 10 10"; };
   %scout.setShapeName("Scout");
   %this.setFirstPerson(true);
   %this.activateGhosting();
   %this.setControlObject(%hero);
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("hudReady()", 1500, "takeShot", "hud", "quit");
}

// The client holds both players' ghosts where the host's stand at rest,
// the hero's damage and energy with them (damage travels in steps of 1/63).
function hudReady()
{
   %hero = ServerConnection.getControlObject();
   %host = ClientGroup.getObject(0);
   %scout = ServerConnection.resolveGhostID(%host.getGhostID(Scout));
   return isObject(%scout) && isObject(%hero) && mAbs(%hero.getDamagePercent() - 0.5) < 0.02 &&
          %hero.getEnergyLevel() == 30 &&
          VectorDist(%hero.getPosition(), Hero.getPosition()) < 0.01 &&
          VectorDist(%scout.getPosition(), Scout.getPosition()) < 0.01 &&
          VectorLen(Hero.getVelocity()) < 0.01 && VectorLen(Scout.getVelocity()) < 0.01;
}

function takeShot(%name, %next)
{
   %eye = ServerConnection.getControlObject().getEyePoint();
   echo("shot " @ %name SPC PlayGui.getExtent() SPC %eye SPC Scout.getPosition());
   %file = "hudtest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}
