// The game's main script: opens the window once the engine has started,
// shows the loading screen while the rest of the start-up runs, then the
// title screen.

echo("Game scripts from " @ $Game::Path);

// The loading screen's bar at this fraction with the phrase of the step,
// drawn at once (the main loop may run several steps in one pass) when the
// phrase is new and the renderer has finished the frames shown before. A
// step taken while it still draws an earlier one queues no frame of its own:
// the title screen would only wait behind it.
function loadingStep(%fraction, %phrase)
{
   if (!isObject(StartupLoading))
   {
      new GuiLoadingStartup(StartupLoading)
      {
         profile = "gui_profile_default";
         horizSizing = "width";
         vertSizing = "height";
         position = "0 0";
         extent = Canvas.getExtent();
      };
      Canvas.setContent(StartupLoading);
      // Gold under the bar's white text.
      StartupGuiLoadingProgress.setColor(150, 110, 40);
   }
   StartupGuiLoadingProgress.setText(LanguageParser::getPhrase(%phrase));
   StartupGuiLoadingProgress.setProgressValue(%fraction);
   if (%phrase !$= $Startup::ShownPhrase && Canvas.repaintIfRendererIdle())
      $Startup::ShownPhrase = %phrase;
}

// The start-up steps follow one another through the scheduler without
// waiting in between: each repaints the loading screen itself, so the bar
// shows every step the renderer keeps up with also when the main loop runs
// several in one pass.
$Startup::StepDelay = 0;

function OnStart()
{
   // The loading screen's and the title screen's pictures are stored
   // block-compressed: they are uploaded as they are read, with nothing to
   // decode ahead (preloadBitmap decodes PNG pictures on workers).
   createCanvas("Thaumarchs");
   exec("./client/materials.cs");
   exec("./client/gui/profiles.cs");
   exec("./client/gui/controlProfiles.cs");
   exec("./client/gui/kitProfiles.cs");
   exec("./client/gui/worldPaneProfiles.cs");
   exec("./client/gui/armyHqProfiles.cs");
   exec("./client/gui/containerProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   // F10 opens the GUI editor on any screen; dbgShowSource the debugger's
   // source pane.
   exec("./client/editor/guiEditor.ed.cs");
   exec("./client/editor/debuggerPane.ed.cs");
   // "--edit FILE": the mission editor on that mission instead of the title
   // screen (which follows when the mission cannot be opened).
   %mission = editArgument();
   if (%mission !$= "")
   {
      exec("./client/editor/editor.ed.cs");
      if (editMission(%mission))
         return;
   }
   // "--models": the model viewer instead of the title screen.
   if (modelViewerAsked() && startModelViewer())
      return;
   // "--islands": the island connections editor instead of the title
   // screen (which follows when the editor cannot be made).
   if (switchAsked("--islands") && startIslandTool())
      return;
   // "--show FILE": the shape viewer on that shape file; given a folder,
   // its open dialog lists that folder's shapes.
   %shape = switchArgument("--show");
   if (%shape !$= "")
   {
      showTool();
      if (isFile(%shape))
         showShapeLoad(%shape);
      else
         showOpenFolder(%shape);
      return;
   }
   loadingStep(0.1, "loading_start");
   schedule($Startup::StepDelay, 0, "startInterface");
}

// Whether the command line holds "--models".
function modelViewerAsked()
{
   return switchAsked("--models");
}

// Whether the command line holds the switch (one without an argument).
function switchAsked(%switch)
{
   for (%i = 1; %i < $Game::argc; %i++)
      if ($Game::argv[%i] $= %switch)
         return true;
   return false;
}

// The island connections editor (islandEditor.ed.cs) fills the canvas;
// false when it could not be made.
function startIslandTool()
{
   if (!isFunction("startIslandEditor") && !exec("./client/editor/islandEditor.ed.cs"))
   {
      error("Island editor: its script is missing");
      return false;
   }
   return startIslandEditor();
}

// The model viewer fills the canvas; it runs the scripts it needs itself.
// The unit types' datablock method (squads.cs with the hero datablocks)
// comes first, so that the viewer's unit types make their figures.
function startModelViewer()
{
   exec("./data/battle/squads.cs");
   %viewer = new GuiModelViewer(GUI_ModelViewer)
   {
      profile = "gui_profile_default";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   if (!isObject(%viewer))
      return false;
   Canvas.setContent(%viewer);
   return true;
}

// The argument after "--edit" on the command line; "" without one.
function editArgument()
{
   return switchArgument("--edit");
}

// The argument after a switch on the command line; "" without one.
function switchArgument(%switch)
{
   for (%i = 1; %i < $Game::argc; %i++)
      if ($Game::argv[%i] $= %switch)
      {
         if (%i + 1 < $Game::argc)
            return $Game::argv[%i + 1];
         error(%switch @ " needs a file.");
      }
   return "";
}

// The shape viewer's screen (shapeViewer.ed.cs); the console opens it too.
function showTool()
{
   if (!isFunction("showOpenViewer"))
      exec("./client/editor/shapeViewer.ed.cs");
   showOpenViewer();
}

function startInterface()
{
   exec("./client/ui/mainMenu/frontEnd.cs");
   exec("./client/ui/lobby/lobby.cs");
   exec("./client/ui/assembly/assembly.cs");
   exec("./client/ui/precautions/precautions.cs");
   exec("./client/ui/autoUpdate/autoUpdate.cs");
   exec("./data/battle/battle.cs");
   // Before any login: the login tells the game server this port.
   openBattlePort();
   loadingStep(0.4, "loading_interface");
   schedule($Startup::StepDelay, 0, "startSound");
}

// The sound device is asked for with the title screen (startTitleScreen);
// the step stays on the loading screen.
function startSound()
{
   loadingStep(0.8, "loading_sound");
   schedule($Startup::StepDelay, 0, "startTitleScreen");
}

// The title screen replaces the loading screen. The sound device opens on a
// worker once the main loop has drawn the title: opening it zero-fills
// megabytes, which would only slow that first frame. The music the title
// asks for waits for the device in the sound manager; soundStarted reports
// how the open ended.
function startTitleScreen()
{
   loadingStep(1.0, "loading_titlescreen");
   OpenALInitDriverAfterFrame("soundStarted");
   GUI_Build_Mainmenu();
   StartupLoading.delete();
}

function soundStarted(%opened)
{
   if (!%opened)
      echo("Sound is off: no OpenAL device could be opened.");
}

// The engine reports every movement of the mouse's axes here ("X" or "Y"
// and the distance); nothing of the game follows them yet.
function MouseMoveCallback(%axis, %distance)
{
}

function onExit()
{
   echo("Thaumarchs shutting down.");
   OpenALShutdownDriver();
}
