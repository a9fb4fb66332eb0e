/*
 * Finds game servers and keeps a record of each, by pinging favourites, a LAN broadcast or a
 * single address, or by asking a master server for its list. All state sits in gQuery. Starting a
 * query raises its generation, and timed events then run short passes that send what is due, drop
 * what is out of tries and post the next event. Script callbacks run in the middle of this and may
 * start or cancel a query, so the generation and the active flag are checked after each progress
 * report. A separate event chain sends heartbeats to the masters.
 */
#include "game/net/serverQuery.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ServerQuery;

namespace
{
constexpr U32 PingRetryMs = 800;
constexpr U32 PingTries = 4;
constexpr U32 MasterRetryMs = 2000;
constexpr U32 MasterTries = 3;
constexpr U32 HeartbeatMs = 120000;
constexpr U32 PingsPerPass = 10;
constexpr U32 QueriesPerPass = 2;
constexpr U32 MasterPrefCount = 10;
constexpr size_t FavoriteNameLength = 24;
constexpr size_t FavoriteAddressLength = 255;
// The favourites a query reads at most: a preference file that names a
// larger count would otherwise hold the main thread in the loop.
constexpr S32 MaxFavorites = 1024;

// MasterQuery makes the passes wait for a list. LAN queries and single-server refreshes both run
// as LanQuery.
enum QueryKind : U32
{
   MasterQuery = 0,
   BuddyQuery = 1,
   LanQuery = 2,
};

// A ping or info request still in progress. key and lastSend belong to the latest try, and each
// try takes a fresh key.
struct PacketEntry
{
   NetAddress address;
   U32 generation = 0;
   U32 key = 0;
   U32 lastSend = 0;
   U32 triesLeft = 0;
   bool broadcast = false;
};

struct MasterCandidate
{
   NetAddress address;
   U32 region = 0;
};

// The one query and its results. Only one query exists at a time; starting another replaces its
// work lists, while the server records are cleared by the LAN and master queries but kept by a
// single-server refresh.
struct QueryState
{
   // Identifies the current query. Events and callers hold a copy, and a mismatch tells them that
   // their query is gone.
   U32 generation = 0;
   U32 nextKey = 0;
   bool active = false;
   U32 kind = LanQuery;
   Filter filter;
   std::vector<MasterCandidate> masters;
   NetAddress currentMaster;
   U32 masterTriesLeft = 0;
   U32 masterRequestTime = 0;
   U32 masterRequestKey = 0;
   std::vector<PacketEntry> pings, queries;
   // Addresses whose pings ran out of tries or were stopped; addPing refuses them for the rest of
   // the query.
   std::vector<NetAddress> finished;
   // Counts every non-broadcast ping added, not those left, as the base for the progress fraction.
   U32 pingTotal = 0;
   U32 queryTotal = 0;
   U32 heartbeatSequence = 0;
   std::vector<ServerInfo> servers;
};

QueryState gQuery;
const char* gMasterServerAddress = "";

U32 now()
{
   // Times are compared by unsigned subtraction, which stays right when the counter wraps.
   return Platform::getVirtualTime();
}

std::string addressText(const NetAddress& address)
{
   char text[256];
   Net::formatAddress(address, text, sizeof(text));
   return text;
}

bool masterListAwaited()
{
   // While this holds, empty work lists do not mean the query is over: processQueries sends no
   // info requests, does not report the end and keeps scheduling itself.
   return gQuery.kind == MasterQuery && gQuery.active;
}

// --- records -------------------------------------------------------------------------------------

ServerInfo* findServer(const NetAddress& address)
{
   for (ServerInfo& info : gQuery.servers)
      if (Net::compareAddresses(info.address, address))
         return &info;
   return nullptr;
}

// The reference holds until the next record is added, since the vector may then move its elements.
ServerInfo& findOrAddServer(const NetAddress& address)
{
   if (ServerInfo* info = findServer(address))
      return *info;
   gQuery.servers.emplace_back();
   gQuery.servers.back().address = address;
   return gQuery.servers.back();
}

bool isFinished(const NetAddress& address)
{
   for (const NetAddress& done : gQuery.finished)
      if (Net::compareAddresses(done, address))
         return true;
   return false;
}

void forgetFinished(const NetAddress& address)
{
   // Runs backwards, so an erase does not shift the entries still to be checked.
   for (size_t i = gQuery.finished.size(); i-- > 0;)
      if (Net::compareAddresses(gQuery.finished[i], address))
         gQuery.finished.erase(gQuery.finished.begin() + i);
}

// --- packets -------------------------------------------------------------------------------------

class PacketWriter
{
public:
   PacketWriter(U8 type, U8 flags, U32 key)
   {
      writeU8(type);
      writeU8(flags);
      // The low 16 bits of the generation go in the upper half and those of the key in the lower.
      // Generation 3 with key 0x12345 gives 0x00032345.
      writeU32(gQuery.generation * 65536u + (key & 0xFFFF));
   }
   void writeU8(U8 value) { mBytes.push_back(value); }
   void writeU16(U16 value)
   {
      // Low byte first whatever the host's byte order, so 0x00032345 leaves as 45 23 03 00.
      writeU8(U8(value));
      writeU8(U8(value >> 8));
   }
   void writeU32(U32 value)
   {
      writeU16(U16(value));
      writeU16(U16(value >> 16));
   }
   // One length byte (the length modulo 256), then that many bytes.
   void writeText(const std::string& text)
   {
      // The byte count follows the length byte, not the text, so the two agree: a 300-character
      // text is sent as length 44 and its first 44 characters.
      const U8 length = U8(text.size());
      writeU8(length);
      mBytes.insert(mBytes.end(), text.begin(), text.begin() + length);
   }
   void sendTo(const NetAddress& address) const
   {
      Net::sendto(address, mBytes.data(), U32(mBytes.size()));
   }

private:
   std::vector<U8> mBytes;
};

U32 takeKey()
{
   // Incremented before use, so the first key is 1, and 0 is left for packets sent without a key.
   // New queries continue the count.
   return ++gQuery.nextKey;
}

void sendSimple(U8 type, const NetAddress& address, U32 key)
{
   PacketWriter(type, 0, key).sendTo(address);
}

// Uses one of the entry's tries: a new key and the packet.
void sendTry(PacketEntry& entry, U8 type)
{
   // The caller has checked that a try is left; at 0 the unsigned count would wrap.
   --entry.triesLeft;
   entry.key = takeKey();
   entry.lastSend = now();
   sendSimple(type, entry.address, entry.key);
}

void sendMasterRequest()
{
   // The order and width of these writes are the packet's layout. The key must have been renewed
   // by the caller, as it goes out in the header.
   const Filter& f = gQuery.filter;
   PacketWriter packet(MasterListRequest, f.queryFlags, gQuery.masterRequestKey);
   packet.writeU8(255);
   packet.writeText(f.gameType);
   packet.writeText(f.missionType);
   packet.writeU8(f.minPlayers);
   packet.writeU8(f.maxPlayers);
   packet.writeU32(f.regionMask);
   packet.writeU32((f.filterFlags & 0x80) ? 1000 : 0);
   packet.writeU8(f.filterFlags);
   packet.writeU8(f.maxBots);
   packet.writeU16(f.minCPU);
   packet.writeU8(0); // no buddies: buddy-list queries are not offered to scripts
   packet.sendTo(gQuery.currentMaster);
}

// --- reports -------------------------------------------------------------------------------------

// Calls onServerQueryStatus; false when the script started, stopped or
// cancelled a query meanwhile (generation is the caller's).
bool report(U32 generation, const char* kind, const char* text, const char* value)
{
   // On a false result the caller must return at once without touching gQuery, which may already
   // belong to another query.
   Con::executef(4, "onServerQueryStatus", kind, text, value);
   return gQuery.generation == generation && gQuery.active;
}

bool reportFraction(U32 generation, const char* kind, const char* text, F32 value)
{
   char number[32];
   std::snprintf(number, sizeof(number), "%g", double(value));
   return report(generation, kind, text, number);
}

// --- preferences ---------------------------------------------------------------------------------

// "Pref::Master0".."Pref::Master9": "region:address".
std::vector<MasterCandidate> readMasterList()
{
   std::vector<MasterCandidate> list;
   for (U32 i = 0; i < MasterPrefCount; ++i)
   {
      char name[32];
      std::snprintf(name, sizeof(name), "Pref::Master%u", i);
      const char* text = Con::getVariable(name);
      if (!text || !*text)
         continue;
      // The first colon ends the region; the address behind it may hold further ones, so
      // "2:IP:host:port" gives region 2 and "IP:host:port".
      const char* colon = std::strchr(text, ':');
      char* regionEnd = nullptr;
      const unsigned long region = std::strtoul(text, &regionEnd, 10);
      MasterCandidate candidate;
      // The number must end exactly at the colon, which rejects "2x:...". An empty region would
      // pass that test, because strtoul then stops at the colon itself, and so needs its own
      // check.
      if (!colon || regionEnd != colon || colon == text ||
          !Net::parseAddress(colon + 1, &candidate.address))
      {
         Con::errorf("Bad master server address: %s", text);
         continue;
      }
      candidate.region = U32(region);
      list.push_back(candidate);
   }
   if (list.empty())
      Con::errorf("No master servers found");
   return list;
}

// Prefers a master whose region equals the preference and otherwise takes the one at the start
// index. The choice stays in the list; the caller removes it before asking for another.
bool pickMaster()
{
   if (gQuery.masters.empty())
      return false;
   const U32 mask = U32(Con::getIntVariable("$pref::Net::RegionMask", 0));
   const size_t count = gQuery.masters.size();
   // The clock varies the starting point, so the load is spread over the masters. With 3 masters
   // and time 1000 the start is 1 and the order is 1, 2, 0.
   const size_t start = Sim::getCurrentTime() % count;
   for (size_t step = 0; step < count; ++step)
   {
      const MasterCandidate& candidate = gQuery.masters[(start + step) % count];
      if (candidate.region == mask)
      {
         gQuery.currentMaster = candidate.address;
         Con::printf("Found master server %s in same region.",
                     addressText(candidate.address).c_str());
         return true;
      }
   }
   gQuery.currentMaster = gQuery.masters[start].address;
   Con::printf("No master servers found in this region, trying %s.",
               addressText(gQuery.currentMaster).c_str());
   return true;
}

void addPing(const NetAddress& address, bool broadcast)
{
   if (isFinished(address))
      return;
   // A broadcast and a direct ping to the same address count as different entries.
   for (const PacketEntry& entry : gQuery.pings)
      if (Net::compareAddresses(entry.address, address) && entry.broadcast == broadcast)
         return;
   PacketEntry entry;
   entry.address = address;
   entry.generation = gQuery.generation;
   // A broadcast is sent once; a direct ping is repeated until its tries are used up.
   entry.triesLeft = broadcast ? 1 : PingTries;
   entry.broadcast = broadcast;
   // The age comes out as 801 ms, just over the 800 ms limit, even when the subtraction wraps
   // below zero.
   entry.lastSend = now() - PingRetryMs - 1; // due at once
   gQuery.pings.push_back(entry);
   // Broadcasts stay out of the total, as reportPingProgress leaves them out of its remaining
   // count too.
   if (!broadcast)
      ++gQuery.pingTotal;
}

// "Pref::Client::ServerFavorite%d": the name, a tab, the address.
void loadFavorites()
{
   S32 count = Con::getIntVariable("$pref::Client::ServerFavoriteCount", 0);
   // A negative count is also corrected in the preference itself, while a count that is too large
   // is limited just for this read.
   if (count < 0)
   {
      Con::setIntVariable("$pref::Client::ServerFavoriteCount", 0);
      count = 0;
   }
   if (count > MaxFavorites)
   {
      Con::warnf("Server query: %d favourites named, the first %d read.", count, MaxFavorites);
      count = MaxFavorites;
   }
   for (S32 i = 0; i < count; ++i)
   {
      char name[64];
      std::snprintf(name, sizeof(name), "Pref::Client::ServerFavorite%d", i);
      const std::string text = Con::getVariable(name);
      const size_t tab = text.find('\t');
      NetAddress address;
      // An entry without a tab or with an unreadable address is skipped, and the rest are still
      // read.
      if (tab == std::string::npos ||
          !Net::parseAddress(text.substr(tab + 1, FavoriteAddressLength).c_str(), &address))
         continue;
      // The record is made before any answer, so a favourite appears in the list even when it does
      // not respond.
      ServerInfo& info = findOrAddServer(address);
      info.name = text.substr(0, std::min(tab, FavoriteNameLength));
      info.isFavorite = true;
      addPing(address, false);
   }
}

// --- the query's passes -------------------------------------------------------------------------

void beginQuery()
{
   // Raising the generation makes events of the previous query do nothing when they run. Records,
   // kind, filter and the active flag are left to the caller.
   ++gQuery.generation;
   gQuery.pings.clear();
   gQuery.queries.clear();
   gQuery.finished.clear();
   gQuery.pingTotal = gQuery.queryTotal = 0;
}

void processQueries();

// One scheduled step of a query, either of the master request cycle or of the ping and info
// passes.
class QueryEvent : public SimEvent
{
public:
   QueryEvent(U32 generation, bool master) : mGeneration(generation), mMaster(master) {}
   void run(SimObject*) override;

private:
   U32 mGeneration;
   bool mMaster;
};

void scheduleQueryEvent(bool master)
{
   // Runs the next step a millisecond later instead of looping here, so the main thread is not
   // held while answers are awaited.
   Sim::postEventIn(Sim::getRootGroup(), new QueryEvent(gQuery.generation, master), 1);
}

void timeOut(const NetAddress& address)
{
   // A broadcast address normally has no record, so its timeout changes nothing. For a server the
   // whole status is replaced, not just one bit.
   if (ServerInfo* info = findServer(address))
      info->status = ServerInfo::TimedOut;
}

bool reportPingProgress(U32 generation)
{
   if (masterListAwaited())
      return true;
   // Broadcasts are not counted, so zero left with a non-empty list means that just broadcasts are
   // pending.
   U32 left = 0;
   for (const PacketEntry& entry : gQuery.pings)
      left += entry.broadcast ? 0 : 1;
   char text[64];
   if (left == 0 && !gQuery.pings.empty())
      std::snprintf(text, sizeof(text), "Waiting for lan servers...");
   else
      std::snprintf(text, sizeof(text), "Pinging servers: %u left...", left);
   const U32 total = gQuery.pingTotal;
   // Pings fill the first half of the progress bar: with 4 in total and 3 left the value is 1 / 8
   // = 0.125, and with none left 0.5. The min keeps the unsigned subtraction from going below
   // zero.
   const F32 value = total ? F32(total - std::min(left, total)) / F32(2 * total) : 0.0f;
   return reportFraction(generation, "ping", text, value);
}

// Sends the pings that are due and drops those out of tries. False when a
// report's script ended or replaced the query.
bool processPings(U32 generation)
{
   U32 handled = 0;
   // The index advances past entries that stay; after an erase the next entry has moved into the
   // same place. Entries that are not due do not use up the pass's allowance.
   for (size_t i = 0; i < gQuery.pings.size() && handled < PingsPerPass;)
   {
      PacketEntry& entry = gQuery.pings[i];
      if (now() - entry.lastSend <= PingRetryMs)
      {
         ++i;
         continue;
      }
      ++handled;
      const std::string text = addressText(entry.address);
      // Zero tries left means the last packet has also waited its 800 ms. With 4 tries a silent
      // server is dropped after about 3.2 seconds.
      if (entry.triesLeft > 0)
      {
         sendTry(entry, PingRequest);
         if (entry.broadcast)
            Con::printf("LAN server ping: %s...", text.c_str());
         else
            Con::printf("Pinging Server %s (%u)...", text.c_str(), entry.triesLeft);
         ++i;
         continue;
      }
      // Copied because the erase below ends the life of entry.
      const NetAddress address = entry.address;
      if (!entry.broadcast)
         Con::printf("Ping to server %s timed out.", text.c_str());
      gQuery.pings.erase(gQuery.pings.begin() + i);
      timeOut(address);
      // Recorded before the report, so the list is complete when the script runs.
      gQuery.finished.push_back(address);
      if (!reportPingProgress(generation))
         return false;
   }
   return true;
}

bool processInfoQueries(U32 generation)
{
   U32 handled = 0;
   for (size_t i = 0; i < gQuery.queries.size() && handled < QueriesPerPass;)
   {
      PacketEntry& entry = gQuery.queries[i];
      ServerInfo* info = findServer(entry.address);
      // The record is gone, so there is nowhere to put an answer; the request is dropped without a
      // report.
      if (!info)
      {
         gQuery.queries.erase(gQuery.queries.begin() + i);
         continue;
      }
      ++handled;
      const std::string text = addressText(entry.address);
      if (entry.triesLeft > 0)
      {
         sendTry(entry, InfoRequest);
         Con::printf("Querying Server %s (%u)...", text.c_str(), entry.triesLeft);
         // Adds a bit and keeps the rest of the status, unlike the timeout below, which replaces
         // it.
         info->status |= ServerInfo::Querying;
         ++i;
         continue;
      }
      Con::printf("Query to server %s timed out.", text.c_str());
      info->status = ServerInfo::TimedOut;
      gQuery.queries.erase(gQuery.queries.begin() + i);
      // Taken after the erase. The larger value is used so that total - left cannot go below zero.
      const U32 total = std::max(gQuery.queryTotal, U32(gQuery.queries.size()));
      const U32 left = U32(gQuery.queries.size());
      char line[64];
      std::snprintf(line, sizeof(line), "Querying servers: %u left...", left);
      // Info requests fill the second half of the bar: with 4 in total and 1 left the value is 0.5
      // + 3 / 8 = 0.875.
      const F32 value = total ? 0.5f + F32(total - left) / F32(2 * total) : 0.5f;
      if (!reportFraction(generation, "query", line, value))
         return false;
   }
   return true;
}

void reportDone()
{
   // Cleared before the callback, so a query that the script starts from it stays active.
   gQuery.active = false;
   char text[64];
   const size_t count = gQuery.servers.size();
   if (count == 0)
      std::snprintf(text, sizeof(text), "No servers found.");
   else if (count == 1)
      std::snprintf(text, sizeof(text), "One server found.");
   else
      std::snprintf(text, sizeof(text), "%u servers found.", U32(count));
   Con::executef(4, "onServerQueryStatus", "done", text, "1");
}

// One pass over the pings and queries; schedules the next while there is work.
void processQueries()
{
   const U32 generation = gQuery.generation;
   if (!processPings(generation))
      return;
   // Info requests wait until every ping, broadcasts included, has left the list. A false result
   // means that the script ended or replaced the query, and this pass must not schedule for it.
   if (gQuery.pings.empty() && !masterListAwaited() && !processInfoQueries(generation))
      return;
   if (gQuery.pings.empty() && gQuery.queries.empty() && !masterListAwaited())
      return reportDone();
   scheduleQueryEvent(false);
}

// One step of the master request cycle: a new request when the last is
// more than two seconds old, another master when this one is out of tries.
void processMasterRequest()
{
   const U32 generation = gQuery.generation;
   // The cycle is polled every millisecond, but sends only when this limit has passed.
   if (now() - gQuery.masterRequestTime > MasterRetryMs)
   {
      // With 3 tries more than 2 seconds apart, a silent master is given up after about 6 seconds.
      if (gQuery.masterTriesLeft == 0)
      {
         Con::printf("Server list request to %s timed out.",
                     addressText(gQuery.currentMaster).c_str());
         // Removes every entry with this address, including one listed under another region, so
         // pickMaster cannot return it. The list shrinks with each switch, which ends the cycle.
         for (size_t i = gQuery.masters.size(); i-- > 0;)
            if (Net::compareAddresses(gQuery.masters[i].address, gQuery.currentMaster))
               gQuery.masters.erase(gQuery.masters.begin() + i);
         if (!pickMaster())
         {
            Con::printf("There are no more master servers to try!");
            gQuery.active = false;
            Con::executef(4, "onServerQueryStatus", "done", "No master servers found.", "0");
            return;
         }
         // Reported before the tries are refilled, so a query started by the script keeps its own
         // count.
         if (!report(generation, "update", "Switching master servers...", "0"))
            return;
         gQuery.masterTriesLeft = MasterTries;
      }
      --gQuery.masterTriesLeft;
      // Key and time are renewed before the send, because sendMasterRequest reads the key from
      // gQuery.
      gQuery.masterRequestKey = takeKey();
      gQuery.masterRequestTime = now();
      sendMasterRequest();
      Con::printf("Requesting the server list from master server %s (%u tries left)...",
                  addressText(gQuery.currentMaster).c_str(), gQuery.masterTriesLeft);
      // The first request to a master leaves 2 tries and is not reported as a retry; the second
      // and third leave 1 and 0 and are.
      if (gQuery.masterTriesLeft < 2 &&
          !report(generation, "update", "Retrying the master server...", "0"))
         return;
   }
   scheduleQueryEvent(true);
}

void QueryEvent::run(SimObject*)
{
   // An event cannot outlive its query: a newer generation or an inactive state ends the chain
   // here, because nothing is posted again.
   if (mGeneration != gQuery.generation || !gQuery.active)
      return;
   if (mMaster)
      processMasterRequest();
   else
      processQueries();
}

// --- heartbeat -----------------------------------------------------------------------------------

class HeartbeatEvent : public SimEvent
{
public:
   // Carries the sequence it was started with, so that a later start or stop can make it stale.
   explicit HeartbeatEvent(U32 sequence) : mSequence(sequence) {}
   void run(SimObject*) override;

private:
   U32 mSequence;
};

void beat(U32 sequence)
{
   // Starting or stopping raises the sequence, which ends the older chain. Without this, two
   // starts would leave two chains sending.
   if (sequence != gQuery.heartbeatSequence)
      return;
   // The preferences are read again for each beat, so a changed master list applies from the next
   // one.
   for (const MasterCandidate& master : readMasterList())
   {
      Con::printf("Sending heartbeat to master server [%s]", addressText(master.address).c_str());
      sendSimple(Heartbeat, master.address, 0);
   }
   // Posted even when no master was found, so heartbeats begin once one is configured.
   Sim::postEventIn(Sim::getRootGroup(), new HeartbeatEvent(sequence), HeartbeatMs);
}

void HeartbeatEvent::run(SimObject*)
{
   beat(mSequence);
}
} // namespace

