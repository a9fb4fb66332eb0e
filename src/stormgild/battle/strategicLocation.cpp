// The capture process of a strategic location (strategicLocation.h): the
// squads' requests, the state changes with their script callbacks and
// listener calls, and the host tick.
#include "stormgild/battle/strategicLocation.h"

#include "console/console.h"
#include "console/sim.h"
#include "platform/platformTimer.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace Thaumarchs
{
// A squad's request begins or ends a capture, and the tick does the counting. tryCapture chooses
// capture or neutralisation by whether there is an owner, and stopCapture chooses the matching
// abort. simulateTick runs stepProgress, which at full progress calls completeStep; that gives a
// neutral location to the capturer, or takes an owned one from its owner and starts the capture
// anew. Scripts and listeners run in the middle of these steps, so code that goes on afterwards
// tests a safe pointer or the bool that callback and tellListeners return.
IMPLEMENT_CO_NETOBJECT_V1(StrategicLocation);

using GameServer::Match;
using GameServer::MatchPlayer;

namespace
{


// The connection's bound player's id, -1 when it has none in the match.
S32 playerIdOf(ThaumarchsConnection* connection)
{
   return connection && connection->getMatchPlayer() ? connection->getPlayerId() : -1;
}
} // namespace

StrategicLocation::StrategicLocation(S32 captureMs, S32 decayMs, S32 neutraliseMs)
{
   setDurations(captureMs, decayMs, neutraliseMs);
   mDamage = 0.0f;
   mMaxDamage = 1.0f;
}

S32 StrategicLocation::ticksOf(S32 milliseconds)
{
   // Integer division drops the rest: 100 ms gives 3 ticks, and 20 ms gives 0.
   return milliseconds > 0 ? milliseconds / TickMilliseconds : 0;
}

void StrategicLocation::setDurations(S32 captureMs, S32 decayMs, S32 neutraliseMs)
{
   // Set first, because the two fallbacks below copy it. They test the milliseconds and not the
   // ticks, so a decay of 20 ms stays at 0 ticks and does not take the capture's count.
   mCaptureTicks = ticksOf(captureMs);
   mDecayTicks = decayMs > 0 ? ticksOf(decayMs) : mCaptureTicks;
   mNeutraliseTicks = neutraliseMs > 0 ? ticksOf(neutraliseMs) : mCaptureTicks;
}

F32 StrategicLocation::stepScale(S32 ticks)
{
   // 422 ticks give a scale of about 0.5, half speed; 0 ticks would divide by zero, hence the
   // fixed 1.
   return ticks > 0 ? AnimationTicks / F32(ticks) : 1.0f;
}

bool StrategicLocation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   callback("init");
   return true;
}

void StrategicLocation::onRemove()
{
   // Cancelled before the script and the base class run, so the event cannot fire on a location
   // that is being removed.
   if (mScheduledEvent)
      Sim::cancelEvent(U32(mScheduledEvent));
   mScheduledEvent = 0;
   Con::executefObject(this, 1, "onRemove");
   Parent::onRemove();
}

F32 StrategicLocation::getExtraValue() const
{
   Match* match = Battle::currentMatch();
   return match && match->getSettings() ? match->getSettings()->mLocationValue : 0.0f;
}

void StrategicLocation::getMapColor(ColorF* out) const
{
   if (mOwnerId < 0)
      out->set(1.0f, 1.0f, 1.0f, 1.0f);
   else if (isOwnedByLocalPlayer())
      out->set(0.0f, 0.0f, 1.0f, 1.0f);
   else
      out->set(1.0f, 0.0f, 0.0f, 1.0f);
}

bool StrategicLocation::isOwnedByLocalPlayer() const
{
   Match* match = Battle::currentMatch();
   // The test for an owner comes first so that -1 is never compared with the local player's id.
   return mOwnerId >= 0 && match && mOwnerId == S32(match->mLocalPlayerId);
}

Squad* StrategicLocation::getCapturingSquad() const
{
   return dynamic_cast<Squad*>(mCapturingSquad.getObject());
}

void StrategicLocation::addListener(StrategicLocationListener* listener)
{
   // Null and repeated listeners are ignored, so one event reaches a listener once.
   if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
      mListeners.push_back(listener);
}

