// Zip archives: read-only directories of the resource search path. An archive
// name.zip exposes its members as if they lay in a directory "name". This
// reads an archive's central directory into member entries and a member's
// local header; ZipSubRStream (zipSubStream.h) inflates deflated members and
// the resource manager opens the streams. Nothing is ever written to an
// archive, and member CRC-32 values are not verified.
//
// Archive layout (all multi-byte fields little-endian):
//
//   [local header][member data] ... [central directory records] [end record]
//
// Only an end record in the archive's last 22 bytes is recognised, so an
// archive that carries an archive comment is not read. Every size, offset and
// count taken from the directory or a local header is checked against the
// archive's length before use: a damaged archive is refused with a console
// error and yields no entries.
//
// Main thread only, like the resource manager that uses it.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

#include <string>

class Stream;

// Compression methods this reader serves.
enum ZipMethod : U16
{
   ZipStored = 0,
   ZipDeflated = 8,
};

// A member's local header (30 bytes, then the name and the extra field):
//   0 signature 0x04034B50 | 4 version needed | 6 general flags | 8 method
//  10 time | 12 date | 14 CRC-32 | 18 compressed size | 22 uncompressed size
//  26 name length n | 28 extra field length m | 30 name ...
struct ZipLocalHeader
{
   static constexpr U32 Signature = 0x04034B50;
   static constexpr U32 FixedSize = 30;

   U16 versionNeeded = 0;
   U16 flags = 0;
   U16 method = 0;
   U16 modTime = 0;
   U16 modDate = 0;
   U32 crc = 0;
   U32 compressedSize = 0;
   U32 uncompressedSize = 0;
   U16 nameLength = 0;
   U16 extraLength = 0;
};

// Reads the local header at the stream's position. On success the stream
// stands just behind it (position + 30 + n + m), at the member's data. A short
// read, a wrong signature or a name and extra field that run past the stream's
// end fail and put the stream back where it was.
bool readZipLocalHeader(ZipLocalHeader& record, Stream& stream);

class ZipArchiveDirectory
{
public:
   struct Entry
   {
      // The archive's name without its extension, '/', and the directory part
      // of the member name ('\' turned into '/'); interned case-insensitively.
      StringTableEntry path;
      StringTableEntry name; // the member name after its last '/'
      U32 localHeaderOffset;
      U32 uncompressedSize;
      U32 compressedSize;
      bool deflated; // method 8; false for method 0 (stored)
   };

   // Clears what was read before, keeps the name, and reads the directory of
   // the archive file of that name. On failure the name is dropped too.
   bool open(const char* archiveName);
   // Reads the directory of the archive the stream holds (its whole length).
   // On failure the stream is moved back and no entries remain.
   bool readDirectory(Stream& stream);
   void clear();

   const char* getArchiveName() const { return mArchiveName.c_str(); }
   const Vector<Entry>& getEntries() const { return mEntries; }

private:
   struct Record;
   bool readDirectoryAt(Stream& stream);
   bool readRecords(Stream& stream, U32 count, U32 directoryEnd);
   bool readRecord(Stream& stream, U32 directoryEnd, Record& record);
   bool checkRecord(const Record& record, U32 directoryStart);
   void addEntry(const Record& record);
   bool fail(const char* reason, U32 value);

   std::string mArchiveName;
   Vector<Entry> mEntries;
};
