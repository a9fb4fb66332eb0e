// HLSL to GLSL: glslang, then SPIRV-Cross (see gfxGLHLSL.h). Built as a
// library of its own that the device loads at the first program no earlier
// run translated: glslang, the SPIR-V tools it brings and SPIRV-Cross are
// about half the client's code, which no start-up needs to map and relocate.
#include "gfx/GL/gfxGLHLSL.h"

#include "gfx/GL/gfxGLVertexFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The HLSL parts of glslang's interface. Debian builds glslang without
// run-time type information, which the sanitizer's dynamic-type check needs:
// glslang's inline functions go without that check (the standard headers
// above, which glslang includes too, keep it).
#define ENABLE_HLSL 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("vptr"))), apply_to = function)
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/MachineIndependent/localintermediate.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include <spirv_cross/spirv_cross_c.h>

namespace GFXGLHLSL
{
namespace
{

// --- glslang -----------------------------------------------------------------------------------

// glslang's tables, made once for the process and released at its exit.
struct GlslangProcess
{
   GlslangProcess() { glslang::InitializeProcess(); }
   ~GlslangProcess() { glslang::FinalizeProcess(); }
};

const EShMessages kMessages = EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules |
                                          EShMsgHlslDX9Compatible | EShMsgHlslOffsets);

// A pixel program whose connector structure has no member reads an input
// variable of an empty structure, which GLSL cannot declare: it becomes a
// private variable (of the same undefined value). SPIR-V declares types
// before variables, so one pass over the words finds both.
void privatiseEmptyInputs(std::vector<unsigned>& words)
{
   enum : unsigned
   {
      OpTypeStruct = 30,
      OpTypePointer = 32,
      OpVariable = 59,
      StorageInput = 1,
      StoragePrivate = 6,
      HeaderWords = 5,
   };
   std::vector<unsigned> emptyStructs, pointers;
   auto listed = [](const std::vector<unsigned>& ids, unsigned id)
   { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
   for (size_t i = HeaderWords; i < words.size();)
   {
      const unsigned count = words[i] >> 16, opcode = words[i] & 0xFFFF;
      if (count == 0 || i + count > words.size())
         return;
      if (opcode == OpTypeStruct && count == 2)
         emptyStructs.push_back(words[i + 1]);
      else if (opcode == OpTypePointer && count == 4 && words[i + 2] == StorageInput &&
               listed(emptyStructs, words[i + 3]))
      {
         words[i + 2] = StoragePrivate;
         pointers.push_back(words[i + 1]);
      }
      else if (opcode == OpVariable && count >= 4 && words[i + 3] == StorageInput &&
               listed(pointers, words[i + 1]))
         words[i + 3] = StoragePrivate;
      i += count;
   }
}

// Whether the module has an entry point: glslang makes a module without one
// from HLSL that has no "main" (or no code at all), which would draw black.
bool hasEntryPoint(const std::vector<unsigned>& words)
{
   enum : unsigned
   {
      OpEntryPoint = 15,
      HeaderWords = 5,
   };
   for (size_t i = HeaderWords; i < words.size();)
   {
      const unsigned count = words[i] >> 16, opcode = words[i] & 0xFFFF;
      if (count == 0)
         return false;
      if (opcode == OpEntryPoint)
         return true;
      i += count;
   }
   return false;
}

bool noEntryPoint(const char* name, std::string& log)
{
   log += std::string("error: ") + (name ? name : "") + ": no entry point 'main'\n";
   return false;
}

// HLSL text to SPIR-V; false with glslang's messages in log (without the
// dynamic-type check, as above).
__attribute__((no_sanitize("vptr"))) bool toSpirv(Stage stage, const char* name,
                                                  const std::string& source,
                                                  std::vector<unsigned>& spirv, std::string& log)
{
   static GlslangProcess process;
   const EShLanguage language = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
   glslang::TShader shader(language);
   const char* strings[] = {source.c_str()};
   const int lengths[] = {int(source.size())};
   const char* names[] = {name};
   shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
   shader.setEntryPoint("main");
   shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
   shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
   shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
   // Semantics travel into the SPIR-V as decorations: they place the varyings.
   shader.setEnvTargetHlslFunctionality1();
   shader.setAutoMapBindings(true);
   shader.setAutoMapLocations(true);
   const bool parsed = shader.parse(GetDefaultResources(), 100, false, kMessages);
   log = shader.getInfoLog();
   if (!parsed)
      return false;
   // Text without a "main" (or without any code) parses; it is no program.
   if (!shader.getIntermediate() || shader.getIntermediate()->getNumEntryPoints() == 0)
      return noEntryPoint(name, log);
   glslang::TProgram program;
   program.addShader(&shader);
   if (!program.link(kMessages) || !program.mapIO())
   {
      log += program.getInfoLog();
      return false;
   }
   glslang::SpvOptions options;
   options.disableOptimizer = true; // the driver optimises the GLSL; the first draw costs the same
   spv::SpvBuildLogger logger;
   glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &options);
   log += logger.getAllMessages();
   privatiseEmptyInputs(spirv);
   return hasEntryPoint(spirv) || noEntryPoint(name, log);
}

// --- semantics -----------------------------------------------------------------------------

// A semantic split into its name (upper case) and index: "TEXCOORD3" is
// ("TEXCOORD", 3), "COLOR" ("COLOR", 0).
struct Semantic
{
   std::string name;
   U32 index = 0;
};

Semantic parseSemantic(const char* text)
{
   Semantic semantic;
   const size_t length = text ? std::strlen(text) : 0;
   size_t digits = length;
   while (digits > 0 && std::isdigit(U8(text[digits - 1])))
      --digits;
   for (size_t i = 0; i < digits; ++i)
      semantic.name += char(std::toupper(U8(text[i])));
   if (digits < length && length - digits < 4)
      semantic.index = U32(std::atoi(text + digits));
   return semantic;
}

// The attribute location of a vertex input; -1 for semantics no vertex
// format feeds (they read the attribute's constant value).
S32 attributeLocation(const Semantic& s)
{
   using namespace GFXGLVertexAttrib;
   if (s.name == "POSITION")
      return Position;
   if (s.name == "BLENDWEIGHT")
      return BlendWeights;
   if (s.name == "NORMAL")
      return Normal;
   if (s.name == "COLOR" && s.index < 2)
      return S32(Diffuse + s.index);
   if (s.name == "PSIZE")
      return PointSize;
   if (s.name == "TEXCOORD" && s.index < MaxTexCoords)
      return S32(TexCoord0 + s.index);
   return -1;
}

// The location of a varying; -1 for semantics Direct3D 9 cannot pass.
S32 varyingLocation(const Semantic& s)
{
   if (s.name == "TEXCOORD" && s.index < 16)
      return S32(s.index);
   if (s.name == "COLOR" && s.index < 4)
      return S32(16 + s.index);
   if (s.name == "FOG" && s.index == 0)
      return 20;
   return -1;
}

// --- SPIRV-Cross ---------------------------------------------------------------------------

// Collects SPIRV-Cross's error texts.
void crossError(void* userData, const char* error)
{
   std::string& log = *static_cast<std::string*>(userData);
   log += error;
   log += "\n";
}

// The state of one translation.
struct Cross
{
   spvc_compiler compiler = nullptr;
   spvc_resources resources = nullptr;
   Stage stage = Stage::Vertex;
   std::string* log = nullptr;
   U32 attributesBeyondFormats = 0; // inputs no vertex format feeds
   Program* out = nullptr;

