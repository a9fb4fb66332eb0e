// SphereF: a centre and a radius; the bound that collision queries hand to
// objects beside their box.
#pragma once

#include "math/mPoint.h"

class SphereF
{
public:
   Point3F center;
   F32 radius = 0.0f;

   constexpr SphereF() = default;
   constexpr SphereF(const Point3F& inCenter, F32 inRadius) : center(inCenter), radius(inRadius) {}
};

static_assert(sizeof(SphereF) == 16);