// --- starting and ending queries -----------------------------------------------------------------

void ServerQuery::queryLanServers(U16 port, const Filter& filter)
{
   beginQuery();
   // Must come before loadFavorites, which adds the favourites' records.
   gQuery.servers.clear();
   gQuery.active = true;
   loadFavorites();
   gQuery.kind = LanQuery;
   gQuery.filter = filter;
   // The given game and mission types are replaced, so a LAN query does not narrow by them.
   gQuery.filter.gameType = "Any";
   gQuery.filter.missionType = "Any";
   char text[64];
   std::snprintf(text, sizeof(text), "IP:BROADCAST:%u", U32(port));
   NetAddress broadcast;
   if (Net::parseAddress(text, &broadcast))
      addPing(broadcast, true);
   // The generation is passed by value before the callback runs, so report can notice that the
   // script has started another query.
   if (report(gQuery.generation, "start", "Querying LAN servers", "0"))
      processQueries();
}

void ServerQuery::queryMasterServer(const Filter& filter)
{
   beginQuery();
   gQuery.servers.clear();
   // Set before the report, which takes an inactive query for a cancelled one.
   gQuery.active = true;
   if (!report(gQuery.generation, "start", "Querying master server", "0"))
      return;
   gQuery.kind = MasterQuery;
   gQuery.filter = filter;
   gQuery.masters = readMasterList();
   gQuery.masterTriesLeft = MasterTries;
   gQuery.masterRequestTime = now() - MasterRetryMs - 1; // due at once
   if (!pickMaster())
   {
      Con::printf("No master servers found!");
      gQuery.active = false;
      Con::executef(4, "onServerQueryStatus", "done", "No master servers found.", "0");
      return;
   }
   processMasterRequest();
}

