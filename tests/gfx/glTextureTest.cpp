// Textures of the OpenGL device drawn and read back: bitmaps of each format,
// DDS files (blocks and 32-bit colour), mip levels, locking, render targets,
// the back buffer copy, and cube maps static and dynamic.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/GL/gfxGLCubemap.h"
#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/ddsFile.h"
#include "imageFixtures.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/sceneObject.h"

namespace
{
std::unique_ptr<DDSFile> loadDDS(const char* name)
{
   std::vector<U8> bytes = ImageFixtures::bytesOf(name);
   auto stream = ImageFixtures::streamOver(bytes);
   auto dds = std::make_unique<DDSFile>();
   ConsoleCapture quiet;
   EXPECT_TRUE(dds->read(*stream)) << name;
   return dds;
}

class GLTextureTest : public GLDeviceTest
{
protected:
   // Draws the texture's texels 1:1 at (x, y), texture colour and alpha only.
   void drawTexels(GFXTextureObject* texture, S32 x, S32 y, S32 w = 0, S32 h = 0)
   {
      textured(texture);
      mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
      mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1);
      drawQuad(x, y, w ? w : S32(texture->getTextureWidth()),
               h ? h : S32(texture->getTextureHeight()), ColorI(255, 255, 255));
   }
};

// --- bitmaps ------------------------------------------------------------------------------

// Each bitmap format samples as Direct3D samples it: alpha-only formats give
// black with the alpha, luminance grey, formats without alpha alpha 1.
TEST_F(GLTextureTest, BitmapsOfEachFormatDrawTheirTexelsTopRowFirst)
{
   const struct
   {
      GFXFormat format;
      U8 bytes[2][4]; // two texels, one above the other
      ColorI sampled[2];
   } cases[] = {
       {GFXFormatR8G8B8A8, {{10, 20, 30, 40}, {50, 60, 70, 80}},
        {ColorI(10, 20, 30, 40), ColorI(50, 60, 70, 80)}},
       {GFXFormatR8G8B8, {{10, 20, 30}, {200, 150, 100}},
        {ColorI(10, 20, 30, 255), ColorI(200, 150, 100, 255)}},
       {GFXFormatR8G8B8X8, {{10, 20, 30, 0}, {50, 60, 70, 9}},
        {ColorI(10, 20, 30, 255), ColorI(50, 60, 70, 255)}},
       {GFXFormatA8, {{77}, {200}}, {ColorI(0, 0, 0, 77), ColorI(0, 0, 0, 200)}},
       {GFXFormatL8, {{77}, {200}}, {ColorI(77, 77, 77, 255), ColorI(200, 200, 200, 255)}},
       // 5-6-5 words, red in the top bits: pure red, pure blue.
       {GFXFormatR5G6B5, {{0x00, 0xF8}, {0x1F, 0x00}},
        {ColorI(255, 0, 0, 255), ColorI(0, 0, 255, 255)}},
   };
   for (const auto& c : cases)
   {
      GBitmap* bitmap = new GBitmap(1, 2, false, c.format);
      for (U32 row = 0; row < 2; ++row)
         std::copy(c.bytes[row], c.bytes[row] + bitmap->getBytesPerPixel(),
                   bitmap->getAddress(0, row));
      GFXTexHandle texture(bitmap, &GFXDefaultStaticDiffuseProfile, true);
      ASSERT_TRUE(texture) << GFXEnumNames::format(c.format);
      // 24-bit colour is made 32-bit, as on Direct3D.
      EXPECT_EQ(c.format == GFXFormatR8G8B8 ? GFXFormatR8G8B8A8 : c.format, texture->getFormat());
      mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 0), 1.0f, 0);
      drawTexels(texture, 3, 4);
      auto pixels = read();
      for (U32 row = 0; row < 2; ++row)
         EXPECT_EQ(c.sampled[row], pixel(*pixels, 3, 4 + row))
             << GFXEnumNames::format(c.format) << " row " << row;
   }
}

