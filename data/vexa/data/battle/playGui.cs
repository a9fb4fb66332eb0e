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

// The view's command state: "ActivePotion" while a consumable of the hero
// panel waits for a target, "None" otherwise.
function PlayGui::setCommandState(%this, %state)
{
   %this.commandState = %state;
}

// The selection changed, or its squads' abilities are about to: the
// combat display's squad buttons and ability shortcuts follow these notices
// once it is on the screen; until then nothing shows them.
function PlayGui::refreshSelectionDisplay(%this)
{
}

// A squad raised again on the host: its box on the combat display follows
// once the display is on the screen.
function PlayGui::findAndUpdateSquadBox(%this, %match)
{
}

function PlayGui::resetAllAbilityShortcuts(%this, %count)
{
}

function PlayGui::setupAllAbilityShortcuts(%this, %count)
{
}

function resetAllAbilityShortcuts(%count)
{
}
