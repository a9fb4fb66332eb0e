// ThaumarchsConnection: binding, team, losses, sets and script methods of a
// battle connection; its two events.
#include "stormgild/gameserver/thaumarchsConnection.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "sim/sceneObject.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/unit/body/rtsUnit.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::MatchPlayer;
using Thaumarchs::GameServer::ServerCoupling;

IMPLEMENT_CONOBJECT(ThaumarchsConnection);
IMPLEMENT_CO_NETEVENT_V1(SetTeamEvent);
IMPLEMENT_CO_NETEVENT_V1(CombatResolutionDisconnectEvent);

namespace
{
// Looked up afresh on each call and not kept, so a match that ends or is replaced leaves no stale
// pointer behind. Null both without a coupling and without a match.
Match* currentMatch()
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// Registers a new set, or null.
SimSet* makeSet()
{
   auto* set = new SimSet;
   if (set->registerObject())
      return set;
   delete set;
   return nullptr;
}

// The set may already have been removed from the simulation by someone else, so only one that is
// still there is deleted. The caller's pointer is cleared in either case, which makes a second
// call harmless.
void deleteSet(SimObjectPtr<SimSet>& set)
{
   if (set && !set->isRemoved())
      set->deleteObject();
   set = nullptr;
}

// Handed to SceneObject as a plain function pointer. It finds the connection at the time of the
// call, so scene objects get null while there is no battle connection to the host.
SimSet* collisionSetOfServerConnection()
{
   ThaumarchsConnection* server = ThaumarchsConnection::getConnectionToServer();
   return server ? server->getCollisionSet() : nullptr;
}

// Compares the four address bytes and leaves the port out, as a peer may send from another one. A
// known address of all zeros counts as not given and matches nobody.
bool sameHost(const NetAddress& address, const Thaumarchs::GameServer::SocketAddress& known)
{
   return known.octets != std::array<U8, 4>{} &&
          std::memcmp(address.netNum, known.octets.data(), 4) == 0;
}

// The game server's relay, when its address is a dotted one.
bool fromRelay(const NetAddress& address)
{
   // inet_pton writes the address in network byte order, so its bytes can be compared directly
   // with netNum. It accepts dotted text only: a host name in the variable makes this false, and
   // no name look-up is made here.
   in_addr relay{};
   const char* text = Con::getVariable("$Pref::MatchServer::IP");
   return text && *text && inet_pton(AF_INET, text, &relay) == 1 &&
          std::memcmp(address.netNum, &relay, 4) == 0;
}
} // namespace

ThaumarchsConnection::ThaumarchsConnection() = default;

void ThaumarchsConnection::registerFields()
{
   Parent::registerFields();
   SceneObject::setCollisionSetProvider(collisionSetOfServerConnection);
}

bool ThaumarchsConnection::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Both sets have to exist for the connection to be added. The other methods still test them for
   // null, because they can be called before this point or after onRemove.
   mUnitSet = makeSet();
   mCollisionSet = makeSet();
   return mUnitSet && mCollisionSet;
}

void ThaumarchsConnection::onRemove()
{
   // A connection the host refused or never finished was no peer of the
   // battle: its removal is no loss.
   if (!isConnectionToServer() && !mInCombatResolution && isConnectionEstablished())
      reportPeerLoss();
   Parent::onRemove();
   // The sets go after the parent's removal. deleteSet also nulls the members, so addUnit,
   // getUnits and the queries find nothing from here on.
   deleteSet(mUnitSet);
   deleteSet(mCollisionSet);
   mBuildings.clear();
}

void ThaumarchsConnection::onEditorLeave()
{
   Parent::onEditorLeave();
   if (!isConnectionToServer() || !mCollisionSet)
      return;
   for (SimSetIterator it(Sim::getRootGroup()); *it; ++it)
   {
      auto* object = dynamic_cast<SceneObject*>(*it);
      if (object && object->hasCollisionField())
         mCollisionSet->addObject(object);
   }
}

// --- handshake ---------------------------------------------------------------------------------

void ThaumarchsConnection::writeConnectRequest(BitStream* stream)
{
   // The parent's part goes first and the player id after it; readConnectRequest has to read in
   // the same order. The 0 sent without a match is an id that a host with a match refuses.
   Parent::writeConnectRequest(stream);
   Match* match = currentMatch();
   stream->write(U32(match ? match->mLocalPlayerId : 0));
}

