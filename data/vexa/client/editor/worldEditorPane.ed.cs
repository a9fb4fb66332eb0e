// The world editor's side pane, "EWorldPane": while the world view shows
// (ctrl-w; the terrain's mission-area and terraformer panes make way for it,
// the inspector window comes over it) the pane lies over the panel's terrain
// tools, with a toolbar
// ("EWorldToolbar") of the world editor's modes, undo and redo, copy, paste
// and delete, snapping, dropping, hiding and locking; a hint line naming the
// button under the mouse; the mission tree ("EditorMissionTree"), a tree
// view in inspector mode over MissionGroup; the group new objects go into;
// and the save button.
//
// The tree and the world editor keep one selection: a row clicked (ctrl-click
// adds or removes one) selects its object in the view and the inspector shows
// it; objects picked in the view are selected in the tree, their groups
// opened and the row scrolled into sight. Rows show locked and hidden
// objects by their icons; alt-click on a group makes it the instant group,
// which objects made by the creator or pasted join. Deleting goes through
// the world editor (delete key, the toolbar), which the tree follows.

// The toolbar's buttons: name (the control is "EWorldTool<name>"), picture,
// tooltip phrase, the button's kind and its command. Radio buttons are the
// modes.
$EWorldPane::Buttons = 0;
function editorWorldButton(%name, %bitmap, %phrase, %type, %command)
{
   %i = $EWorldPane::Buttons;
   $EWorldPane::Button[%i] = %name;
   $EWorldPane::ButtonBitmap[%i] = %bitmap;
   $EWorldPane::ButtonPhrase[%i] = %phrase;
   $EWorldPane::ButtonType[%i] = %type;
   $EWorldPane::ButtonCommand[%i] = %command;
   $EWorldPane::Buttons = %i + 1;
}
editorWorldButton("Move", "common/editor/ToolMove",
                  "editor_world_move", "RadioButton", "editorWorldSetMode(\"move\");");
editorWorldButton("Rotate", "common/editor/ToolRotate",
                  "editor_world_rotate", "RadioButton", "editorWorldSetMode(\"rotate\");");
editorWorldButton("Scale", "common/editor/ToolScale",
                  "editor_world_scale", "RadioButton", "editorWorldSetMode(\"scale\");");
editorWorldButton("Undo", "common/editor/ToolUndo",
                  "editor_world_undo", "PushButton", "EWorldEditor.undo();");
editorWorldButton("Redo", "common/editor/ToolRedo",
                  "editor_world_redo", "PushButton", "EWorldEditor.redo();");
editorWorldButton("Copy", "common/editor/ToolCopy",
                  "editor_world_copy", "PushButton", "EWorldEditor.copySelection();");
editorWorldButton("Paste", "common/editor/ToolPaste",
                  "editor_world_paste", "PushButton", "editorWorldPaste();");
editorWorldButton("Delete", "common/editor/ToolDelete",
                  "editor_world_delete", "PushButton", "editorDeleteSelection();");
editorWorldButton("SnapGrid", "common/editor/ToolSnapGrid",
                  "editor_world_snapgrid", "ToggleButton",
                  "editorWorldSnap(\"snapToGrid\", \"SnapGrid\");");
editorWorldButton("SnapRotate", "common/editor/ToolSnapRotate",
                  "editor_world_snaprotate", "ToggleButton",
                  "editorWorldSnap(\"snapRotations\", \"SnapRotate\");");
editorWorldButton("Drop", "common/editor/ToolDrop",
                  "editor_world_drop", "PushButton", "EWorldEditor.dropSelection();");
editorWorldButton("Hide", "common/editor/ToolHide",
                  "editor_world_hide", "PushButton", "EWorldEditor.hideSelection(true);");
editorWorldButton("Show", "common/editor/ToolShow",
                  "editor_world_show", "PushButton", "EWorldEditor.hideSelection(false);");
editorWorldButton("Lock", "common/editor/ToolLock",
                  "editor_world_lock", "PushButton", "EWorldEditor.lockSelection(true);");
