// The looks the editors' tools share: the inspector's rows (the names its
// rows look up: the plain and file-name text edits, the pop-up lists, the
// check box, the browse buttons and the row itself), the GUI
// editor's own parts (menu bar, rulers' frame, the editing area) and the
// debugger's source pane. Made after profiles.cs, whose default they start
// from; run once (a second exec finds them made).

if (!isObject(GuiInspectorFieldProfile))
{

// A row: caption on the left in the panel's light text.
new GuiControlProfile(GuiInspectorFieldProfile)
{
   opaque = true;
   fillColor = "44 48 58 255";
   fillColorHL = "60 66 80 255";
   border = false;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "225 225 225 255";
   fontColorHL = "255 255 255 255";
};

// The text edit of every plain, file-name and colour row.
new GuiControlProfile(GuiInspectorTextEditProfile)
{
   opaque = true;
   border = true;
   fillColor = "250 250 250 255";
   fillColorHL = "190 210 255 255";
   borderColor = "40 40 40 255";
   borderColorHL = "0 0 0 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "0 0 0 255";
   fontColorHL = "0 0 0 255";
   fontColorSEL = "255 255 255 255";
   cursorColor = "0 0 0 255";
   textOffset = "2 1";
   canKeyFocus = true;
   autoSizeHeight = false;
   tab = true;
};

// The pop-up lists of enumerations, profiles and datablocks.
new GuiControlProfile(InspectorTypeEnumProfile : GuiInspectorTextEditProfile)
{
   fillColorHL = "150 180 240 255";
   fontColorHL = "0 0 0 255";
   textOffset = "4 1";
};

// The check box: the radio button's pieces (off, on, held).
new GuiControlProfile(InspectorTypeCheckboxProfile)
{
   bitmap = "vexa/client/gui/images/radioButton";
   fontSize = 14;
   canKeyFocus = true;
   modal = true;
};

// The "..." buttons of file-name and colour rows.
new GuiControlProfile(GuiInspectorTypeFileNameProfile)
{
   opaque = true;
   border = true;
   fillColor = "196 196 204 255";
   fillColorHL = "220 220 228 255";
   borderColor = "30 30 30 255";
   borderColorHL = "0 0 0 255";
   fontType = "Arial";
   fontSize = 12;
   fontColor = "0 0 0 255";
   fontColorHL = "0 0 0 255";
   justify = "center";
};

// The GUI editor's menu bar and its drop-down lists (light, dark text).
new GuiControlProfile(GuiEditorMenuBarProfile)
{
   opaque = true;
   border = false;
   fillColor = "212 208 200 255";
   fillColorHL = "40 80 160 255";
   borderColor = "90 90 90 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "0 0 0 255";
   fontColorHL = "255 255 255 255";
   fontColorNA = "128 128 128 255";
   modal = true;
   mouseOverSelected = true;
};

// The editor's back, around the edited screen.
new GuiControlProfile(GuiEditorBackProfile)
{
   opaque = true;
   fillColor = "96 100 110 255";
   border = false;
};

// The editing control itself: takes the mouse and the keys, draws nothing.
new GuiControlProfile(GuiEditorProfile)
{
   opaque = false;
   modal = true;
   canKeyFocus = true;
};

// The class pop-up over the editor.
new GuiControlProfile(GuiEditorPopUpProfile : InspectorTypeEnumProfile)
{
   canKeyFocus = false;
};

// The debugger's source pane, on its scroll view's dark ground: light text,
// a line with a breakpoint (and its "#") in red, the stop line and search
// hits on blue.
new GuiControlProfile(DbgFileViewProfile)
{
   opaque = false;
   fillColorHL = "40 70 140 255";
   fontType = "Courier New";
   fontSize = 14;
   fontColor = "225 225 225 255";
   fontColorHL = "255 60 60 255";
   modal = true;
   canKeyFocus = true;
};

// The buttons of the editors' windows.
new GuiControlProfile(EditorWindowButtonProfile : GuiInspectorTypeFileNameProfile)
{
   fontSize = 14;
};

// The pickers' captions.
new GuiControlProfile(EditorPickerTextProfile)
{
   modal = false;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "240 236 220 255";
};

}

// The cursors the GUI editor looks up by name: the mission editor's pictures
// (tools/makeEditorCursorArt.py).
function editorMakeCursor(%name, %picture, %hotSpot)
{
   if (isObject(%name))
      return;
   new GuiCursor(%name)
   {
      bitmapName = "vexa/client/editor/images/" @ %picture;
      hotSpot = %hotSpot;
   };
}

editorMakeCursor("MoveCursor", "moveCursor", "16 16");
editorMakeCursor("UpDownCursor", "upDownCursor", "16 16");
editorMakeCursor("LeftRightCursor", "leftRightCursor", "16 16");
editorMakeCursor("NWSECursor", "diagRightCursor", "16 16");
editorMakeCursor("NESWCursor", "diagLeftCursor", "16 16");

// --- the parts the editors' windows share ------------------------------------------

// A scroll view in the scroll bars' look; the vertical bar shows when needed,
// the horizontal one as hBar says ("dynamic", "alwaysOff").
function editorScrollView(%name, %position, %extent, %hBar)
{
   return new GuiScrollCtrl(%name)
   {
      profile = gui_profile_scroll;
      position = %position;
      extent = %extent;
      hScrollBar = %hBar;
      vScrollBar = "dynamic";
   };
}

// A titled window without minimise, maximise or resizing; movable when asked.
function editorWindow(%name, %position, %extent, %title, %canMove)
{
   return new GuiWindowCtrl(%name)
   {
      profile = GuiWindowProfile;
      position = %position;
      extent = %extent;
      text = %title;
      canMove = %canMove;
      canClose = false;
      canMinimize = false;
      canMaximize = false;
      resizeWidth = false;
      resizeHeight = false;
   };
}

// A control covering the canvas and following its size: an editor's screen,
// or the layer a window is pushed on.
function editorCanvasLayer(%name, %profile)
{
   return new GuiControl(%name)
   {
      profile = %profile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
}
