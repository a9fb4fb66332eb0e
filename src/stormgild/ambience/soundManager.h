// SoundManager: the game's one sound manager. It reads the sound files list
// ("vexa/data/soundfiles.xml") and the description, action and definition
// files it names, keeps every sound profile by name, the actions (named
// lists of profiles) and the units' typed links to actions, and plays them
// through the audio layer: one-off sounds by profile name, a random sound of
// a unit for a link type, one-shots that must not overlap themselves (voice
// lines, message sounds), and music tracks with linear fades.
//
// Channels (a profile's "audiotype"): 1 ambient, 2 voice, 3 effect, 4 music.
// Only music profiles fade in as tracks. The widget kit's buttons play the
// profile "button_click".
//
// Stepped every 32 ms as an ITickable while loaded: the fades advance and
// finished tracks and one-shots are dropped. Missing profiles, units and links
// never fail a caller (handle 0); play and the link look-up leave a warning
// that dump prints. Main thread only.
//
// While the audio layer is still opening its device (alxIsOpening: the
// start-up opens it only once the title screen is drawn), nothing is lost:
// a music track waits, listed, with its fade not begun, and starts at the
// first tick that finds the device open; other sounds wait in a queue of at
// most MaxQueued and play then, in the order asked (handle 0 meanwhile).
// Fading every track out drops the waiting ones at once: nothing of them was
// heard. When the open fails they go on, or are dropped, as without a device.
#pragma once

#include "audio/audioSource.h"
#include "platform/iTickable.h"
#include "stormgild/utility/soundDescriptionFiles.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Thaumarchs
{
// A playable sound: name, settings and file.
using SoundProfile = SoundProfileDefinition;

// One music track. Its gain is elapsed / fade time while it fades.
struct SoundTrack
{
   AUDIOHANDLE handle = NULL_AUDIOHANDLE; // 0 when no source could be made
   std::string name;                      // the profile's
   F32 targetVolume = 0.0f;               // the profile's volume
   F32 gain = 0.0f;                       // the gain now applied
   bool waiting = false; // no sound yet: asked for while the device was opening
   bool fadingIn = false;
   bool fadingOut = false;
   S32 fadeTime = 0; // milliseconds
   S32 elapsed = 0;  // milliseconds into the fade
};

class SoundManager : public ITickable
{
public:
   // Created on first use; lives until the process ends.
   static std::shared_ptr<SoundManager> getInstance();

   // Empty and not ticking.
   SoundManager() = default;

   // Reads the list at path and every file it names, replacing what was
   // loaded; false (and empty) when the list cannot be read.
   bool load(const std::string& path);
   // Stops every sound of the audio layer and forgets the profiles, actions
   // and units; tracks, one-shots and warnings stay listed.
   void clear();

   // Makes and starts the profile's sound (at the transform, or around the
   // listener); its handle or 0.
   AUDIOHANDLE play(const std::string& profileName, const MatrixF* transform = nullptr);
   // A random profile of the action the unit's first link of that type names.
   AUDIOHANDLE playLinkSound(const std::string& unitName, const std::string& linkType,
                             const MatrixF* transform = nullptr);
   // Plays the profile unless a one-shot of that name is still listed; 0 then.
   AUDIOHANDLE playUnique(const std::string& profileName);

   // Starts a music profile as a track fading in over fadeMs (from 0.05).
   // With skipIfPlaying nothing happens while a track of that name is listed.
   void fadeIn(const std::string& profileName, S32 fadeMs, bool skipIfPlaying);
   // The first track of that name not fading in fades out from its gain at
   // the pace of a 100 ms fade.
   void fadeOut(const std::string& profileName);
   // Every track fades out from its gain at the pace of a fadeMs fade.
   void fadeOutAll(S32 fadeMs);
   // Fades everything out and the profile in, both over fadeMs.
   void crossfadeWithCurrent(const std::string& profileName, S32 fadeMs);
   // Stops every sound of the audio layer and empties the tracks and one-shots.
   void stopAll();
   // Prints the warnings gathered so far between two rulers.
   void dump() const;

   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   // --- what it holds ---------------------------------------------------------------------
   const SoundProfile* findProfile(const std::string& name) const;
   // The action's profiles, or null.
   const std::vector<const SoundProfile*>* findAction(const std::string& name) const;
   const std::vector<SoundTrack>& getTracks() const { return mTracks; }
   const std::vector<std::pair<AUDIOHANDLE, std::string>>& getOneShots() const
   {
      return mOneShots;
   }
   // The warnings, oldest first: the latest MaxWarnings (a button whose
   // click sound is missing warns on every press, for as long as the game
   // runs).
   const std::vector<std::string>& getWarnings() const { return mWarnings; }
   static constexpr size_t MaxWarnings = 1000;
   // Every warning recorded, those forgotten included.
   U64 getWarningCount() const { return mWarningCount; }
   // Sounds asked for while the device was opening, to play once it is
   // there: as many as the layer can play at once.
   static constexpr size_t MaxQueued = Audio::MaxSources;
   size_t getQueuedCount() const { return mQueued.size(); }

private:
   // A sound asked for while the device opens.
   struct QueuedSound
   {
      std::string profileName;
      bool placed = false; // at transform, else around the listener
      MatrixF transform;
      bool unique = false; // a one-shot of playUnique
   };

   const SoundProfile* keep(const SoundProfileDefinition& profile);
   // True while sounds asked for should wait for the device being opened.
   static bool deviceComing();
   // Makes and starts the profile's sound; its handle or 0.
   static AUDIOHANDLE startProfile(const SoundProfile& profile, const MatrixF* transform);
   // Starts the profile's sound, or queues it while the device is coming; its
   // handle or 0.
   AUDIOHANDLE playProfile(const SoundProfile& profile, const MatrixF* transform,
                           bool unique = false);
   // Plays what was queued once the device is there; drops it when none came.
   void playQueued();
   // A waiting track's step: its sound starts once the device is there.
   bool waitForDevice(SoundTrack& track);
   void loadActions(const std::string& path, const std::vector<SoundDescription>& descriptions);
   void loadDefinitions(const std::string& path,
                        const std::vector<SoundDescription>& descriptions);
   // One step of the track's fade; false when the track ended.
   bool stepTrack(SoundTrack& track);
   // Records a warning, forgetting the oldest when the list is full.
   void warn(std::string text);

   std::unordered_map<std::string, std::vector<const SoundProfile*>> mActions;
   std::unordered_map<std::string, const SoundProfile*> mProfiles;
   std::unordered_map<std::string, std::vector<SoundLink>> mUnits;
   std::vector<std::unique_ptr<SoundProfile>> mOwnedProfiles; // every profile read
   std::vector<std::string> mWarnings;                        // the latest MaxWarnings
   U64 mWarningCount = 0;
   std::vector<SoundTrack> mTracks;
   std::vector<std::pair<AUDIOHANDLE, std::string>> mOneShots;
   std::vector<QueuedSound> mQueued; // at most MaxQueued, oldest first
};
} // namespace Thaumarchs
