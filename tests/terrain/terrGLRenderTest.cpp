// Terrain drawn on the OpenGL device (llvmpipe): a client block of the
// hills with two solid-colour materials (alpha maps: the first on the left
// of the block, the second on the right, half and half between), blended
// on the card into square textures and drawn into a target cleared to
// magenta. Seen from a low camera over several repetitions, no magenta
// shows below the far terrain; seen from above, each material shows its
// colour and the band between them the average of both; a square's
// texture starts at its first grid row. A point light over
// grey ground adds its colour, falling off from below it to nothing at its
// radius, and only to the chunks it reaches.
#include "terrainTestSupport.h"
#include "../core/consoleCapture.h"

#include "core/fileStream.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/blender.h"
#include "terrain/terrRender.h"

#include <cstring>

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
   {
      // Blending goes through render targets and must leave the device as
      // the frame found it (the block's state check would print otherwise).
      ConsoleCapture capture;
      shoot(block, camera, 20.0f, 2000.0f);
      for (const std::string& line : capture.errors())
         EXPECT_EQ(std::string::npos, line.find("TerrainRender::renderBlock")) << line;
   }
   const S32 first = Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount");
   EXPECT_GT(first, 0);
   shoot(block, camera, 20.0f, 2000.0f);
   EXPECT_EQ(first, Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount"));
   // A texture event from the device flushes the cache: the next frame blends again.
   TerrainBlock::onDeviceEvent(GFXTextureManager::EventZombify, nullptr);
   shoot(block, camera, 20.0f, 2000.0f);
   EXPECT_EQ(2 * first, Con::getIntVariable("$TerrTexture::Texture::dynamicTextureCount"));
}

TEST_F(TerrainGLTest, ASquareTextureStartsAtItsFirstGridRow)
{
   // The light map is dark on the grid rows below 128 and bright from 128
   // on: a square texture over rows 126 to 130 is dark in its first rows
   // (where the chunks sample v 0, the square's first grid row) and bright
   // in its last.
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   const U32 side = TerrainBlock::LightMapSize;
   auto map = std::make_unique<GBitmap>(side, side, false, GFXFormatR8G8B8);
   U8* bits = map->getWritableBits();
   for (U32 y = 0; y < side; ++y)
      std::memset(bits + size_t(y) * side * 3, y < side / 2 ? 40 : 255, side * 3);
   block->setLightMap(std::move(map));
   // Columns 40 to 44: the first material alone.
   GFXTexHandle square = block->getBlender()->blend(40, 126, 2, block->getLightMapTexture(),
                                                    GFXTexHandle());
   ASSERT_TRUE(square);
   const U32 blendSize = block->getBlender()->getBlendSize();
   GBitmap shot(blendSize, blendSize, false, GFXFormatR8G8B8A8);
   ASSERT_TRUE(square->copyToBitmap(&shot));
   const U32 middle = blendSize / 2;
   const ColorI first = pixel(shot, middle, 1), last = pixel(shot, middle, blendSize - 2);
   EXPECT_LT(first.red + 60, last.red) << "first row " << int(first.red) << ", last row "
                                       << int(last.red);
}

// --- dynamic lights -------------------------------------------------------------------------

class TerrainLightGLTest : public TerrainGLTest
{
protected:
   void SetUp() override
   {
      TerrainGLTest::SetUp();
      // Both materials grey: what a light adds shows in the red alone.
      putPicture("game/red.png", ColorI(kGrey, kGrey, kGrey, 255));
      putPicture("game/green.png", ColorI(kGrey, kGrey, kGrey, 255));
      LightManager::prefs() = LightManager::Prefs();
   }
   void TearDown() override
   {
      if (LightManager* lights = gClientSceneGraph ? gClientSceneGraph->getLightManager() : nullptr)
         lights->unregisterAllLights();
      TerrainGLTest::TearDown();
   }
   void registerLights(const std::vector<SceneLight*>& lights)
   {
      LightManager& manager = *gClientSceneGraph->getLightManager();
      manager.unregisterAllLights();
      for (SceneLight* light : lights)
         manager.registerLight(light, nullptr, true);
   }
   static SceneLight pointLight(const Point3F& position, F32 radius, const ColorF& color)
   {
      SceneLight light;
      light.type = SceneLight::Point;
      light.position = position;
      light.radius = radius;
      light.color = color;
      light.useNormals = false;
      return light;
   }

