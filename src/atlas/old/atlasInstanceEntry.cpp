// The chunk terrain's per-frame level of detail: split decisions, morphing,
// residency of geometry and tiles, and the front-to-back chunk walk.
#include "atlas/old/atlasInstanceEntry.h"

#include "atlas/old/atlasInstance.h"
#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "gfx/gfxDevice.h"
#include "platform/platformAssert.h"

#include <algorithm>

namespace
{
// Checks object and resource together, so a function that comes through here first can use
// currentResource() without a test of its own.
AtlasInstance* currentInstance()
{
   auto* instance = static_cast<AtlasInstance*>(getCurrentAtlasInstance());
   AssertFatal(instance && getCurrentAtlasResource(),
               "AtlasInstanceEntry - no terrain context set!");
   return instance;
}

AtlasResource* currentResource()
{
   return getCurrentAtlasResource();
}

U16 clampLod(U32 value, U16 low, U16 high)
{
   return U16(std::clamp<U32>(value, low, high));
}

// Children in drawing order by the viewpoint's quadrant about the centre.
constexpr U8 ChildOrder[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};

// The morph factor falls towards its target at most this much a frame; it
// rises at once.
constexpr F32 MorphFallPerFrame = 0.05f;
} // namespace

// Turns each resource pointer into an offset from first and takes the entry at the same offset in
// array. Both arrays must therefore run parallel, and array must not be reallocated afterwards,
// because the links point into it.
void AtlasInstanceEntry::init(AtlasResourceEntry* resourceEntry, AtlasInstanceEntry* array,
                              const AtlasResourceEntry* first)
{
   auto map = [&](const AtlasResourceEntry* entry)
   { return entry ? &array[entry - first] : nullptr; };
   mResourceEntry = resourceEntry;
   for (U32 i = 0; i < 4; ++i)
   {
      mNeighbors[i] = map(resourceEntry->mNeighbor[i]);
      mChildren[i] = map(resourceEntry->mChildren[i]);
   }
   mParent = map(resourceEntry->mParent);
   mLod = resourceEntry->mLod;
   // The held flags are reset without a release, so any references must be given back before an
   // entry is initialised again.
   mSplit = mGeometryHeld = mTextureHeld = false;
}

F32 AtlasInstanceEntry::chunkSize() const
{
   const AtlasResource* resource = currentResource();
   // With a tree depth of 4, a level 1 chunk spans 1 << 2 = 4 leaf chunks and a level 3 chunk
   // spans one.
   return F32(1 << (resource->mTreeDepth - mResourceEntry->mLevel - 1)) * resource->mLeafChunkSize;
}

// --- splitting ------------------------------------------------------------------------------

bool AtlasInstanceEntry::isSplit() const
{
   return mSplit && mResourceEntry->isResident(AtlasChunkGeometry);
}

// More than a query: it requests missing child geometry, takes references and lowers the morph. It
// doesn't stop at the first obstacle, so one call sends out the requests for the children, the
// ancestors and the neighbours' grandparents together. A chunk that is already split answers at
// once, which cuts the recursion short.
bool AtlasInstanceEntry::canSplit()
{
   if (isSplit())
      return true;
   if (!hasChildren())
      return false;
   AtlasInstance* instance = currentInstance();
   bool result = true;
   for (AtlasInstanceEntry* child : mChildren)
   {
      if (child->mResourceEntry->isResident(AtlasChunkGeometry))
         continue;
      // The request is repeated on each call until the geometry is resident, but the reference is
      // taken once, guarded by mGeometryHeld.
      currentResource()->requestGeometry(child->mResourceEntry, instance, 1.0f, 1);
      if (!child->mGeometryHeld)
      {
         child->mResourceEntry->addRef(AtlasChunkGeometry);
         child->mGeometryHeld = true;
      }
      result = false;
   }
   for (AtlasInstanceEntry* up = mParent; up; up = up->mParent)
      if (!up->canSplit())
         result = false;
   for (AtlasInstanceEntry* neighbor : mNeighbors)
   {
      AtlasInstanceEntry* grandparent =
          neighbor && neighbor->mParent ? neighbor->mParent->mParent : nullptr;
      if (grandparent && !grandparent->canSplit())
         result = false;
   }
   // A chunk splits only once it shows nearly its own shape: each refused
   // attempt brings the morph nearer.
   if (mMorph > 0.1f)
   {
      // The morph drops only when nothing else stands in the way. From 1.0, with no draw in
      // between, five refused calls bring it to about 0 and the sixth can succeed.
      if (result)
         mMorph -= 0.2f;
      result = false;
   }
   return result;
}

