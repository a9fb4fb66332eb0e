// The battle view's script side ("PlayGui", made by createBattleView): the
// cursor it asks for every frame and the selection's notices.
//
// PlayGui.setCurrentCursor(unit, building, location) names what lies under
// the mouse (each -1 for none): over an enemy unit while the player has
// squads selected the cursor is the attack cross-hair, over a location the
// player may take the capture pennant, elsewhere the arrow. The cursor is
// only set when it changes. The hovered ids stay in PlayGui.hoverUnit,
// hoverBuilding and hoverLocation for the combat display.

// The overlay's and the rings' preferences, where the player's own file
// sets none: bars 1.6 units long over units and 6 over buildings, 0.4 above
// their tops; a building's ring as wide as the building.
if ($pref::Interface::HealthbarOffset $= "")
   $pref::Interface::HealthbarOffset = 0.4;
if ($pref::Interface::UnitHealthbarLength $= "")
   $pref::Interface::UnitHealthbarLength = 1.6;
if ($pref::Interface::BuildingHealthbarLength $= "")
   $pref::Interface::BuildingHealthbarLength = 6;
if ($pref::Interface::AlwaysShowHealthbars $= "")
   $pref::Interface::AlwaysShowHealthbars = 0;
if ($pref::Selection::MarkerSizeMultiply $= "")
   $pref::Selection::MarkerSizeMultiply = 0.5;
if ($pref::Selection::MarkerSizeAdd $= "")
   $pref::Selection::MarkerSizeAdd = 0;
// The most squads the player may have selected at once.
if ($MaxSquadsSelectable $= "")
   $MaxSquadsSelectable = 12;

// No ability and no consumable waits for a target.
$activeAbility = -1;
$activePotion = -1;

new GuiCursor(BattleAttackCursor)
{
   bitmapName = "vexa/client/gui/images/attackCursor";
   hotSpot = "16 16";
};

new GuiCursor(BattleCaptureCursor)
{
   bitmapName = "vexa/client/gui/images/captureCursor";
   hotSpot = "4 28";
};

function PlayGui::setCurrentCursor(%this, %unit, %building, %location)
{
   %this.hoverUnit = %unit;
   %this.hoverBuilding = %building;
   %this.hoverLocation = %location;
   %cursor = DefaultCursor;
   %team = %this.getLocalTeam();
   if (%unit != -1 && isObject(%unit) && %unit.getTeam() != %team &&
       %this.getSelectedSquads().getCount() > 0)
      %cursor = BattleAttackCursor;
   else if (%location != -1 && isObject(%location) && %location.getTeam() != %team)
      %cursor = BattleCaptureCursor;
   if (%this.cursor !$= %cursor)
   {
      %this.cursor = %cursor;
      Canvas.setCursor(%cursor);
   }
}

// A right click over the battle orders the selected squads through the
// host, which holds this player's selection (selection.cs): over a
// strategic location they go to take it, elsewhere they walk to the ground
// point under the cursor. Only the location's ghost index or the point
// crosses the battle connection.
function PlayGui::onRightMouseDown(%this, %object, %x, %y, %z, %modifier)
{
   if (%this.getSelectedSquads().getCount() == 0)
      return;
   if (%object != -1 && isObject(%object) && %object.isMemberOfClass("StrategicLocation"))
      commandToServer('CaptureLocation', %object.getGhostID());
   else
      commandToServer('MoveSelection', %x, %y, %z);
}

// The match names the map's minimap picture when it sets up; the combat
// display shows it once made.
function PlayGui::setMinimapFile(%this, %file)
{
   %this.minimapFile = %file;
}

// The view's command state: "ActivePotion" while a consumable of the hero
// panel waits for a target; "Move", "Attack" or "RallyPoint" while an order
// of the action field waits for its point; "None" otherwise.
function PlayGui::setCommandState(%this, %state)
{
   %this.commandState = %state;
}

// --- the action field's orders -------------------------------------------------
// Move and attack move wait for a left click over the battle: the selected
// squads walk there, or, in attack move, attack the enemy unit clicked.
// Each button pressed again takes its order back.
function toggleOrderMode(%mode)
{
   if (PlayGui.commandState $= %mode || PlayGui.getSelectedSquads().getCount() == 0)
      PlayGui.setCommandState("None");
   else
      PlayGui.setCommandState(%mode);
}

function toggleMoveMode()
{
   toggleOrderMode("Move");
}

function toggleAttackMode()
{
   toggleOrderMode("Attack");
}

// The rally point of the selected building waits for a left click.
function toggleSetRallyPoint()
{
   if (PlayGui.commandState $= "RallyPoint" || !PlayGui.isBuildingSelected())
      PlayGui.setCommandState("None");
   else
      PlayGui.setCommandState("RallyPoint");
}

