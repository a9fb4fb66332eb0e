/*
 * Frames a payload with its key and a hash, writes it under a name derived from that key, and
 * hands it back when key and hash still match. Program binaries and shader translations share this
 * path: loading runs through readRecord to parseRecord, storing through writeRecord to makeRecord.
 * The two kinds differ in magic, file suffix, tag and key. Nothing is held between calls: the
 * folder and the GL strings in a program's key are read anew, so load, store and fileFor need a
 * current context. Failures to read or write stay silent and amount to a miss.
 */
#include "gfx/GL/gfxGLProgramCache.h"

#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace GFXGLProgramCache
{
namespace
{
// Exactly four characters are written and compared, so the closing null never reaches the file.
constexpr char ProgramMagic[] = "TPB2";
constexpr char TranslationMagic[] = "THS2";
constexpr size_t HeaderBytes = 12; // magic, tag, key length
// With an empty key and payload a record is 12 + 12 = 24 bytes, the least that can parse.
constexpr size_t PayloadHeadBytes = 12; // payload length, payload hash

std::string folder()
{
   return Con::getVariable("$GFX::programCacheFolder");
}

// glGetString returns null on an error, and a std::string must not be built from null.
const char* glText(GLenum name)
{
   const char* text = reinterpret_cast<const char*>(glGetString(name));
   return text ? text : "";
}

// The null bytes keep the parts apart: without them the sources "ab" and "c" would give the same
// key as "a" and "bc".
std::string keyOf(const std::string& vertexSource, const std::string& fragmentSource)
{
   std::string key = glText(GL_RENDERER);
   key += '\0';
   key += glText(GL_VERSION);
   key += '\0';
   key += vertexSource;
   key += '\0';
   key += fragmentSource;
   return key;
}

// FNV-1a, 64 bits.
U64 hashOf(std::string_view text)
{
   U64 hash = 0xcbf29ce484222325ull;
   // Bytes are taken unsigned: a negative char would be sign-extended and disturb the upper bits
   // of the hash.
   for (unsigned char c : text)
      hash = (hash ^ c) * 0x100000001b3ull;
   return hash;
}

// An empty path means caching is off, and callers test for it. Keys with equal hashes share a
// file: the key inside tells them apart, and the later write replaces the earlier record.
std::string fileOfKey(const std::string& key, const char* suffix)
{
   const std::string base = folder();
   if (base.empty())
      return std::string();
   char name[40];
   std::snprintf(name, sizeof(name), "%016llx%s", static_cast<unsigned long long>(hashOf(key)),
                 suffix);
   return base + "/" + name;
}

bool driverKeepsBinaries()
{
   GLint formats = 0;
   glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
   return formats > 0;
}

// The lowest byte comes first: 2C 01 00 00 reads as 44 + 1 * 256 = 300. A count above 8 would
// shift beyond the 64 bits.
U64 readLE(const char* bytes, size_t count)
{
   U64 value = 0;
   for (size_t i = 0; i < count; ++i)
      value |= U64(U8(bytes[i])) << (8 * i);
   return value;
}

void appendLE(std::string& bytes, U64 value, size_t count)
{
   for (size_t i = 0; i < count; ++i)
      bytes += char((value >> (8 * i)) & 0xFF);
}

U64 hashOf(const char* bytes, size_t length)
{
   return hashOf(std::string_view(bytes, length));
}

// The size is tested before any byte is read, so an oversized file costs no memory. The error_code
// form makes a missing file a plain false instead of an exception.
bool readFile(const std::string& path, std::vector<char>& bytes)
{
   std::error_code error;
   const auto size = std::filesystem::file_size(path, error);
   if (error || size < HeaderBytes + PayloadHeadBytes || size > MaxFileBytes)
      return false;
   std::ifstream file(path, std::ios::binary);
   bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   return file.good() || file.eof();
}

// The record of the key in the file; its bytes stay in `bytes`.
bool readRecord(const std::string& path, const char* magic, const std::string& key,
                std::vector<char>& bytes, Record& record)
{
   return !path.empty() && readFile(path, bytes) &&
          parseRecord(bytes.data(), bytes.size(), magic, key, record);
}

void writeRecord(const std::string& path, const char* magic, U32 tag, const std::string& key,
                 const char* payload, size_t payloadLength)
{
   const std::string bytes = makeRecord(magic, tag, key, payload, payloadLength);
   if (path.empty() || bytes.empty())
      return;
   // Written beside and renamed, so that a reader never sees half a file.
   std::error_code error;
   std::filesystem::create_directories(folder(), error);
   const std::string temporary = path + ".new";
   {
      // The inner scope closes the stream, and so flushes it, before the rename gives the file its
      // final name.
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file.write(bytes.data(), std::streamsize(bytes.size()));
      if (!file.good())
         return;
   }
   std::filesystem::rename(temporary, path, error);
   if (error)
      std::filesystem::remove(temporary, error);
}
} // namespace

// The order of the tests keeps each read within size. The record is filled along the way, so its
// fields count only when the result is true.
bool parseRecord(const char* bytes, size_t size, const char* magic, const std::string& key,
                 Record& record)
{
   if (size < HeaderBytes + PayloadHeadBytes || size > MaxFileBytes ||
       std::memcmp(bytes, magic, 4) != 0)
      return false;
   record.tag = U32(readLE(bytes + 4, 4));
   const size_t keyLength = size_t(readLE(bytes + 8, 4));
   // The size is at least 24 here, so the subtraction cannot wrap: of 100 bytes a key may take at
   // most 76.
   if (keyLength != key.size() || keyLength > size - HeaderBytes - PayloadHeadBytes ||
       std::memcmp(bytes + HeaderBytes, key.data(), keyLength) != 0)
      return false;
   const char* payloadHead = bytes + HeaderBytes + keyLength;
   record.payloadAt = HeaderBytes + keyLength + PayloadHeadBytes;
   record.payloadLength = size_t(readLE(payloadHead, 4));
   // The length must fit exactly before the hash reads the payload: with 100 bytes and a key of
   // 40, payloadAt is 64 and only a length of 36 passes.
   return record.payloadLength == size - record.payloadAt &&
          readLE(payloadHead + 4, 8) == hashOf(bytes + record.payloadAt, record.payloadLength);
}

std::string makeRecord(const char* magic, U32 tag, const std::string& key, const char* payload,
                       size_t payloadLength)
{
   if (HeaderBytes + key.size() + PayloadHeadBytes + payloadLength > MaxFileBytes)
      return std::string();
   std::string bytes(magic, 4);
   appendLE(bytes, tag, 4);
   appendLE(bytes, key.size(), 4);
   bytes += key;
   appendLE(bytes, payloadLength, 4);
   appendLE(bytes, hashOf(payload, payloadLength), 8);
   bytes.append(payload, payloadLength);
   return bytes;
}

std::string fileFor(const std::string& vertexSource, const std::string& fragmentSource)
{
   return fileOfKey(keyOf(vertexSource, fragmentSource), ".bin");
}

GLuint load(const std::string& vertexSource, const std::string& fragmentSource)
{
   const std::string key = keyOf(vertexSource, fragmentSource);
   std::vector<char> bytes;
   Record record;
   if (!readRecord(fileOfKey(key, ".bin"), ProgramMagic, key, bytes, record) ||
       record.payloadLength == 0)
      return 0;
   GLuint program = glCreateProgram();
   glProgramBinary(program, record.tag, bytes.data() + record.payloadAt,
                   GLsizei(record.payloadLength));
   // glProgramBinary reports a refused binary through the link status, as a failed link would.
   GLint ok = GL_FALSE;
   glGetProgramiv(program, GL_LINK_STATUS, &ok);
   if (ok)
      return program;
   // The driver refused it: compiled again and replaced by the caller.
   glDeleteProgram(program);
   // Errors left by the refusal are drained, or a later glGetError would blame an unrelated call.
   while (glGetError() != GL_NO_ERROR)
      ;
   return 0;
}

void prepare(GLuint program)
{
   if (!folder().empty())
      glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void store(GLuint program, const std::string& vertexSource, const std::string& fragmentSource)
{
   const std::string key = keyOf(vertexSource, fragmentSource);
   const std::string path = fileOfKey(key, ".bin");
   if (path.empty() || !driverKeepsBinaries())
      return;
   GLint length = 0;
   glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
   // A binary too large for a record is given up before it is fetched.
   if (length <= 0 || HeaderBytes + key.size() + PayloadHeadBytes + size_t(length) > MaxFileBytes)
      return;
   std::vector<char> binary(static_cast<size_t>(length));
   GLenum format = 0;
   GLsizei written = 0;
   glGetProgramBinary(program, length, &written, &format, binary.data());
   // Only the bytes the driver reports as written are stored, not the whole buffer.
   if (written > 0)
      writeRecord(path, ProgramMagic, format, key, binary.data(), size_t(written));
}

std::string translationFileFor(const std::string& key)
{
   return fileOfKey(key, ".hlsl");
}

// Unlike load, this accepts an empty payload; payload is left untouched on false.
bool loadTranslation(const std::string& key, std::string& payload)
{
   std::vector<char> bytes;
   Record record;
   if (!readRecord(translationFileFor(key), TranslationMagic, key, bytes, record))
      return false;
   payload.assign(bytes.data() + record.payloadAt, record.payloadLength);
   return true;
}

void forgetTranslation(const std::string& key)
{
   const std::string path = translationFileFor(key);
   std::error_code error;
   if (!path.empty())
      std::filesystem::remove(path, error);
}

void storeTranslation(const std::string& key, const std::string& payload)
{
   writeRecord(translationFileFor(key), TranslationMagic, 0, key, payload.data(), payload.size());
}
} // namespace GFXGLProgramCache
