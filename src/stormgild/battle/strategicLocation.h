// StrategicLocation: a building that squads take by standing at it. On the
// battle's host a squad's unit asks tryCapture; while the squad stays, the
// host tick raises the progress by 1 / ticks of the state's duration, and a
// squad that leaves lets it decay. Clients receive owner, capturer, state
// and progress, colour the building and play its capture animations.
//
//   state 0 neutral --tryCapture--> 1 capturing --progress 1--> 4 owned
//   1 --stopCapture--> 0, decaying (3) while progress is above 0, then 0
//   4 --tryCapture by another player--> 2 neutralising --progress 1-->
//     lost (0) and at once capturing (1) for the same capturer
//   2 --stopCapture--> 4, decaying (3), then 4
//
// Durations come in milliseconds and become ticks of 32 ms (truncated). A
// duration of 0 ticks completes its step on the first tick (the step is
// 1 / max(ticks, 1)), and the animation for it runs at scale 1.
//
// Listeners (the action points bound to a location) are told of captures,
// losses, neutralisations and state changes; the location does not own
// them, and a listener removes itself before it goes. Owner, capturer and
// previous capturer are kept by player id and looked up in the current
// match; the capturing squad by safe pointer. Every script callback
// ("onStartCapture", "onStopCapture", "onCaptured", "onLost", "init",
// "onRemove") may delete the location or the squad: each caller checks.
//
// Ghost update after the building's (bits, in order):
//   1  capturer changed (mask bit 30) and a previous capturer exists
//   1  first update: 32 capture ticks, 32 neutralise ticks, 32 decay ticks,
//      32 action point id, 3 state written as 0
//   1  state (mask bit 29): 32 owner id, 32 capturer id (0: none), 3 state
//   1  progress changed: 32 progress (f32)
// A reader takes negative tick counts as 0 and a progress that is not
// finite or outside 0..1 clamped to 0..1 (NaN as 0). Main thread only.
#pragma once

#include "stormgild/battle/building.h"

#include <vector>

class ThaumarchsConnection;

namespace Thaumarchs
{
class Squad;

class StrategicLocationListener
{
public:
   virtual ~StrategicLocationListener() = default;
   // The location was taken; squad is the squad that took it.
   virtual void locationCaptured(Squad* squad) = 0;
   virtual void neutraliseStarted() {}
   virtual void stateChanged() {}
   virtual void locationLost() = 0;
};

class StrategicLocation : public Building
{
public:
   typedef Building Parent;
   DECLARE_CONOBJECT(StrategicLocation);

   enum State : S32
   {
      Neutral = 0,
      Capturing = 1,
      Neutralising = 2,
      Decaying = 3,
      Owned = 4,
   };
   static constexpr U32 StateBits = 3;
   static constexpr S32 TickMilliseconds = 32;
   // The capture animations last 6.6 s at scale 1: 211.2 / ticks stretches
   // them over a step of that many 32-ms ticks.
   static constexpr F32 AnimationTicks = 211.2f;
   static constexpr U32 ProgressDirty = 2;

   // Durations in milliseconds; decay and neutralisation of 0 or less take
   // the capture's tick count.
   StrategicLocation(S32 captureMs = 0, S32 decayMs = 0, S32 neutraliseMs = 0);

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   F32 getExtraValue() const override;
   void getMapColor(ColorF* out) const override;

   // --- capture (host) ---------------------------------------------------------------------
   virtual bool tryCapture(ThaumarchsConnection* connection, Squad* squad);
   virtual void stopCapture(Squad* squad);
   virtual S32 getDecayTicks() const { return mDecayTicks; }
   virtual void startCapture(ThaumarchsConnection* connection);
   virtual void startNeutralise(ThaumarchsConnection* connection);
   virtual void startDecay();
   virtual void abortCapture();
   virtual void abortNeutralise();
   virtual void captureCompleted(ThaumarchsConnection* connection);
   virtual void locationLost(ThaumarchsConnection* connection);
   // "Taken01" then the kind's rise, at scale 1, from progress 0.
   void restartCaptureAnimation();
   // Owner := match player index + 1 (none below 0), state owned, team index.
   void setOwnerByIndex(S32 index);

   void addListener(StrategicLocationListener* listener);
   void removeListener(StrategicLocationListener* listener);

