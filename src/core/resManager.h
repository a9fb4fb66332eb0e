// ResManager: the resource manager. It knows every file below the mod paths,
// on disk or inside zip archives, under a relative name "path/file"; opens
// read streams on them wherever they live; loads each file at most once into a
// ResourceInstance through the create function of its extension; counts locks
// on loaded resources (Resource<T> holds one) and frees unlocked instances when
// asked to purge. It also opens files for writing below the working directory,
// computes CRC-32 values of resources, logs missing files on request and
// searches the known files by wildcard.
//
// Names: "path/file" with '/' separators ('\' is taken as '/'); the path and
// the file are interned case-insensitively, so look-ups ignore letter case, as
// the data root authored on a case-insensitive file system expects.
//
// Precedence: a loose file on disk takes over an archive member of the same
// name. Within one mod path the archive "<path>.zip" of the working directory
// is scanned before the directory <path>.
//
// Ownership: the manager owns every ResourceObject and every loaded instance.
// Handles (Resource<T>) borrow an entry and hold one lock; they must be
// released before the manager is destroyed.
//
// Main thread only; nothing here is locked. The one global instance is
// `ResourceManager` (also ResManager::get()); the start-up creates it.
#pragma once

#include "core/stream.h"
#include "core/vector.h"
#include "platform/platformFile.h"
#include "platform/types.h"

#include <string>

class FileStream;
class FilterStream;
class PatternMatchList;
class ResManager;
class ResourceObject;
class ZipArchiveDirectory;

// Base of every loaded resource (bitmaps, fonts, shapes, terrains, ...).
class ResourceInstance
{
public:
   virtual ~ResourceInstance() = default;

   ResourceObject* mSourceResource = nullptr; // the entry it was loaded from
};

// Builds a resource from an opened stream; null when the data is not valid.
// The caller owns the result.
typedef ResourceInstance* (*RESOURCE_CREATE_FN)(Stream& stream);

// One known file. Entries are owned by the manager and live in its dictionary
// and its resource list; unlocked loaded entries also sit in its purge list.
class ResourceObject
{
public:
   enum Flags : U32
   {
      ZipMember = 1,   // a member of a zip archive
      OnDisk = 2,      // a plain file on disk
      Unconfirmed = 4, // not (or no longer) confirmed by a scan
   };

   U32 mFlags = Unconfirmed;
   StringTableEntry mPath = nullptr; // null for files of the working directory
   StringTableEntry mName = nullptr;
   StringTableEntry mZipPath = nullptr; // set for archives and their members
   StringTableEntry mZipName = nullptr;
   U32 mFileOffset = 0;     // a member's local header offset in its archive
   U32 mFileSize = 0;       // uncompressed size
   U32 mCompressedSize = 0; // stored size in the archive
   ResourceInstance* mInstance = nullptr; // owned; null when not loaded
   S32 mLockCount = 0;
   U32 mCrc = U32_MAX; // all bits set when not computed

   // "path/file", interned case-insensitively (the file alone without a path).
   StringTableEntry getFullPath() const;
   // Creation and modification times of the file on disk.
   bool getFileTimes(Platform::FileTime* creationTime, Platform::FileTime* modificationTime) const;
   // The next older entry of the manager's resource list.
   ResourceObject* getNextResource() const { return mNextResource; }

private:
   friend class ResManager;
   friend class ResourceDictionary;

   ResourceObject* mPrevPurge = nullptr; // purge list (both null when not in it)
   ResourceObject* mNextPurge = nullptr;
   ResourceObject* mNextEntry = nullptr; // dictionary bucket chain
   ResourceObject* mNextResource = nullptr; // resource list, newest first
   ResourceObject* mPrevResource = nullptr;
};

// Hash table of entries keyed by (path, file name) compared by address:
// bucket = (address of path / 4 + address of name / 4) mod bucket count. It
// starts with 1023 buckets and grows to 2 * count - 1 whenever it holds more
// entries than buckets. Several entries may share a key (a loose file and an
// archive member); look-ups find the first of its bucket.
class ResourceDictionary
{
public:
   static constexpr U32 InitialBuckets = 1023;

   ResourceDictionary();
   ~ResourceDictionary();
   ResourceDictionary(const ResourceDictionary&) = delete;
   ResourceDictionary& operator=(const ResourceDictionary&) = delete;