editorWorldButton("Unlock", "common/editor/ToolUnlock",
                  "editor_world_unlock", "PushButton", "EWorldEditor.lockSelection(false);");

// The drop types in the world editor's order, each with its phrase.
$EWorldPane::DropTypes = "atOrigin atCamera atCameraRot belowCamera screenCenter atCentroid toGround";
$EWorldPane::DropPhrases = "editor_world_drop_atorigin editor_world_drop_atcamera " @
                           "editor_world_drop_atcamerarot editor_world_drop_belowcamera " @
                           "editor_world_drop_screencenter editor_world_drop_atcentroid " @
                           "editor_world_drop_toground";

// The toolbar's layout: square buttons in rows.
$EWorldPane::ButtonSize = 24;
$EWorldPane::ButtonStep = 26;
$EWorldPane::ButtonsPerRow = 8;

new GuiControlProfile(EditorToolButtonProfile)
{
   opaque = false;
   border = false;
   modal = true;
};

// The tree's rows: the tree view's lines and colours on a darker ground.
new GuiControlProfile(EditorMissionTreeProfile : GuiTreeViewProfile)
{
   fontType = "Arial";
   fontSize = 13;
};

new GuiControlProfile(EditorMissionTreeBackProfile)
{
   opaque = true;
   fillColor = "34 36 42 255";
   border = false;
};

package WorldEditorSidePane
{
   function createEditorGui()
   {
      Parent::createEditorGui();
      if (isObject(EWorldEditor))
         EditorGui.add(createEditorWorldPane());
   }

   // The terrain's panes make way for the world view, and the inspector
   // comes over it; back in the terrain view it lies behind them again.
   function editorToggleWorldView()
   {
      Parent::editorToggleWorldView();
      %world = editorWorldViewShown();
      if (isObject(EWorldPane))
         EWorldPane.setVisible(%world);
      if (isObject(EditorAreaPane))
         EditorAreaPane.setVisible(!%world);
      if (isObject(EditorTerraformerPane))
         EditorTerraformerPane.setVisible(!%world);
      if (!isObject(EditorInspectorWindow))
         return;
      if (%world)
         EditorGui.pushToBack(EditorInspectorWindow);
      else if (isObject(EditorAreaPane))
         EditorGui.reorderChild(EditorInspectorWindow, EditorAreaPane);
   }

   // A new object joins the instant group; the tree shows it.
   function EditorCreatorTree::onAction(%this)
   {
      $Editor::Created = 0;
      Parent::onAction(%this);
      if (isObject($Editor::Created))
         editorWorldAdopt($Editor::Created);
   }
};
activatePackage(WorldEditorSidePane);

// The pane over the panel's terrain tools, from below the creator down to
// the status lines; hidden until the world view shows.
function createEditorWorldPane()
{
   %top = 228;
   %height = getWord(EditorPanel.getExtent(), 1) - %top - 48;
   %width = $Editor::PanelWidth;
   %pane = new GuiControl(EWorldPane)
   {
      profile = EditorPanelProfile;
      horizSizing = "left";
      position = getWord(EditorPanel.getPosition(), 0) SPC %top;
      extent = %width SPC %height;
      visible = false;
   };
   %y = editorAddLabel(%pane, 2, LanguageParser::getPhrase("editor_world_title"));
   %y = editorAddWorldToolbar(%pane, %y);
   %pane.add(new GuiTextCtrl(EWorldHint)
   {
      profile = EditorInfoProfile;
      position = 6 SPC %y;
      extent = %width - 12 SPC 18;
      text = LanguageParser::getPhrase("editor_world_hint");
   });
   %y = editorAddLabel(%pane, %y + 20, LanguageParser::getPhrase("editor_world_tree_title"));
   %treeHeight = %height - %y - 50;
   %back = new GuiControl()
   {
      profile = EditorMissionTreeBackProfile;
      position = 4 SPC %y;
      extent = %width - 8 SPC %treeHeight;
   };
   %pane.add(%back);
   %scroll = editorScrollView(EditorMissionTreeScroll, "0 0", %width - 8 SPC %treeHeight, "dynamic");
   %scroll.add(new GuiTreeViewCtrl(EditorMissionTree)
   {
      profile = EditorMissionTreeProfile;
      position = "0 0";
      extent = %width - 28 SPC 20;
      // Deleting belongs to the world editor, which sets the mission dirty.
      DeleteObjectAllowed = false;
   });
   %back.add(%scroll);
   %y += %treeHeight + 4;
   %pane.add(new GuiTextCtrl(EWorldInstantGroup)
   {
      profile = EditorInfoProfile;
      position = 6 SPC %y;
      extent = %width - 12 SPC 18;
      text = "";
   });
   editorAddButton(%pane, 4, %y + 22, %width - 8, LanguageParser::getPhrase("editor_save"), "editorSave();");
   editorWorldShowInstantGroup();
   return %pane;
}

