/*
 * Indexes the files found on disk and inside zip archives, opens streams on them and keeps the
 * instances built from them. Scans of the mod paths create entries, which the dictionary finds by
 * interned path and name and the resource list holds for walks and matching. A load goes from
 * look-up through lock and openStream to an optional CRC and then the prepared-instance hook or
 * the create function registered for the extension. The last unlock puts an entry on the purge
 * list, and purge destroys the instances waiting there. Several entries may share a path and name,
 * and the first in its bucket chain answers a look-up, so chain order matters throughout.
 */
#include "core/resManager.h"

#include "console/console.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "core/filterStream.h"
#include "core/frameTemp.h"
#include "core/patterns.h"
#include "core/stringTable.h"
#include "core/zip/zipArchive.h"
#include "core/zip/zipSubStream.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// Set by create and null again after destroy, so the static and script entry points below test it
// before use.
ResManager* ResourceManager = nullptr;

namespace
{
// A plain file that will not open is tried this often, this far apart: on the
// system the data root comes from, another program may hold it briefly.
constexpr U32 OpenAttempts = 20;
// The pause comes before each try but the first, so a file that never opens holds the caller for
// 19 x 70 = 1330 ms before openPlainFile gives up.
constexpr U32 OpenRetryMs = 70;

// Longest text the script function "setModPaths" takes.
constexpr U32 MaxModPathText = 511;

const char* ExcludedDirectoriesVar = "$Pref::ResourceManager::excludedDirectories";

// The text from the last '.' of a name, or null without one.
const char* extensionOf(const char* name)
{
   // The result points into name and keeps its dot: "a.old.ter" gives ".ter".
   return name ? std::strrchr(name, '.') : nullptr;
}

// Calls visit with each piece of the ';'-separated mod-path text (empty
// pieces included), until visit answers true; true when one did.
template <class Visit> bool anyModPath(const std::string& paths, Visit visit)
{
   // "a;;b" is visited as "a", "" and "b". A ';' at the very end yields no further piece, because
   // start then equals the size.
   for (size_t start = 0; start < paths.size();)
   {
      // find answers npos after the last ';'; min turns that into the text's size, so the last
      // piece ends there.
      const size_t end = std::min(paths.find(';', start), paths.size());
      // The piece is a view into paths without a terminator, so a visitor must go by its length.
      if (visit(std::string_view(paths).substr(start, end - start)))
         return true;
      start = end + 1;
   }
   return false;
}

// "path/file", or the file alone without a path.
std::string joinPath(StringTableEntry path, StringTableEntry file)
{
   // Only a null path drops the slash; an empty path that is not null gives "/file".
   return path ? std::string(path) + '/' + file : std::string(file);
}
} // namespace

// --- ResourceObject ------------------------------------------------------------------

StringTableEntry ResourceObject::getFullPath() const
{
   // The joined text dies with this statement, so the caller gets the string table's pointer
   // instead.
   return StringTable::insert(joinPath(mPath, mName).c_str(), false);
}

bool ResourceObject::getFileTimes(Platform::FileTime* creationTime,
                                  Platform::FileTime* modificationTime) const
{
   // Relative to the working directory, where every path of the manager starts.
   return Platform::getFileTimes(joinPath(mPath, mName).c_str(), creationTime, modificationTime);
}

// --- ResourceDictionary ----------------------------------------------------------------

ResourceDictionary::ResourceDictionary() : mBuckets(new ResourceObject*[InitialBuckets]())
{
   // The count rises when a dictionary is made or destroyed and when an entry is linked, moved or
   // unlinked, so an unchanged count means that no remembered look-up has gone stale.
   ++smChangeCount;
}

ResourceDictionary::~ResourceDictionary()
{
   // Only the table goes here; the manager allocates the entries and frees them through freeEntry.
   delete[] mBuckets;
   ++smChangeCount;
}

// Hashes the addresses, not the characters, so path and name must be interned pointers: equal text
// at another address would usually land in another bucket. The result also depends on
// mBucketCount, so a new count means relinking every entry.
U32 ResourceDictionary::bucketOf(StringTableEntry path, StringTableEntry name) const
{
   // With path at 0x1000 and name at 0x2004 the key is 0x400 + 0x801 = 3073, which is bucket 3 in
   // a table of 10. A null path adds 0.
   uintptr_t key = reinterpret_cast<uintptr_t>(path) / 4 + reinterpret_cast<uintptr_t>(name) / 4;
   return U32(key % mBucketCount);
}

void ResourceDictionary::insert(ResourceObject* entry, StringTableEntry path, StringTableEntry name)
{
   // The names are kept in the entry because grow, remove and pushBehind work out its bucket from
   // them again. Changing them while the entry is linked would make it impossible to find or
   // remove.
   entry->mPath = path;
   entry->mName = name;
   ResourceObject*& head = mBuckets[bucketOf(path, name)];
   // At the head of the chain a new entry hides older ones of the same path and name, until
   // pushBehind moves it.
   entry->mNextEntry = head;
   head = entry;
   ++smChangeCount;
   // Growing as soon as entries outnumber buckets keeps the average chain at one entry or less:
   // the 6th entry in 5 buckets leads to 9 buckets.
   if (++mEntryCount > mBucketCount)
      grow();
}

// Unlinks every entry into one list and pushes each onto the head of its
// bucket in a table of 2 * count - 1 buckets.
void ResourceDictionary::grow()
{
   // The entries' own links carry the list, so no extra memory is needed. The order is reversed
   // twice: a bucket A, B, C becomes C, B, A here and A, B, C again below, so entries of the same
   // path and name keep their order and find its answer.
   ResourceObject* all = nullptr;
   for (U32 i = 0; i < mBucketCount; ++i)
      while (ResourceObject* entry = mBuckets[i])
      {
         mBuckets[i] = entry->mNextEntry;
         entry->mNextEntry = all;
         all = entry;
      }
   delete[] mBuckets;
   // Must be set before the bucketOf calls below, which divide by it.
   mBucketCount = mBucketCount * 2 - 1;
   mBuckets = new ResourceObject*[mBucketCount]();
   while (ResourceObject* entry = all)
   {
      // Read before the push below overwrites mNextEntry.
      all = entry->mNextEntry;
      ResourceObject*& head = mBuckets[bucketOf(entry->mPath, entry->mName)];
      entry->mNextEntry = head;
      head = entry;
   }
}

