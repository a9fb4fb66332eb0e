// Shaders of the OpenGL device: a linked GLSL program pair, and the manager
// that owns them.
//
// What the device gives a program it draws with (by uniform name, each only
// when the program declares it):
//   vec4 gfxVertexConst[N], vec4 gfxPixelConst[N]: the vertex and pixel
//     constant registers set with setVertexShaderConstF / setPixelShaderConstF
//   vec4 gfxPosFixup: (1 / viewport width, -1 / viewport height, 0, 0), to be
//     added times w to the clip position's x and y (Direct3D's pixel centres)
// and vertex attributes at the locations of gfxGLVertexFormat.h.
//
// Compiling the engine's HLSL files is the shader generator's work, still to
// come: until then createShader and getProceduralShader report that and
// give null, and shaders come from GLSL text (createFromGLSL).
#pragma once

#include "gfx/gfxShaderMgr.h"

#include <epoxy/gl.h>

#include <string>

class GFXGLShader : public GFXShader
{
public:
   // Takes the linked program over.
   explicit GFXGLShader(GLuint program);
   ~GFXGLShader() override;

   GLuint getProgram() const { return mProgram; }
   GLint getVertexConstLocation() const { return mVertexConst; }
   GLint getPixelConstLocation() const { return mPixelConst; }
   GLint getPosFixupLocation() const { return mPosFixup; }
   // Registers the arrays hold (0 without the array).
   U32 getVertexConstCount() const { return mVertexConstCount; }
   U32 getPixelConstCount() const { return mPixelConstCount; }

   // The device's bookkeeping: the constant versions this program holds.
   U32 mVertexConstVersion = 0;
   U32 mPixelConstVersion = 0;
   U32 mPosFixupVersion = 0;

private:
   GLuint mProgram;
   GLint mVertexConst = -1;
   GLint mPixelConst = -1;
   GLint mPosFixup = -1;
   U32 mVertexConstCount = 0;
   U32 mPixelConstCount = 0;
};

class GFXGLShaderMgr : public GFXShaderMgr
{
public:
   GFXShader* createShader(const char* vertexFile, const char* pixelFile,
                           F32 pixelVersion) override;
   GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat) override;

   // A shader built from GLSL text, owned by the manager; null after a
   // console error with the compiler's log.
   GFXGLShader* createFromGLSL(const std::string& vertexSource, const std::string& pixelSource);
};
