// The GUI editor, in which modders lay out screens. F10 (bound on the global
// action map) opens it on the screen the canvas shows and closes it again,
// putting the screen back. Its screen, "GuiEditorGui":
//   - the menu bar "GuiEditorMenuBar": File (Open, Save), Layout (the seven
//     alignments and spacings of GuiEditCtrl::justify, their item ids the
//     modes) and Order (to the front, to the back);
//   - the class pop-up "GuiEditorClassList": choosing a class adds a new
//     control of it to the container being edited;
//   - the rulers along the top and the left of the editing area, a scroll
//     view holding "GuiEditorContent": the edited screen with the editing
//     control "GuiEditor" (a GuiEditCtrl) over it, both the screen's size;
//   - the inspector window on the right: "GuiEditorInspector" shows the
//     fields of the single selected control and writes edits back.
// Save writes the edited screen into the file it came from (the text around
// the object markers kept) and compiles it, since only compiled scripts run;
// a screen not loaded through guiEditorLoadScreen goes to
// "vexa/client/gui/<name>.gui". Open picks a file with getLoadFilename and
// edits the screen it makes.

exec("./editorProfiles.ed.cs");
exec("./pickers.ed.cs");

$GuiEditor::MenuHeight = 20;
$GuiEditor::ToolHeight = 26;
$GuiEditor::RulerSize = 20;
$GuiEditor::InspectorWidth = 300;

// --- loading and saving screens ------------------------------------------------------

// Runs a screen's file and returns the control it makes (the last one made at
// the top level); 0 and an error when it makes none. The file is kept as the
// screen's own for Save.
function guiEditorLoadScreen(%file)
{
   if (!isFile(%file))
   {
      error("guiEditorLoadScreen: there is no file " @ %file @ ".");
      return 0;
   }
   // Only compiled scripts run: a screen written by hand is compiled first.
   if (!compile(%file))
   {
      error("guiEditorLoadScreen: " @ %file @ " does not compile.");
      return 0;
   }
   // A control files itself in GuiGroup when it is made: the screen is the
   // last control the file added there.
   %before = GuiGroup.getCount();
   exec(%file);
   %screen = 0;
   for (%i = GuiGroup.getCount() - 1; %i >= %before && !%screen; %i--)
      if (GuiGroup.getObject(%i).isMemberOfClass("GuiControl"))
         %screen = GuiGroup.getObject(%i);
   if (!%screen)
   {
      error("guiEditorLoadScreen: " @ %file @ " makes no control.");
      return 0;
   }
   $GuiEditor::FileOf[%screen.getId()] = %file;
   return %screen;
}

// The file Save writes a screen to.
function guiEditorFileOf(%screen)
{
   %file = $GuiEditor::FileOf[%screen.getId()];
   if (%file !$= "")
      return %file;
   %name = %screen.getName();
   return "vexa/client/gui/" @ (%name $= "" ? "screen" @ %screen.getId() : %name) @ ".gui";
}

function guiEditorSave()
{
   %screen = $GuiEditor::Screen;
   if (!isObject(%screen))
      return false;
   %file = guiEditorFileOf(%screen);
   if (!%screen.save(%file))
   {
      error("The screen could not be saved to " @ %file @ ".");
      return false;
   }
   if (!compile(%file))
   {
      error("The saved screen " @ %file @ " does not compile.");
      return false;
   }
   echo("Saved the screen to " @ %file @ ".");
   return true;
}

// Loads a screen's file and edits it in place of the screen being edited
// (deleted when it came from the same file: the file makes it anew).
function guiEditorOpen(%file)
{
   %old = $GuiEditor::Screen;
   if (isObject(%old) && $GuiEditor::FileOf[%old.getId()] $= %file)
   {
      GuiEditorInspector.uninspect();
      %old.delete();
   }
   %screen = guiEditorLoadScreen(%file);
   if (!%screen)
      return false;
   guiEditorEdit(%screen);
   return true;
}

// The Open item's file picker answers through this object's apply.
function guiEditorPickScreen()
{
   if (!isObject(GuiEditorOpenTarget))
      new ScriptObject(GuiEditorOpenTarget);
   getLoadFilename("*.gui", GuiEditorOpenTarget.getId() @ ".apply", $GuiEditor::File);
}

