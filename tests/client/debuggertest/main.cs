// A mod for debuggerClientTest.py: the debugger's stop lines are fixed
// (10 has no code, 12 has), so keep this head as it is.
// ports.cs (written by the test) holds $check::telnetPort, $check::debugPort.
function debugOuter(%x)
{
   %x = %x + 2;
   return debugInner(%x * 10);
}

function debugInner(%x)
{
   %y = %x + 1;
   echo("check inner " @ %y);
   return %y;
}

// Opens the telnet console and the debugger; the test then drives the
// client through them and ends it with quit().
function OnStart()
{
   exec("./ports.cs");
   telnetSetParameters($check::telnetPort, "console words", "listen words");
   dbgSetParameters($check::debugPort, "debug words");
   echo("check listening");
}
