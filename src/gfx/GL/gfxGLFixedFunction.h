// The fixed-function pipeline of Direct3D 9 as small generated GLSL
// programs: what the engine's state caches ask of the pipeline (lighting,
// the texture stages with their operations and arguments, the specular add,
// fog, alpha test, flat shading) is folded into a key, and each key gets one
// program, made on first use and kept.
//
// Lighting without lights (the device has no light operations) gives what
// Direct3D gives: emissive plus ambient colour times the ambient render
// state, alpha from the diffuse source. A stage argument that names a
// texture when the stage has none reads opaque white. The bump-mapping
// operations pass the current colour on, and the premodulate operation
// selects its first argument.
//
// Uniform locations every program shares (the device keeps them current):
//   0 world x view x projection (mat4)   4 world x view (mat4)
//   8 position fix-up (1 / viewport width, -1 / viewport height): moves
//     pixel centres to whole coordinates, as Direct3D 9 places them
//   9 ambient colour   10 fog start, end, density, depth-as-distance flag
//   11 texture factor   12 fog colour   13 alpha reference (0-255)
//   16-23 the stages' constant colours
// Texture stage i samples texture unit i.
#pragma once

#include "platform/types.h"

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

struct GFXGLFixedFunctionKey
{
   static constexpr U32 MaxStages = 8;
   enum TextureKind : U8
   {
      NoTexture = 0,
      Texture2D = 1,
      Texture3D = 2,
      TextureCube = 3,
   };
   enum FogSource : U8
   {
      FogOff = 0,
      FogFromSpecular = 1, // neither table nor vertex fog: the specular alpha
      FogPerVertex = 2,
      FogPerPixel = 3,
   };
   struct Stage
   {
      U8 colorOp, colorArg0, colorArg1, colorArg2;
      U8 alphaOp, alphaArg0, alphaArg1, alphaArg2;
      U8 resultArg;
      U8 texCoordSet;
      U8 textureKind;
   };

   // Vertex input.
   U8 hasDiffuse = 0, hasSpecular = 0, texCoordCount = 0;
   U8 texCoordSize[8] = {};
   // Colour sources.
   U8 lighting = 0, colorVertex = 0;
   U8 diffuseSource = 0, ambientSource = 0, emissiveSource = 0;
   U8 flatShading = 0, specularEnable = 0;
   // Per-pixel tests and fog.
   U8 alphaTest = 0, alphaFunc = 0;
   U8 fogSource = FogOff, fogMode = 0, rangeFog = 0;
   U8 stageCount = 0;
   Stage stages[MaxStages] = {};

   // Whether a stage's operations or arguments read its texture.
   static bool readsTexture(const Stage& stage);
   bool operator==(const GFXGLFixedFunctionKey& other) const;
};

struct GFXGLFixedFunctionKeyHash
{
   size_t operator()(const GFXGLFixedFunctionKey& key) const;
};

namespace GFXGLFixedFunction
{
enum UniformLocation : GLint
{
   WorldViewProj = 0,
   WorldView = 4,
   PosFixup = 8,
   Ambient = 9,
   FogParams = 10,
   TextureFactor = 11,
   FogColor = 12,
   AlphaRef = 13,
   StageConstant = 16,
};

// The two sources of a key's program.
std::string vertexSource(const GFXGLFixedFunctionKey& key);
std::string fragmentSource(const GFXGLFixedFunctionKey& key);
} // namespace GFXGLFixedFunction

// One stand-in program and the uniform values it holds (by the device's
// version numbers of each group of values).
struct GFXGLFixedFunctionProgram
{
   GLuint name = 0; // 0: the key's program did not build
   U32 transformVersion = 0;
   U32 fixupVersion = 0;
   U32 colourVersion = 0;
};

// The programs made so far, by key.
class GFXGLFixedFunctionCache
{
public:
   GFXGLFixedFunctionCache() = default;
   GFXGLFixedFunctionCache(const GFXGLFixedFunctionCache&) = delete;
   GFXGLFixedFunctionCache& operator=(const GFXGLFixedFunctionCache&) = delete;
   ~GFXGLFixedFunctionCache();

   // The program of the key, made on first use (a console error with the
   // compiler's log when it does not build; it is not tried again). The
   // record stays where it is until releaseAll.
   GFXGLFixedFunctionProgram* getProgram(const GFXGLFixedFunctionKey& key);
   U32 getProgramCount() const { return U32(mPrograms.size()); }
   void releaseAll();

private:
   std::unordered_map<GFXGLFixedFunctionKey, GFXGLFixedFunctionProgram,
                      GFXGLFixedFunctionKeyHash>
       mPrograms;
};

// Compiles and links a program from GLSL sources, or loads the binary an
// earlier run kept (gfxGLProgramCache.h); 0 after a console error naming what
// (the label) and the compiler's or linker's log.
GLuint GFXGLBuildProgram(const char* label, const std::string& vertexSource,
                         const std::string& fragmentSource);
