// The mission's objects (game/objects/): items, triggers, physical zones,
// mission markers, the mission area, static shapes and TSStatic, the things
// a mission places in the world. Scripts on the host make them into their
// simulation groups; clients get ghosts (triggers only while the world
// editor runs). Players reach items, triggers and zones through their
// ground contact and collisions (game/player/). Main thread only. A
// newcomer starts here, then trigger.h.
//
// Item and ItemData: a shape lying in the world or flying as a thrown
// object (a pick-up: weapon, ammunition, flag). Static on its spot, or
// falling and bouncing with simple physics; optionally sticking to the first
// static surface it hits ("onStickyCollision"), spinning for display and
// glowing. Players find items through their ground contact and queue
// collisions with them; what a pick-up does is the scripts' business. The
// server simulates; clients interpolate and catch up like players.
//
// Network form of ItemData after ShapeBaseData's (bits, in order):
//   10 friction, 10 elasticity (unsigned floats); 1 sticky; 1 [10
//   gravityMod] (unset: 1); 1 [F32 maxVelocity] (unset: -1); 1 [2 lightType,
//   7 x4 lightColor r g b a, 32 lightTime, F32 lightRadius, 1
//   lightOnlyStatic] (unset: no light).
// Ghost update after ShapeBase's:
//   1 first update [1 rotate, 1 rotate2, 1 static, 1 collideable, 1 [3 F32
//   scale]]; 1 [10 collision object's ghost index]; 1 [1 negative z axis,
//   F32 angle]; 1 position [3 F32, 1 at rest, (not at rest: 3 F32
//   velocity), 1 catch-up allowed].
//
// A pulsing light with a lightTime of 0 or less shines constantly (the
// pulse would divide by it). Main thread only.
#pragma once

#include "collision/convex.h"
#include "core/color.h"
#include "game/shapeBase/shapeBase.h"

class ItemData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(ItemData);
   static void registerFields();

   enum LightType : S32
   {
      NoLight,
      ConstantLight,
      PulsingLight,
   };

   ItemData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   StringTableEntry pickUpName;
   F32 friction = 0.0f;
   F32 elasticity = 0.0f;
   bool sticky = false;
   F32 gravityMod = 1.0f;
   F32 maxVelocity = -1.0f;
   S32 dynamicTypeField = 0;
   S32 lightType = NoLight;
   ColorF lightColor{1.0f, 1.0f, 1.0f, 1.0f};
   S32 lightTime = 1000;
   F32 lightRadius = 10.0f;
   bool lightOnlyStatic = false;
};

// The light manager's way in: registers an item as a light source, and
// takes the point light it submits (centre, radius, colour). Null: no
// lighting subsystem yet.
struct ItemLightHooks
{
   void (*registerLightSource)(SceneObject* item) = nullptr;
   void (*unregisterLightSource)(SceneObject* item) = nullptr;
   void (*submitLight)(SceneObject* item, const Point3F& centre, F32 radius, const ColorF& colour) = nullptr;
};
extern ItemLightHooks gItemLightHooks;

class Item : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(Item);
   static void registerFields();

   enum ItemMasks : U32
   {
      CollisionObjectMask = 0x800000,
      PositionMask = 0x1000000,
      RotationMask = 0x2000000,
   };
   static constexpr F32 TickSec = 0.032f;
   static constexpr F32 Gravity = -20.0f;
   static constexpr F32 RotationSpeed = 6.0f; // seconds a turn
   static constexpr F32 AtRestSpeed = 0.15f;
   static constexpr S32 WakeTicks = 64;
   static constexpr U32 CollisionPasses = 3;
   static constexpr S32 CollisionTimeoutTicks = 15;
   static constexpr U32 ClientCollisionMask = TerrainObjectType | InteriorObjectType | AtlasObjectType |
                                              StaticShapeObjectType | PlayerObjectType | StaticTSObjectType;
   static constexpr U32 ServerCollisionMask = ClientCollisionMask | TriggerObjectType;
   static constexpr U32 StickyMask = StaticObjectType | TerrainObjectType | InteriorObjectType | AtlasObjectType;

   Item();
   ~Item() override;

   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void setTransform(const MatrixF& transform) override;
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F& velocity) override;
   void applyImpulse(const Point3F& position, const Point3F& impulse) override;
   void setCollisionTimeout(ShapeBase* object);
   ShapeBase* getCollisionObject() const { return mCollisionObject; }
   S32 getCollisionTimeout() const { return mCollisionTimeout; }

   void collectConvexes(const Box3F& box, Convex* working) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;

   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void advanceFrame(F32 seconds) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // The light's intensity at a simulation time (ms): 0 without a light.
   F32 getLightIntensity(U32 now) const;
   // Hands the light to the light manager's hook.
   void submitLight(U32 now);

   bool isStatic() const { return mStatic; }
   bool isRotating() const { return mRotate || mRotate2; }
   bool isAtRest() const { return mAtRest; }
   const Point3F& getLastStickyPos() const { return mStickyCollisionPos; }
   const Point3F& getLastStickyNormal() const { return mStickyCollisionNormal; }
   S32 getCatchUpTicks() const { return mCatchUpTicks; }
   ItemData* getItemData() const { return mItemData; }

   // "$Item::" variables.
   static F32 sMinWarpTicks;
   static S32 sMaxWarpTicks;

private:
   void updateVelocity(F32 seconds);
   void refreshCollisionSet(U32 mask, F32 seconds);
   void updatePos(U32 mask, F32 seconds);
   // Bounces off a surface; the contact's speed into it is bd.
   void bounce(const Point3F& normal, F32 bd);
   void stick(const Point3F& point, const Point3F& normal);
   void suspendWithThrower(bool suspend);

   // The datablock as an ItemData; null once a script deleted it.
   SimObjectPtr<ItemData> mItemData;
   bool mCollideable = false;
   bool mStatic = false;
   bool mRotate = false;
   bool mRotate2 = false;
   bool mAtRest = true;
   S32 mAtRestTicks = 0;
   bool mInLiquid = false;
   SimObjectPtr<ShapeBase> mCollisionObject;
   S32 mCollisionTimeout = 0;
   Point3F mStickyCollisionPos{0.0f, 0.0f, 0.0f};
   Point3F mStickyCollisionNormal{0.0f, 0.0f, 0.0f};
   U32 mLightStartTime = 0;
   bool mLightRegistered = false;
   OrthoBoxConvex mConvex;
   Convex mConvexList;
   Box3F mWorkingQueryBox;

   Point3F mBasePosition{0.0f, 0.0f, 0.0f};
   Point3F mPositionBackstep{0.0f, 0.0f, 0.0f};
   S32 mCatchUpTicks = 0;
   Point3F mCatchUpStep{0.0f, 0.0f, 0.0f};
   F32 mBlendSpan = 1.0f;
};