// Compares addresses, as bucketOf does, and answers the first hit. When a plain file and archive
// members share a path and name, their order in the chain decides which one is opened.
ResourceObject* ResourceDictionary::find(StringTableEntry path, StringTableEntry name) const
{
   for (ResourceObject* e = mBuckets[bucketOf(path, name)]; e; e = e->mNextEntry)
      if (e->mPath == path && e->mName == name)
         return e;
   return nullptr;
}

// Also asks for the archive, so that members of the same path and name from two archives keep an
// entry each.
ResourceObject* ResourceDictionary::findInZip(StringTableEntry path, StringTableEntry name,
                                              StringTableEntry zipPath,
                                              StringTableEntry zipName) const
{
   for (ResourceObject* e = mBuckets[bucketOf(path, name)]; e; e = e->mNextEntry)
      if (e->mPath == path && e->mName == name && e->mZipPath == zipPath &&
          e->mZipName == zipName)
         return e;
   return nullptr;
}

// Walks the links rather than the entries, so the head and a later entry are unlinked by the same
// write. An entry that is not in its bucket changes nothing, the count included.
void ResourceDictionary::remove(ResourceObject* entry)
{
   for (ResourceObject** link = &mBuckets[bucketOf(entry->mPath, entry->mName)]; *link;
        link = &(*link)->mNextEntry)
      if (*link == entry)
      {
         *link = entry->mNextEntry;
         entry->mNextEntry = nullptr;
         --mEntryCount;
         ++smChangeCount;
         return;
      }
}

// Moves the entry behind the unbroken run of entries at the chain's start that carry a flag of
// mask. With the mask OnDisk and a chain of OnDisk, OnDisk, ZipMember it lands third, ahead of the
// zip member. The entry's own flags play no part.
void ResourceDictionary::pushBehind(ResourceObject* entry, U32 mask)
{
   // Taken out first so that the walk cannot meet the entry itself and it is not linked twice; the
   // count lowered here is raised again below.
   remove(entry);
   ResourceObject** link = &mBuckets[bucketOf(entry->mPath, entry->mName)];
   while (*link && ((*link)->mFlags & mask))
      link = &(*link)->mNextEntry;
   entry->mNextEntry = *link;
   *link = entry;
   ++mEntryCount;
   ++smChangeCount;
}

// --- creation and configuration ------------------------------------------------------

void ResManager::create()
{
   if (ResourceManager)
      return;
   ResourceManager = new ResManager;
   // A value that is already set is kept; only a missing or empty one gets the default.
   const char* excluded = Con::getVariable(ExcludedDirectoriesVar);
   if (!excluded || !*excluded)
      Con::setVariable(ExcludedDirectoriesVar, ".svn;CVS");
}

void ResManager::destroy()
{
   // The pointer is cleared only after the delete, so instances can still reach the manager from
   // their destructors.
   delete ResourceManager;
   ResourceManager = nullptr;
}

ResManager* ResManager::get()
{
   return ResourceManager;
}

// Instances go before entries: destroying one may unlock entries it holds,
// which must still exist then.
ResManager::~ResManager()
{
   // purge takes the instances of entries whose locks are all gone; the loop after it drops the
   // rest, locked or not.
   purge();
   for (ResourceObject* entry = mResourceHead; entry; entry = entry->mNextResource)
      dropInstance(entry);
   // Each freeEntry moves mResourceHead on, which is what ends this loop.
   while (mResourceHead)
      freeEntry(mResourceHead);
}

void ResManager::registerExtension(const char* extension, RESOURCE_CREATE_FN createFn)
{
   // Takes the text from its last dot, so ".ter" and "x.ter" register the same extension. Text
   // without a dot is stored as it is, but getCreateFunction compares from the dot on and will not
   // match it.
   const char* ext = extensionOf(extension);
   mRegistrations.push_back({StringTable::insert(ext ? ext : extension, false), createFn});
}

RESOURCE_CREATE_FN ResManager::getCreateFunction(const char* fileName) const
{
   const char* ext = extensionOf(fileName);
   // Runs from the newest registration to the oldest, so a later one for the same extension
   // overrides an earlier one. The test comes before the decrement, which lets the unsigned index
   // pass through 2, 1, 0 and stop. Without an extension the loop does not run.
   for (U32 i = mRegistrations.size(); ext && i-- > 0;)
      if (strCompareNoCase(mRegistrations[i].extension, ext) == 0)
         return mRegistrations[i].createFn;
   return nullptr;
}

// --- entries ----------------------------------------------------------------------------

// The purge list and the resource list are both doubly linked through a pair
// of the entry's fields, with null ends.
void ResManager::linkFront(ResourceObject*& head, ResourceObject* entry, Link prev, Link next)
{
   // The entry must not be in this list yet, as its links are overwritten without being undone.
   // The head changes last because the old one is still needed for its back link.
   entry->*prev = nullptr;
   entry->*next = head;
   if (head)
      head->*prev = entry;
   head = entry;
}

void ResManager::unlink(ResourceObject*& head, ResourceObject* entry, Link prev, Link next)
{
   // No previous entry is taken to mean the head. An entry outside the list has null links too and
   // would empty the whole list here, which is why removeFromPurgeList asks first.
   if (entry->*prev)
      (entry->*prev)->*next = entry->*next;
   else
      head = entry->*next;
   if (entry->*next)
      (entry->*next)->*prev = entry->*prev;
   // isInPurgeList relies on these links being null once an entry has left the list.
   entry->*prev = entry->*next = nullptr;
}

