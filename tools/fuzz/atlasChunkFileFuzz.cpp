// libFuzzer target: first-generation chunk files (".chu"). The input is the
// whole file: its chunk tree is read, every chunk's mesh record is read and
// installed, and the resident leaves answer rays (down, slanted, in both box
// modes) and box queries as polygons and as a mover's convexes. The last
// eight bytes of the input also place the box and aim the slanted ray, as
// four little-endian u16 fractions.
// Seeds: tools/makeChunkFile.py seeds DIR.
#include "atlas/old/atlasChunkCollision.h"
#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "fuzzSupport.h"
#include "sim/container.h"

#include <memory>
#include <vector>

namespace
{
F32 chuAimOf(const uint8_t* data, size_t size, U32 i)
{
   if (size < 8)
      return 0.5f;
   return F32(data[size - 8 + 2 * i] | data[size - 7 + 2 * i] << 8) / 65535.0f;
}

void chuQuery(AtlasResource& resource, const uint8_t* data, size_t size)
{
   const F32 extent = std::ldexp(resource.mLeafChunkSize, resource.mTreeDepth - 1);
   const AtlasResourceEntry* root = resource.getRoot();
   const F32 top = root->mBox.maxExtents.z + 1.0f, bottom = root->mBox.minExtents.z - 1.0f;
   const Point3F centre(chuAimOf(data, size, 0) * extent, chuAimOf(data, size, 1) * extent, 0.0f);
   const F32 half = chuAimOf(data, size, 2) * extent * 0.5f;
   const F32 slant = (chuAimOf(data, size, 3) * 2.0f - 1.0f) * extent;
   for (const char* mode : {"", "$AtlasInstance::collideChunkBoxes", "$AtlasInstance::collideGeomBoxes"})
   {
      if (*mode)
         Con::setBoolVariable(mode, true);
      RayInfo down, across;
      resource.castRay(Point3F(centre.x, centre.y, top), Point3F(centre.x, centre.y, bottom), &down);
      resource.castRay(Point3F(centre.x - slant, centre.y, top),
                       Point3F(centre.x + slant, centre.y - slant, bottom), &across);
      if (*mode)
         Con::setBoolVariable(mode, false);
   }
   const Box3F box(centre.x - half, centre.y - half, bottom, centre.x + half, centre.y + half, top);
   ConcretePolyList list;
   resource.collideBox(box, nullptr, &list);
   Convex mover;
   resource.collideBox(box, &mover, nullptr);
   resource.collideBox(box, &mover, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (startQuietSimulation(), true);
   (void)started;
   if (size > 1 << 20)
      return 0;
   std::vector<U8> bytes(data, data + size);
   MemStream header(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   std::unique_ptr<AtlasResource> resource(
       static_cast<AtlasResource*>(createAtlasResource(header)));
   if (!resource)
      return 0;
   MemStream records(U32(bytes.size()), bytes.data(), true, false);
   for (U32 i = 0; AtlasResourceEntry* entry = resource->getEntryAt(i); ++i)
      entry->installGeometry(resource->readGeometry(records, entry));
   chuQuery(*resource, data, size);
   return 0;
}
