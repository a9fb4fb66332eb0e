// The pickers the inspector's browse buttons open, each a window over the
// canvas that hands the chosen value to the row that asked:
//   getLoadFilename(filter, callback, current): a directory tree and the
//     list of the chosen directory's files matching the filter;
//   getColorI(current, callback), getColorF(current, callback): four
//     sliders (red, green, blue, alpha; 0 to 255 or 0 to 1) over a swatch.
// The callback is the text "<row id>.apply": the picker calls that row's
// apply method with the value itself, so no chosen text ever becomes script.
// A callback of any other form is refused with an error.

// Its profiles are editorProfiles.ed.cs's: whoever loads it loads those first.

// Calls "<id>.apply" with the value; false (and an error) for any other text.
function editorPickerReply(%callback, %value)
{
   %dot = strpos(%callback, ".");
   %target = %dot > 0 ? getSubStr(%callback, 0, %dot) : "";
   %method = %dot > 0 ? getSubStr(%callback, %dot + 1, strlen(%callback)) : "";
   if (%method !$= "apply" || %target $= "" || stripChars(%target, "0123456789") !$= "" ||
       !isObject(%target) || !%target.isMethod("apply"))
   {
      error("The picker cannot answer \"" @ %callback @ "\": it needs \"<row id>.apply\".");
      return false;
   }
   %target.apply(%value);
   return true;
}

// A window of the pickers, centred on the canvas, on a dialog layer of its own.
function editorPickerWindow(%name, %title, %width, %height)
{
   editorPickerClose(%name);
   %x = (getWord(Canvas.getExtent(), 0) - %width) / 2;
   %y = (getWord(Canvas.getExtent(), 1) - %height) / 2;
   %layer = editorCanvasLayer(%name @ "Layer", GuiModelessDialogProfile);
   %window = editorWindow(%name, mFloor(%x) SPC mFloor(%y), %width SPC %height, %title, true);
   %layer.add(%window);
   Canvas.pushDialog(%layer, 90);
   return %window;
}

function editorPickerClose(%name)
{
   %layer = %name @ "Layer";
   if (isObject(%layer))
      %layer.delete();
}

function editorPickerButton(%window, %x, %y, %text, %command)
{
   %window.add(new GuiButtonCtrl()
   {
      profile = EditorWindowButtonProfile;
      position = %x SPC %y;
      extent = "90 22";
      text = %text;
      command = %command;
   });
}

// --- file names ----------------------------------------------------------------------------

function getLoadFilename(%filter, %callback, %current)
{
   $EditorFilePicker::Callback = %callback;
   $EditorFilePicker::Filter = %filter $= "" ? "*.*" : %filter;
   %window = editorPickerWindow(EditorFilePicker,
                                LanguageParser::getPhrase("editor_picker_file_title"), 520, 360);
   %treeScroll = editorScrollView("", "8 28", "200 282", "dynamic");
   %treeScroll.add(new GuiDirectoryTreeCtrl(EditorFilePickerTree)
   {
      profile = GuiTreeViewProfile;
      position = "0 0";
      extent = "180 20";
   });
   %window.add(%treeScroll);
   %listScroll = editorScrollView("", "216 28", "296 282", "alwaysOff");
   %listScroll.add(new GuiDirectoryFileListCtrl(EditorFilePickerList)
   {
      profile = GuiListBoxProfile;
      position = "0 0";
      extent = "276 20";
   });
   %window.add(%listScroll);
   editorPickerButton(%window, 322, 322, LanguageParser::getPhrase("editor_picker_ok"),
                      "editorFilePickerChoose();");
   editorPickerButton(%window, 420, 322, LanguageParser::getPhrase("editor_picker_cancel"),
                      "editorPickerClose(EditorFilePicker);");
   %folder = filePath(%current);
   if (%folder !$= "")
      EditorFilePickerTree.setSelectedPath(%folder);
   EditorFilePickerList.setPath(%folder $= "" ? "/" : %folder, $EditorFilePicker::Filter);
   return %window;
}

