// The combat display ("GUI_Combat", a GuiFrameCombat) on the battle view:
// made as the battle view takes the canvas, it builds every panel of the
// heads-up display itself (the main panel "GUI_C_MainPanel", the squad
// field, the event queue, the hero panel "GUI_C_THPanel" when the match
// shows one, ...) and lays them out for the screen. It goes with the
// battle's leftovers (preMatchCleanup). The hero panel makes its own
// buttons, rows and lock, and takes the game server's panel updates
// through the match.
//
// While a consumable waits for a target ($activePotion 1, set by the
// panel), a left click on a unit in the battle view uses it on the unit's
// squad (useActiveConsumable; the panel sends the request and leaves the
// targeting mode).

function showCombatDisplay()
{
   if (isObject(GUI_Combat) || !isObject(PlayGui))
      return;
   if (!isObject(gui_profile_locked_animation))
      exec("vexa/client/gui/combatProfiles.cs");
   %frame = new GuiFrameCombat(GUI_Combat)
   {
      profile = "gui_profile_hud_layer";
      position = "0 0";
      extent = PlayGui.getExtent();
   };
   if (!isObject(%frame))
      return;
   PlayGui.add(%frame);
   if (isObject(GUI_C_MainPanel))
      GUI_C_MainPanel.createMinimap(battleMinimapPicture(battleMinimapFile()));
   styleHeroPanel();
   PlayGui.refreshSelectionDisplay();
}

// The minimap file the match data named. The battle view keeps it when it
// existed at the match's set-up; one made after the set-up (a client's
// first battle) has not heard it, and the match tells it.
function battleMinimapFile()
{
   if (PlayGui.minimapFile !$= "")
      return PlayGui.minimapFile;
   %match = ServerCoupling::getMatch();
   return isObject(%match) ? %match.getMinimapFile() : "";
}

// The minimap's picture of the map the server named: a plain file name in
// the missions' folder; none for anything else (the map's dots still show).
function battleMinimapPicture(%file)
{
   if (%file $= "" || strstr(%file, "/") >= 0 || strstr(%file, "\\") >= 0 ||
       strstr(%file, "..") >= 0 || strstr(%file, ":") >= 0)
      return "";
   return "vexa/data/missions/" @ %file;
}

// The hero panel's column picture and the tribute's frame lie over the
// summon button and the lock (the panel draws them after those): they let
// the mouse through to what lies under them.
function styleHeroPanel()
{
   if (!isObject(GUI_C_THPanel))
      return;
   for (%i = 0; %i < GUI_C_THPanel.getCount(); %i++)
      if (GUI_C_THPanel.getObject(%i).getClassName() $= "GuiBitmapCtrl")
         GUI_C_THPanel.getObject(%i).setProfile(gui_profile_thpanel_picture);
}

function removeCombatDisplay()
{
   if (isObject(GUI_Combat))
      GUI_Combat.delete();
}

// A consumable waiting for its target is used on the unit clicked (the
// battle view's left press, playGui.cs); true when it was.
function useActiveConsumableOn(%object)
{
   if ($activePotion != 1 || %object == -1 || !isObject(%object) || !isObject(GUI_C_THPanel))
      return false;
   if (!%object.isMemberOfClass("Unit"))
      return false;
   GUI_C_THPanel.useActiveConsumable(%object);
   return true;
}
