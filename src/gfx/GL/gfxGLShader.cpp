#include "gfx/GL/gfxGLShader.h"

#include "console/console.h"
#include "gfx/GL/gfxGLFixedFunction.h"

namespace
{
// The location and length of a vec4 array uniform; -1 and 0 when absent.
void findArray(GLuint program, const char* name, GLint& location, U32& count)
{
   const std::string element = std::string(name) + "[0]";
   location = glGetUniformLocation(program, element.c_str());
   count = 0;
   if (location < 0)
      return;
   const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, element.c_str());
   const GLenum property = GL_ARRAY_SIZE;
   GLint size = 0;
   if (index != GL_INVALID_INDEX)
      glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &size);
   count = U32(size > 0 ? size : 1);
}
} // namespace

GFXGLShader::GFXGLShader(GLuint program) : mProgram(program)
{
   findArray(program, "gfxVertexConst", mVertexConst, mVertexConstCount);
   findArray(program, "gfxPixelConst", mPixelConst, mPixelConstCount);
   mPosFixup = glGetUniformLocation(program, "gfxPosFixup");
}

GFXGLShader::~GFXGLShader()
{
   glDeleteProgram(mProgram);
}

GFXShader* GFXGLShaderMgr::createShader(const char* vertexFile, const char* pixelFile, F32)
{
   Con::errorf("GFXGLShaderMgr::createShader - '%s' and '%s' need the shader compiler, which "
               "this build does not have yet.",
               vertexFile ? vertexFile : "", pixelFile ? pixelFile : "");
   return nullptr;
}

GFXShader* GFXGLShaderMgr::getProceduralShader(const ShaderFeatureSet& features, U32)
{
   if (GFXShader* shader = findProceduralShader(getFeatureKey(features)))
      return shader;
   static bool reported = false;
   if (!reported)
      Con::errorf("GFXGLShaderMgr::getProceduralShader - generated shaders are not available yet.");
   reported = true;
   return nullptr;
}

GFXGLShader* GFXGLShaderMgr::createFromGLSL(const std::string& vertexSource,
                                            const std::string& pixelSource)
{
   const GLuint program = GFXGLBuildProgram("GFXGLShaderMgr", vertexSource, pixelSource);
   if (!program)
      return nullptr;
   GFXGLShader* shader = new GFXGLShader(program);
   addShader(shader);
   return shader;
}
