// Terrain drawn on the OpenGL device (llvmpipe): a client block of the
// hills with two solid-colour materials (alpha maps: the first on the left
// of the block, the second on the right, half and half between), blended
// on the card into square textures and drawn into a target cleared to
// magenta. Seen from a low camera over several repetitions, no magenta
// shows below the far terrain; seen from above, each material shows its
// colour and the band between them the average of both.
#include "terrainTestSupport.h"
#include "../core/consoleCapture.h"

#include "core/fileStream.h"
#include "gfx/GL/gfxGLDevice.h"
#include "math/mMathFn.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxTextureManager.h"
#include "gfx/gfxTextureProfile.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrRender.h"

namespace
{
class GLGhostTerrainBlock : public TerrainBlock
{
public:
   typedef TerrainBlock Parent;
   DECLARE_CONOBJECT(GLGhostTerrainBlock);
   GLGhostTerrainBlock() { mNetFlags |= IsGhost; }
};
IMPLEMENT_CONOBJECT(GLGhostTerrainBlock);

constexpr U32 Size = 128;

bool closeTo(const ColorI& a, const ColorI& b, S32 tolerance = 1)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance;
}
const ColorI kMagenta(255, 0, 255, 255);

class TerrainGLTest : public TerrainWorld
{
protected:
   static void SetUpTestSuite() { GFXTextureManager::init(); }

   void SetUp() override
   {
      TerrainWorld::SetUp();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      mDevice = new GFXGLDevice(0);
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      GFXVideoMode mode;
      mode.width = 64;
      mode.height = 48;
      {
         ConsoleCapture quiet;
         mDevice->init(mode);
      }
      mTarget = GFXTexHandle(Size, Size, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      putPicture("game/red.png", ColorI(255, 0, 0, 255));
      putPicture("game/green.png", ColorI(0, 255, 0, 255));
      for (const char* file : {"terrainBlenderV.hlsl", "terrainBlenderP.hlsl"})
      {
         std::filesystem::create_directories(mRoot / "game/shaders");
         writeFileBytes(mRoot / (std::string("game/shaders/") + file),
                        readFileBytes(std::string(THAUM_DATA) + "/vexa/shaders/" + file));
      }
      Con::evaluate("new ShaderData(TerrainBlenderShader) {"
                    " DXVertexShaderFile = \"game/shaders/terrainBlenderV.hlsl\";"
                    " DXPixelShaderFile = \"game/shaders/terrainBlenderP.hlsl\"; pixVersion = 2.0; };");
   }
   void TearDown() override
   {
      if (SimObject* shader = Sim::findObject("TerrainBlenderShader"))
         shader->deleteObject();
      if (mGhost)
         mGhost->deleteObject();
      TerrainRender::flushTextureCache();
      mTarget = nullptr;
      TerrainWorld::TearDown();
      GFXDevice::destroyAll();
   }

   void putPicture(const std::string& name, const ColorI& color)
   {
      GBitmap bitmap(8, 8, false, GFXFormatR8G8B8A8);
      for (U32 i = 0; i < 64; ++i)
         bitmap.setColor(i % 8, i / 8, color);
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / name).c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(out));
      out.close();
      const char* paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }

   // The client's block of the two-material hills (the server's gives the CRC).
   GLGhostTerrainBlock* makeGhost()
   {
      TerrainBlock* server = makeBlock(install("twoMaterials.ter"));
      EXPECT_TRUE(server);
      if (!server)
         return nullptr;
      mGhost = new GLGhostTerrainBlock;
      mGhost->mTerrFileName = StringTable::insert("game/terrains/twoMaterials.ter");
      mGhost->mCRC = server->mCRC;
      EXPECT_TRUE(mGhost->registerObject());
      EXPECT_TRUE(mGhost->getBlender());
      return mGhost;
   }

   // Draws the block from a camera (world space) into the target cleared to
   // magenta and reads it back.
   std::unique_ptr<GBitmap> shoot(TerrainBlock* block, const MatrixF& camera, F32 fov, F32 far)
   {
      mDevice->setRenderTarget(mTarget);
      mDevice->setClipRect(RectI(0, 0, S32(Size), S32(Size)));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, kMagenta, 1.0f, 0);
      mDevice->setFrustumFov(fov, 1.0f, 1.0f, far);
      MatrixF view = camera;
      view.inverse();
      mDevice->setWorldMatrix(view);
      Con::setFloatVariable("$farDistance", far);
      block->renderObject(nullptr, nullptr);
      auto bitmap = std::make_unique<GBitmap>(Size, Size, false, GFXFormatR8G8B8A8);
      EXPECT_TRUE(mTarget->copyToBitmap(bitmap.get()));
      return bitmap;
   }

   // A camera at position looking along (0, cos pitch, sin pitch).
   static MatrixF cameraAt(const Point3F& position, F32 pitch)
   {
      MatrixF camera(EulerF(pitch, 0.0f, 0.0f));
      // The sign of the turn about x is the matrix code's: make the forward
      // axis point where asked.
      if ((camera.getColumn(1).z < 0) != (std::sin(pitch) < 0))
         camera.set(EulerF(-pitch, 0.0f, 0.0f));
      camera.setPosition(position);
      return camera;
   }

   static ColorI pixel(const GBitmap& bitmap, U32 x, U32 y)
   {
      ColorI c;
      bitmap.getColor(x, y, c);
      return c;
   }

   GFXGLDevice* mDevice = nullptr;
   GFXTexHandle mTarget;
   GLGhostTerrainBlock* mGhost = nullptr;
};

