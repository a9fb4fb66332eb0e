// Linked programs kept between runs: the file a build writes (its layout read
// byte by byte), a later build served from it without compiling, and files
// that are damaged, cut short or of another key compiled again and replaced.
//
// The driver's binary is not the same from one compile to the next: Mesa's
// names the program object it was linked as ("GLSL<name>") and sums its
// bytes, so only builds served from one entry of Mesa's own shader cache
// give equal bytes. A replaced file is therefore checked as a record of its
// key that a later build is served from, never against earlier bytes.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "gfx/GL/gfxGLFixedFunction.h"
#include "gfx/GL/gfxGLHLSL.h"
#include "gfx/GL/gfxGLProgramCache.h"
#include "gfx/GL/gfxGLShader.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
const std::string kVertex = "#version 450\n"
                            "layout(location = 0) in vec4 position;\n"
                            "void main() { gl_Position = position; }\n";
const std::string kPixel = "#version 450\n"
                           "uniform vec4 tint;\n"
                           "out vec4 colour;\n"
                           "void main() { colour = tint; }\n";
// Sources no compiler takes.
const std::string kBroken = "#version 450\nthis is not a program\n";
// A vertex program in the engine's shader language.
const std::string kHLSL = "struct VertData { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                          "struct ConnectData { float4 hpos : POSITION; float2 uv : TEXCOORD3; };\n"
                          "ConnectData main( VertData IN )\n"
                          "{ ConnectData OUT; OUT.hpos = IN.position; OUT.uv = IN.uv; return OUT; }\n";

std::string fileBytes(const std::string& path)
{
   std::ifstream file(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
   std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

U32 u32At(const std::string& bytes, size_t at)
{
   return U32(U8(bytes[at])) | U32(U8(bytes[at + 1])) << 8 | U32(U8(bytes[at + 2])) << 16 |
          U32(U8(bytes[at + 3])) << 24;
}

U64 u64At(const std::string& bytes, size_t at)
{
   return U64(u32At(bytes, at)) | U64(u32At(bytes, at + 4)) << 32;
}

// FNV-1a, 64 bits: the payload's hash in a record.
U64 fnv1a(const std::string& bytes)
{
   U64 hash = 0xcbf29ce484222325ull;
   for (unsigned char c : bytes)
      hash = (hash ^ c) * 0x100000001b3ull;
   return hash;
}

std::string littleEndian(U64 value, U32 count)
{
   std::string bytes;
   for (U32 i = 0; i < count; ++i)
      bytes += char((value >> (8 * i)) & 0xFF);
   return bytes;
}

// A record written from the layout: magic, tag, key, payload with its
// length and hash.
std::string record(const char* magic, const std::string& key, const std::string& payload)
{
   return std::string(magic, 4) + littleEndian(0, 4) + littleEndian(key.size(), 4) + key +
          littleEndian(payload.size(), 4) + littleEndian(fnv1a(payload), 8) + payload;
}

// The .hlsl records in a folder.
std::vector<std::filesystem::path> translationFiles(const std::filesystem::path& folder)
{
   std::vector<std::filesystem::path> kept;
   for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".hlsl")
         kept.push_back(entry.path());
   return kept;
}

std::string keyOf(const std::string& vertex, const std::string& pixel)
{
   return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + '\0' +
          reinterpret_cast<const char*>(glGetString(GL_VERSION)) + '\0' + vertex + '\0' + pixel;
}

// The record with its binary filed under another key.
std::string refiled(const std::string& record, const std::string& key,
                    const std::string& otherKey)
{
   std::string filed = record.substr(0, 8);
   for (U32 i = 0; i < 4; ++i)
      filed += char((otherKey.size() >> (8 * i)) & 0xFF);
   return filed + otherKey + record.substr(12 + key.size());
}

// The file's inode: a store writes a new file and renames it over the old
// one, so an unchanged inode means nothing was stored.
ino_t inodeOf(const std::string& path)
{
   struct stat status = {};
   return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class ProgramCacheTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      GLDeviceTest::SetUp();
      Con::setVariable("$GFX::programCacheFolder", (mFolder / "programs").c_str());
   }
   void TearDown() override
   {
      Con::setVariable("$GFX::programCacheFolder", "");
      GLDeviceTest::TearDown();
   }
   // Builds, checks the program links and deletes it; whether it built.
   static bool builds(const std::string& vertex, const std::string& pixel)
   {
      GLuint program = GFXGLBuildProgram("test", vertex, pixel);
      GLint linked = GL_FALSE;
      if (program)
         glGetProgramiv(program, GL_LINK_STATUS, &linked);
      glDeleteProgram(program);
      return program && linked;
   }

   static bool driverKeepsBinaries()
   {
      GLint formats = 0;
      glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
      return formats > 0;
   }
   // Builds the good program; the bytes of the file it was kept in.
   static std::string buildAndRead()
   {
      EXPECT_TRUE(builds(kVertex, kPixel));
      return fileBytes(GFXGLProgramCache::fileFor(kVertex, kPixel));
   }

   TempDir mFolder;
};

