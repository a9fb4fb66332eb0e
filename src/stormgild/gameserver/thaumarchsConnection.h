// ThaumarchsConnection: the game connection of a battle, in two roles. A
// client's connection to the battle's host (the connection-to-server flag
// set) receives its team from the host; on the host, the connection object
// serving each client is bound to the match player it belongs to, keeps
// that player's team and reports a lost peer to the game server. Both hold
// the set of battle units the client's squad creation made and the set of
// scene objects with their collision field set; on the host the local
// connection to the server also lists the battle's buildings.
//
// Connect request, after the game connection's part: U32 the local player
// id of the current match, low byte first (0 without a match). The host
// binds a connection to that player and refuses (CHR_INVALID_PLAYER):
//   - a remote peer's request while there is no current match (the host's
//     own client of a mission hosted without one stays unbound);
//   - an id the match does not know;
//   - an id already bound to a live connection;
//   - the host player's own id from a remote peer (only the host's local
//     connection stands for the host);
//   - a direct peer whose address is not one the match gives that player
//     (a relayed peer arrives from the game server's relay address instead).
// A single-player mission then runs "setGnosis(<patria's gnosis>);".
//
// Losses: a time-out or a drop in either role, and the removal of an
// established host's client connection that is not in combat resolution,
// send PeerTimeout to the game server while a match exists (a refused
// request is no lost peer). The script callback "onDrop" is not
// made for a removed battle connection.
//
// SetTeamEvent carries a team in 5 bits; CombatResolutionDisconnectEvent
// carries nothing. Main thread only.
#pragma once

#include "core/color.h"
#include "game/connection/gameConnection.h"
#include "sim/net/netEvent.h"

#include <vector>

class RTSUnit;
class SimSet;
class UnitRangeQuery;
namespace Thaumarchs::GameServer
{
struct MatchPlayer;
}

class ThaumarchsConnection : public GameConnection
{
public:
   typedef GameConnection Parent;
   DECLARE_CONOBJECT(ThaumarchsConnection);

   // The refusal of a connect request the match cannot bind.
   static constexpr const char* InvalidPlayerReason = "CHR_INVALID_PLAYER";
   // Teams travel in 5 bits.
   static constexpr U32 TeamBits = 5;
   static constexpr S32 MaxTeam = (1 << TeamBits) - 1;

   ThaumarchsConnection();
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   // On a client's connection to the host: every scene object of the
   // simulation with its collision field set joins the collision set.
   void onEditorLeave() override;

   void writeConnectRequest(BitStream* stream) override;
   bool readConnectRequest(BitStream* stream, const char** reason) override;
   void onConnectionTimedOut() override;
   void onConnectionDropped(const char* reason) override;

   // --- the match player -------------------------------------------------------------------
   // The bound player of the current match, or null (unbound, or no match).
   Thaumarchs::GameServer::MatchPlayer* getMatchPlayer() const;
   // The bound player's id, -1 when unbound.
   S32 getPlayerId() const { return mPlayerId; }
   // Binds to a player id without the connect request's checks (the
   // client's own connection, tools); -1 unbinds.
   void setPlayerId(S32 id) { mPlayerId = id; }
   // The colour the player's units are drawn in.
   const ColorF& getPlayerColor() const { return mPlayerColor; }
   void setPlayerColor(const ColorF& color) { mPlayerColor = color; }
   // The object id of the bound player's patria, -1 without one.
   S32 getPatriaId() const;

   // --- team ---------------------------------------------------------------------------------
   S32 getTeam() const { return mTeam; }
   // An unchanged team does nothing. A host's client connection posts a
   // SetTeamEvent so the client's end takes the same team; a team outside
   // 0..31 cannot travel and is refused there (error, team unchanged).
   // False when refused.
   bool setTeam(S32 team);
   // The team a SetTeamEvent brought, on the client's end.
   void receiveTeam(S32 team) { mTeam = team; }

   bool isWaveSeen() const { return mWaveSeen; }
   void setWaveSeen(bool seen) { mWaveSeen = seen; }

   // --- combat resolution --------------------------------------------------------------------
   bool isInCombatResolution() const { return mInCombatResolution; }
   void enterCombatResolution();
   // Every battle connection of the process (the host's clients and the
   // connection to the host) enters combat resolution; the host's clients
   // are sent a CombatResolutionDisconnectEvent.
   static void enterCombatResolutionAll();

   // --- sets ---------------------------------------------------------------------------------
   // Null before onAdd.
   SimSet* getUnitSet() const { return mUnitSet; }
   SimSet* getCollisionSet() const { return mCollisionSet; }
   // The units of this player. A unit is listed once; deleted units drop
   // out by themselves.
   void addUnit(RTSUnit* unit);
   void removeUnit(RTSUnit* unit);
   bool ownsUnit(const RTSUnit* unit) const;
   // The live units, in the order they were added.
   std::vector<RTSUnit*> getUnits() const;
   // Offers every member of a set to the query; true when it then holds an
   // object.
   bool queryUnits(UnitRangeQuery& query) const;
   // The battle's buildings (the host's local connection to the server
   // lists them as they are added); deleted ones drop out by themselves.
   void addBuilding(RTSUnit* building);
   // False when the list was empty or did not hold the building.
   bool removeBuilding(RTSUnit* building);
   // The live buildings, in the order they were added.
   std::vector<RTSUnit*> getBuildings() const;
   bool queryCollisionObjects(UnitRangeQuery& query) const;

   // --- look-ups -----------------------------------------------------------------------------
   // The client's connection to the host, when it is a battle connection.
   static ThaumarchsConnection* getConnectionToServer();
   // On the host: the connection object serving the host's own client.
   static ThaumarchsConnection* getBattleConnection();
   // The first connection of "ClientGroup" bound to the player id, or null.
   static ThaumarchsConnection* findByPlayerId(S32 playerId);
   // The host's battle connections to its clients ("ClientGroup"), held
   // safely: a script run for one may delete any of them.
   static std::vector<SimObjectPtr<ThaumarchsConnection>> getBattleClients();

private:
   // PeerTimeout to the game server while a match exists.
   static void reportPeerLoss();
   bool scriptHearsOfDrop() const override { return false; }
   // The checks of a claimed player id (the header lists them); null when
   // accepted, else the line to log.
   const char* refuseClaim(U32 playerId) const;

   S32 mPlayerId = -1;
   ColorF mPlayerColor{1.0f, 1.0f, 1.0f, 1.0f};
   S32 mTeam = -1;
   bool mWaveSeen = false;
   bool mInCombatResolution = false;
   SimObjectPtr<SimSet> mUnitSet;
   SimObjectPtr<SimSet> mCollisionSet;
   // Not a registered set: the list takes no object id.
   std::vector<SimObjectPtr<SimObject>> mBuildings;
};

// A team number for the client's end of a battle connection: 5 bits.
class SetTeamEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(SetTeamEvent);
   explicit SetTeamEvent(S32 team = 0) : mTeam(team) {}
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   // Only a client's connection to the host takes the team.
   void onReceived(NetConnection* connection) override;
   S32 getTeam() const { return mTeam; }

private:
   S32 mTeam;
};

// Tells a client that the battle is over: no payload, nothing on receipt.
class CombatResolutionDisconnectEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(CombatResolutionDisconnectEvent);
   void pack(NetConnection*, BitStream*) override {}
   void unpack(NetConnection*, BitStream*) override {}
   void onReceived(NetConnection*) override {}
};
