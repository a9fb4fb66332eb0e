// The outdoor scene's frame on the OpenGL device (llvmpipe when run with
// SDL_VIDEODRIVER=offscreen): a sky (textured faces, two cloud layers, a
// ground fog volume) seen from 20 units up at 1024 x 768, drawn through the
// client scene graph and its render bins, with and without a 2000 x 2000
// water block below the camera that renders its planar reflection every
// frame ("$pref::video::water::reflectionFreq" 0) and draws through its own
// HLSL materials. Goal: the frame with water at most 2.5 times the frame
// without, in processor time of the whole process (drawing thread and the
// driver's rasteriser threads).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchGL.h"
#include "benchOutdoor.h"
#include "benchSummary.h"

#include "console/console.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiTSCtrl.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/sky.h"
#include "terrain/waterBlock.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr U32 Width = 1024, Height = 768;
constexpr U32 FramesPerIteration = 20;


class BenchSky : public Sky
{
public:
   BenchSky()
   {
      mNetFlags |= IsGhost;
      mMaterialListName = StringTable::insert("bench/sky/sky.dml");
      mVisibleDistance = 800.0f;
      mFogDistance = 500.0f;
      mFogColor = ColorF(0.6f, 0.65f, 0.7f, 1.0f);
      mFogVolumes[0].visibleDistance = 300.0f;
      mFogVolumes[0].minHeight = 0.0f;
      mFogVolumes[0].maxHeight = 10.0f;
      mCloudHeightPer[0] = 0.35f;
      mCloudHeightPer[1] = 0.25f;
   }
};

class BenchWater : public WaterBlock
{
public:
   BenchWater()
   {
      mNetFlags |= IsGhost;
      mObjScale = Point3F(2000.0f, 2000.0f, 20.0f);
      mGridSize = 50.0f;
      mReflectTexSize = 512;
      mSurfMaterialName[BaseMaterial] = StringTable::insert("BenchWaterReflect");
      for (U32 i = 0; i < NumWaves; ++i)
      {
         mWaveDir[i] = Point2F(1.0f, 0.3f * F32(i));
         mWaveSpeed[i] = 0.1f * F32(i + 1);
         mWaveTexScale[i] = Point2F(40.0f + 10.0f * F32(i), 40.0f);
      }
   }
};

void writePicture(const std::string& path, const ColorI& color)
{
   GBitmap bitmap(64, 64, false, GFXFormatR8G8B8A8);
   for (U32 i = 0; i < 64 * 64; ++i)
      bitmap.setColor(i % 64, i / 64, ColorI(color.red, color.green, U8((color.blue + i) & 0xFF), color.alpha));
   FileStream out;
   if (out.open(path.c_str(), Stream::Write))
      bitmap.writePNG(out);
}