// A bitmap whose bytes a pixel are not those its format uploads (made in
// memory: no file brings one) is refused rather than read past its end.
TEST_F(GLTextureTest, BitmapsWhosePixelsDoNotFitTheirFormatAreRefused)
{
   for (GFXFormat format : {GFXFormatL16, GFXFormatR16G16, GFXFormatR5G5B5X1,
                            GFXFormatR32G32B32A32F, GFXFormatDXT1})
   {
      ConsoleCapture capture;
      GFXTexHandle texture(new GBitmap(16, 16, false, format), &GFXDefaultStaticDiffuseProfile,
                           true);
      EXPECT_FALSE(texture) << GFXEnumNames::format(format);
      EXPECT_FALSE(capture.errors().empty()) << GFXEnumNames::format(format);
   }
}

TEST_F(GLTextureTest, DDSFilesDrawAsTheirBlocksAndChannelMasksSay)
{
   // DXT1 8 x 8: rows of colour 0 (red), colour 1 (blue), 2/3 red + 1/3
   // blue, 1/3 red + 2/3 blue; its levels 1, 2, 3 are red, blue, red.
   auto dxt1 = loadDDS("dxt1.dds");
   GFXTexHandle texture;
   ASSERT_TRUE(texture.setFromDDS(dxt1.get(), &GFXDefaultStaticDiffuseProfile, false));
   EXPECT_EQ(4u, texture->getMipLevels());
   drawTexels(texture, 0, 0);
   auto pixels = read();
   const ColorI rows[4] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};
   for (U32 y = 0; y < 8; ++y)
      for (U32 x = 0; x < 8; ++x)
         ASSERT_TRUE(closeTo(rows[y % 4], pixel(*pixels, x, y), 2))
             << x << ", " << y << ": " << pixel(*pixels, x, y);
   mDevice->setSamplerStateCached(0, GFXSAMPMipFilter, GFXTextureFilterPoint);
   const struct
   {
      S32 side;
      ColorI colour;
   } levels[] = {{4, {255, 0, 0}}, {2, {0, 0, 255}}, {1, {255, 0, 0}}};
   for (const auto& level : levels)
   {
      drawTexels(texture, 20, 20, level.side, level.side);
      EXPECT_TRUE(closeTo(level.colour, pixel(*read(), 20, 20), 2))
          << "level of side " << level.side << ": " << pixel(*read(), 20, 20);
   }

   // DXT3 alpha 17 i for pixel i; A8R8G8B8 bytes B, G, R, A.
   auto dxt3 = loadDDS("dxt3.dds");
   ASSERT_TRUE(texture.setFromDDS(dxt3.get(), &GFXDefaultStaticDiffuseProfile, false));
   mDevice->setSamplerStateCached(0, GFXSAMPMipFilter, GFXTextureFilterNone);
   drawTexels(texture, 0, 10);
   pixels = read();
   for (U32 i = 0; i < 16; ++i)
      EXPECT_EQ(ColorI(0, 255, 0, U8(17 * i)), pixel(*pixels, i % 4, 10 + i / 4)) << i;
   auto argb = loadDDS("argb.dds");
   ASSERT_TRUE(texture.setFromDDS(argb.get(), &GFXDefaultStaticDiffuseProfile, false));
   drawTexels(texture, 0, 16);
   pixels = read();
   EXPECT_EQ(ColorI(10, 20, 30, 255), pixel(*pixels, 0, 16));
   EXPECT_EQ(ColorI(40, 50, 60, 128), pixel(*pixels, 1, 16));
   EXPECT_EQ(ColorI(70, 80, 90, 0), pixel(*pixels, 0, 17));
   EXPECT_EQ(ColorI(100, 110, 120, 64), pixel(*pixels, 1, 17));
}

// A DXT1 file of the size with two levels, its blocks from a fixed sequence
// of bytes (any eight bytes are a block); the header is laid out as the
// format says: magic, 124, flags (caps, height, width, pixel format, linear
// size, mip count), height, width, linear size, depth, mip count, 11
// reserved, the 32-byte pixel format (four-character code "DXT1"), caps.
std::vector<U8> dxt1File(U32 width, U32 height)
{
   std::vector<U8> bytes(128, 0);
   const auto put = [&](size_t at, U32 value) { std::memcpy(&bytes[at], &value, 4); };
   std::memcpy(bytes.data(), "DDS ", 4);
   put(4, 124);
   put(8, 0x1007 | 0x80000 | 0x20000);
   put(12, height);
   put(16, width);
   put(20, ((width + 3) / 4) * ((height + 3) / 4) * 8);
   put(28, 2);
   put(76, 32);
   put(80, 0x4);
   std::memcpy(&bytes[84], "DXT1", 4);
   put(108, 0x1000 | 0x400000 | 0x8);
   U32 seed = 12345;
   for (U32 level = 0; level < 2; ++level)
   {
      const U32 w = std::max(1u, width >> level), h = std::max(1u, height >> level);
      for (U32 i = 0; i < ((w + 3) / 4) * ((h + 3) / 4) * 8; ++i)
      {
         seed = seed * 1103515245u + 12345u;
         bytes.push_back(U8(seed >> 16));
      }
   }
   return bytes;
}

