// The game's main script: opens the window once the engine has started,
// shows the loading screen while the rest of the start-up runs, then the
// title screen.

echo("Game scripts from " @ $Game::Path);

// The loading screen's bar at this fraction with the phrase of the step,
// drawn at once (the start-up does not return to the main loop until the
// title screen is built).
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
   }
   StartupGuiLoadingProgress.setText(LanguageParser::getPhrase(%phrase));
   StartupGuiLoadingProgress.setProgressValue(%fraction);
   Canvas.repaint();
}

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./client/gui/profiles.cs");
   exec("./client/gui/kitProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   loadingStep(0.1, "loading_start");
   exec("./client/ui/mainMenu/frontEnd.cs");
   loadingStep(0.4, "loading_interface");
   if (OpenALInitDriver())
      SoundManager::crossfadeWithCurrent("theme_music", 2000);
   else
      echo("Sound is off: no OpenAL device could be opened.");
   loadingStep(0.8, "loading_sound");
   loadingStep(1.0, "loading_titlescreen");
   GUI_Build_Mainmenu();
   StartupLoading.delete();
}

function onExit()
{
   echo("Thaumarchs shutting down.");
   OpenALShutdownDriver();
}
