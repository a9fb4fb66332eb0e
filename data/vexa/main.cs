// The game's main script: opens the window once the engine has started.

echo("Game scripts from " @ $Game::Path);

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("./client/gui/profiles.cs");
   exec("./client/gui/kitProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   exec("./client/ui/mainMenu/frontEnd.cs");
   if (OpenALInitDriver())
      SoundManager::crossfadeWithCurrent("theme_music", 2000);
   else
      echo("Sound is off: no OpenAL device could be opened.");
   GUI_Build_Mainmenu();
}

function onExit()
{
   echo("Thaumarchs shutting down.");
   OpenALShutdownDriver();
}
