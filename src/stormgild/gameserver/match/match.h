// The match folder (stormgild/gameserver/match/): the client's model of a
// battle: the match and its two kinds (pvpMatch.h, singlePlayerMission.h),
// its information and data messages, the set-up that builds it, its flow
// and script methods, and the records it is made of (patrias, leaders,
// settings, precautions, action points, spawned squads, looted items). The
// traffic that drives a running match is in ../matchTraffic/. A newcomer
// starts with this header.
//
// Match: the client's model of one battle, owned by the connection
// controller (serverCoupling.h), which creates and deletes it on the main
// thread. It knows who plays, which player this client is and which client
// hosts the battle (its address is where a client that does not host
// connects), and, once the match data has arrived, the battle's data: the
// players' patrias, the settings, unit types, modifiers, abilities,
// precautions, equipped items and unit templates, the texts and the two
// scripts (matchSetup.cpp). It is the data lookup through which abilities,
// items and modifiers find each other during a battle. The match flow
// builds its states and script methods on top.
//
// The match information (MatchInfoMessage) makes the match, of the class
// its first byte picks, and the match reads the rest, readInfo:
//   u8 unranked (only 1 is true)   u16 local player id   u16 host player id
//   u32 match value   u16 n players, each:
//     u16 player id   user information record (userInfo.h)   u8 flag (1 only)
//     u32 first IPv4 address   u32 second IPv4 address (network order)
//     u16 port of both
//   a player id given twice keeps its first entry; the host is the player
//   of the host id (none when absent).
//
// Ownership: each player owns its patria, unit pool and waves; the match owns
// its settings, the objective root, the event log and the groups of
// abilities, precautions, equipped items and unit types (a group deletes its
// members), and holds the modifiers and unit templates by shared pointer.
// Deleting the match deletes them all and empties the unit-type registry its
// set-up filled.
//
// Threads: the reader thread makes and reads a match; everything that needs
// the main thread (the 32 ms step, the event log, the objective root, script
// variables) is made when the match is registered (onAdd), on the main
// thread.
//
// The match's life, its script methods and its requests to the game server
// are in matchFlow.cpp, matchScript.cpp and matchRequests.cpp.
#pragma once

#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"
#include "platform/iTickable.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gameserver/army/legacyDataLookupInterface.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/strategicLocationUpgrade.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateHandler.h"
#include "stormgild/gameserver/matchTraffic/pointsUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/unit/objectives.h"
#include "stormgild/unit/unitPool.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class APUpgradeable;
class Squad;
struct UnitTemplate;
class Wave;
} // namespace Thaumarchs

namespace Thaumarchs::GameServer
{
class AssemblyInitMessage;
class CombatResolutionInit;
struct InventoryItem;
class LevelData;
class MatchDataMessage;
class NetworkStream;
class Precaution;
class ThaumarchPanelInit;
class ThaumarchSpawnStatus;
struct UserInfo;

// One player of a match, owned by the match's player table.
struct MatchPlayer
{
   MatchPlayer() = default;
   MatchPlayer(const MatchPlayer&) = delete;
   MatchPlayer& operator=(const MatchPlayer&) = delete;
   // Deletes the player's patria, unit pool and waves.
   ~MatchPlayer();

   // The player's unit pool, made from the patria and registered on the
   // first call; null without patria or when the pool cannot be registered.
   UnitPool* getUnitPool();
   // Makes the player's reinforcement waves: one wave of cost 1 up to the
   // expedition size in single-wave mode, else three with the match's wave
   // costs up to the patria's wave sizes. False without patria or pool, for
   // an expedition size of 0, or when a wave cannot be registered.
   bool createWaves(bool singleWave);
   // The wave at index, or null.
   Wave* getWave(S32 index) const;
   // "thul", "nihilim" or "covenant" for races 1 to 3, else "".
   const char* getRaceName() const;
   // The localised race name, else "".
   std::string getRaceText() const;
   // The localised titles of the title flags: chancellor, archmage, warlord.
   std::vector<std::string> getTitles() const;
   // The upgrade of an id, or one shared default upgrade.
   const StrategicLocationUpgrade& getUpgrade(U32 upgradeId) const;

