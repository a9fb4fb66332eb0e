// Steps of the client tests that play through the front end and the lobby
// (copied beside each such mod's own scripts): wait for a condition, then
// go on; and whether a screen shows on its own.

// Milliseconds to let a screen settle once its condition holds.
$Steps::settleMs = 1000;

// Calls %next once the script expression %condition holds (tested every
// 100 ms, %tries times at most); gives up with a "check " line and quits.
function stepWait(%condition, %next, %tries)
{
   if (eval("return " @ %condition @ ";"))
      return schedule($Steps::settleMs, 0, %next);
   if (%tries <= 0)
   {
      echo("check gave up waiting for " @ %condition @ " (the cursor at " @
           Canvas.getCursorPos() @ ")");
      quit();
      return;
   }
   schedule(100, 0, "stepWait", %condition, %next, %tries - 1);
}

// The canvas holds the screen alone: no fade or dialog over it.
function screenShows(%screen)
{
   return isObject(%screen) && Canvas.getContent() == %screen.getId() && Canvas.getCount() == 1;
}