void ServerQuery::querySingleServer(const NetAddress& address, U8 flags)
{
   // The other servers' records are kept; this refreshes or adds a single one.
   beginQuery();
   gQuery.active = true;
   // No master list is asked for: an earlier master query's kind must not
   // keep this one waiting for one.
   gQuery.kind = LanQuery;
   // The remaining filter fields keep their values from the last full query.
   gQuery.filter.queryFlags = flags;
   findOrAddServer(address).status = ServerInfo::Updating;
   forgetFinished(address);
   if (!report(gQuery.generation, "start", "Refreshing server...", "0"))
      return;
   gQuery.pingTotal = gQuery.queryTotal = 0;
   addPing(address, false);
   processQueries();
}

void ServerQuery::cancel()
{
   // Without an active query nothing changes, so repeated calls are harmless.
   if (!gQuery.active)
      return;
   Con::printf("Server query canceled.");
   // Servers that have responded keep their status; the others would otherwise look as if they
   // were still being asked.
   for (const std::vector<PacketEntry>* list : {&gQuery.pings, &gQuery.queries})
      for (const PacketEntry& entry : *list)
         if (ServerInfo* info = findServer(entry.address);
             info && !(info->status & ServerInfo::Responded))
            info->status = ServerInfo::TimedOut;
   gQuery.pings.clear();
   gQuery.queries.clear();
   // A pending event needs no removal, because it finds the query inactive and returns. The script
   // gets no "done" callback.
   gQuery.active = false;
}

