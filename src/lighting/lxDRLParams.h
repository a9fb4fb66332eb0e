// The scene-wide switches and values of dynamic-range lighting: the sun
// publishes its own each time it submits its lights; lxDRLSystem reads them.
#pragma once

#include "platform/types.h"

// The scene-wide DRL switches and values the sun publishes.
struct lxDRLParams
{
   bool useDynamicRangeLighting = false;
   bool DRLHighDynamicRange = false;
   bool useBloom = false;
   bool useToneMapping = false;
   F32 DRLTarget = 0.25f;
   F32 DRLMax = 2.0f;
   F32 DRLMin = 0.85f;
   F32 DRLMultiplier = 1.0f;
   F32 bloomCutOff = 0.7f;
   F32 bloomAmount = 2.0f;
   F32 bloomSeedAmount = 0.32f;
};