TEST_F(TerrainGLTest, ALowViewOverSeveralRepetitionsShowsNoGapBelowTheFarTerrain)
{
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   // World (0, -900) is object (1024, 124); the hills there are below 400.
   F32 ground = 0.0f;
   ASSERT_TRUE(block->getHeight(Point2F(1024, 124), &ground));
   const F32 far = 3000.0f, z = ground + 40.0f;
   std::unique_ptr<GBitmap> shot = shoot(block, cameraAt(Point3F(0, -900, z), 0.0f), 90.0f, far);
   // Looking level, the horizon is the middle row; the farthest terrain
   // drawn lies at most (z - lowest ground) / far below it.
   F32 lowest = 1e9f;
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
      lowest = std::min(lowest, block->getFile()->mHeightMap[i] / 32.0f);
   const U32 firstRow = Size / 2 + U32(std::ceil((z - lowest) / far * (Size / 2))) + 1;
   U32 magenta = 0, terrain = 0;
   for (U32 y = firstRow; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const ColorI c = pixel(*shot, x, y);
         magenta += c.red > 200 && c.green < 60 && c.blue > 200;
         terrain += c.blue < 60;
      }
   EXPECT_EQ(0u, magenta) << "rows " << firstRow << " and below";
   EXPECT_EQ((Size - firstRow) * Size, terrain);
   // Over the horizon there is nothing to draw.
   EXPECT_TRUE(closeTo(kMagenta, pixel(*shot, Size / 2, 2)));
}