ResourceObject* ResManager::addEntry(StringTableEntry path, StringTableEntry name)
{
   ResourceObject* entry = new ResourceObject;
   // New entries go to the front, so walks over the resource list meet the newest first, and a
   // walk already under way does not meet them.
   linkFront(mResourceHead, entry, &ResourceObject::mPrevResource, &ResourceObject::mNextResource);
   mDictionary.insert(entry, path, name);
   return entry;
}

ResourceObject* ResManager::createEntry(StringTableEntry path, StringTableEntry name)
{
   // An existing entry is reused, so its instance, its locks and the pointers others hold to it
   // survive a new scan.
   ResourceObject* entry = mDictionary.find(path, name);
   return entry ? entry : addEntry(path, name);
}

ResourceObject* ResManager::createZipEntry(StringTableEntry path, StringTableEntry name,
                                           StringTableEntry zipPath, StringTableEntry zipName)
{
   if (ResourceObject* entry = mDictionary.findInZip(path, name, zipPath, zipName))
      return entry;
   ResourceObject* entry = addEntry(path, name);
   // May be set after the entry is in the dictionary, because the hash covers only path and name.
   entry->mZipPath = zipPath;
   entry->mZipName = zipName;
   return entry;
}

// Takes the entry out of every list that points to it before deleting it. The lock count is not
// looked at here, so callers must know that nobody still uses the entry.
void ResManager::freeEntry(ResourceObject* entry)
{
   removeFromPurgeList(entry);
   // Keeps a running traversal off the freed entry. This must come before the dictionary's remove,
   // which clears mNextEntry.
   if (mTraverseEntry == entry)
      mTraverseEntry = entry->mNextEntry;
   mDictionary.remove(entry);
   unlink(mResourceHead, entry, &ResourceObject::mPrevResource, &ResourceObject::mNextResource);
   // Destroyed after the entry has left the dictionary, so a look-up made by the instance's
   // destructor no longer finds it.
   destroyInstance(entry);
   delete entry;
   ++smFreedEntries;
}

void ResManager::destroyInstance(ResourceObject* entry)
{
   ResourceInstance* instance = entry->mInstance;
   // Cleared before the delete, so code run by the destructor sees no instance rather than one
   // half destroyed. Deleting null does nothing, so entries without an instance may come here too.
   entry->mInstance = nullptr;
   delete instance;
}

bool ResManager::isInPurgeList(const ResourceObject* entry) const
{
   // A listed entry either has a previous one or is the head. This holds only because linkFront
   // and unlink keep the links of the head and of unlisted entries null.
   return entry->mPrevPurge || mPurgeHead == entry;
}

void ResManager::removeFromPurgeList(ResourceObject* entry)
{
   if (isInPurgeList(entry))
      unlink(mPurgeHead, entry, &ResourceObject::mPrevPurge, &ResourceObject::mNextPurge);
}

// --- mod paths and scans -------------------------------------------------------------------

void ResManager::setModPaths(U32 count, const char** paths)
{
   // Each entry's state, restored when no path is accepted.
   Vector<std::pair<ResourceObject*, U32>> previous;
   // Every entry is marked, the scans give new flags to those they find, and freeUnconfirmed
   // sweeps up what is still marked.
   for (ResourceObject* entry = mResourceHead; entry; entry = entry->mNextResource)
   {
      previous.push_back({entry, entry->mFlags});
      // Assigned, not or-ed: OnDisk and ZipMember go too, so openStream answers null for the entry
      // until a scan finds it again.
      entry->mFlags = ResourceObject::Unconfirmed;
   }
   // The exclusions apply to this scan alone and are cleared right after it, whether or not a path
   // was accepted.
   Platform::addPreferenceExcludedDirectories();
   std::string accepted = scanModPaths(count, paths);
   Platform::clearExcludedDirectories();
   if (accepted.empty())
   {
      // The saved pointers are still valid, since a scan adds entries but frees none.
      for (const auto& [entry, flags] : previous)
         entry->mFlags = flags;
      return;
   }
   mModPaths = accepted;
   // Runs only once a path has been accepted, so a call with nothing but bad paths costs no
   // entries.
   freeUnconfirmed();
}

void ResManager::addModPaths(U32 count, const char** paths)
{
   // Starts with the paths in force and grows with each new one, so repeats within one call are
   // dropped too: with "base" set, a call for "base", "rpg", "rpg" scans only "rpg". The
   // comparison minds case.
   std::vector<std::string> known;
   anyModPath(mModPaths, [&](std::string_view piece)
              {
                 known.emplace_back(piece);
                 return false;
              });
   Vector<const char*> added;
   for (U32 i = 0; i < count; ++i)
   {
      // A null path is treated as an empty one, which acceptModPath refuses and scanModPaths
      // reports.
      const char* path = paths[i] ? paths[i] : "";
      auto same = [path](const std::string& other) { return other == path; };
      if (std::find_if(known.begin(), known.end(), same) != known.end())
         continue;
      known.push_back(path);
      added.push_back(path);
   }
   if (added.empty())
      return;
   // Unlike setModPaths, nothing is marked or freed: entries from the earlier paths stay as they
   // are.
   Platform::addPreferenceExcludedDirectories();
   std::string accepted = scanModPaths(added.size(), added.address());
   Platform::clearExcludedDirectories();
   if (accepted.empty())
      return;
   // "base" with "rpg;hud" accepted becomes "base;rpg;hud"; the separator is left out when there
   // was no path before.
   mModPaths += mModPaths.empty() ? accepted : ";" + accepted;
}

