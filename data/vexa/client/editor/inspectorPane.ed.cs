// The mission editor's inspector: a window on the editor screen,
// "EditorInspectorWindow", with a pop-up of the mission's objects
// ("EditorInspectorObjects", depth first through MissionGroup) and the
// inspector "EditorInspector" showing the fields of the one picked there.
// An object the creator makes is picked at once; editorInspect(object) picks
// any other. The window joins the screen when the editor screen is made.

// Its profiles and pickers are editorProfiles.ed.cs's and pickers.ed.cs's,
// which main.cs loads at start-up with the GUI editor.

$Editor::InspectorWidth = 300;
$Editor::InspectorHeight = 420;

package EditorInspectorPane
{
   function createEditorGui()
   {
      Parent::createEditorGui();
      EditorGui.add(createEditorInspectorWindow());
   }

   function EditorCreatorTree::onAction(%this)
   {
      $Editor::Created = 0;
      Parent::onAction(%this);
      if (isObject($Editor::Created))
         editorInspect($Editor::Created);
   }
};
activatePackage(EditorInspectorPane);

function createEditorInspectorWindow()
{
   %window = editorWindow(EditorInspectorWindow, "8 8",
                          $Editor::InspectorWidth SPC $Editor::InspectorHeight,
                          LanguageParser::getPhrase("editor_inspector_title"), true);
   %window.add(new GuiPopUpMenuCtrl(EditorInspectorObjects)
   {
      profile = InspectorTypeEnumProfile;
      position = "4 24";
      extent = $Editor::InspectorWidth - 8 SPC 20;
      command = "editorInspectPicked();";
   });
   %scroll = editorScrollView("", "4 48",
                              $Editor::InspectorWidth - 8 SPC $Editor::InspectorHeight - 52,
                              "alwaysOff");
   %scroll.add(new GuiInspector(EditorInspector)
   {
      profile = GuiDefaultProfile;
      position = "0 0";
      extent = $Editor::InspectorWidth - 28 SPC 20;
   });
   %window.add(%scroll);
   editorListInspectable();
   return %window;
}

// The pop-up's entries: every object of the mission, by name or class.
function editorListInspectable()
{
   if (!isObject(EditorInspectorObjects))
      return;
   EditorInspectorObjects.clear();
   if (isObject(MissionGroup))
      editorListGroup(MissionGroup);
}

function editorListGroup(%group)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      %name = %object.getName();
      EditorInspectorObjects.add((%name $= "" ? %object.getClassName() : %name) SPC "(" @
                                 %object.getId() @ ")", %object.getId());
      if (%object.isMemberOfClass("SimSet"))
         editorListGroup(%object);
   }
}

function editorInspectPicked()
{
   %id = EditorInspectorObjects.getSelected();
   if (isObject(%id))
      EditorInspector.inspect(%id);
}

function editorInspect(%object)
{
   if (!isObject(EditorInspector) || !isObject(%object))
      return;
   editorListInspectable();
   EditorInspectorObjects.setSelected(%object.getId());
   EditorInspector.inspect(%object);
}
