// A player of the HUD run (squadHudClientTest.py; tests/client/common/
// hudRun.cs): player 2's wave is three squads of different unit types; once
// the combat display's squad field is on the screen and the three stand, the
// mod selects them and logs, for the test to read:
//   selected NAME NAME NAME    the unit names of the selection, in its order
//   ids ID ID ID               the selection's squads (their object ids)
//   squads ready               the squad field shows one button per squad
//   field SQUAD                the squad the field has selected, on each change
//   flash N                    squad button N (from 1) shows its under-attack flash
//   event X Y                  a row of the event queue, where it stands
//   rows X,Y X,Y ...            the hero panel's shown consumable rows (their
//                              main buttons' places), on each change
//   potion VALUE               $activePotion, on each change
//   aiming ABILITY CASTER      $activeAbility and $caster, on each change
//   selection N                how many squads the battle view has selected
//   command STATE              the battle view's command state, on each change
// F9 asks the host to send a squad of another player against the second
// squad of the selection; the host logs "attacking TARGET with ATTACKER".

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./hudRun.cs");
exec("./port.cs");

function OnStart()
{
   hudRunStart($hudPlayer == 2 ? "squadHudAwait" : "");
}

function squadHudAwait()
{
   stepWait("isObject(GUI_C_SquadField) && GUI_C_SquadField.isAwake() && " @
            "getWordCount(hudRunOwnSquads()) == 3", "squadHudSelect");
}

function squadHudSelect()
{
   %squads = hudRunOwnSquads();
   PlayGui.clearSelection();
   %names = "";
   for (%i = 0; %i < 3; %i++)
   {
      %squad = getWord(%squads, %i);
      PlayGui.selectSquad(%squad);
      %names = %names SPC %squad.getUnitName();
   }
   PlayGui.refreshSelectionDisplay();
   $SquadHud::squads = %squads;
   echo("selected" @ %names);
   echo("ids " @ %squads);
   stepWait("stepsCount(GUI_C_SquadField, \"GuiSquadButton\") == 3", "squadHudReady");
}

function squadHudReady()
{
   GlobalActionMap.bindCmd(keyboard, "f9", "squadHudAskAttack();", "");
   echo("squads ready");
   squadHudWatch();
}

// Names the second squad to the host by its first unit's ghost index.
function squadHudAskAttack()
{
   %squad = getWord($SquadHud::squads, 1);
   if (!isObject(%squad) || %squad.getCount() == 0)
      return;
   commandToServer('SquadHudAttack', %squad.getObject(0).getGhostID());
   echo("attack asked");
}

// On the host: a squad of another player than %client's is set down beside
// %client's squad behind the ghost index and attacks it.
function serverCmdSquadHudAttack(%client, %ghost)
{
   %target = resolveOwnSquad(%client, %ghost, "SquadHudAttack");
   %attacker = 0;
   for (%i = 0; %target && !%attacker && %i < ClientGroup.getCount(); %i++)
   {
      %other = ClientGroup.getObject(%i);
      if (%other != %client && isObject(%other.squads) && %other.squads.getCount() > 0)
         %attacker = %other.squads.getObject(0);
   }
   if (!%attacker || %target.getCount() == 0)
   {
      echo("no attack for ghost " @ %ghost);
      return;
   }
   %attacker.teleportToPosition(VectorAdd(%target.getObject(0).getPosition(), "4 0 0"));
   %attacker.attack(%target);
   echo("attacking " @ %target @ " with " @ %attacker);
}

function squadHudWatch()
{
   if (!isObject(GUI_C_SquadField))
      return;
   %selected = GUI_C_SquadField.getSelectedSquad();
   if ($SquadHud::told !$= %selected)
   {
      $SquadHud::told = %selected;
      echo("field " @ %selected);
   }
   %button = 0;
   for (%i = 0; %i < GUI_C_SquadField.getCount(); %i++)
   {
      %child = GUI_C_SquadField.getObject(%i);
      if (%child.getClassName() !$= "GuiSquadButton")
         continue;
      %button++;
      %flashing = stepsCount(%child, "GuiFlash") > 0;
      if (%flashing && !$SquadHud::flashing[%button])
         echo("flash " @ %button);
      $SquadHud::flashing[%button] = %flashing;
   }
   for (%i = 0; isObject(GUI_C_EventQueue) && %i < GUI_C_EventQueue.getCount(); %i++)
   {
      %row = GUI_C_EventQueue.getObject(%i);
      if (%row.getClassName() !$= "GuiEventQueueEvent")
         continue;
      %line = "event " @ %row.getGlobalPosition();
      if ($SquadHud::row[%row] !$= %line)
         echo(%line);
      $SquadHud::row[%row] = %line;
   }
   squadHudTell("potion", "potion " @ $activePotion);
   squadHudTell("aiming", "aiming " @ $activeAbility SPC $caster);
   squadHudTell("selection", "selection " @ PlayGui.getSelectedSquads().getCount());
   squadHudTell("command", "command " @ PlayGui.commandState);
   %rows = "";
   for (%i = 0; isObject(GUI_C_THPanel) && %i < GUI_C_THPanel.getCount(); %i++)
   {
      %row = GUI_C_THPanel.getObject(%i);
      if (%row.getClassName() $= "GuiConsumableContainer" && %row.isVisible())
         %rows = %rows SPC strreplace(%row.getGlobalPosition(), " ", ",");
   }
   squadHudTell("rows", "rows" @ %rows);
   schedule(20, 0, "squadHudWatch");
}

function squadHudTell(%key, %line)
{
   if ($SquadHud::told[%key] $= %line)
      return;
   $SquadHud::told[%key] = %line;
   echo(%line);
}
