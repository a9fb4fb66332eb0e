// The battle's squads on the script side: the datablocks the match's unit
// types and templates ask for, the host telling each client which squad a
// unit belongs to, and the interface sounds the host has a client play.
//
// The host's squad creation runs, for every unit it makes,
// "<connection>.sendUnitSquad( <unit>, <squad> );" once for each client
// connection. Only ghost indices cross the battle connection: the client
// resolves them to its own copies and keeps the squad in its unit's
// "squad" field and in $ClientSquadOf[<unit ghost>]. A unit not yet ghosted
// to that client is told again until it is (the ghosts arrive later than
// the creation), for at most UnitSquadTries times.

$UnitSquadTries = 50;
$UnitSquadRetryMs = 200;

// --- datablocks -------------------------------------------------------------------------

function createSquadDataBlock()
{
   if (!isObject(SquadDataBlock))
      datablock GameBaseData(SquadDataBlock) { category = "Squads"; };
}

// Letters, digits and underscores only: a name from the game server that
// may go into script text.
function isPlainDataName(%name)
{
   return %name !$= "" && stripChars(%name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") $= "";
}

// Every unit of the data root looks like the battle soldier
// (vexa/data/units/soldier.cs) until units have shapes of their own; a type
// or template gets its datablock, under the name the unit creation looks
// up, as a copy of the soldier's.
function copySoldierDataBlock(%name)
{
   if (isObject(%name))
      return true;
   if (!isPlainDataName(%name))
   {
      error("No unit datablock can be named \"" @ %name @ "\".");
      return false;
   }
   if (!isObject(SoldierUnitDataBlock1) && isFile("vexa/data/units/soldier.cs"))
      exec("vexa/data/units/soldier.cs");
   if (!isObject(SoldierUnitDataBlock1))
   {
      error("There is no soldier datablock to make " @ %name @ " from.");
      return false;
   }
   eval("datablock UnitData(" @ %name @ " : SoldierUnitDataBlock1) { category = \"Units\"; };");
   return isObject(%name);
}

// A unit type's datablock: the method the hero screens define serves the
// battle's types too (a type of no hero model is a copy of the soldier's).
exec("vexa/server/scripts/avatars/base.cs");

// A unit template's: (shape, datablock name, second text, box, scale).
function createUnitDataBlock(%shape, %name, %text, %box, %scale)
{
   copySoldierDataBlock(%name);
}

// --- the squads of the units ------------------------------------------------------------------------

function ThaumarchsConnection::sendUnitSquad(%this, %unit, %squad)
{
   startOverSquadUnit(%this, %unit, %squad);
   sendUnitSquadTry(%this, %unit, %squad, $UnitSquadTries);
}

function sendUnitSquadTry(%connection, %unit, %squad, %triesLeft)
{
   if (!isObject(%connection) || !isObject(%unit) || !isObject(%squad))
      return;
   %unitIndex = %connection.getGhostID(%unit);
   %squadIndex = %connection.getGhostID(%squad);
   if (%unitIndex >= 0 && %squadIndex >= 0)
   {
      commandToClient(%connection, 'UnitSquad', %unitIndex, %squadIndex);
      return;
   }
   if (%triesLeft > 1)
      schedule($UnitSquadRetryMs, 0, "sendUnitSquadTry", %connection, %unit, %squad, %triesLeft - 1);
   else
      warn("Unit " @ %unit @ " never reached connection " @ %connection @ " to learn its squad.");
}

// Two ghost indices of digits; anything else is refused.
function clientCmdUnitSquad(%unitIndex, %squadIndex)
{
   if (%unitIndex $= "" || %squadIndex $= "" ||
       stripChars(%unitIndex @ %squadIndex, "0123456789") !$= "" || !isObject(ServerConnection))
   {
      error("No unit squad for \"" @ %unitIndex @ "\", \"" @ %squadIndex @ "\".");
      return;
   }
   %unit = ServerConnection.resolveGhostID(%unitIndex);
   %squad = ServerConnection.resolveGhostID(%squadIndex);
   if (!isObject(%unit) || !isObject(%squad))
   {
      error("The unit squad " @ %unitIndex @ ", " @ %squadIndex @ " names no ghosts.");
      return;
   }
   %unit.squad = %squad;
   $ClientSquadOf[%unit] = %squad;
}

// --- interface sounds --------------------------------------------------------------------------------

// A sound the host has one client play (the waves after the first):
// "PlayInterfaceSoundMe( <sound>, <connection> );".
function PlayInterfaceSoundMe(%sound, %connection)
{
   if (isObject(%connection))
      commandToClient(%connection, 'PlayInterfaceSound', %sound);
}

// A leader or special unit joins the battle: every client hears its
// sound, "leader_<spawn kind>_<leader kind>".
function PlayInterfaceSoundLeader(%spawnKind, %leaderKind)
{
   if (stripChars(%spawnKind @ %leaderKind, "0123456789") !$= "")
      return;
   %sound = "leader_" @ %spawnKind @ "_" @ %leaderKind;
   if (!isObject(ClientGroup))
      return;
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
      commandToClient(ClientGroup.getObject(%i), 'PlayInterfaceSound', %sound);
}

// The client plays what the sound manager knows by that name; other names
// are refused by playInterfaceSound.
function clientCmdPlayInterfaceSound(%sound)
{
   if (!isPlainDataName(%sound))
      return;
   $Battle::LastInterfaceSound = %sound;
   playInterfaceSound(%sound);
}