   // The camera looks straight down on object (320, 1024) from 1200 units
   // up: the picture spans about 320 units of ground.
   void lookDown()
   {
      mGhost = mGhost ? mGhost : makeGhost();
      ASSERT_TRUE(mGhost);
      ASSERT_TRUE(mGhost->getHeight(Point2F(320, 1024), &mGround));
   }
   // The view from above with the lights registered.
   std::unique_ptr<GBitmap> shootDown(const std::vector<SceneLight*>& lights)
   {
      registerLights(lights);
      return shoot(mGhost, cameraAt(mCamera, -M_PI_F / 2), 20.0f, 2000.0f);
   }

   static constexpr U8 kGrey = 96;
   const Point3F mCamera{320 - 1024, 0, 1200};
   F32 mGround = 0.0f;
};

TEST_F(TerrainLightGLTest, APointLightAddsItsColourUpToItsRadius)
{
   ASSERT_NO_FATAL_FAILURE(lookDown());
   SceneLight light = pointLight(Point3F(mCamera.x, 0, mGround + 10), 50.0f, ColorF(1, 0, 0, 1));
   std::unique_ptr<GBitmap> dark = shootDown({});
   std::unique_ptr<GBitmap> lit = shootDown({&light});

   auto added = [&](U32 x, U32 y) { return S32(pixel(*lit, x, y).red) - S32(pixel(*dark, x, y).red); };
   for (U32 y = 0; y < Size; y += 4)
      for (U32 x = 0; x < Size; x += 4)
      {
         const ColorI before = pixel(*dark, x, y), after = pixel(*lit, x, y);
         ASSERT_NEAR(before.red, kGrey, 3) << x << " " << y;
         ASSERT_NEAR(before.green, after.green, 2) << x << " " << y;
         ASSERT_NEAR(before.blue, after.blue, 2) << x << " " << y;
      }
   // Below the light it adds most, less further out, and nothing to the
   // ground beyond the chunks within its model's range (the chunks farther
   // than that are not drawn again; the falloff volume ends at the range).
   SceneLight readied = light;
   LightManager::prepareDynamicLight(&readied);
   ASSERT_GT(readied.rangeScale, 0.0f);
   const F32 range = 0.5f / readied.rangeScale;
   const F32 unitsPerPixel = (mCamera.z - mGround) * std::tan(mDegToRad(10.0f)) / (Size / 2);
   const U32 mid = Size / 2;
   EXPECT_GT(added(mid, mid), 30);
   S32 previous = added(mid, mid);
   for (U32 x = mid + 4; (x - mid) * unitsPerPixel < range * 0.8f && x < Size; x += 4)
   {
      EXPECT_LE(added(x, mid), previous) << x;
      previous = added(x, mid);
   }
   EXPECT_LT(previous, added(mid, mid) / 2);
   U32 near = 0, far = 0;
   for (U32 y = 0; y < Size; ++y)
      for (U32 x = 0; x < Size; ++x)
      {
         const F32 distance = std::hypot(F32(x) - mid + 0.5f, F32(y) - mid + 0.5f) * unitsPerPixel;
         if (distance < range * 0.25f)
         {
            ++near;
            ASSERT_GT(added(x, y), 10) << x << " " << y;
         }
         else if (distance > range + 32 * 1.5f + 20)
         {
            ++far;
            ASSERT_LE(std::abs(added(x, y)), 1) << x << " " << y;
         }
      }
   EXPECT_GT(near, 20u);
   EXPECT_GT(far, 200u);
   // Without the light again nothing is added: the pass went with it.
   std::unique_ptr<GBitmap> again = shootDown({});
   EXPECT_EQ(pixel(*dark, mid, mid).red, pixel(*again, mid, mid).red);
}

// A spot light's cone opens against its direction: pointing up it lights
// the ground below, pointing down (cone opening upward) it lights nothing.
TEST_F(TerrainLightGLTest, ASpotLightsTheGroundOnlyWhereItsConeOpens)
{
   ASSERT_NO_FATAL_FAILURE(lookDown());
   std::unique_ptr<GBitmap> dark = shootDown({});
   const U32 mid = Size / 2;
   const struct
   {
      Point3F direction;
      bool lights;
   } cases[] = {{Point3F(0, 0, 1), true}, {Point3F(0, 0, -1), false}};
   for (const auto& c : cases)
   {
      SceneLight spot = pointLight(Point3F(mCamera.x, 0, mGround + 30), 50.0f, ColorF(1, 0, 0, 1));
      spot.type = SceneLight::Spot;
      spot.spotAngle = 90.0f;
      spot.direction = c.direction;
      std::unique_ptr<GBitmap> lit = shootDown({&spot});
      const S32 added = S32(pixel(*lit, mid, mid).red) - S32(pixel(*dark, mid, mid).red);
      if (c.lights)
         EXPECT_GT(added, 20) << c.direction.z;
      else
         EXPECT_LE(added, 2) << c.direction.z;
      EXPECT_EQ(pixel(*lit, mid, mid).green, pixel(*dark, mid, mid).green);
   }
}

