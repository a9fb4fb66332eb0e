// The world editor's view in the mission editor: "EWorldEditor", a
// WorldEditor over the same place as the terrain editor's view, in which
// objects of the mission are picked, moved (drag), rotated (alt-drag) and
// scaled (ctrl-alt-drag). Ctrl-w switches between the terrain editor's view
// and this one; while it shows, the panel's undo and redo (and ctrl-z,
// ctrl-y) undo and redo its transforms, and delete removes the selection.
// Built only when this build has the class and the data root its handle
// icons; the terrain editor works as before without it.

$WorldEditor::HandleIcon = "common/editor/DefaultHandle.png";

package WorldEditorPane
{
   function createEditorGui()
   {
      Parent::createEditorGui();
      editorAddWorldView();
   }

   function editorBindKeys()
   {
      Parent::editorBindKeys();
      GlobalActionMap.bindCmd(keyboard, "ctrl w", "editorToggleWorldView();", "");
      GlobalActionMap.bindCmd(keyboard, "ctrl z", "editorUndo();", "");
      GlobalActionMap.bindCmd(keyboard, "ctrl y", "editorRedo();", "");
      GlobalActionMap.bindCmd(keyboard, "delete", "editorDeleteSelection();", "");
   }

   function editorUndo()
   {
      if (editorWorldViewShown())
         EWorldEditor.undo();
      else
         Parent::editorUndo();
   }

   function editorRedo()
   {
      if (editorWorldViewShown())
         EWorldEditor.redo();
      else
         Parent::editorRedo();
   }
};
activatePackage(WorldEditorPane);

// The world view over the terrain view's place, hidden at first.
function editorAddWorldView()
{
   if (!isClass("WorldEditor") || !isFile($WorldEditor::HandleIcon))
   {
      echo("The world editor is missing: no class WorldEditor or no handle icons.");
      return;
   }
   %terrainView = isObject(ETerrainEditor) ? ETerrainEditor : EditorView;
   %view = new WorldEditor(EWorldEditor)
   {
      profile = EditorPlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = %terrainView.getExtent();
      visible = false;
      // Exact casts: the terrain's box holds everything standing on it.
      boundingBoxCollision = false;
   };
   if (!isObject(%view))
   {
      error("The world editor could not be made.");
      return;
   }
   EditorGui.add(%view);
   // The camera's own class stays out of reach: it is the editor's eye.
   %view.ignoreObjClass("Camera");
}

function editorWorldViewShown()
{
   return isObject(EWorldEditor) && EWorldEditor.isVisible();
}

function editorToggleWorldView()
{
   if (!isObject(EWorldEditor) || !isObject(EditorGui) || !EditorGui.isAwake())
      return;
   %terrainView = isObject(ETerrainEditor) ? ETerrainEditor : EditorView;
   %world = !EWorldEditor.isVisible();
   EWorldEditor.setVisible(%world);
   %terrainView.setVisible(!%world);
}

function editorDeleteSelection()
{
   if (editorWorldViewShown())
      EWorldEditor.deleteSelection();
}

// Its side pane: the toolbar and the mission tree.
exec("./worldEditorPane.ed.cs");