   void insert(ResourceObject* entry, StringTableEntry path, StringTableEntry name);
   ResourceObject* find(StringTableEntry path, StringTableEntry name) const;
   ResourceObject* findInZip(StringTableEntry path, StringTableEntry name,
                             StringTableEntry zipPath, StringTableEntry zipName) const;
   void remove(ResourceObject* entry);
   // Re-inserts the entry behind the leading run of its bucket's entries whose
   // flags share a bit with mask, so that look-ups find those first.
   void pushBehind(ResourceObject* entry, U32 mask);

   U32 getBucketCount() const { return mBucketCount; }
   U32 getEntryCount() const { return mEntryCount; }
   // Counts every change of any dictionary (made, entry added, moved or
   // removed, dictionary gone): an answer remembered under one count (such as
   // "no such file") holds while the count stays the same.
   static U32 getChangeCount() { return smChangeCount; }
   ResourceObject* getBucket(U32 index) const { return mBuckets[index]; }

private:
   U32 bucketOf(StringTableEntry path, StringTableEntry name) const;
   void grow();

   ResourceObject** mBuckets;
   U32 mBucketCount = InitialBuckets;
   U32 mEntryCount = 0;
   static inline U32 smChangeCount = 0;
};

class ResManager
{
public:
   // Where findMatches copies full paths; every terminator lies within it.
   static constexpr U32 MatchBufferSize = 16380;

   // --- creation and configuration -----------------------------------------------
   // Creates the global instance and sets the preference
   // $Pref::ResourceManager::excludedDirectories to its default ".svn;CVS"
   // when it is unset. destroy purges and frees every entry and instance.
   static void create();
   static void destroy();
   static ResManager* get();

   // Interns the text from the extension's last '.'; newer registrations of
   // an extension win.
   void registerExtension(const char* extension, RESOURCE_CREATE_FN createFn);
   // By the file name's text from its last '.', ignoring case; null without one.
   RESOURCE_CREATE_FN getCreateFunction(const char* fileName) const;
   // Prints "FILE ACCESS: path/file" for every stream opened.
   void setFileAccessEcho(bool on) { mEcho = on; }
   // Where instances made ahead come from (pictures decoded on a worker
   // while the main thread did other work): asked for each entry about to be
   // built from its file; an instance it answers is taken in place of
   // building one, null builds it from the file as usual.
   typedef ResourceInstance* (*PreparedInstanceFn)(ResourceObject* entry);
   void setPreparedInstanceSource(PreparedInstanceFn source) { mPrepared = source; }

   // Rescans: every known entry becomes unconfirmed, each path is accepted
   // when it names a subdirectory of the working directory that is not
   // excluded or when "<path>.zip" can be read, and is then scanned. With at
   // least one accepted path the mod-path text becomes them joined with ';'
   // and unconfirmed entries that hold no instance are freed; with none,
   // every entry keeps the state it had.
   void setModPaths(U32 count, const char** paths);
   // Adds mod paths behind the current ones: each path not yet among them is
   // accepted and scanned as setModPaths does, and the accepted ones are
   // appended to the mod-path text. The current paths are not scanned again,
   // so their entries keep their state (a full rescan is setModPaths).
   void addModPaths(U32 count, const char** paths);
   const char* getModPaths() const { return mModPaths.c_str(); }

   // --- look-up -------------------------------------------------------------------
   // The text before the last '/' and after it ('\' counts as '/'), both
   // interned case-insensitively; without a separator the path is null.
   static void splitPath(const char* fullPath, StringTableEntry& path, StringTableEntry& file);
   // The entry of a full path, or null (logged when missing-file logging is on).
   ResourceObject* lookup(const char* fullPath);
   U32 getSize(const char* fullPath);
   StringTableEntry getPath(const char* fullPath);

   // The first entry after `after` (from the newest without it) whose full
   // path matches the pattern, ignoring case; fullPathOut receives that path.
   ResourceObject* findMatch(const char* pattern, StringTableEntry* fullPathOut,
                             ResourceObject* after = nullptr);
   // The same with a list of space-separated patterns.
   ResourceObject* findMatchAny(const char* patterns, StringTableEntry* fullPathOut,
                                ResourceObject* after = nullptr);
   // Offers full paths to the list while it has room; the matches it keeps
   // point into this manager's buffer and stay valid until the next call.
   // Returns the number of matches.
   U32 findMatches(PatternMatchList& list);