TEST_F(ProgramCacheTest, ABuildKeepsItsBinaryInTheFileOfItsKey)
{
   if (!driverKeepsBinaries())
      GTEST_SKIP() << "this driver keeps no program binaries";
   const std::string bytes = buildAndRead();
   const std::string path = GFXGLProgramCache::fileFor(kVertex, kPixel);
   ASSERT_EQ(0u, path.rfind(mFolder / "programs/", 0)) << path;
   const std::string key = keyOf(kVertex, kPixel);
   ASSERT_GE(bytes.size(), 24 + key.size());
   EXPECT_EQ("TPB2", bytes.substr(0, 4));
   EXPECT_NE(0u, u32At(bytes, 4)); // the driver's format
   ASSERT_EQ(key.size(), u32At(bytes, 8));
   EXPECT_EQ(key, bytes.substr(12, key.size()));
   EXPECT_EQ(bytes.size() - 24 - key.size(), u32At(bytes, 12 + key.size()));
   EXPECT_GT(u32At(bytes, 12 + key.size()), 0u);
   EXPECT_EQ(fnv1a(bytes.substr(24 + key.size())), u64At(bytes, 16 + key.size()));
   // Other sources, another file.
   EXPECT_NE(path, GFXGLProgramCache::fileFor(kVertex, kBroken));
}

TEST_F(ProgramCacheTest, AKeptBinaryIsLoadedInsteadOfCompiling)
{
   if (!driverKeepsBinaries())
      GTEST_SKIP() << "this driver keeps no program binaries";
   const std::string good = buildAndRead();
   // The good binary filed under sources that do not compile: only a build
   // served from the file succeeds, and it says nothing.
   writeBytes(GFXGLProgramCache::fileFor(kVertex, kBroken),
              refiled(good, keyOf(kVertex, kPixel), keyOf(kVertex, kBroken)));
   ConsoleCapture console;
   EXPECT_TRUE(builds(kVertex, kBroken));
   EXPECT_TRUE(console.all().empty());
}