// A folder of pictures the resource manager reads, made the working
// directory for the life of the guard.
struct PictureFolder
{
   TempDir root;
   WorkingDirectory cwd{root.path()};
   ResourceManagerScope resources;

   // Writes art/name.dds; the base name loads it.
   std::string put(const std::string& name, const std::vector<U8>& bytes)
   {
      std::filesystem::create_directories(root / "art");
      writeFileBytes(root / ("art/" + name + ".dds"), bytes);
      const char* mods[] = {"art"};
      ResManager::get()->setModPaths(1, mods);
      return "art/" + name;
   }
};

// A block-compressed file goes to the texture a band of block rows at a
// time: every texel of a picture many bands high (the last band cut inside
// its blocks) is what the blocks say.
TEST_F(GLTextureTest, ALargeDXTFileIsUploadedBandByBandWithEveryTexelItsBlockSays)
{
   const U32 width = 1024, height = 302;
   const std::vector<U8> file = dxt1File(width, height);
   PictureFolder folder;
   GFXTexHandle texture(folder.put("big", file).c_str(), &GFXDefaultStaticDiffuseProfile);
   ASSERT_NE(nullptr, texture.get());
   EXPECT_EQ(width, texture->getTextureWidth());
   EXPECT_EQ(height, texture->getTextureHeight());
   std::vector<U8> want(size_t(width) * height * 4);
   DXTDecoder::decodeImage(GFXFormatDXT1, file.data() + 128, width, height, want.data());
   GBitmap got(width, height, false, GFXFormatR8G8B8A8);
   ASSERT_TRUE(GFXGLTextureObject::readLevel0(
       static_cast<GFXGLTextureObject*>(texture.get())->getGLName(), width, height, &got));
   U32 wrong = 0;
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
      {
         const U8* w = &want[(size_t(y) * width + x) * 4];
         if (!closeTo(ColorI(w[0], w[1], w[2], w[3]), pixel(got, x, y), 2) && wrong++ < 5)
            ADD_FAILURE() << "texel " << x << ", " << y << " is " << pixel(got, x, y)
                          << ", its block says " << ColorI(w[0], w[1], w[2], w[3]);
      }
   EXPECT_EQ(0u, wrong);
   EXPECT_TRUE(mDevice->checkGLErrors("the upload"));
}

// A file cut short makes no texture and says so as the whole-file reading
// does, whether its levels would go straight to the texture or be kept.
TEST_F(GLTextureTest, ADXTFileCutShortMakesNoTextureAndSaysWhy)
{
   std::vector<U8> file = dxt1File(64, 64);
   file.pop_back();
   PictureFolder folder;
   const std::string path = folder.put("short", file);
   GFXTextureManager* manager = GFXDevice::getActive()->getTextureManager();
   const U32 before = manager->getTextureCount();
   for (GFXTextureProfile* profile : {&GFXDefaultStaticDiffuseProfile, &GFXDefaultPersistentProfile})
   {
      ConsoleCapture capture;
      GFXTexHandle texture(path.c_str(), profile);
      EXPECT_EQ(nullptr, texture.get());
      const std::vector<std::string> errors = capture.errors();
      ASSERT_LE(2u, errors.size());
      EXPECT_EQ("DDSFile::SurfaceData::addNextMip - failed to read mip!", errors[0]);
      EXPECT_EQ("Unable to load .dds from memory", errors[1]);
   }
   EXPECT_EQ(before, manager->getTextureCount());
}

