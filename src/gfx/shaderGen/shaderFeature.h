// Shader features: the ingredients of a generated material shader (base
// texture, lightmap, bump mapping, reflection, fog, ...). Each one knows the
// vertex and pixel code it adds to a generated pair (shaderGen.h), how it
// blends when it starts a further pass, the textures and texture-coordinate
// registers it needs, and which textures it puts into a pass.
//
// Features emit in index order (ShaderFeatureIndex) and cooperate through
// the variables they leave behind: a later feature finds by name what an
// earlier one declared (LangElement::find) and changes its code when it
// does. A feature that does not find what it needs emits nothing that
// depends on it, so no generated program names an undeclared variable.
//
// In the feature set handed to the emit operations, byte 0 is the
// vertex-lighting flag, "the pass has i" is byte 1 + i and "the stage has i"
// byte 20 + i. PS below is the active device's pixel shader version.
//
// The features are process-wide objects (ShaderFeatureTable); main thread
// only.
#pragma once

#include "gfx/materials/materialPass.h"
#include "gfx/shaderGen/shaderComponent.h"

// The constant registers the generated programs read, and which the
// materials and render bins fill.
struct ShaderUniform
{
   const char* name;
   const char* type;
   S32 reg;
};

namespace ShaderUniforms
{
// Vertex program.
constexpr ShaderUniform ModelView{"modelview", "float4x4", 0};
constexpr ShaderUniform TexMat{"texMat", "float4x4", 4};
constexpr ShaderUniform LightingMatrix{"lightingMatrix", "float4x4", 8};
constexpr ShaderUniform ObjTrans{"objTrans", "float4x4", 12};
constexpr ShaderUniform CubeTrans{"cubeTrans", "float3x3", 16};
constexpr ShaderUniform CubeEyePos{"cubeEyePos", "float3", 19};
constexpr ShaderUniform EyePos{"eyePos", "float3", 20};
constexpr ShaderUniform FogData{"fogData", "float3", 22};
constexpr ShaderUniform LightPos{"lightPos", "float4", 23};     // dynamic light
constexpr ShaderUniform LightPosBump{"lightPos", "float3", 23}; // bump mapping
constexpr ShaderUniform InLightVec{"inLightVec", "float3", 24};
constexpr ShaderUniform InLightColor{"inLightColor", "float4", 25};
constexpr ShaderUniform LightPosSec{"lightPosSec", "float4", 27};
constexpr ShaderUniform LightingMatrixSec{"lightingMatrixSec", "float4x4", 31};
constexpr ShaderUniform DetailScale{"detailScale", "float", 40};
// Pixel program.
constexpr ShaderUniform SpecularColor{"specularColor", "float4", 0};
constexpr ShaderUniform SpecularPower{"specularPower", "float", 1};
constexpr ShaderUniform LightColor{"lightColor", "float4", 2};
constexpr ShaderUniform Ambient{"ambient", "float4", 3};
constexpr ShaderUniform LightColorSec{"lightColorSec", "float4", 5};
} // namespace ShaderUniforms

class ShaderFeature
{
public:
   struct Resources
   {
      U32 numTex = 0;    // textures the feature puts into a pass
      U32 numTexReg = 0; // texture-coordinate registers its code uses
   };

   ShaderFeature() = default;
   ShaderFeature(const ShaderFeature&) = delete;
   ShaderFeature& operator=(const ShaderFeature&) = delete;
   virtual ~ShaderFeature() = default;

   // Each sets the output: the one element holding what the feature adds to
   // that program, or null. The base adds nothing.
   virtual void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features);
   virtual void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features);
   virtual MaterialBlendOp getBlendOp() const { return MaterialBlendAdd; }
   // What the feature needs in the pass being filled (passFeatures: that
   // pass's set so far).
   virtual Resources getResources(const ShaderFeatureSet& passFeatures) const;
   // Puts the feature's textures, or the types of texture the draw fills
   // in, into the pass at texIndex and advances it. stageFeatures holds the
   // stage's features at bytes 1 + i. A pass full at MaxTextures takes none.
   virtual void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                               MaterialPass& pass, U32& texIndex) const;

   // Borrowed from the element list: valid until the program is written.
   LangElement* getOutput() const { return mOutput; }

   // The code that feeds an element into the pixel colour "col": "@ += @"
   // (add) or "@ *= @" once "col" exists, else it declares "col" with
   // "@ = @". Null for a null element.
   static GenOp* assignToOutput(LangElement* element, bool add = false);
   // The input member "texCoord" (structure "IN"), or null.
   static Var* findInTexCoord();
   // Declares "objToTangentSpace" (float3x3) from the input members T, B
   // and N; tangentSpace is the new variable.
   static MultiLine* buildTangentSpace(Var*& tangentSpace);

   // The active device's pixel shader version (0 without a device).
   static F32 pixelVersion();