   std::shared_ptr<UserInfo> mInfo;
   U16 mId = 0;
   // The player's first IPv4 address and second address, sharing one port;
   // the host's battle server listens on mAddress.
   SocketAddress mAddress;
   SocketAddress mSecondAddress;
   // The player's strategic-location upgrades (player-versus-player data).
   UpgradeTable mUpgrades;
   // From the match data; null until the set-up.
   SimObjectPtr<Patria> mPatria;
   // Made from the patria when first needed.
   SimObjectPtr<UnitPool> mUnitPool;
   bool mIsHuman = true;
   bool mFlag = false; // from the match information; kept
   // The reinforcement waves, owned.
   std::vector<SimObjectPtr<Wave>> mWaves;
};

// Whether the material instances that shapes make from now on are set up
// for the battle scene: the match's set-up switches it on, the island views
// and the shape preview switch it off again. False at start.
void setBattleSceneMaterials(bool battleScene);
bool isBattleSceneMaterials();

class Match : public SimObject, public LegacyDataLookupInterface, public MatchUpdateHandler
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Match);

   Match();
   ~Match() override;

   // Main thread: starts the 32 ms step and makes the event log and the
   // objective root; "$Game::Running" becomes "".
   bool onAdd() override;

   virtual bool isSinglePlayer() const { return false; }

   // Reads the match information record (above); a record cut short
   // throws ProtocolException. Touches nothing beyond the match, so the
   // reader thread reads a match not yet registered.
   void readInfo(NetworkStream& stream);

   // A player id argument of a script call; false for a value beyond 16 bits.
   static bool parsePlayerId(const char* text, U16& id);
   // The player of an id (0: the local player), or null.
   MatchPlayer* getPlayer(U16 id);
   const MatchPlayer* findPlayer(U16 id) const;
   // The player under id, made when there is none (an id present is kept).
   MatchPlayer& addPlayer(U16 id);
   // The host becomes the player of id, or none when there is no such player.
   void setHostPlayer(U16 id);
   // This client hosts the battle: there is a host and it is the local player.
   bool isLocalHost() const;
   // The local player's unit pool; null, with a line saying why, without
   // local player or patria.
   UnitPool* getLocalUnitPool();
   // The name of the player of an id (0: local), else "".
   std::string getPlayerName(U16 id) const;
   // The first human player, in id order, who is not the local player.
   const MatchPlayer* getOpponent() const;

   // --- the match data (matchSetup.cpp, main thread) ------------------------------
   // Takes the match data over. Throws a runtime error with the reason
   // ("No match settings available.", "Could not find patria", "Invalid
   // unit type information in match data"); what was taken stays.
   virtual void setup(MatchDataMessage& data);

   // The patria of a player (0: the local player); throws "Player not
   // found" for an id without player. Null when the player has none.
   Patria* getPatriaOf(U16 id);
   MatchSettings* getSettings() const { return mSettings; }
   SimGroup* getAbilities() const { return mAbilities; }
   SimGroup* getPrecautions() const { return mPrecautions; }
   SimGroup* getEquippedItems() const { return mEquippedItems; }
   // The precaution of an id, or null.
   Precaution* findPrecaution(U32 precautionId) const;
   // The modifier of a name of the named modifiers, or null.
   std::shared_ptr<Modifier> getModifierByName(const std::string& name) const;
   // The unit template of an id, or empty.
   std::shared_ptr<UnitTemplate> getUnitTemplate(U32 templateId) const;

   // Item types, modifiers and abilities of the match data by id.
   const EquippedItem* findItem(S32 itemTypeId) const override;
   std::shared_ptr<Modifier> findModifier(S32 modifierId) const override;
   Ability* findAbility(S32 abilityId) const override;
   // Takes a registered ability into the match's abilities (a match built
   // by hand, without match data); the group is made when missing.
   void adoptAbility(Ability* ability);

   // The wave costs every player's three reinforcement waves start with,
   // taken from the settings of the match set up last.
   static constexpr U32 WaveCount = 3;
   static const U32* getWaveCosts();

   // --- the scripts of the match data ------------------------------------------------
   // Runs the mission script, or the path-finding script; false when there
   // is none or it did not come over the verified game-server link (see
   // trustScripts). Each run logs the script's size and SHA-256.
   bool evaluateMission();
   bool evaluateVisGraphData();
   // The game server's scripts are run only when the match data that
   // carried them arrived over the verified TLS link to the game server; the
   // connection controller says so when it sets the match up.
   void trustScripts(bool trusted) { mScriptsTrusted = trusted; }

   // --- the match's life (matchFlow.cpp) -----------------------------------------------
   // The state's text ("STARTUP" ... "ABORTED"; "UNKNOWN" for 0, the
   // precautions phase and anything else) and its parse (case-sensitive;
   // any other text gives 0).
   static const char* getStateText(U32 state);
   static U32 parseState(const char* text);
   // Dispatches a match update by its part kind.
   void handleMatchUpdate(MatchUpdateMessage& message) override;
   // The battle is over: applies the unit changes to the local pool and
   // hands the results to the combat-result frame.
   virtual void initCombatResolution(const CombatResolutionInit& init);
   // Ends the battle on this client: script variables, the battle
   // connections in combat resolution, "endGameDisconnect2".
   void endMatch();
   // 0 victory, 1 defeat, 2 retreat; other kinds play nothing.
   void playEndMusic(S32 kind);
   // The unit types' datablocks, then one per unit template.
   void createUnitDataBlocks();
   // Null until the match is registered.
   ActionEventManager* getEventLog() const { return mEventLog.get(); }
   Objectives* getObjectives() const { return mObjectives; }
   // The points record of a player, or null.
   const PlayerPoints* findPoints(U32 playerId) const;
   // Every points record advances by seconds at its rate (never below 0).
   void advancePoints(F32 seconds);
   // The 32 ms step: the request cool-down, then the battle display's points.
   void tick();

   // --- action points (matchActionPoints.cpp) ----------------------------------------------
   // The most action points one match keeps.
   static constexpr U32 MaxActionPoints = 4096;
   // The location of an action point id, or null.
   ActionPointLocation* findActionPointLocation(U32 actionPointId) const;
   // The record the game server described under an id (held by its
   // location), or null.
   ActionPoint* findActionPoint(U32 actionPointId) const;
   // The splash of the action point of an id (ActionPointLocation::
   // showSplash); nothing when there is no such action point.
   void printActionSplash(U32 actionPointId);
   // The location of a record's type, unregistered, or null for a type
   // without one (actionPointKinds.h).
   virtual ActionPointLocation* createActionPoint(U32 type);
   // The building of a location by its record's type: 6 the decorative
   // building, 9 the tactical, 10 the victory building, 11 the stronghold.
   virtual void createActionPointBuilding(ActionPointLocation* location);
   virtual void createStaticBuilding(ActionPointLocation* location);
   // Host only: the location buildings of tactical and victory locations.
   virtual void createTacticalBuilding(ActionPointLocation* location);
   virtual void createVictoryBuilding(ActionPointLocation* location);
   // Host only: the player's stronghold, a hospital ProtectionLocation on
   // the datablock "StrongholdData<owner id>".
   virtual void createStronghold(ActionPointLocation* location);

   // --- requests to the game server (matchRequests.cpp) ---------------------------------
   // Wave and leader requests are dropped while the cool-down (47 ticks
   // after the last one) runs.
   static constexpr S32 RequestCooldownTicks = 47;
   void sendWaves();
   void surrender();
   void requestWave(U32 waveIndex);
   void requestLeader(U32 leaderId);
   void requestRevive();
   void sendPeerTimeout();
   // Asks the game server to raise units of the target squad by the source
   // ability; a caster that is not a squad goes out as -1. Nothing (logged)
   // when the target is not a squad or the source not an ability.
   void requestResurrect(SimObject* caster, SimObject* target, SimObject* source);

   // --- the assembly's inventory (matchInventory.cpp) ----------------------------------
   // The items the assembly offers, as the last assembly initialisation
   // gave them: a new list sharing the items, so that what the assembly
   // screens take and return is the match's count.
   std::vector<std::shared_ptr<InventoryItem>> getInventoryItems() const;

   // --- squads (matchSpawns.cpp) --------------------------------------------------------
   // The squad the game server spawned under an id, or null (also once it
   // has been deleted).
   Squad* getSquad(U32 squadId) const;
   // Keeps a squad under its spawn id; an id already present is kept.
   void addSquad(Squad* squad, U32 squadId);

   // The match's phase: 0 from its announcement until its data is set up.
   enum State : U32
   {
      Startup = 1,
      Precautions = 2,
      Assembly = 3,
      Running = 4,
      CombatResolution = 5,
      Finished = 6,
      Aborted = 7,
   };
   U32 mState = 0;
   U16 mLocalPlayerId = 0;
   U32 mMatchValue = 0; // kept
   MatchPlayer* mHostPlayer = nullptr;
   std::map<U16, std::unique_ptr<MatchPlayer>> mPlayers;
   bool mUnranked = false;

   SimObjectPtr<MatchSettings> mSettings;
   // The modifier records of the match data.
   std::vector<std::shared_ptr<Modifier>> mItems;
   SimObjectPtr<SimGroup> mAbilities;
   SimObjectPtr<SimGroup> mPrecautions;
   SimObjectPtr<SimGroup> mEquippedItems;
   SimObjectPtr<SimGroup> mUnitTypes;
   std::string mMapName;
   std::string mVisGraphFile;
   std::string mMinimapFile;
   std::map<std::string, U32> mNamedModifiers;
   F32 mRegenDelay = 0.0f;
   F32 mRegenRate = 0.0f;
   F32 mMobRegenRate = 0.0f;
   std::map<U32, std::shared_ptr<UnitTemplate>> mUnitTemplates;
   // The mission script and the path-finding script.
   std::shared_ptr<LevelData> mMissionScript;
   std::shared_ptr<LevelData> mVisGraphData;

   // Cleared when the match information is read; set once a mission's
   // start has been handled.
   bool mStarted = false;
   // Every player's points, by player id.
   std::map<U32, PlayerPoints> mPoints;
   // The last wave availability the game server sent.
   WaveSpawnStatusMessage mWaveSpawnStatus;
   // Ticks until the next wave or leader request may go out.
   S32 mRequestCooldown = 0;
   // The action points' locations, by id; the match deletes them (each
   // deletes its record and building).
   std::map<U32, SimObjectPtr<ActionPointLocation>> mActionPoints;
   // Every squad spawned for the match, by the spawn id the game server gave
   // it (getSquad gives it as a squad); a squad deleted in the battle
   // leaves a null entry.
   std::map<U32, SimObjectPtr<SimObject>> mSquads;
   // The items offered at the army assembly (the assembly-init part).
   std::vector<std::shared_ptr<InventoryItem>> mAssemblyItems;
   bool mShowHeroPanel = true;

   // The hero's spawn state of the last panel start that came while the
   // summon button was missing, for the button to take (matchUpdates.cpp).
   std::shared_ptr<ThaumarchSpawnStatus> mPanelStatus;
   // The last panel start that came while the hero panel was missing, for
   // the panel to take when it wakes.
   std::shared_ptr<ThaumarchPanelInit> mPanelInit;