// The order of the checks matters. A player already bound is refused even to the local connection;
// after that the local connection is accepted, as the host's own id and the address checks concern
// remote peers only.
const char* ThaumarchsConnection::refuseClaim(U32 playerId) const
{
   Match* match = currentMatch();
   if (!match)
      return isLocalConnection() ? nullptr : "there is no match";
   // The range is tested before the id is narrowed to 16 bits: 65537 would otherwise turn into 1
   // and claim another player's place.
   const MatchPlayer* player =
       playerId > 0 && playerId <= U16_MAX ? match->findPlayer(U16(playerId)) : nullptr;
   if (!player)
      return "the match has no such player";
   // This connection is bound only after the claim is accepted, so normally the look-up can find
   // only another one. One that is being removed does not count, which lets a player come back
   // while the old connection goes.
   if (findByPlayerId(S32(playerId)))
      return "the player is bound to another connection";
   if (isLocalConnection())
      return nullptr;
   if (match->mHostPlayer == player)
      return "only the host's own client stands for the host";
   // One match out of three is enough: either address the match knows for the player, or the
   // relay's. Peers behind the relay all show its address, so for them the address does not tell
   // one player from another.
   if (!sameHost(getNetAddress(), player->mAddress) &&
       !sameHost(getNetAddress(), player->mSecondAddress) && !fromRelay(getNetAddress()))
      return "the request does not come from the player's address";
   return nullptr;
}

bool ThaumarchsConnection::readConnectRequest(BitStream* stream, const char** reason)
{
   if (!Parent::readConnectRequest(stream, reason))
      return false;
   U32 playerId = 0;
   if (!stream->read(&playerId))
   {
      *reason = InvalidPlayerReason;
      return false;
   }
   // The detailed refusal is only logged; the peer gets the same general reason for each of them.
   if (const char* refusal = refuseClaim(playerId))
   {
      Con::errorf("Refused a battle connection claiming player %u: %s.", playerId, refusal);
      *reason = InvalidPlayerReason;
      return false;
   }
   Match* match = currentMatch();
   // A mission hosted without a match (the editor, a modder's test mission)
   // keeps its own client unbound.
   if (!match)
      return true;
   mPlayerId = S32(playerId);
   if (match->isSinglePlayer())
   {
      Thaumarchs::GameServer::Patria* patria =
          getMatchPlayer() ? getMatchPlayer()->mPatria.getObject() : nullptr;
      // The script run on the next line may delete this connection. The guarded pointer turns null
      // then, and the method returns without touching a member again.
      SimObjectPtr<ThaumarchsConnection> alive(this);
      Con::evaluatef("setGnosis(%d);", patria ? S32(patria->mGnosis) : 0);
      if (!alive)
         return false;
   }
   return true;
}

// --- losses ------------------------------------------------------------------------------------

void ThaumarchsConnection::reportPeerLoss()
{
   // Without a match there is nobody to tell, and the loss passes silently.
   if (Match* match = currentMatch())
      match->sendPeerTimeout();
}

void ThaumarchsConnection::onConnectionTimedOut()
{
   if (isConnectionToServer())
      Con::printf("Connection to server timed out");
   else
   {
      // The disconnect reason is kept only on the host's side, where the object stands for a
      // client; a client's own connection just logs the time-out.
      Con::printf("Client %d timed out.", getId());
      setDisconnectReason("TimedOut");
   }
   reportPeerLoss();
}

void ThaumarchsConnection::onConnectionDropped(const char* reason)
{
   if (!isConnectionToServer())
   {
      Con::printf("Client %d disconnected.", getId());
      setDisconnectReason(reason);
   }
   reportPeerLoss();
}

// --- the match player ---------------------------------------------------------------------------

MatchPlayer* ThaumarchsConnection::getMatchPlayer() const
{
   Match* match = currentMatch();
   // An id outside 1 to 65535, the unbound -1 included, ends here, before the narrowing could turn
   // it into some other player's id.
   if (!match || mPlayerId <= 0 || mPlayerId > S32(U16_MAX))
      return nullptr;
   return const_cast<MatchPlayer*>(match->findPlayer(U16(mPlayerId)));
}

S32 ThaumarchsConnection::getPatriaId() const
{
   MatchPlayer* player = getMatchPlayer();
   // A bound player may have no patria yet, so both pointers are tested before the id is taken.
   return player && player->mPatria ? S32(player->mPatria->getId()) : -1;
}

// --- team --------------------------------------------------------------------------------------

