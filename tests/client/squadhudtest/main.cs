// A player of the HUD run (squadHudClientTest.py; tests/client/common/
// hudRun.cs): player 2's wave is three squads of different unit types; once
// the combat display's squad field is on the screen and the three stand, the
// mod selects them and logs, for the test to read:
//   selected NAME NAME NAME    the unit names of the selection, in its order
//   ids ID ID ID               the selection's squads (their object ids)
//   squads ready               the squad field shows one button per squad
//   field SQUAD                the squad the field has selected, on each change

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
   echo("selected" @ %names);
   echo("ids " @ %squads);
   stepWait("stepsCount(GUI_C_SquadField, \"GuiSquadButton\") == 3", "squadHudReady");
}

function squadHudReady()
{
   echo("squads ready");
   squadHudWatch();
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
   schedule(20, 0, "squadHudWatch");
}
