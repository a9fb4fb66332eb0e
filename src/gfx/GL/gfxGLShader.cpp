/*
 * Builds a vertex and a pixel stage from HLSL, links them into one GL program and looks up the
 * uniforms that carry its constants. init translates the stages and marks the link as pending;
 * link joins them later, and adoptProgram takes over the result. The HLSL text is held between the
 * two steps, so that a kept translation can be made anew if the program does not build. The
 * manager creates shaders from files, from the generator's text or from finished GLSL, the last
 * being linked at once.
 */
#include "gfx/GL/gfxGLShader.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "gfx/GL/gfxGLFixedFunction.h"
#include "gfx/gfxDevice.h"
#include "gfx/shaderGen/shaderGen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// No shader file is near this size; a larger one is refused unread.
constexpr U32 kMaxShaderFileSize = 4u << 20;

// The location and length of a vec4 array uniform; -1 and 0 when absent.
void findArray(GLuint program, const char* name, GLint& location, U32& count)
{
   // GL lists an array uniform under the name of its first element, so "gfxPixelConst" is looked
   // up as "gfxPixelConst[0]".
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
   // A location was found, so at least one element exists even if the size query gives nothing.
   // The size can be below the declared one, since a linker may drop unused elements at the end.
   count = U32(size > 0 ? size : 1);
}

// The whole file; false when it cannot be read (or is beyond the limit).
bool readShaderFile(const char* path, std::string& text)
{
   FileStream stream;
   if (!stream.open(path, Stream::Read))
      return false;
   const U32 size = stream.getStreamSize();
   if (size > kMaxShaderFileSize)
      return false;
   text.resize(size);
   return size == 0 || stream.readBytes(size, text.data());
}

// The compiler's text without its final line break.
std::string withoutLastLineBreak(std::string text)
{
   // Every trailing break goes, so "x\r\n\n" becomes "x"; the empty test guards back() when the
   // text holds nothing else.
   while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
   return text;
}
} // namespace

// --- GFXGLShader -------------------------------------------------------------------------------

GFXGLShader::GFXGLShader() = default;

// Takes ownership of a linked program, which the destructor deletes.
GFXGLShader::GFXGLShader(GLuint program)
{
   adoptProgram(program);
}

GFXGLShader::~GFXGLShader()
{
   if (mProgram)
      glDeleteProgram(mProgram);
}

// Uniform locations belong to one linked program, so they are asked for here, after the link. An
// earlier mProgram is overwritten without being deleted: call this only on a shader that has none.
void GFXGLShader::adoptProgram(GLuint program)
{
   mProgram = program;
   findArray(program, "gfxVertexConst", mVertexConst, mVertexConstCount);
   findArray(program, "gfxPixelConst", mPixelConst, mPixelConstCount);
   mPosFixup = glGetUniformLocation(program, "gfxPosFixup");
}

void GFXGLShader::getProfiles(F32 pixelVersion, char (&vertexProfile)[ProfileSize],
                              char (&pixelProfile)[ProfileSize])
{
   // For 1.4, held as about 1.3999999, major is 1 and the rest times 10.01 is about 4.004, so
   // minor is 4; a factor of 10 could fall just short and give 3.
   const S32 major = S32(std::floor(pixelVersion));
   // 10.01: a version held as a float (1.4 is slightly below 1.4) keeps its
   // minor number.
   const S32 minor = S32((pixelVersion - F32(major)) * 10.01f);
   std::snprintf(vertexProfile, ProfileSize, "vs_%d_%d", major, minor);
   std::snprintf(pixelProfile, ProfileSize, "ps_%d_%d", major, minor);
   // Vertex shader models have no 1.2 to 1.4, so ps_1_4 is paired with vs_1_1. The bound of 1.101
   // leaves out 1.1 itself, which already gives vs_1_1.
   if (pixelVersion > 1.101f && pixelVersion < 2.0f)
      std::snprintf(vertexProfile, ProfileSize, "vs_1_1");
}

// False means the version was refused before anything was compiled. A stage that fails to compile
// still gives true and shows in mLinkPending staying false.
bool GFXGLShader::init(const char* vertexFile, const char* pixelFile, F32 pixelVersion,
                       const std::string* vertexText, const std::string* pixelText)
{
   const GFXDevice* device = GFXDevice::getActive();
   if (device && pixelVersion > device->getPixelShaderVersion())
      return false;
   if (pixelVersion < 1.0f && pixelFile && *pixelFile)
      return false;
   char vertexProfile[ProfileSize];
   char pixelProfile[ProfileSize];
   getProfiles(pixelVersion, vertexProfile, pixelProfile);
   initVertShader(vertexFile, vertexProfile, vertexText);
   initPixShader(pixelFile, pixelProfile, pixelText);
   // Without both stages there will be no link, so the sources have no further use and are
   // released.
   mLinkPending = mVertexStage && mPixelStage;
   if (!mLinkPending)
   {
      mVertexSource.clear();
      mPixelSource.clear();
   }
   return true;
}

// glslang compiles for the shader model the HLSL is written for; the
// profile names the model, as the engine's callers expect, and is not
// needed to compile.
void GFXGLShader::initVertShader(const char* file, const char*, const std::string* text)
{
   mVertexStage = buildStage(GFXGLHLSL::Stage::Vertex, file, "GFXGLShader::initVertShader", text,
                             mVertexSource);
}