TEST_F(ProgramCacheTest, ABadFileIsCompiledAgainAndReplaced)
{
   if (!driverKeepsBinaries())
      GTEST_SKIP() << "this driver keeps no program binaries";
   const std::string good = buildAndRead();
   const std::string path = GFXGLProgramCache::fileFor(kVertex, kPixel);
   const size_t binaryAt = 24 + keyOf(kVertex, kPixel).size();
   const size_t lengthAt = binaryAt - 12;
   std::string damaged = good;
   for (size_t i = binaryAt; i < damaged.size(); ++i)
      damaged[i] = char(0xA5 ^ i);
   // One bit of the binary changed: the driver might take it, the hash does not.
   std::string flipped = good;
   flipped[binaryAt + (good.size() - binaryAt) / 2] ^= 0x10;
   std::string otherKey = good;
   otherKey[12 + 2] ^= 1;
   std::string longBinary = good;
   longBinary[lengthAt] = char(U8(longBinary[lengthAt]) + 1);
   const struct
   {
      const char* what;
      std::string bytes;
   } cases[] = {
       {"damaged binary", damaged},
       {"one bit of the binary changed", flipped},
       {"cut short", good.substr(0, binaryAt + 3)},
       {"header only", good.substr(0, 10)},
       {"another key", otherKey},
       {"binary length past the end", longBinary},
       {"not ours", "PNG\r\n" + good.substr(5)},
   };
   const std::string key = keyOf(kVertex, kPixel);
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      writeBytes(path, c.bytes);
      EXPECT_TRUE(builds(kVertex, kPixel));
      // Replaced by a record of this key holding a binary of the driver's
      // format...
      const std::string replaced = fileBytes(path);
      EXPECT_TRUE(replaced != c.bytes) << "the file was not replaced";
      ASSERT_GT(replaced.size(), binaryAt) << "the file was not replaced";
      EXPECT_EQ(good.substr(0, lengthAt), replaced.substr(0, lengthAt));
      EXPECT_EQ(replaced.size() - binaryAt, u32At(replaced, lengthAt));
      EXPECT_EQ(fnv1a(replaced.substr(binaryAt)), u64At(replaced, lengthAt + 4));
      // ...that a later build is served from without compiling (a compile
      // would store a new file)...
      const ino_t inode = inodeOf(path);
      ConsoleCapture console;
      EXPECT_TRUE(builds(kVertex, kPixel));
      EXPECT_EQ(inode, inodeOf(path)) << "the replaced file was compiled again";
      EXPECT_TRUE(fileBytes(path) == replaced);
      // ...and whose binary links alone: filed under sources that do not
      // compile, it still builds.
      writeBytes(GFXGLProgramCache::fileFor(kVertex, kBroken),
                 refiled(replaced, key, keyOf(kVertex, kBroken)));
      EXPECT_TRUE(builds(kVertex, kBroken));
      EXPECT_TRUE(console.all().empty());
   }
}

// Translating the same HLSL again is served from the folder when the kept
// record is whole: its payload matches its hash. A record whose payload was
// changed behind its hash, or that holds no translation, is translated again
// and replaced.
TEST_F(ProgramCacheTest, AKeptTranslationIsTakenOnlyWhenItsPayloadMatchesItsHash)
{
   GFXGLHLSL::Program first;
   std::string log;
   ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "a.hlsl", kHLSL, first, log)) << log;
   EXPECT_EQ(2, first.varyings[3]); // the float2 at TEXCOORD3
   EXPECT_FALSE(first.kept);
   const std::vector<std::filesystem::path> kept = translationFiles(mFolder / "programs");
   ASSERT_EQ(1u, kept.size());
   const std::string bytes = fileBytes(kept[0]);
   ASSERT_EQ("THS2", bytes.substr(0, 4));
   const size_t keyLength = u32At(bytes, 8);
   const std::string key = bytes.substr(12, keyLength);
   const size_t payloadAt = 24 + keyLength;
   const std::string payload = bytes.substr(payloadAt);
   EXPECT_NE(std::string::npos, key.find(kHLSL));
   EXPECT_EQ(first.glsl, payload.substr(GFXGLHLSL::MaxVaryings));
   ASSERT_EQ(record("THS2", key, payload), bytes); // the layout, hash included

   // A whole record is taken as it is, without a word.
   writeBytes(kept[0], record("THS2", key, payload + "// kept\n"));
   {
      ConsoleCapture console;
      GFXGLHLSL::Program again;
      ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "b.hlsl", kHLSL, again, log));
      EXPECT_EQ(first.glsl + "// kept\n", again.glsl);
      EXPECT_TRUE(again.kept);
      EXPECT_EQ(0, std::memcmp(first.varyings, again.varyings, sizeof(first.varyings)));
      EXPECT_TRUE(console.all().empty());
   }

   std::string changedBehindHash = bytes;
   changedBehindHash[payloadAt + GFXGLHLSL::MaxVaryings + 3] ^= 0x20;
   std::string badComponents = payload;
   badComponents[0] = 5;
   const struct
   {
      const char* what;
      std::string bytes;
   } cases[] = {
       {"a payload byte changed", changedBehindHash},
       {"a line added behind the hash",
        bytes.substr(0, payloadAt - 12) + littleEndian(payload.size() + 8, 4) +
            bytes.substr(payloadAt - 8, 8) + payload + "// kept\n"},
       {"components beyond four", record("THS2", key, badComponents)},
       {"no GLSL", record("THS2", key, std::string(GFXGLHLSL::MaxVaryings, '\0'))},
       {"the old layout", "THS1" + bytes.substr(4, payloadAt - 12) + payload},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      writeBytes(kept[0], c.bytes);
      GFXGLHLSL::Program redone;
      ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "d.hlsl", kHLSL, redone, log));
      EXPECT_EQ(first.glsl, redone.glsl);
      EXPECT_FALSE(redone.kept);
      EXPECT_TRUE(fileBytes(kept[0]) == bytes) << "the record was not replaced";
   }
}

