// Glade's background sound, made by every client for itself (the ambient
// objects are never sent): soft wind (tools/makeSounds.py) that swells and
// ebbs at random. Seen through the advanced camera, the audio map
// (tools/makeAudioMaps.py) keeps it full over the clearing and quieter
// towards the terrain's edges.

// The terrain's extent for the audio maps: TerrainBlock GladeTerrain, 256
// squares of 8 units centred on the origin.
function getAtlasSizeInfo()
{
   return "-1024 -1024";
}

if (!isObject(GladeWindLoop))
   new AudioDescription(GladeWindLoop)
   {
      volume = 1;
      isLooping = true;
      type = 1; // ambient
   };
if (!isObject(GladeWindProfile))
   new AudioProfile(GladeWindProfile)
   {
      filename = "vexa/data/sound/ambient/glade_wind.wav";
      description = GladeWindLoop;
   };

new SimGroup(AmbientAudioSet)
{
   new AmbientSound(GladeWind)
   {
      audioProfile = GladeWindProfile;
      heightFactor = 0.002;
      maxVolumeChange = 0.02;
      volumeLow = 0.3;
      volumeHigh = 0.7;
      timeUpLow = 3000;
      timeUpHigh = 6000;
      timeTopLow = 2000;
      timeTopHigh = 5000;
      timeDownLow = 3000;
      timeDownHigh = 6000;
      timeBottomLow = 2000;
      timeBottomHigh = 6000;
   };
};

// The map needs the advanced camera's place; the strategy camera has none
// to give, and the wind then plays unshaped.
if (isObject(ServerConnection) &&
    ServerConnection.getControlObject().getClassName() $= "AdvancedCamera")
   GladeWind.audioMapName = "glade_audio";
GladeWind.play();
