// GFXGLProgramCache: linked programs kept on disk between runs. The first
// GLSL compile of a process costs a software renderer a tenth of a second
// (the compiler sets itself up), so the device loads the program binaries
// of earlier runs instead of compiling them again.
//
// The folder is the value of the console variable "$GFX::programCacheFolder";
// empty (the default) keeps nothing. One file per program, named by a hash of
// its key (renderer, driver version, both sources); the key itself is in the
// file and must match:
//
//   offset  size  field
//   0       4     "TPB2"
//   4       4     binary format (u32, little-endian, as the driver named it)
//   8       4     key length K (u32)
//   12      K     key: renderer \0 version \0 vertex source \0 pixel source
//   12+K    4     binary length B (u32)
//   16+K    8     FNV-1a (64 bits, little-endian) of the binary
//   24+K    B     the driver's program binary
//
// A file that does not parse, whose key differs, whose binary does not match
// its hash, or whose binary the driver refuses (another driver build) is
// compiled again and replaced. Files larger than MaxFileBytes are not read.
// Main thread only.
#pragma once

#include "platform/types.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

namespace GFXGLProgramCache
{
constexpr U32 MaxFileBytes = 16u << 20;

// Where a record's parts lie in its bytes.
struct Record
{
   U32 tag = 0;
   size_t payloadAt = 0;
   size_t payloadLength = 0;
};
// Parses a whole record of the magic ("TPB2" or "THS2") and the key: false
// for anything else (another magic or key, lengths that do not add up to the
// size, a payload that does not match its hash, more than MaxFileBytes).
bool parseRecord(const char* bytes, size_t size, const char* magic, const std::string& key,
                 Record& record);
// The bytes of a record (empty when it would exceed MaxFileBytes).
std::string makeRecord(const char* magic, U32 tag, const std::string& key, const char* payload,
                       size_t payloadLength);

// The program of the key loaded from the folder, or 0 when it has none (or
// caching is off).
GLuint load(const std::string& vertexSource, const std::string& fragmentSource);
// Asks the driver to keep the program's binary retrievable: before linking.
void prepare(GLuint program);
// Writes a linked program's binary to the folder (nothing when caching is off).
void store(GLuint program, const std::string& vertexSource, const std::string& fragmentSource);
// The file a program of these sources is kept in ("" when caching is off).
std::string fileFor(const std::string& vertexSource, const std::string& fragmentSource);

// Shader translations are kept the same way ("THS2" in place of "TPB2", the
// tag 0, the payload the translator's output), in a file named by the hash of
// the key and ending in ".hlsl"; the key says everything the output depends
// on. False when the folder holds no such record (or caching is off).
bool loadTranslation(const std::string& key, std::string& payload);
void storeTranslation(const std::string& key, const std::string& payload);
// Drops the kept translation of the key (one whose program then failed).
void forgetTranslation(const std::string& key);
std::string translationFileFor(const std::string& key);
} // namespace GFXGLProgramCache