function GuiEditorOpenTarget::apply(%this, %file)
{
   guiEditorOpen(%file);
}

// --- opening and closing -----------------------------------------------------------------

function toggleGuiEditor()
{
   if (isObject(GuiEditorGui) && GuiEditorGui.isAwake())
   {
      guiEditorClose();
      return;
   }
   %screen = Canvas.getContent();
   if (!isObject(%screen))
      return;
   guiEditorEdit(%screen);
}

// Shows the editor with that screen in its editing area.
function guiEditorEdit(%screen)
{
   if (!isObject(GuiEditorGui))
      createGuiEditor();
   %old = $GuiEditor::Screen;
   if (isObject(%old) && %old != %screen.getId() && GuiEditorContent.isMember(%old))
      GuiGroup.add(%old);
   $GuiEditor::Screen = %screen.getId();
   $GuiEditor::File = guiEditorFileOf(%screen);
   Canvas.setContent(GuiEditorGui);
   %extent = %screen.getExtent();
   GuiEditorContent.setExtent(getWord(%extent, 0), getWord(%extent, 1));
   GuiEditor.setExtent(getWord(%extent, 0), getWord(%extent, 1));
   // The screen first, drawn under the editing control, which takes the mouse.
   GuiEditorContent.add(%screen);
   GuiEditorContent.bringToFront(%screen);
   GuiEditorInspector.uninspect();
   GuiEditor.setRoot(%screen);
   GuiEditor.makeFirstResponder(true);
   echo("GUI editor shown on " @ %screen.getName() @ ".");
}

// Hides the editor, the edited screen shown on the canvas again.
function guiEditorClose()
{
   GuiEditorInspector.uninspect();
   %screen = $GuiEditor::Screen;
   if (isObject(%screen))
      Canvas.setContent(%screen);
   echo("GUI editor hidden.");
}

GlobalActionMap.bindCmd(keyboard, "f10", "toggleGuiEditor();", "");

// --- the editor's screen -----------------------------------------------------------------

function createGuiEditor()
{
   %width = getWord(Canvas.getExtent(), 0);
   %height = getWord(Canvas.getExtent(), 1);
   editorCanvasLayer(GuiEditorGui, GuiEditorBackProfile);
   GuiEditorGui.add(createGuiEditorMenuBar(%width));
   GuiEditorGui.add(new GuiControlListPopUp(GuiEditorClassList)
   {
      profile = GuiEditorPopUpProfile;
      position = 4 SPC $GuiEditor::MenuHeight + 3;
      extent = "200 20";
      command = "guiEditorAddNew();";
   });
   %areaLeft = $GuiEditor::RulerSize;
   %areaTop = $GuiEditor::MenuHeight + $GuiEditor::ToolHeight + $GuiEditor::RulerSize;
   %areaWidth = %width - %areaLeft - $GuiEditor::InspectorWidth;
   %areaHeight = %height - %areaTop;
   createGuiEditorArea(%areaLeft, %areaTop, %areaWidth, %areaHeight);
   GuiEditorGui.add(createGuiEditorInspector(%width - $GuiEditor::InspectorWidth,
                                             $GuiEditor::MenuHeight + $GuiEditor::ToolHeight,
                                             $GuiEditor::InspectorWidth,
                                             %height - $GuiEditor::MenuHeight -
                                             $GuiEditor::ToolHeight));
}

// The rulers and the scrolled editing area.
function createGuiEditorArea(%left, %top, %width, %height)
{
   %scroll = editorScrollView(GuiEditorScroll, %left SPC %top, %width SPC %height, "dynamic");
   %scroll.horizSizing = "width";
   %scroll.vertSizing = "height";
   %content = new GuiControl(GuiEditorContent)
   {
      profile = GuiDefaultProfile;
      position = "0 0";
      extent = "640 480";
   };
   %content.add(new GuiEditCtrl(GuiEditor)
   {
      profile = GuiEditorProfile;
      position = "0 0";
      extent = "640 480";
   });
   %scroll.add(%content);
   GuiEditorGui.add(%scroll);
   %size = $GuiEditor::RulerSize;
   GuiEditorGui.add(new GuiEditorRuler(GuiEditorTopRuler)
   {
      profile = GuiDefaultProfile;
      horizSizing = "width";
      position = %left SPC %top - %size;
      extent = %width SPC %size;
      refCtrl = "GuiEditorScroll";
   });
   GuiEditorGui.add(new GuiEditorRuler(GuiEditorLeftRuler)
   {
      profile = GuiDefaultProfile;
      vertSizing = "height";
      position = 0 SPC %top;
      extent = %size SPC %height;
      refCtrl = "GuiEditorScroll";
   });
}