   // Grows whenever any manager frees an entry: an entry pointer kept while
   // this count stays the same is still valid.
   static U32 getFreedEntryCount() { return smFreedEntries; }

   // Visits every entry, bucket by bucket.
   void beginTraversal();
   ResourceObject* nextResource();

   // --- streams ---------------------------------------------------------------------
   // A read stream on the entry's bytes, or null; close it with closeStream.
   Stream* openStream(ResourceObject* entry);
   Stream* openStreamByPath(const char* fullPath);
   // Deletes the stream and the streams it reads through.
   void closeStream(Stream* stream);
   // Opens stream on a path that passes isWritablePath and has a directory
   // part, creating the directories, and makes the entry a known plain file.
   bool openForWrite(FileStream& stream, const char* fullPath, Stream::AccessMode accessMode);
   // openForWrite through the global manager, so that every file the client
   // writes is known at once; with append the file is kept and the stream
   // placed at its end. False (nothing opened) without a manager.
   static bool openFileForWrite(FileStream& stream, const char* fullPath, bool append = false);
   // Makes a file that was just written on disk at fullPath a known plain
   // file (openForWrite does so for the files it opens).
   void addWrittenFile(const char* fullPath);
   // The one containment check for every path the client writes: false for
   // null or "", an absolute path, a drive letter or any ':', a backslash, and
   // any "." or ".." part, so that the path stays below the working directory.
   static bool isWritablePath(const char* path);
   // True when the path lies below one of the mod paths (ignoring case, as
   // look-ups do) and names something there. Names from a peer must pass
   // this and isWritablePath before they are used.
   bool isBelowModPath(const char* path) const;
   // A data file (shape, sequence, texture list) that a datablock names may
   // be opened for this side: a plain relative path (isWritablePath); on a
   // client also inside the mod paths, since there the host chose the name.
   bool isDataFileAllowed(const char* path, bool server) const;
   // True when the name's text from its last '.' is the extension, ignoring case.
   static bool hasExtension(const char* name, const char* extension);

   // --- loading and locking -----------------------------------------------------------
   // Loads once and takes a lock; null without an entry or when the create
   // function fails. With computeCrc an unlocked loaded instance is reloaded
   // so that its CRC gets computed.
   ResourceObject* load(const char* fullPath, bool computeCrc = false);
   // A new instance of the entry's file (the caller owns it), with the entry's
   // CRC computed when asked or for ".ter", ".dif" and ".dts" files.
   ResourceInstance* loadInstance(ResourceObject* entry, bool computeCrc = false);
   // A separate unlocked instance for each call; the caller owns it.
   ResourceInstance* loadInstanceByPath(const char* fullPath, bool computeCrc = false);
   // Takes one more lock (a copied handle).
   void lock(ResourceObject* entry);
   // Gives a lock back; at 0 the entry joins the purge list, still loaded.
   void unlock(ResourceObject* entry);
   // Registers an instance made in memory under a path; false when the entry
   // already holds one. It keeps one lock with extraLock, none without.
   bool add(const char* fullPath, ResourceInstance* instance, bool extraLock = false);
   // Destroys the instances of the purge list, and frees entries no scan confirms.
   void purge();
   ResourceObject* reload(const char* fullPath, bool computeCrc = false);
   void dropInstance(ResourceObject* entry);
   // Forgets the entry of a full path that holds no lock (its instance
   // too); false when it is unknown or locked.
   bool forget(const char* fullPath);
   // CRC-32 of the file's bytes from initialCrc; false for an unknown path, an
   // entry neither on disk nor in an archive, or a locked one.
   bool getCrc(const char* fullPath, U32& crcOut, U32 initialCrc = U32_MAX);

   // --- missing-file log ------------------------------------------------------------------
   // Switching it off clears the log.
   void setMissingFileLogging(bool on);
   bool isLoggingMissingFiles() const { return mLoggingMissingFiles; }
   void logMissingFile(const char* path);
   // False when the log is empty; otherwise moves the logged paths that list
   // lacks to its end, empties the log and answers true.
   bool getMissingFileList(Vector<std::string>& list);
   void clearMissingFileLog() { mMissingFiles.clear(); }

   ResManager(const ResManager&) = delete;
   ResManager& operator=(const ResManager&) = delete;

private:
   ResManager() = default;
   ~ResManager();

