// InteriorMap: a building stood in the world straight from a ".map" brush
// file (InteriorMapResource). It is placed and scaled like any scene object,
// ghosted to clients, collides through one InteriorMapConvex per brush
// (portal and trigger brushes excepted) and answers ray casts against every
// brush. It draws nothing of its own.
//
// Update (after SceneObject's):
//   flag MoveMask:  16 floats transform, 3 floats scale, string File (<= 255)
//   flag ValueMask: U32 (always 0)
//
// A file name a host sends is opened only as a plain ".map" data file of
// the mod paths; otherwise the ghost is refused with a packet error. Its
// textures are looked up through the resource manager beside the file.
// Main thread only.
#pragma once

#include "collision/convex.h"
#include "core/resManager.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "interior/interiorMapRes.h"
#include "sim/sceneObject.h"

#include <vector>

class InteriorMap : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(InteriorMap);
   static void registerFields();

   enum MaskBits : U32
   {
      MoveMask = 0x1,
      ValueMask = 0x2,
   };

   InteriorMap();
   ~InteriorMap() override;

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // One convex per colliding brush whose box meets box (world space), each
   // handed to the working list once.
   void collectConvexes(const Box3F& box, Convex* convex) override;
   // The nearest brush hit between start and end (object space).
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;

   InteriorMapResource* getResource() const { return mRes.getObject(); }
   bool isLoaded() const { return mLoaded; }
   // The texture of a material (null when it did not load).
   GFXTextureObject* getMaterialTexture(U32 material) const;

   StringTableEntry mFileName = nullptr; // "File"

private:
   bool loadResource();
   void loadTextures();
   void finishTexGens();
   void computeObjectBox();

   Resource<InteriorMapResource> mRes;
   bool mLoaded = false;
   std::vector<GFXTexHandle> mTextures; // one per material
   Convex mConvexList;
   U32 mValue = 0; // sent in the update, never changed
};

// One brush of a brush-built interior as a piece of convex collision.
class InteriorMapConvex : public Convex
{
public:
   static constexpr U32 Type = 8;
   InteriorMapConvex() { mConvexType = Type; }

   // The brush box scaled component-wise, then carried by matrix.
   Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const override;
   Box3F getBoundingBox() const override;
   // The brush's faces with the interior's transform and scale.
   void getPolyList(AbstractPolyList* list) override;
   Point3F support(const Point3F&) const override { return Point3F(0, 0, 0); }

   InteriorMap* mInterior = nullptr;
   U32 mBrushIndex = 0;
   Box3F mBox; // the brush's box, interior space
};