void GFXGLShader::initPixShader(const char* file, const char*, const std::string* text)
{
   mPixelStage = buildStage(GFXGLHLSL::Stage::Pixel, file, "GFXGLShader::initPixShader", text,
                            mPixelSource);
}

// Returns the translated stage, or null when there is none. With text given the file is not
// opened, yet its name must still contain ".hlsl" and goes to the compiler. The HLSL is left in
// source, which link needs for a second translation.
std::unique_ptr<GFXGLHLSL::Program> GFXGLShader::buildStage(GFXGLHLSL::Stage stage,
                                                            const char* file, const char* function,
                                                            const std::string* text,
                                                            std::string& source)
{
   // A stage without a file name is skipped with no message.
   if (!file || !*file)
      return nullptr;
   const bool vertex = stage == GFXGLHLSL::Stage::Vertex;
   if (!std::strstr(file, ".hlsl"))
   {
      Con::errorf("%s: shader assembly cannot be assembled on the OpenGL device", file);
      return nullptr;
   }
   auto program = std::make_unique<GFXGLHLSL::Program>();
   std::string log;
   if (text)
      source = *text;
   if (!text && !readShaderFile(file, source))
      Con::errorf("%s - no compiled code produced; possibly missing file '%s'?", function, file);
   else if (GFXGLHLSL::compile(stage, file, source, *program, log))
      return program;
   else
      Con::errorf("%s", withoutLastLineBreak(log).c_str());
   if (vertex)
      Con::errorf("GFXGLShader::initVertShader - unable to compile shader!");
   return nullptr;
}

// Both stages must exist, which link tests first. Matching needs the two together, so it cannot be
// done in buildStage, and it is repeated when link has translated a stage again.
GLuint GFXGLShader::linkStages()
{
   GFXGLHLSL::matchVaryings(*mVertexStage, *mPixelStage);
   return GFXGLBuildProgram("GFXGLShader", mVertexStage->glsl, mPixelStage->glsl);
}

void GFXGLShader::link()
{
   // Cleared before the work, so a link that fails does not stay pending.
   mLinkPending = false;
   if (!mVertexStage || !mPixelStage)
      return;
   GLuint program = linkStages();
   // A kept translation that does not build (another driver, a translator
   // fault an earlier build kept) is dropped and the HLSL translated again.
   if (!program && (mVertexStage->kept || mPixelStage->kept))
   {
      using GFXGLHLSL::Stage;
      // The entries refer to the members themselves, so a new translation replaces the stage in
      // place.
      const struct
      {
         Stage stage;
         std::unique_ptr<GFXGLHLSL::Program>& program;
         const std::string& source;
      } stages[] = {{Stage::Vertex, mVertexStage, mVertexSource},
                    {Stage::Pixel, mPixelStage, mPixelSource}};
      bool translated = true;
      for (const auto& each : stages)
      {
         // A stage translated in this run is left alone; only a kept one can be stale.
         if (!each.program->kept)
            continue;
         // Forgotten before compiling, which could otherwise be given the same kept text. This
         // also happens for the second stage when the first has failed, though that stage is then
         // not translated.
         GFXGLHLSL::forgetKept(each.stage, each.source);
         std::string log;
         if (translated && !GFXGLHLSL::compile(each.stage, "", each.source, *each.program, log))
         {
            Con::errorf("%s", withoutLastLineBreak(log).c_str());
            translated = false;
         }
      }
      if (translated)
         program = linkStages();
   }
   // The sources go whether or not the link worked. Without a program nothing is adopted, and no
   // second attempt can follow.
   mVertexSource.clear();
   mPixelSource.clear();
   if (program)
      adoptProgram(program);
}

// --- GFXGLShaderMgr ----------------------------------------------------------------------------

GFXShader* GFXGLShaderMgr::createShader(const char* vertexFile, const char* pixelFile,
                                        F32 pixelVersion)
{
   // The result of init is not tested: a shader that could not be built is registered and returned
   // too, as an object without a program instead of null.
   GFXGLShader* shader = new GFXGLShader;
   shader->init(vertexFile, pixelFile, pixelVersion);
   addShader(shader);
   return shader;
}

GFXShader* GFXGLShaderMgr::getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat)
{
   const U32 key = getFeatureKey(features);
   if (GFXShader* shader = findProceduralShader(key))
      return shader;
   char vertexFile[ShaderGenerator::FileNameSize];
   char pixelFile[ShaderGenerator::FileNameSize];
   F32 pixelVersion = 0.0f;
   ShaderGenerator& generator = ShaderGenerator::get();
   generator.generateShader(features, vertexFile, pixelFile, &pixelVersion, vertexFormat);
   // Compiled from the generator's text: the files need not be writable.
   GFXGLShader* shader = new GFXGLShader;
   // init copies both texts into the shader, so the later link does not depend on what the
   // generator holds by then.
   shader->init(vertexFile, pixelFile, pixelVersion, &generator.getVertexText(),
                &generator.getPixelText());
   setProceduralShader(key, shader);
   return shader;
}

// Links at once and returns null on failure, with nothing registered. A shader made here has no
// HLSL stages, so link would find nothing to join.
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
