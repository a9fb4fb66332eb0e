// Script functions that ask the resource manager about the files it knows:
// existence, CRCs, wildcard searches and the file-load echo. Without a
// resource manager they answer as for an unknown file.
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <string>
#include <strings.h>

namespace
{
// The last match of findFirstFile / findNextFile (and of the multi-pattern
// pair). The walk goes on from the entry after it; should the manager have
// freed entries since (a rescan), the entry is found again by its full path.
struct FileSearch
{
   std::string pattern;
   ResourceObject* last = nullptr;
   StringTableEntry lastPath = nullptr;
   U32 freedEntries = 0;
};
FileSearch gSearch;
FileSearch gMultiSearch;

typedef ResourceObject* (ResManager::*MatchFn)(const char*, StringTableEntry*, ResourceObject*);

std::string expandedName(const char* name)
{
   char buffer[1024];
   return Con::expandScriptFilename(buffer, sizeof(buffer), name) ? buffer : "";
}

// The entry to continue after: null to start, false when it is gone.
bool resumeEntry(const FileSearch& search, ResourceObject*& after)
{
   after = nullptr;
   if (!search.last) return true;
   if (search.freedEntries == ResManager::getFreedEntryCount())
      after = search.last;
   else
      after = ResourceManager->lookup(search.lastPath);
   return after != nullptr;
}

// The next match after the search's last one; "" at the end, or when the
// last match is no longer known.
const char* nextMatch(FileSearch& search, MatchFn match)
{
   ResourceObject* after = nullptr;
   if (!ResourceManager || search.pattern.empty() || !resumeEntry(search, after)) return "";
   StringTableEntry found = nullptr;
   search.last = (ResourceManager->*match)(search.pattern.c_str(), &found, after);
   search.lastPath = search.last ? found : nullptr;
   search.freedEntries = ResManager::getFreedEntryCount();
   if (!search.last) search.pattern.clear();
   return search.last ? found : "";
}

const char* firstMatch(FileSearch& search, const char* pattern, MatchFn match)
{
   search.pattern = expandedName(pattern);
   search.last = nullptr;
   return nextMatch(search, match);
}

S32 countMatches(FileSearch& search, const char* pattern, MatchFn match)
{
   S32 count = 0;
   search.pattern = pattern;
   search.last = nullptr;
   while (*nextMatch(search, match))
      count++;
   return count;
}
} // namespace

namespace Con
{
// Any file the resource manager knows under that directory path.
bool isResourceDirectory(const char* path)
{
   if (!ResourceManager) return false;
   ResourceManager->beginTraversal();
   while (ResourceObject* entry = ResourceManager->nextResource())
      if (entry->mPath && strcasecmp(entry->mPath, path) == 0) return true;
   return false;
}
} // namespace Con

ConsoleFunction(isFile, bool, 2, 2, "(string fileName)")
{
   std::string name = expandedName(argv[1]);
   return ResourceManager && !name.empty() && ResourceManager->lookup(name.c_str());
}

ConsoleFunction(getFileCRC, S32, 2, 2, "(string fileName)")
{
   U32 crc = 0;
   std::string name = expandedName(argv[1]);
   if (!ResourceManager || name.empty() || !ResourceManager->getCrc(name.c_str(), crc)) return -1;
   return S32(crc);
}

ConsoleFunction(setEchoFileLoads, void, 2, 2, "(bool echo)")
{
   if (ResourceManager) ResourceManager->setFileAccessEcho(strToBool(argv[1]));
}

ConsoleFunction(findFirstFile, const char*, 2, 2, "(string pattern)")
{
   return firstMatch(gSearch, argv[1], &ResManager::findMatch);
}

ConsoleFunction(findNextFile, const char*, 2, 2, "(string pattern)")
{
   return nextMatch(gSearch, &ResManager::findMatch);
}

ConsoleFunction(getFileCount, S32, 2, 2, "(string pattern)")
{
   return countMatches(gSearch, argv[1], &ResManager::findMatch);
}

ConsoleFunction(findFirstFileMultiExpr, const char*, 2, 2, "(string patterns)")
{
   return firstMatch(gMultiSearch, argv[1], &ResManager::findMatchAny);
}

ConsoleFunction(findNextFileMultiExpr, const char*, 2, 2, "(string patterns)")
{
   return nextMatch(gMultiSearch, &ResManager::findMatchAny);
}

ConsoleFunction(getFileCountMultiExpr, S32, 2, 2, "(string patterns)")
{
   return countMatches(gMultiSearch, argv[1], &ResManager::findMatchAny);
}