// Scans every acceptable path in order; the accepted ones joined with ';'.
std::string ResManager::scanModPaths(U32 count, const char** paths)
{
   std::string accepted;
   for (U32 i = 0; i < count; ++i)
   {
      if (!acceptModPath(paths[i]))
      {
         Con::errorf("setModPaths: invalid mod path directory name: '%s'",
                     paths[i] ? paths[i] : "");
         continue;
      }
      // The archive "<path>.zip" has already been scanned inside acceptModPath. A loose file found
      // now takes the first entry of its path and name, which may be a member's; markOnDisk then
      // turns that into a plain file's entry.
      scanDirectory(paths[i]);
      if (!accepted.empty())
         accepted += ';';
      accepted += paths[i];
   }
   return accepted;
}

// A path is a mod path when it names a subdirectory of the working directory
// that is not excluded, or when its archive "<path>.zip" can be read; the
// archive is scanned either way.
bool ResManager::acceptModPath(const char* path)
{
   if (!path || !*path)
      return false;
   bool directory = Platform::isSubDirectory(".", path) && !Platform::isExcludedDirectory(path);
   // scanModZip has to be the left operand: with directory first, the || would skip the archive of
   // every path that is also a directory.
   return scanModZip(path) || directory;
}

void ResManager::markOnDisk(ResourceObject* entry, U32 fileSize)
{
   // Replaces all flags, which also confirms an entry that setModPaths had marked.
   entry->mFlags = ResourceObject::OnDisk;
   entry->mFileOffset = 0;
   entry->mFileSize = fileSize;
   entry->mCompressedSize = fileSize;
   // Puts the entry at the end of the plain files that lead the chain, ahead of the first entry
   // there that is not one.
   mDictionary.pushBehind(entry, ResourceObject::OnDisk);
}

// The archive "<path>.zip" is looked for among the files of the working
// directory itself (ignoring case), as it is opened by its bare name there.
bool ResManager::scanModZip(const char* path)
{
   std::string zipName = std::string(path) + ".zip";
   Vector<Platform::FileInfo> files;
   Platform::listFiles(".", files, 0);
   const Platform::FileInfo* found = nullptr;
   for (const Platform::FileInfo& file : files)
      if (!found && strCompareNoCase(file.pFileName, zipName.c_str()) == 0)
         found = &file;
   if (!found)
      return false;
   // The path is null because the archive lies in the working directory itself, so joinPath gives
   // its bare name.
   ResourceObject* archive = createEntry(nullptr, found->pFileName);
   markOnDisk(archive, found->fileSize);
   // The archive's entry names itself as its archive; scanZip copies these two fields into each
   // member's entry, where openZipMember reads them to find the file.
   archive->mZipPath = nullptr;
   archive->mZipName = found->pFileName;
   return scanZip(archive);
}

void ResManager::scanDirectory(const char* path)
{
   Vector<Platform::FileInfo> files;
   Platform::listFiles(path, files, -1);
   for (const Platform::FileInfo& file : files)
   {
      ResourceObject* entry = createEntry(file.pFullPath, file.pFileName);
      markOnDisk(entry, file.fileSize);
      // An archive among the files is a plain file first and is then scanned for members as well.
      // If that fails, its plain entry stays and the scan goes on.
      if (!hasExtension(file.pFileName, ".zip"))
         continue;
      entry->mZipPath = file.pFullPath;
      entry->mZipName = file.pFileName;
      if (!scanZip(entry))
         Con::errorf("Error opening zip (%s/%s), need to handle this better...", file.pFullPath,
                     file.pFileName);
   }
}

// Every member of the archive entry's file becomes a zip-member entry, placed
// behind the loose files of the same name.
bool ResManager::scanZip(ResourceObject* archive)
{
   ZipArchiveDirectory directory;
   // The directory is opened before any entry is made, so an archive that cannot be opened adds no
   // members.
   if (!directory.open(joinPath(archive->mPath, archive->mName).c_str()))
      return false;
   for (const ZipArchiveDirectory::Entry& member : directory.getEntries())
   {
      // Path and name are taken from the archive's directory with nothing added for where the
      // archive lies: a member "base/a.txt" is looked up as that, whichever folder holds the
      // archive.
      ResourceObject* entry =
         createZipEntry(member.path, member.name, archive->mZipPath, archive->mZipName);
      entry->mFlags = ResourceObject::ZipMember;
      // This is where the local header starts, not the data; openZipMember reads the header there
      // to reach the data.
      entry->mFileOffset = member.localHeaderOffset;
      entry->mFileSize = member.uncompressedSize;
      entry->mCompressedSize = member.compressedSize;
      mDictionary.pushBehind(entry, ResourceObject::OnDisk);
   }
   return true;
}

// Entries no scan confirmed go, unless they hold an instance or a lock.
void ResManager::freeUnconfirmed()
{
   for (ResourceObject* entry = mResourceHead; entry;)
   {
      // Fetched first because freeEntry deletes the entry.
      ResourceObject* next = entry->mNextResource;
      // Entries kept here stay marked, and purge frees them once their last lock is gone.
      if ((entry->mFlags & ResourceObject::Unconfirmed) && !entry->mInstance &&
          entry->mLockCount == 0)
         freeEntry(entry);
      entry = next;
   }
}

// --- look-up ---------------------------------------------------------------------------------

