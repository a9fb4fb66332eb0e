// HLSL to GLSL (see gfxGLHLSL.h): translations kept by earlier runs, and the
// translator library loaded when a program is first translated.
#include "gfx/GL/gfxGLHLSL.h"

#include "gfx/GL/gfxGLProgramCache.h"
#include "platform/lazyLibrary.h"
#include "platform/platformProcess.h"

#include <cstdio>
#include <cstring>
#include <string>

// The libraries' versions, which name the translations they make (their
// headers only: the code is the translator library's).
#include <glslang/build_info.h>
#include <spirv_cross/spirv_cross_c.h>

namespace GFXGLHLSL
{
namespace
{
// Direct3D 9 puts pixel centres on whole coordinates: the clip position moves
// by half a pixel, as in every program of this device. The line goes last
// into main, which SPIRV-Cross writes last.
void addPositionFixup(std::string& glsl)
{
   const size_t end = glsl.rfind('}');
   if (end != std::string::npos)
      glsl.insert(end, "    gl_Position.xy += gfxPosFixup.xy * gl_Position.w;\n");
}

// The translator library, beside the executable; loaded once, and kept to
// the process's end. Null (with why in log) when it cannot be loaded: every
// translation then fails with that message.
TranslateFn translator(std::string& log)
{
   static TranslateFn translate = nullptr;
   static LazyLibrary library = [] {
      std::string path = Platform::getExecutablePath();
      path.erase(path.find_last_of('/') + 1);
      return LazyLibrary(path + TranslatorLibrary);
   }();
   const LazyLibrary::Entry entry = {TranslatorEntry, reinterpret_cast<void**>(&translate)};
   if (library.load(&entry, 1))
      return translate;
   log += "error: no shader translator: " + library.error() + "\n";
   return nullptr;
}

// Raise when a change here changes the GLSL written for the same HLSL: the
// translations kept by earlier builds are then made anew.
constexpr U32 TranslatorRevision = 1;

// What a translation depends on: this file, both libraries, the stage and
// the source (not the file's name, which only the messages carry).
std::string translationKey(Stage stage, const std::string& source)
{
   char head[96];
   std::snprintf(head, sizeof(head), "HLSL to GLSL %u, glslang %d.%d.%d, SPIRV-Cross %d.%d.%d, %s",
                 TranslatorRevision, GLSLANG_VERSION_MAJOR, GLSLANG_VERSION_MINOR,
                 GLSLANG_VERSION_PATCH, SPVC_C_API_VERSION_MAJOR, SPVC_C_API_VERSION_MINOR,
                 SPVC_C_API_VERSION_PATCH, stage == Stage::Vertex ? "vertex" : "pixel");
   return std::string(head) + '\0' + source;
}

// A kept translation: the varyings' components, then the GLSL.
std::string packTranslation(const Program& program)
{
   return std::string(reinterpret_cast<const char*>(program.varyings), MaxVaryings) +
          program.glsl;
}

bool unpackTranslation(const std::string& payload, Program& out)
{
   if (payload.size() <= MaxVaryings)
      return false;
   for (U32 location = 0; location < MaxVaryings; ++location)
      if (U8(payload[location]) > 4)
         return false;
   std::memcpy(out.varyings, payload.data(), MaxVaryings);
   out.glsl.assign(payload, MaxVaryings);
   return true;
}
} // namespace
} // namespace GFXGLHLSL

// glslang and SPIRV-Cross take a software renderer's device tens of
// milliseconds for each shader, the first one more; a translation kept by an
// earlier run (in the program cache's folder) is taken instead.
bool GFXGLHLSL::compile(Stage stage, const char* name, const std::string& source, Program& out,
                        std::string& log)
{
   out = Program();
   const std::string key = translationKey(stage, source);
   std::string kept;
   if (GFXGLProgramCache::loadTranslation(key, kept) && unpackTranslation(kept, out))
   {
      out.kept = true;
      return true;
   }
   out = Program();
   const TranslateFn translate = translator(log);
   if (!translate || !translate(stage, name, source, out, log))
      return false;
   if (stage == Stage::Vertex)
      addPositionFixup(out.glsl);
   GFXGLProgramCache::storeTranslation(key, packTranslation(out));
   return true;
}

void GFXGLHLSL::forgetKept(Stage stage, const std::string& source)
{
   GFXGLProgramCache::forgetTranslation(translationKey(stage, source));
}

void GFXGLHLSL::matchVaryings(Program& vertex, const Program& pixel)
{
   static const char* kTypes[] = {"", "float", "vec2", "vec3", "vec4"};
   std::string declarations;
   for (U32 location = 0; location < MaxVaryings; ++location)
   {
      const U8 reads = pixel.varyings[location];
      if (!reads || vertex.varyings[location])
         continue;
      declarations += "layout(location = " + std::to_string(location) + ") out " +
                      kTypes[reads < 5 ? reads : 4] + " gfxUnwritten" + std::to_string(location) +
                      ";\n";
      vertex.varyings[location] = reads;
   }
   if (declarations.empty())
      return;
   // After the first line (#version).
   const size_t lineEnd = vertex.glsl.find('\n');
   vertex.glsl.insert(lineEnd == std::string::npos ? vertex.glsl.size() : lineEnd + 1,
                      declarations);
}