void ServerQuery::stop()
{
   if (!gQuery.active)
      return;
   // Without pings there is just the info phase or the wait for a list left to end, so this
   // becomes a full cancel.
   if (gQuery.pings.empty())
      return cancel();
   // Ends the ping phase alone. The query stays active, and its next pass goes on to the info
   // requests of servers already found.
   for (const PacketEntry& entry : gQuery.pings)
      gQuery.finished.push_back(entry.address);
   gQuery.pings.clear();
}

void ServerQuery::startHeartbeat()
{
   // The new sequence is stored and handed on together, so this chain is current and an earlier
   // one is not. The first beat is sent at once.
   beat(++gQuery.heartbeatSequence);
}

void ServerQuery::stopHeartbeat()
{
   ++gQuery.heartbeatSequence;
}

void ServerQuery::reset()
{
   // Both counters are raised, not set to zero, so that events still pending cannot match them
   // again.
   ++gQuery.heartbeatSequence;
   ++gQuery.generation;
   gQuery.active = false;
   gQuery.pings.clear();
   gQuery.queries.clear();
   gQuery.finished.clear();
   gQuery.masters.clear();
   gQuery.servers.clear();
}

U32 ServerQuery::getServerCount()
{
   return U32(gQuery.servers.size());
}

// Null past the end. The pointer holds until the record list changes, for example when another
// query starts.
const ServerInfo* ServerQuery::getServer(U32 index)
{
   return index < gQuery.servers.size() ? &gQuery.servers[index] : nullptr;
}

