// What the player's, the item's and the physical zone's collision code
// share: the six face planes of a box as a clip set, the box convex an
// object puts on a mover's working list, the test whether a mover's cached
// query box still holds what it needs, the query box in an object's
// unscaled space, and the catch-up length after a correction.
#pragma once

#include "collision/convex.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mPlane.h"

class SceneObject;

// The faces of an axis-aligned box, outward: -x, -y, +x, +y, -z, +z.
void boxFacePlanes(const Box3F& box, Vector<PlaneF>& planes);

// A box convex of object (centre and half size of box, in object space) on
// the object's ring and on the working list, unless the list holds one of
// the object's box convexes already. convex is made by the caller's choice
// of kind and is deleted when it is not needed.
void addBoxConvexOnce(Convex* ring, Convex* working, BoxConvex* convex, SceneObject* object, const Box3F& box);

// The world box taken into the object's unscaled object space.
Box3F boxInObjectSpace(const SceneObject* object, const Box3F& worldBox);

// Whether a mover's working list must be rebuilt for needed (a box grown
// by margin already): false while cached (min x -1e9: none) holds it;
// otherwise cached becomes needed grown by twice the margin, true.
bool refreshQueryBox(Box3F& cached, const Box3F& needed, F32 margin);

// Ticks to catch up after a correction of offsetLength at the mean of two
// speeds (0: glide), at most maxWarp.
S32 catchUpTicks(F32 offsetLength, F32 speedA, F32 speedB, F32 minWarp, S32 maxWarp);
