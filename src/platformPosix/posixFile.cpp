// The file layer over POSIX: File over a file descriptor, path and file
// functions over stat/utimensat/mkdir/unlink, and directory walks over
// opendir/readdir.
//
// Case-insensitive look-up: the data root was authored on a case-insensitive
// file system. A path that does not exist exactly is resolved part by part;
// a part that is not found exactly takes the name of the directory entry that
// equals it ignoring letter case. Parts that match nothing are kept as given,
// so the same resolution names where a new file goes: a file created for
// writing lands in the existing directories' real names.
#include "platform/platformFile.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "platform/platformAssert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isSeparator(char c)
{
   return c == '/' || c == '\\';
}

bool endsWithSeparator(const std::string& path)
{
   return !path.empty() && isSeparator(path.back());
}

// Joins a directory and a name with one '/' (none for an empty directory).
std::string joinPath(const std::string& dir, const std::string& name)
{
   if (dir.empty())
      return name;
   return endsWithSeparator(dir) ? dir + name : dir + '/' + name;
}

// Refuses, with a console error naming the caller, a path longer than the
// layer's 2048-byte buffers could hold.
bool checkPathLength(const char* who, const char* path)
{
   size_t length = std::strlen(path);
   if (length <= Platform::MaxPathLength)
      return true;
   Con::errorf("%s - path of %u characters refused (at most %u): '%.48s...'", who, U32(length),
               Platform::MaxPathLength, path);
   return false;
}

bool entryExists(const std::string& path)
{
   struct stat st;
   return lstat(path.c_str(), &st) == 0;
}

// Calls visit(directory descriptor, name) for every entry of dir but "." and
// ".." (the descriptor serves look-ups relative to dir); false when dir cannot
// be listed.
template <typename Visit>
bool forEachEntry(const std::string& dir, Visit visit)
{
   DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
   if (!handle)
      return false;
   while (const dirent* entry = readdir(handle))
   {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
         visit(dirfd(handle), name);
   }
   closedir(handle);
   return true;
}

// The entry of dir that equals part ignoring letter case; of several, the
// first in byte order, so that the choice does not depend on the directory's
// order. Empty when none matches.
std::string findEntryNoCase(const std::string& dir, const std::string& part)
{
   std::string found;
   forEachEntry(dir, [&](int, const char* name) {
      if (strcasecmp(name, part.c_str()) == 0 && (found.empty() || found > name))
         found = name;
   });
   return found;
}

// Resolves path (separators already '/') part by part; see the file comment.
std::string resolveParts(const std::string& path)
{
   std::string out = isSeparator(path[0]) ? "/" : "";
   bool missing = false;
   for (size_t start = 0; start < path.size();)
   {
      size_t end = path.find('/', start);
      if (end == std::string::npos)
         end = path.size();
      if (end > start)
      {
         std::string part = path.substr(start, end - start);
         std::string next = joinPath(out, part);
         if (!missing && !entryExists(next))
         {
            std::string match = findEntryNoCase(out, part);
            missing = match.empty();
            next = missing ? next : joinPath(out, match);
         }
         out = next;
      }
      start = end + 1;
   }
   if (endsWithSeparator(path) && !endsWithSeparator(out))
      out += '/';
   return out;
}

// The path this system names for an engine path: '\' becomes '/' and parts
// not found exactly are matched ignoring case. False (console error) for a
// path that is too long.
bool resolvePath(const char* who, const char* path, std::string& out)
{
   if (!checkPathLength(who, path))
      return false;
   out = path;
   Platform::forwardslash(out.data());
   if (!out.empty() && !entryExists(out))
      out = resolveParts(out);
   return true;
}

// stat of a non-empty engine path, resolved.
bool statPath(const char* who, const char* path, struct stat& st)
{
   std::string real;
   if (!path || !*path || !resolvePath(who, path, real))
      return false;
   return stat(real.c_str(), &st) == 0;
}
} // namespace

// --- File ------------------------------------------------------------------------

