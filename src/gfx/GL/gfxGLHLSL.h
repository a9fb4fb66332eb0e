// The OpenGL device's shader compiler: Direct3D 9 HLSL in, GLSL 4.50 out.
// glslang's HLSL front end (in its DX9-compatible mode, entry point "main")
// makes SPIR-V and SPIRV-Cross writes it out as GLSL; the device links the
// two stages (gfxGLShader.h).
//
// The GLSL keeps what the HLSL meant on Direct3D 9:
// - constants: the uniforms outside a buffer, at their register(Cn) or where
//   the compiler packed them, become one vec4 array read register by register:
//   gfxVertexConst in a vertex program, gfxPixelConst in a pixel program;
// - samplers: register(Sn) is texture unit n;
// - vertex inputs: each semantic reads the attribute location the vertex
//   formats feed (POSITION 0, BLENDWEIGHT 1, NORMAL 2, COLOR0 3, COLOR1 4,
//   PSIZE 5, TEXCOORDn 8 + n; gfxGLVertexFormat.h);
// - between the stages, varyings meet by semantic as on Direct3D: TEXCOORDn
//   at location n, COLORn at 16 + n, FOG at 20;
// - outputs: the vertex POSITION is the clip position (moved by gfxPosFixup
//   for Direct3D's pixel centres), PSIZE the point size; a pixel COLORn is
//   colour target n and DEPTH the depth.
// glslang takes POSITION and COLORn outputs for ordinary varyings; this step
// reads every variable's semantic from the SPIR-V and places it as above.
//
// glslang, the SPIR-V tools it brings and SPIRV-Cross live in a library of
// their own beside the executable (TranslatorLibrary), loaded at the first
// program no earlier run translated: most runs never load it.
//
// Main thread only (glslang's process state is set up on first use).
#pragma once

#include "platform/types.h"

#include <string>

namespace GFXGLHLSL
{
enum class Stage : U8
{
   Vertex,
   Pixel,
};

// Varying locations a program can use (TEXCOORD0-15, COLOR0-3, FOG).
static constexpr U32 MaxVaryings = 21;

// One compiled stage.
struct Program
{
   std::string glsl;
   // Components (1-4) of each varying location the stage writes (vertex)
   // or reads (pixel); 0 where it has none.
   U8 varyings[MaxVaryings] = {};
   // Taken from a translation an earlier run kept (see forgetKept).
   bool kept = false;
};

// Compiles HLSL text; name is the file name the compiler's messages carry.
// False with the compiler's text in log (which may also hold warnings after
// a success).
bool compile(Stage stage, const char* name, const std::string& source, Program& out,
             std::string& log);

// Drops the kept translation of the source: its GLSL did not build, so the
// next compile translates the HLSL again.
void forgetKept(Stage stage, const std::string& source);

// Direct3D 9 lets a pixel program read a varying its vertex program does
// not write; OpenGL refuses to link such a pair. Declares each such varying
// in the vertex program, unwritten: the pixel program reads an undefined
// value there, as it may on a Direct3D card.
void matchVaryings(Program& vertex, const Program& pixel);

// The translator library's export: the GLSL of HLSL text, without the
// position fixup and not kept; false with the compilers' text in log.
using TranslateFn = bool (*)(Stage stage, const char* name, const std::string& source,
                             Program& out, std::string& log);
// The library CMake builds as the module thaumhlsl.
constexpr const char* TranslatorLibrary = "libthaumhlsl.so";
constexpr const char* TranslatorEntry = "thaumTranslateHlsl";
} // namespace GFXGLHLSL
