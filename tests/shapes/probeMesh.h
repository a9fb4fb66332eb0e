// A mesh standing in for real geometry in instance tests: a plane z = h in
// its node's space that answers ray casts through the plane (normal
// (1, 0, 0) in node space), reports a rendered face and texture coordinate,
// emits one point into polygon lists recording the list's scale and where
// the point lands, and records each draw with the statics and the device's
// world position it was drawn under.
#pragma once

#include "collision/abstractPolyList.h"
#include "gfx/gfxDevice.h"
#include "shapes/tsMesh.h"
#include "sim/container.h"

#include <vector>

class ProbeMesh : public TSMesh
{
public:
   ProbeMesh(F32 height, S32 material) : mHeight(height), mMaterial(material)
   {
      numFrames = numMatFrames = 2;
   }

   bool castRay(S32, const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      ++casts;
      if ((start.z - mHeight) * (end.z - mHeight) > 0.0f || start.z == end.z)
         return false;
      if (info)
      {
         info->t = (start.z - mHeight) / (start.z - end.z);
         info->normal.set(1.0f, 0.0f, 0.0f); // turned by the node into shape space
      }
      return true;
   }
   bool castRayRendered(S32, const Point3F&, const Point3F&, RayInfo* info) override
   {
      info->face = mMaterial;
      info->data[0] = 11;
      info->data[1] = 12;
      info->t = 0.5f; // the hull's t is the one reported
      return true;
   }
   void render(S32 frame, S32 matFrame, TSMaterialList*) override
   {
      const GFXDevice* device = GFXDevice::getActive();
      draws.push_back({TSMesh::smAlpha, TSMesh::smMergeFactor, frame, matFrame,
                       device ? device->getWorldMatrix().getPosition() : Point3F()});
   }
   bool buildPolyList(S32, AbstractPolyList* list, U32& surfaceKey) override
   {
      ++lists;
      seenScale = list->mScale;
      list->mMatrix.mulPoint(Point3F(1.0f, 0.0f, mHeight), seenPoint);
      list->addPoint(Point3F(1.0f, 0.0f, mHeight));
      ++surfaceKey;
      return true;
   }

   F32 mHeight;
   S32 mMaterial;
   struct Draw
   {
      F32 alpha, mergeFactor;
      S32 frame, matFrame;
      Point3F world; // the device's world position at the draw
   };
   std::vector<Draw> draws;
   S32 casts = 0;
   S32 lists = 0;
   Point3F seenScale, seenPoint;
};
