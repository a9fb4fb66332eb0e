// Linked programs kept between runs: the file a build writes (its layout read
// byte by byte), a later build served from it without compiling, and files
// that are damaged, cut short or of another key compiled again and replaced.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "gfx/GL/gfxGLFixedFunction.h"
#include "gfx/GL/gfxGLProgramCache.h"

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
   const std::string key = keyOf(kVertex, kPixel), brokenKey = keyOf(kVertex, kBroken);
   std::string filed = good.substr(0, 8);
   for (U32 i = 0; i < 4; ++i)
      filed += char((brokenKey.size() >> (8 * i)) & 0xFF);
   filed += brokenKey + good.substr(12 + key.size());
   writeBytes(GFXGLProgramCache::fileFor(kVertex, kBroken), filed);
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
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.what);
      writeBytes(path, c.bytes);
      EXPECT_TRUE(builds(kVertex, kPixel));
      EXPECT_TRUE(fileBytes(path) == good) << "the file was not replaced";
   }
}

TEST_F(ProgramCacheTest, WithoutAFolderNothingIsKept)
{
   Con::setVariable("$GFX::programCacheFolder", "");
   EXPECT_EQ("", GFXGLProgramCache::fileFor(kVertex, kPixel));
   ASSERT_TRUE(builds(kVertex, kPixel));
   EXPECT_FALSE(std::filesystem::exists(mFolder / "programs"));
}
} // namespace