// Lights keep their bit only over the squares they reach: a chunk is drawn
// again for a light exactly when the light lies within its radius of the
// chunk's box; at most 31 point and spot lights take part, directional ones
// none.
TEST_F(TerrainLightGLTest, EachLightDrawsOnlyTheChunksItReaches)
{
   GLGhostTerrainBlock* block = makeGhost();
   ASSERT_TRUE(block);
   std::vector<SceneLight> lights;
   lights.reserve(41);
   for (S32 i = 0; i < 40; ++i)
      lights.push_back(pointLight(Point3F(F32(i % 8) * 40 - 160, F32(i / 8) * 40 - 100, 350),
                                  30.0f + F32(i % 5) * 15, ColorF(1, 1, 1, 1)));
   lights[3].type = SceneLight::Spot;
   lights[3].direction = Point3F(0, 0, 1);
   SceneLight sun;
   sun.type = SceneLight::Vector;
   lights.push_back(sun);
   std::vector<SceneLight*> registered;
   for (SceneLight& light : lights)
      registered.push_back(&light);
   registerLights(registered);
   LightManager& manager = *gClientSceneGraph->getLightManager();
   manager.setupTerrainLights(block, Point3F(0, 0, 400), 2000.0f, 41);
   ASSERT_EQ(41u, manager.getBestLights().size());

   mDevice->setRenderTarget(mTarget);
   mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, kMagenta, 1.0f, 0);
   mDevice->setFrustumFov(60.0f, 1.0f, 1.0f, 2000.0f);
   MatrixF view = cameraAt(Point3F(0, -300, 700), -0.9f);
   view.inverse();
   mDevice->setWorldMatrix(view);
   mDevice->multWorldMatrix(block->getRenderTransform());
   TerrainRender::FrameMesh mesh;
   TerrainRender::renderBlock(block, TerrainRender::makeDeviceView(2000.0f), &mesh);
   manager.clearBestLights();

   ASSERT_EQ(TerrainRender::MaxLights, mesh.lights.size());
   ASSERT_EQ(mesh.chunks.size(), mesh.chunkLights.size());
   ASSERT_GT(mesh.chunks.size(), 100u);
   const TerrainFile* file = block->getFile();
   U32 reached = 0;
   for (U32 c = 0; c < U32(mesh.chunks.size()); ++c)
   {
      const auto& chunk = mesh.chunks[c];
      const PyramidSquare& square = file->findSquare(2, chunk.x, chunk.y);
      const Point3F lo(chunk.x * 8.0f, chunk.y * 8.0f, square.minHeight / 32.0f);
      const Point3F hi(lo.x + 32, lo.y + 32, square.maxHeight / 32.0f);
      for (U32 i = 0; i < TerrainRender::MaxLights; ++i)
      {
         const TerrainRender::FrameLight& light = mesh.lights[i];
         Point3F outside;
         for (U32 k = 0; k < 3; ++k)
            outside[k] = std::max({lo[k] - light.position[k], light.position[k] - hi[k], 0.0f});
         const F32 distance = outside.len();
         if (std::fabs(distance - light.radius) < 0.01f)
            continue; // too close to call in single precision
         const bool expected = distance < light.radius;
         reached += expected;
         ASSERT_EQ(expected, ((mesh.chunkLights[c] >> i) & 1) != 0)
             << "chunk " << chunk.x << " " << chunk.y << " light " << i << " at distance "
             << distance << " of radius " << light.radius;
      }
   }
   EXPECT_GT(reached, 20u);
   // Positions in the block's object space (the block is centred on the origin).
   for (const TerrainRender::FrameLight& light : mesh.lights)
   {
      const Point3F world = light.position - Point3F(1024, 1024, 0);
      EXPECT_TRUE(std::any_of(lights.begin(), lights.end(), [&](const SceneLight& each) {
         return each.type != SceneLight::Vector && (each.position - world).len() < 0.001f;
      })) << world.x << " " << world.y;
   }
}
} // namespace
