// The fixed-function stand-in programs: GLSL written from a key.
#include "gfx/GL/gfxGLFixedFunction.h"

#include "console/console.h"
#include "gfx/GL/gfxGLProgramCache.h"
#include "gfx/GL/gfxGLVertexFormat.h"
#include "gfx/gfxEnums.h"

#include <cstring>
#include <vector>

namespace
{
// Texture-stage argument codes: a source in the low bits and two modifiers.
enum : U8
{
   ArgDiffuse = 0,
   ArgCurrent = 1,
   ArgTexture = 2,
   ArgFactor = 3,
   ArgSpecular = 4,
   ArgTemp = 5,
   ArgConstant = 6,
   ArgSourceMask = 0x0F,
   // The modifiers combine with a source by OR: 0x12 is one minus the texture's colour, 0x22 the
   // texture's alpha in all three channels, and 0x32 one minus that alpha.
   ArgComplement = 0x10,
   ArgAlphaReplicate = 0x20,
};

// Fog modes of the table and vertex fog states.
enum : U8
{
   FogExp = 1,
   FogExp2 = 2,
   FogLinear = 3,
};

std::string str(U32 value)
{
   return std::to_string(value);
}

// The comparison operators of GFXCmpFunc Less to GreaterEqual.
const char* kCompare[] = {"", "<", "==", "<=", ">", "!=", ">=", ""};

std::string texCoordType(U32 floats)
{
   // GLSL has no vec1, so a single float needs its own name. The size has to be 1 to 4 for the
   // result to be a GLSL type.
   return floats == 1 ? "float" : "vec" + str(floats);
}

// --- the vertex program --------------------------------------------------------------------

// The diffuse, ambient or emissive colour a material source names: 1 the
// vertex's diffuse colour, 2 its specular colour, otherwise the material's
// (black: the device sets no material).
std::string materialSource(const GFXGLFixedFunctionKey& key, U8 source)
{
   // A source counts only if the vertex carries that colour, because vertexInputs declares
   // aDiffuse and aSpecular under the same flags and naming an undeclared input would not compile.
   if (key.colorVertex && source == 1 && key.hasDiffuse)
      return "aDiffuse";
   if (key.colorVertex && source == 2 && key.hasSpecular)
      return "aSpecular";
   return "vec4(0.0)";
}

// The GLSL expression for how much of the pixel's own colour survives the fog: 1 is no fog, 0 is
// all fog. Nothing is clamped here; fragmentFog does that.
std::string fogFactor(U8 mode, const std::string& distance)
{
   switch (mode)
   {
   case FogExp:
      return "exp(-uFogParams.z * " + distance + ")";
   case FogExp2:
      return "exp(-pow(uFogParams.z * " + distance + ", 2.0))";
   case FogLinear:
      // With start 10 and end 110, a distance of 60 gives (110 - 60) / 100 = 0.5. Distances past
      // the end go negative and those before the start exceed 1.
      return "(uFogParams.y - " + distance + ") / (uFogParams.y - uFogParams.x)";
   default:
      return "1.0";
   }
}

// Which texture coordinate sets the stages read.
U32 usedTexCoordSets(const GFXGLFixedFunctionKey& key)
{
   // One bit per set: stages reading sets 0 and 2 give 5. A set the vertex lacks is left out, and
   // sampleTexture then uses zero coordinates for it. Both sources compute this mask from the same
   // key, so their interpolants agree.
   U32 sets = 0;
   for (U32 i = 0; i < key.stageCount; ++i)
      if (key.stages[i].textureKind != GFXGLFixedFunctionKey::NoTexture &&
          key.stages[i].texCoordSet < key.texCoordCount)
         sets |= 1u << key.stages[i].texCoordSet;
   return sets;
}

std::string vertexInputs(const GFXGLFixedFunctionKey& key, U32 sets)
{
   using namespace GFXGLVertexAttrib;
   std::string s = "layout(location = " + str(Position) + ") in vec3 aPosition;\n";
   if (key.hasDiffuse)
      s += "layout(location = " + str(Diffuse) + ") in vec4 aDiffuse;\n";
   if (key.hasSpecular)
      s += "layout(location = " + str(Specular) + ") in vec4 aSpecular;\n";
   // A set that no textured stage uses gets no input, even when the vertex format has it.
   for (U32 set = 0; set < key.texCoordCount; ++set)
      if (sets & (1u << set))
         s += "layout(location = " + str(TexCoord0 + set) + ") in " +
              texCoordType(key.texCoordSize[set]) + " aTex" + str(set) + ";\n";
   return s;
}

// Whether the pixel program reads the specular colour. Interpolants nobody
// reads cost the rasteriser all the same, so only those in use are passed.
bool readsSpecular(const GFXGLFixedFunctionKey& key)
{
   for (U32 i = 0; i < key.stageCount; ++i)
   {
      const GFXGLFixedFunctionKey::Stage& stage = key.stages[i];
      // The mask strips the modifiers, so a complemented or alpha-replicated specular argument
      // counts as well.
      for (U8 arg : {stage.colorArg0, stage.colorArg1, stage.colorArg2, stage.alphaArg0,
                     stage.alphaArg1, stage.alphaArg2})
         if ((arg & ArgSourceMask) == ArgSpecular)
            return true;
   }
   return key.specularEnable;
}

// Writes the declarations for both sides, with "out" for the vertex program and "in" for the pixel
// program. They carry no locations and so link by name and type; building both from this one
// function keeps them matching.
std::string interpolants(const GFXGLFixedFunctionKey& key, U32 sets, const char* direction)
{
   // Flat shading affects the two colours only; fog and texture coordinates stay interpolated.
   const std::string colour = std::string(key.flatShading ? "flat " : "") + direction;
   std::string s = colour + " vec4 vDiffuse;\n";
   if (readsSpecular(key))
      s += colour + " vec4 vSpecular;\n";
   if (key.fogSource != GFXGLFixedFunctionKey::FogOff)
      s += std::string(direction) + " float vFog;\n";
   for (U32 set = 0; set < 8; ++set)
      if (sets & (1u << set))
         s += std::string(direction) + " vec4 vTex" + str(set) + ";\n";
   return s;
}

std::string vertexColours(const GFXGLFixedFunctionKey& key)
{
   std::string s;
   // The material sources are pasted in as text, so ".rgb" has to work after an input's name and
   // after "vec4(0.0)" alike. With an ambient state of 0.2 and a vertex colour of 0.5 as ambient
   // source, the result is 0.1 plus the emissive colour.
   if (key.lighting)
      s = "   vec4 diffuseSource = " + materialSource(key, key.diffuseSource) + ";\n" +
          "   vDiffuse = vec4(uAmbient.rgb * " + materialSource(key, key.ambientSource) +
          ".rgb + " + materialSource(key, key.emissiveSource) + ".rgb, diffuseSource.a);\n";
   else
      s = std::string("   vDiffuse = ") + (key.hasDiffuse ? "aDiffuse" : "vec4(1.0)") + ";\n";
   // This condition has to be the one interpolants uses, or the line would assign an output that
   // was never declared. With lighting on, the vertex's own specular colour is not passed through.
   if (readsSpecular(key))
      s += std::string("   vSpecular = ") +
           (key.hasSpecular && !key.lighting ? "aSpecular" : "vec4(0.0)") + ";\n";
   return s;
}

// What vFog carries depends on the source: a finished factor for vertex and specular fog, but a
// distance for per-pixel fog, where fragmentFog works out the factor. The code reads gl_Position,
// so it must follow that assignment in main.
std::string vertexFog(const GFXGLFixedFunctionKey& key)
{
   using Key = GFXGLFixedFunctionKey;
   if (key.fogSource == Key::FogOff)
      return "";
   std::string s = "   float fogDistance = uFogParams.w != 0.0 ? gl_Position.z / gl_Position.w "
                   ": gl_Position.w;\n";
   // Range fog replaces the depth with the true distance from the eye, so points equally far away
   // fog equally wherever they are on screen.
   if (key.rangeFog && key.fogSource == Key::FogPerVertex)
      s += "   fogDistance = length((uWorldView * position).xyz);\n";
   if (key.fogSource == Key::FogPerVertex)
      return s + "   vFog = " + fogFactor(key.fogMode, "fogDistance") + ";\n";
   // The alpha is read straight from the vertex input, so it works whether or not vSpecular is
   // passed and with lighting on. Without a specular colour, 1.0 means no fog.
   if (key.fogSource == Key::FogFromSpecular)
      return s + "   vFog = " + (key.hasSpecular ? "aSpecular.a" : "1.0") + ";\n";
   return s + "   vFog = fogDistance;\n";
}

// --- the fragment program ------------------------------------------------------------------

std::string argument(U8 arg, bool alpha, U32 stage)
{
   // Indexed by the source codes above, so the order must follow them. Codes 7 to 15 fall back to
   // the current colour.
   static const char* kSources[] = {"diffuse",  "current", "tex",  "uTextureFactor",
                                    "specular", "temp",    "uStageConstant"};
   const U8 source = arg & ArgSourceMask;
   std::string base = source < 7 ? kSources[source] : "current";
   // Textures and constants belong to a stage: in stage 2 these become "tex2" and
   // "uStageConstant[2]".
   if (source == ArgTexture)
      base += str(stage);
   else if (source == ArgConstant)
      base += "[" + str(stage) + "]";
   std::string value;
   // An alpha argument is already a single float, so the replicate modifier changes nothing for
   // it.
   if (alpha)
      value = base + ".a";
   else
      value = (arg & ArgAlphaReplicate) ? "vec3(" + base + ".a)" : base + ".rgb";
   // The parentheses keep the term whole when operation puts it beside a multiplication. In stage
   // 0, 0x32 as a colour gives "(vec3(1.0) - vec3(tex0.a))".
   if (arg & ArgComplement)
      return alpha ? "(1.0 - " + value + ")" : "(vec3(1.0) - " + value + ")";
   return value;
}

// One texture operation on its arguments (vec3 for colour, float for alpha).
std::string operation(U8 op, bool alpha, const std::string& a1, const std::string& a2,
                      const std::string& a1Alpha, U32 stage)
{
   const std::string current = alpha ? "current.a" : "current.rgb";
   const std::string texAlpha = "tex" + str(stage) + ".a";
   // Arguments come from argument as self-contained terms and can be joined without more
   // parentheses. Results may leave 0 to 1; stageCode clamps them.
   switch (op)
   {
   case GFXTOPSelectArg1: return a1;
   case GFXTOPSelectArg2: return a2;
   case GFXTOPModulate: return a1 + " * " + a2;
   case GFXTOPModulate2X: return a1 + " * " + a2 + " * 2.0";
   case GFXTOPModulate4X: return a1 + " * " + a2 + " * 4.0";
   case GFXTOPAdd: return a1 + " + " + a2;
   case GFXTOPAddSigned: return a1 + " + " + a2 + " - 0.5";
   case GFXTOPAddSigned2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
   case GFXTOPSubtract: return a1 + " - " + a2;
   // Adds without overshooting 1: 0.5 and 0.5 give 0.5 + 0.5 - 0.25 = 0.75.
   case GFXTOPAddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
   // The blends put the second argument first in mix, so an alpha of 1 selects the first argument
   // and 0 the second.
   case GFXTOPBlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
   case GFXTOPBlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", " + texAlpha + ")";
   case GFXTOPBlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
   // The first argument is taken as already multiplied by its alpha, so only the second is scaled.
   case GFXTOPBlendTextureAlphaPM: return a1 + " + " + a2 + " * (1.0 - " + texAlpha + ")";
   case GFXTOPBlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", current.a)";
   case GFXTOPPreModulate: return a1;
   case GFXTOPModulateAlphaAddColor: return alpha ? a1 : a1 + " + " + a1Alpha + " * " + a2;
   case GFXTOPModulateColorAddAlpha: return alpha ? a1 : a1 + " * " + a2 + " + " + a1Alpha;
   case GFXTOPModulateInvAlphaAddColor:
      return alpha ? a1 : "(1.0 - " + a1Alpha + ") * " + a2 + " + " + a1;
   case GFXTOPModulateInvColorAddAlpha:
      return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + a1Alpha;
   case GFXTOPDotProduct3:
   {
      // Each input is expanded from 0..1 to -1..1; the two factors of 2 are gathered into the 4.0.
      // Two inputs of 1.0 give 0.5 * 0.5 * 4 = 1 per channel. For colour the sum goes into all
      // three channels.
      const std::string dot = alpha ? "(" + a1 + " - 0.5) * (" + a2 + " - 0.5) * 4.0"
                                    : "vec3(dot(" + a1 + " - 0.5, " + a2 + " - 0.5) * 4.0)";
      return dot;
   }
   default: // bump mapping and anything unknown pass the current value on
      return current;
   }
}

} // namespace

