// libFuzzer target: the records of the program and translation cache
// (GFXGLProgramCache::parseRecord). The first byte picks the kind ("TPB2" or
// "THS2"), the rest is the record of a fixed key. Each input is read as it
// is and again with its payload hash made right where the lengths place it,
// so that mutations reach past the hash. A record that parses must lie
// within the bytes and be exactly what makeRecord writes for its parts.
#include "fuzzSupport.h"
#include "gfx/GL/gfxGLProgramCache.h"

#include <cstring>
#include <string>

namespace
{
const std::string kKey = std::string("renderer\0version\0vertex\0pixel", 30);

U32 readU32(const std::string& bytes, size_t at)
{
   U32 value = 0;
   for (size_t i = 0; i < 4; ++i)
      value |= U32(U8(bytes[at + i])) << (8 * i);
   return value;
}

void check(const std::string& bytes, const char* magic)
{
   GFXGLProgramCache::Record record;
   if (!GFXGLProgramCache::parseRecord(bytes.data(), bytes.size(), magic, kKey, record))
      return;
   if (record.payloadAt > bytes.size() || record.payloadLength != bytes.size() - record.payloadAt)
      abort();
   const std::string written = GFXGLProgramCache::makeRecord(
       magic, record.tag, kKey, bytes.data() + record.payloadAt, record.payloadLength);
   if (written != bytes)
      abort();
}

// The bytes with the hash field that the key length places rewritten to the
// hash of what follows it (unchanged when the lengths place it outside).
std::string withHashMadeRight(std::string bytes)
{
   if (bytes.size() < 12)
      return bytes;
   const size_t hashAt = size_t(readU32(bytes, 8)) + 16;
   if (hashAt > bytes.size() || bytes.size() - hashAt < 8)
      return bytes;
   // The writer computes the hash: take it from a record of the payload.
   const std::string rebuilt = GFXGLProgramCache::makeRecord(
       "    ", 0, std::string(), bytes.data() + hashAt + 8, bytes.size() - hashAt - 8);
   if (rebuilt.size() < 24)
      return bytes;
   std::memcpy(bytes.data() + hashAt, rebuilt.data() + 16, 8);
   return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (quietConsole(), true);
   (void)started;
   if (size == 0)
      return 0;
   const char* magic = data[0] & 1 ? "THS2" : "TPB2";
   const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
   check(bytes, magic);
   check(withHashMadeRight(bytes), magic);
   return 0;
}
