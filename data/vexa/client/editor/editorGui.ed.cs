// The mission editor's screen, "EditorGui": an EditManager filling the
// canvas (while it is awake every object knows the editor is open), the
// terrain editor's 3D view "ETerrainEditor" on its left and a panel on its
// right with the object creator "EditorCreatorTree", the terrain actions,
// the brush's shape and size, the brush and selection line and the status
// line. A build without the TerrainEditor class shows the plain editor view
// "EditorView" instead and leaves the terrain buttons without effect.

new GuiControlProfile(EditorPanelProfile)
{
   opaque = true;
   fillColor = "58 60 66 255";
   border = false;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "235 235 235 255";
};

// The brush and selection line, in smaller type.
new GuiControlProfile(EditorInfoProfile : EditorPanelProfile)
{
   fontSize = 12;
};

new GuiControlProfile(EditorTreeProfile)
{
   opaque = true;
   fillColor = "236 233 216 255";
   fontType = "Arial";
   // Rows are 11 pixels apart.
   fontSize = 11;
   fontColor = "0 0 0 255";
   fontColorHL = "0 110 40 255";
};

new GuiControlProfile(EditorButtonProfile)
{
   opaque = true;
   border = true;
   fillColor = "196 196 204 255";
   fillColorHL = "220 220 228 255";
   borderColor = "30 30 30 255";
   borderColorHL = "0 0 0 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "0 0 0 255";
   fontColorHL = "0 0 0 255";
   justify = "center";
};

// The panel's width and its buttons' layout.
$Editor::PanelWidth = 220;
$Editor::ButtonHeight = 20;
$Editor::RowStep = 24;

// The terrain actions the panel offers (the terrain editor's names), two to
// a row, each with its caption's phrase.
$Editor::Actions = "select raiseHeight lowerHeight smoothHeight flattenHeight setHeight " @
                   "paintMaterial setEmpty clearEmpty";

function createEditorGui()
{
   %width = getWord(Canvas.getExtent(), 0);
   %height = getWord(Canvas.getExtent(), 1);
   %viewWidth = %width - $Editor::PanelWidth;
   new EditManager(EditorGui)
   {
      profile = EditorPlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = %width SPC %height;
   };
   EditorGui.add(createEditorTerrainView(%viewWidth, %height));
   %panel = new GuiControl(EditorPanel)
   {
      profile = EditorPanelProfile;
      horizSizing = "left";
      vertSizing = "height";
      position = %viewWidth SPC 0;
      extent = $Editor::PanelWidth SPC %height;
   };
   EditorGui.add(%panel);
   %y = editorAddCreator(%panel, 4);
   %y = editorAddActions(%panel, %y + 8);
   %y = editorAddBrushes(%panel, %y + 8);
   editorAddStatus(%panel, %height);
}

// The terrain editor, or the plain editor view when this build lacks it.
function createEditorTerrainView(%width, %height)
{
   if (isClass("TerrainEditor"))
   {
      %view = new TerrainEditor(ETerrainEditor)
      {
         profile = EditorPlayGuiProfile;
         horizSizing = "width";
         vertSizing = "height";
         position = "0 0";
         extent = %width SPC %height;
      };
      if (isObject(%view))
      {
         %view.setBrushType("box");
         %view.setBrushSize(5, 5);
         %view.setAction("raiseHeight");
         return %view;
      }
      error("The terrain editor could not be made.");
   }
   else
      echo("The terrain editor is missing: this build has no class TerrainEditor.");
   return new EditTSCtrl(EditorView)
   {
      profile = EditorPlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = %width SPC %height;
   };
}

function editorAttachTerrain()
{
   if (editorHasTerrainEditor())
      ETerrainEditor.attachTerrain();
}

// --- the panel's parts -------------------------------------------------------------

function editorAddLabel(%panel, %y, %text)
{
   %panel.add(new GuiTextCtrl()
   {
      profile = EditorPanelProfile;
      position = 6 SPC %y;
      extent = $Editor::PanelWidth - 12 SPC 18;
      text = %text;
   });
   return %y + 20;
}

