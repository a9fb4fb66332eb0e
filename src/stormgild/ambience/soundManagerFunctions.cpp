// The script functions of the namespace "SoundManager", called from scripts as
// SoundManager::fadeOutAll(2000) and so on. A namespace call passes no object:
// argv[0] is the function name, the script arguments follow, and the
// registered counts include the name. Usage texts are empty.
#include "stormgild/ambience/soundManager.h"

#include "console/consoleObject.h"
#include "platform/platformString.h"

namespace
{
using Thaumarchs::SoundManager;

const char* const kSoundFilesList = "vexa/data/soundfiles.xml";

void soundReload(SimObject*, S32, const char**)
{
   SoundManager::getInstance()->load(kSoundFilesList);
}

void soundDump(SimObject*, S32, const char**)
{
   SoundManager::getInstance()->dump();
}

void soundStopAll(SimObject*, S32, const char**)
{
   SoundManager::getInstance()->stopAll();
}

void soundFadeOutAll(SimObject*, S32, const char** argv)
{
   SoundManager::getInstance()->fadeOutAll(strToInt(argv[1]));
}

void soundCrossfade(SimObject*, S32, const char** argv)
{
   SoundManager::getInstance()->crossfadeWithCurrent(argv[1], strToInt(argv[2]));
}

bool soundIsPlaying(SimObject*, S32, const char** argv)
{
   return alxIsPlaying(AUDIOHANDLE(strToInt(argv[1])));
}

// (name): true when a track of that name is listed and its sound plays.
bool soundIsTrackPlaying(SimObject*, S32, const char** argv)
{
   for (const Thaumarchs::SoundTrack& track : SoundManager::getInstance()->getTracks())
      if (track.name == argv[1] && alxIsPlaying(track.handle))
         return true;
   return false;
}

// namespace, function, callback, usage, minimum and maximum count
ConsoleRegistration gSoundReload("SoundManager", "reload", soundReload, "", 1, 1);
ConsoleRegistration gSoundDump("SoundManager", "dump", soundDump, "", 1, 1);
ConsoleRegistration gSoundStopAll("SoundManager", "stopAll", soundStopAll, "", 1, 1);
ConsoleRegistration gSoundFadeOutAll("SoundManager", "fadeOutAll", soundFadeOutAll, "", 2, 2);
ConsoleRegistration gSoundCrossfade("SoundManager", "crossfadeWithCurrent", soundCrossfade, "", 3,
                                    3);
ConsoleRegistration gSoundIsPlaying("SoundManager", "isPlaying", soundIsPlaying, "", 2, 2);
ConsoleRegistration gSoundIsTrackPlaying("SoundManager", "isTrackPlaying", soundIsTrackPlaying, "",
                                         2, 2);
} // namespace