void copyFile(const std::string& from, const std::string& to)
{
   std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

struct OutdoorScene
{
   std::string root;
   std::string oldDir;
   GFXTexHandle target;
   BenchSky* sky = nullptr;
   BenchWater* water = nullptr;
   BenchView* view = nullptr;
   MatrixF camera;

   OutdoorScene()
   {
      GFXGLDevice* device = benchGLDevice();
      if (!Sim::getRootGroup())
         Sim::init();
      char scratch[] = "/tmp/outdoorBenchXXXXXX";
      root = mkdtemp(scratch);
      oldDir = std::filesystem::current_path();
      std::filesystem::create_directories(root + "/bench/sky");
      std::filesystem::create_directories(root + "/bench/shaders");
      std::filesystem::current_path(root);
      std::string list;
      const ColorI faces[] = {{90, 140, 200, 255}, {90, 140, 200, 255}, {90, 140, 200, 255}, {90, 140, 200, 255},
                              {40, 80, 180, 255},  {50, 50, 60, 255},   {50, 50, 60, 255},   {240, 240, 240, 160},
                              {230, 230, 235, 120}};
      for (U32 i = 0; i < 9; ++i)
      {
         const std::string name = "face" + std::to_string(i) + ".png";
         writePicture("bench/sky/" + name, faces[i]);
         list += name + "\n";
      }
      std::ofstream("bench/sky/sky.dml") << list;
      writePicture("bench/ripple.png", ColorI(128, 128, 200, 255));
      const std::string shaders = std::string(THAUM_FIXTURES) + "/../../data/vexa/shaders/";
      for (const char* file : {"waterV.hlsl", "waterReflectP.hlsl"})
         copyFile(shaders + file, std::string("bench/shaders/") + file);
      if (!ResourceManager)
         ResManager::create();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"bench"};
      ResourceManager->setModPaths(1, paths);

      GFXVideoMode mode;
      mode.width = S32(Width);
      mode.height = S32(Height);
      device->setVideoMode(mode);
      target = GFXTexHandle(Width, Height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      gClientSceneGraph = new SceneGraph(true);
      gClientSceneRoot = new SceneRoot;
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
      gRenderInstManager.init();
      Con::evaluate("new ShaderData(BenchWaterShader) { DXVertexShaderFile = \"bench/shaders/waterV.hlsl\";"
                    " DXPixelShaderFile = \"bench/shaders/waterReflectP.hlsl\"; pixVersion = 2.0; };"
                    "new CustomMaterial(BenchWaterReflect) { texture[0] = \"bench/ripple\";"
                    " texture[1] = \"$reflectbuff\"; shader = BenchWaterShader; version = 2.0; };"
                    "new BenchView(PlayGui) { forceFov = 90; };");
      Con::setIntVariable("$pref::video::water::reflectionFreq", 0);
      view = dynamic_cast<BenchView*>(Sim::findObject("PlayGui"));
      camera = MatrixF(EulerF(-0.15f, 0.0f, 0.3f));
      camera.setPosition(Point3F(0.0f, 0.0f, 20.0f));
      view->camera.cameraMatrix = camera;
      view->camera.nearPlane = 0.5f;
      view->camera.farPlane = 800.0f;
      sky = new BenchSky;
      sky->registerObject();
   }

   ~OutdoorScene()
   {
      setWater(false);
      if (sky)
         sky->deleteObject();
      for (const char* name : {"PlayGui", "BenchWaterReflect", "BenchWaterShader"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      target = nullptr;
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      delete gClientSceneRoot;
      delete gClientSceneGraph;
      gClientSceneRoot = nullptr;
      gClientSceneGraph = nullptr;
      std::filesystem::current_path(oldDir);
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
   }

   void setWater(bool on)
   {
      if (on && !water)
      {
         water = new BenchWater;
         water->setupGrid();
         water->registerObject();
      }
      else if (!on && water)
      {
         water->deleteObject();
         water = nullptr;
      }
   }

   // One frame as the canvas draws one: the reflections, then the scene.
   void frame()
   {
      GFXDevice* device = GFXDevice::getActive();
      MatrixF worldToCamera = camera;
      worldToCamera.inverse();
      device->setFrustumFov(90.0f, F32(Width) / F32(Height), 0.5f, 800.0f);
      device->setWorldMatrix(worldToCamera);
      if (water)
         water->updateReflection();
      device->setRenderTarget(target);
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                    ColorI(0, 0, 0, 255), 1.0f, 0);
      device->setFrustumFov(90.0f, F32(Width) / F32(Height), 0.5f, 800.0f);
      device->setWorldMatrix(worldToCamera);
      Platform::advanceTime(32);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      glFinish();
   }

   // Processor time of the whole process (the drawing thread and the
   // driver's rasteriser threads) a frame: on a shared machine the wall
   // clock also counts other processes.
   double msPerFrame()
   {
      frame(); // the first frame submits the water; the reflection follows
      const double start = processMs();
      for (U32 i = 0; i < FramesPerIteration; ++i)
         frame();
      return (processMs() - start) / FramesPerIteration;
   }
   static double processMs()
   {
      timespec now;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return F64(now.tv_sec) * 1000.0 + F64(now.tv_nsec) / 1e6;
   }
};

OutdoorScene& scene()
{
   static OutdoorScene outdoor;
   return outdoor;
}

void BM_OutdoorFrame(benchmark::State& state)
{
   OutdoorScene& outdoor = scene();
   // The least of several runs of each: the runs least disturbed by the
   // other processes of a shared machine.
   double dry = 1e9, wet = 1e9;
   U32 reflections = 0;
   for (auto _ : state)
   {
      outdoor.setWater(false);
      dry = std::min(dry, outdoor.msPerFrame());
      outdoor.setWater(true);
      wet = std::min(wet, outdoor.msPerFrame());
      reflections = outdoor.water->getReflectionCount();
   }
   // Every frame after the first renders the reflection.
   state.counters["reflections"] = reflections;
   state.counters["sky ms/frame"] = dry;
   state.counters["with water ms/frame"] = wet;
   state.counters["ratio"] = wet / dry;
   char line[160];
   std::snprintf(line, sizeof(line),
                 "outdoor 1024x768: sky %.2f ms, with reflecting water %.2f ms a frame: %.2fx (goal <= 2.5x)",
                 dry, wet, wet / dry);
   setSummaryLine("outdoor", line);
}
BENCHMARK(BM_OutdoorFrame)->Unit(benchmark::kMillisecond)->Iterations(4);
} // namespace