bool ThaumarchsConnection::setTeam(S32 team)
{
   if (team == mTeam)
      return true;
   // Only the host's side checks the range and sends an event. On the connection to the server the
   // value is simply taken, so nothing is sent back.
   const bool hostSide = !isConnectionToServer();
   if (hostSide && (team < 0 || team > MaxTeam))
   {
      Con::errorf("Team %d cannot be sent to client %d: teams are 0 to %d.", team, getId(),
                  MaxTeam);
      return false;
   }
   // The former team is kept because the loop below moves only units that still have it. Going
   // from -1 to 3, a unit on team -1 joins team 3, while one that was put on team 5 stays there.
   const S32 previous = mTeam;
   mTeam = team;
   if (!hostSide)
      return true;
   queueEvent(new SetTeamEvent(team));
   // The match can start, and make the player's army, before the player's
   // datablocks are done and its team is given: the units made for this
   // player on its former team join the new one, and their ghosts learn it.
   for (RTSUnit* unit : getUnits())
      if (unit->getTeam() == previous)
      {
         unit->setTeam(team);
         if (auto* soldier = dynamic_cast<Thaumarchs::Unit*>(unit))
            soldier->markDirty(Thaumarchs::Unit::UnitColorMask);
      }
   return true;
}

void SetTeamEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(mTeam, ThaumarchsConnection::TeamBits);
}

void SetTeamEvent::unpack(NetConnection*, BitStream* stream)
{
   // Five bits can hold only 0 to 31, so what is read lies within the range that setTeam allows.
   mTeam = S32(stream->readInt(ThaumarchsConnection::TeamBits));
}

void SetTeamEvent::onReceived(NetConnection* connection)
{
   auto* battle = dynamic_cast<ThaumarchsConnection*>(connection);
   // receiveTeam stores the number without going through setTeam, so the client's end queues no
   // event and leaves its units' teams alone.
   if (battle && battle->isConnectionToServer())
      battle->receiveTeam(mTeam);
}

// --- combat resolution ---------------------------------------------------------------------------

void ThaumarchsConnection::enterCombatResolution()
{
   // Set before anything else: once it is true, onRemove no longer reports this client's removal
   // as a lost peer.
   mInCombatResolution = true;
   if (isConnectionToServer())
      Con::errorf("Server is in combat resolution and can be safely disconnected.");
   else
   {
      MatchPlayer* player = getMatchPlayer();
      Match* match = currentMatch();
      std::string name = player && match ? match->getPlayerName(player->mId) : "";
      Con::errorf("%s is in combat resolution and can be safely disconnected.", name.c_str());
   }
}

void ThaumarchsConnection::enterCombatResolutionAll()
{
   // The clients are copied into guarded pointers, with the connection to the server added last.
   // One that is deleted while the loop runs shows up as null and is skipped.
   std::vector<SimObjectPtr<ThaumarchsConnection>> connections = getBattleClients();
   if (ThaumarchsConnection* server = getConnectionToServer())
      connections.emplace_back(server);
   for (SimObjectPtr<ThaumarchsConnection>& connection : connections)
   {
      if (!connection)
         continue;
      connection->enterCombatResolution();
      if (!connection->isConnectionToServer())
         connection->queueEvent(new CombatResolutionDisconnectEvent);
   }
}

// --- sets ----------------------------------------------------------------------------------------

void ThaumarchsConnection::addUnit(RTSUnit* unit)
{
   if (unit && mUnitSet)
      mUnitSet->addObject(unit);
}

void ThaumarchsConnection::removeUnit(RTSUnit* unit)
{
   if (unit && mUnitSet && !mUnitSet->empty())
      mUnitSet->removeObject(unit);
}

bool ThaumarchsConnection::ownsUnit(const RTSUnit* unit) const
{
   if (!unit || !mUnitSet)
      return false;
   // The const_cast only fits the pointer to isMember's parameter; the unit is not changed.
   return mUnitSet->isMember(const_cast<RTSUnit*>(unit));
}

std::vector<RTSUnit*> ThaumarchsConnection::getUnits() const
{
   // A copy, so a caller may add or remove units while going through it. The pointers in it are
   // plain ones and must not be kept beyond the life of the units.
   std::vector<RTSUnit*> units;
   if (mUnitSet)
      for (SimObject* object : *mUnitSet)
         if (auto* unit = dynamic_cast<RTSUnit*>(object))
            units.push_back(unit);
   return units;
}

namespace
{
bool offerMembers(SimSet* set, UnitRangeQuery& query)
{
   if (set)
      for (SimObject* object : *set)
         if (auto* sceneObject = dynamic_cast<SceneObject*>(object))
            query.test(sceneObject);
   // Looks at the whole query and not just at this set's share: a query that already held an
   // object gives true even when the set adds none.
   return !query.empty();
}
} // namespace

