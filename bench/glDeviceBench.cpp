// The OpenGL device against bare OpenGL, in one process on one context: a
// frame of 10,000 textured quads (4 x 4 pixels each, into a 512 x 512
// render target), each quad from its own volatile lock and its own draw, as
// the screen drawing makes them. The bare loop does the same work the
// shortest way OpenGL offers: one program, one vertex array, vertices
// written into a persistently mapped buffer, one glDrawArrays per quad, and
// a flush as often as the device's rings start over (every 3,276 quads), so
// that the driver starts rasterising as early in both. Every frame ends with
// glFinish, so the drawing itself is timed too.
//
// Prints and reports the ratio (device time / bare time). Run headless with
// SDL_VIDEODRIVER=offscreen (Mesa's llvmpipe).
#include "benchGL.h"
#include "benchTiming.h"

#include "gfx/GL/gfxGLDevice.h"
#include "gfx/GL/gfxGLTextureObject.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr U32 Quads = 10000;
constexpr U32 TargetSize = 512;
constexpr U32 QuadSide = 4;
constexpr U32 PerRow = 100;
// Quads of 4 vertices and a gap that fill one volatile ring of the device.
constexpr U32 QuadsPerRing = GFXGLDevice::MaxDynamicVerts / 5;

// Quad i: its place and colour.
void quadVertices(U32 i, GFXVertexPCT out[4])
{
   const F32 o = 0.5f; // Direct3D's pixel centres, as the screen drawing places quads
   const F32 x = F32((i % PerRow) * (QuadSide + 1)) - o, y = F32((i / PerRow) * (QuadSide + 1)) - o;
   const GFXVertexColor colour(ColorI(U8(i * 7), U8(i * 13), U8(255 - i % 200), 255));
   out[0] = {{x, y, 0}, colour, {0, 0}};
   out[1] = {{x + QuadSide, y, 0}, colour, {1, 0}};
   out[2] = {{x, y + QuadSide, 0}, colour, {0, 1}};
   out[3] = {{x + QuadSide, y + QuadSide, 0}, colour, {1, 1}};
}

// --- the device -------------------------------------------------------------------------------

struct DeviceScene : BenchScene
{
   DeviceScene()
       : BenchScene(TargetSize, QuadSide, QuadSide, [](U32 x, U32 y) {
            const U32 p = y * QuadSide + x;
            return ColorI(U8(p * 16), 255, U8(255 - p * 16), 255);
         })
   {
   }

   void frame()
   {
      begin();
      for (U32 i = 0; i < Quads; ++i)
      {
         GFXVertexBufferHandle buffer;
         buffer.set(device, 4, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
                    GFXBufferTypeVolatile);
         GFXVertexPCT* vertices = static_cast<GFXVertexPCT*>(buffer.lock(0, 4));
         quadVertices(i, vertices);
         buffer.unlock();
         device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
         device->setTexture(0, texture);
         device->setCurrentVertexBuffer(buffer);
         device->drawPrimitive(GFXTriangleStrip, 0, 2);
      }
      glFinish();
   }
};

DeviceScene& deviceScene()
{
   static DeviceScene scene;
   return scene;
}

// --- bare OpenGL ----------------------------------------------------------------------------------

const char* kVertexSource = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColour;
layout(location = 8) in vec2 aTexCoord;
uniform vec2 uScale;
out vec4 vColour;
out vec2 vTexCoord;
void main()
{
   gl_Position = vec4((aPosition.xy + 0.5) * uScale + vec2(-1.0, 1.0), 0.0, 1.0);
   vColour = aColour;
   vTexCoord = aTexCoord;
}
)";
const char* kFragmentSource = R"(#version 450 core
layout(binding = 0) uniform sampler2D uTexture;
in vec4 vColour;
in vec2 vTexCoord;
layout(location = 0) out vec4 colour;
void main()
{
   colour = texture(uTexture, vTexCoord) * vColour;
}
)";

struct BareScene
{
   GLuint program = 0, vao = 0, buffer = 0, framebuffer = 0, target = 0, texture = 0;
   GFXVertexPCT* mapped = nullptr;

   BareScene()
   {
      deviceScene(); // the context
      program = GFXGLBuildProgram("bare", kVertexSource, kFragmentSource);
      glProgramUniform2f(program, glGetUniformLocation(program, "uScale"), 2.0f / TargetSize,
                         -2.0f / TargetSize);
      glCreateBuffers(1, &buffer);
      const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
      glNamedBufferStorage(buffer, Quads * 4 * sizeof(GFXVertexPCT), nullptr, flags);
      mapped = static_cast<GFXVertexPCT*>(
          glMapNamedBufferRange(buffer, 0, Quads * 4 * sizeof(GFXVertexPCT), flags));
      glCreateVertexArrays(1, &vao);
      glVertexArrayVertexBuffer(vao, 0, buffer, 0, sizeof(GFXVertexPCT));
      const struct
      {
         GLuint index;
         GLint size;
         GLenum type;
         GLboolean normalised;
         GLuint offset;
      } attributes[] = {{0, 3, GL_FLOAT, GL_FALSE, 0},
                        {3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12},
                        {8, 2, GL_FLOAT, GL_FALSE, 16}};
      for (const auto& a : attributes)
      {
         glEnableVertexArrayAttrib(vao, a.index);
         glVertexArrayAttribFormat(vao, a.index, a.size, a.type, a.normalised, a.offset);
         glVertexArrayAttribBinding(vao, a.index, 0);
      }
      glCreateTextures(GL_TEXTURE_2D, 1, &target);
      glTextureStorage2D(target, 1, GL_RGBA8, TargetSize, TargetSize);
      glCreateFramebuffers(1, &framebuffer);
      glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
      texture = static_cast<GFXGLTextureObject*>(deviceScene().texture.get())->getGLName();
   }
   ~BareScene()
   {
      glDeleteProgram(program);
      glDeleteVertexArrays(1, &vao);
      glDeleteBuffers(1, &buffer);
      glDeleteFramebuffers(1, &framebuffer);
      glDeleteTextures(1, &target);
   }

