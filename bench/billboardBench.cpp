// Billboard details: 1,000 instances of a shape whose near detail is a
// 500-triangle mesh (tests/fixtures/shapes/post500.dts, an open cylinder)
// and whose far detail is a billboard of it (eight pictures around, 64
// pixels). Per frame every instance is drawn at one detail on the OpenGL
// device (llvmpipe when run with SDL_VIDEODRIVER=offscreen), the meshes
// through the render bins; the line printed gives the billboard frame's
// time over the mesh frame's (goal: at most 0.5).
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "benchGL.h"
#include "benchShapes.h"
#include "benchSummary.h"

#include "gfx/GL/gfxGLDevice.h"
#include "shapes/tsLastDetail.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr U32 InstanceCount = 1000;
constexpr U32 FramesPerIteration = 50;
constexpr S32 MeshDetail = 0, BillboardDetail = 1;

struct Field
{
   std::unique_ptr<TSShape> shape;
   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   std::vector<MatrixF> places;

   // The first instance (with materials) makes the billboard pictures.
   Field()
   {
      benchGLDevice();
      if (!gRenderInstManager.isInitialised())
         gRenderInstManager.init();
      shape = benchShapeFixture("post500.dts");
      if (!shape)
         return;
      for (U32 i = 0; i < InstanceCount; ++i)
      {
         instances.push_back(std::make_unique<TSShapeInstance>(shape.get(), true));
         MatrixF place;
         place.setPosition(Point3F(F32(i % 40) * 2.0f - 40.0f, 30.0f + F32(i / 40) * 2.0f, -3.0f));
         places.push_back(place);
      }
   }

   // Whether the billboard detail has its eight pictures.
   bool hasBillboard() const
   {
      if (shape->billboardDetails.size() <= U32(BillboardDetail) ||
          !shape->billboardDetails[BillboardDetail])
         return false;
      const TSLastDetail& billboard = *shape->billboardDetails[BillboardDetail];
      for (U32 i = 0; i < 8; ++i)
         if (!billboard.getPicture(i))
            return false;
      return billboard.getNumPictures() == 8;
   }

   // The camera at the origin looking along +y over the field.
   double render(S32 detail) { return benchDrawShapes(instances, places, detail); }
};

// 20 frames of each to warm the device, then per iteration 50 frames at
// the mesh detail and 50 at the billboard detail, alternating.
void BM_BillboardAgainstMesh(benchmark::State& state)
{
   Field field;
   if (!field.shape || !field.hasBillboard())
   {
      state.SkipWithError("post500.dts not found or without its billboard");
      return;
   }
   for (U32 f = 0; f < 20; ++f)
   {
      field.render(MeshDetail);
      field.render(BillboardDetail);
   }
   double meshSeconds = 0.0, billboardSeconds = 0.0;
   U32 frames = 0;
   for (auto _ : state)
      for (U32 f = 0; f < FramesPerIteration; ++f, ++frames)
      {
         meshSeconds += field.render(MeshDetail);
         billboardSeconds += field.render(BillboardDetail);
      }
   const double meshMs = meshSeconds * 1000.0 / frames;
   const double billboardMs = billboardSeconds * 1000.0 / frames;
   const double ratio = meshMs > 0.0 ? billboardMs / meshMs : 0.0;
   state.counters["mesh ms/frame"] = meshMs;
   state.counters["billboard ms/frame"] = billboardMs;
   state.counters["ratio"] = ratio;
   char line[200];
   std::snprintf(line, sizeof(line),
                 "billboards: 1,000 shapes: billboard %.2f ms/frame, 500-triangle mesh %.2f "
                 "ms/frame, ratio %.2f (goal <= 0.5)",
                 billboardMs, meshMs, ratio);
   setSummaryLine("billboards", line);
}
} // namespace

BENCHMARK(BM_BillboardAgainstMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
