// The client side of the two-process game connection test: connects to
// the host of port.cs, counts the datablocks, drives its camera forward at
// double speed (trigger 0 held) for 50 moves of 2.56 units, then compares
// where its control object stands with where the host's camera stands.
//
// The drive counts moves, not time. While it drives, each frame advances
// the simulation by one tick (stepsTickAFrame), which builds one move, and
// drive() runs once a frame before the move is built: it counts the moves
// built and lets go of the keys after the fiftieth. A move takes the roll
// asked for since the one before and zeroes it (the camera does not roll):
// a roll gone since the last frame is a move more. (A frame of real time
// may hold many ticks on a busy machine, and their moves are built after a
// scheduled stop has already let go; a move waiting for the host may be
// built and not yet taken by the camera.)

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./port.cs");
   $received = 0;
   setNetPort(0);
   %connection = new GameConnection(ServerConnection);
   %connection.setConnectArgs("player");
   %connection.connect("127.0.0.1:" @ $testPort);
   stepsQuitAtLimit("the drive and the host's answer");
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
   $start = %this.getControlObject().getPosition();
   $mvForwardAction = 1;
   $mvTriggerCount0 = 1;
   stepsTickAFrame(true);
   stepsCountMoves(50, "stopMoving");
}

function stopMoving()
{
   $mvForwardAction = 0;
   $mvTriggerCount0 = 0;
   $mvRoll = 0;
   stepsTickAFrame(false);
   echo("client drove " @ $moves @ " moves");
   commandToServer('Report');
}

function clientCmdFinish(%hostPosition)
{
   %position = ServerConnection.getControlObject().getPosition();
   echo("client control at " @ %position);
   echo("check client moved 2.56 a move " @
        (mAbs(VectorDist(%position, $start) - $moves * 2.56) <= 0.01));
   echo("check client near host " @ (VectorDist(%position, %hostPosition) <= 2.56));
   ServerConnection.listClassIDs();
   quit();
}
