// The render bins on the OpenGL device (llvmpipe): a frame of 10,000 quads
// (4 x 4 pixels each, into a 512 x 512 render target) submitted as render
// instances over 50 material instances (each a base texture of its own),
// sorted into runs and drawn through the mesh bin, against the same quads
// drawn with one material and no bins: one pass set up, the transform
// written once, one draw per quad. Every frame ends with glFinish, so the
// drawing itself is timed too.
//
// Prints and reports the ratio (bins time / one-material time). Run
// headless with SDL_VIDEODRIVER=offscreen.
//
// The C library's heap is told to keep what is freed (no trimming, no
// separate mappings for large blocks) unless THAUM_BENCH_DEFAULT_HEAP is
// set: on a virtual machine the page faults of a heap that shrinks and
// grows again every frame (the driver's per-frame buffers) otherwise
// decide the frame time of both loops, and vary tenfold from run to run.
#include "benchGL.h"
#include "benchTiming.h"

#include "console/sim.h"
#include "core/resManager.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr U32 Quads = 10000;
constexpr U32 Materials = 50;
constexpr U32 TargetSize = 512;
constexpr U32 QuadSide = 4;
constexpr U32 PerRow = 100;

struct QuadVertex
{
   static constexpr U32 FormatCode = 0x2 | 0x100; // position, one coordinate pair
   Point3F position;
   Point2F texCoord;
};

struct BinScene
{
   GFXGLDevice* device = nullptr;
   GFXTexHandle target;
   GFXVertexBufferHandle vertices;
   GFXPrimitiveBufferHandle primitives;
   std::vector<std::unique_ptr<MatInstance>> instances;
   MatrixF toClip;

   std::filesystem::path oldDirectory;
   std::string directory;

   BinScene()
   {
      if (!std::getenv("THAUM_BENCH_DEFAULT_HEAP"))
      {
         mallopt(M_TRIM_THRESHOLD, 512 << 20);
         mallopt(M_MMAP_THRESHOLD, 512 << 20);
      }
      // The generated shader files go to a directory of their own.
      char pattern[] = "/tmp/thaumBinBenchXXXXXX";
      directory = mkdtemp(pattern) ? pattern : ".";
      oldDirectory = std::filesystem::current_path();
      std::filesystem::current_path(directory);
      std::filesystem::create_directories("shaders");
      device = benchGLDevice();
      if (!ResManager::get())
         ResManager::create();
      Sim::init();
      MaterialPropertyMap::create();
      target = GFXTexHandle(TargetSize, TargetSize, GFXFormatR8G8B8A8,
                            &GFXDefaultRenderTargetProfile);
      makeMaterials();
      makeQuads();
      gRenderInstManager.init();
      toClip(0, 0) = 2.0f / TargetSize;
      toClip(0, 3) = -1.0f;
      toClip(1, 1) = -2.0f / TargetSize;
      toClip(1, 3) = 1.0f;
   }
   ~BinScene()
   {
      instances.clear();
      gRenderInstManager.shutdown();
      Sim::shutdown();
      std::filesystem::current_path(oldDirectory);
      std::filesystem::remove_all(directory);
   }

   void makeMaterials()
   {
      for (U32 m = 0; m < Materials; ++m)
      {
         Material* material = new Material;
         char name[32];
         std::snprintf(name, sizeof(name), "BenchMaterial%u", m);
         material->mMapTo = StringTable::insert(name);
         GBitmap* bitmap = new GBitmap(QuadSide, QuadSide, false, GFXFormatR8G8B8A8);
         for (U32 p = 0; p < QuadSide * QuadSide; ++p)
            bitmap->setColor(p % QuadSide, p / QuadSide, ColorI(U8(m * 5), U8(p * 16), 200, 255));
         material->mStages[0].textures[FeatBaseTex] =
             GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
         material->registerObject(name);
         instances.push_back(std::make_unique<MatInstance>(material));
         instances.back()->init(SceneRenderData(), QuadVertex::FormatCode);
      }
      Material* warning = new Material;
      warning->mMapTo = StringTable::insert("benchWarning");
      warning->registerObject("WarningMaterial");
   }