// A lock shows the level in Direct3D's byte order (blue, green, red, alpha)
// and what is written goes up with the unlock; a render target's lock reads
// what was drawn.
TEST_F(GLTextureTest, LockingReadsAndWritesTheLevel)
{
   GBitmap* bitmap = new GBitmap(4, 4, false, GFXFormatR8G8B8A8);
   for (U32 i = 0; i < 16; ++i)
      bitmap->setColor(i % 4, i / 4, ColorI(U8(i * 10), U8(i), U8(255 - i), 255));
   GFXTexHandle texture(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   const RectI area(1, 2, 2, 1);
   GFXLockedRect* locked = texture->lock(0, &area);
   ASSERT_NE(nullptr, locked);
   EXPECT_EQ(8, locked->pitch);
   const U8 texel9[4] = {255 - 9, 9, 90, 255};
   EXPECT_TRUE(std::equal(texel9, texel9 + 4, locked->bits)); // texel (1, 2)
   const U8 red[4] = {0, 0, 255, 255};
   std::copy(red, red + 4, locked->bits + 4); // texel (2, 2)
   texture->unlock(0);
   drawTexels(texture, 0, 0);
   auto pixels = read();
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*pixels, 2, 2));
   EXPECT_EQ(ColorI(90, 9, 246), pixel(*pixels, 1, 2));
   // Outside the level: refused.
   const RectI outside(3, 3, 2, 2);
   ConsoleCapture capture;
   EXPECT_EQ(nullptr, texture->lock(0, &outside));
   EXPECT_EQ(1u, capture.errors().size());

   GFXLockedRect* target = mTarget->lock();
   ASSERT_NE(nullptr, target);
   const U8* texel = target->bits + 2 * target->pitch + 2 * 4;
   EXPECT_EQ(255, texel[2]); // red, in the third byte
   EXPECT_EQ(0, texel[0]);
   mTarget->unlock();
}

// copyBackBuffer stretches the current colour target into its 512 x 512
// copy, top row on top.
TEST_F(GLTextureTest, TheBackBufferCopyHoldsTheCurrentTarget)
{
   untextured();
   // The scissor test covers the target; the copy is larger than the target.
   mDevice->setRenderState(GFXRSScissorTestEnable, 1);
   drawQuad(0, 0, S32(Size), S32(Size / 2), ColorI(255, 0, 0));
   drawQuad(0, S32(Size / 2), S32(Size), S32(Size / 2), ColorI(0, 0, 255));
   mDevice->copyBackBuffer();
   GFXTextureObject* copy = mDevice->getBackBufferCopy();
   ASSERT_NE(nullptr, copy);
   EXPECT_EQ(512u, copy->getTextureWidth());
   auto pixels = read(copy);
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*pixels, 100, 10));
   EXPECT_EQ(ColorI(0, 0, 255), pixel(*pixels, 100, 500));
   // The back buffer itself once no target is set.
   mDevice->setRenderTarget(nullptr);
   mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 255, 0), 1.0f, 0);
   mDevice->copyBackBuffer();
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*read(copy), 256, 256));
}

// --- cube maps ------------------------------------------------------------------------------

