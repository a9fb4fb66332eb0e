// PhysicalZone: an invisible convex volume that changes how things move in
// it: players that sweep into it have their velocity scaled, shapes inside
// it feel a scaled gravity and a constant extra force. Scripts switch it on
// and off ("activate", "deactivate"). The zone describes the volume and
// answers whether an object reaches into it; the movers apply the effects.
//
// The volume's script form is the console type TypeTriggerPolyhedron: one
// text of 12 numbers, a corner and three edge vectors of a parallelepiped.
//
// Ghost update (bits, in order):
//   1 full update: [16 F32 object-to-world row by row, 3 F32 scale, 32
//     point count, points (3 F32 each), 32 plane count, planes (x y z d),
//     32 edge count, edges (4 x 32: faces, vertices), F32 velocityMod, F32
//     gravityMod, 3 F32 appliedForce]
//   1 active
// A peer's volume is refused (packet error) with more than 32 planes, more
// than MaxNetPoints points or MaxNetEdges edges, or an edge naming a plane
// or point the volume lacks. Main thread only.
#pragma once

#include "collision/earlyOutPolyList.h"
#include "collision/polyhedron.h"
#include "console/consoleTypes.h"
#include "sim/sceneObject.h"

#include "collision/convex.h"

extern S32 TypeTriggerPolyhedron;

class PhysicalZone : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(PhysicalZone);
   static void registerFields();

   enum PhysicalZoneMasks : U32
   {
      InitialUpdateMask = 1u << 1,
      ActiveMask = 1u << 2,
   };
   static constexpr U32 MaxNetPlanes = 32;
   static constexpr U32 MaxNetPoints = 256;
   static constexpr U32 MaxNetEdges = 512;

   PhysicalZone();
   ~PhysicalZone() override;

   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF& transform) override;
   void collectConvexes(const Box3F& box, Convex* working) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   void setPolyhedron(const Polyhedron& polyhedron);
   // Whether any vertex or polygon of the object lies inside the volume.
   bool testObject(SceneObject* object);
   void activate();
   void deactivate();

   bool isActive() const { return mActive; }
   F32 getVelocityMod() const { return mVelocityMod; }
   F32 getGravityMod() const { return mGravityMod; }
   const Point3F& getForce() const { return mAppliedForce; }
   const Polyhedron& getPolyhedron() const { return mPolyhedron; }

private:
   void resetClipBase();

   F32 mVelocityMod = 1.0f;
   F32 mGravityMod = 1.0f;
   Point3F mAppliedForce{0.0f, 0.0f, 0.0f};
   Polyhedron mPolyhedron;
   EarlyOutPolyList mClippedList;
   bool mActive = true;
   Convex mConvexList;
};

// Applies the zones around a shape: the product of the active zones'
// gravity factors that hold it, and the sum of their forces.
void applyPhysicalZones(SceneObject* object, F32* gravityMod, Point3F* appliedForce);