void AtlasInstanceEntry::doSplit()
{
   if (mSplit)
      return;
   const AtlasInstance* instance = currentInstance();
   // Each child's lod is kept inside its own level's range. For a level 2 child, a computed 0x0350
   // is stored as 0x02FF and 0x0180 as 0x0200.
   for (AtlasInstanceEntry* child : mChildren)
      if (child)
         child->mLod = clampLod(instance->computeLod(child->mResourceEntry->mBox),
                                child->mLod & 0xFF00, child->mLod | 0xFF);
   // A split chunk is reached only through split ancestors, since render() descends from parent to
   // child; the walk ends at the first one already split.
   for (AtlasInstanceEntry* up = mParent; up && !up->isSplit(); up = up->mParent)
      up->doSplit();
   mSplit = true;
}

// Resets the split flags of the whole subtree; lod, morph and held references stay as they are.
void AtlasInstanceEntry::clear()
{
   mSplit = false;
   for (AtlasInstanceEntry* child : mChildren)
      if (child)
         child->clear();
}

void AtlasInstanceEntry::update()
{
   const U16 desired = currentInstance()->computeLod(mResourceEntry->mBox);
   // The wanted lod must leave this level's range altogether: a chunk with lod 0x0140 tries to
   // split from 0x0200 on, not at 0x01FF.
   if (hasChildren() && desired > (mLod | 0xFF) && canSplit())
   {
      doSplit();
      for (AtlasInstanceEntry* child : mChildren)
         child->update();
      return;
   }
   // The root has no parent whose doSplit() could set its lod, so it does that here. Deeper chunks
   // keep the value their parent's split gave them.
   if ((mLod & 0xFF00) == 0)
      mLod = clampLod(desired, mLod & 0xFF00, mLod | 0xFF);
   if (!hasChildren())
      return;
   if (desired > (mLod & 0xFF00))
   {
      // The low byte decides whether the children are worth loading ahead: 64 gives 0.25 and
      // releases them, 192 gives 0.75 and warms them up.
      const F32 priority = F32(mLod & 0xFF) / 255.0f;
      for (AtlasInstanceEntry* child : mChildren)
         priority < 0.5f ? child->releaseGeometrySubtree() : child->warmUp(priority);
   }
   else
      for (AtlasInstanceEntry* child : mChildren)
         child->warmUp(0.5f);
}

// --- residency ------------------------------------------------------------------------------

void AtlasInstanceEntry::warmUp(F32 priority)
{
   if (!mGeometryHeld)
   {
      currentResource()->requestGeometry(mResourceEntry, currentInstance(), priority, 2);
      mResourceEntry->addRef(AtlasChunkGeometry);
      mGeometryHeld = true;
   }
   if (!hasChildren())
      return;
   for (AtlasInstanceEntry* child : mChildren)
   {
      // From 0.5 upwards the children keep what they hold and the grandchildren are released, so
      // preloading stays close to the chunk.
      if (priority < 0.5f)
         child->releaseGeometrySubtree();
      else if (child->hasChildren())
         for (AtlasInstanceEntry* grandchild : child->mChildren)
            grandchild->releaseGeometrySubtree();
   }
}

// The walk ends at a chunk this object doesn't hold, so references further down are reached only
// through an unbroken chain of held chunks. Children go before their parent.
void AtlasInstanceEntry::releaseGeometrySubtree()
{
   if (!mGeometryHeld)
      return;
   for (AtlasInstanceEntry* child : mChildren)
      if (child)
         child->releaseGeometrySubtree();
   mResourceEntry->release(AtlasChunkGeometry, currentInstance());
   mGeometryHeld = false;
}

void AtlasInstanceEntry::updateTexture()
{
   AtlasInstance* instance = currentInstance();
   const S32 level = mResourceEntry->mLevel;
   if (level >= instance->getTileDepth())
      return;
   const S32 wanted = instance->computeTextureLevel(mResourceEntry->mBox);
   // Children are visited only below a resident tile, so tiles arrive from coarse to fine and a
   // finer chunk has an ancestor's tile to fall back on.
   if (mResourceEntry->isResident(AtlasChunkTexture))
   {
      if (!mResourceEntry->isResident(AtlasChunkGeometry) || wanted < level)
         releaseTextureSubtree();
      else
         for (AtlasInstanceEntry* child : mChildren)
            if (child)
               child->updateTexture();
      return;
   }
   if (wanted >= level && mResourceEntry->isResident(AtlasChunkGeometry))
   {
      currentResource()->requestTexture(mResourceEntry, instance, 1.0f, 4);
      if (!mTextureHeld)
      {
         mResourceEntry->addRef(AtlasChunkTexture);
         mTextureHeld = true;
      }
   }
}

