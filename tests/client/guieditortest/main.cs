// A mod for guiEditorClientTest.py: shows the screen of editMe.gui (loaded
// through the GUI editor's loader, so that the editor saves it back there),
// which the test then edits in the GUI editor (F10) through the X server.
// It logs where the button and the inspector's row showing the button's
// text are on the screen, whenever they change. F9 closes the editor and
// loads the saved screen again; F8 loads debugMe.cs and opens the
// debugger's source pane on it with a breakpoint at line 4 and the stop line 6.

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/controlProfiles.cs");
   exec("vexa/client/gui/containerProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   exec("vexa/client/editor/guiEditor.ed.cs");
   exec("vexa/client/editor/debuggerPane.ed.cs");
   new GuiControlProfile(EditMeScreenProfile) { opaque = true; fillColor = "0 0 96 255"; };
   new GuiControlProfile(EditMeButtonProfile)
   {
      opaque = true;
      border = true;
      fillColor = "150 150 150 255";
      fontColor = "0 0 0 255";
      fontSize = 14;
      justify = "center";
   };
   Canvas.setContent(guiEditorLoadScreen("guieditortest/editMe.gui"));
   GlobalActionMap.bindCmd(keyboard, "f9", "reloadEditMe();", "");
   GlobalActionMap.bindCmd(keyboard, "f8", "showDebugMe();", "");
   schedule(100, 0, "reportPlaces");
   echo("check ready");
}

// Logs the button's and the text row's places when they change.
function reportPlaces()
{
   if (isObject(EditMeButton) && EditMeButton.isAwake())
   {
      %button = EditMeButton.getGlobalPosition() SPC EditMeButton.getExtent();
      if (%button !$= $Report::Button)
         echo("button at " @ %button);
      $Report::Button = %button;
      if ($Report::Text !$= EditMeButton.text)
         echo("button text " @ EditMeButton.text);
      $Report::Text = EditMeButton.text;
   }
   %text = isObject(EditMeButton) ? EditMeButton.text : "";
   %row = isObject(GuiEditorInspector) && %text !$= "" ? findTextRow(GuiEditorInspector, %text) : 0;
   %place = %row ? %row.getGlobalPosition() SPC %row.getExtent() : "";
   if (%place !$= $Report::Row && %place !$= "")
      echo("text row at " @ %place);
   $Report::Row = %place;
   schedule(100, 0, "reportPlaces");
}

// The inspector's text edit showing that text, depth first; 0 when none.
function findTextRow(%control, %text)
{
   for (%i = 0; %i < %control.getCount(); %i++)
   {
      %child = %control.getObject(%i);
      if (%child.getClassName() $= "GuiTextEditCtrl" && %child.getText() $= %text)
         return %child;
      %found = findTextRow(%child, %text);
      if (%found)
         return %found;
   }
   return 0;
}

function reloadEditMe()
{
   if (isObject(GuiEditorGui) && GuiEditorGui.isAwake())
      toggleGuiEditor();
   if (isObject(EditMeScreen))
      EditMeScreen.delete();
   %screen = guiEditorLoadScreen("guieditortest/editMe.gui");
   if (!%screen)
      return;
   Canvas.setContent(%screen);
   echo("check reloaded \"" @ EditMeButton.text @ "\" at " @ EditMeButton.getPosition());
}

function showDebugMe()
{
   exec("./debugMe.cs");
   if (!dbgShowSource("guieditortest/debugMe.cs", 6))
      return;
   dbgSourceBreak(4, true);
   // The rows' place: the view's corner, its extent and its line count.
   echo("source view at " @ DebuggerSourceView.getGlobalPosition() SPC
        DebuggerSourceView.getExtent() SPC 8);
}
