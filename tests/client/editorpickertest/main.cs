// A mod that drives the inspector's pickers from inside the running client:
// an inspector on a profile (a file-name row "bitmap", colour rows) and on a
// material (colour rows of an array field). Each row's "..." button opens
// its picker (getLoadFilename, getColorI, getColorF); choosing in it writes
// the chosen value into the field through the row. A callback that is no
// "<row id>.apply" is refused; a value that looks like script stays text.

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/controlProfiles.cs");
   exec("vexa/client/gui/containerProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   exec("vexa/client/editor/guiEditor.ed.cs");
   new GuiControlProfile(PickMeProfile) { fillColor = "1 2 3 255"; };
   new Material(PickMeMaterial) { diffuse[0] = "0.25 0.5 0.75 1"; };
   %screen = new GuiControl(PickScreen) { profile = GuiDefaultProfile; extent = "800 600"; };
   %screen.add(new GuiInspector(PickInspector) { position = "0 0"; extent = "400 20"; });
   Canvas.setContent(%screen);

   PickInspector.inspect(PickMeProfile);
   pickFile();
   pickColor("getColorI", "1 2 3 255", 0, 200);
   echo("check fillColor " @ PickMeProfile.fillColor);
   PickInspector.inspect(PickMeMaterial);
   pickColor("getColorF", "0.25 0.5 0.75 1", 2, 0.5);
   echo("check diffuse " @ PickMeMaterial.diffuse[0]);
   refusals();
   openAndArrange();
   quit();
}

// The browse button (depth first) whose command calls that picker and whose
// row shows that value; 0 when none.
function findBrowse(%control, %picker, %value)
{
   for (%i = 0; %i < %control.getCount(); %i++)
   {
      %child = %control.getObject(%i);
      if (%child.getClassName() $= "GuiButtonCtrl" && strpos(%child.command, %picker @ "(") == 0 &&
          (%value $= "" || %child.getParent().readValue() $= %value))
         return %child;
      %found = findBrowse(%child, %picker, %value);
      if (%found)
         return %found;
   }
   return 0;
}

function pickFile()
{
   %button = findBrowse(PickInspector, "getLoadFilename", "");
   if (!%button)
      return echo("check no file-name row");
   %button.performClick();
   echo("check file picker shown " @ EditorFilePicker.isAwake());
   EditorFilePickerTree.setSelectedPath("editorpickertest");
   %index = EditorFilePickerList.findItemText("expected.txt");
   EditorFilePickerList.setCurSel(%index);
   editorFilePickerChoose();
   echo("check file picker closed " @ isObject(EditorFilePicker));
   echo("check bitmap " @ PickMeProfile.bitmap);
   $Pick::FileRow = %button.getParent();
}

// Opens the colour row's picker, moves one slider and chooses.
function pickColor(%picker, %value, %channel, %to)
{
   %button = findBrowse(PickInspector, %picker, %value);
   if (!%button)
      return echo("check no " @ %picker @ " row showing " @ %value);
   %button.performClick();
   echo("check " @ %picker @ " shows " @ editorColorPickerValue());
   %slider = "EditorColorSlider" @ %channel;
   %slider.setValue(%to);
   editorColorPickerChoose();
}

function refusals()
{
   echo("check refused " @ !editorPickerReply("quit();.apply", "x") SPC
        !editorPickerReply(PickMeProfile.getId() @ ".apply", "x") SPC
        !editorPickerReply($Pick::FileRow @ ".delete", "x"));
   %hostile = "a\"; quit(); \"b";
   PickInspector.inspect(PickMeProfile);
   %row = findBrowse(PickInspector, "getLoadFilename", "").getParent();
   echo("check answered " @ editorPickerReply(%row.getId() @ ".apply", %hostile));
   echo("check kept as text " @ (PickMeProfile.bitmap $= %hostile));
}

function openAndArrange()
{
   toggleGuiEditor();
   GuiEditorMenuBar.onMenuItemSelect(1, "", 1, "");
   echo("check open picks " @ EditorFilePicker.isAwake());
   EditorFilePickerTree.setSelectedPath("editorpickertest");
   EditorFilePickerList.setCurSel(EditorFilePickerList.findItemText("pickMe.gui"));
   editorFilePickerChoose();
   echo("check editing " @ GuiEditorGui.isAwake() SPC $GuiEditor::Screen.getName() SPC
        (GuiEditor.getSelected() $= ""));
   GuiEditor.addSelection(PickMeLeft.getId());
   GuiEditor.addSelection(PickMeRight.getId());
   GuiEditorMenuBar.onMenuItemSelect(2, "", 2, "");
   echo("check aligned right " @ PickMeLeft.getPosition() SPC PickMeRight.getPosition());
   GuiEditor.removeSelection(PickMeLeft.getId());
   GuiEditorMenuBar.onMenuItemSelect(3, "", 2, "");
   echo("check first child " @ PickMeScreen.getObject(0).getName());
   // The class pop-up lists the control classes; the chosen one is added.
   echo("check class listed " @ (GuiEditorClassList.findText("GuiButtonCtrl") >= 0) SPC
        (GuiEditorClassList.findText("GuiCanvas") >= 0));
   %count = PickMeScreen.getCount();
   GuiEditorClassList.setText("GuiButtonCtrl");
   guiEditorAddNew();
   %added = PickMeScreen.getObject(%count);
   %selected = %added.getId() @ " ";
   echo("check added " @ (PickMeScreen.getCount() - %count) SPC %added.getClassName() SPC
        (GuiEditor.getSelected() $= %selected));
}