function SelectAllFriendlySquads()
{
   PlayGui.selectAllFriendlySquads();
}

// The cycle button: the next of the player's squads alone.
function PlayGui::toggleSquad(%this)
{
   %this.toggleNextSquad();
}

// A left press over the battle: a consumable waiting for its target is used
// on the unit; an order waiting for its point is given there.
function PlayGui::onMouseDown(%this, %object, %x, %y, %z, %shift)
{
   if (useActiveConsumableOn(%object))
      return;
   %state = %this.commandState;
   if (%state $= "RallyPoint")
      %this.selectRallyPoint(%x SPC %y SPC %z);
   else if (%state $= "Attack" && %object != -1 && isObject(%object) && %object.isMemberOfClass("Unit"))
      commandToServer('AttackTarget', %object.getGhostID());
   else if (%state $= "Move" || %state $= "Attack")
      commandToServer('MoveSelection', %x, %y, %z);
   else
      return;
   %this.setCommandState("None");
}

// The selection changed: a selected building switches the main panel to
// its building look and shows the building in the building field; else the
// squad field shows the selected squads, once the display is on the screen.
function PlayGui::refreshSelectionDisplay(%this)
{
   %buildings = %this.getSelectedBuilding();
   if (isObject(%buildings) && %buildings.getCount() > 0 && isObject(GUI_C_BuildingField))
   {
      if (isObject(GUI_C_MainPanel))
         GUI_C_MainPanel.setGuiMode(1);
      GUI_C_BuildingField.refreshSelectionDisplayWithBuilding(%buildings.getObject(0));
      return;
   }
   if (isObject(GUI_C_SquadField))
      GUI_C_SquadField.refreshSelectionDisplayWithSquads(%this.getSelectedSquads());
}

// The squad buttons' under-attack flash: four pieces of one strip.
if (!isObject(gui_profile_squad_button_flash_animation))
   new GuiControlProfile(gui_profile_squad_button_flash_animation)
   {
      modal = false;
      bitmap = "vexa/client/gui/combat/images/squad_button_flash";
   };

// An ability button was clicked (or its shortcut key pressed), with the
// ability's id and the squad's object: the ability waits for its target,
// cast by the squad. $activeAbility is the squad's ability object (the
// buttons know theirs by it), $ability its id (what useAbility sends).
function AbilityItem::onClickAbility(%abilityId, %squad)
{
   %ability = abilityOfSquad(%squad, %abilityId);
   if (!%ability)
      return;
   $activeAbility = %ability;
   $caster = %squad;
   $ability = %abilityId;
}

// The squad's ability object of that id, or 0.
function abilityOfSquad(%squad, %abilityId)
{
   if (!isObject(%squad) || !%squad.isMemberOfClass("Squad"))
      return 0;
   for (%i = 0; %i < %squad.getNumAbilities(); %i++)
   {
      %ability = %squad.getAbility(%i);
      if (isObject(%ability) && %ability.getAbilityId() == %abilityId)
         return %ability;
   }
   return 0;
}

// A squad button aims the pending ability: the caster's use of ability id
// %ability on the target object at the point goes to the host.
function useAbility(%caster, %target, %point, %ability)
{
   SquadUseAbilityEvent::useAbility(%ability, %caster, %target, %point);
}

// A squad raised again on the host: its box on the combat display follows
// once the display is on the screen.
function PlayGui::findAndUpdateSquadBox(%this, %match)
{
}

// The selected squads' abilities answer their shortcut keys while they
// are selected: a key (an ability's shortcut character) aims that ability
// of the first selected squad that has it, as a click on its button does.
function PlayGui::resetAllAbilityShortcuts(%this, %count)
{
   if (isObject(AbilityShortcutMap))
   {
      AbilityShortcutMap.pop();
      AbilityShortcutMap.delete();
   }
}

function PlayGui::setupAllAbilityShortcuts(%this, %count)
{
   %this.resetAllAbilityShortcuts(%count);
   %map = new ActionMap(AbilityShortcutMap);
   %squads = %this.getSelectedSquads();
   for (%i = 0; %i < %squads.getCount(); %i++)
   {
      %squad = %squads.getObject(%i);
      for (%j = 0; %j < %squad.getNumAbilities(); %j++)
      {
         %ability = %squad.getAbility(%j);
         %key = isObject(%ability) ? strlwr(%ability.getShortcut()) : "";
         if (%key !$= "" && %map.getCommand(keyboard, %key) $= "")
            %map.bindCmd(keyboard, %key, "AbilityItem::onClickAbility(" @ %ability.getAbilityId() @
                         ", " @ %squad @ ");", "");
      }
   }
   %map.push();
}

function resetAllAbilityShortcuts(%count)
{
}
