// Chunk level of detail, culling, ray casts and collision of a terrain
// object's geometry TOC.
#include "atlas/runtime/atlasInstanceTOC.h"

#include "atlas/resource/atlasCollision.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/runtime/atlasClipMapBatcher.h"
#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "sim/container.h"

#include <cmath>
#include <cstring>

namespace
{
using Stub = AtlasInstanceGeomStub;

Stub* childOf(Stub* stub, U32 i)
{
   // The children are stored as the base stub type; the cast relies on this table holding only
   // geometry stubs.
   return static_cast<Stub*>(stub->mChildren[i]);
}
bool hasChildren(const Stub* stub)
{
   // Testing the first child is enough because the code treats a stub as having four children or
   // none.
   return stub->mChildren[0] != nullptr;
}
U16 clampLod(U16 desired, U16 lod)
{
   // Keeps the value in the stub's own band, meaning the high byte of lod. For lod 0x0210 the
   // range is 0x0200 to 0x02FF, so a desired 0x0350 becomes 0x02FF and 0x0150 becomes 0x0200.
   return U16(std::clamp<U32>(desired, lod & 0xFF00u, lod | 0xFFu));
}
} // namespace

void AtlasInstanceGeomTOC::requestLoad(Stub* stub, S32 reason, F32 priority)
{
   // In collision mode the leaves are already held by the request from loadCollisionLeafChunks, so
   // later requests for them are ignored.
   if (mCollisionMode && stub->mLevel == mTreeDepth - 1)
      return;
   AtlasInstanceTOC::requestLoad(stub, reason, priority);
}

void AtlasInstanceGeomTOC::cancelLoad(Stub* stub, S32 reason)
{
   // Without this, the level of detail walk could give up a leaf that rays and collision still
   // need.
   if (mCollisionMode && stub->mLevel == mTreeDepth - 1)
      return;
   AtlasInstanceTOC::cancelLoad(stub, reason);
}

U16 AtlasInstanceGeomTOC::computeLod(const Box3F& box) const
{
   const F32 distance = mCuller.getBoxDist(box.minExtents, box.maxExtents);
   const F32 scale = mResourceTOC ? mResourceTOC->mLODDistanceScale : 50.0f;
   // One scale unit of distance costs one level, or 256 steps. With depth 5 and scale 50, a
   // distance of 60 gives r = 1.2 and 1280 - 307 - 1 = 972 (0x3CC), which is band 3; a distance of
   // 0 gives 1279 (0x4FF), the top of the deepest band. Far boxes are clamped to 0 so the cast
   // cannot wrap.
   const F32 r = std::max(distance / scale, 0.00001f);
   const F64 lod = F64(mTreeDepth) * 256.0 - std::trunc(F64(r) * 256.0) - 1.0;
   return U16(std::clamp(lod, 0.0, 65535.0));
}

void AtlasInstanceGeomTOC::clearSplitFlags(F32)
{
   for (U32 i = 0; i < mStubCount; ++i)
      mStubs[i].mSplit = 0;
}

void AtlasInstanceGeomTOC::updateLod()
{
   if (mStubCount == 0)
      return;
   // Walks down from the root, going into children only where the parent splits, so the cost
   // follows the detail in use and not the size of the tree.
   AtlasWalkStack<Stub*> stack(mTreeDepth);
   stack.push(getStub(0u));
   while (!stack.empty())
   {
      Stub* s = stack.pop();
      const U16 desired = computeLod(s->mBounds);
      // A split needs a desired value above the whole band: in band 1 that means at least 0x0200.
      // canSplit comes last because it also issues load requests and changes the morph.
      if (hasChildren(s) && desired > (s->mLod | 0xFF) && canSplit(s))
      {
         doSplit(s);
         for (U32 i = 0; i < 4; ++i)
            stack.push(childOf(s, i));
         continue;
      }
      // doSplit refreshes the lod of children only, so a stub in band 0 that does not split gets
      // its value here, along with a request for its chunk at full priority.
      if ((s->mLod & 0xFF00) == 0)
      {
         if (!getResourceStub(s)->mChunk)
            requestLoad(s, AtlasRequestReason::OwnData, 1.0f);
         s->mLod = clampLod(desired, s->mLod);
      }
      if (hasChildren(s))
      {
         // The position inside the band decides how soon the children are needed. An mLod of
         // 0x0140 gives 64 / 255 = 0.25 and cancels; 0x01C0 gives 192 / 255 = 0.75 and warms them
         // up with that priority. A desired value at or below the band's bottom uses 0.5, which
         // still warms up.
         const F32 p = desired > (s->mLod & 0xFF00) ? F32(s->mLod & 0xFF) / 255.0f : 0.5f;
         for (U32 i = 0; i < 4; ++i)
         {
            if (p < 0.5f)
               cancelLoad(childOf(s, i), AtlasRequestReason::UnwantedChildren);
            else
               warmUpData(childOf(s, i), p);
         }
      }
   }
}

