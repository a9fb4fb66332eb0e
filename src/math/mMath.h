// The math library's front door: start-up chooses the math routines.
#pragma once

#include "platform/types.h"

namespace Math
{
// Chooses the math routines for the processor (properties as detected).
void init(U32 properties = 0);
} // namespace Math
