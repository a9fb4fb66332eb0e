// InteriorMap: loading the brush file and readying its brushes, the object
// box, the network form, collision and ray casts.
#include "interior/interiorMap.h"

#include "collision/abstractPolyList.h"
#include "collision/convexBrush.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "gfx/texture/gfxTextureObject.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "interior/interiorMapRes.h"
#include "interior/interiorPlacement.h"
#include "math/mathUtils.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

IMPLEMENT_CO_NETOBJECT_V1(InteriorMap);

namespace
{
// A texture that did not load counts as this wide and high.
constexpr F32 kMissingTextureSize = 16.0f;
} // namespace

InteriorMap::InteriorMap()
{
   // ScopeAlways keeps the building ghosted to clients wherever they are; the type bits are what
   // type-masked scene queries match it by.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= StaticObjectType | InteriorMapObjectType | StaticRenderedObjectType;
}

InteriorMap::~InteriorMap()
{
   // Each piece points back at this object without owning it, so none may outlive it. onRemove
   // frees them too; this call covers an object whose onAdd failed.
   mConvexList.deleteAll();
}

void InteriorMap::registerFields()
{
   Parent::registerFields();
   addField("File", TypeFilename, Offset(mFileName, InteriorMap));
}

// --- loading ---------------------------------------------------------------------------------

bool InteriorMap::loadResource()
{
   // Let go of an earlier resource first, so that each failure below leaves getResource() null.
   mRes.unlock();
   const char* name = mFileName ? mFileName : "";
   // A ghost's file name is the host's choice: only a ".map" data file of
   // the mod paths is opened for it.
   if (isGhost() && !(ResourceManager && ResManager::hasExtension(name, ".map") &&
                      ResourceManager->isDataFileAllowed(name, false)))
   {
      Con::errorf("InteriorMap: refused the interior file name '%s'", name);
      NetConnection::setPacketError("InteriorMap: refused the interior file name '%s'", name);
      return false;
   }
   // Without a manager or a name nothing is loaded, and the null resource is reported below like a
   // failed load.
   if (ResourceManager && *name)
      mRes = ResourceManager->load(name, true);
   InteriorMapResource* res = getResource();
   // A file that was read but holds no brush also counts as a failure.
   if (!res || res->mBrushes.empty())
   {
      mRes.unlock();
      Con::errorf("Unable to load interior: %s", name);
      NetConnection::setPacketError("Unable to load interior: %s", name);
      return false;
   }
   return true;
}

void InteriorMap::loadTextures()
{
   // Needs a loaded resource. One slot per material lets a face's material number index the list
   // directly; a slot whose lookup fails stays null.
   InteriorMapResource* res = getResource();
   mTextures.assign(res->mMaterials.size(), GFXTexHandle());
   for (size_t i = 0; i < res->mMaterials.size(); ++i)
      // Looked up beside the file through the resource manager, or not at all.
      if (StringTableEntry path = res->getTexturePath(S32(i), mFileName, !isGhost()))
         mTextures[i].setFromFile(path, &GFXDefaultStaticDiffuseProfile);
}

GFXTextureObject* InteriorMap::getMaterialTexture(U32 material) const
{
   // Callers cast signed material numbers to U32, so a negative one becomes a huge index and gets
   // null here.
   return material < mTextures.size() ? mTextures[material].get() : nullptr;
}

// Texture vectors to texture space: U by the texture's width, V by its
// height, offsets included; then the axes (not the offsets) by the geometry
// scale. Once per resource.
void InteriorMap::finishTexGens()
{
   InteriorMapResource* res = getResource();
   // The brushes belong to the resource, which other maps of the same file may share, so the flag
   // lives there as well. A second pass would divide the vectors by the texture size again.
   if (res->mTexGensFinished || (res->mTextureFormat != InteriorMapResource::AxisTexture &&
                                 res->mTextureFormat != InteriorMapResource::QuakeTexture))
      return;
   res->mTexGensFinished = true;
   for (InteriorMapResource::Brush& entry : res->mBrushes)
   {
      ConvexBrush& brush = *entry.brush;
      for (U32 f = 0; f < brush.mTexInfos.size() && f < brush.mFaces.mPolyList.size(); ++f)
      {
         BrushTexInfo& info = brush.mTexInfos[f];
         GFXTextureObject* texture = getMaterialTexture(U32(brush.mFaces.mPolyList[f].material));
         info.texSize[0] = texture ? F32(texture->getBitmapWidth()) : kMissingTextureSize;
         info.texSize[1] = texture ? F32(texture->getBitmapHeight()) : kMissingTextureSize;
         for (U32 axis = 0; axis < 2; ++axis)
            for (U32 i = 0; i < 4; ++i)
            {
               // For a texture 128 wide and a geometry scale of 32, a U axis component of 1
               // becomes 1 / 128 * 32 = 0.25, while an offset of 16 becomes 16 / 128 = 0.125.
               info.texGens[axis][i] /= info.texSize[axis] > 0 ? info.texSize[axis] : 1.0f;
               if (i < 3)
                  info.texGens[axis][i] *= res->mGeometryScale;
            }
      }
   }
}

