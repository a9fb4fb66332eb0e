// The hosting side of the two-process path camera run: the connecting
// client's control object is a PathCamera on a straight path of five knots
// 10 units apart at 10 units a second. When the client has its ghost, the
// camera is sent to 3.5; each knot it passes is logged ("onNode", host
// only). The port comes from port.cs, written by the test script, which
// starts the client once this host says it listens.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   datablock PathCameraData(RideData) { category = "test"; };
   $Pref::Server::Password = "";
   if (!setNetPort($testPort))
      echo("check host port failed");
   allowConnections(true);
   echo("host listening on port " @ $testPort);
   stepsQuitAtLimit("the client's report");
}

function RideData::onNode(%this, %camera, %node)
{
   echo("check host node " @ %node);
}

function GameConnection::onConnectRequest(%this, %address, %name)
{
   return "";
}

function GameConnection::onConnect(%this, %name)
{
   %this.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%this, %sequence)
{
   %camera = new PathCamera(Ride) { dataBlock = RideData; position = "0 0 100"; };
   for (%i = 1; %i <= 4; %i++)
      %camera.pushBack(%i * 10 @ " 0 100 0 0 1 0", 10, "Normal", "Linear");
   %camera.setState("stop");
   %this.activateGhosting();
   %this.setControlObject(%camera);
}

function serverCmdGo(%client)
{
   Ride.setTarget(3.5);
}

// The client's copy has come to rest on the client's own ticks; the camera
// here travels on the host's, and is at rest once a poll finds it where the
// one before did (three ticks or more apart: a travelling camera moves at
// each).
function serverCmdReport(%client)
{
   $hostLast = Ride.getPosition();
   schedule(100, 0, "reportWhenStill", %client);
}

function reportWhenStill(%client)
{
   %position = Ride.getPosition();
   if (%position !$= $hostLast)
   {
      $hostLast = %position;
      return schedule(100, 0, "reportWhenStill", %client);
   }
   echo("host camera at " @ %position);
   echo("check host camera stopped at the target " @ (VectorDist(%position, "35 0 100") < 0.01));
   %client.listClassIDs();
   commandToClient(%client, 'Finish', %position);
}

// The client quits once it has the answer; the host follows.
function GameConnection::onDrop(%this, %reason)
{
   quit();
}
