// The mission-area pane of the editor screen: a map of the terrain's heights
// in greys ("EditorAreaMap", a MissionAreaEditor) with the mission area's
// rectangle in red, which the mouse moves and resizes by its handles, and a
// line under it with the area in world units. The pane sits at the top left
// of the 3D view. A mission without a MissionArea gets a line that says so in
// place of the map, since the map has nothing to show without one.

// The pane's place and the map's place in it; the map is the terrain block's
// 256 squares at one pixel each.
$EditorArea::PanePosition = "4 4";
$EditorArea::MapOffset = "4 22";
$EditorArea::MapSize = 256;

new GuiControlProfile(EditorAreaMapProfile)
{
   opaque = false;
   border = false;
};

package EditorMissionAreaPane
{
   function createEditorGui()
   {
      Parent::createEditorGui();
      EditorGui.add(createEditorAreaPane());
   }
};
activatePackage(EditorMissionAreaPane);

function createEditorAreaPane()
{
   %size = $EditorArea::MapSize;
   %pane = new GuiControl(EditorAreaPane)
   {
      profile = EditorPanelProfile;
      position = $EditorArea::PanePosition;
      extent = %size + 8 SPC %size + 46;
   };
   editorAddLabel(%pane, 2, LanguageParser::getPhrase("editor_area_title"));
   if (!editorMissionHasArea(MissionGroup))
   {
      editorAddLabel(%pane, 24, LanguageParser::getPhrase("editor_area_none"));
      return %pane;
   }
   %pane.add(new MissionAreaEditor(EditorAreaMap)
   {
      profile = EditorAreaMapProfile;
      position = $EditorArea::MapOffset;
      extent = %size SPC %size;
   });
   %pane.add(new GuiTextCtrl(EditorAreaText)
   {
      profile = EditorInfoProfile;
      position = 6 SPC getWord($EditorArea::MapOffset, 1) + %size + 2;
      extent = %size SPC 18;
      text = "";
   });
   return %pane;
}

// Whether a MissionArea lies in the group or a group inside it.
function editorMissionHasArea(%group)
{
   if (!isObject(%group))
      return false;
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      if (%object.getClassName() $= "MissionArea")
         return true;
      if (%object.isMemberOfClass("SimSet") && editorMissionHasArea(%object))
         return true;
   }
   return false;
}

// Every change of the area, snapped: "x y width height".
function EditorAreaMap::onUpdate(%this, %area)
{
   if (isObject(EditorAreaText))
      EditorAreaText.setText(LanguageParser::getPhrase("editor_area_rect", getWord(%area, 0),
                                                       getWord(%area, 1), getWord(%area, 2),
                                                       getWord(%area, 3)));
   echo("Mission area " @ %area @ ".");
}

function EditorAreaMap::onWorldOffset(%this, %offset)
{
   echo("The mission moved by " @ %offset @ ".");
}
