// A mod that checks the audio script functions from inside the running
// client, on the bundled data root, and quits. Every result goes to the log.
// Lengths are whole milliseconds: the 35 ms click holds 771 frames at
// 22050 Hz, 34.97 ms.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   // The device opens as the game's start-up opens it: on a worker once the
   // main loop has drawn a frame. Music asked for meanwhile waits for it.
   echo("check driver asked " @ OpenALInitDriverAfterFrame("driverOpened"));
   SoundManager::crossfadeWithCurrent("theme_music", 2000);
   echo("check theme before the device " @ SoundManager::isTrackPlaying("theme_music"));
}

function driverOpened(%opened)
{
   echo("check driver " @ %opened);
   // The waiting theme starts at one of the sound manager's next ticks,
   // which on a busy machine may come late.
   stepWaitSettle("SoundManager::isTrackPlaying(\"theme_music\")", 0, "checkSounds");
}

function checkSounds()
{
   echo("check theme playing " @ SoundManager::isTrackPlaying("theme_music"));
   echo("check driver again " @ OpenALInitDriver());
   echo("check theme length " @ alxGetWaveLen("vexa/data/sound/music/theme_music.wav"));
   echo("check click length " @ alxGetWaveLen("vexa/data/sound/gui/button_click.wav"));

   new AudioDescription(CheckLoopDescription) { volume = 1; isLooping = true; type = 3; };
   new AudioProfile(CheckLoop) {
      filename = "vexa/data/sound/gui/options_sfx.wav";
      description = CheckLoopDescription;
   };
   $check::handle = alxPlay(CheckLoop);
   echo("check playing " @ alxIsPlaying($check::handle));

   SetFpsLimit(30);
   echo("check fps limit " @ GetFpsLimit());
   MinimizeWindow(1);
   schedule(500, 0, "finishChecks");
}

function finishChecks()
{
   echo("check still playing " @ alxIsPlaying($check::handle));
   alxStop($check::handle);
   echo("check stopped " @ alxIsPlaying($check::handle));
   quit();
}