// Errors that the specified platform reported as an I/O error (file not
// found, too many open files, bad handle, sharing violation, disk full);
// every other error is unknown.
File::Status File::setStatusFromError()
{
   switch (errno)
   {
   case ENOENT:
   case EMFILE:
   case ENFILE:
   case EBADF:
   case ETXTBSY:
   case EBUSY:
   case ENOSPC:
   case EDQUOT:
      mStatus = IOError;
      break;
   default:
      mStatus = UnknownError;
      break;
   }
   return mStatus;
}

File::~File()
{
   close();
}

File::Status File::open(const char* path, AccessMode mode)
{
   // open(2) flags by access mode: Read, Write, ReadWrite, WriteAppend.
   static const int kFlags[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT,
                                O_WRONLY | O_CREAT};
   static const U32 kCapability[] = {FileRead, FileWrite, FileRead | FileWrite, FileWrite};
   close();
   AssertFatal(U32(mode) < arrayCount(kFlags), "File::open - bad access mode");
   std::string real;
   if (U32(mode) >= arrayCount(kFlags) || !path || !resolvePath("File::open", path, real))
      return mStatus = IOError;
   mHandle = ::open(real.c_str(), kFlags[mode] | O_CLOEXEC, 0666);
   if (mHandle < 0)
      return setStatusFromError();
   // A directory opens for reading here but is no file to the engine.
   struct stat st;
   if (fstat(mHandle, &st) != 0 || S_ISDIR(st.st_mode))
   {
      ::close(mHandle);
      mHandle = -1;
      return mStatus = UnknownError;
   }
   posix_fadvise(mHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
   mCapability = kCapability[mode];
   return mStatus = Ok;
}

File::Status File::close()
{
   if (mHandle < 0)
      return mStatus = Closed;
   int result = ::close(mHandle);
   mHandle = -1;
   mCapability = 0;
   // The descriptor is released even when close reports an error.
   Status status = result == 0 ? Closed : setStatusFromError();
   mStatus = Closed;
   return status;
}

U32 File::getPosition() const
{
   if (mHandle < 0)
      return 0;
   off_t position = lseek(mHandle, 0, SEEK_CUR);
   return position < 0 ? 0 : U32(position);
}

File::Status File::setPosition(U32 position, bool absolute)
{
   if (mStatus != Ok && mStatus != EndOfStream)
      return mStatus;
   off_t result = absolute ? lseek(mHandle, off_t(position), SEEK_SET)
                           : lseek(mHandle, off_t(S32(position)), SEEK_CUR);
   struct stat st;
   if (result < 0 || fstat(mHandle, &st) != 0)
      return setStatusFromError();
   return mStatus = result >= st.st_size ? EndOfStream : Ok;
}

U32 File::getSize() const
{
   struct stat st;
   if ((mStatus != Ok && mStatus != EndOfStream) || fstat(mHandle, &st) != 0)
      return 0;
   return U32(st.st_size);
}

File::Status File::read(U32 size, void* buffer, U32* bytesRead)
{
   if (bytesRead)
      *bytesRead = 0;
   if (mStatus != Ok || size == 0)
      return mStatus;
   U32 done = 0;
   while (done < size)
   {
      ssize_t n = ::read(mHandle, static_cast<U8*>(buffer) + done, size - done);
      if (n < 0 && errno == EINTR)
         continue;
      if (n < 0)
         return setStatusFromError();
      if (n == 0)
         break;
      done += U32(n);
      if (bytesRead)
         *bytesRead = done;
   }
   return mStatus = done == size ? Ok : EndOfStream;
}

File::Status File::write(U32 size, const void* buffer, U32* bytesWritten)
{
   if (bytesWritten)
      *bytesWritten = 0;
   if ((mStatus != Ok && mStatus != EndOfStream) || size == 0)
      return mStatus;
   for (U32 done = 0; done < size;)
   {
      ssize_t n = ::write(mHandle, static_cast<const U8*>(buffer) + done, size - done);
      if (n < 0 && errno == EINTR)
         continue;
      if (n < 0)
         return setStatusFromError();
      done += U32(n);
      if (bytesWritten)
         *bytesWritten = done;
   }
   return mStatus = Ok;
}

// --- paths and single files ----------------------------------------------------------

void Platform::forwardslash(char* text)
{
   for (; text && *text; ++text)
      if (*text == '\\')
         *text = '/';
}

void Platform::backslash(char* text)
{
   for (; text && *text; ++text)
      if (*text == '/')
         *text = '\\';
}

bool Platform::deleteFile(const char* path)
{
   std::string real;
   if (!path || std::strlen(path) >= MaxDeletePathLength)
      return false;
   return resolvePath("Platform::deleteFile", path, real) && unlink(real.c_str()) == 0;
}

bool Platform::touchFile(const char* path)
{
   std::string real;
   if (!path || !resolvePath("Platform::touchFile", path, real))
      return false;
   return utimensat(AT_FDCWD, real.c_str(), nullptr, 0) == 0;
}

namespace
{
// Seconds from 1601-01-01 to 1970-01-01, the two epochs of file times.
constexpr S64 kFileTimeEpochDelta = 11644473600LL;

Platform::FileTime toFileTime(const struct statx_timestamp& t)
{
   S64 seconds = t.tv_sec + kFileTimeEpochDelta;
   return seconds < 0 ? 0 : U64(seconds) * 10000000u + t.tv_nsec / 100u;
}
} // namespace

bool Platform::getFileTimes(const char* path, FileTime* creationTime, FileTime* modificationTime)
{
   std::string real;
   if (!path || !*path || !resolvePath("Platform::getFileTimes", path, real))
      return false;
   struct statx sx;
   if (statx(AT_FDCWD, real.c_str(), 0, STATX_BTIME | STATX_CTIME | STATX_MTIME, &sx) != 0)
      return false;
   if (creationTime)
      *creationTime = toFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
   if (modificationTime)
      *modificationTime = toFileTime(sx.stx_mtime);
   return true;
}

S32 Platform::compareFileTimes(FileTime a, FileTime b)
{
   U32 highA = U32(a >> 32), highB = U32(b >> 32);
   if (highA != highB)
      return highA < highB ? -1 : 1;
   U32 lowA = U32(a), lowB = U32(b);
   return lowA < lowB ? -1 : (lowA > lowB ? 1 : 0);
}

bool Platform::createPath(const char* path)
{
   if (!path || !checkPathLength("Platform::createPath", path))
      return true;
   for (size_t end = 1; path[end]; ++end)
   {
      if (!isSeparator(path[end]) || isSeparator(path[end - 1]))
         continue;
      std::string prefix(path, end), real;
      struct stat st;
      if (resolvePath("Platform::createPath", prefix.c_str(), real) &&
          (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
         mkdir(real.c_str(), 0777);
   }
   return true;
}

namespace
{
// The text is cached, not the entry: the string table may be rebuilt.
std::string& workingDirectoryCache()
{
   static std::string cached;
   return cached;
}
} // namespace

bool Platform::setCurrentDirectory(const char* path)
{
   if (!path || chdir(path) != 0)
      return false;
   workingDirectoryCache().clear();
   return true;
}

StringTableEntry Platform::getWorkingDirectory()
{
   std::string& cached = workingDirectoryCache();
   if (cached.empty())
   {
      char buffer[MaxPathLength + 1];
      if (!getcwd(buffer, sizeof(buffer)))
      {
         Con::errorf("Platform::getWorkingDirectory - cannot read the current directory");
         return StringTable::insert("");
      }
      forwardslash(buffer);
      cached = buffer;
   }
   return StringTable::insert(cached.c_str(), false);
}

bool Platform::isFile(const char* path)
{
   struct stat st;
   return statPath("Platform::isFile", path, st) && S_ISREG(st.st_mode);
}

bool Platform::isPlainFileNoFollow(const char* path)
{
   std::string real;
   if (!path || !*path || !resolvePath("Platform::isPlainFileNoFollow", path, real))
      return false;
   struct stat st;
   return lstat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

S32 Platform::getFileSize(const char* path)
{
   struct stat st;
   if (!statPath("Platform::getFileSize", path, st) || !S_ISREG(st.st_mode))
      return -1;
   return S32(U32(st.st_size));
}

bool Platform::directoryExists(const char* path)
{
   struct stat st;
   return statPath("Platform::directoryExists", path, st) && S_ISDIR(st.st_mode);
}

// --- excluded directories ------------------------------------------------------------

namespace
{
std::vector<std::string>& excludedDirectories()
{
   static std::vector<std::string> names;
   return names;
}
} // namespace

void Platform::addExcludedDirectory(const char* name)
{
   if (name)
      excludedDirectories().push_back(name);
}

void Platform::addExcludedDirectories(const char* list)
{
   for (const char* p = list; p && *p;)
   {
      const char* end = std::strchr(p, ';');
      if (!end)
         end = p + std::strlen(p);
      if (end > p)
         excludedDirectories().emplace_back(p, end);
      p = *end ? end + 1 : end;
   }
}

void Platform::addPreferenceExcludedDirectories()
{
   addExcludedDirectories(Con::getVariable("$Pref::ResourceManager::excludedDirectories"));
}

bool Platform::isExcludedDirectory(const char* name)
{
   if (!name)
      return false;
   for (const std::string& excluded : excludedDirectories())
      if (excluded == name)
         return true;
   return false;
}

void Platform::clearExcludedDirectories()
{
   excludedDirectories().clear();
}

// --- directory walks ---------------------------------------------------------------------

namespace
{
// One directory entry as the walks see it. Symbolic links count as what they
// point to; a dangling link, a device, a pipe or a socket is neither a plain
// file nor a directory.
struct DirEntry
{
   enum Kind
   {
      PlainFile,
      Directory,
      Other
   };
   std::string name;
   Kind kind;
   U64 size;
   dev_t device;
   ino_t inode;
};

bool lessNoCase(const DirEntry& a, const DirEntry& b)
{
   int order = strcasecmp(a.name.c_str(), b.name.c_str());
   return order != 0 ? order < 0 : a.name < b.name;
}

// The entries of dir in name order (ignoring case, then exact), so that walks
// do not depend on the directory's own order. False when dir cannot be listed.
bool readDirectory(const std::string& dir, std::vector<DirEntry>& entries)
{
   bool listed = forEachEntry(dir, [&](int dirFd, const char* name) {
      struct stat st;
      if (fstatat(dirFd, name, &st, 0) != 0)
         return;
      DirEntry::Kind kind = S_ISDIR(st.st_mode)   ? DirEntry::Directory
                            : S_ISREG(st.st_mode) ? DirEntry::PlainFile
                                                  : DirEntry::Other;
      entries.push_back({name, kind, U64(st.st_size), st.st_dev, st.st_ino});
   });
   std::sort(entries.begin(), entries.end(), lessNoCase);
   return listed;
}

// Directories on the way down from the walk's start, by device and inode: a
// linked directory that leads back up is not entered again.
class WalkChain
{
public:
   bool enter(const std::string& dir)
   {
      struct stat st;
      if (stat(dir.c_str(), &st) != 0)
         return false;
      for (const Id& id : mIds)
         if (id.device == st.st_dev && id.inode == st.st_ino)
            return false;
      mIds.push_back({st.st_dev, st.st_ino});
      return true;
   }
   void leave() { mIds.pop_back(); }

private:
   struct Id
   {
      dev_t device;
      ino_t inode;
   };
   std::vector<Id> mIds;
};

// A subdirectory a walk may enter: neither excluded nor too long a path.
bool mayEnter(const DirEntry& entry, const std::string& path, const char* who)
{
   return entry.kind == DirEntry::Directory && !Platform::isExcludedDirectory(entry.name.c_str()) &&
          checkPathLength(who, path.c_str());
}

struct FileWalk
{
   Vector<Platform::FileInfo>& files;
   WalkChain chain;
};

// Lists one directory: `path` as the caller named it (recorded in the file
// entries), `real` as resolved on this system.
bool listFilesIn(FileWalk& walk, const std::string& path, const std::string& real, S32 depth)
{
   std::vector<DirEntry> entries;
   if (!walk.chain.enter(real))
      return false;
   bool listed = readDirectory(real, entries);
   StringTableEntry dirName = StringTable::insert(path.c_str(), false);
   for (const DirEntry& entry : entries)
   {
      std::string subPath = joinPath(path, entry.name);
      if (entry.kind == DirEntry::PlainFile)
         walk.files.push_back({dirName, StringTable::insert(entry.name.c_str(), false),
                               U32(entry.size)});
      else if ((depth > 0 || depth == -1) && mayEnter(entry, subPath, "Platform::listFiles"))
         listFilesIn(walk, subPath, joinPath(real, entry.name), depth > 0 ? depth - 1 : -1);
   }
   walk.chain.leave();
   return listed;
}

struct DirectoryWalk
{
   std::string base;     // as the caller named it
   std::string realBase; // as resolved on this system
   S32 depth;
   bool noBasePath;
   Vector<StringTableEntry>& directories;
   WalkChain chain;
};

void recordDirectory(DirectoryWalk& walk, const std::string& subPath)
{
   std::string name;
   if (walk.noBasePath)
      name = subPath;
   else if (subPath.empty())
      name = walk.base;
   else if (endsWithSeparator(walk.base) && subPath[0] == '/')
      name = walk.base + subPath.substr(1);
   else
      name = walk.base + subPath;
   if (!name.empty())
      walk.directories.push_back(StringTable::insert(name.c_str(), false));
}

// Walks the base joined with subPath, which is empty for the base itself and
// otherwise begins with '/' unless the base ends with a separator.
bool walkDirectories(DirectoryWalk& walk, const std::string& subPath, S32 current)
{
   std::string real = walk.realBase + subPath;
   std::vector<DirEntry> entries;
   if (!walk.chain.enter(real))
      return false;
   bool listed = readDirectory(real, entries);
   if (listed && !Platform::isExcludedDirectory(subPath.c_str()))
      recordDirectory(walk, subPath);
   bool deeper = current < walk.depth || walk.depth == -1;
   for (const DirEntry& entry : entries)
   {
      std::string childPath = subPath.empty() && !endsWithSeparator(walk.base)
                                 ? '/' + entry.name
                                 : joinPath(subPath, entry.name);
      if (deeper && mayEnter(entry, walk.realBase + childPath, "Platform::dumpDirectories"))
         walkDirectories(walk, childPath, current + 1);
   }
   walk.chain.leave();
   return listed;
}
} // namespace

bool Platform::listFiles(const char* path, Vector<FileInfo>& files, S32 depth)
{
   std::string real;
   if (!path || !resolvePath("Platform::listFiles", path, real))
      return false;
   FileWalk walk{files, {}};
   return listFilesIn(walk, path, real, depth);
}

bool Platform::dumpDirectories(const char* path, Vector<StringTableEntry>& directories, S32 depth,
                               bool noBasePath)
{
   std::string real;
   if (!path || !*path || !resolvePath("Platform::dumpDirectories", path, real))
      return false;
   addPreferenceExcludedDirectories();
   DirectoryWalk walk{path, real, depth, noBasePath, directories, {}};
   bool listed = walkDirectories(walk, "", -1);
   clearExcludedDirectories();
   return listed;
}

bool Platform::isSubDirectory(const char* parent, const char* name)
{
   std::string real;
   std::vector<DirEntry> entries;
   if (!parent || !name || !*name || !resolvePath("Platform::isSubDirectory", parent, real) ||
       !readDirectory(real, entries))
      return false;
   for (const DirEntry& entry : entries)
      if (entry.name == name)
         return entry.kind == DirEntry::Directory;
   return false;
}

bool Platform::hasSubdirectory(const char* path)
{
   std::string real;
   std::vector<DirEntry> entries;
   if (!path || !resolvePath("Platform::hasSubdirectory", path, real) ||
       !readDirectory(real, entries))
      return false;
   addPreferenceExcludedDirectories();
   bool found = false;
   for (const DirEntry& entry : entries)
      if (entry.kind == DirEntry::Directory && !isExcludedDirectory(entry.name.c_str()))
      {
         found = true;
         break;
      }
   clearExcludedDirectories();
   return found;
}