bool GFXGLFixedFunctionKey::readsTexture(const Stage& stage)
{
   const U8 args[] = {stage.colorArg0, stage.colorArg1, stage.colorArg2,
                      stage.alphaArg0, stage.alphaArg1, stage.alphaArg2};
   for (U8 arg : args)
      if ((arg & ArgSourceMask) == ArgTexture)
         return true;
   // These operations use the texture's alpha without naming it in an argument. stageCode declares
   // the stage's "tex" variable only when this function returns true, so a new operation that uses
   // texAlpha must be added here too.
   return stage.colorOp == GFXTOPBlendTextureAlpha || stage.colorOp == GFXTOPBlendTextureAlphaPM ||
          stage.alphaOp == GFXTOPBlendTextureAlpha || stage.alphaOp == GFXTOPBlendTextureAlphaPM;
}

namespace
{

std::string samplers(const GFXGLFixedFunctionKey& key)
{
   // Indexed by TextureKind. The explicit binding ties the sampler to its stage's unit, so no
   // sampler uniform has to be set after linking.
   static const char* kTypes[] = {"", "sampler2D", "sampler3D", "samplerCube"};
   std::string s;
   for (U32 i = 0; i < key.stageCount; ++i)
      if (key.stages[i].textureKind != GFXGLFixedFunctionKey::NoTexture)
         s += "layout(binding = " + str(i) + ") uniform " + kTypes[key.stages[i].textureKind] +
              " uTex" + str(i) + ";\n";
   return s;
}

std::string sampleTexture(const GFXGLFixedFunctionKey& key, U32 i)
{
   const GFXGLFixedFunctionKey::Stage& stage = key.stages[i];
   const std::string name = "tex" + str(i);
   if (stage.textureKind == GFXGLFixedFunctionKey::NoTexture)
      return "   vec4 " + name + " = vec4(1.0);\n";
   const std::string coords = stage.texCoordSet < key.texCoordCount
                                  ? "vTex" + str(stage.texCoordSet)
                                  : std::string("vec4(0.0)");
   // Volume and cube textures need three coordinates; vertexSource fills missing ones with 0.
   const char* swizzle = stage.textureKind == GFXGLFixedFunctionKey::Texture2D ? ".xy" : ".xyz";
   return "   vec4 " + name + " = texture(uTex" + str(i) + ", " + coords + swizzle + ");\n";
}

std::string stageCode(const GFXGLFixedFunctionKey& key, U32 i)
{
   const GFXGLFixedFunctionKey::Stage& stage = key.stages[i];
   // Each stage gets a block of its own, so the names c and a can be declared again in the next.
   std::string s = "   {\n";
   if (GFXGLFixedFunctionKey::readsTexture(stage))
      s += sampleTexture(key, i);
   const std::string colour =
       operation(stage.colorOp, false, argument(stage.colorArg1, false, i),
                 argument(stage.colorArg2, false, i), argument(stage.colorArg1, true, i), i);
   // A disabled alpha operation keeps the current alpha, also when the stage writes to temp.
   const std::string alpha =
       stage.alphaOp == GFXTOPDisable
           ? std::string("current.a")
           : operation(stage.alphaOp, true, argument(stage.alphaArg1, true, i),
                       argument(stage.alphaArg2, true, i), argument(stage.alphaArg1, true, i), i);
   const char* target = stage.resultArg == ArgTemp ? "temp" : "current";
   // Both parts are computed before the target is written, so the alpha operation still sees the
   // previous stage's colour and alpha.
   s += "   vec3 c = " + colour + ";\n   float a = " + alpha + ";\n";
   // Clamping after each stage limits what the next one receives: a doubled modulate of 0.8 and
   // 0.9 gives 1.44 and is passed on as 1.
   s += std::string("   ") + target + " = clamp(vec4(c, a), 0.0, 1.0);\n   }\n";
   return s;
}

std::string fragmentFog(const GFXGLFixedFunctionKey& key)
{
   using Key = GFXGLFixedFunctionKey;
   if (key.fogSource == Key::FogOff)
      return "";
   const std::string factor =
       key.fogSource == Key::FogPerPixel ? fogFactor(key.fogMode, "vFog") : std::string("vFog");
   // Only the colour is fogged; alpha stays as it was for the alpha test and blending.
   return "   current.rgb = mix(uFogColor.rgb, current.rgb, clamp(" + factor + ", 0.0, 1.0));\n";
}

std::string alphaTest(const GFXGLFixedFunctionKey& key)
{
   // A test that always passes needs no code. This also keeps the index into kCompare below its
   // empty last entry.
   if (!key.alphaTest || key.alphaFunc >= GFXCmpAlways)
      return "";
   if (key.alphaFunc == GFXCmpNever)
      return "   discard;\n";
   // Alpha is rounded to a whole step of 0 to 255 before comparing, so that equality can hold: 0.5
   // becomes floor(127.5 + 0.5) = 128 and equals a reference of 128.
   return std::string("   if (!(floor(current.a * 255.0 + 0.5) ") + kCompare[key.alphaFunc] +
          " uAlphaRef))\n      discard;\n";
}

// Both programs include the whole block, so a location means the same in either. The numbers must
// match GFXGLFixedFunction::UniformLocation; the stage constants take 16 to 23, one each.
const char* kUniforms =
    "layout(location = 0) uniform mat4 uWorldViewProj;\n"
    "layout(location = 4) uniform mat4 uWorldView;\n"
    "layout(location = 8) uniform vec4 uPosFixup;\n"
    "layout(location = 9) uniform vec4 uAmbient;\n"
    "layout(location = 10) uniform vec4 uFogParams;\n"
    "layout(location = 11) uniform vec4 uTextureFactor;\n"
    "layout(location = 12) uniform vec4 uFogColor;\n"
    "layout(location = 13) uniform float uAlphaRef;\n"
    "layout(location = 16) uniform vec4 uStageConstant[8];\n";
} // namespace

