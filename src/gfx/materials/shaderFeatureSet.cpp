/*
 * Turns a feature index into its name through a table built from the same list as the enum.
 */
#include "gfx/materials/shaderFeatureSet.h"

const char* getShaderFeatureName(U32 feature)
{
#define SHADER_FEATURE_NAME(name) #name,
   static const char* kNames[] = {SHADER_FEATURE_LIST(SHADER_FEATURE_NAME)};
#undef SHADER_FEATURE_NAME
   static_assert(sizeof(kNames) / sizeof(kNames[0]) == NumShaderFeatures);
   return feature < NumShaderFeatures ? kNames[feature] : "";
}
