// ActionPointLocation: the battle-scene object of one action point of the
// game server's mission. It watches its record's activation rule every 32 ms
// (the ITickable tick), reports to the game server when the rule is met,
// carries out the server's verdicts (activate, complete, fail) on itself, its
// bound building and its decorative building, and answers the building
// panel (GUIBuildingListener). The kinds (actionPointKinds.h) add spawn
// timers, auras, captures.
//
// Ownership: the match creates a location from an action-point record and
// keeps it by id (Match::mActionPoints, safe pointers); "MissionCleanup"
// holds it in the simulation. The location owns its record from setRecord
// on and deletes it when it goes, together with the bound building. Its
// id for every purpose is the record's id; it is named "AP<id>".
//
// States: 0 INCOMPLETE, 1 ACTIVE, 2 FAIL, 3 COMPLETE (mirrored into the
// record), and 5 for a "TimeFromStart" location waiting for the match's
// start, which the match moves to 0.
//
// Reports go out as match-state parts through the connection controller,
// which sets the record's waiting flag when it sends; a location whose
// record waits neither ticks nor reports until a verdict clears the flag.
// Ghosts (a client's copy of the host's location) never tick or report.
//
// Ghost update, written whole whatever the mask (bits, in order):
//   16 x 32 transform (f32, row by row)   3 x 32 scale (f32)
//   2  state (5, waiting for the start, goes out as 0: INCOMPLETE)
//   32 record id (-1 without record)
//   32 owner player id of the bound building (-1: no building or no owner)
//   3 x 32 position of the bound building (f32)
// A reader refuses a transform, scale or position that is not finite (a
// packet error). Kinds append their own fields.
//
// Main thread only. Every call that can run a script is followed by a check
// that the location (held by a safe pointer) still exists.
#pragma once

#include "platform/iTickable.h"
#include "sim/sceneObject.h"
#include "stormgild/battle/guiBuildingListener.h"

#include <string>
#include <vector>

class ThaumarchsConnection;

namespace Thaumarchs
{
class Building;
class ModifierAura;
class StaticBuilding;
class Squad;
class Unit;
namespace GameServer
{
class ActionPoint;
class ActionDataMessage;
class Match;
} // namespace GameServer

class ActionPointLocation : public SceneObject, public ITickable, public GUIBuildingListener
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(ActionPointLocation);

   enum State : S32
   {
      Incomplete = 0,
      Active = 1,
      Failed = 2,
      Completed = 3,
      WaitingForStart = 5,
   };
   // The panel's image kinds.
   enum PanelKind : S32
   {
      StrongholdPanel = 0,
      TacticalPanel = 1,
      VictoryPanel = 2,
      PlainPanel = 3,
   };
   // Update-mask values.
   static constexpr U32 PositionMask = 1;
   static constexpr U32 LinkedMask = 2;
   static constexpr U32 PanelMask = 4;
   static constexpr U32 StateBits = 2;
   // A timer text is formatted into at most this many characters.
   static constexpr size_t TimerTextSize = 250;

   // Ghostable locations are ghosted and always in scope; the others stay
   // local objects.
   explicit ActionPointLocation(bool ghostable = true);
   ~ActionPointLocation() override;

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   // Draws nothing of its own; renders only while "$drawVgNodes" is set.
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;

