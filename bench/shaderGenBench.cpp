// What a material pass with a new feature set costs before its first draw:
// the shader generator writes the HLSL pair, the OpenGL device compiles it
// (glslang to SPIR-V, SPIRV-Cross to GLSL) and links it. Timed as a whole
// (the cost of a procedural cache miss) and step by step, over feature sets
// that materials make (base texture with lightmap and fog, bump mapping with
// specular, a dynamic light, ...). Each iteration takes the next set, so
// nothing is answered from a cache; glslang's one-time start-up is done
// before timing.
//
// Target: well under 50 ms per new feature set on llvmpipe. Run headless
// with SDL_VIDEODRIVER=offscreen, and with MESA_SHADER_CACHE_DISABLE=true:
// the sets come round again, and Mesa would answer them from its cache.
#include "benchGL.h"
#include "benchSummary.h"
#include "benchTiming.h"

#include "console/console.h"
#include "core/resManager.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/GL/gfxGLFixedFunction.h"
#include "gfx/shaderGen/shaderGen.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Feature sets of real material passes.
const std::vector<std::vector<U32>> kFeatureSets = {
    {FeatBaseTex},
    {FeatBaseTex, FeatLightmap, FeatFog},
    {FeatVertLightColor, FeatBaseTex, FeatFog},
    {FeatTexAnim, FeatBaseTex, FeatDetail},
    {FeatBaseTex, FeatLightmap, FeatBump, FeatPixelSpecular, FeatFog},
    {FeatBaseTex, FeatDynamicLight, FeatDynamicLightDual, FeatBump},
    {FeatBaseTex, FeatDynamicLight, FeatDynamicLightMask, FeatFog},
    {FeatBaseTex, FeatReflectCube, FeatExposureX2},
    {FeatSelfIllumination, FeatBaseTex},
    {FeatBaseTex, FeatLightmap, FeatLightNormMap, FeatBump, FeatPixelSpecular},
};

struct ShaderScene
{
   GFXGLDevice* device = nullptr;
   std::filesystem::path oldDirectory;
   std::string directory;

   ShaderScene()
   {
      // The generated files go to a directory of their own.
      char pattern[] = "/tmp/thaumShaderBenchXXXXXX";
      directory = mkdtemp(pattern) ? pattern : ".";
      oldDirectory = std::filesystem::current_path();
      std::filesystem::current_path(directory);
      device = benchGLDevice();
      ResManager::create();
      // glslang's tables and the driver's first program are made once per run.
      const Pair warm = generate(0);
      build(warm);
   }
   ~ShaderScene()
   {
      target = nullptr;
      std::filesystem::current_path(oldDirectory);
      std::filesystem::remove_all(directory);
   }

   struct Pair
   {
      char vertex[ShaderGenerator::FileNameSize];
      char pixel[ShaderGenerator::FileNameSize];
      F32 version = 0.0f;
   };
   Pair generate(U32 index)
   {
      const std::vector<U32>& features = kFeatureSets[index % kFeatureSets.size()];
      ShaderFeatureSet set;
      for (U32 f : features)
         set.setPass(f);
      Pair pair;
      ShaderGenerator::get().generateShader(set, pair.vertex, pair.pixel, &pair.version,
                                            0x2 | 0x10 | 0x200);
      return pair;
   }
   // Compiles and links the pair; with draw, also draws a quad with it
   // (the driver finishes the program on its first draw).
   bool build(const Pair& pair, bool draw = false)
   {
      GFXShader* shader = device->createShader(pair.vertex, pair.pixel, pair.version);
      const bool linked = static_cast<GFXGLShader*>(shader)->getProgram() != 0;
      if (draw)
         drawQuad(shader);
      device->destroyShader(shader);
      return linked;
   }

