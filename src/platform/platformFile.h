// The platform file layer: an open file (`File`), operations on paths and
// single files, directory listings that skip the excluded-directory list, and
// directory creation. `FileStream` is built on `File`; the resource manager
// walks the mod paths with `Platform::listFiles`.
//
// Paths inside the engine use '/' but '\' separates path parts as well. The
// data root was authored on a case-insensitive file system, so where an exact
// path does not exist each part is matched case-insensitively against its
// directory's entries (see posixFile.cpp). Paths are at most MaxPathLength
// characters; a longer one is refused with a console error.
//
// Threads: opening files and walking directories belong to the main thread
// (the excluded-directory list is process-wide). A `File` that is open may be
// read and written by the one thread that owns it.
#pragma once

#include "core/stream.h"
#include "core/vector.h"
#include "platform/types.h"

class File
{
public:
   // The stream's status codes (`Closed` after construction) and access
   // modes. No mode moves to the end: WriteAppend opens or creates for
   // writing at position 0.
   using Status = Stream::Status;
   using enum Stream::Status;
   using AccessMode = Stream::AccessMode;
   using enum Stream::AccessMode;

   enum Capability : U32
   {
      FileRead = 1,
      FileWrite = 2,
   };

   File() = default;
   virtual ~File();
   File(const File&) = delete;
   File& operator=(const File&) = delete;

   // Closes a file still open, then opens path. A path longer than
   // MaxPathLength is refused with IOError and a console error.
   Status open(const char* path, AccessMode mode);
   Status close();

   // Byte offset of the file pointer (low 32 bits); 0 when closed.
   U32 getPosition() const;
   // Moves from the start (absolute) or by a signed offset from the current
   // position (the bits of `position` taken as S32). Only at Ok or
   // EndOfStream; afterwards EndOfStream when at or past the end, else Ok.
   Status setPosition(U32 position, bool absolute = true);
   // File size (low 32 bits); 0 unless the status is Ok or EndOfStream.
   U32 getSize() const;

   // Only at Ok. Ok when all size bytes were read, EndOfStream when fewer.
   // bytesRead may be null.
   Status read(U32 size, void* buffer, U32* bytesRead = nullptr);
   // Only at Ok or EndOfStream; Ok once written. bytesWritten may be null.
   Status write(U32 size, const void* buffer, U32* bytesWritten = nullptr);

   Status getStatus() const { return mStatus; }
   U32 getCapabilities() const { return mCapability; }
   bool isOpen() const { return mHandle >= 0; }

private:
   Status setStatusFromError();

   int mHandle = -1;
   Status mStatus = Closed;
   U32 mCapability = 0;
};

namespace Platform
{
// Longest path the file layer accepts, in characters (its buffers hold 2048).
constexpr U32 MaxPathLength = 2047;
// Paths of this many characters or more are never deleted.
constexpr U32 MaxDeletePathLength = 260;

// A file found by listFiles. Both texts are interned case-insensitively.
struct FileInfo
{
   StringTableEntry pFullPath; // the directory that holds the file, as walked
   StringTableEntry pFileName;
   U32 fileSize;               // low 32 bits
};

// A file time: 100 ns units since 1601-01-01 UTC, so a later modification
// compares greater. Compare with compareFileTimes (high 32 bits, then low).
typedef U64 FileTime;

// --- paths and single files ----------------------------------------------------
// Turn every '\' into '/' (forwardslash) or every '/' into '\' (backslash), in place.
void forwardslash(char* text);
void backslash(char* text);

// False for a null path or one of MaxDeletePathLength characters or more.
bool deleteFile(const char* path);
// Sets the access and modification times of an existing file to now.
bool touchFile(const char* path);
// Creation and last-write times of the entry the path names (each optional).
// This system keeps no creation time everywhere: where none is kept, the
// last status change stands in for it.
bool getFileTimes(const char* path, FileTime* creationTime, FileTime* modificationTime);
// -1, 0 or 1 as a is earlier than, equal to or later than b.
S32 compareFileTimes(FileTime a, FileTime b);
// Creates every directory named by a prefix of path that ends before a
// separator; the part after the last separator is a file name and is not
// created. Existing directories are kept (matched case-insensitively) and
// failures ignored. Always true.
bool createPath(const char* path);
// The current directory with '/' separators, interned case-insensitively;
// read once and cached.
StringTableEntry getWorkingDirectory();
// Makes path the current directory; the next getWorkingDirectory reads it.
bool setCurrentDirectory(const char* path);

// A plain file (a directory, device, pipe or socket is not); false for null or "".
bool isFile(const char* path);
// A plain file itself: a symbolic link (whatever it points to) is not
// (lstat); false for null or "".
bool isPlainFileNoFollow(const char* path);
// Size of a plain file (low 32 bits), -1 for anything else.
S32 getFileSize(const char* path);
bool directoryExists(const char* path);
// Whether parent holds a directory named exactly `name` (case-sensitive).
bool isSubDirectory(const char* parent, const char* name);
// Whether path holds a directory other than "." and ".." that is not excluded
// by $Pref::ResourceManager::excludedDirectories.
bool hasSubdirectory(const char* path);
inline bool hasSubDirectory(const char* path)
{
   return hasSubdirectory(path);
}

// --- excluded directories ------------------------------------------------------
// Names of directories that walks do not enter. The list is process-wide and is
// filled only around the operations that walk directories.
void addExcludedDirectory(const char* name);
// Adds every non-empty name of a ';'-separated list.
void addExcludedDirectories(const char* list);
// Fills the list from $Pref::ResourceManager::excludedDirectories.
void addPreferenceExcludedDirectories();
// Exact, case-sensitive comparison with every entry.
bool isExcludedDirectory(const char* name);
void clearExcludedDirectories();

// --- directory walks -------------------------------------------------------------
// Appends every plain file of path. Subdirectories that are not excluded are
// walked with depth - 1 while depth > 0, without limit for depth -1, and not
// at all for depth 0. Entries come in name order (ignoring letter case).
// False when path cannot be listed.
bool listFiles(const char* path, Vector<FileInfo>& files, S32 depth);
// Records path and the directories below it (interned case-insensitively):
// depth 0 records the base and its direct subdirectories, -1 all. With
// noBasePath the base is left out and the others are recorded relative to it.
// The excluded-directory list is filled from the preference around the walk.
bool dumpDirectories(const char* path, Vector<StringTableEntry>& directories, S32 depth,
                     bool noBasePath);
} // namespace Platform