private:
   // The match's share of the 32 ms step.
   class Ticker : public ITickable
   {
   public:
      explicit Ticker(Match& match) : mMatch(match) { setTicking(true); }
      void interpolate(F32) override {}
      void tick() override { mMatch.tick(); }
      void advanceFrame(F32 seconds) override
      {
         if (mMatch.mState == Running)
            mMatch.advancePoints(seconds);
      }

   private:
      Match& mMatch;
   };

   void deleteActionPoints();
   // Locations still waiting for the start begin counting.
   void startActionPoints();

protected:
   // The action-point parts: the location made from a record (a repeated id
   // makes none; the record's id, -1 for a part without record), then the
   // building of the id's location, and the three verdicts.
   S32 createActionPointFromInfo(MatchUpdateMessage& message);
   virtual void handleActionPointInfoMessage(U32 actionPointId);
   virtual void handleActionPointActivatedMessage(MatchUpdateMessage& message);
   virtual void handleActionPointFailedMessage(MatchUpdateMessage& message);
   virtual void handleActionPointCompletedMessage(MatchUpdateMessage& message);
   // The location a verdict names with its record's waiting flag cleared, or
   // null (logged).
   ActionPointLocation* takeVerdict(MatchUpdateMessage& message);

   // Whether the updates of a kind are carried out only by the client that
   // hosts the battle (the spawns, resurrection, mind control, consumables).
   static bool isHostOnlyKind(U32 kind);

   // The spawns and the resurrection (matchSpawns.cpp).
   virtual void handleSpawnMobMessage(MatchUpdateMessage& message);
   virtual void handleSpawnUnitWaveMessage(MatchUpdateMessage& message);
   virtual void handleSpawnUnitSquadMessage(MatchUpdateMessage& message);
   virtual void handleSpawnSpiritSquadMessage(MatchUpdateMessage& message);
   virtual void handleSpawnSummonMessage(MatchUpdateMessage& message);
   virtual void handleSpawnCivilianSquadMessage(MatchUpdateMessage& message);
   virtual void handleSpawnArmyUnitTemplateMessage(MatchUpdateMessage& message);
   virtual void handleResurrectMessage(MatchUpdateMessage& message);

   // The other updates of the battle and its screens (matchUpdates.cpp).
   virtual void handleObjectiveUpdateMessage(MatchUpdateMessage& message);
   virtual void handleMobOrderUpdateMessage(MatchUpdateMessage& message);
   void handlePrecautionResultMessage(MatchUpdateMessage& message);
   virtual void handlePrecautionInitMessage(MatchUpdateMessage& message);
   virtual void handlePrecautionTurnInitMessage(MatchUpdateMessage& message);
   virtual void handlePrecautionStatusMessage(MatchUpdateMessage& message);
   virtual void handleAssemblyInitMessage(MatchUpdateMessage& message);
   virtual void handleMindControlMessage(MatchUpdateMessage& message);
   virtual void handleMindControlExpirationMessage(MatchUpdateMessage& message);
   virtual void handleSplashMessage(MatchUpdateMessage& message);
   virtual void handleThaumarchPanelMessage(MatchUpdateMessage& message);
   virtual void handleConsumableUseMessage(MatchUpdateMessage& message);

   // The assembly's units go to the local unit pool, its items to
   // mAssemblyItems (matchUpdates.cpp).
   void takeAssembly(const AssemblyInitMessage& init);
   // The assembly's management frame ("ManagementFrame", when there is one)
   // restricted to the pane the assembly init asks for.
   void showAssemblyPane(S32 pane);

   // The outcome of a surrender (kind 14); a mission ignores it.
   virtual void handlePlayerSurrenderedMessage(MatchUpdateMessage& message);

   // A battle's end with its outcome: the results screen
   // ("loadCombatResolutionGui" with "victory", "defeat" or "retreat"),
   // endMatch, then the end music of playEndMusic; it stops where a script
   // deleted the match.
   void showResultsAndEnd(S32 music);