// A whole record whose GLSL then does not build (a driver that refuses what
// another took, a translator fault an earlier build kept) is dropped and the
// HLSL translated again: the shader gets its program and the record is
// replaced by the good translation.
TEST_F(ProgramCacheTest, AKeptTranslationThatDoesNotBuildIsDroppedAndTranslatedAgain)
{
   const std::string pixelHLSL =
       "struct ConnectData { float2 uv : TEXCOORD3; };\n"
       "struct Fragout { float4 col : COLOR0; };\n"
       "Fragout main( ConnectData IN ) { Fragout OUT; OUT.col = float4(IN.uv, 0, 1); "
       "return OUT; }\n";
   std::filesystem::create_directories(mFolder / "hlsl");
   const std::string vertexFile = mFolder / "hlsl/v.hlsl", pixelFile = mFolder / "hlsl/p.hlsl";
   writeBytes(vertexFile, kHLSL);
   writeBytes(pixelFile, pixelHLSL);
   auto* first = static_cast<GFXGLShader*>(
       mDevice->createShader(vertexFile.c_str(), pixelFile.c_str(), 2.0f));
   ASSERT_NE(0u, first->getProgram());
   const std::vector<std::filesystem::path> kept = translationFiles(mFolder / "programs");
   ASSERT_EQ(2u, kept.size());
   std::vector<std::string> good;
   for (const auto& path : kept)
   {
      good.push_back(fileBytes(path));
      // The same record with GLSL no compiler takes, its hash made anew.
      const std::string& bytes = good.back();
      const size_t keyLength = u32At(bytes, 8);
      const std::string payload = bytes.substr(24 + keyLength);
      writeBytes(path, record("THS2", bytes.substr(12, keyLength),
                              payload.substr(0, GFXGLHLSL::MaxVaryings) + kBroken));
   }
   ConsoleCapture console;
   auto* again = static_cast<GFXGLShader*>(
       mDevice->createShader(vertexFile.c_str(), pixelFile.c_str(), 2.0f));
   EXPECT_NE(0u, again->getProgram());
   for (size_t i = 0; i < kept.size(); ++i)
      EXPECT_TRUE(fileBytes(kept[i]) == good[i]) << kept[i] << " was not replaced";
   // A later shader of the same files is served from the records again.
   auto* third = static_cast<GFXGLShader*>(
       mDevice->createShader(vertexFile.c_str(), pixelFile.c_str(), 2.0f));
   EXPECT_NE(0u, third->getProgram());
}

TEST_F(ProgramCacheTest, WithoutAFolderNothingIsKept)
{
   Con::setVariable("$GFX::programCacheFolder", "");
   EXPECT_EQ("", GFXGLProgramCache::fileFor(kVertex, kPixel));
   ASSERT_TRUE(builds(kVertex, kPixel));
   GFXGLHLSL::Program program;
   std::string log;
   ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "a.hlsl", kHLSL, program, log));
   EXPECT_FALSE(std::filesystem::exists(mFolder / "programs"));
}
} // namespace