   // Position, normal and two coordinate pairs: what every generated
   // program can read.
   struct Vertex
   {
      static constexpr U32 FormatCode = 0x2 | 0x10 | 0x200;
      Point3F position, normal;
      Point2F tex0, tex1;
   };
   void drawQuad(GFXShader* shader)
   {
      if (!target)
         target = GFXTexHandle(64, 64, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
      device->setRenderTarget(target);
      device->setClipRect(RectI(0, 0, 64, 64));
      GFXVertexBufferHandle buffer;
      buffer.set(device, 4, Vertex::FormatCode, sizeof(Vertex), GFXBufferTypeVolatile);
      Vertex* v = static_cast<Vertex*>(buffer.lock(0, 4));
      const F32 corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
      for (U32 i = 0; i < 4; ++i)
         v[i] = {{corners[i][0], corners[i][1], 0.5f}, {0, 0, 1}, {0, 0}, {0, 0}};
      buffer.unlock();
      device->setShader(shader);
      device->setCurrentVertexBuffer(buffer);
      device->drawPrimitive(GFXTriangleStrip, 0, 2);
      glFinish();
      device->setShader(nullptr);
   }

   GFXTexHandle target;
};

ShaderScene& scene()
{
   static ShaderScene instance;
   return instance;
}

// Runs the step once per iteration and puts the mean time into the summary.
template <typename Step> void timed(benchmark::State& state, const char* key, Step step)
{
   const auto start = BenchClock::now();
   for (auto _ : state)
      step();
   const double seconds = benchSecondsSince(start);
   char line[128];
   std::snprintf(line, sizeof(line), "shaders %-24s %8.2f ms", key,
                 state.iterations() ? seconds * 1000.0 / double(state.iterations()) : 0.0);
   setSummaryLine(key, line);
}

// The whole miss: generate, compile both stages, link; and the same with a
// first draw of the program.
void newFeatureSet(benchmark::State& state, const char* key, bool draw)
{
   ShaderScene& s = scene();
   U32 index = 0;
   U32 failures = 0;
   timed(state, key, [&] { failures += !s.build(s.generate(index++), draw); });
   if (failures)
      state.SkipWithError("a generated pair did not link");
}
void BM_NewFeatureSet(benchmark::State& state)
{
   newFeatureSet(state, "new feature set", false);
}
BENCHMARK(BM_NewFeatureSet)->Unit(benchmark::kMillisecond);
void BM_NewFeatureSetFirstDraw(benchmark::State& state)
{
   newFeatureSet(state, "new feature set, drawn", true);
}
BENCHMARK(BM_NewFeatureSetFirstDraw)->Unit(benchmark::kMillisecond);

// For comparison: the driver's own cost of a first draw, with the
// smallest textured program there is (made from GLSL, different each time).
void BM_TrivialProgramFirstDraw(benchmark::State& state)
{
   ShaderScene& s = scene();
   U32 index = 0;
   const char* pixel = "#version 450\nlayout(binding = 0) uniform sampler2D d;\n"
                       "layout(location = 0) in vec2 t;\nlayout(location = 0) out vec4 c;\n"
                       "void main() { c = texture(d, t); }\n";
   timed(state, "trivial program, drawn",
         [&]
         {
            const std::string vertex =
                "#version 450\nlayout(location = 0) in vec3 p;\nlayout(location = 8) in vec2 u;\n"
                "layout(location = 0) out vec2 t;\nvoid main() { gl_Position = vec4(p * " +
                std::to_string(1.0 + ++index * 1e-6) + ", 1.0); t = u; }\n";
            GFXGLShader* shader = s.device->getShaderManager().createFromGLSL(vertex, pixel);
            s.drawQuad(shader);
            s.device->destroyShader(shader);
         });
}
BENCHMARK(BM_TrivialProgramFirstDraw)->Unit(benchmark::kMillisecond);

// The steps alone: writing the files,
void BM_GenerateFiles(benchmark::State& state)
{
   ShaderScene& s = scene();
   U32 index = 0;
   timed(state, "generate files", [&] { benchmark::DoNotOptimize(s.generate(index++)); });
}
BENCHMARK(BM_GenerateFiles)->Unit(benchmark::kMillisecond);

// The generated sources of every set, read once.
struct Sources
{
   std::vector<std::string> vertex, pixel;
   std::vector<GFXGLHLSL::Program> vertexGLSL, pixelGLSL;
};

std::string readText(const char* path)
{
   std::string text;
   if (FILE* f = std::fopen(path, "rb"))
   {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
         text.append(buffer, n);
      std::fclose(f);
   }
   return text;
}

const Sources& sources()
{
   static Sources all = []
   {
      Sources made;
      for (U32 i = 0; i < kFeatureSets.size(); ++i)
      {
         const ShaderScene::Pair pair = scene().generate(i);
         made.vertex.push_back(readText(pair.vertex));
         made.pixel.push_back(readText(pair.pixel));
         GFXGLHLSL::Program vertex, pixel;
         std::string log;
         GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, pair.vertex, made.vertex.back(), vertex, log);
         GFXGLHLSL::compile(GFXGLHLSL::Stage::Pixel, pair.pixel, made.pixel.back(), pixel, log);
         GFXGLHLSL::matchVaryings(vertex, pixel);
         made.vertexGLSL.push_back(vertex);
         made.pixelGLSL.push_back(pixel);
      }
      return made;
   }();
   return all;
}

// HLSL to GLSL, both stages,
void BM_CompileHLSL(benchmark::State& state)
{
   const Sources& all = sources();
   U32 index = 0;
   timed(state, "compile HLSL to GLSL",
         [&]
         {
            const U32 i = index++ % U32(all.vertex.size());
            GFXGLHLSL::Program vertex, pixel;
            std::string log;
            benchmark::DoNotOptimize(
                GFXGLHLSL::compile(GFXGLHLSL::Stage::Vertex, "v.hlsl", all.vertex[i], vertex, log));
            benchmark::DoNotOptimize(
                GFXGLHLSL::compile(GFXGLHLSL::Stage::Pixel, "p.hlsl", all.pixel[i], pixel, log));
         });
}
BENCHMARK(BM_CompileHLSL)->Unit(benchmark::kMillisecond);

// and the driver's compile and link of the GLSL.
void BM_LinkGLSL(benchmark::State& state)
{
   const Sources& all = sources();
   U32 index = 0;
   timed(state, "link GLSL",
         [&]
         {
            const U32 i = index++ % U32(all.vertexGLSL.size());
            glDeleteProgram(
                GFXGLBuildProgram("bench", all.vertexGLSL[i].glsl, all.pixelGLSL[i].glsl));
         });
}
BENCHMARK(BM_LinkGLSL)->Unit(benchmark::kMillisecond);
} // namespace
