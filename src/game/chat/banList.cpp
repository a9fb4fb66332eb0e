/*
 * Keeps banned ids in one list in memory, at most one entry per id, and tells by id whether a ban
 * still holds. Additions go through addAbsolute, which refuses times already past; isBanned drops
 * the entries that have run out since. The export writes one script call per entry, so executing
 * the file feeds the bans through addAbsolute again. The functions at the end only convert script
 * arguments and pass them on.
 */
#include "game/chat/banList.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformTimer.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CONOBJECT(BanList);

namespace
{
std::vector<BanList::BanInfo> gBans;
S64 (*gClock)() = nullptr;

// "ip:host:port" bans every port of the host: everything after the colon
// that follows the prefix becomes '*'.
std::string banAddress(const char* transportAddress)
{
   std::string address(transportAddress);
   if (address.size() > BanList::MaxAddressLength)
      address.resize(BanList::MaxAddressLength);
   if (address.size() >= 3 && !strncasecmp(address.c_str(), "ip:", 3))
   {
      // The search starts behind the prefix, whose own colon would otherwise be found. An address
      // without a port is kept as it is.
      const size_t port = address.find(':', 3);
      if (port != std::string::npos)
         address = address.substr(0, port + 1) + "*";
   }
   return address;
}

} // namespace

S64 BanList::now()
{
   return gClock ? gClock() : S64(Platform::getEpochSeconds());
}

void BanList::setClock(S64 (*clock)())
{
   gClock = clock;
}

const std::vector<BanList::BanInfo>& BanList::getEntries()
{
   return gBans;
}

void BanList::clear()
{
   gBans.clear();
}

// --- the list -------------------------------------------------------------------------------------

void BanList::addAbsolute(S32 uniqueId, const char* transportAddress, S64 bannedUntil)
{
   // This also keeps bans that ran out after an export from coming back when the file is executed.
   // It returns before the search, so an id's present ban stays unchanged.
   if (bannedUntil != 0 && bannedUntil <= now())
      return;
   for (BanInfo& ban : gBans)
      if (ban.uniqueId == uniqueId)
      {
         ban.bannedUntil = bannedUntil;
         return;
      }
   gBans.push_back({uniqueId, banAddress(transportAddress), bannedUntil});
}

void BanList::add(S32 uniqueId, const char* transportAddress, S64 banSeconds)
{
   // At time 1000, 60 seconds give 1060. A duration of 0 ends at once, so addAbsolute does not
   // keep it.
   addAbsolute(uniqueId, transportAddress, banSeconds == -1 ? 0 : now() + banSeconds);
}

void BanList::removeBan(S32 uniqueId)
{
   for (auto ban = gBans.begin(); ban != gBans.end(); ++ban)
      if (ban->uniqueId == uniqueId)
      {
         gBans.erase(ban);
         // The erase invalidates the iterator, so the loop must end here.
         return;
      }
}

bool BanList::isBanned(S32 uniqueId)
{
   const S64 time = now();
   // The end time itself no longer counts as banned: a ban until 1060 is gone at 1060, by the same
   // comparison as in addAbsolute.
   std::erase_if(gBans, [time](const BanInfo& ban) { return ban.bannedUntil != 0 && ban.bannedUntil <= time; });
   for (const BanInfo& ban : gBans)
      if (ban.uniqueId == uniqueId)
         return true;
   return false;
}

bool BanList::exportList(const char* fileName)
{
   char path[1024];
   // A name the console cannot expand is used as given.
   if (!Con::expandScriptFilename(path, sizeof(path), fileName))
      std::snprintf(path, sizeof(path), "%s", fileName);
   FileStream file;
   if (!ResManager::openFileForWrite(file, path))
   {
      Con::errorf("BanList::export - cannot open '%s' for writing.", path);
      return false;
   }
   for (const BanInfo& ban : gBans)
   {
      // Every byte of the address escapes to at most four. The time is
      // written as text: a number literal of a script is 32 bits wide.
      char address[4 * MaxAddressLength + 1];
      Con::expandEscape(address, ban.transportAddress.c_str());
      // The 64 bytes are exactly the rest of the line at its longest: 33 of fixed text, 11 for the
      // id and 20 for the time. The terminator is already counted in the address buffer.
      char line[sizeof(address) + 64];
      const int length = std::snprintf(line, sizeof(line), "BanList::addAbsolute(%d, \"%s\", \"%lld\");\r\n",
                                       ban.uniqueId, address, static_cast<long long>(ban.bannedUntil));
      // snprintf returns the length it wanted to write, so the min keeps the write inside the
      // buffer.
      file.writeBytes(U32(std::min<int>(length, sizeof(line) - 1)), line);
   }
   file.close();
   return true;
}

// --- script functions of the namespace BanList ------------------------------------------------------

namespace
{
S64 seconds(const char* text)
{
   // Parsed as 64 bits to match the quoted time in the export. Text without a number gives 0,
   // which addAbsolute takes as for ever and add as a ban of no length.
   return S64(std::strtoll(text, nullptr, 10));
}

void banAddAbsolute(SimObject*, S32, const char** argv)
{
   BanList::addAbsolute(std::atoi(argv[1]), argv[2], seconds(argv[3]));
}

void banAdd(SimObject*, S32, const char** argv)
{
   BanList::add(std::atoi(argv[1]), argv[2], seconds(argv[3]));
}

void banRemove(SimObject*, S32, const char** argv)
{
   BanList::removeBan(std::atoi(argv[1]));
}

bool banIsBanned(SimObject*, S32, const char** argv)
{
   return BanList::isBanned(std::atoi(argv[1]));
}

void banExport(SimObject*, S32, const char** argv)
{
   // The result is dropped, since the script function returns nothing; a file that cannot be
   // opened shows only as a console error.
   BanList::exportList(argv[1]);
}

// The argument counts include the function name in argv[0], so three script arguments make 4.
ConsoleRegistration gBanAddAbsolute("BanList", "addAbsolute", banAddAbsolute,
                                    "(uniqueId, transportAddress, bannedUntil)", 4, 4);
ConsoleRegistration gBanAdd("BanList", "add", banAdd, "(uniqueId, transportAddress, banSeconds)", 4, 4);
ConsoleRegistration gBanRemove("BanList", "removeBan", banRemove, "(uniqueId, transportAddress)", 3, 3);
ConsoleRegistration gBanIsBanned("BanList", "isBanned", banIsBanned, "(uniqueId, transportAddress)", 3, 3);
ConsoleRegistration gBanExport("BanList", "export", banExport, "(fileName)", 2, 2);
} // namespace
