#include "atlas/old/atlasResourceEntry.h"

#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "console/console.h"
#include "core/stream.h"

#include <cmath>

AtlasResourceEntry::~AtlasResourceEntry()
{
   delete mGeometry;
}

void AtlasResourceEntry::installGeometry(AtlasResourceInfo* geometry)
{
   if (geometry == mGeometry)
      return;
   if (geometry)
      geometry->prepare();
   delete mGeometry;
   mGeometry = geometry;
}

bool AtlasResourceEntry::read(Stream& stream, AtlasResource* resource, S32 recurse)
{
   delete mGeometry;
   mGeometry = nullptr;
   U32 sentinel = 0;
   if (!stream.read(&sentinel) || sentinel != Sentinel)
   {
      Con::errorf("AtlasResourceEntry::read - Bad sentinel!");
      return false;
   }
   bool ok = stream.read(&mLabel);
   if (ok && !resource->claimLabel(mLabel, this))
   {
      if (mLabel < resource->mChunkCount)
         Con::errorf("AtlasResourceEntry::read - chunk label %d met twice.", S32(mLabel));
      else
         Con::errorf("AtlasResourceEntry::read - Encountered out of range chunk label "
                     "(label=%d, recurse=%d)",
                     S32(mLabel), recurse);
      return false;
   }
   S16 x = 0, y = 0;
   for (S32& label : mNeighborLabel)
      ok = ok && stream.read(&label);
   ok = ok && stream.read(&mLevel) && stream.read(&x) && stream.read(&y) &&
        stream.read(&mMinHeight) && stream.read(&mMaxHeight) && stream.read(&mMeshOffset);
   if (!ok)
   {
      Con::errorf("AtlasResourceEntry::read - chunk record cut short by the end of the file.");
      return false;
   }
   mX = x;
   mY = y;
   const F32 size = std::ldexp(resource->mLeafChunkSize, resource->mTreeDepth - mLevel - 1);
   const F32 v = resource->mVerticalScale;
   mBox = Box3F(size * F32(mX) - 0.001f, size * F32(mY) - 0.001f, F32(mMinHeight) * v,
                size * F32(mX + 1) + 0.001f, size * F32(mY + 1) + 0.001f, F32(mMaxHeight) * v);
   if (recurse <= 0)
      return true;
   for (AtlasResourceEntry*& child : mChildren)
   {
      child = resource->allocEntry(U16(mLod + 0x100), this);
      if (!child || !child->read(stream, resource, recurse - 1))
         return false;
   }
   return true;
}

void AtlasResourceEntry::resolveNeighbors(AtlasResource* resource)
{
   for (U32 i = 0; i < 4; ++i)
      mNeighbor[i] = mNeighborLabel[i] < 0 ? nullptr : resource->getEntry(U32(mNeighborLabel[i]));
   for (AtlasResourceEntry* child : mChildren)
      if (child)
         child->resolveNeighbors(resource);
}
