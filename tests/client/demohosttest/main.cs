// The host a client records (demoClientTest.py): a camera the connecting
// client drives. The port comes from port.cs; the host quits when the
// client leaves.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   datablock CameraData(DemoHostObserver) { category = "test"; };
   $Pref::Server::Password = "";
   if (!setNetPort($testPort))
      echo("check host port failed");
   allowConnections(true);
   echo("host listening on port " @ $testPort);
   stepsQuitAtLimit("the recording client");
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
   %camera = new Camera(HostCamera) { dataBlock = DemoHostObserver; };
   %camera.setTransform("0 0 100 1 0 0 0");
   %this.activateGhosting();
   %this.setControlObject(%camera);
}

function GameConnection::onDrop(%this, %reason)
{
   echo("check host client left");
   quit();
}