function EditorFilePickerTree::onSelectPath(%this, %path)
{
   EditorFilePickerList.setPath(%path, $EditorFilePicker::Filter);
}

// The chosen file, below the chosen directory; nothing while none is chosen.
function editorFilePickerChoose()
{
   %file = EditorFilePickerList.getSelectedFile();
   if (%file $= "")
      return;
   %folder = EditorFilePickerTree.getSelectedPath();
   %path = %folder $= "" ? %file : %folder @ "/" @ %file;
   %callback = $EditorFilePicker::Callback;
   editorPickerClose(EditorFilePicker);
   editorPickerReply(%callback, %path);
}

// --- colours ---------------------------------------------------------------------------------

function getColorI(%current, %callback)
{
   return editorColorPicker(%current, %callback, 255);
}

function getColorF(%current, %callback)
{
   return editorColorPicker(%current, %callback, 1);
}

// The window of four sliders ranging 0 to %top, set to the current colour
// (alpha full when it gives none).
function editorColorPicker(%current, %callback, %top)
{
   $EditorColorPicker::Callback = %callback;
   $EditorColorPicker::Top = %top;
   %window = editorPickerWindow(EditorColorPicker,
                                LanguageParser::getPhrase("editor_picker_color_title"), 300, 240);
   if (!isObject(EditorColorSwatchProfile))
      new GuiControlProfile(EditorColorSwatchProfile) { opaque = true; border = true; };
   %window.add(new GuiControl(EditorColorSwatch)
   {
      profile = EditorColorSwatchProfile;
      position = "208 32";
      extent = "80 80";
   });
   %channels = "editor_picker_red editor_picker_green editor_picker_blue editor_picker_alpha";
   for (%i = 0; %i < 4; %i++)
   {
      %window.add(new GuiTextCtrl()
      {
         profile = EditorPickerTextProfile;
         position = 8 SPC 32 + %i * 40;
         extent = "60 20";
         text = LanguageParser::getPhrase(getWord(%channels, %i));
      });
      %sliderName = "EditorColorSlider" @ %i;
      %slider = new GuiSliderCtrl(%sliderName)
      {
         profile = gui_profile_slider;
         position = 70 SPC 30 + %i * 40;
         extent = "130 24";
         range = "0" SPC %top;
         altCommand = "editorColorPickerShow();";
      };
      %window.add(%slider);
   }
   // Waking reads a slider's variable: the values are set once all are awake.
   for (%i = 0; %i < 4; %i++)
   {
      %value = getWord(%current, %i);
      %slider = "EditorColorSlider" @ %i;
      %slider.setValue(%value $= "" ? (%i == 3 ? %top : 0) : %value);
   }
   editorPickerButton(%window, 102, 204, LanguageParser::getPhrase("editor_picker_ok"),
                      "editorColorPickerChoose();");
   editorPickerButton(%window, 200, 204, LanguageParser::getPhrase("editor_picker_cancel"),
                      "editorPickerClose(EditorColorPicker);");
   editorColorPickerShow();
   return %window;
}

// The sliders' colour as the row's type writes it: whole numbers for
// ColorI, fractions for ColorF.
function editorColorPickerValue()
{
   %text = "";
   for (%i = 0; %i < 4; %i++)
   {
      %slider = "EditorColorSlider" @ %i;
      %value = %slider.getValue();
      if ($EditorColorPicker::Top > 1)
         %value = mFloor(%value + 0.5);
      %text = %i == 0 ? %value : (%text SPC %value);
   }
   return %text;
}

function editorColorPickerShow()
{
   %value = editorColorPickerValue();
   %scale = 255 / $EditorColorPicker::Top;
   %shown = "";
   for (%i = 0; %i < 4; %i++)
      %shown = %shown @ (%i ? " " : "") @ mFloor(getWord(%value, %i) * %scale + 0.5);
   EditorColorSwatchProfile.fillColor = %shown;
}

function editorColorPickerChoose()
{
   %value = editorColorPickerValue();
   %callback = $EditorColorPicker::Callback;
   editorPickerClose(EditorColorPicker);
   editorPickerReply(%callback, %value);
}
