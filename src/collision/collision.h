// The contacts of a swept collision test: what a mover's sweep through an
// ExtrudedPolyList touched first. The caller owns the list; the sweep fills
// it with the contacts at the earliest fraction of the step.
#pragma once

#include "math/mPoint.h"
#include "platform/types.h"

class SceneObject;

struct Collision
{
   SceneObject* object = nullptr;
   Point3F point;
   Point3F normal;
   U32 material = 0;
   // Two words the sweep leaves to whoever reads the contact.
   U32 userData[2] = {};
   // The index of the extruded face that touched.
   U32 face = 0;
   // How squarely that face met the polygon (minus the dot product of the
   // two normals).
   F32 faceDot = 0.0f;
   // A further word the sweep leaves untouched.
   F32 distance = 0.0f;
};

struct CollisionList
{
   static constexpr S32 MaxCollisions = 64;

   S32 count = 0;
   Collision collision[MaxCollisions];
   // The fraction of the step at which the contacts were made (2 when none).
   F32 t = 2.0f;
   // The highest point of the contacts at that time that lay within the sweep.
   F32 maxHeight = 0.0f;
};
