// The metrics texts the model viewer's statistics panel shows every tick:
// the frame rate of the 3D views ("$TSControl::frameCount" frames over the
// real time between two readings, half a second apart at least) and the
// live particles of every emitter with their recent peak.

$Metrics::Fps = 0;

function fpsMetricsCallback()
{
   %now = getRealTime();
   %frames = $TSControl::frameCount;
   if ($Metrics::FpsSince $= "")
   {
      $Metrics::FpsSince = %now;
      $Metrics::FpsFrames = %frames;
   }
   %elapsed = %now - $Metrics::FpsSince;
   if (%elapsed >= 500)
   {
      $Metrics::Fps = mFloor((%frames - $Metrics::FpsFrames) * 1000 / %elapsed);
      $Metrics::FpsSince = %now;
      $Metrics::FpsFrames = %frames;
   }
   return LanguageParser::getPhrase("viewer_fps") SPC $Metrics::Fps;
}

function particleMetricsCallback()
{
   return LanguageParser::getPhrase("viewer_particles") SPC getParticleCount() SPC
          "(" @ LanguageParser::getPhrase("viewer_peak") SPC getMaxParticleCount() @ ")";
}