void AtlasInstanceEntry::releaseTextureSubtree()
{
   if (mResourceEntry->mLevel >= currentInstance()->getTileDepth() ||
       !mResourceEntry->isResident(AtlasChunkTexture))
      return;
   for (AtlasInstanceEntry* child : mChildren)
      if (child)
         child->releaseTextureSubtree();
   // The tile may be resident because another object holds it, so only a reference taken by this
   // entry is given back.
   if (mTextureHeld)
   {
      mResourceEntry->release(AtlasChunkTexture, currentInstance());
      mTextureHeld = false;
   }
}

// --- drawing --------------------------------------------------------------------------------

void AtlasInstanceEntry::render(S32 planeMask)
{
   AtlasInstance* instance = currentInstance();
   const Box3F& box = mResourceEntry->mBox;
   // A result of -1 drops the chunk with its whole subtree; any other result is the mask the
   // children are tested with.
   const S32 mask = instance->getCuller().testBox(box, planeMask);
   if (mask == -1)
      return;
   GFXDevice* device = GFXDevice::getActive();
   if (AtlasInstance::smShowChunkBounds && device)
      device->drawWireCube((box.maxExtents - box.minExtents) * 0.5f, box.getCenter(),
                           ColorI(0, 0, 0, 255));

   const bool split = isSplit() && hasChildren();
   const bool childUntextured =
       split && std::any_of(std::begin(mChildren), std::end(mChildren),
                            [](const AtlasInstanceEntry* c)
                            { return !c->mResourceEntry->isResident(AtlasChunkTexture); });
   // A split chunk still binds its tile when a child lacks one, as that child draws with whatever
   // is bound on stage 0.
   if (mResourceEntry->isResident(AtlasChunkTexture) && (!split || childUntextured))
      bindTile();
   if (split)
   {
      const Point3F centre = box.getCenter();
      const Point3F& view = instance->getViewpoint();
      // A viewpoint with larger x and smaller y than the centre gives q = 1, so child 1 comes
      // first and child 2 last.
      const U32 q = (centre.y < view.y ? 2 : 0) | (centre.x < view.x ? 1 : 0);
      // Children without a tile must go first: a textured child binds its own tile and would
      // replace the parent's. Front-to-back order holds within each of the two passes.
      for (bool textured : {false, true})
         for (U8 c : ChildOrder[q])
            if (mChildren[c]->mResourceEntry->isResident(AtlasChunkTexture) == textured)
               mChildren[c]->render(mask);
      return;
   }
   if (mResourceEntry->isResident(AtlasChunkGeometry))
      drawChunk();
}

void AtlasInstanceEntry::bindTile()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Stays bound for the children drawn next: those without a tile of their
   // own use this one.
   const F32 tile[4] = {-F32(mResourceEntry->mX), -F32(mResourceEntry->mY), 1.0f / chunkSize(),
                        0.0f};
   // For mX = 2 and a chunk size of 64, object x 160 becomes 160 / 64 - 2 = 0.5, the middle of the
   // tile.
   device->setVertexShaderConstF(44, tile, 1);
   device->setTexture(0, mResourceEntry->getTexture());
   currentInstance()->noteTileBound();
}

void AtlasInstanceEntry::drawChunk()
{
   // A low byte of 255 gives target 0, which a morph of 1.0 reaches after about 20 draws. A morph
   // that canSplit() pushed below the target is lifted back to it here.
   const F32 target = 1.0f - F32(mLod & 0xFF) / 255.0f;
   if (target > mMorph)
      mMorph = target;
   else
      mMorph -= std::min(mMorph - target, MorphFallPerFrame);
   // Counted before the device test, so the statistics also work without a device.
   currentInstance()->noteChunkDrawn();
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const F32 s = chunkSize();
   const F32 centre[4] = {(F32(mResourceEntry->mX) + 0.5f) * s,
                          (F32(mResourceEntry->mY) + 0.5f) * s, 0.5f * s, 0.0f};
   device->setVertexShaderConstF(45, centre, 1);
   const F32 morph[4] = {mMorph, 0.0f, 0.0f, 0.0f};
   device->setVertexShaderConstF(46, morph, 1);
   const AtlasInstance* instance = currentInstance();
   if (MatInstance* material = instance->getDrawMaterial())
      mResourceEntry->getGeometry()->render(material, instance->getDrawSceneData());
}
