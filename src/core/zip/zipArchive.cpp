#include "core/zip/zipArchive.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/stringTable.h"

#include <cstring>

namespace
{
// End-of-central-directory record (22 bytes, the archive's last bytes here):
//   0 signature 0x06054B50 | 4 this disk | 6 directory's disk
//   8 records on this disk | 10 total records | 12 directory size
//  16 directory offset | 20 archive comment length
constexpr U32 EndSignature = 0x06054B50;
constexpr U32 EndSize = 22;

// Central directory record (46 bytes, then name n, extra m, comment k):
//   0 signature 0x02014B50 | 4 made by | 6 needed | 8 flags | 10 method
//  12 time | 14 date | 16 CRC-32 | 20 compressed size | 24 uncompressed size
//  28 n | 30 m | 32 k | 34 disk | 36 internal attr | 38 external attr
//  42 local header offset | 46 name ...
constexpr U32 RecordSignature = 0x02014B50;
constexpr U32 RecordSize = 46;

// General flag bit 0: the member is encrypted, which this reader cannot undo.
constexpr U16 EncryptedFlag = 1;

U16 get16(const U8* p)
{
   return U16(p[0] | p[1] << 8);
}

U32 get32(const U8* p)
{
   return U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16 | U32(p[3]) << 24;
}

// The archive's name with its extension (from the last '.') removed.
std::string archiveBase(const std::string& archiveName)
{
   size_t dot = archiveName.rfind('.');
   return dot == std::string::npos ? archiveName : archiveName.substr(0, dot);
}
} // namespace

// --- local headers ----------------------------------------------------------------

bool readZipLocalHeader(ZipLocalHeader& record, Stream& stream)
{
   U32 start = stream.getPosition();
   U8 bytes[ZipLocalHeader::FixedSize];
   if (!stream.readBytes(sizeof(bytes), bytes) || get32(bytes) != ZipLocalHeader::Signature)
   {
      stream.setPosition(start);
      return false;
   }
   U16 nameLength = get16(bytes + 26);
   U16 extraLength = get16(bytes + 28);
   U64 dataStart = U64(start) + sizeof(bytes) + nameLength + extraLength;
   if (dataStart > stream.getStreamSize() || !stream.setPosition(U32(dataStart)))
   {
      stream.setPosition(start);
      return false;
   }
   record.versionNeeded = get16(bytes + 4);
   record.flags = get16(bytes + 6);
   record.method = get16(bytes + 8);
   record.modTime = get16(bytes + 10);
   record.modDate = get16(bytes + 12);
   record.crc = get32(bytes + 14);
   record.compressedSize = get32(bytes + 18);
   record.uncompressedSize = get32(bytes + 22);
   record.nameLength = nameLength;
   record.extraLength = extraLength;
   return true;
}

// --- the central directory -----------------------------------------------------------

struct ZipArchiveDirectory::Record
{
   U16 flags;
   U16 method;
   U32 compressedSize;
   U32 uncompressedSize;
   U32 localHeaderOffset;
   std::string name;
};

bool ZipArchiveDirectory::open(const char* archiveName)
{
   clear();
   mArchiveName = archiveName ? archiveName : "";
   FileStream stream;
   bool read = stream.open(mArchiveName.c_str(), Stream::Read) && readDirectory(stream);
   if (!read)
      mArchiveName.clear();
   return read;
}

void ZipArchiveDirectory::clear()
{
   mEntries.clear();
   mArchiveName.clear();
}

bool ZipArchiveDirectory::fail(const char* reason, U32 value)
{
   Con::errorf("ZipArchiveDirectory::readDirectory - '%s': %s (%u)", mArchiveName.c_str(), reason,
               value);
   return false;
}

bool ZipArchiveDirectory::readDirectory(Stream& stream)
{
   U32 noted = stream.getPosition();
   mEntries.clear();
   if (readDirectoryAt(stream))
      return true;
   stream.setPosition(noted);
   mEntries.clear();
   return false;
}

