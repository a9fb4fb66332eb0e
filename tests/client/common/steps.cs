// Steps of the client tests' mods (copied beside each mod's own scripts):
// wait for a condition, a file or frames drawn, then go on. Frames come at
// the machine's pace, which on a busy machine is far below an idle one's,
// so no step has a cap of its own: each waits as long as the run may take.
// The run's time limit scales with the machine (the harness measures it,
// see clientTimeLimit.sh, and passes it as "testlimit=SECONDS" on the
// command line; a minute without). A step still waiting at four fifths of
// the limit gives up before the harness stops the client: it logs which
// step it was ("check gave up waiting for ...") and quits, so that the
// checks fail with the step named.

// Milliseconds to let a screen settle once its condition holds: fades and
// other timed changes run on the simulation's time, like this wait.
$Steps::settleMs = 1000;

// The run's time limit in milliseconds.
function stepsLimitMs()
{
   for (%i = 1; %i < $Game::argc; %i++)
      if (getSubStr($Game::argv[%i], 0, 10) $= "testlimit=")
         return getSubStr($Game::argv[%i], 10, 10) * 1000;
   return 60000;
}

if ($Steps::giveUpAt $= "")
   $Steps::giveUpAt = getRealTime() + stepsLimitMs() * 4 / 5;

function stepsTimeIsUp()
{
   return getRealTime() > $Steps::giveUpAt;
}

function stepsGiveUp(%what)
{
   echo("check gave up waiting for " @ %what);
   quit();
}

// The cap of a mod that waits for others (a peer, a server) without steps
// of its own: quits, naming %what, once the time is up.
function stepsQuitAtLimit(%what)
{
   if (stepsTimeIsUp())
      return stepsGiveUp(%what);
   schedule(1000, 0, "stepsQuitAtLimit", %what);
}

// Each step calls %next with the arguments %a and %b given after it (as
// many as are not empty: a function of the engine takes no more arguments
// than it has).
function stepsCall(%next, %a, %b)
{
   if (%b !$= "")
      return call(%next, %a, %b);
   if (%a !$= "")
      return call(%next, %a);
   return call(%next);
}

// Calls %next once the screen has settled: %ms of simulated time (fades,
// a camera turning and other timed changes run on it), then two frames
// drawn (a control that lays itself out when drawn shows its layout in the
// next frame).
function stepSettle(%ms, %next, %a, %b)
{
   schedule(%ms, 0, "stepsAfterFrames", 2, %next, %a, %b);
}

// Calls %next once the script expression %condition holds and the screen
// has settled for $Steps::settleMs. Polls every 100 ms.
function stepWait(%condition, %next, %a, %b)
{
   stepWaitSettle(%condition, $Steps::settleMs, %next, %a, %b);
}

// The same with a settling time of %ms.
function stepWaitSettle(%condition, %ms, %next, %a, %b)
{
   if (eval("return " @ %condition @ ";"))
      return stepSettle(%ms, %next, %a, %b);
   if (stepsTimeIsUp())
      return stepsGiveUp(%condition @ " (the cursor at " @ Canvas.getCursorPos() @ ")");
   schedule(100, 0, "stepWaitSettle", %condition, %ms, %next, %a, %b);
}

// Calls %next once %count more frames have been drawn. The engine sets
// $Sim::Time after each frame it draws; a poll every few milliseconds of
// simulated time that sees it changed knows of one frame more at least
// (frames closer together than its printed precision count as one, so the
// count errs low and the wait long).
function stepsAfterFrames(%count, %next, %a, %b)
{
   stepsCountFrames(%count, $Sim::Time, %next, %a, %b);
}

function stepsCountFrames(%count, %seen, %next, %a, %b)
{
   if ($Sim::Time !$= %seen)
   {
      %count--;
      %seen = $Sim::Time;
   }
   if (%count <= 0)
      return stepsCall(%next, %a, %b);
   if (stepsTimeIsUp())
      return stepsGiveUp(%count @ " frames more");
   schedule(5, 0, "stepsCountFrames", %count, %seen, %next, %a, %b);
}

// One tick a frame: while on, each frame advances the simulation by one
// tick of 32 ms ($timeAdvance), however long it took, and lasts 50 ms of
// real time at least. The simulation then moves one tick at a time on a
// busy machine too (a frame of real time would hold many ticks), and no
// faster than real time on an idle one: a host drops the moves of a client
// that sends them faster than its own ticks give credit for, and
// connections time out on simulated time. A frame is held to its length
// by the poll below, which runs once a frame, before the frame's ticks.
function stepsTickAFrame(%on)
{
   $timeAdvance = %on ? 32 : 0;
   if (%on && !$Steps::tickAFrame)
      schedule(32, 0, "stepsHoldFrame");
   $Steps::tickAFrame = %on;
   $Steps::frameStart = getRealTime();
}

function stepsHoldFrame()
{
   if (!$Steps::tickAFrame)
      return;
   %now = getRealTime();
   while (%now - $Steps::frameStart < 50)
      %now = getRealTime();
   $Steps::frameStart = %now;
   schedule(32, 0, "stepsHoldFrame");
}

// Counts the moves built while driving and calls %next once %count have
// been (in $moves). Each move built takes $mvRoll back to 0; setting it again
// marks the next. Runs once a frame, before the frame's move is built, from
// the frame that starts it (with stepsTickAFrame on, a move a frame).
function stepsCountMoves(%count, %next)
{
   $moves = 0;
   $mvRoll = 0.01;
   schedule(32, 0, "stepsCountingMoves", %count, %next);
}

function stepsCountingMoves(%count, %next)
{
   if ($mvRoll == 0)
   {
      $moves++;
      $mvRoll = 0.01;
   }
   if ($moves >= %count)
      return call(%next);
   schedule(32, 0, "stepsCountingMoves", %count, %next);
}

// Calls %next once %file exists (a screenshot is written when the frame
// of its request is drawn). Polls every 100 ms.
function waitForFile(%file, %next, %a, %b)
{
   if (isFile(%file))
      return stepsCall(%next, %a, %b);
   if (stepsTimeIsUp())
      return stepsGiveUp(%file);
   schedule(100, 0, "waitForFile", %file, %next, %a, %b);
}

// How many controls of a class lie below %group (at any depth).
function stepsCount(%group, %class)
{
   %found = 0;
   for (%i = 0; isObject(%group) && %i < %group.getCount(); %i++)
   {
      %child = %group.getObject(%i);
      if (%child.getClassName() $= %class)
         %found++;
      %found += stepsCount(%child, %class);
   }
   return %found;
}

// How many shown controls of a class lie below %group (inside shown
// controls only).
function stepsCountShown(%group, %class)
{
   %found = 0;
   for (%i = 0; isObject(%group) && %i < %group.getCount(); %i++)
   {
      %child = %group.getObject(%i);
      if (!%child.isVisible())
         continue;
      if (%child.getClassName() $= %class)
         %found++;
      %found += stepsCountShown(%child, %class);
   }
   return %found;
}

// The canvas holds the screen alone: no fade or dialog over it.
function screenShows(%screen)
{
   return isObject(%screen) && Canvas.getContent() == %screen.getId() && Canvas.getCount() == 1;
}

// The first control of class %class under %group, depth first, or 0: a
// control a test clicks that its screen builds without a name.
function stepsControlOfClass(%group, %class)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %child = %group.getObject(%i);
      if (%child.getClassName() $= %class)
         return %child;
      %inner = stepsControlOfClass(%child, %class);
      if (%inner)
         return %inner;
   }
   return 0;
}
