// The shape viewer's screen, "ShapeViewerGui": the viewer's 3D view
// "ShowView" fills the canvas and a panel on its right holds the controls
// the viewer finds by name: the thread and sequence lists ("threadList",
// "sequenceList"), the detail slider "showDetailSlider", the thread's
// position "threadPosition", its time scale "showScaleValue", the
// transition's target "transitionPosition" and signal "transitionSignal",
// "emapAlpha" and the ambient and light colours as hue, saturation and
// value ("ambH", "ambS", "ambV", "diffH", "diffS", "diffV").
//
// The Open button shows the file dialog: the directories of the data root
// on the left, the ".dts" files of the selected one on the right; Load (or
// a double click) loads the selected file with showShapeLoad.
//
// showTool() (main.cs) runs this file and opens the screen; for
// "--show FILE" main.cs then loads that file, or for a folder starts the
// open dialog there. While the screen is open W, S, A, D, E and Q move the camera
// (or orbit the shape), the arrow keys left and right turn the shape, O
// switches between orbiting the shape and free flight and K moves the
// shape with the movement keys.

// The panels, lists and buttons look like the mission editor's; the open
// dialog's tree, file list and scroll bars take the game's own profiles.
if (!isObject(EditorPanelProfile))
   exec("./editorGui.ed.cs");

// The screen and its 3D view draw no fill of their own: the view shows the
// scene over the canvas's cleared background.
new GuiControlProfile(ShowViewProfile)
{
   opaque = false;
};

$Show::PanelWidth = 220;
$Show::RowHeight = 20;
$Show::DialogWidth = 440;
$Show::DialogHeight = 320;
// The viewer's start colours: a grey ambient of 0.2, a grey light of 0.9.
$Show::ambV = 0.2;
$Show::diffV = 0.9;

// --- opening --------------------------------------------------------------------------

function showOpenViewer()
{
   if (!isObject(ShapeViewerGui))
      createShapeViewerGui();
   Canvas.setContent(ShapeViewerGui);
   showBindKeys();
   echo("Shape viewer open.");
}

// The open dialog starts in this folder (below the working directory).
function showOpenFolder(%folder)
{
   $Show::OpenFolder = %folder;
}

// The file list shows the ".dts" files of this folder.
function showListFolder(%folder)
{
   if (ShowOpenFiles.setPath(%folder, "*.dts"))
      $Show::OpenFolder = %folder;
}

// --- the screen -----------------------------------------------------------------------

function createShapeViewerGui()
{
   %width = getWord(Canvas.getExtent(), 0);
   %height = getWord(Canvas.getExtent(), 1);
   new GuiControl(ShapeViewerGui)
   {
      profile = ShowViewProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = %width SPC %height;
   };
   ShapeViewerGui.add(new ShowTSCtrl(ShowView)
   {
      profile = ShowViewProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = %width SPC %height;
   });
   %panel = new GuiControl(ShowPanel)
   {
      profile = EditorPanelProfile;
      horizSizing = "left";
      vertSizing = "height";
      position = %width - $Show::PanelWidth SPC 0;
      extent = $Show::PanelWidth SPC %height;
   };
   ShapeViewerGui.add(%panel);
   %y = showAddButtons(%panel, 4);
   %y = showAddLists(%panel, %y + 4);
   %y = showAddThreadSliders(%panel, %y + 4);
   showAddColourSliders(%panel, %y + 4);
}

function showAddLabel(%panel, %name, %x, %y, %width, %text)
{
   %label = new GuiTextCtrl(%name)
   {
      profile = EditorPanelProfile;
      position = %x SPC %y;
      extent = %width SPC 18;
      text = %text;
   };
   %panel.add(%label);
   return %label;
}

function showAddButton(%panel, %x, %y, %width, %phrase, %command)
{
   %panel.add(new GuiButtonCtrl()
   {
      profile = EditorButtonProfile;
      position = %x SPC %y;
      extent = %width SPC $Show::RowHeight;
      text = LanguageParser::getPhrase(%phrase);
      command = %command;
   });
}