namespace
{
// Splits a full path at its last separator ('\\' counts as '/'). With intern
// the parts are added to the string table; without, a part it lacks makes
// the answer false (no entry can carry it). Paths without a backslash (all
// the engine makes) are split in place; look-ups of files that do not exist
// are frequent (every picture name is tried with each extension).
bool splitText(const char* fullPath, bool intern, StringTableEntry& path, StringTableEntry& file)
{
   if (fullPath && std::strchr(fullPath, '\\'))
   {
      // The copy has no backslash left, so this recurses only once. The answers point into the
      // string table, not into the copy.
      std::string text(fullPath);
      std::replace(text.begin(), text.end(), '\\', '/');
      return splitText(text.c_str(), intern, path, file);
   }
   const char* text = fullPath ? fullPath : "";
   auto get = [intern](const char* part) {
      return intern ? StringTable::insert(part, false) : StringTable::lookup(part, false);
   };
   // "a/b/c.txt" gives the path "a/b" and the file "c.txt"; "c.txt" alone gives a null path, as
   // archives in the working directory have.
   const char* slash = std::strrchr(text, '/');
   file = get(slash ? slash + 1 : text);
   path = nullptr;
   // For a look-up, an unknown file name settles the matter before the directory part is copied.
   if (!file && !intern)
      return false;
   if (slash)
   {
      // The directory part is copied to a terminated buffer (on the stack
      // for all but the longest paths).
      const size_t length = size_t(slash - text);
      char shortCopy[256];
      std::string longCopy;
      const char* directory = shortCopy;
      // Up to 255 characters fit, which leaves one byte for the terminator.
      if (length < sizeof(shortCopy))
      {
         std::memcpy(shortCopy, text, length);
         shortCopy[length] = '\0';
      }
      else
         directory = (longCopy.assign(text, length)).c_str();
      path = get(directory);
      return file && path;
   }
   return file != nullptr;
}
} // namespace

void ResManager::splitPath(const char* fullPath, StringTableEntry& path, StringTableEntry& file)
{
   // Interns both parts, since the callers go on to make an entry from them.
   splitText(fullPath, true, path, file);
}

// Does not add to the string table, so look-ups that fail leave nothing behind there. Each failure
// passes through here, which is how the missing-file log learns of it.
ResourceObject* ResManager::lookup(const char* fullPath)
{
   StringTableEntry path, file;
   ResourceObject* entry =
      splitText(fullPath, false, path, file) ? mDictionary.find(path, file) : nullptr;
   if (!entry)
      logMissingFile(fullPath);
   return entry;
}

U32 ResManager::getSize(const char* fullPath)
{
   ResourceObject* entry = lookup(fullPath);
   // 0 stands for a missing file as well as an empty one. For a plain file this is the size at the
   // last scan or opening.
   return entry ? entry->mFileSize : 0;
}

StringTableEntry ResManager::getPath(const char* fullPath)
{
   ResourceObject* entry = lookup(fullPath);
   // Null means either that there is no such file or that it has no directory part.
   return entry ? entry->mPath : nullptr;
}

namespace
{
typedef bool (*MatchFn)(const char* pattern, const char* text, bool caseSensitive);

// Joins and tests the full path of each entry from the given one on, so the cost grows with the
// number of entries. fullPathOut is written only on a match.
ResourceObject* findFirst(MatchFn match, const char* pattern, StringTableEntry* fullPathOut,
                          ResourceObject* from)
{
   for (ResourceObject* entry = from; entry; entry = entry->getNextResource())
   {
      std::string full = joinPath(entry->mPath, entry->mName);
      if (match(pattern, full.c_str(), false))
      {
         if (fullPathOut)
            *fullPathOut = StringTable::insert(full.c_str(), false);
         return entry;
      }
   }
   return nullptr;
}
} // namespace

// Passing the last answer as after continues the search behind it, and null starts from the front.
// That entry must still exist, since its link is read.
ResourceObject* ResManager::findMatch(const char* pattern, StringTableEntry* fullPathOut,
                                      ResourceObject* after)
{
   return findFirst(matchesPattern, pattern, fullPathOut,
                    after ? after->mNextResource : mResourceHead);
}

ResourceObject* ResManager::findMatchAny(const char* patterns, StringTableEntry* fullPathOut,
                                         ResourceObject* after)
{
   return findFirst(matchesAnyPattern, patterns, fullPathOut,
                    after ? after->mNextResource : mResourceHead);
}

// Full paths are copied one behind the other into the match buffer; a name
// the list refuses is overwritten by the next one.
U32 ResManager::findMatches(PatternMatchList& list)
{
   // Every call fills the buffer from its start again, so names collected by an earlier call are
   // overwritten even though its list still points to them.
   U32 offset = 0;
   U32 matches = 0;
   for (ResourceObject* entry = mResourceHead;
        entry && list.size() < list.getMaximumMatches(); entry = entry->mNextResource)
   {
      std::string full = joinPath(entry->mPath, entry->mName);
      // The terminator needs a byte too, hence >=. The first name that does not fit ends the
      // search, even if shorter ones would follow.
      if (offset + full.size() >= MatchBufferSize)
         break;
      // Copied before it is offered, because the list keeps the pointer it is given and full is
      // gone after this round.
      std::memcpy(mMatchBuffer + offset, full.c_str(), full.size() + 1);
      if (list.offer(mMatchBuffer + offset, false))
      {
         offset += U32(full.size()) + 1;
         ++matches;
      }
   }
   return matches;
}

void ResManager::beginTraversal()
{
   mTraverseBucket = 0;
   mTraverseEntry = mDictionary.getBucket(0);
}

// Walks the buckets rather than the resource list. Adding entries during a walk may rebuild the
// table, and the walk may then skip or repeat some.
ResourceObject* ResManager::nextResource()
{
   while (!mTraverseEntry && mTraverseBucket + 1 < mDictionary.getBucketCount())
      mTraverseEntry = mDictionary.getBucket(++mTraverseBucket);
   ResourceObject* entry = mTraverseEntry;
   // The cursor moves on before the entry is handed out, so the caller may free that entry.
   if (entry)
      mTraverseEntry = entry->mNextEntry;
   return entry;
}

// --- streams -------------------------------------------------------------------------------

Stream* ResManager::openStream(ResourceObject* entry)
{
   if (!entry)
      return nullptr;
   if (mEcho)
      Con::printf("FILE ACCESS: %s", joinPath(entry->mPath, entry->mName).c_str());
   // An entry with neither flag, such as one made by add for an instance without a file, has
   // nothing to open and gives null.
   if (entry->mFlags & ResourceObject::ZipMember)
      return openZipMember(entry);
   if (entry->mFlags & ResourceObject::OnDisk)
      return openPlainFile(entry);
   return nullptr;
}

