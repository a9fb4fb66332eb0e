// The splash of an action point that the game server activates, on every
// client of the battle: the host's match calls
// "<connection>.sendActionPointSplash(<id>);" for the battle connection of
// each client (its own included), and each client shows the splash through
// its own match, which holds the record the game server sent it (a dialog's
// box, another kind's "clientCmdPrintSplash"). Only the id crosses the
// battle connection; the texts come from the client's own record and
// nothing received is run as script.

function ThaumarchsConnection::sendActionPointSplash(%this, %id)
{
   commandToClient(%this, 'ActionPointSplash', %id);
}

// An id of digits only; anything else names no action point.
function clientCmdActionPointSplash(%id)
{
   if (%id $= "" || stripChars(%id, "0123456789") !$= "")
   {
      error("No action point splash for \"" @ %id @ "\".");
      return;
   }
   %match = ServerCoupling::getMatch();
   if (isObject(%match))
      %match.printActionSplash(%id);
}