// Open, play, stop, new and delete thread, camera and keyboard modes.
function showAddButtons(%panel, %y)
{
   %half = ($Show::PanelWidth - 18) / 2;
   showAddButton(%panel, 6, %y, %half, "show_open", "showOpenDialog();");
   showAddButton(%panel, 12 + %half, %y, %half, "show_orbit", "showToggleCamera();");
   %y += $Show::RowHeight + 4;
   showAddButton(%panel, 6, %y, %half, "show_play", "showPlay(threadList.getSelectedId());");
   showAddButton(%panel, 12 + %half, %y, %half, "show_stop", "showStop(threadList.getSelectedId());");
   %y += $Show::RowHeight + 4;
   showAddButton(%panel, 6, %y, %half, "show_newthread", "showNewThread();");
   showAddButton(%panel, 12 + %half, %y, %half, "show_deletethread",
                 "showDeleteThread(threadList.getSelectedId());");
   return %y + $Show::RowHeight;
}

function showAddList(%panel, %name, %x, %y, %width, %height, %command)
{
   %scroll = new GuiScrollCtrl()
   {
      profile = gui_profile_scroll;
      position = %x SPC %y;
      extent = %width SPC %height;
      hScrollBar = "alwaysOff";
      vScrollBar = "dynamic";
   };
   %scroll.add(new GuiTextListCtrl(%name)
   {
      profile = EditorTreeProfile;
      position = "0 0";
      extent = %width SPC 16;
      command = %command;
   });
   %panel.add(%scroll);
}

// The threads (left) and the shape's sequences (right) under their titles.
function showAddLists(%panel, %y)
{
   showAddLabel(%panel, "", 6, %y, 60, LanguageParser::getPhrase("show_threads"));
   showAddLabel(%panel, "", 72, %y, 140, LanguageParser::getPhrase("show_sequences"));
   %y += 20;
   showAddList(%panel, threadList, 6, %y, 60, 120, "showUpdateThreadControl();");
   showAddList(%panel, sequenceList, 72, %y, $Show::PanelWidth - 78, 120, "showSelectSequence();");
   return %y + 120;
}

// A slider keeps its value in "$Show::<name>", which it shows on waking.
function showAddSlider(%panel, %name, %y, %phrase, %range)
{
   showAddLabel(%panel, "", 6, %y, 80, LanguageParser::getPhrase(%phrase));
   %panel.add(new GuiSliderCtrl(%name)
   {
      profile = EditorPanelProfile;
      position = 90 SPC %y;
      extent = $Show::PanelWidth - 96 SPC 18;
      range = %range;
      variable = "$Show::" @ %name;
   });
   return %y + 22;
}

function showAddThreadSliders(%panel, %y)
{
   %y = showAddSlider(%panel, showDetailSlider, %y, "show_detail", "0 1");
   %y = showAddSlider(%panel, threadPosition, %y, "show_position", "0 1");
   %y = showAddSlider(%panel, transitionPosition, %y, "show_transition", "0 1");
   showAddLabel(%panel, showScaleValue, 6, %y, 120, "");
   showAddLabel(%panel, transitionSignal, 130, %y, 20, " ");
   return %y + 20;
}

function showAddColourSliders(%panel, %y)
{
   %y = showAddSlider(%panel, emapAlpha, %y, "show_emap", "0 1");
   %y = showAddSlider(%panel, ambH, %y, "show_ambienthue", "0 360");
   %y = showAddSlider(%panel, ambS, %y, "show_ambientsaturation", "0 1");
   %y = showAddSlider(%panel, ambV, %y, "show_ambientvalue", "0 1");
   %y = showAddSlider(%panel, diffH, %y, "show_lighthue", "0 360");
   %y = showAddSlider(%panel, diffS, %y, "show_lightsaturation", "0 1");
   %y = showAddSlider(%panel, diffV, %y, "show_lightvalue", "0 1");
   return %y;
}

function showToggleCamera()
{
   $Show::Orbit = !$Show::Orbit;
   showSetCamera($Show::Orbit ? "true" : "false");
}

function showToggleKeyboard()
{
   $Show::Keyboard = !$Show::Keyboard;
   showSetKeyboard($Show::Keyboard ? "true" : "false");
}

// --- the file dialog ------------------------------------------------------------------