// Through the scene graph: the block is prepared into the object bin (its
// first frame whatever its visibility) and drawn within the visible distance.
TEST_F(TerrainGLTest, TheSceneGraphDrawsTheBlockThroughTheObjectBin)
{
   ASSERT_TRUE(gClientSceneGraph); // the fixture's
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   {
      ConsoleCapture quiet; // no warning material here
      gRenderInstManager.init();
   }
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   EXPECT_EQ(gClientSceneGraph, block->getSceneManager());
   EXPECT_EQ(block, gClientSceneGraph->getCurrentTerrain());
   F32 ground = 0.0f, asked = 0.0f;
   ASSERT_TRUE(block->getHeight(Point2F(1024, 124), &ground));
   ASSERT_TRUE(block->getTerrainHeight(Point2F(1024, 124), asked));
   EXPECT_EQ(ground, asked);
   // The fog's height range is the ground's, in world units.
   F32 lowest = 0.0f, highest = 0.0f, lowestPoint = 1e9f, highestPoint = -1e9f;
   ASSERT_TRUE(block->getTerrainHeightRange(lowest, highest));
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
   {
      lowestPoint = std::min(lowestPoint, block->getFile()->mHeightMap[i] / 32.0f);
      highestPoint = std::max(highestPoint, block->getFile()->mHeightMap[i] / 32.0f);
   }
   EXPECT_EQ(lowestPoint, lowest);
   EXPECT_EQ(highestPoint, highest);
   const F32 far = 3000.0f, z = ground + 40.0f;
   gClientSceneGraph->setVisibleDistance(far);
   mDevice->setRenderTarget(mTarget);
   mDevice->setViewport(RectI(0, 0, S32(Size), S32(Size)));
   mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, kMagenta, 1.0f, 0);
   mDevice->setFrustumFov(90.0f, 1.0f, 1.0f, far);
   MatrixF view = cameraAt(Point3F(0, -900, z), 0.0f);
   view.inverse();
   mDevice->setWorldMatrix(view);
   gClientSceneGraph->renderScene(U32(-1));
   GBitmap shot(Size, Size, false, GFXFormatR8G8B8A8);
   ASSERT_TRUE(mTarget->copyToBitmap(&shot));
   EXPECT_TRUE(block->isFirstRender());

   U32 magenta = 0;
   for (U32 y = Size * 3 / 4; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const ColorI c = pixel(shot, x, y);
         magenta += c.red > 200 && c.green < 60 && c.blue > 200;
      }
   EXPECT_EQ(0u, magenta) << "the ground below the view's middle was not drawn";
   EXPECT_TRUE(closeTo(kMagenta, pixel(shot, Size / 2, 2)));

   mGhost->deleteObject();
   mGhost = nullptr;
   gRenderInstManager.shutdown();
   delete gClientSceneRoot;
   gClientSceneRoot = nullptr;
}

TEST_F(TerrainGLTest, FromAboveEachMaterialShowsItsColourAndTheBandBetweenTheirAverage)
{
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   struct Case
   {
      F32 objectX;
      ColorI expected;
   } cases[] = {
       {40 * 8, ColorI(255, 0, 0, 255)},
       {128 * 8, ColorI(128, 127, 0, 255)},
       {210 * 8, ColorI(0, 255, 0, 255)},
   };
   for (const Case& c : cases)
   {
      const Point3F camera(c.objectX - 1024, 0, 1200);
      std::unique_ptr<GBitmap> shot = shoot(block, cameraAt(camera, -M_PI_F / 2), 20.0f, 2000.0f);
      U32 checked = 0;
      for (U32 y = 8; y < Size - 8; y += 8)
         for (U32 x = 8; x < Size - 8; x += 8, ++checked)
            ASSERT_TRUE(closeTo(c.expected, pixel(*shot, x, y), 12))
                << "material x " << c.objectX << " pixel " << x << " " << y << " is "
                << int(pixel(*shot, x, y).red) << " " << int(pixel(*shot, x, y).green) << " "
                << int(pixel(*shot, x, y).blue);
      EXPECT_GT(checked, 100u);
   }
}

TEST_F(TerrainGLTest, AFrameBlendsEachSquareTextureOnceAndKeepsIt)
{
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   const MatrixF camera = cameraAt(Point3F(0, 0, 1200), -M_PI_F / 2);
   Con::setIntVariable("$TerrTexture::Texture::dynamicTextureCount", 0);
   shoot(block, camera, 20.0f, 2000.0f);
   const S32 first = Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount");
   EXPECT_GT(first, 0);
   shoot(block, camera, 20.0f, 2000.0f);
   EXPECT_EQ(first, Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount"));
   // A texture event from the device flushes the cache: the next frame blends again.
   TerrainBlock::onDeviceEvent(GFXTextureManager::EventZombify, nullptr);
   shoot(block, camera, 20.0f, 2000.0f);
   EXPECT_EQ(2 * first, Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount"));
}
} // namespace
