// The world maps (stormgild/gameserver/worldMap/): the player-versus-player
// map (BattleMap and its message, battleMapMessage.h) and the single-player
// island map (PatriaMap, patriaMap.h), with the territory path finder and
// the information the lobby's screens show of a territory. The controller
// owns both maps; the screens read them on the main thread and are told of
// changes through worldMapScreens.h. A newcomer starts with this header.
//
// BattleMap: the client's copy of the player-versus-player world map, a grid
// of zones whose territories the convergences (alliances of players) claim,
// contest and fight over. The game server sends the whole map once
// (BattleMapMessage kind 5) and keeps it current with the zone the player is
// in, the users present there, territory states and convergence
// notifications (battleMapMessage.h). The map is one script object
// registered as "BattleMap"; the lobby's screens read it and are told of
// changes through the interfaces of worldMapScreens.h.
//
// Identifiers: zone ids are u16 taken as signed; territory ids are u32 but
// a zone keys its territories by the id's low byte, so only ids 0..255 can
// be looked up; user ids are u32; convergence id 0 means "none" throughout.
//
// Ownership: the controller holds the map; the map holds zones, zones hold
// territories (shared pointers the screens may share). Users are the map's
// alone (unique pointers): a record is deleted when one with its id
// replaces it, when the user is removed and when a zone entry replaces the
// table. attackedTerritory is -1 or a territory id of the current zone.
//
// Capture timers run on the system's monotonic millisecond tick count
// (wrapping at 2^32): for status BATTLE captureTime holds the milliseconds
// left; for every other status the tick at which the timer runs out.
//
// Threads: the records are read on the connection thread; everything else,
// updates included, runs on the main thread. Ids from the server are only
// looked up, never used as positions: a message about a zone, territory or
// user the map lacks changes nothing.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class MRandomLCG;

namespace Thaumarchs
{
class UnitCustomizeData;
}

namespace Thaumarchs::GameServer
{
class BattleMapConvergenceNotification;
class BattleMapMessage;
class BattleMapTerritoryCapture;
class BattleMapTerritoryInfoData;
class BattleMapTerritoryStateData;
class BattleMapTimeoutData;
class BattleMapUserEnteredZoneData;
class BattleMapUserInfoData;
class BattleMapUserLeftZoneData;
class BattleMapZoneEnteredData;
class ConvergenceMembershipNotification;
class ConvergenceTerritoryCapNotification;
class NetworkStream;
struct TerritoryInfoView;
struct UserInfoView;

// The territory statuses: X(value, name, text the map logs).
#define THAUM_TERRITORY_STATUSES(X)                                                                \
   X(0, Unclaimed, "UNCLAIMED")                                                                    \
   X(1, Contested, "CONTESTED")                                                                    \
   X(2, Battle, "BATTLE")                                                                          \
   X(3, Claimed, "CLAIMED")                                                                        \
   X(4, CombatResolution, "COMBAT_RESOLUTION")

enum TerritoryStatus : S32
{
#define THAUM_TERRITORY_STATUS_ENUM(value, name, text) name = value,
   THAUM_TERRITORY_STATUSES(THAUM_TERRITORY_STATUS_ENUM)
#undef THAUM_TERRITORY_STATUS_ENUM
};
// The status's log text; "UNKNOWN" for a value outside the list.
const char* getTerritoryStatusName(S32 status);

class BattleMapTerritory
{
public:
   // u32 id, two u16, u8 edge flag, u8 neighbour count.
   static constexpr U32 MinRecordBytes = 4 + 2 + 2 + 1 + 1;

   virtual ~BattleMapTerritory() = default;
   virtual void unpack(NetworkStream& stream);

   // Takes a new state: drops the cached information, keeps the users as
   // the previous ones, restarts the capture timer, logs the state.
   void applyState(const BattleMapTerritoryStateData& state);
   // Milliseconds left on the capture timer (negative once it ran out).
   S32 getRemainingMs() const;
   // Whether a neighbour in the current zone of the map registered as
   // "BattleMap" is owned by the convergence (a leading 0 entry is skipped).
   bool isAdjacentToConvergence(S32 convergenceId) const;

   void setInfo(std::shared_ptr<BattleMapTerritoryInfoData> info) { mInfo = std::move(info); }
   const std::shared_ptr<BattleMapTerritoryInfoData>& getInfo() const { return mInfo; }