// The toolbar's buttons, then the drop type's list; the y below them.
function editorAddWorldToolbar(%pane, %y)
{
   %size = $EWorldPane::ButtonSize;
   %bar = new GuiControl(EWorldToolbar)
   {
      profile = EditorPanelProfile;
      position = 4 SPC %y;
      extent = $Editor::PanelWidth - 8 SPC 2 * $EWorldPane::ButtonStep + 24;
   };
   %pane.add(%bar);
   for (%i = 0; %i < $EWorldPane::Buttons; %i++)
   {
      %name = $EWorldPane::Button[%i];
      %button = new GuiBitmapButtonCtrl("EWorldTool" @ %name)
      {
         profile = EditorToolButtonProfile;
         position = (%i % $EWorldPane::ButtonsPerRow) * $EWorldPane::ButtonStep SPC
                    mFloor(%i / $EWorldPane::ButtonsPerRow) * $EWorldPane::ButtonStep;
         extent = %size SPC %size;
         buttonType = $EWorldPane::ButtonType[%i];
         groupNum = 1;
         command = $EWorldPane::ButtonCommand[%i];
         TooltipText = LanguageParser::getPhrase($EWorldPane::ButtonPhrase[%i]);
      };
      %button.setBitmap($EWorldPane::ButtonBitmap[%i]);
      %bar.add(%button);
   }
   EWorldToolMove.setValue(true);
   %list = new GuiPopUpMenuCtrl(EWorldDropType)
   {
      profile = InspectorTypeEnumProfile;
      position = 0 SPC 2 * $EWorldPane::ButtonStep + 2;
      extent = $Editor::PanelWidth - 8 SPC 20;
      command = "editorWorldSetDropType();";
      TooltipText = LanguageParser::getPhrase("editor_world_droptype");
   };
   %bar.add(%list);
   for (%i = 0; %i < getWordCount($EWorldPane::DropTypes); %i++)
      %list.add(LanguageParser::getPhrase(getWord($EWorldPane::DropPhrases, %i)), %i);
   %list.setSelected(editorWordIndex($EWorldPane::DropTypes, EWorldEditor.dropType));
   return %y + getWord(%bar.getExtent(), 1) + 2;
}

// The index of a word in a list (letter case ignored), 0 when not there.
function editorWordIndex(%list, %word)
{
   for (%i = 0; %i < getWordCount(%list); %i++)
      if (getWord(%list, %i) $= %word)
         return %i;
   return 0;
}

// --- the toolbar's work ----------------------------------------------------------------

function editorWorldSetMode(%mode)
{
   if (!isObject(EWorldEditor))
      return;
   EWorldEditor.setMode(%mode);
   echo("The world editor's mode is " @ EWorldEditor.getMode() @ ".");
}

function editorWorldSnap(%field, %button)
{
   %button = "EWorldTool" @ %button;
   if (isObject(EWorldEditor) && isObject(%button))
      EWorldEditor.setFieldValue(%field, %button.getValue());
}

function editorWorldSetDropType()
{
   if (isObject(EWorldEditor))
      EWorldEditor.dropType = getWord($EWorldPane::DropTypes, EWorldDropType.getSelected());
}

