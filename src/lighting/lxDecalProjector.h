// Decal projectors: a placed mission object that drops a decal of its
// DecalData onto the terrain or interior below it. The server casts a ray
// from the projector 100 units along its own +z axis, keeps the hit point
// and normal and ghosts them; each client replaces the decal it owns in the
// decal manager whenever an update arrives. While the mission editor is
// open the projector shows its axis as a green line.
//
// Object update, after GameBase's part, in every update: the transform
// (BitStream::writeTransform), a flag whether a drop point is known
// and, when it is, the point's and the normal's x, y, z (six floats).
// Main thread only.
#pragma once

#include "game/gameBase.h"

class DecalData;

class lxDecalProjector : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(lxDecalProjector);

   lxDecalProjector();

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void setTransform(const MatrixF& transform) override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // Forgets the drop point; on the server casts the ray again and, on a
   // hit, keeps its point and normal and sends them.
   void drop();

   DecalData* getDecalData() const { return mDecalData; }
   bool isDropped() const { return mDropped; }
   const Point3F& getDropPoint() const { return mDropPoint; }
   const Point3F& getDropNormal() const { return mDropNormal; }

private:
   // A client's decal: the one it owns replaced by one at the drop point.
   void refreshDecal();

   DecalData* mDecalData = nullptr;
   bool mDropped = false;
   Point3F mDropPoint{0, 0, 0};
   Point3F mDropNormal{0, 0, 0};
   bool mNeedsDrop = true;
};
