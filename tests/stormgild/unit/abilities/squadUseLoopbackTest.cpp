// A client's ability use over loopback UDP: this process hosts the battle,
// two forked processes join it as the match's players 2 and 3 through the
// socket layer and see the squads as ghosts. On the host's command (a byte
// on a pipe) a client calls SquadUseAbilityEvent::useAbility on its ghosts
// and says so; the host then checks what the use did: resolved at once in
// range, a pending cast out of range, and nothing at all when the other
// player sends a use for a squad it does not own.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "console/consoleFork.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "sim/net/netInterface.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/squadUseAbility.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::Modifier;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// Datagrams of the process go to one net interface.
class PacketForwarder : public GameInterface
{
public:
   explicit PacketForwarder(NetInterface& netInterface) : mInterface(netInterface) {}
   void handlePacketReceiveEvent(const PacketReceiveEvent& event) override { mInterface.handlePacket(event); }

private:
   NetInterface& mInterface;
};

NetAddress loopback(U16 port)
{
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(address.netNum, ip, 4);
   address.port = port;
   return address;
}

// One pass of a process's network: datagrams in, connections kept, ghost
// updates and events out. As in the game's own loop, only a connection whose
// handshake is done sends data: packets sent during the handshake carry no
// connect sequence, the peer drops them, and thirty of them fill the window
// for good (a loaded machine makes the handshake take that many passes;
// virtual time, whose keep-alive ping would clear the window, stands still
// here). The host's side is done first, but its accept leaves on the same
// socket before its data, so the client takes the accept first: nothing a
// done side sends is dropped, however the processes are scheduled.
void netPass(NetInterface& net, std::initializer_list<NetConnection*> connections)
{
   Net::process();
   net.processConnections();
   Sim::advanceTime(1);
   NetObject::collapseDirtyList();
   for (NetConnection* connection : connections)
      if (connection && connection->isNetworkConnection())
         connection->checkPacketSend(true);
}

// The client's view: ghosts found by the squads' unit names and the units'
// places on the x axis.
struct ClientView
{
   Squad* owned = nullptr;
   Squad* theirs = nullptr;
   Unit* nearUnit = nullptr;
   Unit* farUnit = nullptr;
   Unit* theirTarget = nullptr;
   bool complete() const { return owned && theirs && nearUnit && farUnit && theirTarget; }
};

ClientView lookAround(NetConnection* connection)
{
   ClientView view;
   for (S32 index = 0; index < S32(NetConnection::MaxGhostCount); ++index)
   {
      NetObject* ghost = connection->resolveGhost(index);
      if (auto* squad = dynamic_cast<Squad*>(ghost))
      {
         if (squad->getUnitName() == "Owned")
            view.owned = squad;
         else if (squad->getUnitName() == "Theirs")
            view.theirs = squad;
      }
      else if (auto* unit = dynamic_cast<Unit*>(ghost))
      {
         const Point3F at = unit->getPosition();
         if (std::fabs(at.x - 5.0f) < 0.5f && std::fabs(at.y) < 0.5f)
            view.nearUnit = unit;
         else if (std::fabs(at.x - 80.0f) < 0.5f)
            view.farUnit = unit;
         else if (std::fabs(at.y - 25.0f) < 0.5f)
            view.theirTarget = unit;
      }
   }
   return view;
}

// Commands the host sends a client.
constexpr char UseNear = 'n';  // ability 30 of "Owned" on the near unit
constexpr char UseFar = 'f';   // the same on the far unit, at "80 0 0"
constexpr char UseOwnAfterForeign = 'o'; // 30 of "Owned", then 31 of "Theirs"
constexpr char Ready = 'r';

void use(S32 abilityId, Squad* squad, Unit* target, const char* point = nullptr)
{
   std::string text = "SquadUseAbilityEvent::useAbility(" + std::to_string(abilityId) + ", " +
                      squad->getIdString() + ", " + target->getIdString();
   if (point)
      text += std::string(", \"") + point + "\"";
   Con::evaluate((text + ");").c_str());
}

