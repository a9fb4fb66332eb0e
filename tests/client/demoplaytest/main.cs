// The playing client of demoClientTest.py: without a host it plays the
// recording the test put beside it, one tick a frame with its frames half
// a tick off the tick boundaries (demoClock.cs): its camera's place each
// tick, logged for the test to compare, is drawn half way between the
// last two ticks. Until "demoPlaybackComplete".

exec("./demoClock.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   demoClockStart(true);
   $complete = 0;
   schedule(1000, 0, "play");
   stepsQuitAtLimit("the playback");
}

function play()
{
   %connection = new GameConnection(ServerConnection);
   echo("check playing " @ %connection.playDemo("~/walk.dem"));
   echo("check control " @ %connection.getControlObject().getClassName());
   demoSample(%connection, 0, 100000, "");
}

function demoPlaybackComplete()
{
   $complete++;
   echo("check playback complete " @ $complete SPC isObject(ServerConnection));
   // A second call would show in the next frames.
   stepsAfterFrames(3, "quit");
}