void StrategicLocation::removeListener(StrategicLocationListener* listener)
{
   mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

template <class F> bool StrategicLocation::tellListeners(F&& tell)
{
   SimObjectPtr<StrategicLocation> self(this);
   // The loop runs over a copy because a listener may add or remove listeners while it is told.
   // One added during the round is not told until the next.
   const std::vector<StrategicLocationListener*> listeners = mListeners;
   for (StrategicLocationListener* listener : listeners)
   {
      if (!self)
         return false;
      // A listener that left since the copy was taken may already be destroyed, so its pointer is
      // compared here and not followed.
      if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
         tell(*listener);
   }
   return bool(self);
}

bool StrategicLocation::callback(const char* name, ThaumarchsConnection* connection)
{
   SimObjectPtr<StrategicLocation> self(this);
   if (connection)
   {
      char id[16];
      std::snprintf(id, sizeof(id), "%d", S32(connection->getId()));
      Con::executefObject(this, 2, name, id);
   }
   else
      Con::executefObject(this, 1, name);
   return bool(self);
}

void StrategicLocation::playAction(const char* name)
{
   const S32 action = mActionAnim.action;
   // Asking again for the current action returns early, so repeated calls do not restart it. The
   // index is checked against the list before it is used.
   if (mPlayerData && action > 0 && action < mPlayerData->actionCount &&
       strcasecmp(mPlayerData->actionList[action].name, name) == 0)
      return;
   setActionThreadByName(name, false, true, false);
}

void StrategicLocation::markState(U32 extra)
{
   markDirty(CaptureStateMask | extra);
}

// --- the squads' requests (host) ----------------------------------------------------------------

bool StrategicLocation::tryCapture(ThaumarchsConnection* connection, Squad* squad)
{
   // One squad captures at a time: a second squad is refused while the first is held, even if both
   // belong to the same player.
   if (!mCapturable || !squad || getCapturingSquad() || !connection)
      return false;
   if (mOwnerId >= 0 && squad->getPlayerId() == mOwnerId)
      return false;
   SimObjectPtr<StrategicLocation> self(this);
   // Starting runs scripts and listeners that may delete the location or the squad, so both are
   // held and tested before the squad is stored. Progress is not reset: a capture begun during
   // decay at 0.4 goes on from 0.4.
   SimObjectPtr<Squad> held(squad);
   if (mOwnerId >= 0)
      startNeutralise(connection);
   else
      startCapture(connection);
   if (!self || !held)
      return false;
   mCapturingSquad = squad;
   Con::errorf("Started capturing at %d", S32(Platform::getVirtualTime()));
   return true;
}

void StrategicLocation::stopCapture(Squad* squad)
{
   // A squad that is not the one capturing cannot end the capture.
   if (!squad || squad != getCapturingSquad())
      return;
   Con::errorf("Stopped capturing at %d", S32(Platform::getVirtualTime()));
   mCapturingSquad = nullptr;
   ThaumarchsConnection* capturer = ThaumarchsConnection::findByPlayerId(mCapturerId);
   if (!capturer)
      return;
   if (mOwnerId >= 0)
      abortNeutralise();
   else
      abortCapture();
}

// --- state changes ----------------------------------------------------------------------------------

void StrategicLocation::startCapture(ThaumarchsConnection* connection)
{
   mCapturerId = playerIdOf(connection);
   // Player 3 following player 2 counts as a change; player 2 returning does not, nor does the
   // first capture after a completed one, which resets the previous capturer to -1.
   const bool changed = mPreviousCapturerId >= 0 && mPreviousCapturerId != mCapturerId;
   mPreviousCapturerId = mCapturerId;
   mState = Capturing;
   markState(changed ? CapturerChangedMask : 0);
   callback("onStartCapture", connection);
}

void StrategicLocation::startNeutralise(ThaumarchsConnection* connection)
{
   mCapturerId = playerIdOf(connection);
   mState = Neutralising;
   markState();
   if (tellListeners([](StrategicLocationListener& l) { l.neutraliseStarted(); }))
      callback("onStartCapture", connection);
}

void StrategicLocation::startDecay()
{
   mState = Decaying;
   markState();
}

void StrategicLocation::abortCapture()
{
   // Remembered before the capturer is cleared, so the next startCapture can tell whether another
   // player took over.
   mPreviousCapturerId = mCapturerId;
   mCapturingSquad = nullptr;
   mCapturerId = -1;
   mState = Neutral;
   markState();
   // The order of the test matters: progress is read only if the script left the location alive.
   // With progress at 0 there is nothing to decay and the state stays neutral.
   if (callback("onStopCapture") && mProgress != 0.0f)
      startDecay();
}

void StrategicLocation::abortNeutralise()
{
   mCapturingSquad = nullptr;
   mCapturerId = -1;
   mState = Owned;
   markState();
   // The owner is kept, so when the decay ends stepProgress returns the state to owned.
   if (callback("onStopCapture") && mProgress != 0.0f)
      startDecay();
}

void StrategicLocation::captureCompleted(ThaumarchsConnection* connection)
{
   // Taken before the member is cleared below, since the squad is still needed for its stopCapture
   // and for the listeners. It turns null if a script deletes the squad.
   SimObjectPtr<Squad> squad(getCapturingSquad());
   mState = Owned;
   setTeam(connection ? connection->getTeam() : -1);
   mProgress = 0.0f;
   setUnitConnection(connection);
   mPreviousCapturerId = -1;
   mCapturingSquad = nullptr;
   if (mScheduledEvent)
      Sim::cancelEvent(U32(mScheduledEvent));
   mScheduledEvent = 0;
   // The capturer's id must still be set here; it is cleared on the next line.
   setOwner(Battle::playerOf(mCapturerId));
   mCapturerId = -1;
   markState();
   if (MatchPlayer* owner = getOwner())
   {
      if (owner->mPatria)
         mCaptureColor = owner->mPatria->mTeamColour;
      if (!callback("onCaptured", connection))
         return;
      SimObjectPtr<StrategicLocation> self(this);
      // The location has already let go of the squad, so a stopCapture coming back for it fails
      // the first test there and cannot undo the capture.
      if (squad)
         squad->stopCapture();
      if (!self)
         return;
   }
   tellListeners([&](StrategicLocationListener& l) { l.locationCaptured(squad); });
}

void StrategicLocation::locationLost(ThaumarchsConnection* connection)
{
   mState = Neutral;
   setTeam(-1);
   mProgress = 0.0f;
   markState();
   // Listeners are told before the owner is cleared, so they can still ask who lost the location.
   // Capturer and capturing squad are left alone, because completeStep goes on with them.
   if (!tellListeners([](StrategicLocationListener& l) { l.locationLost(); }))
      return;
   setOwner(nullptr);
   if (mScheduledEvent)
      Sim::cancelEvent(U32(mScheduledEvent));
   mScheduledEvent = 0;
   if (connection)
      callback("onLost", connection);
}

void StrategicLocation::restartCaptureAnimation()
{
   playAction("Taken01");
   playAction(riseAction());
   mTimeScale = 1.0f;
   mProgress = 0.0f;
}

void StrategicLocation::setOwnerByIndex(S32 index)
{
   Match* match = Battle::currentMatch();
   if (!match)
      return;
   // Player ids start at 1: index 0 is the player with id 1, while the team below takes the index
   // itself.
   MatchPlayer* owner = index >= 0 ? Battle::playerOf(index + 1) : nullptr;
   setOwner(owner);
   ThaumarchsConnection* connection = owner ? ThaumarchsConnection::findByPlayerId(index + 1) : nullptr;
   // An owner without a connection gets black as its colour, and the unit is bound to the
   // connection to the server.
   if (owner && !connection)
      mCaptureColor.set(0.0f, 0.0f, 0.0f, 1.0f);
   setUnitConnection(connection ? connection : ThaumarchsConnection::getConnectionToServer());
   mState = Owned;
   setTeam(index);
   markState();
}

// --- the tick -------------------------------------------------------------------------------------

void StrategicLocation::completeStep()
{
   SimObjectPtr<StrategicLocation> self(this);
   ThaumarchsConnection* capturer = ThaumarchsConnection::findByPlayerId(mCapturerId);
   if (mOwnerId < 0)
   {
      // Without the capturer's connection nothing changes: progress stays at 1, and the next tick
      // tries again while the squad is held.
      if (capturer)
         captureCompleted(capturer);
      return;
   }
   // A mob pseudo-player's location answers to the connection to the server.
   MatchPlayer* owner = getOwner();
   // Looked up before locationLost, which clears the owner.
   ThaumarchsConnection* ownerConnection = !owner || owner->mIsHuman
                                              ? ThaumarchsConnection::findByPlayerId(mOwnerId)
                                              : ThaumarchsConnection::getConnectionToServer();
   locationLost(ownerConnection);
   if (!self)
      return;
   // The same squad goes on: the location is now taken from neutral.
   capturer = ThaumarchsConnection::findByPlayerId(mCapturerId);
   // Looked up again because the scripts and listeners of the loss may have removed the
   // connection. If it is gone, the location stays neutral.
   if (capturer)
      startCapture(capturer);
}

void StrategicLocation::stepProgress()
{
   // A ghost takes no squad here, so its progress can fall but not rise.
   Squad* squad = isGhost() ? nullptr : getCapturingSquad();
   if (squad && squad->getPlayerId() != mOwnerId)
   {
      const S32 ticks = mState == Neutralising ? mNeutraliseTicks : mCaptureTicks;
      // 3200 ms are 100 ticks, so each tick adds 0.01. The lower bound of 1 avoids a division by
      // zero and makes a duration of 0 ticks complete at once.
      mProgress += 1.0f / F32(std::max(ticks, 1));
      if (mProgress >= 1.0f)
      {
         mProgress = 1.0f;
         Con::errorf("Capture process complete");
         // May delete the location, so nothing after it in this function touches a member.
         completeStep();
      }
   }
   else if (mProgress > 0.0f)
      mProgress -= 1.0f / F32(std::max(mDecayTicks, 1));
   else if (mState == Decaying)
   {
      mProgress = 0.0f;
      mState = mOwnerId >= 0 ? Owned : Neutral;
      markDirty(CaptureStateMask);
   }
}

void StrategicLocation::simulateTick(const MoveRecord* move)
{
   SimObjectPtr<StrategicLocation> self(this);
   Parent::simulateTick(move);
   if (!self)
      return;
   if (mSelectionRefreshDue)
   {
      mSelectionRefreshDue = false;
      Con::evaluate("PlayGui.refreshSelectionDisplay();");
      if (!self)
         return;
   }
   // Kept to detect a change over the whole step. A duration of 0 ticks goes from 0 to 1 and back
   // to 0 within one tick, so no progress is flagged; the state change was marked on its own.
   const F32 old = mProgress;
   // Cleared before the step, so the progress flag speaks of this tick alone.
   mDirtyFlags = 0;
   stepProgress();
   if (!self)
      return;
   if (!isGhost() && mListenersPending)
   {
      mListenersPending = false;
      if (!tellListeners([](StrategicLocationListener& l) { l.stateChanged(); }))
         return;
   }
   if (mProgress != old)
   {
      mDirtyFlags |= ProgressDirty;
      mSentProgress = mProgress;
      markDirty(CaptureStateMask);
   }
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(StrategicLocation, getActionPointId, S32, 2, 2, "")
{
   return object->getActionPointId();
}

ConsoleMethod(StrategicLocation, isCapturable, bool, 2, 2, "")
{
   return object->isCapturable();
}

ConsoleMethod(StrategicLocation, addEvent, void, 4, 4, "(text, icon)")
{
   object->addEvent(argv[2], argv[3], 1);
}

// Diagnostics for the host's scripts and tests: a squad's capture asked for
// by hand, as a unit standing at the location asks for it, and the state.
ConsoleMethod(StrategicLocation, tryCapture, bool, 4, 4, "(connection, squad)")
{
   auto* connection = dynamic_cast<ThaumarchsConnection*>(Sim::findObject(argv[2]));
   auto* squad = dynamic_cast<Squad*>(Sim::findObject(argv[3]));
   // A name that finds nothing or an object of another class becomes null, which the location's
   // tryCapture refuses.
   return !object->isGhost() && object->tryCapture(connection, squad);
}

ConsoleMethod(StrategicLocation, getCaptureState, S32, 2, 2, "")
{
   return object->getState();
}
} // namespace Thaumarchs
