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
   ASSERT_GE(bytes.size(), 16 + key.size());
   EXPECT_EQ("TPB1", bytes.substr(0, 4));
   EXPECT_NE(0u, u32At(bytes, 4)); // the driver's format
   ASSERT_EQ(key.size(), u32At(bytes, 8));
   EXPECT_EQ(key, bytes.substr(12, key.size()));
   EXPECT_EQ(bytes.size() - 16 - key.size(), u32At(bytes, 12 + key.size()));
   EXPECT_GT(u32At(bytes, 12 + key.size()), 0u);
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
   const size_t binaryAt = 16 + keyOf(kVertex, kPixel).size();
   std::string damaged = good;
   for (size_t i = binaryAt; i < damaged.size(); ++i)
      damaged[i] = char(0xA5 ^ i);
   std::string otherKey = good;
   otherKey[12 + 2] ^= 1;
   std::string longBinary = good;
   longBinary[binaryAt - 4] = char(U8(longBinary[binaryAt - 4]) + 1);
   const struct
   {
      const char* what;
      std::string bytes;
   } cases[] = {
       {"damaged binary", damaged},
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
      EXPECT_EQ(good.substr(0, binaryAt - 4), replaced.substr(0, binaryAt - 4));
      EXPECT_EQ(replaced.size() - binaryAt, u32At(replaced, binaryAt - 4));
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

// Translating the same HLSL again is served from the folder: a kept record
// whose GLSL was changed comes back as it was changed, without a word.
TEST_F(ProgramCacheTest, AKeptTranslationIsTakenInsteadOfTranslating)
{
   GFXGLHLSL::Program first, again;
   std::string log;
   ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "a.hlsl", kHLSL, first, log)) << log;
   EXPECT_EQ(2, first.varyings[3]); // the float2 at TEXCOORD3
   std::vector<std::filesystem::path> kept;
   for (const auto& entry : std::filesystem::directory_iterator(mFolder / "programs"))
      if (entry.path().extension() == ".hlsl")
         kept.push_back(entry.path());
   ASSERT_EQ(1u, kept.size());
   const std::string bytes = fileBytes(kept[0]);
   ASSERT_EQ("THS1", bytes.substr(0, 4));
   const size_t keyLength = u32At(bytes, 8);
   const size_t payloadAt = 16 + keyLength;
   ASSERT_EQ(bytes.size() - payloadAt, u32At(bytes, payloadAt - 4));
   EXPECT_NE(std::string::npos, bytes.substr(12, keyLength).find(kHLSL));
   EXPECT_EQ(first.glsl, bytes.substr(payloadAt + GFXGLHLSL::MaxVaryings));

   std::string marked = bytes.substr(0, payloadAt - 4);
   const std::string payload = bytes.substr(payloadAt) + "// kept\n";
   for (U32 i = 0; i < 4; ++i)
      marked += char((payload.size() >> (8 * i)) & 0xFF);
   writeBytes(kept[0], marked + payload);
   ConsoleCapture console;
   log.clear();
   ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "b.hlsl", kHLSL, again, log));
   EXPECT_EQ(first.glsl + "// kept\n", again.glsl);
   EXPECT_EQ(0, std::memcmp(first.varyings, again.varyings, sizeof(first.varyings)));
   EXPECT_TRUE(console.all().empty());

   // A record that does not hold a translation is translated again and
   // replaced: components beyond four, no GLSL.
   std::string badComponents = bytes;
   badComponents[payloadAt] = 5;
   for (const std::string& bad : {badComponents, bytes.substr(0, payloadAt - 4) +
                                                      std::string("\x15\0\0\0", 4) +
                                                      std::string(GFXGLHLSL::MaxVaryings, '\0')})
   {
      writeBytes(kept[0], bad);
      GFXGLHLSL::Program redone;
      ASSERT_TRUE(GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "d.hlsl", kHLSL, redone, log));
      EXPECT_EQ(first.glsl, redone.glsl);
      EXPECT_TRUE(fileBytes(kept[0]) == bytes) << "the record was not replaced";
   }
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