function editorAddButton(%panel, %x, %y, %width, %text, %command)
{
   %panel.add(new GuiButtonCtrl()
   {
      profile = EditorButtonProfile;
      position = %x SPC %y;
      extent = %width SPC $Editor::ButtonHeight;
      text = %text;
      command = %command;
   });
}

// The object creator under its title; the y below it.
function editorAddCreator(%panel, %y)
{
   %y = editorAddLabel(%panel, %y, LanguageParser::getPhrase("editor_creator_title"));
   %back = new GuiControl()
   {
      profile = EditorTreeProfile;
      position = 4 SPC %y;
      extent = $Editor::PanelWidth - 8 SPC 200;
   };
   %panel.add(%back);
   %tree = new CreatorTree(EditorCreatorTree)
   {
      profile = EditorTreeProfile;
      position = "0 0";
      extent = $Editor::PanelWidth - 8 SPC 11;
   };
   %back.add(%tree);
   fillEditorCreator(%tree);
   return %y + 200;
}

function fillEditorCreator(%tree)
{
   %tree.clear();
   %environment = %tree.addGroup(0, LanguageParser::getPhrase("editor_creator_environment"));
   %tree.addItem(%environment, LanguageParser::getPhrase("editor_creator_sun"),
                 "new Sun() { azimuth = 210; elevation = 50; }");
   %tree.addItem(%environment, LanguageParser::getPhrase("editor_creator_trees"),
                 "new fxTreeReplicator() { ShapeFile = \"vexa/data/shapes/battle/tree.dts\"; " @
                 "ShapeCount = 10; OuterRadiusX = 20; OuterRadiusY = 20; }");
   %tree.addItem(%environment, LanguageParser::getPhrase("editor_creator_sound"),
                 "new AudioEmitter()");
   %mission = %tree.addGroup(0, LanguageParser::getPhrase("editor_creator_mission"));
   %tree.addItem(%mission, LanguageParser::getPhrase("editor_creator_group"), "new SimGroup()");
}

// A click on an item makes its object into the mission.
function EditorCreatorTree::onAction(%this)
{
   %id = %this.getSelected();
   if (%id <= 0 || %this.isGroup(%id) || !isObject(MissionGroup))
      return;
   $Editor::Created = 0;
   eval("$Editor::Created = " @ %this.getValue(%id) @ ";");
   if (!isObject($Editor::Created))
      return;
   MissionGroup.add($Editor::Created);
   echo("Created " @ $Editor::Created.getClassName() @ " " @ $Editor::Created @ " in the mission.");
}

// The action buttons under their title, undo and redo after them; the y
// below them.
function editorAddActions(%panel, %y)
{
   %y = editorAddLabel(%panel, %y, LanguageParser::getPhrase("editor_actions_title"));
   %half = ($Editor::PanelWidth - 12) / 2;
   %count = getWordCount($Editor::Actions);
   for (%i = 0; %i < %count; %i++)
   {
      %action = getWord($Editor::Actions, %i);
      %x = 4 + (%i % 2) * (%half + 4);
      %row = %y + mFloor(%i / 2) * $Editor::RowStep;
      editorAddButton(%panel, %x, %row, %half, editorActionCaption(%action),
                      "editorSetAction(\"" @ %action @ "\");");
   }
   %y += mCeil(%count / 2) * $Editor::RowStep;
   editorAddButton(%panel, 4, %y, %half, LanguageParser::getPhrase("editor_action_undo"),
                   "editorUndo();");
   editorAddButton(%panel, 8 + %half, %y, %half, LanguageParser::getPhrase("editor_action_redo"),
                   "editorRedo();");
   return %y + $Editor::RowStep;
}

