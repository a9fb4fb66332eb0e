// PhysicalZone: an invisible convex volume that changes how things move in
// it: players that sweep into it have their velocity scaled, shapes inside
// it feel a scaled gravity and a constant extra force. Scripts switch it on
// and off ("activate", "deactivate"). The zone describes the volume and
// answers whether an object reaches into it; the movers apply the effects.
//
// The volume's script form is the trigger's console type
// TypeTriggerPolyhedron: one text of 12 numbers, a corner and three edge
// vectors of a parallelepiped; its network form and object test are the
// trigger's too (trigger.h).
//
// Ghost update (bits, in order):
//   1 full update: [16 F32 object-to-world row by row, 3 F32 scale, the
//     volume (writePolyhedron), F32 velocityMod, F32 gravityMod, 3 F32
//     appliedForce]
//   1 active
// A peer's volume beyond the trigger volume's limits is a packet error
// ("Invalid packet (physical zone ...)."). Main thread only.
#pragma once

#include "collision/convex.h"
#include "collision/polyhedron.h"
#include "game/objects/trigger.h"
#include "sim/sceneObject.h"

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
   F32 mVelocityMod = 1.0f;
   F32 mGravityMod = 1.0f;
   Point3F mAppliedForce{0.0f, 0.0f, 0.0f};
   Polyhedron mPolyhedron;
   PolyhedronTest mTest;
   bool mActive = true;
   Convex mConvexList;
};

// Applies the zones around a shape: the product of the active zones'
// gravity factors that hold it, and the sum of their forces.
void applyPhysicalZones(SceneObject* object, F32* gravityMod, Point3F* appliedForce);