   S32 id = 0;
   std::vector<U8> neighbours;
   S32 status = Unclaimed;
   S32 ownerConvergence = 0;
   S32 contestingUser = 0;
   S32 previousContestingUser = 0;
   S32 challengingUser = 0;
   S32 previousChallengingUser = 0;
   U32 captureTime = 0;
   S32 captureDuration = 0;
   // On the zone's edge: may be attacked from outside.
   bool isEdge = false;
   std::shared_ptr<UnitCustomizeData> contesterLooks;
   std::shared_ptr<UnitCustomizeData> challengerLooks;

private:
   void logState(U32 remainingSeconds) const;

   std::shared_ptr<BattleMapTerritoryInfoData> mInfo;
};

class BattleMapZone
{
public:
   // u16 id, u16 grid value, two empty strings, i32, i32, u16 count.
   static constexpr U32 MinRecordBytes = 2 + 2 + 2 + 2 + 4 + 4 + 2;

   virtual ~BattleMapZone() = default;
   virtual void unpack(NetworkStream& stream);

   // The territory of that id; null for ids outside 0..255 and for an id
   // whose slot holds a territory of another id (one sharing its low byte).
   std::shared_ptr<BattleMapTerritory> findTerritory(S32 territoryId) const;
   // Applies each state to the territory it names; others are skipped.
   void
   applyTerritoryStates(const std::vector<std::shared_ptr<BattleMapTerritoryStateData>>& states);

   S32 id = 0;
   S32 gridValue = 0;
   std::string name;
   std::string secondText;
   S32 minRating = 0;
   // 0 or less: no upper bound.
   S32 maxRating = 0;
   // Keyed by the territory id's low byte.
   std::map<U8, std::shared_ptr<BattleMapTerritory>> territories;
};

// One player's patria on the map.
class BattleMapUser
{
public:
   // u32 id, u16 convergence, empty name, colour, empty name, three bools.
   static constexpr U32 MinRecordBytes = 4 + 2 + 2 + 3 + 2 + 3;

   // zoneId -1: a user only referenced from outside the current zone. Draws
   // the icon spot from the generator all users share.
   explicit BattleMapUser(S32 zoneId);
   virtual ~BattleMapUser() = default;
   virtual void unpack(NetworkStream& stream);

   // Chancellor, archmage or warlord: may abandon the convergence's territories.
   bool hasRole() const { return chancellor || archmage || warlord; }

   // The generator of the icon spots, seeded 0xCAFEBABE before the first
   // user. Tests restart it with setSeed.
   static MRandomLCG& getIconGenerator();

   S32 id = 0;
   S32 convergence = 0;
   S32 zoneId = -1;
   bool chancellor = false;
   bool archmage = false;
   bool warlord = false;
   // A random spot inside the zone's grid cell: x in 0..1084, y in 0..1200.
   S32 iconX = 0;
   S32 iconY = 0;
   std::string name;
   ColorI colour;
   std::string convergenceName;
};

class BattleMapConvergence
{
public:
   // u16 id, empty name, colour.
   static constexpr U32 MinRecordBytes = 2 + 2 + 3;

   BattleMapConvergence() = default;
   BattleMapConvergence(S32 convergenceId, std::string convergenceName, ColorI convergenceColour)
       : id(convergenceId), name(std::move(convergenceName)), colour(convergenceColour)
   {
   }
   virtual ~BattleMapConvergence() = default;
   virtual void unpack(NetworkStream& stream);

   S32 id = 0;
   std::string name;
   ColorI colour = ColorI(0, 0, 0, 255);
};

using BattleMapUserTable = std::map<S32, std::unique_ptr<BattleMapUser>>;
using BattleMapConvergenceTable = std::map<S32, BattleMapConvergence>;

class BattleMap : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(BattleMap);

   // The clock of the capture timers (the system tick count; null restores
   // it). Tests install their own.
   using TickClock = U32 (*)();
   static void setTickClock(TickClock clock);
   static U32 now();

   // The map registered as "BattleMap", or null.
   static BattleMap* findRegistered();

   // --- the map's data (battleMap.cpp) ----------------------------------------------
   // Reads the Init payload: u16 width, u16 height, u16 zone count (signed),
   // zone records. A later zone with a known id is dropped.
   virtual void unpack(NetworkStream& stream);
   void logSummary() const;