   const spvc_reflected_resource* list(spvc_resource_type type, size_t& count) const
   {
      const spvc_reflected_resource* found = nullptr;
      count = 0;
      spvc_resources_get_resource_list_for_type(resources, type, &found, &count);
      return found;
   }
   const char* semanticOf(SpvId id) const
   {
      return spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic);
   }
   U32 componentsOf(spvc_type_id type) const
   {
      return spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, type));
   }
   void setLocation(SpvId id, U32 location) const
   {
      spvc_compiler_set_decoration(compiler, id, SpvDecorationLocation, location);
   }
   void setBuiltIn(SpvId id, SpvBuiltIn builtIn) const
   {
      spvc_compiler_unset_decoration(compiler, id, SpvDecorationLocation);
      spvc_compiler_set_decoration(compiler, id, SpvDecorationBuiltIn, builtIn);
   }
   bool refuse(const char* what, const char* semantic) const
   {
      *log += std::string("error: ") + what + " semantic '" + (semantic ? semantic : "") +
              "' cannot be passed on this device\n";
      return false;
   }
};

using PlaceFn = bool (*)(Cross&, const spvc_reflected_resource&);

// Places each stage input or output; false as soon as one is refused.
bool placeEach(Cross& cross, spvc_resource_type type, PlaceFn place)
{
   size_t count = 0;
   const spvc_reflected_resource* vars = cross.list(type, count);
   for (size_t i = 0; i < count; ++i)
      if (!place(cross, vars[i]))
         return false;
   return true;
}

bool placeVarying(Cross& cross, const spvc_reflected_resource& var, const char* what)
{
   const char* text = cross.semanticOf(var.id);
   const S32 location = varyingLocation(parseSemantic(text));
   if (location < 0)
      return cross.refuse(what, text);
   cross.setLocation(var.id, U32(location));
   cross.out->varyings[location] = U8(cross.componentsOf(var.type_id));
   return true;
}

bool placePixelInput(Cross& cross, const spvc_reflected_resource& var)
{
   return placeVarying(cross, var, "varying");
}