   void makeQuads()
   {
      vertices.set(device, Quads * 4, QuadVertex::FormatCode, sizeof(QuadVertex),
                   GFXBufferTypeStatic);
      auto* v = static_cast<QuadVertex*>(vertices.lock(0, Quads * 4));
      for (U32 i = 0; i < Quads; ++i)
      {
         const F32 x = F32((i % PerRow) * (QuadSide + 1)), y = F32((i / PerRow) * (QuadSide + 1));
         v[i * 4 + 0] = {{x, y, 0}, {0, 0}};
         v[i * 4 + 1] = {{x + QuadSide, y, 0}, {1, 0}};
         v[i * 4 + 2] = {{x, y + QuadSide, 0}, {0, 1}};
         v[i * 4 + 3] = {{x + QuadSide, y + QuadSide, 0}, {1, 1}};
      }
      vertices.unlock();
      primitives = device->allocPrimitiveBuffer(Quads * 4, Quads, GFXBufferTypeStatic);
      U16* index = primitives->lock(0, Quads * 4);
      for (U32 i = 0; i < Quads * 4; ++i)
         index[i] = U16(i);
      primitives->unlock();
      for (U32 i = 0; i < Quads; ++i)
      {
         GFXPrimitive& p = primitives->mPrimitiveArray[i];
         p.type = GFXTriangleStrip;
         p.minIndex = i * 4;
         p.startIndex = i * 4;
         p.numVertices = 4;
         p.numPrimitives = 2;
      }
   }

   void begin()
   {
      device->setRenderTarget(target);
      device->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0), 1.0f, 0);
      device->setRenderState(GFXRSZEnable, 0);
      device->setRenderState(GFXRSLighting, 0);
   }

   // Every quad a render instance of its material, through the bins.
   void binFrame()
   {
      begin();
      for (U32 i = 0; i < Quads; ++i)
      {
         RenderInst* inst = allocRenderInst();
         inst->type = RenderInst::Mesh;
         inst->matInst = instances[i % Materials].get();
         inst->vertBuff = &vertices;
         inst->primBuff = &primitives;
         inst->primBuffIndex = i;
         inst->worldXform = gRenderInstManager.allocMatrix(toClip);
         inst->objXform = gRenderInstManager.allocMatrix(MatrixF());
         gRenderInstManager.addInst(inst);
      }
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      glFinish();
   }

   // The same quads with the first material, set up once.
   void plainFrame()
   {
      begin();
      device->setRenderState(GFXRSCullMode, GFXCullCCW);
      MatInstance* material = instances[0].get();
      const SceneRenderData data;
      while (material->setupPass(data))
      {
         MatrixF transposed;
         toClip.transposeTo(transposed);
         device->setVertexShaderConstF(0, transposed.m, 4);
         device->setCurrentVertexBuffer(vertices);
         device->setPrimitiveBuffer(primitives);
         for (U32 i = 0; i < Quads; ++i)
            device->drawBufferPrimitive(i);
      }
      glFinish();
   }
};

BinScene& binScene()
{
   static BinScene scene;
   return scene;
}


// One frame of each way before timing: the first draws compile the
// driver's shaders, which would otherwise be what a short run measures.
void warmScene()
{
   BinScene& scene = binScene();
   scene.binFrame();
   scene.plainFrame();
}

// Bin and plain frames alternate, so that both see the same machine; the
// medians of the frame times are compared (the machine is shared).
void BM_RenderBinsVersusOneMaterial(benchmark::State& state)
{
   BinScene& scene = binScene();
   warmScene();
   std::vector<double> bins, plain;
   for (auto _ : state)
   {
      bins.push_back(benchSecondsOf([&] { scene.binFrame(); }));
      plain.push_back(benchSecondsOf([&] { scene.plainFrame(); }));
   }
   const double binMs = benchMedian(bins) * 1000.0, plainMs = benchMedian(plain) * 1000.0;
   state.counters["bins_ms"] = binMs;
   state.counters["plain_ms"] = plainMs;
   state.counters["ratio"] = plainMs > 0 ? binMs / plainMs : 0;
   std::printf("10,000 render instances over 50 materials a frame (median): bins %.2f ms, one "
               "material without bins %.2f ms, ratio %.2f\n",
               binMs, plainMs, plainMs > 0 ? binMs / plainMs : 0.0);
}
BENCHMARK(BM_RenderBinsVersusOneMaterial)->Unit(benchmark::kMillisecond)->Iterations(30);

// The bins alone, for profiling.
void BM_RenderBins(benchmark::State& state)
{
   warmScene();
   for (auto _ : state)
      binScene().binFrame();
}
BENCHMARK(BM_RenderBins)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The one-material frame alone, for profiling.
void BM_OneMaterialNoBins(benchmark::State& state)
{
   warmScene();
   for (auto _ : state)
      binScene().plainFrame();
}
BENCHMARK(BM_OneMaterialNoBins)->Unit(benchmark::kMillisecond);
} // namespace