// --- keys ------------------------------------------------------------------------------------

static_assert(std::has_unique_object_representations_v<GFXGLFixedFunctionKey>,
              "keys are compared and hashed as bytes");

bool GFXGLFixedFunctionKey::operator==(const GFXGLFixedFunctionKey& other) const
{
   // Comparing raw bytes is valid only while the key has no padding, which the assertion above
   // enforces for new fields.
   return std::memcmp(this, &other, sizeof(*this)) == 0;
}

size_t GFXGLFixedFunctionKeyHash::operator()(const GFXGLFixedFunctionKey& key) const
{
   // FNV-1a over the key's bytes.
   const U8* bytes = reinterpret_cast<const U8*>(&key);
   U64 hash = 1469598103934665603ull;
   for (size_t i = 0; i < sizeof(key); ++i)
      hash = (hash ^ bytes[i]) * 1099511628211ull;
   return size_t(hash);
}

// --- sources ---------------------------------------------------------------------------------

std::string GFXGLFixedFunction::vertexSource(const GFXGLFixedFunctionKey& key)
{
   const U32 sets = usedTexCoordSets(key);
   std::string s = "#version 450 core\n";
   s += vertexInputs(key, sets) + kUniforms + interpolants(key, sets, "out");
   s += "void main()\n{\n   vec4 position = vec4(aPosition, 1.0);\n";
   s += "   gl_Position = uWorldViewProj * position;\n";
   s += vertexColours(key) + vertexFog(key);
   for (U32 set = 0; set < 8; ++set)
      if (sets & (1u << set))
      {
         // Fills the coordinate up to four components with zeros: a two-float set becomes
         // vec4(aTex0, 0.0, 0.0).
         const U32 floats = key.texCoordSize[set];
         const std::string padding = floats == 1 ? ", 0.0, 0.0, 0.0" : floats == 2 ? ", 0.0, 0.0"
                                                                   : floats == 3 ? ", 0.0" : "";
         s += "   vTex" + str(set) + " = vec4(aTex" + str(set) + padding + ");\n";
      }
   // Scaled by w because the division by w comes later. For a viewport 800 wide the shift is 1/800
   // in a range of 2, which is half a pixel. Fog reads only z and w from gl_Position and is not
   // affected.
   s += "   gl_Position.xy += uPosFixup.xy * gl_Position.w;\n}\n";
   return s;
}

