// The island connections editor's screen ("--islands", main.cs): the
// editor fills the canvas with its 3D view of one island at a time, its
// control panel (300 pixels wide) on the right and the territory tooltip
// following the mouse. It builds all of that itself; this file runs the
// scripts it draws with and registers it as "GUI_Mainmenu", the name under
// which its panel's buttons find it (the title screen is not built while
// the editor runs).
//
// The editor reads "vexa/data/islands/islands.xml" (the islands it can
// open, written by tools/makeIslandShapes.py) and reads and writes the
// zone files "island_connections.xml", "island_complements.xml" and
// "islandautosave.tmp" in the working folder.

// The scripts the editor's scene needs, in order: the sea's materials
// round the island's underside and the emitters its particle systems name
// (tools/makeIslandEditorArt.py). A missing one is reported and skipped:
// the editor runs without the sea or without particles.
$IslandEditor::Scripts = "vexa/client/outdoor/water.cs vexa/data/islands/islandEmitters.cs";
// The files the editor opens by name; a missing one is reported.
$IslandEditor::IslandsFile = "vexa/data/islands/islands.xml";

// Runs the scripts of the list that exist; reports the others. The number
// of scripts run.
function islandEditorRunScripts()
{
   %ran = 0;
   for (%i = 0; %i < getWordCount($IslandEditor::Scripts); %i++)
   {
      %script = getWord($IslandEditor::Scripts, %i);
      if (exec(%script))
         %ran++;
      else
         warn("Island editor: skipped the script " @ %script);
   }
   return %ran;
}

// Makes the editor and shows it; false (with an error) when it could not
// be made, and the caller shows the title screen instead.
function startIslandEditor()
{
   islandEditorRunScripts();
   if (!isFile($IslandEditor::IslandsFile))
      warn("Island editor: no islands file " @ $IslandEditor::IslandsFile @ "; no island can be opened");
   if (!isClass("GuiIslandConnections"))
   {
      error("Island editor: this client has no island connections editor");
      return false;
   }
   if (isObject(GUI_Mainmenu))
      GUI_Mainmenu.delete();
   %editor = new GuiIslandConnections(GUI_Mainmenu)
   {
      profile = "gui_profile_default";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   if (!isObject(%editor))
   {
      error("Island editor: the editor could not be made");
      return false;
   }
   Canvas.setContent(%editor);
   // The cursor starts in the middle of the editor (which fills the screen):
   // the editor locks the mouse, which then moves the cursor from where it
   // is, and a cursor left in the corner would pan the view off the island
   // before the first move.
   %extent = %editor.getExtent();
   Canvas.setCursorPos(mFloor(getWord(%extent, 0) / 2), mFloor(getWord(%extent, 1) / 2));
   return true;
}
