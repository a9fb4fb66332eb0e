// AmbientSound: the breathing cycle, the audio map and camera shaping, and
// the events that drive them.
#include "stormgild/ambience/ambientSound.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Thaumarchs
{
// Makes a sound swell and sink through four states in a ring: bottom, up, top, down. A sound
// played by script draws a random length for each state and posts an event for the next change;
// its member sounds are sent the same length after a random lag of their own. Up and down set the
// ends of a volume ramp, which updateVolume follows in limited steps, shaped by the audio map and
// the camera's height if both are there. start() must report the object alive before the cycle
// begins, and stop() cancels the timers before it gives up the sound.
IMPLEMENT_CONOBJECT(AmbientSound);

// Both ends can be drawn: 200 to 500 gives a span of 301, and a remainder of 0 to 300 added to
// 200. A reversed range gives low without using up a random number.
S64 drawMilliseconds(MRandomLCG& random, S32 low, S32 high)
{
   if (high < low)
      return low;
   // The span is worked out in 64 bits because the full S32 range holds 2^32 values, one more than
   // a U32 can express.
   const U64 span = U64(S64(high) - S64(low)) + 1;
   return low + S64(random.nextRaw() % span);
}

// --- fields and removal ------------------------------------------------------------------------

void AmbientSound::registerFields()
{
   Parent::registerFields();
   addField("audioProfile", TypeAudioProfilePtr, Offset(mAudioProfile, AmbientSound));
   addField("audioMapName", TypeString, Offset(mAudioMapName, AmbientSound));
   addField("heightFactor", TypeF32, Offset(mHeightFactor, AmbientSound));
   // The lag fields are read from the member that follows, not from the parent it follows.
   addField("timeFromParentLow", TypeS32, Offset(mTimeFromParentLow, AmbientSound));
   addField("timeFromParentHigh", TypeS32, Offset(mTimeFromParentHigh, AmbientSound));
   addField("maxVolumeChange", TypeF32, Offset(mMaxVolumeChange, AmbientSound));
   addField("volumeLow", TypeF32, Offset(mVolumeLow, AmbientSound));
   addField("volumeHigh", TypeF32, Offset(mVolumeHigh, AmbientSound));
   addField("timeTopLow", TypeF32, Offset(mTimeTopLow, AmbientSound));
   addField("timeTopHigh", TypeF32, Offset(mTimeTopHigh, AmbientSound));
   addField("timeBottomLow", TypeF32, Offset(mTimeBottomLow, AmbientSound));
   addField("timeBottomHigh", TypeF32, Offset(mTimeBottomHigh, AmbientSound));
   addField("timeUpLow", TypeF32, Offset(mTimeUpLow, AmbientSound));
   addField("timeUpHigh", TypeF32, Offset(mTimeUpHigh, AmbientSound));
   addField("timeDownLow", TypeF32, Offset(mTimeDownLow, AmbientSound));
   addField("timeDownHigh", TypeF32, Offset(mTimeDownHigh, AmbientSound));
}

void AmbientSound::onRemove()
{
   Parent::onRemove();
   stop();
   // sShown is shared by the class and would otherwise go on pointing at a removed object.
   if (sShown == this)
      sShown = nullptr;
}

// --- start and stop ------------------------------------------------------------------------

namespace
{
// The members that are ambient sounds, held safely: starting one runs the
// mission's script, which may delete any of them.
std::vector<SimObjectPtr<AmbientSound>> soundsOf(SimSet& set)
{
   std::vector<SimObjectPtr<AmbientSound>> sounds;
   for (SimObject* member : set)
      if (auto* sound = dynamic_cast<AmbientSound*>(member))
         sounds.emplace_back(sound);
   return sounds;
}
} // namespace

// False means only that this object was deleted on the way, and the caller must not touch it
// again. A missing profile or a failed play is logged and still answers true.
bool AmbientSound::start()
{
   stop();
   if (!mAudioProfile)
   {
      Con::errorf("Missing audio profile for '%s'", getName() ? getName() : "");
      return true;
   }
   if (mAudioMapName && *mAudioMapName && !loadAudioMap())
      return false;
   mHandle = alxPlayProfile(mAudioProfile);
   if (mHandle == NULL_AUDIOHANDLE)
      Con::errorf("Failed to play '%s'", mAudioProfile->getName() ? mAudioProfile->getName() : "");
   SimObjectPtr<AmbientSound> self(this);
   // The loop runs over a separate list, so deletions can't upset it, and a sound deleted by an
   // earlier start is skipped as null.
   for (SimObjectPtr<AmbientSound>& sound : soundsOf(*this))
      if (sound)
         sound->start();
   return bool(self);
}

bool AmbientSound::loadAudioMap()
{
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   // The camera is the object the client controls on its server connection. If it is null,
   // targetVolume leaves out both the map and the height.
   mCamera = server ? dynamic_cast<AdvancedCamera*>(server->getControlObject()) : nullptr;
   if (!mCamera)
      Con::errorf("Failed to find the camera object");
   // Reading the extent can run script that deletes this object, so the guard is checked before
   // mAudioMap is touched. A map that fails to load still answers true, and the sound plays on.
   SimObjectPtr<AmbientSound> self(this);
   const bool extent = AudioMap::readExtent();
   if (!self)
      return false;
   if (!extent || !mAudioMap.loadPicture(mAudioMapName))
      Con::errorf("Failed to load audio map '%s'", mAudioMapName);
   return true;
}

void AmbientSound::cancelEvents()
{
   Sim::cancelEvent(mStateEvent);
   Sim::cancelEvent(mVolumeEvent);
   mStateEvent = 0;
   mVolumeEvent = 0;
}

// mState and mCurrentVolume are kept, so a later start carries on from the state and gain reached
// here.
void AmbientSound::stop()
{
   cancelEvents();
   mAudioMap.clear();
   if (mHandle != NULL_AUDIOHANDLE)
      alxStop(mHandle);
   mHandle = NULL_AUDIOHANDLE;
   for (SimObject* member : *this)
      if (auto* sound = dynamic_cast<AmbientSound*>(member))
         sound->stop();
}

// --- the cycle -------------------------------------------------------------------------------

void AmbientSound::durationRange(U32 state, S32* low, S32* high) const
{
   // Rows follow the state numbers, 0 bottom to 3 down, and state must be within 0 to 3 as it
   // indexes them unchecked. Fractions of a millisecond are cut: 1500.9 becomes 1500.
   const F32 ranges[4][2] = {{mTimeBottomLow, mTimeBottomHigh},
                             {mTimeUpLow, mTimeUpHigh},
                             {mTimeTopLow, mTimeTopHigh},
                             {mTimeDownLow, mTimeDownHigh}};
   *low = S32(ranges[state][0]);
   *high = S32(ranges[state][1]);
}

void AmbientSound::topStateChange()
{
   S32 low = 0, high = 0;
   // The length belongs to the state about to be entered, as stateChange advances mState only
   // afterwards.
   durationRange((mState + 1) % 4, &low, &high);
   const S32 duration = S32(drawMilliseconds(mRandom, low, high));
   stateChange(duration);
   Sim::cancelEvent(mStateEvent);
   // At least a millisecond: a cycle of zero-length states would otherwise
   // run forever without the clock moving.
   mStateEvent = (new TopStateChangeEvent)->post(std::max(duration, 1), this);
}

void AmbientSound::stateChange(S32 duration)
{
   mState = (mState + 1) % 4;
   const S32 now = S32(Sim::getCurrentTime());
   // Top and bottom leave the volume event pending, so the gain can go on closing in on its target
   // and following the camera while the state holds.
   if (mState == Up || mState == Down)
   {
      Sim::cancelEvent(mVolumeEvent);
      mVolumeEvent = 0;
      // A falling ramp is passed with its ends swapped. For 2000 ms from 10000, start is 12000 and
      // end 10000, so at 10500 targetVolume gets -1500 / -2000 = 0.75, sinking to 0 at 12000.
      if (mState == Up)
         updateVolume(now, now + duration);
      else
         updateVolume(now + duration, now);
   }
   for (SimObject* member : *this)
      if (auto* sound = dynamic_cast<AmbientSound*>(member))
         followedBy(*sound, duration);
}

void AmbientSound::followedBy(AmbientSound& member, S32 duration)
{
   // Drawn with the member's own generator and range; post() treats a negative lag as 0.
   // Cancelling first leaves at most one state change waiting per member.
   const S32 lag =
       S32(drawMilliseconds(member.mRandom, member.mTimeFromParentLow, member.mTimeFromParentHigh));
   Sim::cancelEvent(member.mStateEvent);
   member.mStateEvent = (new StateChangeEvent(duration))->post(lag, &member);
}

F32 AmbientSound::targetVolume(S32 start, S32 end) const
{
   const S32 now = S32(Sim::getCurrentTime());
   // A ramp of no length has already arrived where its state leads.
   const F32 reached = end != start ? F32(now - start) / F32(end - start)
                                    : (mState == Up || mState == Top ? 1.0f : 0.0f);
   // volumeLow may be set above volumeHigh, and std::clamp needs its bounds in order. The clamp
   // also holds the end value once the ramp is over: from 0.2 to 0.8, reached 1.5 gives 1.1, cut
   // to 0.8.
   const F32 lower = std::min(mVolumeLow, mVolumeHigh), upper = std::max(mVolumeLow, mVolumeHigh);
   F32 volume = std::clamp(mVolumeLow + reached * (mVolumeHigh - mVolumeLow), lower, upper);
   if (mCamera && mAudioMap.isLoaded())
   {
      // The map scales the volume and distance from the ground, above or below, takes from it: 0.8
      // on a map value of 0.5, 10 units up with heightFactor 0.01, gives 0.4 - 0.1 = 0.3.
      const Point3F at = mCamera->getPosition();
      volume = mAudioMap.sample(at.x, at.y) * volume -
               std::fabs(getObjectGroundHeight(mCamera) - at.z) * mHeightFactor;
   }
   return volume;
}

void AmbientSound::updateVolume(S32 start, S32 end)
{
   // The absolute value keeps the clamp's bounds in order for a negative field. From 0.2 towards
   // 0.8 with a limit of 0.1, this update reaches 0.3.
   const F32 step = std::fabs(mMaxVolumeChange);
   const F32 delta = std::clamp(targetVolume(start, end) - mCurrentVolume, -step, step);
   mCurrentVolume += delta;
   alxSourcef(mHandle, AL_GAIN, mCurrentVolume);
   // Cancelling before posting keeps a single volume timer, and the new event carries the same
   // ends so that the ramp keeps its course.
   Sim::cancelEvent(mVolumeEvent);
   mVolumeEvent = (new UpdateVolumeEvent(start, end))->post(UpdateMs, this);
}

// --- script methods and functions ----------------------------------------------------------------

ConsoleMethod(AmbientSound, play, void, 2, 2, "()")
{
   // Only the sound played gets its own cycle; members started with it wait for the changes it
   // sends them.
   if (object->start())
      object->topStateChange();
}

ConsoleMethod(AmbientSound, stop, void, 2, 2, "()")
{
   object->stop();
}

ConsoleMethod(AmbientSound, reload, void, 2, 2, "()")
{
   object->stop();
   if (object->start())
      object->topStateChange();
}

ConsoleFunction(listAudioMaps, void, 1, 1, "()")
{
   auto* set = dynamic_cast<SimSet*>(Sim::findObject("AmbientAudioSet"));
   if (!set)
   {
      Con::errorf("Unable to find the AmbientAudioSet");
      return;
   }
   for (SimObject* member : *set)
      Con::printf("%s", member->getName() ? member->getName() : member->getIdString());
}

ConsoleFunction(showAudioMap, void, 2, 2, "(ambientSound)")
{
   auto* sound = dynamic_cast<AmbientSound*>(Sim::findObject(argv[1]));
   if (!sound)
      Con::errorf("Unable to find the ambient sound");
   // A name that isn't found passes null, just as hideAudioMap does.
   AmbientSound::showAudioMap(sound);
}

ConsoleFunction(hideAudioMap, void, 1, 1, "()")
{
   AmbientSound::showAudioMap(nullptr);
}
} // namespace Thaumarchs
