// InteriorPlacement: what tools ask of an interior placed in a scene (a
// scene object of InteriorObjectType): the interior of one of its detail
// levels, null while none is loaded. Its transforms and scale are the scene
// object's own. Main thread only.
#pragma once

#include "math/mMatrix.h"
#include "platform/types.h"

class BitStream;

class Interior;

class InteriorPlacement
{
public:
   virtual ~InteriorPlacement() = default;
   virtual const Interior* getPlacedInterior(U32 detailLevel) const = 0;
};

// The placement of a placed interior in its updates: the transform (16
// floats) and the scale (3 floats).
void writePlacement(BitStream* stream, const MatrixF& transform, const Point3F& scale);
// False (with a console error naming who) for a cut stream or a transform
// or scale that is not finite; the outputs are then not to be used.
bool readPlacement(BitStream* stream, MatrixF& transform, Point3F& scale, const char* who);