// A client process: joins the host whose port comes first on commands as
// player, tells Ready once it sees every ghost, then runs each command and
// echoes it on reports. Runs until the host ends it, closes the commands or
// is gone (the client then belongs to another parent), or its connection
// ends; it measures no time.
[[noreturn]] void runClient(Match* match, U16 player, int commands, int reports)
{
   // This process's one thread is its main thread now.
   Con::adoptMainThread();
   const pid_t host = getppid();
   U16 port = 0;
   if (read(commands, &port, sizeof(port)) != sizeof(port))
      _exit(2);
   fcntl(commands, F_SETFL, O_NONBLOCK);
   match->mLocalPlayerId = player;
   NetInterface net;
   PacketForwarder game(net);
   if (!Net::openPort(0))
      _exit(3);
   auto* connection = new ThaumarchsConnection;
   if (!connection->registerObject())
      _exit(4);
   connection->setNetAddress(loopback(port));
   net.startConnection(connection);
   SimObjectPtr<ThaumarchsConnection> held(connection);
   bool ready = false;
   while (held && getppid() == host)
   {
      netPass(net, {held});
      if (!held)
         break;
      ClientView view = lookAround(held);
      if (!ready && view.complete())
      {
         ready = write(reports, &Ready, 1) == 1;
         continue;
      }
      char command = 0;
      const ssize_t got = ready ? read(commands, &command, 1) : -1;
      if (got == 0)
         break; // the host closed the commands
      if (got == 1)
      {
         if (command == UseNear)
            use(30, view.owned, view.nearUnit);
         else if (command == UseFar)
            use(30, view.owned, view.farUnit, "80 0 0");
         else if (command == UseOwnAfterForeign)
         {
            use(30, view.owned, view.nearUnit);
            use(31, view.theirs, view.theirTarget);
         }
         if (write(reports, &command, 1) != 1)
            _exit(5);
      }
      usleep(1000);
   }
   _exit(0);
}

// A forked client with its two pipes; killed and reaped when it goes.
struct ClientProcess
{
   pid_t pid = -1;
   int commands = -1;
   int reports = -1;
   ~ClientProcess()
   {
      if (pid > 0)
      {
         kill(pid, SIGKILL);
         waitpid(pid, nullptr, 0);
      }
      close(commands);
      close(reports);
   }
   bool send(char command) const { return write(commands, &command, 1) == 1; }
   // The next report byte, 0 when none has come.
   char poll() const
   {
      char byte = 0;
      return read(reports, &byte, 1) == 1 ? byte : 0;
   }
};

class SquadUseLoopbackTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      Con::setVariable("Pref::Net::BindAddress", "");
      Con::setVariable("$Pref::MatchServer::IP", "");
      match = startBattleMatch(0.2f);
      match->mLocalPlayerId = 1;
      match->addPlayer(1).mAddress = GameServer::SocketAddress{{127, 0, 0, 1}, 28000};
      match->addPlayer(2).mAddress = GameServer::SocketAddress{{127, 0, 0, 1}, 28000};
      match->addPlayer(3).mAddress = GameServer::SocketAddress{{127, 0, 0, 1}, 28000};
      match->setHostPlayer(1);
      eval("if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      madeClientGroup = !Sim::findObject("ClientGroup");
      if (madeClientGroup)
         eval("new SimGroup(ClientGroup);");
   }
   void TearDown() override
   {
      for (ThaumarchsConnection* connection : {findPlayer(2), findPlayer(3)})
         if (connection)
         {
            connection->enterCombatResolution();
            connection->deleteObject();
         }
      Net::closePort();
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      if (madeClientGroup)
         eval("if (isObject(ClientGroup)) ClientGroup.delete();");
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   static ThaumarchsConnection* findPlayer(S32 id) { return ThaumarchsConnection::findByPlayerId(id); }
   Ability* ability(U32 id, F32 range, U32 modifierId)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = Ability::Hostile | Ability::RequiresTarget;
      record.range = range;
      record.reuseTime = 2000.0f;
      record.modifierIds[0] = modifierId;
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   Squad* squad(const char* name, S32 count, S32 team, const Point3F& start, ThaumarchsConnection* owner)
   {
      auto* made = new Squad(name, count, 8);
      made->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(made->registerObject());
      keep(made);
      for (S32 i = 0; i < count; ++i)
      {
         SoldierProbe* unit = makeSoldier(start + Point3F(F32(i), 0, 0), nullptr);
         unit->setTeam(team);
         unit->setUnitConnection(owner);
         made->addUnit(unit);
         unit->setSquad(made);
      }
      made->calcCenter();
      return made;
   }
   void fork(ClientProcess& client, U16 player)
   {
      int commands[2];
      int reports[2];
      ASSERT_EQ(0, pipe(commands));
      ASSERT_EQ(0, pipe(reports));
      client.pid = ::fork();
      ASSERT_GE(client.pid, 0);
      if (client.pid == 0)
      {
         // Only the host holds the other clients' pipes, so that a client
         // sees the end of its commands when the host goes.
         for (int end : hostEnds)
            close(end);
         close(commands[1]);
         close(reports[0]);
         runClient(match, player, commands[0], reports[1]);
      }
      close(commands[0]);
      close(reports[1]);
      client.commands = commands[1];
      client.reports = reports[0];
      fcntl(client.reports, F_SETFL, O_NONBLOCK);
      hostEnds.insert(hostEnds.end(), {client.commands, client.reports});
   }
   // Host passes until done holds, polled every pass. Every step waits for
   // an event of the peers (a join, a ghost, an echo, an event applied),
   // none for time: the limit of two minutes only ends a test whose peers
   // never answer (three processes share a loaded machine, and a client
   // process may not run for seconds).
   bool hostUntil(const std::function<bool()>& done)
   {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      for (;;)
      {
         netPass(net, {findPlayer(2), findPlayer(3)});
         if (done())
            return true;
         if (std::chrono::steady_clock::now() >= giveUp)
            return false;
         usleep(1000);
      }
   }
   // Sends a command and waits for its echo.
   bool command(ClientProcess& client, char what)
   {
      if (!client.send(what))
         return false;
      return hostUntil([&] { return client.poll() == what; });
   }

   Match* match = nullptr;
   NetInterface net;
   bool madeClientGroup = false;
   std::vector<int> hostEnds; // the host's ends of the clients' pipes
};

