// The records a material's shader features fill: a stage's textures, and the
// render passes a material instance packs its features into. A pass's
// textures are what its generated shader samples, in sampler order.
#pragma once

#include "gfx/materials/shaderFeatureSet.h"
#include "gfx/texture/gfxTextureHandle.h"

class GFXCubemap;
class GFXShader;

// How a pass is blended over the passes before it. The values are what
// scripts write ("None", "Mul", ...).
enum MaterialBlendOp : U32
{
   MaterialBlendNone = 0,
   MaterialBlendMul = 1,
   MaterialBlendAdd = 2,
   MaterialBlendAddAlpha = 3,
   MaterialBlendSub = 4,
   MaterialBlendLerpAlpha = 5,
};

// How a pass's texture unit is filled when it is drawn. Custom (1) is a
// custom material's own texture; 1 to 4, 9, 12 and 13 bind nothing in a
// material instance.
enum MaterialTexType : U32
{
   MaterialTexStandard = 0, // the pass's own texture
   MaterialTexCustom = 1,
   MaterialTexCube = 5,      // the pass's cube texture
   MaterialTexSceneCube = 6, // the scene's dynamic cube texture
   MaterialTexLightmap = 7,
   MaterialTexNormalLightmap = 8,
   MaterialTexFog = 10,
   MaterialTexBackBuffer = 11,
   MaterialTexReflectBuffer = 12,
   MaterialTexMiscBuffer = 13,
   MaterialTexDynamicLight = 14,
   MaterialTexDynamicLightSecondary = 15,
   MaterialTexDynamicLightMask = 16, // the first light's mask cube texture
   MaterialTexNormalizationCube = 17,
};

// One stage of a material: a texture slot per shader feature index (BaseTex
// 2, BumpMap 10, DetailMap 11, EnvMap 14 are the ones a material loads) and
// its cube texture (not owned).
struct MaterialStage
{
   GFXTexHandle textures[ShaderFeatureSet::NumFeatures];
   GFXCubemap* cubemap = nullptr;

   // The slot's texture, or null (also for an index out of range).
   GFXTextureObject* getTex(U32 feature) const
   {
      return feature < ShaderFeatureSet::NumFeatures ? textures[feature].get() : nullptr;
   }
};

// One render pass of a material instance.
struct MaterialPass
{
   static constexpr U32 MaxTextures = 8;

   GFXTexHandle textures[MaxTextures];
   U32 texTypes[MaxTextures] = {}; // MaterialTexType of each unit
   GFXCubemap* cubemap = nullptr;  // not owned
   U32 numTex = 0;                 // units used
   U32 numTexReg = 0;              // texture-coordinate registers the features need
   ShaderFeatureSet features;
   GFXShader* shader = nullptr; // owned by the device's shader manager
   bool glow = false;
   MaterialBlendOp blendOp = MaterialBlendNone;
   U32 stage = 0;
};