   // The device's bindings, which a bare frame puts back when it is done.
   struct Saved
   {
      GLint framebuffer, program, vao, texture, viewport[4];
      GLboolean depth, cull, blend;
   };
   static Saved save()
   {
      Saved s;
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
      glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
      glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
      glGetIntegerv(GL_VIEWPORT, s.viewport);
      s.depth = glIsEnabled(GL_DEPTH_TEST);
      s.cull = glIsEnabled(GL_CULL_FACE);
      s.blend = glIsEnabled(GL_BLEND);
      return s;
   }
   static void restore(const Saved& s)
   {
      glBindFramebuffer(GL_FRAMEBUFFER, GLuint(s.framebuffer));
      glUseProgram(GLuint(s.program));
      glBindVertexArray(GLuint(s.vao));
      glBindTextureUnit(0, GLuint(s.texture));
      glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
      (s.depth ? glEnable : glDisable)(GL_DEPTH_TEST);
      (s.cull ? glEnable : glDisable)(GL_CULL_FACE);
      (s.blend ? glEnable : glDisable)(GL_BLEND);
   }

   void frame()
   {
      const Saved saved = save();
      draw();
      restore(saved);
   }

   void draw()
   {
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glViewport(0, 0, TargetSize, TargetSize);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glDisable(GL_BLEND);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glUseProgram(program);
      glBindVertexArray(vao);
      glBindTextureUnit(0, texture);
      for (U32 i = 0; i < Quads; ++i)
      {
         quadVertices(i, mapped + i * 4);
         glDrawArrays(GL_TRIANGLE_STRIP, GLint(i * 4), 4);
         if (i % QuadsPerRing == QuadsPerRing - 1)
            glFlush();
      }
      glFinish();
   }
};

BareScene& bareScene()
{
   static BareScene scene;
   return scene;
}

// Both draw the same picture: checked once, before timing.
bool samePictures()
{
   DeviceScene& device = deviceScene();
   BareScene& bare = bareScene();
   device.frame();
   bare.frame();
   std::vector<U8> ours(TargetSize * TargetSize * 4), theirs(ours.size());
   glGetTextureImage(static_cast<GFXGLTextureObject*>(device.target.get())->getGLName(), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(ours.size()), ours.data());
   glGetTextureImage(bare.target, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(theirs.size()),
                     theirs.data());
   U32 differ = 0, first = 0;
   for (size_t i = 0; i < ours.size(); i += 4)
      if (std::memcmp(&ours[i], &theirs[i], 4) && differ++ == 0)
         first = U32(i / 4);
   if (differ)
      std::printf("%u pixels differ, first at %u, %u: device %u %u %u %u, bare %u %u %u %u\n",
                  differ, first % TargetSize, first / TargetSize, ours[first * 4],
                  ours[first * 4 + 1], ours[first * 4 + 2], ours[first * 4 + 3],
                  theirs[first * 4], theirs[first * 4 + 1], theirs[first * 4 + 2],
                  theirs[first * 4 + 3]);
   return ours == theirs;
}

// The pictures compared before any timing: the driver draws into a target
// that has been read back several times faster than into one that never
// was, so every benchmark here times frames after the same check.
bool checkedPictures(benchmark::State& state)
{
   if (samePictures())
      return true;
   state.SkipWithError("the device and the bare loop drew different pictures");
   return false;
}

// Device and bare frames alternate, so that both see the same machine; the
// medians of the frame times are compared (the machine is shared).
void BM_TexturedQuadsDeviceVersusBareGL(benchmark::State& state)
{
   if (!checkedPictures(state))
      return;
   std::vector<double> ours, theirs;
   for (auto _ : state)
   {
      ours.push_back(benchSecondsOf([] { deviceScene().frame(); }));
      theirs.push_back(benchSecondsOf([] { bareScene().frame(); }));
   }
   const double device = benchMedian(ours) * 1000.0, bare = benchMedian(theirs) * 1000.0;
   state.counters["device_ms"] = device;
   state.counters["bareGL_ms"] = bare;
   state.counters["ratio"] = bare > 0 ? device / bare : 0;
   std::printf("10,000 textured quads a frame (median): device %.2f ms, bare OpenGL %.2f ms, "
               "ratio %.2f\n",
               device, bare, bare > 0 ? device / bare : 0.0);
}
BENCHMARK(BM_TexturedQuadsDeviceVersusBareGL)->Unit(benchmark::kMillisecond)->Iterations(60);

// Each alone, for profiling.
void BM_TexturedQuadsDevice(benchmark::State& state)
{
   if (!checkedPictures(state))
      return;
   for (auto _ : state)
      deviceScene().frame();
}
BENCHMARK(BM_TexturedQuadsDevice)->Unit(benchmark::kMillisecond);

void BM_TexturedQuadsBareGL(benchmark::State& state)
{
   if (!checkedPictures(state))
      return;
   for (auto _ : state)
      bareScene().frame();
}
BENCHMARK(BM_TexturedQuadsBareGL)->Unit(benchmark::kMillisecond);
} // namespace
