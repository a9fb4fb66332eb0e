// The host's record of each player's selected squads, kept in step by the
// player's battle view: AddToSelection, RemoveFromSelection and
// ClearSelection name a squad by the ghost index of its first unit on the
// player's connection. A player may only select squads of units that its
// own connection controls; anything else is refused.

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