protected:
   // --- what the features build their code with ----------------------------------------
   // Everything made here joins the element list, which owns it.

   // Which program a feature is writing: connectors are "OUT" members in
   // the vertex program and "IN" members in the pixel program.
   enum class Program
   {
      Vertex,
      Pixel,
   };

   // The first variable of that name, or null.
   static Var* findVar(const char* name);
   // A new member of "ConnectData" of the kind (a texture coordinate unless
   // said); feedsSampler marks a coordinate that a sampler reads.
   static Var* connector(ConnectorStruct& connectData, Program program, const char* name,
                         const char* type, bool feedsSampler, U32 kind = ConnectorStruct::TexCoord);
   // The uniform at its register. An existing uniform of the name is used
   // again, so that no program declares one twice.
   static Var* uniform(const ShaderUniform& def);
   // A sampler uniform of the type at the next sampler register.
   static Var* sampler(const char* name, const char* type);
   // The line of the format with one argument per '@'; null, and nothing
   // made, when any argument is null.
   static GenOp* line(const char* format, std::initializer_list<LangElement*> arguments);
   // A line whose first '@' declares a new variable (name, type); var is
   // set to it. When any other argument is null nothing is made and var is
   // null, so that whatever uses var is left out as well.
   static GenOp* declaration(Var*& var, const char* name, const char* type, const char* format,
                             std::initializer_list<LangElement*> arguments);
   // "   @;\r\n" around assignToOutput: the element multiplied (add = false)
   // or added into the pixel colour. Null for a null element.
   static GenOp* intoOutput(LangElement* element, bool add = false);
   // Puts a texture or a texture type into the pass at texIndex; false when
   // the pass is full.
   static bool addPassTexture(MaterialPass& pass, U32& texIndex, GFXTextureObject* texture,
                              MaterialTexType type);
   // Puts the stage's texture of the feature's slot into the pass, when it
   // is loaded.
   static void addStageTexture(const MaterialStage& stage, U32 feature, MaterialPass& pass,
                               U32& texIndex);

   LangElement* mOutput = nullptr;
};

// The position every vertex program starts with (not indexed).
class VertPosition : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
};

class VertLightColor : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
};

// Its presence turns the base texture's coordinates through the texture matrix.
class TexAnim : public ShaderFeature
{
public:
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
};

class BaseTexFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendLerpAlpha; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;
};

class DynamicLightingFeature : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;

private:
   // The lines that place a light's attenuation-texture coordinate.
   static void emitLightCoordinate(MultiLine& code, Var* coord, Var* objTrans, Var* position,
                                   Var* lightPos, const ShaderUniform& lightingMatrix);
};

// The dual, mask and back-face variants of the dynamic light: they change
// what DynamicLightingFeature and BumpFeat emit.
class DynamicLightingDummyFeature : public ShaderFeature
{
public:
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
};

class SelfIlluminationFeature : public ShaderFeature
{
public:
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
};

class LightmapFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendLerpAlpha; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;
};

class LightNormMapFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;

private:
   // Whether the normal lightmap has its own coordinate connector.
   static bool ownCoordinate(const ShaderFeatureSet& features);
};

class BumpFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendLerpAlpha; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;

private:
   void emitVertexCoordinate(ShaderComponents& components, const ShaderFeatureSet& features,
                             MultiLine& code);
   void emitVertexLightVector(ShaderComponents& components, const ShaderFeatureSet& features,
                              MultiLine& code);
   // The lines that aim a dynamic light's vector from the vertex at the
   // light, with the back-face attenuation in the coordinate's w.
   static void emitDynamicLightVector(MultiLine& code, const ShaderFeatureSet& features,
                                      Var* lightVec, Var* lightPos, Var* lightCoord);
   Var* emitPixelBumpDot(ShaderComponents& components, const ShaderFeatureSet& features,
                         Var* bumpNormal, LangElement* lightVec, MultiLine& code);
   void emitPixelOutput(const ShaderFeatureSet& features, Var* bumpDot, MultiLine& code);
};

class DetailFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendMul; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;
};

class ExposureFeatureX2 : public ShaderFeature
{
public:
   ExposureFeatureX2() = default;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendNone; }

protected:
   explicit ExposureFeatureX2(F32 factor) : mExposureFactor(factor) {}
   F32 mExposureFactor = 2.0f;
};

class ExposureFeatureX4 : public ExposureFeatureX2
{
public:
   ExposureFeatureX4() : ExposureFeatureX2(4.0f) {}
};

class ReflectCubeFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendAdd; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;

private:
   // Whether the pass has the base texture or bump map to read a gloss from.
   static bool hasGlossSource(const ShaderFeatureSet& features);
   // A pass without either reads the gloss from the stage's texture of its own.
   static bool needsGlossMap(const ShaderFeatureSet& features);
};

class PixelSpecular : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendAdd; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;

private:
   void emitVertexLightVector(ShaderComponents& components, const ShaderFeatureSet& features,
                              MultiLine& code);
   LangElement* pixelSpecularTerm(const ShaderFeatureSet& features, Var* specularColor,
                                  Var* specular);
};

class FogFeat : public ShaderFeature
{
public:
   void emitVertexCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   void emitPixelCode(ShaderComponents& components, const ShaderFeatureSet& features) override;
   MaterialBlendOp getBlendOp() const override { return MaterialBlendLerpAlpha; }
   Resources getResources(const ShaderFeatureSet& passFeatures) const override;
   void setTextureData(const MaterialStage& stage, const ShaderFeatureSet& stageFeatures,
                       MaterialPass& pass, U32& texIndex) const override;
};
