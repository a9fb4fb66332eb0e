// The client side of the two-process game connection test: connects to
// the host of port.cs, counts the datablocks, drives its camera forward at
// double speed (trigger 0 held) for 50 ticks of 32 ms, then compares where
// its control object stands with where the host's camera stands.

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   $received = 0;
   setNetPort(0);
   %connection = new GameConnection(ServerConnection);
   %connection.setConnectArgs("player");
   %connection.connect("127.0.0.1:" @ $testPort);
   schedule(50000, 0, "quit");
}

function onDataBlockObjectReceived(%index, %total)
{
   $received++;
}

function GameConnection::onConnectRequestRejected(%this, %reason)
{
   echo("check client rejected " @ %reason);
   quit();
}

function GameConnection::initialControlSet(%this)
{
   echo("check client datablocks " @ $received);
   echo("check client control " @ %this.getControlObject().getClassName());
   %messages = 0;
   for (%i = 0; %i < %this.getCount(); %i++)
      if (%this.getObject(%i).getClassName() $= "SimpleNetObject")
         %messages++;
   echo("check client messages " @ %messages);
   $mvForwardAction = 1;
   $mvTriggerCount0 = 1;
   schedule(50 * 32, 0, "stopMoving");
}

function stopMoving()
{
   $mvForwardAction = 0;
   $mvTriggerCount0 = 0;
   schedule(2000, 0, "report");
}

function report()
{
   commandToServer('Report');
}

function clientCmdFinish(%hostPosition)
{
   %position = ServerConnection.getControlObject().getPosition();
   echo("client control at " @ %position);
   echo("check client near host " @ (VectorDist(%position, %hostPosition) <= 2.56));
   ServerConnection.listClassIDs();
   quit();
}