// The union of the good brushes' boxes; with none good, an empty box at the
// object's origin.
void InteriorMap::computeObjectBox()
{
   // Starts inside out, so the first good brush replaces both corners whatever its position.
   Box3F box(Point3F(1e10f, 1e10f, 1e10f), Point3F(-1e10f, -1e10f, -1e10f));
   for (const InteriorMapResource::Brush& entry : getResource()->mBrushes)
   {
      ConvexBrush& brush = *entry.brush;
      if (brush.getStatus() != ConvexBrush::Good)
         continue;
      Box3F brushBox;
      // The box is carried by the brush's transform first and divided by its scale afterwards:
      // 0..64 at a scale of 32 ends as 0..2.
      mTransformBox(brush.mBounds, brush.mTransform, brushBox);
      for (Point3F* corner : {&brushBox.minExtents, &brushBox.maxExtents})
      {
         corner->set(corner->x / brush.mScale.x, corner->y / brush.mScale.y,
                     corner->z / brush.mScale.z);
         box.minExtents.setMin(*corner);
         box.maxExtents.setMax(*corner);
      }
   }
   // Testing x is enough, because a good brush sets all three axes together.
   if (box.minExtents.x > box.maxExtents.x)
      box = Box3F(Point3F(0, 0, 0), Point3F(0, 0, 0));
   mObjBox = box;
}

bool InteriorMap::onAdd()
{
   // Loading comes before Parent::onAdd, so a map without a usable file is turned away before the
   // base class has added it.
   if (!loadResource())
      return false;
   if (!Parent::onAdd())
      return false;
   mLoaded = true;
   InteriorMapResource* res = getResource();
   // The scale is set on shared brushes, hence the flag in the resource. It must be set before
   // computeObjectBox, which divides by it.
   if (res->mGeometryScale != 1.0f && res->mGeometryScale > 0.0f && !res->mGeometryScaled)
   {
      for (InteriorMapResource::Brush& entry : res->mBrushes)
         entry.brush->setScale(res->mGeometryScale);
      res->mGeometryScaled = true;
   }
   // The order matters: finishTexGens needs the texture sizes, and the world box is made from the
   // object box, which must be right before the scene takes the object in.
   loadTextures();
   finishTexGens();
   computeObjectBox();
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   return true;
}

void InteriorMap::onRemove()
{
   mConvexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

void InteriorMap::afterFieldEdit()
{
   Parent::afterFieldEdit();
   // MoveMask also carries the file name, so an edited "File" goes out together with the
   // placement.
   markDirty(MoveMask);
}

// --- network form ----------------------------------------------------------------------------

U32 InteriorMap::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The base class writes first; unpackUpdate must read everything in this same order.
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & MoveMask))
   {
      writePlacement(stream, mObjToWorld, mObjScale);
      // The limit of 255 characters leaves room for the terminator in unpackUpdate's 256-byte
      // buffer.
      stream->writeString(mFileName ? mFileName : "", 255);
   }
   if (stream->writeFlag(mask & ValueMask))
      stream->writeInt(S32(mValue), 32);
   return retMask;
}

void InteriorMap::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      MatrixF transform;
      Point3F scale;
      // A refused placement leaves the old one standing, but the name after it is still read, so
      // the stream stays in step.
      if (readPlacement(stream, transform, scale, "InteriorMap"))
      {
         setTransform(transform);
         setScale(scale);
         resetWorldBox();
         setRenderTransform(mObjToWorld);
      }
      char text[256];
      stream->readString(text);
      mFileName = StringTable::insert(text, true);
   }
   if (stream->readFlag())
      mValue = U32(stream->readInt(32));
}

// --- collision -------------------------------------------------------------------------------

