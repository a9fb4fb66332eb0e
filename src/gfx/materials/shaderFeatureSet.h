// ShaderFeatureSet: which shader features a material pass draws. Byte 0 is
// the vertex-lighting flag; bytes 1 to 19 are the features of the pass (byte
// 1 + i for feature index i); bytes 20 to 38 are all the features of the
// stage the pass belongs to. Each byte is 0 or 1; a new set is all 0.
//
// The feature indices are the bits of the shader cache key, the texture
// slots of a material stage and the order in which features emit code.
// EnvMap and VertSpecular have no shader code.
#pragma once

#include "platform/types.h"

// clang-format off
#define SHADER_FEATURE_LIST(X)                                                                     \
   X(FeatVertLightColor)                                                                           \
   X(FeatTexAnim)                                                                                  \
   X(FeatBaseTex)                                                                                  \
   X(FeatDynamicLight)                                                                             \
   X(FeatDynamicLightDual)                                                                         \
   X(FeatDynamicLightMask)                                                                         \
   X(FeatDynamicLightBackFace)                                                                     \
   X(FeatSelfIllumination)                                                                         \
   X(FeatLightmap)                                                                                 \
   X(FeatLightNormMap)                                                                             \
   X(FeatBump)                                                                                     \
   X(FeatDetail)                                                                                   \
   X(FeatExposureX2)                                                                               \
   X(FeatExposureX4)                                                                               \
   X(FeatEnvMap)                                                                                   \
   X(FeatReflectCube)                                                                              \
   X(FeatPixelSpecular)                                                                            \
   X(FeatVertSpecular)                                                                             \
   X(FeatFog)

enum ShaderFeatureIndex : U32
{
#define SHADER_FEATURE_ENUM(name) name,
   SHADER_FEATURE_LIST(SHADER_FEATURE_ENUM)
#undef SHADER_FEATURE_ENUM
   NumShaderFeatures
};
// clang-format on

// "FeatBaseTex" and so on; "" for an index out of range.
const char* getShaderFeatureName(U32 feature);

struct ShaderFeatureSet
{
   static constexpr U32 Size = 39;
   static constexpr U32 NumFeatures = 19;
   U8 bytes[Size] = {};

   bool vertexLighting() const { return bytes[0] != 0; }
   // Feature i drawn by the pass / anywhere in its stage.
   bool passHas(U32 feature) const { return feature < NumFeatures && bytes[1 + feature]; }
   bool stageHas(U32 feature) const { return feature < NumFeatures && bytes[20 + feature]; }
   void setPass(U32 feature, bool on = true)
   {
      if (feature < NumFeatures)
         bytes[1 + feature] = on;
   }
   void setStage(U32 feature, bool on = true)
   {
      if (feature < NumFeatures)
         bytes[20 + feature] = on;
   }
};

static_assert(NumShaderFeatures == ShaderFeatureSet::NumFeatures);
