/*
 * Writes a minidump in two stages: a prefix with the header, directory and streams is laid out in
 * a stack buffer, then the memory blocks follow straight from their own addresses. Offsets are
 * fixed at compile time up to the memory list, whose length depends on how many blocks are usable.
 * The counting, describing and writing loops must skip the same blocks, or the recorded offsets
 * would no longer match the bytes.
 */
#include "stormgild/gameserver/coupling/crashDump.h"

#include <cstdint>
#include <ctime>
#include <unistd.h>

namespace Thaumarchs
{
namespace
{
constexpr U32 kSignature = 0x504D444D; // "MDMP"
constexpr U32 kVersion = 0xA793;
constexpr U64 kDumpFlags = 0x51;
constexpr U32 kHeaderSize = 32;
constexpr U32 kDirectoryEntrySize = 12;
constexpr U32 kStreamCount = 3;
constexpr U32 kExceptionStreamSize = 168;
constexpr U32 kMemoryDescriptorSize = 16;
constexpr U32 kMaxBlocks = 4;
constexpr U32 kUserStreamSize = sizeof(CrashDump::VersionText);

// Everything before the blocks' bytes, laid out in a fixed buffer.
constexpr U32 kUserStreamRva = kHeaderSize + kStreamCount * kDirectoryEntrySize;
// Rounded up to a multiple of 4: the user stream starts at 32 + 3 * 12 = 68 and ends at 81, so the
// exception stream starts at 84 and the memory list at 252.
constexpr U32 kExceptionRva = (kUserStreamRva + kUserStreamSize + 3) & ~3u;
constexpr U32 kMemoryListRva = kExceptionRva + kExceptionStreamSize;
constexpr U32 kPrefixCapacity = kMemoryListRva + 4 + kMaxBlocks * kMemoryDescriptorSize;

// Little-endian stores into the buffer.
class Writer
{
public:
   explicit Writer(U8* buffer) : mBuffer(buffer) {}
   void u32(U32 at, U32 value)
   {
      // Lowest byte first, whatever the host's byte order: 0x504D444D is stored as 4D 44 4D 50,
      // which reads "MDMP".
      for (U32 i = 0; i < 4; ++i)
         mBuffer[at + i] = U8(value >> (8 * i));
   }
   void u64(U32 at, U64 value)
   {
      u32(at, U32(value));
      u32(at + 4, U32(value >> 32));
   }

private:
   U8* mBuffer;
};

// write() until done; false on an error.
bool writeAll(int fd, const void* data, size_t size)
{
   const U8* bytes = static_cast<const U8*>(data);
   while (size > 0)
   {
      // write may take only part of the data, so the loop goes on from where it stopped. A result
      // of 0 also ends it, since no progress was made.
      ssize_t written = ::write(fd, bytes, size);
      if (written <= 0)
         return false;
      bytes += written;
      size -= size_t(written);
   }
   return true;
}

U32 timeStamp()
{
   timespec now = {};
   clock_gettime(CLOCK_REALTIME, &now);
   return U32(now.tv_sec);
}
} // namespace

bool CrashDump::write(int fd, const Exception& exception, const MemoryBlock* blocks, U32 blockCount)
{
   // Zeroed so that fields not stored below, such as the checksum, the exception parameters and
   // the padding, are written as 0.
   U8 prefix[kPrefixCapacity] = {};
   Writer out(prefix);
   U32 count = 0;
   // Counts the usable blocks and stops at kMaxBlocks, which keeps the descriptors inside the
   // prefix buffer.
   for (U32 i = 0; i < blockCount && count < kMaxBlocks; ++i)
      count += blocks[i].address && blocks[i].size ? 1 : 0;
   const U32 memoryListSize = 4 + count * kMemoryDescriptorSize;
   const U32 prefixSize = kMemoryListRva + memoryListSize;

   out.u32(0, kSignature);
   out.u32(4, kVersion);
   out.u32(8, kStreamCount);
   out.u32(12, kHeaderSize);
   out.u32(20, timeStamp());
   out.u64(24, kDumpFlags);

   const U32 directory[kStreamCount][3] = {
       {UserStreamType, kUserStreamSize, kUserStreamRva},
       {ExceptionStreamType, kExceptionStreamSize, kExceptionRva},
       {MemoryListStreamType, memoryListSize, kMemoryListRva}};
   for (U32 s = 0; s < kStreamCount; ++s)
      for (U32 f = 0; f < 3; ++f)
         out.u32(kHeaderSize + s * kDirectoryEntrySize + f * 4, directory[s][f]);

   for (U32 i = 0; i < kUserStreamSize; ++i)
      prefix[kUserStreamRva + i] = U8(VersionText[i]);

   out.u32(kExceptionRva, exception.threadId);
   out.u32(kExceptionRva + 8, exception.signal);
   out.u64(kExceptionRva + 24, exception.address);

   out.u32(kMemoryListRva, count);
   // Block bytes start right after the prefix. With two blocks of 100 and 50 bytes the prefix is
   // 252 + 4 + 32 = 288 bytes long, so their offsets are 288 and 388.
   U32 rva = prefixSize;
   U32 descriptor = kMemoryListRva + 4;
   // Reaching prefixSize means that count descriptors have been filled.
   for (U32 i = 0; i < blockCount && descriptor < prefixSize; ++i)
   {
      if (!blocks[i].address || !blocks[i].size)
         continue;
      out.u64(descriptor, U64(reinterpret_cast<uintptr_t>(blocks[i].address)));
      out.u32(descriptor + 8, blocks[i].size);
      out.u32(descriptor + 12, rva);
      rva += blocks[i].size;
      descriptor += kMemoryDescriptorSize;
   }

   if (!writeAll(fd, prefix, prefixSize))
      return false;
   // Only blocks actually written advance the counter, so skipped ones do not use up the limit.
   for (U32 i = 0, written = 0; i < blockCount && written < count; ++i)
   {
      if (!blocks[i].address || !blocks[i].size)
         continue;
      if (!writeAll(fd, blocks[i].address, blocks[i].size))
         return false;
      ++written;
   }
   return true;
}
} // namespace Thaumarchs
