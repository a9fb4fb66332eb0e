// The hero panel ("GUI_C_THPanel", a GuiThaumarchPanel) on the battle view,
// at its top left, while the combat display has no frame of its own to
// hold it: made as the battle view takes the canvas when the match shows a
// hero panel (Match::hasThaumarchPanel), and gone with the battle's
// leftovers (preMatchCleanup). The panel makes its own buttons, rows and
// lock, and takes the game server's panel updates through the match.
//
// While a consumable waits for a target ($activePotion 1, set by the
// panel), a left click on a unit in the battle view uses it on the unit's
// squad (useActiveConsumable; the panel sends the request and leaves the
// targeting mode).

function showHeroPanel()
{
   %match = ServerCoupling::getMatch();
   if (isObject(GUI_C_THPanel) || !isObject(PlayGui) || !isObject(%match) ||
       !%match.hasThaumarchPanel())
      return;
   if (!isObject(gui_profile_locked_animation))
      exec("vexa/client/gui/combatProfiles.cs");
   %panel = new GuiThaumarchPanel(GUI_C_THPanel)
   {
      profile = gui_profile_default;
      position = "0 0";
      extent = "500 415";
   };
   PlayGui.add(%panel);
   // The column's picture and the tribute's frame lie over the summon
   // button and the lock (the panel draws them after those): they let the
   // mouse through to what lies under them.
   for (%i = 0; %i < %panel.getCount(); %i++)
      if (%panel.getObject(%i).getClassName() $= "GuiBitmapCtrl")
         %panel.getObject(%i).setProfile(gui_profile_thpanel_picture);
}

function removeHeroPanel()
{
   if (isObject(GUI_C_THPanel))
      GUI_C_THPanel.delete();
}

function PlayGui::onMouseDown(%this, %object, %x, %y, %z, %shift)
{
   if ($activePotion != 1 || %object == -1 || !isObject(%object) || !isObject(GUI_C_THPanel))
      return;
   if (%object.isMemberOfClass("Unit"))
      GUI_C_THPanel.useActiveConsumable(%object);
}
