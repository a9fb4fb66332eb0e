// The host's record of each player's selected squads, kept in step by the
// player's battle view: AddToSelection, RemoveFromSelection and
// ClearSelection name a squad by the ghost index of its first unit on the
// player's connection. A player may only select squads of units that its
// own connection controls; anything else is refused. The player's orders
// go to the squads of its selection: CaptureLocation names a strategic
// location by its ghost index, MoveSelection a ground point, AttackTarget an
// enemy unit by its ghost index; IssueHoldPosition has them hold (true) or
// leave their position.

// The connection's selection set, made on first use.
function getClientSelection(%client)
{
   if (!isObject(%client.selection))
   {
      %client.selection = new SimSet();
      if (isObject(MissionCleanup))
         MissionCleanup.add(%client.selection);
   }
   return %client.selection;
}

// The squad of the unit behind a ghost index, when that unit is the
// client's own; 0 otherwise.
function resolveOwnSquad(%client, %ghost, %command)
{
   if (!isObject(%client))
      return 0;
   %unit = %client.resolveObjectFromGhostIndex(%ghost);
   if (!isObject(%unit) || !%unit.isMemberOfClass("Unit"))
      return 0;
   if (%unit.getControllingConnection() != %client.getId())
   {
      error(%command @ ": " @ %client @ " does not control unit " @ %unit @ ".");
      return 0;
   }
   %squad = %unit.getSquad();
   return isObject(%squad) ? %squad : 0;
}

function serverCmdAddToSelection(%client, %ghost)
{
   %squad = resolveOwnSquad(%client, %ghost, "AddToSelection");
   if (%squad)
      getClientSelection(%client).add(%squad);
}

function serverCmdRemoveFromSelection(%client, %ghost)
{
   %squad = resolveOwnSquad(%client, %ghost, "RemoveFromSelection");
   if (%squad && isObject(%client.selection))
      %client.selection.remove(%squad);
}

function serverCmdClearSelection(%client)
{
   if (isObject(%client) && isObject(%client.selection))
      %client.selection.clear();
}

// The client's selected squads go to take the strategic location behind a
// ghost index of digits; anything else is refused.
function serverCmdCaptureLocation(%client, %ghost)
{
   %location = 0;
   if (isObject(%client) && %ghost !$= "" && stripChars(%ghost, "0123456789") $= "")
      %location = %client.resolveObjectFromGhostIndex(%ghost);
   if (!isObject(%location) || !%location.isMemberOfClass("StrategicLocation"))
   {
      error("CaptureLocation: \"" @ %ghost @ "\" names no location of " @ %client @ ".");
      return;
   }
   %selection = getClientSelection(%client);
   for (%i = 0; %i < %selection.getCount(); %i++)
      %selection.getObject(%i).setSLTarget(%location);
}

// The client's selected squads walk to a point of three numbers (digits,
// at most one decimal point, a leading minus sign); anything else is
// refused.
function serverCmdMoveSelection(%client, %x, %y, %z)
{
   if (!isObject(%client) || !isPlainNumber(%x) || !isPlainNumber(%y) || !isPlainNumber(%z))
   {
      error("MoveSelection: \"" @ %x SPC %y SPC %z @ "\" is no point.");
      return;
   }
   %selection = getClientSelection(%client);
   for (%i = 0; %i < %selection.getCount(); %i++)
      %selection.getObject(%i).setMoveDestination(%x SPC %y SPC %z);
}

// The client's selected squads attack the squad of the unit behind a ghost
// index of digits, when another connection controls it.
function serverCmdAttackTarget(%client, %ghost)
{
   %unit = 0;
   if (isObject(%client) && %ghost !$= "" && stripChars(%ghost, "0123456789") $= "")
      %unit = %client.resolveObjectFromGhostIndex(%ghost);
   %squad = isObject(%unit) && %unit.isMemberOfClass("Unit") ? %unit.getSquad() : 0;
   if (!isObject(%squad) || %unit.getControllingConnection() == %client.getId())
   {
      error("AttackTarget: \"" @ %ghost @ "\" names no enemy unit of " @ %client @ ".");
      return;
   }
   %selection = getClientSelection(%client);
   for (%i = 0; %i < %selection.getCount(); %i++)
      %selection.getObject(%i).attack(%squad);
}

function serverCmdIssueHoldPosition(%client, %hold)
{
   if (!isObject(%client))
      return;
   %selection = getClientSelection(%client);
   for (%i = 0; %i < %selection.getCount(); %i++)
   {
      if (%hold)
         %selection.getObject(%i).enableHoldPosition();
      else
         %selection.getObject(%i).disableHoldPosition();
   }
   echo("IssueHoldPosition: " @ %selection.getCount() @ " squads " @ (%hold ? "hold" : "move"));
}

function isPlainNumber(%text)
{
   if (getSubStr(%text, 0, 1) $= "-")
      %text = getSubStr(%text, 1, strlen(%text));
   %rest = stripChars(%text, "0123456789");
   return %text !$= "" && %text !$= "." && (%rest $= "" || %rest $= ".");
}