// Pasted objects join the instant group (they are made outside the mission).
function editorWorldPaste()
{
   if (!isObject(EWorldEditor))
      return;
   EWorldEditor.pasteSelection();
   for (%i = 0; %i < EWorldEditor.getSelectionSize(); %i++)
      editorWorldAdopt(EWorldEditor.getSelectedObject(%i));
   editorWorldPass("treeFollow");
}

// The hint line names the toolbar's control under the mouse; the world
// view asks before each of its frames.
function EWorldEditor::onGuiUpdate(%this, %text)
{
   if (!isObject(EWorldToolbar) || !EWorldPane.isVisible())
      return;
   %hint = LanguageParser::getPhrase("editor_world_hint");
   for (%i = 0; %i < EWorldToolbar.getCount(); %i++)
   {
      %control = EWorldToolbar.getObject(%i);
      if (%control.cursorInControl())
         %hint = %control.TooltipText;
   }
   if (EWorldHint.getText() !$= %hint)
      EWorldHint.setText(%hint);
}

// --- the instant group -------------------------------------------------------------------

// The group new objects go into: the instant group when it lies in the
// mission, else MissionGroup; 0 without a mission.
function editorInstantGroup()
{
   if (!isObject(MissionGroup))
      return 0;
   %group = $instantGroup;
   if (isObject(%group) && %group.isMemberOfClass("SimGroup") && editorInMission(%group))
      return %group.getId();
   return MissionGroup.getId();
}

// Whether an object is MissionGroup or lies anywhere below it.
function editorInMission(%object)
{
   for (%at = %object; isObject(%at); %at = %at.getGroup())
      if (%at.getId() == MissionGroup.getId())
         return true;
   return false;
}

function editorWorldAdopt(%object)
{
   %group = editorInstantGroup();
   if (!isObject(%object) || !%group)
      return;
   if (%object.getGroup() != %group)
      %group.add(%object);
   if (isObject(EditorMissionTree))
      EditorMissionTree.buildVisibleTree(false);
}

function editorWorldShowInstantGroup()
{
   %group = editorInstantGroup();
   if (!isObject(EWorldInstantGroup) || !%group)
      return;
   %name = %group.getName();
   EWorldInstantGroup.setText(LanguageParser::getPhrase("editor_world_instant",
                                                        %name $= "" ? %group.getId() : %name));
}

// --- the tree and the editor's selection -----------------------------------------------

// True while one side passes a selection change to the other: the callbacks
// the other side raises for it are not passed back.
$EWorldPane::Syncing = false;

// Passes one selection change to the other side, unless a change is being
// passed already: "treeReveal", "treeRemove", "treeClear" and "treeFollow"
// (the tree takes the editor's whole selection) change the tree,
// "editorSelect", "editorUnselect" and "editorClear" the editor.
function editorWorldPass(%change, %id)
{
   if ($EWorldPane::Syncing || !isObject(EditorMissionTree) || !isObject(EWorldEditor))
      return;
   $EWorldPane::Syncing = true;
   switch$ (%change)
   {
   case "treeReveal":
      editorWorldTreeReveal(%id);
   case "treeRemove":
      EditorMissionTree.removeSelection(%id);
   case "treeClear":
      EditorMissionTree.clearSelection();
   case "treeFollow":
      EditorMissionTree.clearSelection();
      for (%i = 0; %i < EWorldEditor.getSelectionSize(); %i++)
         editorWorldTreeReveal(EWorldEditor.getSelectedObject(%i));
   case "editorSelect":
      EWorldEditor.selectObject(%id);
   case "editorUnselect":
      EWorldEditor.unselectObject(%id);
   case "editorClear":
      EWorldEditor.clearSelection();
   }
   $EWorldPane::Syncing = false;
}

// Woken (the editor screen shown), the tree opens on the mission afresh and
// selects what the editor has selected.
function EditorMissionTree::onWake(%this)
{
   editorWorldTreeOpen(%this);
   editorWorldPass("treeFollow");
}