private:
   void handleCombatResolution(MatchUpdateMessage& message);
   void handleMatchStart();
   void handleMatchReady();
   void handleOutcome(MatchUpdateMessage& message);
   void handlePointsUpdate(MatchUpdateMessage& message);
   // A location entry of the local player's points: to its action point.
   void copyLocationPoints(const LocationPoints& entry);
   void handleWaveSpawnStatus(MatchUpdateMessage& message);
   void showVictoryBar();
   // The upgradeable action point (a tactical location or stronghold, type
   // 9 or 11) of the building "SelectedTacticalLocation" names, or null.
   const APUpgradeable* selectedUpgradeable() const;
   bool evaluateScript(const std::shared_ptr<LevelData>& script, const char* what);

   void takeSettings(MatchDataMessage& data);
   void takePatrias(MatchDataMessage& data);
   void takeUnitTypes(MatchDataMessage& data);
   void addMobPlayer();
   void resolveModifiers();
   void resolveAbilities();
   void takeTexts(const MatchDataMessage& data);
   void runSetupScripts(const MatchDataMessage& data);

   std::unique_ptr<Ticker> mTicker;
   std::unique_ptr<ActionEventManager> mEventLog;
   SimObjectPtr<Objectives> mObjectives;
   bool mScriptsTrusted = false;
};
} // namespace Thaumarchs::GameServer