bool AtlasInstanceGeomTOC::canSplit(Stub* s)
{
   if (s->mSplit)
      return true;
   if (!hasChildren(s))
      return false;
   // The checks below go on after a failure so that one call requests all the missing chunks, not
   // just the first one found.
   bool result = true;
   for (U32 i = 0; i < 4; ++i)
      if (!getResourceStub(childOf(s, i))->mChunk)
      {
         requestLoad(childOf(s, i), AtlasRequestReason::SplitChildren, 1.0f);
         result = false;
      }
   for (Stub* a = static_cast<Stub*>(s->mParent); a; a = static_cast<Stub*>(a->mParent))
      if (!canSplit(a))
         result = false;
   for (AtlasInstanceTexStub* neighbour : s->mNeighbors)
   {
      if (!neighbour)
         continue;
      // Climbs two levels from the neighbour, or stops at the root. For a neighbour at level 5 the
      // stub at level 3 must be able to split, which limits how coarse the terrain beside this
      // stub may be.
      AtlasInstanceTexStub* up = neighbour;
      for (U32 i = 0; i < 2 && up->mParent; ++i)
         up = up->mParent;
      if (!canSplit(static_cast<Stub*>(up)))
         result = false;
   }
   // Once all else is ready, the split still waits for the morph to run down by 0.1 a call. From
   // 0.35 it takes three calls (0.25, 0.15, 0.05) and the fourth may split, which avoids a visible
   // jump.
   if (s->mMorph > 0.1f)
   {
      if (result)
         s->mMorph -= 0.1f;
      return false;
   }
   return result;
}

void AtlasInstanceGeomTOC::doSplit(Stub* s)
{
   if (s->mSplit)
      return;
   // The children get their lod now because updateLod visits them next and compares against it.
   if (hasChildren(s))
      for (U32 i = 0; i < 4; ++i)
      {
         Stub* c = childOf(s, i);
         c->mLod = clampLod(computeLod(c->mBounds), c->mLod);
      }
   // Keeps the rule that a split stub has split ancestors; the test at the top ends the recursion.
   if (Stub* parent = static_cast<Stub*>(s->mParent); parent && !parent->mSplit)
      doSplit(parent);
   s->mSplit = 1;
}

void AtlasInstanceGeomTOC::warmUpData(Stub* c, F32 p)
{
   requestLoad(c, AtlasRequestReason::OwnData, p);
   if (!hasChildren(c))
      return;
   // With p at 0.5 or more, the children's own requests are left alone and only the level below
   // them is cancelled; under 0.5 the children are cancelled themselves.
   for (U32 i = 0; i < 4; ++i)
   {
      Stub* child = childOf(c, i);
      if (p < 0.5f)
         cancelLoad(child, AtlasRequestReason::OwnData);
      else if (hasChildren(child))
         for (U32 j = 0; j < 4; ++j)
            cancelLoad(childOf(child, j), AtlasRequestReason::OwnData);
   }
}