function createShowOpenDialog(%width, %height)
{
   %w = $Show::DialogWidth;
   %h = $Show::DialogHeight;
   %dialog = new GuiControl(ShowOpenDialog)
   {
      profile = EditorPanelProfile;
      position = (%width - %w) / 2 SPC (%height - %h) / 2;
      extent = %w SPC %h;
      visible = false;
   };
   showAddLabel(%dialog, "", 6, 4, %w - 12, LanguageParser::getPhrase("show_opentitle"));
   %list = (%h - 60);
   %trees = new GuiScrollCtrl()
   {
      profile = gui_profile_scroll;
      position = "6 26";
      extent = 200 SPC %list;
      hScrollBar = "dynamic";
      vScrollBar = "dynamic";
   };
   %trees.add(new GuiDirectoryTreeCtrl(ShowOpenTree)
   {
      profile = GuiTreeViewProfile;
      position = "0 0";
      extent = "200 16";
   });
   %dialog.add(%trees);
   %dialog.add(new GuiDirectoryFileListCtrl(ShowOpenFiles)
   {
      profile = GuiListBoxProfile;
      position = 212 SPC 26;
      extent = %w - 218 SPC %list;
   });
   showAddButton(%dialog, %w - 212, %h - 28, 100, "show_load", "showOpenSelected();");
   showAddButton(%dialog, %w - 106, %h - 28, 100, "show_cancel", "ShowOpenDialog.setVisible(false);");
   return %dialog;
}

// The dialog is made afresh each time, centred on the canvas as it is now,
// and the panel put back at the canvas's right edge: the window may have
// changed size since the screen was made.
function showOpenDialog()
{
   %width = getWord(Canvas.getExtent(), 0);
   %height = getWord(Canvas.getExtent(), 1);
   ShowPanel.resize(%width - $Show::PanelWidth, 0, $Show::PanelWidth, %height);
   if (isObject(ShowOpenDialog))
      ShowOpenDialog.delete();
   ShapeViewerGui.add(createShowOpenDialog(%width, %height));
   ShowOpenDialog.setVisible(true);
   if ($Show::OpenFolder !$= "")
   {
      ShowOpenTree.setSelectedPath($Show::OpenFolder);
      showListFolder($Show::OpenFolder);
   }
   echo("Shape viewer dialog at " @ ShowOpenDialog.getPosition() @ ", view at " @
        ShowView.getPosition() SPC ShowView.getExtent() @ ".");
}

function ShowOpenTree::onSelectPath(%this, %path)
{
   showListFolder(%path);
}

function ShowOpenFiles::onDoubleClick(%this)
{
   showOpenSelected();
}

function showOpenSelected()
{
   %file = ShowOpenFiles.getSelectedFile();
   if (%file $= "")
      return;
   ShowOpenDialog.setVisible(false);
   echo("Shape viewer loads " @ %file @ ".");
   showShapeLoad($Show::OpenFolder $= "" ? %file : $Show::OpenFolder @ "/" @ %file);
}

// --- keys -----------------------------------------------------------------------------

function showBindKeys()
{
   if (!isObject(ShowMoveMap))
   {
      new ActionMap(ShowMoveMap);
      ShowMoveMap.bind(keyboard, "w", showMoveForward);
      ShowMoveMap.bind(keyboard, "s", showMoveBackward);
      ShowMoveMap.bind(keyboard, "a", showMoveLeft);
      ShowMoveMap.bind(keyboard, "d", showMoveRight);
      ShowMoveMap.bind(keyboard, "e", showMoveUp);
      ShowMoveMap.bind(keyboard, "q", showMoveDown);
      ShowMoveMap.bind(keyboard, "left", showTurnLeft);
      ShowMoveMap.bind(keyboard, "right", showTurnRight);
      ShowMoveMap.bindCmd(keyboard, "o", "showToggleCamera();", "");
      ShowMoveMap.bindCmd(keyboard, "k", "showToggleKeyboard();", "");
   }
   $Show::Orbit = true;
   ShowMoveMap.push();
}

function showMoveForward(%value) { $showForwardAction = %value; }
function showMoveBackward(%value) { $showBackwardAction = %value; }
function showMoveLeft(%value) { $showLeftAction = %value; }
function showMoveRight(%value) { $showRightAction = %value; }
function showMoveUp(%value) { $showUpAction = %value; }
function showMoveDown(%value) { $showDownAction = %value; }
