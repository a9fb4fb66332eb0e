// The title screen's music as the game's own start-up plays it, beside the
// game's scripts: the sound device opens only once the title screen has been
// drawn; the music the title asked for waits for it, then plays.

exec("./steps.cs");

package TitleMusicCheck
{
   function startTitleScreen()
   {
      Parent::startTitleScreen();
      echo("check music before the title is drawn " @
           SoundManager::isTrackPlaying("theme_music"));
   }

   function soundStarted(%opened)
   {
      Parent::soundStarted(%opened);
      echo("check sound device " @ %opened);
      // The waiting music starts at one of the sound manager's next ticks,
      // which on a busy machine may come late.
      stepWaitSettle("SoundManager::isTrackPlaying(\"theme_music\")", 0, "checkTitleMusic");
   }
};
activatePackage(TitleMusicCheck);

function checkTitleMusic()
{
   echo("check title music " @ SoundManager::isTrackPlaying("theme_music"));
   quit();
}

// A device that never reports leaves the checks above unlogged.
stepsQuitAtLimit("the sound device");
