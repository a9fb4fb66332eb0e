// The client side of the two-process path camera run: once its control
// object (the host's PathCamera) has arrived it asks the host to send the
// camera along, watches its own copy move every 100 ms and, when it has come
// to rest, compares its place with the host's camera: within one tick's
// travel (10 units a second for 32 ms).
//
// The copy travels on the client's own ticks. While it is watched, each
// frame advances the simulation by one tick (stepsTickAFrame), so that the
// watch sees the copy move a tick's travel at a time however slowly the
// machine draws frames (a frame of real time would otherwise hold many
// ticks, and the copy would jump along the path in a few long steps).

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   setNetPort(0);
   %connection = new GameConnection(ServerConnection);
   %connection.setConnectArgs("rider");
   %connection.connect("127.0.0.1:" @ $testPort);
   stepsQuitAtLimit("the ride and the host's answer");
}

function GameConnection::onConnectRequestRejected(%this, %reason)
{
   echo("check client rejected " @ %reason);
   quit();
}

function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   $last = %this.getControlObject().getPosition();
   $positions = 0;
   $still = 0;
   stepsTickAFrame(true);
   commandToServer('Go');
   schedule(100, 0, "watch");
}

function watch()
{
   %position = ServerConnection.getControlObject().getPosition();
   if (VectorDist(%position, $last) > 0.001)
   {
      $positions++;
      $still = 0;
   }
   else if ($positions > 0)
      $still++;
   $last = %position;
   if ($still >= 5)
   {
      stepsTickAFrame(false);
      return commandToServer('Report');
   }
   schedule(100, 0, "watch");
}

function clientCmdFinish(%hostPosition)
{
   %position = ServerConnection.getControlObject().getPosition();
   echo("client camera at " @ %position @ " after " @ $positions @ " moves");
   echo("check client camera moved along the path " @ ($positions >= 10));
   echo("check client camera follows the host " @ (VectorDist(%position, %hostPosition) <= 0.32));
   ServerConnection.listClassIDs();
   quit();
}
