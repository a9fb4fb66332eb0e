// BanList: the client ids a host has banned, until when, and their
// addresses; one global list serves the script functions of the namespace
// BanList (BanList::add, addAbsolute, removeBan, isBanned, export). The
// export is a script that restores the list when executed.
//
// Times are seconds since 1970-01-01 UTC, 64 bits wide; 0 bans for ever.
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <string>
#include <vector>

class BanList : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(BanList);

   // The longest address kept; a longer one is cut there.
   static constexpr U32 MaxAddressLength = 127;

   struct BanInfo
   {
      S32 uniqueId = 0;
      std::string transportAddress;
      S64 bannedUntil = 0; // 0: for ever
   };

   // A ban until a time (0: for ever); one already past is not kept. An id
   // already banned only takes the new time. An "ip:" address keeps its host
   // and bans every port ("ip:1.2.3.4:28000" becomes "ip:1.2.3.4:*").
   static void addAbsolute(S32 uniqueId, const char* transportAddress, S64 bannedUntil);
   // A ban for banSeconds from now; -1 bans for ever.
   static void add(S32 uniqueId, const char* transportAddress, S64 banSeconds);
   // Removes the first ban of the id; the others keep their order.
   static void removeBan(S32 uniqueId);
   // Drops every ban that has run out, then whether the id is banned.
   static bool isBanned(S32 uniqueId);
   // Writes BanList::addAbsolute(id, "address", "until"); per ban, the
   // address escaped as a script string, the time as text (64 bits wide);
   // false when the file cannot be opened.
   static bool exportList(const char* fileName);

   static const std::vector<BanInfo>& getEntries();
   static void clear();
   // Seconds since 1970 now; tests set their own clock (null: the system's).
   static void setClock(S64 (*clock)());

private:
   static S64 now();
};