   std::shared_ptr<BattleMapZone> findZone(S32 zoneId) const;
   BattleMapUser* findUser(S32 userId) const;
   S32 getUserConvergence(S32 userId) const;
   bool sameConvergence(S32 userA, S32 userB) const;
   bool isUserInConvergence(S32 convergenceId, S32 userId) const;
   // 255, 255, 255, 0 when the convergence has no colour.
   ColorI getConvergenceColour(S32 userId) const;
   // A shared default entry (id 0) when there is none.
   const BattleMapConvergence& findConvergence(S32 convergenceId) const;
   std::shared_ptr<ConvergenceMembershipNotification> getMembershipNotification() const
   {
      return mMembershipNotification;
   }
   std::shared_ptr<ConvergenceTerritoryCapNotification> getTerritoryCapNotification() const
   {
      return mTerritoryCapNotification;
   }

   S32 getWidth() const { return mWidth; }
   S32 getHeight() const { return mHeight; }
   S32 getLocalUserId() const { return mLocalUserId; }
   S32 getAttackedTerritory() const { return mAttackedTerritory; }
   const std::shared_ptr<BattleMapZone>& getCurrentZone() const { return mCurrentZone; }
   const std::map<S32, std::shared_ptr<BattleMapZone>>& getZones() const { return mZones; }
   const BattleMapUserTable& getUsers() const { return mUsers; }
   const BattleMapConvergenceTable& getConvergences() const { return mConvergences; }
   const std::map<S32, ColorI>& getColours() const { return mColours; }

   // --- updates from the server (battleMap.cpp) -------------------------------------------
   // Kinds other than 5 to their operations; a null payload does nothing.
   void processMessage(const BattleMapMessage& message);
   // With a payload: enters its zone, taking its users and convergences.
   // Without (the lobby reopens): shows the current zone again.
   void enterZone(BattleMapZoneEnteredData* payload);
   void onUserEnteredZone(BattleMapUserEnteredZoneData* payload);
   void onUserLeftZone(const BattleMapUserLeftZoneData* payload);
   void onTerritoryState(const BattleMapTerritoryStateData* payload);
   void onConvergenceNotifications(const BattleMapConvergenceNotification* payload);

   // --- requests and territory information (battleMapRequests.cpp) ---------------------
   void contest(S32 territoryId);
   void abandon(S32 territoryId);
   // True when the player is in the zone or a move was asked for; false for
   // a known zone without territories.
   bool moveToZone(S32 zoneId);
   void cancel();
   // Shows the cached information of the territory, or asks the server.
   void requestTerritoryInfo(S32 territoryId);
   bool isTerritoryAttackable(S32 territoryId) const;

   void onTerritoryInfo(const std::shared_ptr<BattleMapTerritoryInfoData>& payload);
   void onTerritoryCapture(const BattleMapTerritoryCapture* payload);
   void onRefuseTimeout(const BattleMapTimeoutData* payload);
   void onDisconnectTimeout(const BattleMapTimeoutData* payload);
   static UserInfoView fillUserInfoView(const BattleMapUserInfoData& record);

private:
   std::shared_ptr<BattleMapTerritory> findCurrentTerritory(S32 territoryId) const;
   const BattleMapUser* findLocalUser() const { return findUser(mLocalUserId); }
   void rebuildConvergences();
   // Calls a script method of the map with one text.
   void callScript(const char* method, const std::string& text);
   // The view of steps that decide the attack button and the owner.
   void checkAttack(const BattleMapTerritory& territory, S32 conv, TerritoryInfoView& view) const;
   void describeOwner(const BattleMapTerritory& territory, const BattleMapTerritoryInfoData& info,
                      S32 conv, TerritoryInfoView& view) const;
   void describeUsers(const BattleMapTerritory& territory, const BattleMapTerritoryInfoData& info,
                      S32 conv, TerritoryInfoView& view) const;

   S32 mWidth = 0;
   S32 mHeight = 0;
   S32 mLocalUserId = 0;
   S32 mAttackedTerritory = -1;
   std::shared_ptr<BattleMapZone> mCurrentZone;
   std::map<S32, std::shared_ptr<BattleMapZone>> mZones;
   std::map<S32, ColorI> mColours;
   BattleMapConvergenceTable mConvergences;
   BattleMapUserTable mUsers;
   std::shared_ptr<ConvergenceMembershipNotification> mMembershipNotification;
   std::shared_ptr<ConvergenceTerritoryCapNotification> mTerritoryCapNotification;
};

// What the connection controller does with a received type 27 message:
// kind 5 deletes the held map and registers the one the message carries as
// "BattleMap" (held is null when that fails); every other kind goes to the
// held map, if any. Main thread.
void handleBattleMapMessage(BattleMapMessage& message, SimObjectPtr<BattleMap>& held);
} // namespace Thaumarchs::GameServer
