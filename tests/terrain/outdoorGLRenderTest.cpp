// The outdoor scene drawn on the machine's OpenGL driver (llvmpipe headless)
// through the client scene graph: a sky with faces in distinct colours and
// red fog, and a water block with its reflection rendered through a
// stand-in "PlayGui" view and its own HLSL materials. The shots show the top
// face's colour at the top, the fog colour in the band just above the
// horizon, water below it whose colour lies between the base colour and the
// sky it mirrors, and, with the camera under the water, the screen tinted by
// the underwater colour.
#include "outdoorTestSupport.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiTSCtrl.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/sky.h"
#include "terrain/waterBlock.h"

// Colours in failure messages (found by the messages' lookup at global scope).
static std::ostream& operator<<(std::ostream& out, const ColorI& c)
{
   return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

namespace
{
// The view water blocks reflect through: it answers the test's camera.
class TestPlayGui : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(TestPlayGui);
   bool queryCamera(CameraSetup& query) override
   {
      query = camera;
      return true;
   }
   CameraSetup camera;
};
IMPLEMENT_CONOBJECT(TestPlayGui);

class ClientSky : public Sky
{
public:
   ClientSky() { mNetFlags |= IsGhost; }
   void useList(const char* name) { mMaterialListName = StringTable::insert(name); }
   void setFog(const ColorF& color, F32 visible)
   {
      mFogColor = color;
      mVisibleDistance = mFogDistance = visible;
   }
};

class ClientWater : public WaterBlock
{
public:
   ClientWater() { mNetFlags |= IsGhost; }
};

const ColorI kTop(20, 40, 220, 255);
const ColorI kSide(30, 190, 60, 255);
const ColorI kFog(200, 60, 60, 255);
const ColorI kBase(11, 26, 44, 255);
const ColorI kUnder(25, 51, 76, 153);

bool near(const ColorI& a, const ColorI& b, S32 tolerance)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance;
}

// Every channel of c between those of a and b (with a tolerance).
bool between(const ColorI& c, const ColorI& a, const ColorI& b, S32 tolerance)
{
   auto in = [&](S32 v, S32 x, S32 y) { return v >= std::min(x, y) - tolerance && v <= std::max(x, y) + tolerance; };
   return in(c.red, a.red, b.red) && in(c.green, a.green, b.green) && in(c.blue, a.blue, b.blue);
}

class OutdoorGLTest : public OutdoorWorld
{
protected:
   static constexpr U32 Width = 256, Height = 192;