Stream* ResManager::openStreamByPath(const char* fullPath)
{
   // A failed look-up passes null on, which openStream answers with null.
   return openStream(lookup(fullPath));
}

// The member's data follows its local header: a window of the archive for a
// stored member, an inflating stream for a deflated one. Both must lie within
// the archive.
Stream* ResManager::openZipMember(ResourceObject* entry)
{
   std::string archive = joinPath(entry->mZipPath, entry->mZipName);
   auto file = std::make_unique<FileStream>();
   ZipLocalHeader header;
   // The order counts: the file is opened, moved to the local header and read past it, which
   // leaves the position where attachMemberFilter expects the data.
   if (!file->open(archive.c_str(), Stream::Read) || !file->setPosition(entry->mFileOffset) ||
       !readZipLocalHeader(header, *file))
   {
      Con::errorf("ResourceManager::loadStream: '%s' Not in the zip! (%s/%s)", entry->mName,
                  entry->mZipPath ? entry->mZipPath : "", entry->mZipName);
      return nullptr;
   }
   FilterStream* filter = attachMemberFilter(entry, header.method, *file);
   if (!filter)
   {
      Con::errorf("ResManager::openStream - cannot read '%s' from '%s' (method %u)",
                  joinPath(entry->mPath, entry->mName).c_str(), archive.c_str(), header.method);
      return nullptr;
   }
   file.release(); // now owned through the filter; closeStream deletes both
   return filter;
}

// The filter over the member's data, which starts at the file's position;
// null for another method or data that would run past the archive's end.
FilterStream* ResManager::attachMemberFilter(ResourceObject* entry, U16 method, FileStream& file)
{
   U32 dataStart = file.getPosition();
   // An empty member needs no inflating, so it gets an empty window whatever its method.
   if (method == ZipStored || entry->mFileSize == 0)
   {
      auto window = std::make_unique<ResizeFilterStream>();
      // The stream is attached first because the offset refers to it. On failure only the window
      // is destroyed; the file stays with openZipMember.
      bool fits =
         window->attachStream(&file) && window->setStreamOffset(dataStart, entry->mFileSize);
      return fits ? window.release() : nullptr;
   }
   // Added in 64 bits so that the sum cannot wrap: 0xFFFFFFF0 + 0x20 is 0x100000010 here, but
   // would be 0x10 in 32 bits and pass the test.
   if (method != ZipDeflated || U64(dataStart) + entry->mCompressedSize > file.getStreamSize())
      return nullptr;
   auto inflater = std::make_unique<ZipSubRStream>();
   if (!inflater->attachStream(&file))
      return nullptr;
   inflater->setUncompressedSize(entry->mFileSize);
   return inflater.release();
}

Stream* ResManager::openPlainFile(ResourceObject* entry)
{
   std::string path = joinPath(entry->mPath, entry->mName);
   auto file = std::make_unique<FileStream>();
   for (U32 attempt = 0; attempt < OpenAttempts; ++attempt)
   {
      if (attempt > 0)
         Platform::sleep(OpenRetryMs);
      if (file->open(path.c_str(), Stream::Read))
      {
         // The file may have changed since the scan, and addWrittenFile records 0, so the size is
         // taken afresh at each opening.
         entry->mFileSize = file->getStreamSize();
         return file.release();
      }
   }
   Con::errorf("ResManager::openStream - failed to open stream for resource '%s'!", path.c_str());
   return nullptr;
}

void ResManager::closeStream(Stream* stream)
{
   // Peels the filters from the outside in, fetching the inner stream before its filter goes. A
   // plain file skips the loop, and null passes through without effect.
   while (FilterStream* filter = dynamic_cast<FilterStream*>(stream))
   {
      stream = filter->getStream();
      filter->detachStream();
      delete filter;
   }
   delete stream;
}

bool ResManager::hasExtension(const char* name, const char* extension)
{
   const char* ext = extensionOf(name);
   // The extension is given with its dot; case does not matter, so "a.TER" has ".ter".
   return ext && strCompareNoCase(ext, extension) == 0;
}

bool ResManager::isBelowModPath(const char* path) const
{
   if (!path)
      return false;
   return anyModPath(mModPaths, [path](std::string_view piece)
                     {
                        const size_t length = piece.size();
                        // For the piece "base", "base/a.cs" passes, "basement/a.cs" fails at the
                        // slash and "base/" at the last test. An empty piece is ruled out first,
                        // as it would equal the start of any path. Only after the comparison is
                        // path known to reach as far as path[length].
                        return length > 0 && strCompareNoCaseN(path, piece.data(), length) == 0 &&
                               path[length] == '/' && path[length + 1];
                     });
}

bool ResManager::isDataFileAllowed(const char* path, bool server) const
{
   // With server set, any writable path will do; otherwise it must also lie below a mod path.
   return isWritablePath(path) && (server || isBelowModPath(path));
}

bool ResManager::isWritablePath(const char* path)
{
   // A leading '/' or a ':' anywhere marks a path that is not relative. Backslashes are refused
   // rather than converted, so the loop below has only '/' to split at.
   if (!path || !*path || path[0] == '/' || std::strchr(path, ':') || std::strchr(path, '\\'))
      return false;
   for (const char* part = path;;)
   {
      const char* end = std::strchr(part, '/');
      size_t length = end ? size_t(end - part) : std::strlen(part);
      // Comparing just length characters with ".." catches both "." and "..", while a name such as
      // "..a" has length 3 and passes. "base/../x" is refused at its second part.
      if ((length == 1 || length == 2) && std::strncmp(part, "..", length) == 0)
         return false;
      if (!end)
         return true;
      part = end + 1;
   }
}

