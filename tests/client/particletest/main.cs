// Particles and an explosion in the real client: the client hosts a mission
// (a local connection to its own server) whose camera at (0, 0, 10) looks
// along +y in "PlayGui". A ParticleEmitterNode 20 units ahead, 2 below the
// eye, sends up round white particles (the generated texture) whose colour
// runs from red at birth to blue at death; an explosion 6 units to its left
// bursts green particles. Shot "live" is taken once the column is full, the
// node is then deleted, and shot "gone" once the last particle's lifetime
// has passed. The lines starting "shot " tell checkShot.py where the
// camera, the node and the explosion were.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   datablock ParticleData(RisingSpark)
   {
      textureName = "particletest/images/spark";
      lifetimeMS = 2000;
      useInvAlpha = true;
      colors[0] = "1 0 0 1";
      colors[1] = "0 0 1 1";
      sizes[0] = 0.8;
      sizes[1] = 0.8;
      times[1] = 1;
   };
   datablock ParticleEmitterData(RisingEmitter)
   {
      particles = "RisingSpark";
      ejectionPeriodMS = 15;
      ejectionVelocity = 3;
      velocityVariance = 0;
      thetaMax = 3;
   };
   datablock ParticleEmitterNodeData(RisingNodeData) { timeMultiple = 1; };
   datablock ParticleData(BurstSpark)
   {
      textureName = "particletest/images/spark";
      lifetimeMS = 1500;
      useInvAlpha = true;
      colors[0] = "0 1 0 1";
      colors[1] = "0 1 0 1";
      sizes[0] = 1.5;
      sizes[1] = 1.5;
   };
   datablock ParticleEmitterData(BurstEmitter)
   {
      particles = "BurstSpark";
      ejectionVelocity = 0.2;
      velocityVariance = 0;
   };
   datablock ExplosionData(GreenBurst)
   {
      particleEmitter = BurstEmitter;
      particleDensity = 40;
      particleRadius = 0.8;
      lifetimeMS = 1500;
   };
   new SimGroup(MissionGroup)
   {
      new ParticleEmitterNode(Fountain)
      {
         dataBlock = RisingNodeData;
         emitter = RisingEmitter;
         position = "0 20 8";
      };
   };
   connectLocalView("0 0 10 1 0 0 0");
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   stepWaitSettle("localViewReady(\"Fountain\")", 2500, "burst");
}

function burst()
{
   CreateExplosion("-6 20 10", "GreenBurst");
   stepSettle(300, "takeShot", "live", "removeFountain");
}

function takeShot(%name, %next)
{
   %camera = ServerConnection.getControlObject();
   echo("shot " @ %name SPC %camera.getPosition() SPC PlayGui.getExtent() SPC "0 20 8 -6 20 10");
   %file = "particletest/shots/" @ %name @ ".png";
   screenShot(%file);
   waitForFile(%file, %next);
}

function removeFountain()
{
   echo("check particles alive " @ (getParticleCount() > 0));
   Fountain.delete();
   // Frames of a loaded machine can be slower than the half second a
   // particle ages at most per frame: enough time for the last to die.
   stepSettle(5000, "takeShot", "gone", "finish");
}

function finish()
{
   quit();
}