void AtlasInstanceGeomTOC::queueVisibleChunks(AtlasClipMapBatcher& batcher)
{
   walkVisible(
       [&](Stub* stub, S32)
       {
          AtlasResourceGeomStub* resource = getResourceStub(stub);
          // A split stub is represented by its children, so drawing it too would cover the same
          // ground twice.
          if (!resource->mChunk || stub->mSplit)
             return;
          // The top of the band gives 0 and the bottom gives 1; a low byte of 192 gives about
          // 0.25. A higher target is taken at once, while a lower one is approached by at most
          // 0.05 a call, so 1.0 goes to 0.95 first.
          const F32 target = 1.0f - F32(stub->mLod & 0xFF) / 255.0f;
          if (target > stub->mMorph)
             stub->mMorph = target;
          else
             stub->mMorph -= std::min(stub->mMorph - target, 0.05f);
          batcher.queue(mCuller.getCamPos(), resource, stub->mMorph);
       });
}

void AtlasInstanceGeomTOC::renderBounds(S32 mode)
{
   if (mode < 1 || mode > 4)
   {
      Con::errorf("AtlasInstanceGeomTOC::renderBounds - unknown debug mode!");
      return;
   }
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   walkVisible(
       [&](Stub* stub, S32)
       {
          const F32 fraction = F32(stub->mLod & 0xFF);
          F32 c[3] = {0.0f, 0.0f, 0.0f};
          switch (mode)
          {
          case 1:
             c[2] = fraction;
             break;
          case 2:
             c[0] = F32(stub->mLevel * 32);
             c[2] = fraction;
             break;
          case 3:
          {
             const F32 activity = F32(getResourceStub(stub)->mActivity);
             c[0] = activity * 100.0f;
             c[1] = activity * 10.0f;
             c[2] = activity;
             break;
          }
          default:
             c[0] = fraction;
             c[1] = stub->mMorph * 255.0f;
             break;
          }
          // Values wrap instead of saturating: an activity of 3 makes red 300, which shows as 44.
          // The detour through S64 keeps the conversion defined for values above 255.
          auto byte = [](F32 v) { return U8(S64(v) & 0xFF); };
          const Box3F& b = stub->mBounds;
          device->drawWireCube((b.maxExtents - b.minExtents) * 0.5f, (b.minExtents + b.maxExtents) * 0.5f,
                               ColorI(byte(c[0]), byte(c[1]), byte(c[2]), 255));
       });
}

bool AtlasInstanceGeomTOC::castRay(const Point3F& start, const Point3F& end, RayInfo* info,
                                   Point2F* texCoord)
{
   if (mStubCount == 0)
      return false;
   // Lies beyond the end of the segment (t = 1), so the first hit is always nearer.
   F32 best = 2.0f;
   Point3F normal(0.0f, 0.0f, 0.0f);
   // A hit on a leaf box has no texture coordinates of its own and reports the middle of the
   // terrain.
   Point2F hitTexCoord(0.5f, 0.5f);
   bool found = false;
   const bool boxesHit = Con::getIntVariable("$AtlasInstance2::rayCollisionDebugLevel") == 2;
   AtlasWalkStack<Stub*> stack(mTreeDepth);
   stack.push(getStub(0u));
   while (!stack.empty())
   {
      Stub* s = stack.pop();
      if (!s->mBounds.collideLine(start, end))
         continue;
      if (hasChildren(s))
      {
         for (U32 i = 0; i < 4; ++i)
            stack.push(childOf(s, i));
         continue;
      }
      // The box test is added to the chunk trace below, not put in its place; the smaller t of the
      // two wins.
      if (boxesHit)
      {
         F32 t;
         Point3F boxNormal;
         if (s->mBounds.collideLine(start, end, t, boxNormal))
         {
            if (t < best)
            {
               best = t;
               normal = boxNormal;
            }
            found = true;
         }
      }
      // A leaf whose chunk is not resident cannot be traced.
      AtlasGeomChunk* chunk = getResourceStub(s)->mChunk;
      if (!chunk)
         continue;
      AtlasGeomChunkTracer tracer(chunk);
      RayInfo hit;
      if (tracer.cast(start, end, &hit) && hit.t < best)
      {
         best = hit.t;
         normal = hit.normal;
         hitTexCoord = tracer.getHitTexCoord();
         found = true;
      }
   }
   if (found)
   {
      info->t = best;
      info->normal = normal;
      // The coordinates are stored as raw float bytes, so a reader has to copy them back the same
      // way. On a miss, info and texCoord are left untouched.
      std::memcpy(&info->data[0], &hitTexCoord.x, sizeof(F32));
      std::memcpy(&info->data[1], &hitTexCoord.y, sizeof(F32));
      if (texCoord)
         *texCoord = hitTexCoord;
   }
   return found;
}