std::string GFXGLFixedFunction::fragmentSource(const GFXGLFixedFunctionKey& key)
{
   const U32 sets = usedTexCoordSets(key);
   std::string s = "#version 450 core\n";
   s += std::string(kUniforms) + samplers(key) + interpolants(key, sets, "in");
   s += "layout(location = 0) out vec4 fragColor;\n";
   s += "void main()\n{\n   vec4 diffuse = vDiffuse;\n";
   s += readsSpecular(key) ? "   vec4 specular = vSpecular;\n" : "   vec4 specular = vec4(0.0);\n";
   // The first stage finds the diffuse colour in current, so a key without stages draws plain
   // diffuse.
   s += "   vec4 current = diffuse;\n   vec4 temp = vec4(0.0);\n";
   for (U32 i = 0; i < key.stageCount; ++i)
      s += stageCode(key, i);
   // The specular add follows the last stage and precedes fog, so highlights fade into the fog
   // too. Alpha is left alone.
   if (key.specularEnable)
      s += "   current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
   s += fragmentFog(key) + alphaTest(key);
   s += "   fragColor = current;\n}\n";
   return s;
}

// --- programs --------------------------------------------------------------------------------

namespace
{
std::string infoLog(GLuint object, bool program)
{
   GLint length = 0;
   if (program)
      glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
   else
      glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
   // The reported length includes the terminator and is 0 when there is no log. At least one
   // zeroed byte keeps the returned text a valid, empty string.
   std::vector<char> text(size_t(std::max(length, 1)), '\0');
   if (program)
      glGetProgramInfoLog(object, GLsizei(text.size()), nullptr, text.data());
   else
      glGetShaderInfoLog(object, GLsizei(text.size()), nullptr, text.data());
   return text.data();
}

GLuint compile(const char* label, GLenum type, const std::string& source)
{
   GLuint shader = glCreateShader(type);
   const char* text = source.c_str();
   glShaderSource(shader, 1, &text, nullptr);
   glCompileShader(shader);
   GLint ok = GL_FALSE;
   glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
   if (ok)
      return shader;
   // The log has to be read before the shader is deleted.
   Con::errorf("%s - the %s program does not compile:\n%s", label,
               type == GL_VERTEX_SHADER ? "vertex" : "pixel", infoLog(shader, false).c_str());
   glDeleteShader(shader);
   return 0;
}
} // namespace