function createGuiEditorInspector(%left, %top, %width, %height)
{
   %window = editorWindow(GuiEditorInspectorWindow, %left SPC %top, %width SPC %height,
                          LanguageParser::getPhrase("editor_inspector_title"), false);
   %window.horizSizing = "left";
   %window.vertSizing = "height";
   %scroll = editorScrollView("", "4 24", %width - 8 SPC %height - 28, "alwaysOff");
   %scroll.vertSizing = "height";
   %scroll.add(new GuiInspector(GuiEditorInspector)
   {
      profile = GuiDefaultProfile;
      position = "0 0";
      extent = %width - 28 SPC 20;
   });
   %window.add(%scroll);
   return %window;
}

// --- the menu bar ------------------------------------------------------------------------

function createGuiEditorMenuBar(%width)
{
   %bar = new GuiMenuBar(GuiEditorMenuBar)
   {
      profile = GuiEditorMenuBarProfile;
      horizSizing = "width";
      position = "0 0";
      extent = %width SPC $GuiEditor::MenuHeight;
   };
   %bar.addMenu(LanguageParser::getPhrase("editor_menu_file"), 1);
   %bar.addMenuItem(1, LanguageParser::getPhrase("editor_menu_open"), 1);
   %bar.addMenuItem(1, LanguageParser::getPhrase("editor_menu_save"), 2);
   %bar.addMenu(LanguageParser::getPhrase("editor_menu_layout"), 2);
   // The phrases of justify's modes 0 to 6.
   %layouts = "editor_justify_left editor_justify_centre editor_justify_right editor_justify_top " @
              "editor_justify_bottom editor_justify_vspace editor_justify_hspace";
   for (%mode = 0; %mode < 7; %mode++)
      %bar.addMenuItem(2, LanguageParser::getPhrase(getWord(%layouts, %mode)), %mode);
   %bar.addMenu(LanguageParser::getPhrase("editor_menu_order"), 3);
   %bar.addMenuItem(3, LanguageParser::getPhrase("editor_order_front"), 1);
   %bar.addMenuItem(3, LanguageParser::getPhrase("editor_order_back"), 2);
   return %bar;
}

function GuiEditorMenuBar::onMenuItemSelect(%this, %menuId, %menu, %itemId, %item)
{
   switch (%menuId)
   {
   case 1:
      if (%itemId == 1)
         guiEditorPickScreen();
      else if (%itemId == 2)
         guiEditorSave();
   case 2:
      GuiEditor.justify(%itemId);
   case 3:
      if (%itemId == 1)
         GuiEditor.bringToFront();
      else if (%itemId == 2)
         GuiEditor.pushToBack();
   }
}

// --- new controls and the inspector ------------------------------------------------------

// A new control of the chosen class, in the container being edited.
function guiEditorAddNew()
{
   %class = GuiEditorClassList.getText();
   if (!isClass(%class) || stripChars(%class, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !$= "")
      return;
   %control = eval("return new " @ %class @ "();");
   if (!isObject(%control))
      return;
   if (!%control.isMemberOfClass("GuiControl"))
   {
      %control.delete();
      return;
   }
   %control.setProfile(GuiDefaultProfile);
   %control.setPosition(10, 10);
   %control.setExtent(64, 20);
   GuiEditor.addNewCtrl(%control);
}

function GuiEditor::onClearSelected(%this)
{
   GuiEditorInspector.uninspect();
}

function GuiEditor::onAddSelected(%this, %id)
{
   GuiEditorInspector.inspect(%id);
}

function GuiEditor::onSelect(%this, %id)
{
   GuiEditorInspector.inspect(%id);
}

function GuiEditor::onDelete(%this)
{
   GuiEditorInspector.uninspect();
}