void ThaumarchsConnection::addBuilding(RTSUnit* building)
{
   // The search keeps a building from being listed twice, since a vector, unlike a set, would take
   // it again.
   if (building && std::find(mBuildings.begin(), mBuildings.end(), static_cast<SimObject*>(building)) == mBuildings.end())
      mBuildings.emplace_back(building);
}

bool ThaumarchsConnection::removeBuilding(RTSUnit* building)
{
   const size_t before = mBuildings.size();
   // Deleted buildings leave null pointers in the list, and the same pass sweeps them out, even
   // when building is null.
   mBuildings.erase(std::remove_if(mBuildings.begin(), mBuildings.end(),
                                   [&](const SimObjectPtr<SimObject>& p) { return !p || p == building; }),
                    mBuildings.end());
   return building && mBuildings.size() < before;
}

std::vector<RTSUnit*> ThaumarchsConnection::getBuildings() const
{
   std::vector<RTSUnit*> live;
   for (const SimObjectPtr<SimObject>& building : mBuildings)
      if (auto* unit = dynamic_cast<RTSUnit*>(building.getObject()))
         live.push_back(unit);
   return live;
}

bool ThaumarchsConnection::queryUnits(UnitRangeQuery& query) const
{
   return offerMembers(mUnitSet, query);
}

bool ThaumarchsConnection::queryCollisionObjects(UnitRangeQuery& query) const
{
   return offerMembers(mCollisionSet, query);
}

// --- look-ups ------------------------------------------------------------------------------------

ThaumarchsConnection* ThaumarchsConnection::getConnectionToServer()
{
   return dynamic_cast<ThaumarchsConnection*>(GameConnection::getConnectionToServer());
}

ThaumarchsConnection* ThaumarchsConnection::getBattleConnection()
{
   return dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
}

std::vector<SimObjectPtr<ThaumarchsConnection>> ThaumarchsConnection::getBattleClients()
{
   std::vector<SimObjectPtr<ThaumarchsConnection>> out;
   if (auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup")))
      for (SimObject* object : *clients)
         if (auto* connection = dynamic_cast<ThaumarchsConnection*>(object))
            out.emplace_back(connection);
   return out;
}

ThaumarchsConnection* ThaumarchsConnection::findByPlayerId(S32 playerId)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   // Negative ids are turned away because -1 marks an unbound connection: a search for -1 would
   // otherwise return the first client without a player.
   if (!clients || playerId < 0)
      return nullptr;
   for (SimObject* object : *clients)
   {
      auto* connection = dynamic_cast<ThaumarchsConnection*>(object);
      if (connection && connection->mPlayerId == playerId && !connection->isRemoving())
         return connection;
   }
   return nullptr;
}

// --- script methods ------------------------------------------------------------------------------

// Called through the class namespace: the player id stands in the object's
// place, so no object is looked up.
namespace
{
S32 getConnectionFromPlayerId(SimObject*, S32, const char** argv)
{
   ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(strToInt(argv[1]));
   return connection ? S32(connection->getId()) : -1;
}
ConsoleRegistration gGetConnectionFromPlayerId("ThaumarchsConnection", "getConnectionFromPlayerId",
                                               getConnectionFromPlayerId, "(playerId)", 2, 2);
} // namespace

ConsoleMethod(ThaumarchsConnection, getPatria, S32, 2, 2, "()")
{
   return object->getPatriaId();
}

ConsoleMethod(ThaumarchsConnection, getPlayerId, S32, 2, 2, "()")
{
   // Stricter than the C++ getPlayerId: a script gets the id only while the current match knows
   // the player, and -1 otherwise, even if an id is stored.
   return object->getMatchPlayer() ? object->getPlayerId() : -1;
}

ConsoleMethod(ThaumarchsConnection, getTeam, S32, 2, 2, "()")
{
   return object->getTeam();
}

ConsoleMethod(ThaumarchsConnection, isInCombatResolution, bool, 2, 2, "()")
{
   return object->isInCombatResolution();
}

ConsoleMethod(ThaumarchsConnection, setTeam, void, 3, 3, "(team)")
{
   // Scripts can set a team on the host's side only. The client's end takes its team from the
   // host's event, and a value set here would part the two.
   if (object->isConnectionToServer())
      return;
   object->setTeam(strToInt(argv[2]));
}

ConsoleMethod(ThaumarchsConnection, getUnitCount, S32, 2, 2, "()")
{
   return S32(object->getUnits().size());
}