bool ResManager::openForWrite(FileStream& stream, const char* fullPath,
                              Stream::AccessMode accessMode)
{
   // A slash is required as well, so "a.txt" directly in the working directory is refused.
   // isWritablePath comes first and stops a null before strchr sees it.
   if (!isWritablePath(fullPath) || !std::strchr(fullPath, '/'))
   {
      Con::errorf("ResManager::openForWrite - refused to write '%s': only relative paths "
                  "below a directory of the working directory are written",
                  fullPath ? fullPath : "");
      return false;
   }
   // Made before the opening, as the directories of a new file may not exist yet.
   Platform::createPath(fullPath);
   if (!stream.open(fullPath, accessMode))
      return false;
   // Registered only after the file has opened, so a failed attempt leaves no entry behind.
   addWrittenFile(fullPath);
   return true;
}

void ResManager::addWrittenFile(const char* fullPath)
{
   StringTableEntry path, name;
   splitPath(fullPath, path, name);
   ResourceObject* entry = createEntry(path, name);
   entry->mFlags = ResourceObject::OnDisk;
   entry->mFileOffset = 0;
   // The final size is not known while the file is being written; getSize answers 0 until
   // openPlainFile or a scan records the real one.
   entry->mFileSize = 0;
   entry->mCompressedSize = 0;
}

bool ResManager::openFileForWrite(FileStream& stream, const char* fullPath, bool append)
{
   if (!ResourceManager ||
       !ResourceManager->openForWrite(stream, fullPath, append ? Stream::WriteAppend : Stream::Write))
      return false;
   // When appending, a failure to reach the end also answers false, although the stream is open by
   // then.
   return !append || stream.setPosition(stream.getStreamSize());
}

// --- loading and locking ---------------------------------------------------------------------

ResourceObject* ResManager::load(const char* fullPath, bool computeCrc)
{
   ResourceObject* entry = lookup(fullPath);
   if (!entry)
      return nullptr;
   // An unlocked instance is read again so that its CRC gets computed.
   if (entry->mLockCount == 0 && computeCrc && entry->mInstance)
      dropInstance(entry);
   // Taken before the instance is built, so a purge run meanwhile leaves this entry alone. Each
   // successful load, whether or not the instance was there already, owes one unlock.
   lock(entry);
   if (entry->mInstance)
      return entry;
   entry->mInstance = loadInstance(entry, computeCrc);
   if (!entry->mInstance)
   {
      // Counted down by hand, because unlock would put an entry without an instance on the purge
      // list.
      --entry->mLockCount;
      return nullptr;
   }
   return entry;
}

ResourceInstance* ResManager::loadInstance(ResourceObject* entry, bool computeCrc)
{
   Stream* stream = openStream(entry);
   if (!stream)
      return nullptr;
   // Files with these three extensions get their CRC whether or not the caller asks for it.
   bool forced = hasExtension(entry->mName, ".ter") || hasExtension(entry->mName, ".dif") ||
                 hasExtension(entry->mName, ".dts");
   // U32_MAX stays in place when no CRC is computed; it is also the value the computation starts
   // from.
   entry->mCrc = U32_MAX;
   if (computeCrc || forced)
   {
      entry->mCrc = calculateCRCStream(*stream, U32_MAX);
      // The CRC has read the stream, so it goes back to the start for the create function.
      stream->setPosition(0);
   }
   // The hook is asked first; an instance it supplies is used as it is and the create function is
   // not called.
   ResourceInstance* instance = mPrepared ? mPrepared(entry) : nullptr;
   RESOURCE_CREATE_FN createFn = getCreateFunction(entry->mName);
   if (instance)
      instance->mSourceResource = entry;
   else if (!createFn)
      Con::errorf("ResourceObject::construct: NULL resource create function for '%s'.",
                  entry->mName);
   else if ((instance = createFn(*stream)) != nullptr)
      instance->mSourceResource = entry;
   // Closed on success and failure alike, so an instance must not hold on to the stream it was
   // created from.
   closeStream(stream);
   return instance;
}

ResourceInstance* ResManager::loadInstanceByPath(const char* fullPath, bool computeCrc)
{
   ResourceObject* entry = lookup(fullPath);
   // The new instance is neither stored in the entry nor locked, so it is the caller's to delete;
   // the entry's CRC is overwritten all the same.
   return entry ? loadInstance(entry, computeCrc) : nullptr;
}

void ResManager::lock(ResourceObject* entry)
{
   if (!entry)
      return;
   ++entry->mLockCount;
   removeFromPurgeList(entry);
}

void ResManager::unlock(ResourceObject* entry)
{
   if (!entry)
      return;
   AssertFatal(entry->mLockCount > 0, "ResManager::unlock - the entry holds no lock");
   // The second test keeps the count from wrapping below 0 should the assertion not stop the
   // program. Only the step from 1 to 0 links the entry, so it cannot enter the purge list twice.
   if (entry->mLockCount > 0 && --entry->mLockCount == 0)
      linkFront(mPurgeHead, entry, &ResourceObject::mPrevPurge, &ResourceObject::mNextPurge);
}

bool ResManager::add(const char* fullPath, ResourceInstance* instance, bool extraLock)
{
   StringTableEntry path, name;
   splitPath(fullPath, path, name);
   ResourceObject* entry = createEntry(path, name);
   // An instance already in place is not replaced. When this answers false, the new instance
   // remains the caller's.
   if (!instance || entry->mInstance)
      return false;
   mDictionary.pushBehind(entry, ResourceObject::ZipMember | ResourceObject::OnDisk);
   entry->mInstance = instance;
   instance->mSourceResource = entry;
   removeFromPurgeList(entry);
   // unlock takes one of these locks back. Without extraLock the count goes from 1 to 0 and the
   // entry waits on the purge list; with it, one lock remains for the caller to release. The entry
   // left that list just above so that unlock does not link it a second time.
   entry->mLockCount = extraLock ? 2 : 1;
   unlock(entry);
   return true;
}