bool ServerQuery::isActive()
{
   return gQuery.active;
}

U32 ServerQuery::getGeneration()
{
   return gQuery.generation;
}

U32 ServerQuery::getLastPacketKey()
{
   // The key most recently issued, or 0 before the first.
   return gQuery.nextKey;
}

void queryServersInit()
{
   Con::addVariable("MasterServerAddress", TypeString, &gMasterServerAddress);
}

// --- script interface ----------------------------------------------------------------------------

namespace
{
U8 argU8(const char* text)
{
   // Keeps the low 8 bits: "300" becomes 44.
   return U8(std::atoi(text));
}

U32 argU32(const char* text)
{
   // Base 0 also reads "0x" as hexadecimal and a leading 0 as octal, which suits masks.
   return U32(std::strtoul(text, nullptr, 0));
}

// (flags, game type, mission type, min players, max players, max bots,
// region mask, max ping, min CPU, filter flags) from argv.
Filter filterFrom(const char** argv)
{
   // Reads ten entries unchecked. The callers' fixed argument counts guarantee them: 12 less the
   // function name and port, or 11 less the function name.
   Filter filter;
   filter.queryFlags = argU8(argv[0]);
   filter.gameType = argv[1];
   filter.missionType = argv[2];
   filter.minPlayers = argU8(argv[3]);
   filter.maxPlayers = argU8(argv[4]);
   filter.maxBots = argU8(argv[5]);
   filter.regionMask = argU32(argv[6]);
   filter.maxPing = argU32(argv[7]);
   filter.minCPU = U16(std::atoi(argv[8]));
   filter.filterFlags = argU8(argv[9]);
   return filter;
}

void setInfoVariable(const char* name, const char* value)
{
   // The values become script globals under one prefix, so each call replaces those of the server
   // read before.
   Con::setVariable((std::string("ServerInfo::") + name).c_str(), value);
}

void setInfoVariable(const char* name, U32 value)
{
   setInfoVariable(name, std::to_string(value).c_str());
}
} // namespace

