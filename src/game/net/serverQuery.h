// Server queries: finding game servers on the local network (a broadcast),
// through master servers, from the favourites, or one by address, and
// advertising this process to the master servers with heartbeats.
//
// A query sends connectionless info packets over the game's datagram port
// and re-sends them from simulation events while it has work; each packet
// starts with U8 type, U8 flags and U32 generation * 65536 + (key AND
// 0xFFFF), little-endian:
//   6  master list request  query flags, then U8 255, game type, mission
//      type (U8 length + bytes each), U8 min players, U8 max players, U32
//      region mask, U32 version (1000 with filter flag 0x80, else 0), U8
//      filter flags, U8 max bots, U16 min CPU, U8 buddy count, U32 buddies
//   14 ping request, 18 info request, 22 heartbeat (key 0): nothing more
// Replies are read and ignored by the net interface, so pings and queries
// run until they time out, and records come only from the favourites and
// single-server queries. Each query has a generation of its own: the timer
// events of an older one do nothing. Progress goes to the script function
// onServerQueryStatus(kind, text, value). Only IP is spoken (no IPX).
//
// Main thread only; status reports run scripts, which may start, stop or
// cancel queries: the code checks the generation after each report.
#pragma once

#include "platform/event.h"
#include "platform/types.h"

#include <string>

struct ServerInfo
{
   enum Status : U32
   {
      Dedicated = 1u << 0,
      Passworded = 1u << 1,
      Querying = 1u << 28,
      Updating = 1u << 29,
      Responded = 1u << 30,
      TimedOut = 1u << 31,
   };

   U8 numPlayers = 0;
   U8 maxPlayers = 0;
   U8 numBots = 0;
   std::string name, gameType, missionName, missionType, statusString, infoString;
   NetAddress address;
   U32 version = 0;
   U32 ping = 0;
   U32 cpuSpeed = 0;
   bool isFavorite = false;
   U32 status = 0;
};

// Registers the master-server script variables (game start-up).
void queryServersInit();

namespace ServerQuery
{
enum PacketType : U8
{
   MasterListRequest = 6,
   PingRequest = 14,
   InfoRequest = 18,
   Heartbeat = 22,
};

struct Filter
{
   U8 queryFlags = 0;
   std::string gameType, missionType;
   U8 minPlayers = 0, maxPlayers = 255, maxBots = 16;
   U32 regionMask = U32_MAX, maxPing = 0;
   U16 minCPU = 0;
   U8 filterFlags = 0;
};

// Pings the favourites and the network's broadcast address at port.
void queryLanServers(U16 port, const Filter& filter);
// Asks a master server of the preferences for its list.
void queryMasterServer(const Filter& filter);
// Pings one server (its record is kept or made).
void querySingleServer(const NetAddress& address, U8 flags);
// Ends the query; pending servers time out.
void cancel();
// Ends the pinging; pending pings count as finished.
void stop();
void startHeartbeat();
void stopHeartbeat();

// Ends any query and the heartbeats and forgets the records (shutdown).
void reset();

U32 getServerCount();
// Null when index is out of range.
const ServerInfo* getServer(U32 index);
bool isActive();
U32 getGeneration();
// The key the last packet took.
U32 getLastPacketKey();
} // namespace ServerQuery