   typedef ResourceObject* ResourceObject::*Link;
   static void linkFront(ResourceObject*& head, ResourceObject* entry, Link prev, Link next);
   static void unlink(ResourceObject*& head, ResourceObject* entry, Link prev, Link next);

   ResourceObject* createEntry(StringTableEntry path, StringTableEntry name);
   ResourceObject* createZipEntry(StringTableEntry path, StringTableEntry name,
                                  StringTableEntry zipPath, StringTableEntry zipName);
   ResourceObject* addEntry(StringTableEntry path, StringTableEntry name);
   void freeEntry(ResourceObject* entry);
   void destroyInstance(ResourceObject* entry);
   bool isInPurgeList(const ResourceObject* entry) const;
   void removeFromPurgeList(ResourceObject* entry);

   std::string scanModPaths(U32 count, const char** paths);
   bool acceptModPath(const char* path);
   bool scanModZip(const char* path);
   void scanDirectory(const char* path);
   bool scanZip(ResourceObject* archive);
   void markOnDisk(ResourceObject* entry, U32 fileSize);
   void freeUnconfirmed();

   Stream* openZipMember(ResourceObject* entry);
   static FilterStream* attachMemberFilter(ResourceObject* entry, U16 method, FileStream& file);
   Stream* openPlainFile(ResourceObject* entry);
   static bool readWholeCrc(Stream& stream, U32& crc);

   struct Registration
   {
      StringTableEntry extension;
      RESOURCE_CREATE_FN createFn;
   };

   static inline U32 smFreedEntries = 0;

   std::string mModPaths;
   ResourceObject* mPurgeHead = nullptr;    // most recently unlocked first
   ResourceObject* mResourceHead = nullptr; // every entry, newest first
   ResourceDictionary mDictionary;
   PreparedInstanceFn mPrepared = nullptr;
   bool mEcho = false;
   U32 mTraverseBucket = 0;
   ResourceObject* mTraverseEntry = nullptr;
   Vector<std::string> mMissingFiles;
   bool mLoggingMissingFiles = false;
   Vector<Registration> mRegistrations; // newest last
   char mMatchBuffer[MatchBufferSize];
};

// The global resource manager (null before ResManager::create).
extern ResManager* ResourceManager;

// A typed handle to a loaded resource: holds an entry and one of its locks.
// Dereferencing gives the entry's instance as T (null when it is no T).
// Copying takes another lock; assigning releases the old entry first.
template <typename T>
class Resource
{
public:
   Resource() = default;
   // Takes over the lock that ResManager::load took.
   Resource(ResourceObject* entry) : mEntry(entry) {}
   Resource(const Resource& other) : mEntry(other.mEntry)
   {
      if (mEntry)
         ResourceManager->lock(mEntry);
   }
   Resource(Resource&& other) noexcept : mEntry(other.mEntry) { other.mEntry = nullptr; }
   ~Resource() { unlock(); }

   Resource& operator=(ResourceObject* entry)
   {
      unlock();
      mEntry = entry;
      return *this;
   }
   Resource& operator=(const Resource& other)
   {
      if (other.mEntry)
         ResourceManager->lock(other.mEntry);
      unlock();
      mEntry = other.mEntry;
      return *this;
   }
   Resource& operator=(Resource&& other) noexcept
   {
      if (this != &other)
      {
         unlock();
         mEntry = other.mEntry;
         other.mEntry = nullptr;
      }
      return *this;
   }

   // Gives the lock back and clears the handle.
   void unlock()
   {
      if (mEntry && ResourceManager)
         ResourceManager->unlock(mEntry);
      mEntry = nullptr;
   }

   T* getObject() const { return mEntry ? dynamic_cast<T*>(mEntry->mInstance) : nullptr; }
   T* operator->() const { return getObject(); }
   T& operator*() const { return *getObject(); }
   explicit operator bool() const { return getObject() != nullptr; }
   ResourceObject* getEntry() const { return mEntry; }

private:
   ResourceObject* mEntry = nullptr;
};

template <typename T>
using ResourceHandle = Resource<T>;

// The behaviour of the script functions "setModPaths", "getModPaths" and
// "purgeResources", for their registrations to wrap.
namespace ResourceScript
{
// Copies at most 511 characters, splits them at ';' skipping empty pieces and
// sets those mod paths.
void setModPaths(const char* text);
// The same splitting, for ResManager::addModPaths.
void addModPaths(const char* text);
const char* getModPaths();
void purgeResources();
} // namespace ResourceScript
