// The visibility graph's nodes in the real client (visGraphClientTest.py
// drives it on a private Xvfb screen): the client hosts the mission Glade
// itself (a local connection to its own server) with the glade's
// path-finding script (tools/makeGladePaths.py), and a Camera 310 units up,
// pitched 1.5 rad down, shows it in "PlayGui". Once the client holds the
// ghosts of all eight nodes it logs where they stand ("node <i> <x y z>")
// and asks for a shot with "$drawVgNodes" off, then one with it on: a line
// "shot <name>" asks, and the test's file "shots/<name>.done" answers.

exec("./localView.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/materials.cs");
   showLocalView();
   new SimGroup(ClientMissionCleanup);
   exec("vexa/data/missions/glade.cs");
   exec("vexa/data/missions/glade_paths.cs");
   $drawVgNodes = false;
   stepsTickAFrame(true);
   connectLocalView("0 -20 310 1 0 0 -1.5");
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
   stepWait("localViewReady(gladeNodes())", "logNodes");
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
   shoot("off", "drawOn");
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
   stepSettle(200, "shoot", "on", "finish");
}

function shoot(%name, %next)
{
   echo("shot " @ %name SPC PlayGui.getExtent());
   waitForFile("vgnodestest/shots/" @ %name @ ".done", %next);
}

function finish()
{
   echo("check shots taken");
   quit();
}