TEST_F(SquadUseLoopbackTest, AUseResolvesInRangeIsPendingOutOfRangeAndIsIgnoredFromAnotherPlayer)
{
   records::ModifierRecord record;
   record.id = 901;
   record.duration = 60000.0f;
   record.harmful = true;
   const std::shared_ptr<Modifier> mark = record.read();
   match->mItems.push_back(mark);
   ability(30, 10.0f, 901);
   ability(31, 100.0f, 901);

   ClientProcess first;
   ClientProcess second;
   fork(first, 2);
   fork(second, 3);
   GameInterface* const previousGame = Game;
   PacketForwarder game(net);
   struct RestoreGame
   {
      GameInterface* previous;
      ~RestoreGame() { Game = previous; }
   } restore{previousGame};
   net.setAllowsConnections(true);
   ASSERT_TRUE(Net::openPort(0));
   const U16 port = Net::getOwnPort();
   for (ClientProcess* client : {&first, &second})
      ASSERT_EQ(ssize_t(sizeof(port)), write(client->commands, &port, sizeof(port)));
   ASSERT_TRUE(hostUntil([&] { return findPlayer(2) && findPlayer(3); })) << "both players join";

   Squad* owned = squad("Owned", 1, 1, Point3F(0, 0, 0), findPlayer(2));
   owned->getAbilityList().addAbility(30);
   Squad* nearSquad = squad("Near", 1, 2, Point3F(5, 0, 0), nullptr);
   Squad* farSquad = squad("Far", 1, 2, Point3F(80, 0, 0), nullptr);
   Squad* theirs = squad("Theirs", 1, 3, Point3F(0, 20, 0), findPlayer(3));
   theirs->getAbilityList().addAbility(31);
   Squad* theirTarget = squad("TheirTarget", 1, 2, Point3F(0, 25, 0), nullptr);
   eval("function Squad::onAbilityActivate(%this, %id) { $activated = %this SPC %id; }");
   Con::setVariable("$activated", "");
   findPlayer(2)->activateGhosting();
   findPlayer(3)->activateGhosting();
   char firstSays = 0;
   char secondSays = 0;
   ASSERT_TRUE(hostUntil([&] {
      firstSays = firstSays ? firstSays : first.poll();
      secondSays = secondSays ? secondSays : second.poll();
      return firstSays == Ready && secondSays == Ready;
   })) << "both clients see the squads";

   // In range: resolved at once on the host.
   ASSERT_TRUE(command(first, UseNear));
   EXPECT_TRUE(hostUntil([&] { return !owned->getAbilityList().isReady(0); }));
   EXPECT_EQ(std::string(nearSquad->getIdString()) + " 30", Con::getVariable("$activated"));
   EXPECT_TRUE(nearSquad->getStats().hasModifier(mark));
   EXPECT_EQ(nullptr, owned->getPendingCast());

   // Out of range: a pending cast towards the far unit, the ability ready.
   owned->getAbilityList().setReady(0, 30);
   ASSERT_TRUE(command(first, UseFar));
   ASSERT_TRUE(hostUntil([&] { return owned->getPendingCast() != nullptr; }));
   EXPECT_EQ(farSquad->getUnits().front(), owned->getPendingCast()->target.getObject());
   EXPECT_TRUE(owned->getAbilityList().isReady(0));
   EXPECT_FALSE(farSquad->getStats().hasModifier(mark));
   owned->dropPendingCast();

   // The other player's use of the first player's squad is ignored; its use
   // of its own squad, sent after it on the same connection, is taken.
   ASSERT_TRUE(command(second, UseOwnAfterForeign));
   ASSERT_TRUE(hostUntil([&] { return !theirs->getAbilityList().isReady(0); }));
   EXPECT_TRUE(theirTarget->getStats().hasModifier(mark));
   EXPECT_TRUE(owned->getAbilityList().isReady(0)) << "not the owner: ignored";
   EXPECT_EQ(nullptr, owned->getPendingCast());
}
} // namespace