function editorActionCaption(%action)
{
   switch$ (%action)
   {
   case "select":        return LanguageParser::getPhrase("editor_action_select");
   case "raiseHeight":   return LanguageParser::getPhrase("editor_action_raiseheight");
   case "lowerHeight":   return LanguageParser::getPhrase("editor_action_lowerheight");
   case "smoothHeight":  return LanguageParser::getPhrase("editor_action_smoothheight");
   case "flattenHeight": return LanguageParser::getPhrase("editor_action_flattenheight");
   case "setHeight":     return LanguageParser::getPhrase("editor_action_setheight");
   case "paintMaterial": return LanguageParser::getPhrase("editor_action_paintmaterial");
   case "setEmpty":      return LanguageParser::getPhrase("editor_action_setempty");
   case "clearEmpty":    return LanguageParser::getPhrase("editor_action_clearempty");
   }
   return %action;
}

// The brush's shapes and sizes, and the save button; the y below them.
function editorAddBrushes(%panel, %y)
{
   %y = editorAddLabel(%panel, %y, LanguageParser::getPhrase("editor_brush_title"));
   %half = ($Editor::PanelWidth - 12) / 2;
   editorAddButton(%panel, 4, %y, %half, LanguageParser::getPhrase("editor_brush_box"),
                   "editorSetBrushType(\"box\");");
   editorAddButton(%panel, 8 + %half, %y, %half, LanguageParser::getPhrase("editor_brush_ellipse"),
                   "editorSetBrushType(\"ellipse\");");
   %y += $Editor::RowStep;
   %sizes = "1 3 5 9 15 25";
   %third = ($Editor::PanelWidth - 16) / 3;
   for (%i = 0; %i < getWordCount(%sizes); %i++)
   {
      %size = getWord(%sizes, %i);
      editorAddButton(%panel, 4 + (%i % 3) * (%third + 4), %y + mFloor(%i / 3) * $Editor::RowStep,
                      %third, %size @ " x " @ %size,
                      "editorSetBrushSize(" @ %size @ ");");
   }
   %y += 2 * $Editor::RowStep;
   editorAddButton(%panel, 4, %y, $Editor::PanelWidth - 8, LanguageParser::getPhrase("editor_save"),
                   "editorSave();");
   return %y + $Editor::RowStep;
}

// The brush and selection line and the status line at the panel's foot.
function editorAddStatus(%panel, %height)
{
   %panel.add(new GuiTextCtrl(EditorInfo)
   {
      profile = EditorInfoProfile;
      vertSizing = "top";
      position = 6 SPC %height - 44;
      extent = $Editor::PanelWidth - 12 SPC 18;
      text = "";
   });
   %panel.add(new GuiTextCtrl(EditorStatus)
   {
      profile = EditorPanelProfile;
      vertSizing = "top";
      position = 6 SPC %height - 22;
      extent = $Editor::PanelWidth - 12 SPC 18;
      text = "";
   });
}

function editorStatus(%text)
{
   if (isObject(EditorStatus))
      EditorStatus.setText(%text);
}

// --- the terrain editor --------------------------------------------------------------

// The buttons' work on the terrain editor, when this build has one; a
// status line otherwise.
function editorHasTerrainEditor()
{
   if (isObject(ETerrainEditor))
      return true;
   editorStatus(LanguageParser::getPhrase("editor_status_noterraineditor"));
   return false;
}

function editorSetAction(%action)
{
   if (editorHasTerrainEditor())
      ETerrainEditor.setAction(%action);
}

function editorSetBrushType(%type)
{
   if (editorHasTerrainEditor())
      ETerrainEditor.setBrushType(%type);
}

function editorSetBrushSize(%size)
{
   if (editorHasTerrainEditor())
      ETerrainEditor.setBrushSize(%size, %size);
}

function editorUndo()
{
   if (editorHasTerrainEditor())
      ETerrainEditor.undo();
}

function editorRedo()
{
   if (editorHasTerrainEditor())
      ETerrainEditor.redo();
}

// The terrain editor's report: brush points and their mean height, then the
// selection's.
function ETerrainEditor::onGuiUpdate(%this, %text)
{
   if (isObject(EditorInfo))
      EditorInfo.setText(LanguageParser::getPhrase("editor_info", getWord(%text, 0),
                                                   mFloatLength(getWord(%text, 1), 1),
                                                   getWord(%text, 2)));
}

// The inspector window beside the creator.
exec("./inspectorPane.ed.cs");
