// libFuzzer target: brush files (".map") through the ".map" create
// function. An accepted file is walked as the brush-built interior will walk
// it: every face's material indexes the texture names, every brush's entity
// is one of the file's, a worldspawn exists, and every good brush's bounds
// and a ray through them are computed.
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "interior/interiorMapRes.h"
#include "sim/container.h"

#include <memory>
#include <vector>

namespace
{
volatile F32 gSink;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   StringTable::create();
   Con::init();
   quietConsole();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   std::unique_ptr<InteriorMapResource> res(
       static_cast<InteriorMapResource*>(constructInteriorMAP(stream)));
   if (!res)
      return 0;
   if (!res->mWorldspawn)
      abort();
   F32 sum = res->mGeometryScale;
   for (const InteriorMapResource::Brush& brush : res->mBrushes)
   {
      bool known = false;
      for (const auto& entity : res->mEntities)
         known = known || entity.get() == brush.entity;
      if (!known || brush.type < InteriorMapResource::StructuralBrush ||
          brush.type > InteriorMapResource::TriggerBrush)
         abort();
      for (const auto& face : brush.brush->mFaces.mPolyList)
      {
         if (face.material < 0 || size_t(face.material) >= res->mMaterials.size())
            abort();
         sum += F32(res->mMaterials[size_t(face.material)][0]);
      }
      if (brush.brush->getStatus() != ConvexBrush::Good)
         continue;
      brush.brush->calcBounds();
      const Box3F& box = brush.brush->mBounds;
      RayInfo info;
      if (brush.brush->castRay(box.minExtents - Point3F(1, 1, 1), box.maxExtents + Point3F(1, 1, 1),
                               &info))
         sum += info.t;
   }
   gSink = sum;
   return 0;
}