GLuint GFXGLBuildProgram(const char* label, const std::string& vertexSource,
                         const std::string& fragmentSource)
{
   if (GLuint cached = GFXGLProgramCache::load(vertexSource, fragmentSource))
      return cached;
   GLuint vertex = compile(label, GL_VERTEX_SHADER, vertexSource);
   // The pixel program is compiled only after the vertex program succeeded, so a failure reports
   // one log and a single test covers both.
   GLuint fragment = vertex ? compile(label, GL_FRAGMENT_SHADER, fragmentSource) : 0;
   if (!fragment)
   {
      // Zero is allowed here: OpenGL ignores it, which covers the case where the vertex program
      // failed.
      glDeleteShader(vertex);
      return 0;
   }
   GLuint program = glCreateProgram();
   glAttachShader(program, vertex);
   glAttachShader(program, fragment);
   // Called before the link, while store runs only once the link has succeeded, so a failed
   // program is not kept.
   GFXGLProgramCache::prepare(program);
   glLinkProgram(program);
   // The shaders are still attached, so this only marks them; OpenGL frees them together with the
   // program.
   glDeleteShader(vertex);
   glDeleteShader(fragment);
   GLint ok = GL_FALSE;
   glGetProgramiv(program, GL_LINK_STATUS, &ok);
   if (ok)
   {
      GFXGLProgramCache::store(program, vertexSource, fragmentSource);
      return program;
   }
   Con::errorf("%s - the programs do not link:\n%s", label, infoLog(program, true).c_str());
   glDeleteProgram(program);
   return 0;
}

GFXGLFixedFunctionCache::~GFXGLFixedFunctionCache()
{
   // Deletes OpenGL objects, so the context must still be current when a cache holding programs is
   // destroyed.
   releaseAll();
}

GFXGLFixedFunctionProgram* GFXGLFixedFunctionCache::getProgram(const GFXGLFixedFunctionKey& key)
{
   auto found = mPrograms.find(key);
   if (found != mPrograms.end())
      return &found->second;
   GFXGLFixedFunctionProgram program;
   program.name = GFXGLBuildProgram("GFXGLDevice fixed-function stand-in",
                                    GFXGLFixedFunction::vertexSource(key),
                                    GFXGLFixedFunction::fragmentSource(key));
   // A failed build is stored too, with name 0, and later calls find that record. The map's
   // elements do not move when it grows, so the returned pointer stays valid as more keys are
   // added.
   return &mPrograms.emplace(key, program).first->second;
}

void GFXGLFixedFunctionCache::releaseAll()
{
   for (auto& [key, program] : mPrograms)
      if (program.name)
         glDeleteProgram(program.name);
   // Pointers handed out by getProgram dangle from here on.
   mPrograms.clear();
}
