// The visibility graph's nodes in the real client (visGraphClientTest.py
// drives it on a private Xvfb screen): the client hosts the mission Glade
// itself (a local connection to its own server) with the glade's
// path-finding script (tools/makeGladePaths.py), and a Camera 310 units up,
// pitched 1.5 rad down, shows it in "PlayGui". Once the client holds the
// ghosts of the terrain and all eight nodes it logs where they stand ("node <i> <x y z>")
// and asks for a shot with "$drawVgNodes" off, then one with it on: a line
// "shot <name> <x> <y>" asks, and the test answers by moving the X pointer
// to (x, y) once its shot is taken.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   exec("vexa/client/outdoor/terrain.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   exec("vexa/data/missions/glade.cs");
   exec("vexa/data/missions/glade_paths.cs");
   $drawVgNodes = false;
   stepsTickAFrame(true);
   connectLocalView("0 -20 310 1 0 0 1.5");
}

function gladeNodes()
{
   %nodes = "";
   for (%i = 0; %i < 8; %i++)
      %nodes = %nodes SPC $GladeNode[%i];
   return trim(%nodes);
}

function GameConnection::initialControlSet(%this)
{
   echo("check graph " @ isObject(VisibilityGraph) SPC getWordCount(gladeNodes()));
   stepWaitSettle("localViewReady(\"GladeTerrain \" @ gladeNodes())", 1500, "logNodes");
}

function logNodes()
{
   %host = ClientGroup.getObject(0);
   for (%i = 0; %i < 8; %i++)
   {
      %ghost = ServerConnection.resolveGhostID(%host.getGhostID($GladeNode[%i]));
      echo("node " @ %i SPC %ghost.getPosition());
   }
   echo("check nodes on the client " @ stepsGhostsOfClass("VGNode"));
   shoot("off", 100, "drawOn");
}

function stepsGhostsOfClass(%class)
{
   %found = 0;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= %class)
         %found++;
   return %found;
}

function drawOn()
{
   $drawVgNodes = true;
   stepSettle(200, "shootOn");
}

function shootOn()
{
   shoot("on", 200, "finish");
}

function shoot(%name, %x, %next)
{
   echo("shot " @ %name SPC %x SPC 100);
   waitForPointer(%x SPC 100, %next);
}

// Polls every 50 ms until the canvas's cursor stands within 4 pixels of %at.
function waitForPointer(%at, %next)
{
   if (VectorDist(Canvas.getCursorPos() SPC 0, %at SPC 0) <= 4)
      return call(%next);
   if (stepsTimeIsUp())
      return stepsGiveUp("the pointer at " @ %at);
   schedule(50, 0, "waitForPointer", %at, %next);
}

function finish()
{
   echo("check shots taken");
   quit();
}
