// Shaders of the OpenGL device: a linked GLSL program pair, and the manager
// that owns them.
//
// A shader is built from two files, a vertex and a pixel program. A file
// whose name contains ".hlsl" is the engine's Direct3D 9 HLSL: compiled
// (gfxGLHLSL.h) and the two stages linked. Any other file is shader
// assembly, which this device cannot assemble: that stage reports an error.
// A shader whose stages did not both build has no program; drawing with it
// falls back to the fixed-function stand-ins, as Direct3D 9 falls back to
// its fixed-function pipeline for a missing program.
//
// What the device gives a program it draws with (by uniform name, each only
// when the program declares it):
//   vec4 gfxVertexConst[N], vec4 gfxPixelConst[N]: the vertex and pixel
//     constant registers set with setVertexShaderConstF / setPixelShaderConstF
//   vec4 gfxPosFixup: (1 / viewport width, -1 / viewport height, 0, 0), to be
//     added times w to the clip position's x and y (Direct3D's pixel centres)
// texture stage n on texture unit n, and vertex attributes at the locations
// of gfxGLVertexFormat.h.
#pragma once

#include "gfx/GL/gfxGLHLSL.h"
#include "gfx/gfxShaderMgr.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>

class GFXGLShader : public GFXShader
{
public:
   static constexpr U32 ProfileSize = 32; // 31 characters and the terminator

   // No program until init.
   GFXGLShader();
   // Takes the linked program over.
   explicit GFXGLShader(GLuint program);
   ~GFXGLShader() override;

   // Builds both programs from the files for the pixel shader version.
   // False, with nothing built, when the version is above the active
   // device's, or below 1.0 with a pixel file; a file that does not compile
   // is reported and still gives true. With texts, those are compiled in
   // place of the files' contents (the generator's programs, which need no
   // file); the names still head the compiler's messages.
   bool init(const char* vertexFile, const char* pixelFile, F32 pixelVersion,
             const std::string* vertexText = nullptr, const std::string* pixelText = nullptr);
   // The compiler profiles of a pixel shader version: "vs_%d_%d" and
   // "ps_%d_%d", with vs_1_1 for every version from 1.1 to 1.4.
   static void getProfiles(F32 pixelVersion, char (&vertexProfile)[ProfileSize],
                           char (&pixelProfile)[ProfileSize]);

   // 0: the device draws with its fixed-function stand-ins. The program of
   // the compiled stages is linked when first asked for (the first draw
   // with the shader), so that shaders made ahead cost no link until used.
   GLuint getProgram()
   {
      if (mLinkPending)
         link();
      return mProgram;
   }
   GLint getVertexConstLocation() const { return mVertexConst; }
   GLint getPixelConstLocation() const { return mPixelConst; }
   GLint getPosFixupLocation() const { return mPosFixup; }
   // Registers the arrays hold (0 without the array).
   U32 getVertexConstCount() const { return mVertexConstCount; }
   U32 getPixelConstCount() const { return mPixelConstCount; }
   // Whether init compiled each stage.
   bool hasVertexProgram() const { return mVertexStage != nullptr; }
   bool hasPixelProgram() const { return mPixelStage != nullptr; }

   // The device's bookkeeping: the constant versions this program holds.
   U32 mVertexConstVersion = 0;
   U32 mPixelConstVersion = 0;
   U32 mPosFixupVersion = 0;

private:
   void adoptProgram(GLuint program);
   void initVertShader(const char* file, const char* profile, const std::string* text);
   void initPixShader(const char* file, const char* profile, const std::string* text);
   // The stage of the file (or of the text), or null after the console
   // errors; its HLSL is kept in source until the program is linked.
   std::unique_ptr<GFXGLHLSL::Program> buildStage(GFXGLHLSL::Stage stage, const char* file,
                                                  const char* function, const std::string* text,
                                                  std::string& source);
   // The linked program of the compiled stages, 0 after the console errors.
   GLuint linkStages();
   void link();

   GLuint mProgram = 0;
   bool mLinkPending = false; // both stages compiled, not yet linked
   GLint mVertexConst = -1;
   GLint mPixelConst = -1;
   GLint mPosFixup = -1;
   U32 mVertexConstCount = 0;
   U32 mPixelConstCount = 0;
   // The compiled stages.
   std::unique_ptr<GFXGLHLSL::Program> mVertexStage;
   std::unique_ptr<GFXGLHLSL::Program> mPixelStage;
   // Their HLSL, to translate again when a kept translation does not link.
   std::string mVertexSource;
   std::string mPixelSource;
};

class GFXGLShaderMgr : public GFXShaderMgr
{
public:
   // A new listed shader built from the files; returned even when its files
   // do not compile (it then has no program).
   GFXShader* createShader(const char* vertexFile, const char* pixelFile,
                           F32 pixelVersion) override;
   // The feature set's cached shader; on the first request the shader
   // generator writes its files and they are compiled.
   GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat) override;

   // A shader built from GLSL text, owned by the manager; null after a
   // console error with the compiler's log.
   GFXGLShader* createFromGLSL(const std::string& vertexSource, const std::string& pixelSource);
};
