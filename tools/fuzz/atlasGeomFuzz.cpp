// libFuzzer target: geometry chunk payloads. The first byte picks the TOC
// version whose layout is read (100, 110, 120, 135 or 140); an accepted
// chunk is written and read back, and its collision data (read, or built
// when none came) answers rays and box queries in both modes.
#include "atlas/resource/atlasCollision.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "fuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size < 1)
      return 0;
   static const U32 versions[] = {100, 110, 120, 135, 140};
   std::vector<U8> bytes(data + 1, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   AtlasGeomChunk chunk;
   chunk.mFormatVersion = versions[data[0] % 5];
   if (!chunk.read(stream))
      return 0;
   MemStream out(U32(bytes.size()) * 2 + 4096);
   if (chunk.write(out))
   {
      AtlasGeomChunk back;
      MemStream in(out.getPosition(), out.getBuffer(), true, false);
      if (!back.read(in) || back.mIndex != chunk.mIndex || back.mVert.size() != chunk.mVert.size())
         abort();
   }
   if (!chunk.hasCollision())
   {
      chunk.mColTreeDepth = 3;
      chunk.generateCollision();
   }
   if (!chunk.hasCollision())
      return 0;
   const Box3F& b = chunk.getBounds();
   AtlasGeomChunkTracer tracer(&chunk);
   RayInfo info;
   tracer.cast(Point3F(b.minExtents.x, b.minExtents.y, b.maxExtents.z + 1),
               Point3F(b.maxExtents.x, b.maxExtents.y, b.minExtents.z - 1), &info);
   tracer.cast(b.getCenter() + Point3F(0, 0, 10), b.getCenter() - Point3F(0, 0, 10), &info);
   ConcretePolyList polys;
   chunk.buildCollisionInfo(b, nullptr, &polys, nullptr);
   Convex mover;
   chunk.buildCollisionInfo(b, &mover, nullptr, nullptr);
   return 0;
}
