// A mod that checks the audio script functions from inside the running
// client, on the bundled data root, and quits. Every result goes to the log.
// Lengths are whole milliseconds: the 35 ms click holds 771 frames at
// 22050 Hz, 34.97 ms.

function OnStart()
{
   createCanvas("Thaumarchs");
   echo("check driver " @ OpenALInitDriver());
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
