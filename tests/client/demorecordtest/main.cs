// The recording client of demoClientTest.py: connects to the host of
// port.cs, which gives it a camera, and records 10 s (313 ticks) of the
// host while it drives: forward at double speed (trigger 0), turning left
// from the 100th tick, standing still from the 250th. Its frames lie on
// the tick boundaries, so its camera's place each tick (logged as "tick K
// X Y Z", demoClock.cs) is its tick state.

exec("./demoClock.cs");

$ticks = 313;

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   demoClockStart(false);
   setNetPort(0);
   %connection = new GameConnection(ServerConnection);
   %connection.setConnectArgs("recorder");
   %connection.connect("127.0.0.1:" @ $testPort);
   stepsQuitAtLimit("the recording");
}

function GameConnection::onConnectRequestRejected(%this, %reason)
{
   echo("check client rejected " @ %reason);
   quit();
}

// The ghosts settle for a second, then the drive and the recording start
// in one frame.
function GameConnection::initialControlSet(%this)
{
   echo("check client control " @ %this.getControlObject().getClassName());
   schedule(1000, 0, "startRecording");
}

function startRecording()
{
   ServerConnection.startRecording("~/walk.dem");
   echo("check client recording " @ ServerConnection.isDemoRecording());
   $mvForwardAction = 1;
   $mvTriggerCount0 = 1;
   schedule(100 * 32, 0, "turn");
   schedule(250 * 32, 0, "stand");
   demoSample(ServerConnection, 0, $ticks, "stopRecording");
}

function turn()
{
   $mvYawLeftSpeed = 0.02;
}

function stand()
{
   $mvForwardAction = 0;
   $mvTriggerCount0 = 0;
   $mvYawLeftSpeed = 0;
}

function stopRecording()
{
   ServerConnection.stopRecording();
   echo("check client recording " @ ServerConnection.isDemoRecording());
   quit();
}