ConsoleFunction(queryLanServers, void, 12, 12,
                "(port, flags, gameType, missionType, minPlayers, maxPlayers, maxBots, regionMask, "
                "maxPing, minCPU, filterFlags)")
{
   // Skips the function name and the port, so that filterFrom starts at the flags.
   ServerQuery::queryLanServers(U16(std::atoi(argv[1])), filterFrom(argv + 2));
}

ConsoleFunction(queryMasterServer, void, 11, 11,
                "(flags, gameType, missionType, minPlayers, maxPlayers, maxBots, regionMask, "
                "maxPing, minCPU, filterFlags)")
{
   ServerQuery::queryMasterServer(filterFrom(argv + 1));
}

ConsoleFunction(querySingleServer, void, 3, 3, "(address, flags)")
{
   NetAddress address;
   if (!Net::parseAddress(argv[1], &address))
   {
      Con::errorf("querySingleServer: bad address %s", argv[1]);
      return;
   }
   ServerQuery::querySingleServer(address, argU8(argv[2]));
}

ConsoleFunction(cancelServerQuery, void, 1, 1, "()")
{
   ServerQuery::cancel();
}

ConsoleFunction(stopServerQuery, void, 1, 1, "()")
{
   ServerQuery::stop();
}

ConsoleFunction(startHeartbeat, void, 1, 1, "()")
{
   ServerQuery::startHeartbeat();
}

