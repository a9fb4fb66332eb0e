// APUpgradeable: the action point of a location that its owner develops
// during a player-versus-player battle (the tactical location and the
// stronghold derive from it). It keeps the owner's tactical points at the
// location, an action queue (one action in progress, up to four waiting) of
// unit spawns, leader spawns and upgrades, and the offers of the building
// panel; it sends the owner's requests to the game server and carries out
// what the game server reports of each action (handleAction). The game
// server decides everything: the client only asks and shows.
//
// Ghost update, after the base location's fields:
//   3  stage (1-5)   8  upgrading (a byte, 0 or 1)
//
// APUpgradeableRallypoint: the owner's rally point for the units spawned at
// a location, sent by the battle view to the host:
//   32 action point id   32 x offset (f32)   32 y offset (f32)
// The host takes it only from the connection of the location's owner and
// only with finite offsets.
//
// Main thread only.
#pragma once

#include "audio/audioSource.h"
#include "sim/net/netEvent.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"

#include <deque>
#include <string>

namespace Thaumarchs
{
namespace GameServer
{
struct MatchPlayer;
namespace StrategicLocationActions
{
class ActionData;
class ActionMessage;
} // namespace StrategicLocationActions
} // namespace GameServer

// The actions of an upgradeable location: the current one and those that
// wait behind it. An entry becomes current only when the game server
// reports its start; the client never moves a waiting entry forward.
class BuildingActionQueue
{
public:
   struct Entry
   {
      S32 mActionId = 0;
      S32 mKind = 0; // the action record's kind: 1 unit, 2 leader, 3 upgrade
      S32 mItemId = 0; // unit type id, leader unit type id or upgrade id
      F32 mTotalTime = -1.0f; // ms
      F32 mElapsed = -1.0f;   // ms
      std::string mName;      // the image the panel shows
   };
   static constexpr S32 Limit = 4;
   // The game server never queues more than Limit behind the current
   // action; reports beyond this many waiting entries are refused.
   static constexpr size_t MaxWaiting = 16;

   // An action is in progress and Limit entries wait.
   bool isFull() const;
   // The current or a waiting entry has the id (0 while nothing is current).
   bool contains(S32 actionId) const;
   // The current entry with the id becomes empty; else the first waiting
   // entry with it goes.
   void remove(S32 actionId);
   // The entry becomes current (elapsed 0), leaving the waiting entries; a
   // current entry of another action is overwritten.
   void start(Entry entry);
   // Appends the entry to the waiting ones; false (nothing done) when
   // MaxWaiting wait already.
   bool enqueue(const Entry& entry);
   // Counts the current entry's time (also the empty entry's).
   void addElapsed(F32 ms) { mCurrent.mElapsed += ms; }

   const Entry& getCurrent() const { return mCurrent; }
   const std::deque<Entry>& getWaiting() const { return mWaiting; }

private:
   Entry mCurrent;
   std::deque<Entry> mWaiting;
};

class APUpgradeable : public ActionPointLocation
{
public:
   typedef ActionPointLocation Parent;
   DECLARE_CONOBJECT(APUpgradeable);

   static constexpr S32 DefaultBuildTicks = 938;
   static constexpr U32 TickMask = 2;
   static constexpr U32 StageBits = 3;

   explicit APUpgradeable(bool ghostable = true);
   void onRemove() override;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Counts the current action's time; no activation rule is tested.
   void tick() override;
   // The tactical points follow gain and drain per second of frame time,
   // never below 0.
   void advanceFrame(F32 dt) override;

   // --- what the kinds add ---------------------------------------------------------------
   virtual void onUpgradeStarted(const GameServer::StrategicLocationUpgrade&) {}
   virtual void onUpgradeCompleted(const GameServer::StrategicLocationUpgrade&) {}
   virtual void onUpgradeCanceled(const GameServer::StrategicLocationUpgrade&) {}
   virtual void onUpgradeQueued(const GameServer::StrategicLocationUpgrade&) {}
   // The owner's requests to the game server; -1 asks for the first upgrade
   // that may follow the current level. True when it was sent.
   virtual bool requestUpgrade(S32 upgradeId);
   // The location takes the local player's actions.
   virtual bool canAct() const;
   // The stronghold names its images by level + 1, the others by level.
   virtual bool isStronghold() const { return false; }
   // The bound building has been destroyed: it plays its fall.
   virtual void playDestroyAnimation() {}

   // -1 cancels the current action.
   void requestCancel(S32 actionId);
   void requestLeader(S32 leaderId);
   void requestReinforcements(S32 unitTypeId);

