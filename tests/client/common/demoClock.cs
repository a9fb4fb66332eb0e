// The clock of the demo tests' clients (demoClientTest.py): one tick a
// frame, the frames on the tick boundaries, or (halfTick) half a tick off
// them, so that the objects are drawn half way between two ticks. The
// first frame runs 32 ms (set before it), the second 16 ms with halfTick,
// every later one 32 ms. A frame's length is read before its scheduled
// events run: the event of the first frame (at 0) sets the second's, one
// of the second (at 40) the rest. Each client samples its control object's
// position once a frame (before the frame's tick) from the frame of a
// start on, as "tick K X Y Z".

exec("./steps.cs");

function demoClockStart(%halfTick)
{
   stepsTickAFrame(true);
   if (%halfTick)
      schedule(0, 0, "demoClockHalf");
}

function demoClockHalf()
{
   $timeAdvance = 16;
   schedule(40, 0, "demoClockWhole");
}

function demoClockWhole()
{
   $timeAdvance = 32;
}

// Samples %connection's control object now (K 0) and in each of the next
// %count frames, the K-th in the K-th frame after this one, after K ticks;
// then calls %next.
function demoSample(%connection, %k, %count, %next)
{
   if (!isObject(%connection) || !isObject(%connection.getControlObject()))
      return;
   echo("tick " @ %k SPC %connection.getControlObject().getPosition());
   if (%k == %count)
      return call(%next);
   schedule(32, 0, "demoSample", %connection, %k + 1, %count, %next);
}
