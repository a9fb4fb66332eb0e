// The hosting side of the two-process game connection test: 40 datablocks,
// a SimpleNetObject and a camera that the connecting client drives. The
// port comes from port.cs, written by the test script.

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
   schedule(50000, 0, "quit");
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

function serverCmdReport(%client)
{
   %position = %client.getControlObject().getPosition();
   echo("host camera at " @ %position);
   echo("check host camera moved " @ (VectorDist(%position, "0 128 100") <= 2.56));
   %client.listClassIDs();
   commandToClient(%client, 'Finish', %position);
   schedule(1000, 0, "quit");
}