bool ZipArchiveDirectory::readDirectoryAt(Stream& stream)
{
   U32 size = stream.getStreamSize();
   U8 end[EndSize];
   if (size < EndSize)
      return fail("too short for an end record", size);
   if (!stream.setPosition(size - EndSize) || !stream.readBytes(EndSize, end) ||
       get32(end) != EndSignature)
      return fail("no end record at the archive's end", size);
   U16 count = get16(end + 10);
   U32 directorySize = get32(end + 12);
   U32 directoryStart = get32(end + 16);
   if (get16(end + 4) != get16(end + 6) || get16(end + 8) != count)
      return fail("spans several disks", count);
   // The directory lies before the end record and holds count records of at
   // least 46 bytes each.
   if (U64(directoryStart) + directorySize > size - EndSize ||
       U64(count) * RecordSize > directorySize || !stream.setPosition(directoryStart))
      return fail("central directory out of bounds", directoryStart);
   U32 directoryEnd = directoryStart + directorySize;
   return readRecords(stream, count, directoryEnd) && stream.setPosition(directoryEnd);
}

bool ZipArchiveDirectory::readRecords(Stream& stream, U32 count, U32 directoryEnd)
{
   U32 directoryStart = stream.getPosition();
   Record record;
   for (U32 i = 0; i < count; ++i)
   {
      if (!readRecord(stream, directoryEnd, record))
         return false;
      // Directory records (a name ending in a separator) name no file.
      bool directory = record.name.empty() || record.name.back() == '/' ||
                       record.name.back() == '\\';
      bool served = record.method == ZipStored || record.method == ZipDeflated;
      if (directory || !served || (record.flags & EncryptedFlag))
         continue;
      if (!checkRecord(record, directoryStart))
         return false;
      addEntry(record);
   }
   return true;
}

// Reads one record and steps over its name, extra field and comment, all of
// which must lie within the directory.
bool ZipArchiveDirectory::readRecord(Stream& stream, U32 directoryEnd, Record& record)
{
   U32 start = stream.getPosition();
   U8 bytes[RecordSize];
   if (U64(start) + RecordSize > directoryEnd || !stream.readBytes(RecordSize, bytes))
      return fail("directory record cut short at", start);
   if (get32(bytes) != RecordSignature)
      return fail("bad directory record signature at", start);
   U16 nameLength = get16(bytes + 28);
   U64 next = U64(start) + RecordSize + nameLength + get16(bytes + 30) + get16(bytes + 32);
   if (next > directoryEnd)
      return fail("directory record runs past the directory at", start);
   record.name.assign(nameLength, '\0');
   if (nameLength && !stream.readBytes(nameLength, record.name.data()))
      return fail("directory record name cut short at", start);
   record.name.resize(std::strlen(record.name.c_str()));
   record.flags = get16(bytes + 8);
   record.method = get16(bytes + 10);
   record.compressedSize = get32(bytes + 20);
   record.uncompressedSize = get32(bytes + 24);
   record.localHeaderOffset = get32(bytes + 42);
   return stream.setPosition(U32(next)) || fail("cannot step over record at", start);
}

// A member's local header and data lie before the central directory; a stored
// member's data is as long as its contents.
bool ZipArchiveDirectory::checkRecord(const Record& record, U32 directoryStart)
{
   U64 dataEnd = U64(record.localHeaderOffset) + ZipLocalHeader::FixedSize + record.compressedSize;
   if (dataEnd > directoryStart)
      return fail("member data runs past the central directory, offset",
                  record.localHeaderOffset);
   if (record.method == ZipStored && record.compressedSize != record.uncompressedSize)
      return fail("stored member with two sizes, offset", record.localHeaderOffset);
   return true;
}

void ZipArchiveDirectory::addEntry(const Record& record)
{
   std::string full = archiveBase(mArchiveName) + '/' + record.name;
   for (char& c : full)
      if (c == '\\')
         c = '/';
   size_t slash = full.rfind('/');
   Entry entry;
   entry.name = StringTable::insert(full.c_str() + slash + 1, false);
   full.resize(slash);
   entry.path = StringTable::insert(full.c_str(), false);
   entry.localHeaderOffset = record.localHeaderOffset;
   entry.uncompressedSize = record.uncompressedSize;
   entry.compressedSize = record.compressedSize;
   entry.deflated = record.method == ZipDeflated;
   mEntries.push_back(entry);
}
