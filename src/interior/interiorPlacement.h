// InteriorPlacement: what tools ask of an interior placed in a scene (a
// scene object of InteriorObjectType): the interior of one of its detail
// levels, null while none is loaded. Its transforms and scale are the scene
// object's own. Main thread only.
#pragma once

#include "platform/types.h"

class Interior;

class InteriorPlacement
{
public:
   virtual ~InteriorPlacement() = default;
   virtual const Interior* getPlacedInterior(U32 detailLevel) const = 0;
};