// Destroying an instance may unlock others; they join the list and go too.
void ResManager::purge()
{
   while (ResourceObject* entry = mPurgeHead)
   {
      // Unlinked before its instance goes, because that destructor may push other entries onto the
      // same list. The head is read anew in each round for the same reason.
      removeFromPurgeList(entry);
      destroyInstance(entry);
      // Such an entry was kept by freeUnconfirmed only for its instance or lock, and now has
      // neither.
      if (entry->mFlags & ResourceObject::Unconfirmed)
         freeEntry(entry);
   }
}

ResourceObject* ResManager::reload(const char* fullPath, bool computeCrc)
{
   ResourceObject* entry = lookup(fullPath);
   if (!entry)
      return nullptr;
   // The entry itself and its lock count stay, and load adds one lock. Pointers to the old
   // instance are dead from here on.
   dropInstance(entry);
   return load(fullPath, computeCrc);
}

void ResManager::dropInstance(ResourceObject* entry)
{
   if (!entry)
      return;
   // Leaves the lock count alone and does not check it; the entry remains and can be loaded again.
   removeFromPurgeList(entry);
   destroyInstance(entry);
}

bool ResManager::forget(const char* fullPath)
{
   ResourceObject* entry = lookup(fullPath);
   if (!entry || entry->mLockCount > 0)
      return false;
   // Frees the entry as well as its instance, so look-ups fail until a scan, a write or an add
   // creates it again.
   freeEntry(entry);
   return true;
}

bool ResManager::getCrc(const char* fullPath, U32& crcOut, U32 initialCrc)
{
   ResourceObject* entry = lookup(fullPath);
   if (!entry || !(entry->mFlags & (ResourceObject::ZipMember | ResourceObject::OnDisk)) ||
       entry->mLockCount > 0)
      return false;
   // An unlocked instance is given up here, so the next load builds it anew.
   dropInstance(entry);
   Stream* stream = openStream(entry);
   if (!stream)
      return false;
   // crcOut is written even if reading fails later, so it counts only when the answer is true.
   crcOut = initialCrc;
   bool read = readWholeCrc(*stream, crcOut);
   closeStream(stream);
   return read;
}

// Runs the CRC over every byte of the stream: in one piece through the
// frame-temporary memory when it has room, else in 4096-byte blocks (so that
// a member claiming a huge size costs no heap). False when a read fails.
bool ResManager::readWholeCrc(Stream& stream, U32& crc)
{
   U32 size = stream.getStreamSize();
   FrameTemp::Mark mark;
   // Without frame memory room is 0, which sends every stream to the block loop.
   U32 room = FrameTemp::isInitialized() ? FrameTemp::getSize() - FrameTemp::getTop() : 0;
   // Cutting room down to a multiple of 4 leaves space for size rounded up to 4: with 4099 bytes
   // left the limit is 4096.
   if (size > 0 && size <= room - room % 4)
   {
      U8* buffer = static_cast<U8*>(FrameTemp::alloc(size));
      if (!stream.readBytes(size, buffer))
         return false;
      crc = calculateCRC(buffer, size, crc);
      return true;
   }
   U8 block[4096];
   // 9000 bytes go as 4096, 4096 and 808, each CRC starting from the one before. An empty stream
   // reads nothing and leaves crc as it came.
   for (U32 done = 0; done < size;)
   {
      U32 count = std::min<U32>(size - done, sizeof(block));
      if (!stream.readBytes(count, block))
         return false;
      crc = calculateCRC(block, count, crc);
      done += count;
   }
   return true;
}

// --- missing-file log --------------------------------------------------------------------------

void ResManager::setMissingFileLogging(bool on)
{
   mLoggingMissingFiles = on;
   if (!on)
      clearMissingFileLog();
}

void ResManager::logMissingFile(const char* path)
{
   // Repeats are stored here and sorted out only by getMissingFileList.
   if (mLoggingMissingFiles && path)
      mMissingFiles.push_back(path);
}

// Adds to what list already holds and empties the log. True means that the log held something,
// even if every path was in list before.
bool ResManager::getMissingFileList(Vector<std::string>& list)
{
   if (mMissingFiles.empty())
      return false;
   for (std::string& path : mMissingFiles)
   {
      bool held = false;
      for (const std::string& existing : list)
         held = held || existing == path;
      // Moving leaves the logged strings unusable, so the log is cleared once the loop is done.
      if (!held)
         list.push_back(std::move(path));
   }
   mMissingFiles.clear();
   return true;
}

// --- script functions ----------------------------------------------------------------------------

namespace
{
// Hands the non-empty ';'-separated pieces of at most MaxModPathText
// characters of text to one of the resource manager's mod-path calls.
void withModPathPieces(const char* text, void (ResManager::*apply)(U32, const char**))
{
   char buffer[MaxModPathText + 1];
   // A copy is needed because the tokenizer writes into its text. strncpy adds no terminator when
   // the text fills the limit, hence the line after it.
   std::strncpy(buffer, text ? text : "", MaxModPathText);
   buffer[MaxModPathText] = '\0';
   Vector<const char*> paths;
   for (char* piece = strTokenize(buffer, ";"); piece; piece = strTokenize(nullptr, ";"))
      paths.push_back(piece);
   // The pieces point into the local buffer; the mod-path calls keep std::string copies, so
   // nothing refers to it afterwards.
   if (ResourceManager)
      (ResourceManager->*apply)(paths.size(), paths.address());
}
} // namespace

void ResourceScript::setModPaths(const char* text)
{
   withModPathPieces(text, &ResManager::setModPaths);
}

void ResourceScript::addModPaths(const char* text)
{
   withModPathPieces(text, &ResManager::addModPaths);
}

const char* ResourceScript::getModPaths()
{
   return ResourceManager ? ResourceManager->getModPaths() : "";
}

void ResourceScript::purgeResources()
{
   if (ResourceManager)
      ResourceManager->purge();
}