ConsoleFunction(stopHeartbeat, void, 1, 1, "()")
{
   ServerQuery::stopHeartbeat();
}

ConsoleFunction(getServerCount, S32, 1, 1, "()")
{
   return S32(ServerQuery::getServerCount());
}

ConsoleFunction(setServerInfo, bool, 2, 2, "(index)")
{
   // A negative index turns into a huge unsigned one and fails the range check like any index past
   // the end.
   const ServerInfo* info = ServerQuery::getServer(U32(std::atoi(argv[1])));
   // The variables keep the values of the last successful call, so the script must test the
   // result.
   if (!info)
      return false;
   setInfoVariable("Status", info->status);
   setInfoVariable("Address", addressText(info->address).c_str());
   setInfoVariable("Name", info->name.c_str());
   setInfoVariable("GameType", info->gameType.c_str());
   setInfoVariable("MissionName", info->missionName.c_str());
   setInfoVariable("MissionType", info->missionType.c_str());
   setInfoVariable("State", info->statusString.c_str());
   setInfoVariable("Info", info->infoString.c_str());
   setInfoVariable("PlayerCount", info->numPlayers);
   setInfoVariable("MaxPlayers", info->maxPlayers);
   setInfoVariable("BotCount", info->numBots);
   setInfoVariable("Version", info->version);
   setInfoVariable("Ping", info->ping);
   setInfoVariable("CPUSpeed", info->cpuSpeed);
   setInfoVariable("Favorite", info->isFavorite ? "1" : "0");
   // Dedicated and Password are taken out of the status bits, so scripts need not know the masks.
   setInfoVariable("Dedicated", (info->status & ServerInfo::Dedicated) ? "1" : "0");
   setInfoVariable("Password", (info->status & ServerInfo::Passworded) ? "1" : "0");
   return true;
}
