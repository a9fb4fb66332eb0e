// The terraformer pane of the editor screen: a preview ("EditorTerrPreview",
// a GuiTerrPreviewCtrl) of the example terraformer's register 0 in greys,
// and buttons that run the example (terraformerExample.ed.cs): new hills
// into the preview, the same in the terraformer's colours, and the hills
// with their material masks into the terrain named "Terrain". The pane sits
// at the left of the 3D view under the mission-area pane.

$EditorTerraformer::PanePosition = "4 312";
$EditorTerraformer::PreviewOffset = "4 22";
$EditorTerraformer::PreviewSize = 256;

package EditorTerraformerPane
{
   function createEditorGui()
   {
      Parent::createEditorGui();
      EditorGui.add(createEditorTerraformerPane());
   }
};
activatePackage(EditorTerraformerPane);

function createEditorTerraformerPane()
{
   %size = $EditorTerraformer::PreviewSize;
   %pane = new GuiControl(EditorTerraformerPane)
   {
      profile = EditorPanelProfile;
      position = $EditorTerraformer::PanePosition;
      extent = %size + 8 SPC %size + 2 * $Editor::RowStep + 26;
   };
   editorAddLabel(%pane, 2, LanguageParser::getPhrase("editor_terraformer_title"));
   %pane.add(new GuiTerrPreviewCtrl(EditorTerrPreview)
   {
      profile = EditorAreaMapProfile;
      position = $EditorTerraformer::PreviewOffset;
      extent = %size SPC %size;
   });
   %y = getWord($EditorTerraformer::PreviewOffset, 1) + %size + 4;
   %half = (%size - 4) / 2;
   editorAddButton(%pane, 4, %y, %half, LanguageParser::getPhrase("editor_terraformer_hills"),
                   "editorTerraformerPreview(false);");
   editorAddButton(%pane, 8 + %half, %y, %half,
                   LanguageParser::getPhrase("editor_terraformer_colours"),
                   "editorTerraformerPreview(true);");
   editorAddButton(%pane, 4, %y + $Editor::RowStep, %size,
                   LanguageParser::getPhrase("editor_terraformer_apply"),
                   "editorTerraformerApply();");
   return %pane;
}

// New hills into the preview, in greys or in the terraformer's colours.
function editorTerraformerPreview(%colours)
{
   %tf = terraformerExample();
   %seed = terraformerExampleHeights(%tf);
   EditorTerrPreview.reset();
   if (%colours)
      %tf.previewScaled(EditorTerrPreview, 0);
   else
      %tf.preview(EditorTerrPreview, 0);
   echo("Terraformer preview of seed " @ %seed @ ".");
   editorStatus(LanguageParser::getPhrase("editor_terraformer_seed", %seed));
}

// The previewed hills (new ones when none were made yet) and their
// materials into the terrain named "Terrain".
function editorTerraformerApply()
{
   %fresh = !isObject(TerraformerExampleTool);
   %tf = terraformerExample();
   if (%fresh)
      terraformerExampleHeights(%tf);
   if (!isObject(Terrain) || Terrain.getClassName() !$= "TerrainBlock")
   {
      editorStatus(LanguageParser::getPhrase("editor_terraformer_noterrain"));
      return false;
   }
   if (!terraformerExampleApply(%tf))
   {
      editorStatus(LanguageParser::getPhrase("editor_terraformer_failed"));
      return false;
   }
   if (isObject(EditorAreaMap))
      EditorAreaMap.updateTerrain();
   echo("The terraformer's hills went into the terrain.");
   editorStatus(LanguageParser::getPhrase("editor_terraformer_applied"));
   return true;
}