   // What the game server reports of one action at this location.
   void handleAction(const GameServer::StrategicLocationActions::ActionData& action);
   // A strategic-location action part of a match update: handled by the
   // current match's upgradeable location of its id; ignored without one.
   static void handleActionMessage(const GameServer::StrategicLocationActions::ActionMessage& message);
   // The panel's offers for player (normally the owner).
   void rebuildUpgradeOffers(const GameServer::MatchPlayer* player);
   void rebuildSpawnOffers(const GameServer::MatchPlayer* player);

   // A notice of the current match's event log at the location.
   static void postLocationEvent(const SceneObject* location, const std::string& text, const std::string& icon);

   // --- the match's calls ------------------------------------------------------------------
   void setPoints(F32 points, F32 drain, F32 gain);
   void setOwnerId(S32 playerId) { mOwnerId = playerId; }
   void setCanAct(bool canAct) { mCanAct = canAct; }
   void setCurrentUpgrade(const GameServer::StrategicLocationUpgrade& upgrade) { mCurrentUpgrade = upgrade; }
   void setRallyOffset(F32 x, F32 y);
   const Point2F& getRallyOffset() const { return mRallyOffset; }
   const GameServer::StrategicLocationUpgrade& getCurrentUpgrade() const { return mCurrentUpgrade; }
   const std::vector<BuildingActionOffer>& getUpgradeOffers() const { return mUpgradeOffers; }
   const std::vector<BuildingActionOffer>& getSpawnOffers() const { return mSpawnOffers; }
   bool isUpgrading() const { return mUpgrading; }
   S32 getStage() const { return mStage; }
   F32 getPoints() const { return mTacticalPoints; }

   // --- the building panel -------------------------------------------------------------------
   void performAction(S32 kind, S32 id) override;
   const BuildingActionQueue* getMirroredQueue() const override;
   const BuildingActionQueue* getQueue() const override { return &mQueue; }
   F32 getTacticalPoints() const override { return F32(S32(mTacticalPoints)); }
   F32 getPointDrainPerMinute() const override { return F32(S32(mPointDrain * 60.0f)); }
   F32 getPointGainPerMinute() const override { return F32(S32(mPointGain * 60.0f)); }
   void getActions(std::vector<BuildingActionOffer>& out) const override;

protected:
   // The queue's entry of an action record.
   static BuildingActionQueue::Entry entryOf(const GameServer::StrategicLocationActions::ActionData& action,
                                             const std::string& name);
   // The image of an upgrade level for a race word ("covenant", ...).
   std::string levelImage(const char* race, S32 level) const;
   void unitSpawnStatus(const GameServer::StrategicLocationActions::ActionData& action, bool leader);
   void announceLeader(const GameServer::StrategicLocationActions::ActionData& action);
   void upgradeStatus(const GameServer::StrategicLocationActions::ActionData& action);
   void stopBuildSound();
   // A queued report beyond the queue's room: logged, nothing else.
   void queueOverflow(S32 actionId);
   // Sends a request part to the game server without a record.
   void sendRequest(U32 stateKind, const GameServer::ActionDataMessage& part);

   F32 mTacticalPoints = 0.0f;
   F32 mPointDrain = 0.0f;
   F32 mPointGain = 0.0f;
   Point2F mRallyOffset{0.0f, 0.0f};
   S32 mStage = 1;
   std::vector<BuildingActionOffer> mUpgradeOffers;
   std::vector<BuildingActionOffer> mSpawnOffers;
   bool mUpgrading = false;
   S32 mBuildTicks = DefaultBuildTicks;
   bool mCanAct = false;
   BuildingActionQueue mQueue;
   GameServer::StrategicLocationUpgrade mCurrentUpgrade;
   GameServer::StrategicLocationUpgrade mBuildingUpgrade;
   AUDIOHANDLE mBuildSound = NULL_AUDIOHANDLE;
};

class APUpgradeableRallypoint : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(APUpgradeableRallypoint);

   APUpgradeableRallypoint() = default;
   APUpgradeableRallypoint(S32 actionPointId, F32 x, F32 y) : mActionPointId(actionPointId), mX(x), mY(y) {}

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   // Sets the rally point of the current match's upgradeable location,
   // when the sender owns it and both offsets are finite.
   void onReceived(NetConnection* connection) override;

   S32 mActionPointId = 0;
   F32 mX = 0.0f;
   F32 mY = 0.0f;
};

// The upgradeable location of the current match under an id, or null.
APUpgradeable* findUpgradeableLocation(S32 actionPointId);
} // namespace Thaumarchs
