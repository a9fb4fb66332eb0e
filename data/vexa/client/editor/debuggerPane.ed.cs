// The script debugger's source pane: a window over the canvas showing one
// script file in "DebuggerSourceView" (a DbgFileView), a line a row, with
// "#" before the lines that hold a breakpoint and "=>" at the line where the
// script stopped. The console command dbgShowSource(file, line) opens it (the
// telnet debugger's remote end runs it with CEVAL when a script stops);
// dbgSourceBreak(line, on) marks a breakpoint, dbgHideSource() closes it.
// The lines of a loaded script on which a breakpoint can be set show "-"; a
// click in the gutter of such a line toggles its mark.

// Its profiles are editorProfiles.ed.cs's, loaded before it (main.cs loads
// the GUI editor first).

function createDebuggerSourcePane()
{
   %width = getWord(Canvas.getExtent(), 0);
   %height = getWord(Canvas.getExtent(), 1);
   editorCanvasLayer(DebuggerSourceLayer, GuiModelessDialogProfile);
   %window = new GuiWindowCtrl(DebuggerSourceWindow)
   {
      profile = GuiWindowProfile;
      position = "40 40";
      extent = %width - 80 SPC %height - 80;
      text = LanguageParser::getPhrase("editor_debugger_title");
      canMove = true;
      canClose = true;
      closeCommand = "dbgHideSource();";
      canMinimize = false;
      canMaximize = false;
   };
   DebuggerSourceLayer.add(%window);
   %scroll = editorScrollView(DebuggerSourceScroll, "4 24", %width - 88 SPC %height - 108,
                              "dynamic");
   %scroll.add(new DbgFileView(DebuggerSourceView)
   {
      profile = DbgFileViewProfile;
      position = "0 0";
      extent = %width - 108 SPC 20;
   });
   %window.add(%scroll);
}

// Shows the file in the pane with line (when above 0) as the stop line;
// false and an error when the file cannot be shown.
function dbgShowSource(%file, %line)
{
   if (!isObject(DebuggerSourceLayer))
      createDebuggerSourcePane();
   if (!DebuggerSourceView.open(%file))
   {
      error("dbgShowSource: the file " @ %file @ " cannot be shown.");
      return false;
   }
   DebuggerSourceWindow.setText(LanguageParser::getPhrase("editor_debugger_file", %file));
   // The loaded script's breakable lines get their "-" and take clicks.
   DebuggerSourceView.clearBreakPositions();
   %lines = dbgGetBreakableLines(%file);
   for (%i = 0; %i < getWordCount(%lines); %i++)
      DebuggerSourceView.setBreakPosition(getWord(%lines, %i));
   if (!DebuggerSourceLayer.isAwake())
      Canvas.pushDialog(DebuggerSourceLayer, 80);
   if (%line > 0)
      DebuggerSourceView.setCurrentLine(%line, true);
   return true;
}

function dbgSourceBreak(%line, %on)
{
   if (!isObject(DebuggerSourceView))
      return;
   if (%on)
      DebuggerSourceView.setBreak(%line);
   else
      DebuggerSourceView.removeBreak(%line);
}

function dbgHideSource()
{
   if (isObject(DebuggerSourceLayer) && DebuggerSourceLayer.isAwake())
      Canvas.popDialog(DebuggerSourceLayer);
}

function DebuggerSourceView::onSetBreakPoint(%this, %line)
{
   %this.setBreak(%line);
}

function DebuggerSourceView::onRemoveBreakPoint(%this, %line)
{
   %this.removeBreak(%line);
}
