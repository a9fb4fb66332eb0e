// The hosting side of the two-process path camera run: the connecting
// client's control object is a PathCamera on a straight path of five knots
// 10 units apart at 10 units a second. When the client has its ghost, the
// camera is sent to 3.5; each knot it passes is logged ("onNode", host
// only). The port comes from port.cs, written by the test script.

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   datablock PathCameraData(RideData) { category = "test"; };
   $Pref::Server::Password = "";
   if (!setNetPort($testPort))
      echo("check host port failed");
   allowConnections(true);
   schedule(50000, 0, "quit");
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

function serverCmdReport(%client)
{
   %position = Ride.getPosition();
   echo("host camera at " @ %position);
   echo("check host camera stopped at the target " @ (VectorDist(%position, "35 0 100") < 0.01));
   %client.listClassIDs();
   commandToClient(%client, 'Finish', %position);
   schedule(1000, 0, "quit");
}
