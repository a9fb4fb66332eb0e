#include "gfx/GL/gfxGLProgramCache.h"

#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace GFXGLProgramCache
{
namespace
{
constexpr char ProgramMagic[4] = {'T', 'P', 'B', '1'};
constexpr char TranslationMagic[4] = {'T', 'H', 'S', '1'};
constexpr size_t HeaderBytes = 12; // magic, tag, key length

std::string folder()
{
   return Con::getVariable("$GFX::programCacheFolder");
}

const char* glText(GLenum name)
{
   const char* text = reinterpret_cast<const char*>(glGetString(name));
   return text ? text : "";
}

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
U64 hashOf(const std::string& text)
{
   U64 hash = 0xcbf29ce484222325ull;
   for (unsigned char c : text)
      hash = (hash ^ c) * 0x100000001b3ull;
   return hash;
}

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

U32 readU32(const std::vector<char>& bytes, size_t at)
{
   U32 value = 0;
   for (size_t i = 0; i < 4; ++i)
      value |= U32(U8(bytes[at + i])) << (8 * i);
   return value;
}

void appendU32(std::string& bytes, U32 value)
{
   for (U32 i = 0; i < 4; ++i)
      bytes += char((value >> (8 * i)) & 0xFF);
}

bool readFile(const std::string& path, std::vector<char>& bytes)
{
   std::error_code error;
   const auto size = std::filesystem::file_size(path, error);
   if (error || size < HeaderBytes + 4 || size > MaxFileBytes)
      return false;
   std::ifstream file(path, std::ios::binary);
   bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   return file.good() || file.eof();
}

// One kept record: magic, a 32-bit tag, the key with its length, the payload
// with its length. Its payload when the file parses and holds this key.
struct Record
{
   U32 tag = 0;
   std::vector<char> bytes;
   size_t payloadAt = 0;
   size_t payloadLength = 0;
};

bool readRecord(const std::string& path, const char (&magic)[4], const std::string& key,
                Record& record)
{
   std::vector<char>& bytes = record.bytes;
   if (path.empty() || !readFile(path, bytes) || std::memcmp(bytes.data(), magic, 4) != 0)
      return false;
   record.tag = readU32(bytes, 4);
   const size_t keyLength = readU32(bytes, 8);
   if (keyLength > bytes.size() - HeaderBytes - 4)
      return false;
   if (key.size() != keyLength || std::memcmp(bytes.data() + HeaderBytes, key.data(), keyLength))
      return false;
   record.payloadAt = HeaderBytes + keyLength + 4;
   record.payloadLength = readU32(bytes, record.payloadAt - 4);
   return record.payloadLength == bytes.size() - record.payloadAt;
}

void writeRecord(const std::string& path, const char (&magic)[4], U32 tag, const std::string& key,
                 const char* payload, size_t payloadLength)
{
   if (path.empty() || HeaderBytes + key.size() + 4 + payloadLength > MaxFileBytes)
      return;
   std::string bytes(magic, 4);
   appendU32(bytes, tag);
   appendU32(bytes, U32(key.size()));
   bytes += key;
   appendU32(bytes, U32(payloadLength));
   bytes.append(payload, payloadLength);
   // Written beside and renamed, so that a reader never sees half a file.
   std::error_code error;
   std::filesystem::create_directories(folder(), error);
   const std::string temporary = path + ".new";
   {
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

std::string fileFor(const std::string& vertexSource, const std::string& fragmentSource)
{
   return fileOfKey(keyOf(vertexSource, fragmentSource), ".bin");
}

GLuint load(const std::string& vertexSource, const std::string& fragmentSource)
{
   const std::string key = keyOf(vertexSource, fragmentSource);
   Record record;
   if (!readRecord(fileOfKey(key, ".bin"), ProgramMagic, key, record) || record.payloadLength == 0)
      return 0;
   GLuint program = glCreateProgram();
   glProgramBinary(program, record.tag, record.bytes.data() + record.payloadAt,
                   GLsizei(record.payloadLength));
   GLint ok = GL_FALSE;
   glGetProgramiv(program, GL_LINK_STATUS, &ok);
   if (ok)
      return program;
   // The driver refused it: compiled again and replaced by the caller.
   glDeleteProgram(program);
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
   if (length <= 0 || HeaderBytes + key.size() + 4 + size_t(length) > MaxFileBytes)
      return;
   std::vector<char> binary(static_cast<size_t>(length));
   GLenum format = 0;
   GLsizei written = 0;
   glGetProgramBinary(program, length, &written, &format, binary.data());
   if (written > 0)
      writeRecord(path, ProgramMagic, format, key, binary.data(), size_t(written));
}

std::string translationFileFor(const std::string& key)
{
   return fileOfKey(key, ".hlsl");
}

bool loadTranslation(const std::string& key, std::string& payload)
{
   Record record;
   if (!readRecord(translationFileFor(key), TranslationMagic, key, record))
      return false;
   payload.assign(record.bytes.data() + record.payloadAt, record.payloadLength);
   return true;
}

void storeTranslation(const std::string& key, const std::string& payload)
{
   writeRecord(translationFileFor(key), TranslationMagic, 0, key, payload.data(), payload.size());
}
} // namespace GFXGLProgramCache