bool placeVertexInput(Cross& cross, const spvc_reflected_resource& var)
{
   S32 location = attributeLocation(parseSemantic(cross.semanticOf(var.id)));
   // Semantics without a vertex format part take the locations that no
   // format feeds (6 and 7, then beyond the texture coordinates).
   if (location < 0)
   {
      const U32 spare = cross.attributesBeyondFormats++;
      location = S32(spare < 2 ? 6 + spare
                               : GFXGLVertexAttrib::TexCoord0 + GFXGLVertexAttrib::MaxTexCoords +
                                     spare - 2);
   }
   cross.setLocation(var.id, U32(location));
   return true;
}

bool placeVertexOutput(Cross& cross, const spvc_reflected_resource& var)
{
   const Semantic semantic = parseSemantic(cross.semanticOf(var.id));
   if (semantic.name == "POSITION" && semantic.index == 0)
      cross.setBuiltIn(var.id, SpvBuiltInPosition);
   else if (semantic.name == "PSIZE" && semantic.index == 0)
      cross.setBuiltIn(var.id, SpvBuiltInPointSize);
   else
      return placeVarying(cross, var, "vertex output");
   return true;
}

bool placePixelOutput(Cross& cross, const spvc_reflected_resource& var)
{
   const char* text = cross.semanticOf(var.id);
   const Semantic semantic = parseSemantic(text);
   if (semantic.name == "COLOR" && semantic.index < 4)
      cross.setLocation(var.id, semantic.index);
   else if (semantic.name == "DEPTH" && semantic.index == 0)
      cross.setBuiltIn(var.id, SpvBuiltInFragDepth);
   else
      return cross.refuse("pixel output", text);
   return true;
}

// The uniforms outside any buffer (glslang's "$Global" block) become the
// register array.
void flattenConstants(Cross& cross)
{
   size_t count = 0;
   const spvc_reflected_resource* blocks = cross.list(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, count);
   for (size_t i = 0; i < count; ++i)
   {
      const char* name = spvc_compiler_get_name(cross.compiler, blocks[i].base_type_id);
      if (!name || std::strcmp(name, "$Global") != 0)
         continue;
      spvc_compiler_flatten_buffer_block(cross.compiler, blocks[i].id);
      spvc_compiler_set_name(cross.compiler, blocks[i].base_type_id,
                             cross.stage == Stage::Vertex ? "gfxVertexConst" : "gfxPixelConst");
   }
}

bool placeInterface(Cross& cross)
{
   flattenConstants(cross);
   const bool vertex = cross.stage == Stage::Vertex;
   return placeEach(cross, SPVC_RESOURCE_TYPE_STAGE_INPUT,
                    vertex ? placeVertexInput : placePixelInput) &&
          placeEach(cross, SPVC_RESOURCE_TYPE_STAGE_OUTPUT,
                    vertex ? placeVertexOutput : placePixelOutput);
}

// The GLSL 4.50 of a SPIR-V module; false with SPIRV-Cross's messages in log.
bool toGlsl(Stage stage, const std::vector<unsigned>& spirv, Program& out, std::string& log)
{
   spvc_context context = nullptr;
   if (spvc_context_create(&context) != SPVC_SUCCESS)
      return false;
   spvc_context_set_error_callback(context, crossError, &log);
   Cross cross;
   cross.stage = stage;
   cross.log = &log;
   cross.out = &out;
   spvc_parsed_ir ir = nullptr;
   spvc_compiler_options options = nullptr;
   const char* glsl = nullptr;
   bool ok =
       spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
       spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir,
                                    SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                    &cross.compiler) == SPVC_SUCCESS &&
       spvc_compiler_create_shader_resources(cross.compiler, &cross.resources) == SPVC_SUCCESS &&
       placeInterface(cross) &&
       spvc_compiler_create_compiler_options(cross.compiler, &options) == SPVC_SUCCESS;
   if (ok)
   {
      spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
      spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
      spvc_compiler_install_compiler_options(cross.compiler, options);
      if (stage == Stage::Vertex)
         spvc_compiler_add_header_line(cross.compiler, "uniform vec4 gfxPosFixup;");
      ok = spvc_compiler_compile(cross.compiler, &glsl) == SPVC_SUCCESS && glsl;
   }
   if (ok)
      out.glsl = glsl;
   spvc_context_destroy(context);
   return ok;
}

} // namespace
} // namespace GFXGLHLSL

// The library's one export (GFXGLHLSL::TranslateFn).
extern "C" __attribute__((visibility("default"))) bool thaumTranslateHlsl(
    GFXGLHLSL::Stage stage, const char* name, const std::string& source,
    GFXGLHLSL::Program& out, std::string& log)
{
   std::vector<unsigned> spirv;
   return GFXGLHLSL::toSpirv(stage, name, source, spirv, log) &&
          GFXGLHLSL::toGlsl(stage, spirv, out, log);
}
static_assert(std::is_same_v<decltype(&thaumTranslateHlsl), GFXGLHLSL::TranslateFn>,
              "the export is what the device binds");
