// The hosting side of the two-process game connection test: 40 datablocks,
// a SimpleNetObject and a camera that the connecting client drives. The
// port comes from port.cs, written by the test script, which starts the
// client once this host says it listens.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   datablock CameraData(HostObserver) { category = "test"; };
   for (%i = DataBlockGroup.getCount(); %i < 40; %i++)
      eval("datablock GameBaseData(HostFiller" @ %i @ ") { category = \"test\"; };");
   echo("check host datablocks " @ DataBlockGroup.getCount());
   $Pref::Server::Password = "";
   if (!setNetPort($testPort))
      echo("check host port failed");
   allowConnections(true);
   echo("host listening on port " @ $testPort);
   stepsQuitAtLimit("the client's report");
}

function GameConnection::onConnectRequest(%this, %address, %name)
{
   echo("check host request " @ %name);
   return "";
}

function GameConnection::onConnect(%this, %name)
{
   %this.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%this, %sequence)
{
   echo("check host datablocks done " @ %sequence);
   new SimpleNetObject(HostMessage);
   %camera = new Camera(HostCamera) { dataBlock = HostObserver; };
   %this.activateGhosting();
   %this.setControlObject(%camera);
}

// The client has made its last move: the moves it sent before the report
// came with it or earlier, and the camera applies them at the next tick.
// Two ticks of simulated time later the camera stands where they took it.
function serverCmdReport(%client)
{
   schedule(2 * 32, 0, "reportCamera", %client);
}

function reportCamera(%client)
{
   %position = %client.getControlObject().getPosition();
   echo("host camera at " @ %position);
   echo("check host camera moved " @ (VectorDist(%position, "0 128 100") <= 0.01));
   %client.listClassIDs();
   commandToClient(%client, 'Finish', %position);
}

// The client quits once it has the answer; the host follows.
function GameConnection::onDrop(%this, %reason)
{
   quit();
}