// The tree over MissionGroup with the group's members shown.
function editorWorldTreeOpen(%tree)
{
   if (!isObject(MissionGroup))
      return;
   %tree.open(MissionGroup, true);
   %tree.expandItem(%tree.getFirstRootItem());
   %tree.buildVisibleTree(false);
}

// Selects an object's row, its groups opened and the row scrolled into
// sight; nothing for an object outside the mission.
function editorWorldTreeReveal(%object)
{
   %tree = EditorMissionTree;
   if (!isObject(%object) || !isObject(MissionGroup) || !editorInMission(%object))
      return;
   %groups = "";
   for (%at = %object.getGroup(); isObject(%at); %at = %at.getGroup())
   {
      %groups = %at.getId() SPC %groups;
      if (%at.getId() == MissionGroup.getId())
         break;
   }
   for (%i = 0; %i < getWordCount(%groups); %i++)
   {
      %item = %tree.findItemByObjectId(getWord(%groups, %i));
      if (%item > 0)
      {
         %tree.expandItem(%item);
         %tree.buildVisibleTree(false);
      }
   }
   %item = %tree.findItemByObjectId(%object.getId());
   if (%item <= 0)
      return;
   %tree.addSelection(%object.getId());
   %tree.scrollVisible(%item);
}

// An id the tree passes that stands for one of its objects (not an item id).
function editorWorldTreeObject(%tree, %id)
{
   return isObject(%id) && %tree.findItemByObjectId(%id) > 0;
}

// Editor to tree.
function EWorldEditor::onSelect(%this, %id)
{
   if ($EWorldPane::Syncing)
      return;
   editorWorldPass("treeReveal", %id);
   editorInspect(%id);
}

function EWorldEditor::onUnSelect(%this, %id)
{
   editorWorldPass("treeRemove", %id);
}

function EWorldEditor::onClearSelection(%this)
{
   editorWorldPass("treeClear");
}

// A drag's end shows the moved object's new values.
function EWorldEditor::onEndDrag(%this, %id)
{
   if (isObject(%id))
      editorInspect(%id);
}

// Tree to editor: a plain click clears, then selects its row; ctrl-click
// adds or removes one row (the tree names the row's object).
function EditorMissionTree::onClearSelection(%this)
{
   editorWorldPass("editorClear");
}

// A group's row is no leaf, so the tree asks no inspection for it: the
// inspector shows whatever row was clicked.
function EditorMissionTree::onSelect(%this, %id)
{
   if (!editorWorldTreeObject(%this, %id))
      return;
   editorWorldPass("editorSelect", %id);
   editorInspect(%id);
}

function EditorMissionTree::onAddSelection(%this, %id)
{
   if (editorWorldTreeObject(%this, %id))
      editorWorldPass("editorSelect", %id);
}

function EditorMissionTree::onRemoveSelection(%this, %id)
{
   if (editorWorldTreeObject(%this, %id))
      editorWorldPass("editorUnselect", %id);
}

function EditorMissionTree::onUnSelect(%this, %id)
{
   if (editorWorldTreeObject(%this, %id))
      editorWorldPass("editorUnselect", %id);
}

function EditorMissionTree::onInspect(%this, %id)
{
   if (isObject(%id))
      editorInspect(%id);
}

function EditorMissionTree::onInstantGroupSelected(%this, %id)
{
   editorWorldShowInstantGroup();
}

// Deleting through the world editor: the tree lets go of the rows first and
// drops the deleted objects' rows after.
package WorldEditorTreeDelete
{
   function editorDeleteSelection()
   {
      if (editorWorldViewShown())
      {
         // Nothing passed: the editor's selection is what goes.
         $EWorldPane::Syncing = true;
         if (isObject(EditorMissionTree))
            EditorMissionTree.clearSelection();
         $EWorldPane::Syncing = false;
      }
      Parent::editorDeleteSelection();
      if (isObject(EditorMissionTree))
         EditorMissionTree.buildVisibleTree(false);
   }
};
activatePackage(WorldEditorTreeDelete);
