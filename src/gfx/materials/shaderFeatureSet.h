// ShaderFeatureSet: which shader features a material pass draws. Byte 0 is
// the vertex-lighting flag; bytes 1 to 19 are the features of the pass (byte
// 1 + i for feature index i); bytes 20 to 38 are all the features of the
// stage the pass belongs to. Each byte is 0 or 1; a new set is all 0.
#pragma once

#include "platform/types.h"

struct ShaderFeatureSet
{
   static constexpr U32 Size = 39;
   static constexpr U32 NumFeatures = 19;
   U8 bytes[Size] = {};
};
