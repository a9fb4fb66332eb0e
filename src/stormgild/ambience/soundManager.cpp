/*
 * Turns the loaded sound files into name look-ups and plays from them, with each start passing
 * through startProfile. While the device is opening, sounds go to a queue and tracks are marked as
 * waiting; tick, which runs only after a successful load, later starts both. Queue and tracks keep
 * profile names rather than pointers, because a reload frees the profiles. Each tick first plays
 * the queue, then steps the track fades, then drops finished one-shots.
 */
#include "stormgild/ambience/soundManager.h"

#include "console/console.h"
#include "math/mRandom.h"

#include <algorithm>
#include <utility>

namespace Thaumarchs
{
namespace
{
// The channel of the profiles that fade in as tracks.
constexpr S32 kMusicChannel = 4;
// A fading track below this gain has ended.
constexpr F32 kSilentGain = 0.05f;
// The fade-out of a single track by name.
constexpr S32 kFadeOutMs = 100;

std::string quoted(const std::string& text)
{
   return "\"" + text + "\"";
}

// elapsed / fade time; a fade of no time is over at once.
F32 fadeGain(const SoundTrack& track)
{
   // Not clamped: 500 of 2000 ms gives 0.25, but a fade-out can step below zero. stepTrack's
   // comparisons catch both ends.
   if (track.fadeTime > 0)
      return F32(track.elapsed) / F32(track.fadeTime);
   return track.fadingIn ? track.targetVolume : 0.0f;
}
} // namespace

std::shared_ptr<SoundManager> SoundManager::getInstance()
{
   static std::shared_ptr<SoundManager> instance = std::make_shared<SoundManager>();
   return instance;
}

// --- loading ----------------------------------------------------------------------------

bool SoundManager::load(const std::string& path)
{
   // Comes before reading the list, so a failed load leaves nothing playable and the ticking off.
   clear();
   SoundFileLists lists;
   if (!readSoundFileLists(path, lists))
      return false;
   std::vector<SoundDescription> descriptions;
   // Descriptions must be read before the other two kinds, which are resolved against them. A file
   // that cannot be read adds nothing and does not fail the load.
   for (const std::string& file : lists.descriptionFiles)
      readSoundDescriptions(file, descriptions);
   for (const std::string& file : lists.actionFiles)
      loadActions(file, descriptions);
   for (const std::string& file : lists.definitionFiles)
      loadDefinitions(file, descriptions);
   setTicking(true);
   return true;
}

const SoundProfile* SoundManager::keep(const SoundProfileDefinition& profile)
{
   // Each profile has its own allocation, so the raw pointers in mProfiles and mActions stay valid
   // while this vector grows.
   mOwnedProfiles.push_back(std::make_unique<SoundProfile>(profile));
   const SoundProfile* kept = mOwnedProfiles.back().get();
   // A repeated name now finds the newer profile. The older one stays owned because an action may
   // still point to it. Definitions load after actions, so theirs win.
   mProfiles[kept->name] = kept;
   return kept;
}

// Each action keeps copies of its profiles, which also become playable by name.
void SoundManager::loadActions(const std::string& path,
                               const std::vector<SoundDescription>& descriptions)
{
   SoundActions result;
   if (!readSoundActions(path, result, descriptions))
      return;
   for (const SoundAction& action : result.actions)
   {
      std::vector<const SoundProfile*> profiles;
      for (const SoundProfileDefinition& profile : action.profiles)
         profiles.push_back(keep(profile));
      // An action name read again replaces the earlier list instead of extending it.
      mActions[action.name] = std::move(profiles);
   }
}

void SoundManager::loadDefinitions(const std::string& path,
                                   const std::vector<SoundDescription>& descriptions)
{
   SoundDefinitions result;
   if (!readSoundDefinitions(path, result, descriptions))
      return;
   for (const SoundProfileDefinition& profile : result.profiles)
      keep(profile);
   for (const SoundUnitLinks& unit : result.units)
      mUnits[unit.unitName] = unit.links;
}

void SoundManager::clear()
{
   // Ticking stays off until a later load succeeds, so tracks still listed stand still meanwhile.
   setTicking(false);
   alxStopAll();
   mActions.clear();
   mProfiles.clear();
   mUnits.clear();
   mOwnedProfiles.clear();
   mQueued.clear();
}

// --- playing ----------------------------------------------------------------------------

const SoundProfile* SoundManager::findProfile(const std::string& name) const
{
   auto found = mProfiles.find(name);
   return found != mProfiles.end() ? found->second : nullptr;
}

const std::vector<const SoundProfile*>* SoundManager::findAction(const std::string& name) const
{
   auto found = mActions.find(name);
   return found != mActions.end() ? &found->second : nullptr;
}

AUDIOHANDLE SoundManager::play(const std::string& profileName, const MatrixF* transform)
{
   const SoundProfile* profile = findProfile(profileName);
   if (!profile)
   {
      warn("WARNING: Could not find profile " + quoted(profileName));
      return NULL_AUDIOHANDLE;
   }
   return playProfile(*profile, transform);
}

bool SoundManager::deviceComing()
{
   // False both when the device is open and when opening has failed, so callers then go straight
   // to startProfile instead of waiting for ever.
   return !alxIsOpen() && alxIsOpening();
}

AUDIOHANDLE SoundManager::startProfile(const SoundProfile& profile, const MatrixF* transform)
{
   AUDIOHANDLE handle = alxCreateSource(&profile.parameters, profile.file.c_str(), transform);
   return handle ? alxPlay(handle) : NULL_AUDIOHANDLE;
}

AUDIOHANDLE SoundManager::playProfile(const SoundProfile& profile, const MatrixF* transform,
                                      bool unique)
{
   if (!deviceComing())
      return startProfile(profile, transform);
   if (mQueued.size() >= MaxQueued)
   {
      warn("WARNING: Too many sounds wait for the sound device; dropped " + quoted(profile.name));
      return NULL_AUDIOHANDLE;
   }
   QueuedSound queued;
   queued.profileName = profile.name;
   // The matrix is copied because the caller's pointer need not outlive this call. The flag
   // remembers a null transform, which the stored matrix cannot express.
   queued.placed = transform != nullptr;
   if (transform)
      queued.transform = *transform;
   queued.unique = unique;
   mQueued.push_back(std::move(queued));
   return NULL_AUDIOHANDLE;
}

// Profiles forgotten meanwhile (a reload) play nothing.
void SoundManager::playQueued()
{
   if (mQueued.empty() || deviceComing())
      return;
   // Taking the whole queue first empties it even when the device failed to open; the sounds are
   // then dropped by the return below.
   const std::vector<QueuedSound> queued = std::exchange(mQueued, {});
   if (!alxIsOpen())
      return;
   for (const QueuedSound& sound : queued)
      if (const SoundProfile* profile = findProfile(sound.profileName))
      {
         AUDIOHANDLE handle = startProfile(*profile, sound.placed ? &sound.transform : nullptr);
         // Listed only now, as playUnique leaves a queued one-shot out of mOneShots.
         if (sound.unique)
            mOneShots.emplace_back(handle, sound.profileName);
      }
}

AUDIOHANDLE SoundManager::playLinkSound(const std::string& unitName, const std::string& linkType,
                                        const MatrixF* transform)
{
   auto unit = mUnits.find(unitName);
   if (unit == mUnits.end())
   {
      warn("WARNING: Coult not find unit with name " + quoted(unitName));
      return NULL_AUDIOHANDLE;
   }
   auto link = std::find_if(unit->second.begin(), unit->second.end(),
                            [&](const SoundLink& l) { return l.type == linkType; });
   if (link == unit->second.end())
   {
      warn("WARNING: Coult not find link with type " + quoted(linkType) + " for unit " +
           quoted(unitName));
      return NULL_AUDIOHANDLE;
   }
   const std::vector<const SoundProfile*>* action = findAction(link->action);
   if (!action)
   {
      warn("WARNING: Could not find sound profile for " + unitName + " with link type " +
           linkType);
      return NULL_AUDIOHANDLE;
   }
   // An action without profiles has nothing to draw from.
   if (action->empty())
      return NULL_AUDIOHANDLE;
   // The remainder picks the index: with 3 profiles, a raw value of 7 gives profile 1.
   return playProfile(*(*action)[gRandomGenerator.nextRaw() % action->size()], transform);
}

AUDIOHANDLE SoundManager::playUnique(const std::string& profileName)
{
   for (const auto& oneShot : mOneShots)
      if (oneShot.second == profileName)
         return NULL_AUDIOHANDLE;
   // A queued one-shot is not in mOneShots yet, so the queue is searched as well to stop the same
   // line from being queued twice.
   for (const QueuedSound& queued : mQueued)
      if (queued.unique && queued.profileName == profileName)
         return NULL_AUDIOHANDLE;
   const SoundProfile* profile = findProfile(profileName);
   if (profile && deviceComing())
      return playProfile(*profile, nullptr, true);
   // A missing profile also comes here, so that play records the warning. Its handle 0 is listed
   // too, and repeated calls return early until a tick drops it.
   AUDIOHANDLE handle = play(profileName);
   mOneShots.emplace_back(handle, profileName);
   return handle;
}

// --- music tracks ------------------------------------------------------------------------

void SoundManager::fadeIn(const std::string& profileName, S32 fadeMs, bool skipIfPlaying)
{
   if (skipIfPlaying && std::any_of(mTracks.begin(), mTracks.end(),
                                    [&](const SoundTrack& t) { return t.name == profileName; }))
      return;
   const SoundProfile* profile = findProfile(profileName);
   // Unlike play, this returns without a warning.
   if (!profile || profile->parameters.mType != kMusicChannel)
      return;
   SoundTrack track;
   track.name = profileName;
   track.targetVolume = profile->parameters.mVolume;
   track.gain = kSilentGain;
   track.fadingIn = true;
   track.fadeTime = fadeMs;
   // With a volume of 0.8 and a 2000 ms fade, elapsed grows by 32 a tick and reaches 1601 after 50
   // ticks. That gain of 0.8005 ends the fade at 0.8, so quieter profiles finish sooner than
   // fadeMs.
   track.elapsed = 1;
   track.waiting = deviceComing();
   if (!track.waiting)
      track.handle = startProfile(*profile, nullptr);
   mTracks.push_back(track);
}

void SoundManager::fadeOut(const std::string& profileName)
{
   for (SoundTrack& track : mTracks)
      if (track.name == profileName && !track.fadingIn)
      {
         track.fadingOut = true;
         track.fadeTime = kFadeOutMs;
         // Starting from the present gain avoids a jump. A gain of 0.8 gives 80 ms, then 48, 16
         // and -16, so the track ends on the third tick.
         track.elapsed = S32(F32(kFadeOutMs) * track.gain);
         return;
      }
}

void SoundManager::fadeOutAll(S32 fadeMs)
{
   // A track still waiting for the device was never heard: it just goes.
   std::erase_if(mTracks, [](const SoundTrack& track) { return track.waiting; });
   for (SoundTrack& track : mTracks)
   {
      track.fadingOut = true;
      // Must be cleared: with a fade time of 0, fadeGain would otherwise return the target volume
      // and the track would not end.
      track.fadingIn = false;
      track.fadeTime = fadeMs;
      track.elapsed = S32(F32(fadeMs) * track.gain);
   }
}

void SoundManager::crossfadeWithCurrent(const std::string& profileName, S32 fadeMs)
{
   // The order matters, as the new track would otherwise be faded out with the rest. Passing false
   // below lets a profile restart while its old track is still fading out.
   fadeOutAll(fadeMs);
   fadeIn(profileName, fadeMs, false);
}

void SoundManager::stopAll()
{
   // Profiles and ticking are kept, unlike in clear, so new sounds can be asked for at once.
   alxStopAll();
   mTracks.clear();
   mOneShots.clear();
   mQueued.clear();
}

void SoundManager::warn(std::string text)
{
   // A full list of 1000 loses its oldest entry here, making room for the new one. mWarningCount
   // keeps counting.
   if (mWarnings.size() >= MaxWarnings)
      mWarnings.erase(mWarnings.begin(), mWarnings.end() - (MaxWarnings - 1));
   mWarnings.push_back(std::move(text));
   ++mWarningCount;
}

void SoundManager::dump() const
{
   Con::printf("---- Sound Warnings ------------------------------------------------------------");
   for (const std::string& warning : mWarnings)
      Con::printf("%s", warning.c_str());
   Con::printf("%s", std::string(80, '-').c_str());
}

// --- the tick ------------------------------------------------------------------------------

// A track asked for while the device opened keeps its fade until its sound
// starts, so the player hears the whole fade-in; true (it stays).
bool SoundManager::waitForDevice(SoundTrack& track)
{
   if (deviceComing())
      return true;
   // Cleared even if the device failed or the profile is gone; the track then runs through its
   // fade with handle 0.
   track.waiting = false;
   if (const SoundProfile* profile = alxIsOpen() ? findProfile(track.name) : nullptr)
   {
      track.handle = startProfile(*profile, nullptr);
      // Applies the starting gain at once in place of the profile's own volume. Elapsed has not
      // moved during the wait.
      alxSourcef(track.handle, AL_GAIN, track.gain);
   }
   return true;
}

bool SoundManager::stepTrack(SoundTrack& track)
{
   if (track.waiting)
      return waitForDevice(track);
   if (track.fadingOut)
   {
      track.elapsed -= S32(TickMs);
      track.gain = fadeGain(track);
      // The fade ends at 0.05, before elapsed reaches zero: a 2000 ms fade stops once 100 ms or
      // less remain.
      if (track.gain <= kSilentGain)
      {
         alxStop(track.handle);
         return false;
      }
   }
   else if (track.fadingIn)
   {
      track.elapsed += S32(TickMs);
      track.gain = fadeGain(track);
      if (track.gain >= track.targetVolume)
      {
         track.gain = track.targetVolume;
         track.fadingIn = false;
      }
   }
   else
      return alxIsPlaying(track.handle);
   alxSourcef(track.handle, AL_GAIN, track.gain);
   return true;
}

// At most one track ends per tick; every finished one-shot is dropped.
void SoundManager::tick()
{
   playQueued();
   for (auto track = mTracks.begin(); track != mTracks.end(); ++track)
      if (!stepTrack(*track))
      {
         // Erasing invalidates the iterator, so the loop must stop. Tracks behind this one miss
         // one 32 ms step.
         mTracks.erase(track);
         break;
      }
   std::erase_if(mOneShots, [](const auto& oneShot) { return !alxIsPlaying(oneShot.first); });
}
} // namespace Thaumarchs
