// A mod that checks how deep scripts nest inside the running client: a
// function recursing 1,000 deep, a walk down a chain of 1,000 objects by
// method calls, and 1,000 levels through the engine (call() begins a run of
// its own on the main loop's machine stack at each level). Past the limit a
// script call ends with an error and the client goes on. Every result goes
// to the log.

function depthOf(%n)
{
   if (%n <= 0)
      return 0;
   return depthOf(%n - 1) + 1;
}

function ScriptObject::chainDepth(%this)
{
   if (!isObject(%this.next))
      return 1;
   return %this.next.chainDepth() + 1;
}

function depthThroughTheEngine(%n)
{
   if (%n <= 0)
      return 0;
   return call("depthThroughTheEngine", %n - 1) + 1;
}

function OnStart()
{
   echo("check plain " @ depthOf(1000));
   %first = 0;
   for (%i = 0; %i < 1000; %i++)
      %first = new ScriptObject() { next = %first; };
   echo("check chain " @ %first.chainDepth());
   echo("check through the engine " @ depthThroughTheEngine(1000));
   $check::after = "not reached";
   schedule(0, 0, "pastTheLimit");
   schedule(100, 0, "finish");
}

// Abandoned at the limit: the line after the call is never reached.
function pastTheLimit()
{
   depthThroughTheEngine(5000);
   $check::after = "reached";
}

function finish()
{
   echo("check after the limit " @ $check::after @ " " @ depthOf(1000));
   quit();
}