   S32 getState() const { return mState; }
   F32 getProgress() const { return mProgress; }
   F32 getSentProgress() const { return mSentProgress; }
   bool isCapturable() const { return mCapturable; }
   void setCapturable(bool capturable) { mCapturable = capturable; }
   S32 getCaptureTicks() const { return mCaptureTicks; }
   S32 getNeutraliseTicks() const { return mNeutraliseTicks; }
   Squad* getCapturingSquad() const;
   // The capturer's player id, -1 for none.
   S32 getCapturerId() const { return mCapturerId; }
   const ColorF& getCaptureColor() const { return mCaptureColor; }
   bool isOwnedByLocalPlayer() const;

protected:
   // The action that raises the flag while a capture runs.
   virtual const char* riseAction() const { return "Up01"; }
   // Ticks of a duration in milliseconds (0 for 0 or less).
   static S32 ticksOf(S32 milliseconds);
   void setDurations(S32 captureMs, S32 decayMs, S32 neutraliseMs);
   // Plays an action of the location's shape (hold off, wait on).
   void playAction(const char* name);
   // The host's step of the capture; the tick's first part.
   void stepProgress();
   void completeStep();
   void markState(U32 extra = 0);
   // Calls a script callback with a connection's id (none without one);
   // false when the location was deleted by it.
   bool callback(const char* name, ThaumarchsConnection* connection = nullptr);
   // Calls every listener still listening (a listener may leave while
   // another is told); false when the location was deleted meanwhile.
   template <class F> bool tellListeners(F&& tell);
   void readState(BitStream* stream);
   void applyClientState();
   // The animation scale of a step of ticks (211.2 / max(ticks, 1)).
   static F32 stepScale(S32 ticks);

   std::vector<StrategicLocationListener*> mListeners;
   U32 mDirtyFlags = 0;
   S32 mScheduledEvent = 0;
   S32 mCapturerId = -1;
   S32 mPreviousCapturerId = -1;
   S32 mState = Neutral;
   bool mCapturable = true;
   F32 mProgress = 0.0f;
   F32 mSentProgress = 0.0f;
   S32 mCaptureTicks = 0;
   S32 mNeutraliseTicks = 0;
   S32 mDecayTicks = 0;
   ColorF mCaptureColor{0.5f, 0.5f, 0.5f, 1.0f};
   SimObjectPtr<SimObject> mCapturingSquad;
   bool mListenersPending = false;
   bool mRefreshSelection = false;
   bool mSelectionRefreshDue = false;
};

// The upgradeable location whose owner spawns units and buys upgrades
// through its action point; decay and neutralisation from the match
// settings. Its update adds, after the location's, 1 first update
// [32 action point id].
class TacticalLocation : public StrategicLocation
{
public:
   typedef StrategicLocation Parent;
   DECLARE_CONOBJECT(TacticalLocation);
   explicit TacticalLocation(S32 captureMs = 0);

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   void startCapture(ThaumarchsConnection* connection) override;
   void startNeutralise(ThaumarchsConnection* connection) override;
   void captureCompleted(ThaumarchsConnection* connection) override;
   void locationLost(ThaumarchsConnection* connection) override;
   const char* riseAction() const override { return "Upp01"; }
};

// The location that counts towards victory; decay and neutralisation from
// the match settings.
class VictoryObjective : public StrategicLocation
{
public:
   typedef StrategicLocation Parent;
   DECLARE_CONOBJECT(VictoryObjective);
   explicit VictoryObjective(S32 captureMs = 0);

   bool onAdd() override;
   void startCapture(ThaumarchsConnection* connection) override;
   void startNeutralise(ThaumarchsConnection* connection) override;
   void captureCompleted(ThaumarchsConnection* connection) override;
   void locationLost(ThaumarchsConnection* connection) override;
};

// The location of a timed capture-point action point: not capturable by
// standing at it until its action point says so.
class Unit;
class CapturePointLocation : public StrategicLocation
{
public:
   typedef StrategicLocation Parent;
   DECLARE_CONOBJECT(CapturePointLocation);
   explicit CapturePointLocation(S32 captureMs = 0);

   bool onAdd() override;
   void startCapture(ThaumarchsConnection* connection) override;
   void startNeutralise(ThaumarchsConnection* connection) override;
   void captureCompleted(ThaumarchsConnection* connection) override;
   void locationLost(ThaumarchsConnection* connection) override;
   const char* riseAction() const override { return "Upp01"; }
   // The capturing squad stops its capture (which releases the location).
   virtual void stopCapturingSquad();
   void setCapturerUnit(Unit* unit);
   Unit* getCapturerUnit() const;

private:
   SimObjectPtr<SimObject> mCapturerUnit;
};
} // namespace Thaumarchs