bool AtlasInstanceGeomTOC::buildCollisionInfo(const Box3F& box, Convex* convex,
                                              AbstractPolyList* polyList, SceneObject* object)
{
   if (mStubCount == 0)
      return false;
   AtlasWalkStack<Stub*> stack(mTreeDepth);
   auto overlaps = [&](const Box3F& b)
   {
      // The comparisons are inclusive, so boxes that only touch count as overlapping. The query
      // box must already be in object space, like the stub bounds.
      return b.minExtents.x <= box.maxExtents.x && b.maxExtents.x >= box.minExtents.x &&
             b.minExtents.y <= box.maxExtents.y && b.maxExtents.y >= box.minExtents.y &&
             b.minExtents.z <= box.maxExtents.z && b.maxExtents.z >= box.minExtents.z;
   };
   bool result = false;
   stack.push(getStub(0u));
   while (!stack.empty())
   {
      Stub* s = stack.pop();
      if (!overlaps(s->mBounds))
         continue;
      if (hasChildren(s))
      {
         for (U32 i = 0; i < 4; ++i)
            stack.push(childOf(s, i));
         continue;
      }
      AtlasGeomChunk* chunk = getResourceStub(s)->mChunk;
      if (!chunk)
      {
         // The missing leaf is reported and skipped; the other leaves still contribute to the
         // result.
         Con::errorf("AtlasResourceGeomTOC::buildCollisionInfo - chunk not present for collision "
                     "query (%d,%d @ %d)!",
                     s->mX, s->mY, s->mLevel);
         continue;
      }
      // The call runs for each overlapping leaf even when the result is already true, because it
      // is what fills the convex or polygon list.
      result |= chunk->buildCollisionInfo(box, convex, polyList, object);
   }
   return result;
}

void AtlasInstanceGeomTOC::loadCollisionLeafChunks()
{
   if (mCollisionMode)
   {
      Con::errorf("AtlasInstanceGeomTOC::loadCollisionLeafChunks - already in collision mode!");
      return;
   }
   Con::printf("AtlasInstanceGeomTOC::loadCollisionLeafChunks - Loading leaf collision chunks...");
   const S32 level = mTreeDepth - 1;
   if (level >= 0)
      for (S32 x = 0; x < (1 << level); ++x)
         for (S32 y = 0; y < (1 << level); ++y)
         {
            // A leaf another table keeps resident is not read again, but
            // this table wants it too: it must stay when that table goes.
            Stub* stub = getStub(level, x, y);
            AtlasResourceGeomStub* resource = getResourceStub(stub);
            if (!resource->mChunk)
               mResourceTOC->immediateLoad(resource, AtlasRequestReason::CollisionLeaves);
            requestLoad(stub, AtlasRequestReason::CollisionLeaves, 1.0f);
         }
   // Set only after the loop: requestLoad ignores leaves in this mode, so an earlier switch would
   // drop the requests that keep them resident.
   mCollisionMode = true;
   Con::printf("AtlasInstanceGeomTOC::loadCollisionLeafChunks - DONE.");
}

void AtlasInstanceGeomTOC::releaseConvexes(const SceneObject* object)
{
   const S32 level = mTreeDepth - 1;
   if (level < 0 || mStubCount == 0)
      return;
   // Visits the whole leaf level, since this table keeps no record of which chunks hold convexes
   // for the object. Leaves without a chunk are passed over.
   for (S32 x = 0; x < (1 << level); ++x)
      for (S32 y = 0; y < (1 << level); ++y)
         if (AtlasGeomChunk* chunk = getResourceStub(getStub(level, x, y))->mChunk)
            chunk->releaseConvexes(object);
}
