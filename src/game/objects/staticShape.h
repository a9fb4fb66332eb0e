// StaticShape: a shape object that does not move by itself: damage, energy,
// mounted images, threads and sounds of ShapeBase without physics. It
// follows the object it is mounted on, fires its first two image slots from
// a move, carries a powered flag for scripts and the lighting options, and
// lets its datablock add type bits. ScopeAlwaysShape is the variant every
// client receives wherever its camera is.
//
// Datablock form (after ShapeBaseData's): flag noIndividualDamage, 32 bits
// dynamicType.
// Update (after ShapeBase's):
//   flag PositionMask: 16 floats transform, 3 floats scale
//   flag powered (always)
//   flag LightingMask: the lighting options block (SceneObject)
#pragma once

#include "game/shapeBase/shapeBase.h"

class StaticShapeData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(StaticShapeData);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // A value for scripts; the shape does not read it.
   bool noIndividualDamage = false;
   // Type bits added to every shape of this datablock (low 24 bits only).
   S32 dynamicType = 0;
};

class StaticShape : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(StaticShape);
   static void registerFields();

   enum MaskBits : U32
   {
      PositionMask = Parent::NextFreeMask,   // 0x400000
      LightingMask = Parent::NextFreeMask << 1, // 0x800000
      NextFreeMask = Parent::NextFreeMask << 2,
   };

   StaticShape();

   bool onAdd() override;
   void onRemove() override;
   // On the server the whole state goes out again.
   void afterFieldEdit() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   void setTransform(const MatrixF& transform) override;
   void onUnmount(ShapeBase* object, S32 node) override;
   // Triggers 0 and 1 of the move fire image slots 0 and 1; a mounted shape
   // takes its mount's node transform.
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;

   // Set by scripts on the server; a client always reads false.
   void setPowered(bool powered);
   bool isPowered() const;

protected:
   SimObjectPtr<StaticShapeData> mStaticData; // null once a script deleted it
   bool mPowered = true;
};

class ScopeAlwaysShape : public StaticShape
{
public:
   typedef StaticShape Parent;
   DECLARE_CONOBJECT(ScopeAlwaysShape);
   static void registerFields();
   ScopeAlwaysShape();
};