   // --- the 32 ms tick -------------------------------------------------------------------
   void tick() override { tickActionPoint(); }
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}
   // The rule's step, then kindStep; nothing for a ghost, without a record,
   // while the record waits for the server or the location for the start.
   void tickActionPoint();

   // --- what the kinds replace -----------------------------------------------------------
   virtual void kindStep() {}
   virtual void activate();
   virtual void complete();
   virtual void fail();
   // Takes the record over (null: none); a "TimeFromStart" rule waits for
   // the match's start (state 5).
   virtual void setRecord(GameServer::ActionPoint* record);
   // Binds a building (null unbinds), deleting one bound before in its
   // place; nothing on a ghost.
   virtual void setLinkedBuilding(Building* building);
   // "clientCmdPrintSplash" (splash text, option, speaker, "x y z").
   virtual void showSplash();
   virtual std::string getTimerText() const;

   // --- the match's calls ----------------------------------------------------------------
   void setStaticBuilding(StaticBuilding* building);
   StaticBuilding* getStaticBuilding() const;
   Building* getLinkedBuilding() const;
   GameServer::ActionPoint* getRecord() const;
   // The record's id, -1 without record.
   S32 getActionPointId() const;
   S32 getState() const { return mState; }
   // The match's start: a location waiting for it begins counting.
   void startWaiting();
   bool isOwnedByLocalPlayer() const;
   // The record's aura at the location, enabled, or null (logged when the
   // match does not know the modifier). The record's apply-on and team win
   // unless its apply-on is 0.
   ModifierAura* spawnLocationAura(S32 defaultApplyOn, S32 defaultTeam, bool flagModifier);
   ModifierAura* getAura() const;
   void addSpawnedSquad(Squad* squad);
   const std::vector<S32>& getSpawnedSquads() const { return mSpawnedSquads; }
   // The squad remembers the location's action point id as its spawn.
   static void setSquadSpawnLocation(ActionPointLocation* location, Squad* squad);
   // A green ping on the battle minimap, when one is shown.
   void pingSpawnOnMinimap(const Point3F& position);
   // On the host the connection serving the host's own client, else null.
   static ThaumarchsConnection* getBattleConnection();
   // Puts the location on the ground plus its height offset.
   void snapToGround();
   void setHeightOffset(F32 offset) { mHeightOffset = offset; }

   // Ghost data (see the update above).
   S32 getMirrorId() const { return mMirrorId; }
   const Point3F& getLinkedPosition() const { return mLinkedPosition; }

   // --- the building panel's questions ---------------------------------------------------
   void onGuiMessage(const char*, const char*) override {}
   void performAction(S32, S32) override {}
   void panelRefreshed() override {}
   F32 getMaxHealth() const override { return -1.0f; }
   F32 getHealth() const override { return -1.0f; }
   std::string getTypeName() const override { return ""; }
   std::string getOwnerName() const override { return "Neutral"; }
   S32 getOwnerId() const override { return mOwnerId; }
   ColorF getOwnerColour() const override { return mOwnerColour; }
   S32 getLevel() const override { return -1; }
   const BuildingActionQueue* getMirroredQueue() const override { return nullptr; }
   const BuildingActionQueue* getQueue() const override { return nullptr; }
   F32 getTacticalPoints() const override { return -1.0f; }
   F32 getPointDrainPerMinute() const override { return -1.0f; }
   F32 getPointGainPerMinute() const override { return -1.0f; }
   void getActions(std::vector<BuildingActionOffer>& out) const override { out = mPanelActions; }
   S32 getPanelValue() const override { return 0; }
   Point3F getPanelPosition() const override;
   bool takePanelChanged() override;
   std::pair<F32, F32> getArmourAndHealth() const override { return {-1.0f, -1.0f}; }

protected:
   // Ticks only a location that may: not a ghost, with a record that does
   // not wait for the server.
   bool mayTick() const;
   // The kinds' own ticks start here: the base tick when the location may
   // tick; true when it ran and the location still exists.
   bool tickBase();
   // The spawn kinds' request for a new squad: the line printed, a
   // TimeHasExceededMessage sent, and the waiting flag cleared again at
   // once so that the location keeps counting.
   void requestSpawn(const char* line);
   void checkUnitInRange();
   void tickStartTimer();
   void tickActionPointTimer();
   // Counts the rule's timer; reports with reason when it reaches the time.
   void countRuleTimer(U32 reason);
   // Whether unit counts for the rule's range type.
   bool countsForRange(const Unit& unit, const Squad& squad) const;
   // A match-state part about this action point to the game server; the
   // record waits for the verdict once it is sent.
   template <class Part> void report(const Part& part) { report(Part::StateKind, part); }
   void report(U32 stateKind, const GameServer::ActionDataMessage& part);
   // Moves to state; false (nothing done) when the location is in it.
   bool enterState(S32 state);
   // The location of the match under the mirror id, or null.
   ActionPointLocation* mirrorTarget() const;
   // The kind's aura: disabled (kept for the next activation) or made
   // anew by spawnLocationAura, replacing (deleting) the one held.
   void disableAura();
   void replaceAura(ModifierAura* aura);

   bool mPanelChanged = false;
   S32 mPanelKind = PlainPanel;
   std::string mOwnerName;
   S32 mMirrorId = -1;
   S32 mOwnerId = 0;
   ColorF mOwnerColour{0.0f, 0.0f, 0.0f, 1.0f};
   Point3F mLinkedPosition{0.0f, 0.0f, 0.0f};
   bool mHasRule = false;
   U32 mActivationType = 0;
   F32 mHeightOffset = 0.0f;
   S32 mState = Incomplete;
   SimObjectPtr<GameServer::ActionPoint> mRecord;
   F32 mRuleTimer = 0.0f;
   SimObjectPtr<Building> mLinkedBuilding;
   SimObjectPtr<StaticBuilding> mStaticBuilding;
   std::vector<BuildingActionOffer> mPanelActions;
   std::vector<S32> mSpawnedSquads;
   // The aura a kind spreads at the location (waypoints, spawns, capture
   // points); deleted with the location.
   SimObjectPtr<ModifierAura> mAura;
};

// The location of the current match under an action point id, or null.
ActionPointLocation* findActionPointLocation(S32 actionPointId);
} // namespace Thaumarchs