void InteriorMap::collectConvexes(const Box3F& box, Convex* convex)
{
   InteriorMapResource* res = getResource();
   if (!res)
      return;
   mConvexList.collectGarbage();
   Box3F local;
   // mWorldToObj does not undo the object scale, so it is divided out after the transform. At
   // scale 2 with the object at x = 10, a world range of 10..14 becomes 0..4, then 0..2.
   mTransformBox(box, mWorldToObj, local);
   for (Point3F* corner : {&local.minExtents, &local.maxExtents})
      corner->set(corner->x / mObjScale.x, corner->y / mObjScale.y, corner->z / mObjScale.z);
   for (U32 i = 0; i < res->mBrushes.size(); ++i)
   {
      const InteriorMapResource::Brush& entry = res->mBrushes[i];
      // Portals and triggers mark places; nothing stops at them.
      if (entry.type == InteriorMapResource::PortalBrush ||
          entry.type == InteriorMapResource::TriggerBrush ||
          !entry.brush->mBounds.isOverlapped(local))
         continue;
      bool known = false;
      // A piece is recognised by type, owner and brush index. The type test must come first, since
      // the cast is only valid for an InteriorMapConvex.
      for (WorkingListEntry* it = convex->getWorkingList()->wLink.next;
           it != convex->getWorkingList() && !known; it = it->wLink.next)
         known = it->mConvex->getType() == InteriorMapConvex::Type &&
                 it->mConvex->getObject() == this &&
                 static_cast<const InteriorMapConvex*>(it->mConvex)->mBrushIndex == i;
      if (known)
         continue;
      auto* piece = new InteriorMapConvex;
      piece->mObject = this;
      piece->mInterior = this;
      piece->mBrushIndex = i;
      piece->mBox = entry.brush->mBounds;
      // mConvexList owns the piece and deletes it; the caller's working list only refers to it.
      mConvexList.linkIntoList(piece);
      convex->addToWorkingList(piece);
   }
}

bool InteriorMap::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   InteriorMapResource* res = getResource();
   if (!res)
      return false;
   RayInfo best;
   // Starting at 1 with strict comparisons drops hits exactly at either end of the ray. With hits
   // at 0.6 and 0.25 the second wins; of two equal hits the earlier brush stays.
   best.t = 1.0f;
   bool hit = false;
   for (const InteriorMapResource::Brush& entry : res->mBrushes)
   {
      RayInfo test;
      if (entry.brush->castRay(start, end, &test) && test.t > 0.0f && test.t < best.t)
      {
         best = test;
         hit = true;
      }
   }
   if (!hit)
      return false;
   // info is written only on a hit. For a ray from z = 0 to z = -8 and t = 0.25 the point lies at
   // z = -2.
   info->t = best.t;
   info->normal = best.normal;
   info->point = start + (end - start) * best.t;
   info->object = this;
   info->face = -1;
   return true;
}

// --- InteriorMapConvex -----------------------------------------------------------------------

Box3F InteriorMapConvex::getBoundingBox(const MatrixF& matrix, const Point3F& scale) const
{
   // Scaling has to come before the matrix, or the object's position would be scaled as well: x
   // 0..4 at scale 2 is 0..8, and a move by 10 makes it 10..18.
   Box3F scaled(Point3F(mBox.minExtents.x * scale.x, mBox.minExtents.y * scale.y,
                        mBox.minExtents.z * scale.z),
                Point3F(mBox.maxExtents.x * scale.x, mBox.maxExtents.y * scale.y,
                        mBox.maxExtents.z * scale.z));
   Box3F out;
   mTransformBox(scaled, matrix, out);
   return out;
}

Box3F InteriorMapConvex::getBoundingBox() const
{
   // Reads the interior's placement at each call, so the box follows the building when it moves.
   return getBoundingBox(mInterior->getTransform(), mInterior->getScale());
}

void InteriorMapConvex::getPolyList(AbstractPolyList* list)
{
   InteriorMapResource* res = mInterior->getResource();
   // The piece keeps an index and not a brush pointer, so it is checked against the resource held
   // now.
   if (!res || mBrushIndex >= res->mBrushes.size())
      return;
   // Transform and object are set before the brush adds its faces, so that the list can apply them
   // to what it receives.
   list->setTransform(&mInterior->getTransform(), mInterior->getScale());
   list->setObject(mInterior);
   res->mBrushes[mBrushIndex].brush->getPolyList(list);
}