   void SetUp() override
   {
      OutdoorWorld::SetUp();
      GFXDevice::destroyAll();
      mGL = new GFXGLDevice(0);
      GFXDevice::setActive(S32(mGL->getDeviceIndex()));
      GFXVideoMode mode;
      mode.width = S32(Width);
      mode.height = S32(Height);
      {
         ConsoleCapture quiet;
         mGL->init(mode);
         gRenderInstManager.init();
      }
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      mTarget = GFXTexHandle(Width, Height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);

      // The sky's faces: sides green, top blue; no clouds.
      const ColorI faces[6] = {kSide, kSide, kSide, kSide, kTop, ColorI(90, 90, 90, 255)};
      std::string list;
      for (U32 i = 0; i < 7; ++i)
      {
         putPicture("game/sky/face" + std::to_string(i) + ".png", faces[std::min(i, 5u)]);
         list += "face" + std::to_string(i) + ".png\n";
      }
      putText("game/sky/sky.dml", list);
      putPicture("game/water/ripple.png", ColorI(128, 128, 204, 255));
      for (const char* file : {"waterV.hlsl", "waterReflectP.hlsl", "waterUnderP.hlsl"})
      {
         std::filesystem::create_directories(mRoot / "game/shaders");
         writeFileBytes(mRoot / (std::string("game/shaders/") + file),
                        readFileBytes(std::string(THAUM_DATA) + "/vexa/shaders/" + file));
      }
      rescan();
      Con::evaluate("new ShaderData(TestWaterSurface) { DXVertexShaderFile = \"game/shaders/waterV.hlsl\";"
                    " DXPixelShaderFile = \"game/shaders/waterReflectP.hlsl\"; pixVersion = 2.0; };"
                    "new ShaderData(TestWaterUnder) { DXVertexShaderFile = \"game/shaders/waterV.hlsl\";"
                    " DXPixelShaderFile = \"game/shaders/waterUnderP.hlsl\"; pixVersion = 2.0; };"
                    "new CustomMaterial(TestWaterReflect) { texture[0] = \"game/water/ripple\";"
                    " texture[1] = \"$reflectbuff\"; shader = TestWaterSurface; version = 2.0; };"
                    "new CustomMaterial(TestWaterUnderMat) { texture[0] = \"game/water/ripple\";"
                    " shader = TestWaterUnder; version = 2.0; };"
                    "new TestPlayGui(PlayGui);");
      mView = dynamic_cast<TestPlayGui*>(Sim::findObject("PlayGui"));
   }
   void TearDown() override
   {
      for (const char* name : {"PlayGui", "TestWaterReflect", "TestWaterUnderMat", "TestWaterSurface", "TestWaterUnder"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      for (SimObject* object : mMade)
         if (object)
            object->deleteObject();
      mMade.clear();
      mTarget = nullptr;
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      delete gClientSceneRoot;
      gClientSceneRoot = nullptr;
      OutdoorWorld::TearDown();
   }

   ClientSky* addSky()
   {
      auto* sky = keep(new ClientSky);
      sky->useList("game/sky/sky.dml");
      sky->setFog(ColorF(kFog.red / 255.0f, kFog.green / 255.0f, kFog.blue / 255.0f, 1.0f), 500.0f);
      EXPECT_TRUE(sky->registerObject());
      return sky;
   }

   ClientWater* addWater()
   {
      auto* water = keep(new ClientWater);
      water->setDataField(StringTable::insert("surfMaterial"), "0", "TestWaterReflect");
      water->setDataField(StringTable::insert("surfMaterial"), "1", "TestWaterUnderMat");
      water->setScale(Point3F(2000.0f, 2000.0f, 20.0f));
      water->setDataField(StringTable::insert("gridSize"), nullptr, "100");
      water->setDataField(StringTable::insert("reflectTexSize"), nullptr, "256");
      water->setupGrid();
      ConsoleCapture quiet; // three slots stay empty
      EXPECT_TRUE(water->registerObject());
      return water;
   }

   // The camera at the point, turned up by pitch (radians) from looking
   // along +y; the view's frustum 90 degrees across.
   void placeCamera(const Point3F& at, F32 pitch)
   {
      MatrixF camera(EulerF(-pitch, 0.0f, 0.0f)); // the engine turns +y down for a positive x angle
      camera.setPosition(at);
      mCamera = camera;
      mView->camera.cameraMatrix = camera;
      mView->camera.nearPlane = 1.0f;
      mView->camera.farPlane = 1000.0f;
      mView->setDataField(StringTable::insert("forceFov"), nullptr, "90");
   }

   // One frame as the canvas draws one: the reflections, then the scene.
   // With OUTDOOR_SHOTS naming a folder, each frame is also written there
   // as shot<n>.png, to look at.
   std::unique_ptr<GBitmap> frame()
   {
      GFXDevice* device = GFXDevice::getActive();
      device->setFrustumFov(90.0f, F32(Width) / F32(Height), 1.0f, 1000.0f);
      MatrixF view = mCamera;
      view.inverse();
      device->setWorldMatrix(view);
      Vector<SceneObject*> waters;
      gClientSceneGraph->getWaterObjectList(waters);
      for (SceneObject* water : waters)
         water->updateReflection();
      device->setRenderTarget(mTarget);
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                    ColorI(0, 0, 0, 255), 1.0f, 0);
      device->setFrustumFov(90.0f, F32(Width) / F32(Height), 1.0f, 1000.0f);
      device->setWorldMatrix(view);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      auto bitmap = std::make_unique<GBitmap>(Width, Height, false, GFXFormatR8G8B8A8);
      EXPECT_TRUE(mTarget->copyToBitmap(bitmap.get()));
      if (const char* folder = getenv("OUTDOOR_SHOTS"))
      {
         static U32 shot = 0;
         FileStream out;
         if (out.open((std::string(folder) + "/shot" + std::to_string(shot++) + ".png").c_str(), Stream::Write))
            bitmap->writePNG(out);
      }
      return bitmap;
   }
   static ColorI pixel(const GBitmap& bitmap, U32 x, U32 y)
   {
      ColorI c;
      bitmap.getColor(x, y, c);
      return c;
   }

   GFXGLDevice* mGL = nullptr;
   GFXTexHandle mTarget;
   TestPlayGui* mView = nullptr;
   MatrixF mCamera;
};

TEST_F(OutdoorGLTest, TheSkyShowsTheTopFaceAboveAndTheFogBandAtTheHorizon)
{
   addSky();
   // Looking straight along +y from 10 up: the horizon in the middle row.
   placeCamera(Point3F(0, 0, 10), 0.0f);
   auto level = frame();
   const U32 horizon = Height / 2;
   EXPECT_TRUE(near(pixel(*level, Width / 2, horizon - 2), kFog, 12)) << pixel(*level, Width / 2, horizon - 2);
   EXPECT_TRUE(near(pixel(*level, Width / 2, horizon + 20), kFog, 4)) << pixel(*level, Width / 2, horizon + 20);
   // Higher up the band thins towards the green side face.
   const ColorI upper = pixel(*level, Width / 2, 10);
   EXPECT_GT(upper.green, 100) << upper;
   EXPECT_LT(upper.red, kFog.red) << upper;
   // Looking up: the top face.
   placeCamera(Point3F(0, 0, 10), F32(M_PI) * 0.45f);
   auto up = frame();
   EXPECT_TRUE(near(pixel(*up, Width / 2, 4), kTop, 6)) << pixel(*up, Width / 2, 4);
}

TEST_F(OutdoorGLTest, WaterMirrorsTheSkyBetweenItsBaseColourAndTheReflection)
{
   addSky();
   ClientWater* water = addWater();
   ASSERT_TRUE(water->isReflective());
   placeCamera(Point3F(0, 0, 10), 0.0f);
   frame(); // the first frame submits the block; the reflection follows
   auto shot = frame();
   EXPECT_EQ(1u, water->getReflectionCount());
   const U32 horizon = Height / 2;
   U32 checked = 0;
   for (U32 y = horizon + 6; y < Height - 4; y += 8)
   {
      const ColorI seen = pixel(*shot, Width / 2, y);
      const ColorI mirrored = pixel(*shot, Width / 2, 2 * horizon - y);
      EXPECT_TRUE(between(seen, kBase, mirrored, 14))
          << "row " << y << " saw " << seen << " sky " << mirrored;
      EXPECT_FALSE(near(seen, mirrored, 3)) << "row " << y << " is not water";
      ++checked;
   }
   EXPECT_GE(checked, 10u);
   // Near the horizon the water is mostly the reflection, near the camera
   // mostly its own colour.
   const ColorI far = pixel(*shot, Width / 2, horizon + 6);
   const ColorI close = pixel(*shot, Width / 2, Height - 4);
   EXPECT_GT(far.red, close.red + 40) << far << " " << close;
   EXPECT_TRUE(near(close, kBase, 40)) << close;
}

TEST_F(OutdoorGLTest, UnderTheWaterTheScreenIsTinted)
{
   addSky();
   placeCamera(Point3F(0, 0, -2), 0.0f);
   auto dry = frame();
   addWater();
   auto wet = frame();
   // Below the horizon (the surface hides the sky above it) what the dry
   // shot shows is blended with 153/255 of the underwater colour.
   const F32 a = kUnder.alpha / 255.0f;
   for (U32 y : {Height / 2 + 30, Height - 10})
   {
      const ColorI sky = pixel(*dry, Width / 2, y);
      const ColorI expected(U8(kUnder.red * a + sky.red * (1 - a)), U8(kUnder.green * a + sky.green * (1 - a)),
                            U8(kUnder.blue * a + sky.blue * (1 - a)), 255);
      const ColorI seen = pixel(*wet, Width / 2, y);
      EXPECT_TRUE(near(seen, expected, 4)) << "row " << y << " saw " << seen << " expected " << expected;
   }
}
TEST_F(OutdoorGLTest, TheShippedWaterScriptMakesFiveMaterialsWhoseShadersCompile)
{
   // The data root's water script, run from a copy below the mod path with
   // the shaders beside it ("~" is the mod's root).
   std::filesystem::create_directories(mRoot / "game/client/outdoor");
   writeFileBytes(mRoot / "game/client/outdoor/water.cs",
                  readFileBytes(std::string(THAUM_DATA) + "/vexa/client/outdoor/water.cs"));
   for (const char* file : {"waterV.hlsl", "waterReflectP.hlsl", "waterUnderP.hlsl", "waterPlainP.hlsl",
                            "waterFogV.hlsl", "waterFogP.hlsl", "waterBumpV.hlsl", "waterBumpP.hlsl"})
      writeFileBytes(mRoot / (std::string("game/shaders/") + file),
                     readFileBytes(std::string(THAUM_DATA) + "/vexa/shaders/" + file));
   rescan();
   Con::setVariable("$Game::Path", "game"); // as the client sets it to its mod
   ConsoleCapture capture;
   EXPECT_STREQ("1", Con::executef(2, "compile", "game/client/outdoor/water.cs"));
   rescan();
   EXPECT_STREQ("1", Con::executef(2, "exec", "game/client/outdoor/water.cs"));
   EXPECT_EQ(std::vector<std::string>(), capture.errors());
   for (const char* name : {"WaterSurfaceShader", "WaterUnderShader", "WaterPlainShader", "WaterFogShader",
                            "WaterBumpShader"})
   {
      auto* shader = dynamic_cast<ShaderData*>(Sim::findObject(name));
      ASSERT_TRUE(shader) << name;
      EXPECT_TRUE(shader->getShader()) << name;
   }
   for (const char* name : {"WaterReflectMaterial", "WaterUnderMaterial", "WaterFogMaterial", "WaterBumpMaterial",
                            "WaterPlainMaterial"})
      EXPECT_TRUE(dynamic_cast<CustomMaterial*>(Sim::findObject(name))) << name;
   for (const char* name : {"WaterReflectMaterial", "WaterUnderMaterial", "WaterFogMaterial", "WaterBumpMaterial",
                            "WaterPlainMaterial", "WaterSurfaceShader", "WaterUnderShader", "WaterPlainShader",
                            "WaterFogShader", "WaterBumpShader"})
      if (SimObject* object = Sim::findObject(name))
         object->deleteObject();
   Con::setVariable("$Game::Path", "");
}
} // namespace