// A scene object that surrounds the origin with six quads, one colour per
// direction, at distance 5.
class SixWalls : public SceneObject
{
public:
   static inline const ColorI kColours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                             {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
   static inline const Point3F kDirections[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

   SixWalls()
   {
      mTypeMask = 8;
      mObjBox = Box3F(-10, -10, -10, 10, 10, 10);
      resetWorldBox();
      resetRenderWorldBox();
   }
   // Hands the render bins one instance that draws the walls (once per state).
   bool prepareRender(SceneState* state, U32 key, U32, bool) override
   {
      if (getLastState() == state && getLastStateKey() == key)
         return false;
      setLastState(state, key);
      gRenderInstManager.addObjectInst(this, state);
      return false;
   }
   void renderObject(SceneState*, RenderInst*) override
   {
      GFXDevice* device = GFXDevice::getActive();
      device->setRenderState(GFXRSCullMode, GFXCullNone);
      device->setRenderState(GFXRSLighting, 0);
      device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
      GFXVertexBufferHandle buffer;
      buffer.set(device, 36, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
      GFXVertexPC* v = static_cast<GFXVertexPC*>(buffer.lock(0, 36));
      for (U32 face = 0; face < 6; ++face)
      {
         // Two axes across the direction, the wall 20 wide.
         const Point3F d = kDirections[face] * 5.0f;
         const Point3F a = std::abs(d.x) > 0 ? Point3F(0, 10, 0) : Point3F(10, 0, 0);
         const Point3F b = std::abs(d.z) > 0 ? Point3F(0, 10, 0) : Point3F(0, 0, 10);
         const Point3F corners[6] = {d - a - b, d + a - b, d + a + b, d - a - b, d + a + b, d - a + b};
         for (U32 i = 0; i < 6; ++i)
            v[face * 6 + i] = {corners[i], kColours[face]};
      }
      buffer.unlock();
      device->setCurrentVertexBuffer(buffer);
      device->drawPrimitive(GFXTriangleList, 0, 12);
   }
};

// A vertex with a three-component texture coordinate (set 0 of size 3).
struct VertexCube
{
   static constexpr U32 FormatCode = 0x002 | 0x040 | 0x100 | (1 << 16);
   Point3F point;
   GFXVertexColor color;
   Point3F uvw;
};

class GLCubeTest : public GLTextureTest
{
protected:
   // With the cube map on stage 0: a quad per axis direction, its texture
   // coordinate that direction, samples the face of that direction.
   void expectEachDirectionSamplesItsFace()
   {
      for (U32 face = 0; face < 6; ++face)
      {
         const Point3F d = SixWalls::kDirections[face];
         const F32 x = F32(face * 4) - 0.5f;
         const VertexCube quad[4] = {{{x, -0.5f, 0}, ColorI(255, 255, 255), d},
                                     {{x + 2, -0.5f, 0}, ColorI(255, 255, 255), d},
                                     {{x, 1.5f, 0}, ColorI(255, 255, 255), d},
                                     {{x + 2, 1.5f, 0}, ColorI(255, 255, 255), d}};
         drawVertices(quad, 4, GFXTriangleStrip, 2);
      }
      auto pixels = read();
      for (U32 face = 0; face < 6; ++face)
         EXPECT_EQ(SixWalls::kColours[face], pixel(*pixels, face * 4, 0)) << "direction " << face;
   }
};

TEST_F(GLCubeTest, ADynamicCubeMapShowsTheSceneInEachFacesDirection)
{
   SceneGraph scene(true);
   gClientSceneGraph = &scene;
   SceneRoot root;
   scene.addObjectToScene(&root);
   SixWalls walls;
   gClientContainer.addObject(&walls);
   scene.addObjectToScene(&walls);
   {
      ConsoleCapture quiet; // no warning material here
      gRenderInstManager.init();
   }
   std::unique_ptr<GFXCubemap> cube(mDevice->createCubemap());
   cube->initDynamic(16);
   mDevice->setViewMatrix(MatrixF());
   cube->updateDynamic(Point3F(0, 0, 0));
   EXPECT_FALSE(scene.isReflectPass());
   GFXGLCubemap* glCube = static_cast<GFXGLCubemap*>(cube.get());
   EXPECT_TRUE(glCube->isUpdated());
   // The render target and depth-stencil came back.
   EXPECT_EQ(mTarget.get(), mDevice->getRenderTarget(0));
   for (U32 face = 0; face < 6; ++face)
      EXPECT_EQ(SixWalls::kColours[face], pixel(*read(glCube->getFace(face)), 8, 8))
          << "face " << face;

   // Sampled by direction: each major axis gives its face.
   useTarget(mTarget);
   mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0), 1.0f, 0);
   mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   mDevice->setTextureStageState(0, GFXTSSColorArg1, 2);
   mDevice->setCubeTexture(0, cube.get());
   expectEachDirectionSamplesItsFace();

   // A reset takes the faces with it; they are drawn again after.
   mDevice->setCubeTexture(0, nullptr);
   mDevice->reset();
   EXPECT_FALSE(glCube->isUpdated());
   cube->updateDynamic(Point3F(0, 0, 0));
   EXPECT_EQ(SixWalls::kColours[4], pixel(*read(glCube->getFace(4)), 8, 8));
   gRenderInstManager.shutdown();
   scene.removeObjectFromScene(&walls);
   gClientContainer.removeObject(&walls);
   scene.removeObjectFromScene(&root);
   gClientSceneGraph = nullptr;
}

TEST_F(GLCubeTest, AStaticCubeMapTakesItsSixFaceTextures)
{
   GFXTexHandle faces[6];
   for (U32 i = 0; i < 6; ++i)
   {
      GBitmap* bitmap = new GBitmap(2, 2, false, GFXFormatR8G8B8A8);
      for (U32 p = 0; p < 4; ++p)
         bitmap->setColor(p % 2, p / 2, SixWalls::kColours[i]);
      faces[i].setFromBitmap(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   }
   std::unique_ptr<GFXCubemap> cube(mDevice->createCubemap());
   cube->initStatic(faces);
   textured(nullptr);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   mDevice->setCubeTexture(0, cube.get());
   expectEachDirectionSamplesItsFace();
}
// Cube maps of face files through the resource manager: the faces must be
// squares of one size.
class GLCubeFilesTest : public GLCubeTest
{
protected:
   static void SetUpTestSuite()
   {
      GLCubeTest::SetUpTestSuite();
      Sim::init();
   }
   static void TearDownTestSuite()
   {
      Sim::shutdown();
      GLCubeTest::TearDownTestSuite();
   }
   void SetUp() override
   {
      GLCubeTest::SetUp();
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
   }
   void TearDown() override
   {
      ResManager::destroy();
      mCwd.reset();
      GLCubeTest::TearDown();
   }
   void putFace(const std::string& name, U32 width, U32 height, const ColorI& colour)
   {
      GBitmap face(width, height, false, GFXFormatR8G8B8);
      for (U32 y = 0; y < height; ++y)
         for (U32 x = 0; x < width; ++x)
            face.setColor(x, y, colour);
      std::filesystem::create_directories(mRoot / "sky");
      FileStream stream;
      ASSERT_TRUE(stream.open((mRoot / ("sky/" + name + ".png")).c_str(), Stream::Write));
      ASSERT_TRUE(face.writePNG(stream));
   }
   // A CubemapData of the named faces: its cube map (null for none).
   GFXGLCubemap* cubeOf(const char* name, const std::vector<std::string>& faces)
   {
      const char* mods[] = {"sky"};
      ResManager::get()->setModPaths(1, mods);
      std::string script = std::string("new CubemapData(") + name + ") {";
      for (U32 i = 0; i < 6; ++i)
         script += " cubeFace[" + std::to_string(i) + "] = \"sky/" + faces[i] + "\";";
      Con::evaluate((script + " };").c_str());
      CubemapData* data = dynamic_cast<CubemapData*>(Sim::findObject(name));
      EXPECT_NE(nullptr, data);
      auto* cube = data ? static_cast<GFXGLCubemap*>(data->getCubemap()) : nullptr;
      return cube && cube->getGLName() ? cube : nullptr;
   }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

TEST_F(GLCubeFilesTest, FacesMustBeSquaresOfOneSize)
{
   for (U32 i = 0; i < 6; ++i)
      putFace("f" + std::to_string(i), 4, 4, SixWalls::kColours[i]);
   putFace("flat", 8, 4, ColorI(9, 9, 9));
   putFace("big", 8, 8, ColorI(9, 9, 9));
   const std::vector<std::string> faces = {"f0", "f1", "f2", "f3", "f4", "f5"};

   ConsoleCapture capture;
   std::vector<std::string> flat = faces, unequal = faces;
   flat[0] = "flat";
   unequal[3] = "big";
   EXPECT_EQ(nullptr, cubeOf("FlatSky", flat));
   EXPECT_EQ(nullptr, cubeOf("UnequalSky", unequal));
   EXPECT_EQ((std::vector<std::string>{
                 "GFXGLCubemap::initStatic - face 0 is 8 x 4; the faces of a cube map are "
                 "squares of one size.",
                 "GFXGLCubemap::initStatic - face 3 is 8 x 8; the faces of a cube map are "
                 "squares of one size."}),
             capture.errors());

   GFXGLCubemap* sky = cubeOf("Sky", faces);
   ASSERT_NE(nullptr, sky);
   EXPECT_EQ(4u, sky->getSize());
   textured(nullptr);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   mDevice->setCubeTexture(0, sky);
   expectEachDirectionSamplesItsFace();
   mDevice->setCubeTexture(0, nullptr);
   for (const char* name : {"FlatSky", "UnequalSky", "Sky"})
      if (SimObject* object = Sim::findObject(name))
         object->deleteObject();
}
} // namespace
