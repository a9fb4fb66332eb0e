// TSStatic: loading, details, collision hulls, ray casts, drawing and the
// network form of static shapes.
#include "game/objects/tsStatic.h"

#include "collision/abstractPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "shapes/convexHullAccelerator.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

// Keeps one shape in the scene and answers collision, ray and drawing queries from its shape
// instance. onAdd turns the shape name into the shape, the instance and two lists of detail
// numbers, one for hulls and one for ray casts; before that and after onRemove the instance is
// null and the queries report nothing. collectConvexes gives movers TSStaticConvex pieces, which
// name their hull by its index in the collision list and point back into the static, so they have
// to go before the instance does. packUpdate and unpackUpdate must keep the same field order.
IMPLEMENT_CO_NETOBJECT_V1(TSStatic);

namespace
{
// Type bit 28: static shapes (it has no script name).
constexpr U32 kStaticShapeBit = 0x10000000;

} // namespace

// --- TSStaticConvex --------------------------------------------------------------------------

const MatrixF& TSStaticConvex::getTransform()
{
   if (!nodeTransform)
      return pStatic->getTransform();
   // The node's matrix applies first, then the object's. The result is a reference to the piece's
   // one cache, so the next call overwrites what an earlier caller still holds.
   mTransformCache.mul(pStatic->getTransform(), *nodeTransform);
   return mTransformCache;
}

// Scales before it transforms, because box is in unscaled object space: -1 .. 1 at scale 2 becomes
// -2 .. 2, and a move by 10 then gives 8 .. 12.
Box3F TSStaticConvex::getBoundingBox(const MatrixF& matrix, const Point3F& scale) const
{
   Box3F scaled(Point3F(box.minExtents.x * scale.x, box.minExtents.y * scale.y,
                        box.minExtents.z * scale.z),
                Point3F(box.maxExtents.x * scale.x, box.maxExtents.y * scale.y,
                        box.maxExtents.z * scale.z));
   mMatrixMulBox(matrix, scaled);
   return scaled;
}

// Leaves the node transform out on purpose of the data: box is the whole object's box, not the
// hull's, and so already stands in object space.
Box3F TSStaticConvex::getBoundingBox() const
{
   return getBoundingBox(pStatic->getTransform(), pStatic->getScale());
}

// Works in the hull's own unscaled space and scans every vertex. Returns -1 without a shape, an
// accelerator or vertices, which callers must test before they index.
S32 TSStaticConvex::supportVertex(const Point3F& v) const
{
   const TSShape* shape = pStatic->getShape();
   ConvexHullAccelerator* accel =
       shape ? const_cast<TSShape*>(shape)->getAccelerator(pStatic->mCollisionDetails[hullId])
             : nullptr;
   if (!accel || accel->numVerts == 0)
      return -1;
   S32 best = 0;
   // Starts from vertex 0 and not from a best of zero, since all products can be negative when the
   // origin lies outside the hull.
   F32 bestDot = mDot(accel->vertexList[0], v);
   for (S32 i = 1; i < accel->numVerts; ++i)
   {
      const F32 dot = mDot(accel->vertexList[U32(i)], v);
      if (dot > bestDot)
      {
         bestDot = dot;
         best = i;
      }
   }
   return best;
}

// A hull without vertices answers with the default point, so the caller cannot tell that case from
// a real vertex there.
Point3F TSStaticConvex::support(const Point3F& direction) const
{
   const S32 index = supportVertex(direction);
   if (index < 0)
      return Point3F();
   ConvexHullAccelerator* accel =
       pStatic->getShape()->getAccelerator(pStatic->mCollisionDetails[hullId]);
   return accel->vertexList[U32(index)];
}

void TSStaticConvex::getFeatures(const MatrixF& matrix, const Point3F& direction,
                                 ConvexFeature* feature)
{
   feature->material = 0;
   feature->object = pStatic;
   const S32 index = supportVertex(direction);
   if (index < 0)
      return;
   ConvexHullAccelerator* accel =
       pStatic->getShape()->getAccelerator(pStatic->mCollisionDetails[hullId]);
   // The string is read in sequence: a vertex count and vertex indices, an edge count and pairs, a
   // face count and groups of four (normal, three vertices). For example 3, 5 8 9, 1, 0 1, 0 means
   // vertices 5, 8 and 9, one edge between the first two, and no face.
   const std::vector<U16>& emit = accel->emitStrings[U32(index)];
   // Edges and faces number the string's own vertices from 0. The feature may already hold
   // vertices, so with 4 present the pair 0 2 has to become 4 6.
   const U32 base = feature->mVertexList.size();
   size_t at = 0;
   const U32 numVerts = emit[at++];
   for (U32 i = 0; i < numVerts; ++i)
   {
      Point3F p;
      matrix.mulPoint(accel->vertexList[emit[at++]], p);
      feature->mVertexList.push_back(p);
   }
   const U32 numEdges = emit[at++];
   for (U32 i = 0; i < numEdges; ++i, at += 2)
      feature->mEdgeList.push_back({{base + emit[at], base + emit[at + 1]}});
   const U32 numFaces = emit[at++];
   for (U32 i = 0; i < numFaces; ++i, at += 4)
   {
      ConvexFeature::Face face;
      matrix.mulVector(accel->normalList[emit[at]], face.normal);
      face.vertex[0] = base + emit[at + 1];
      face.vertex[1] = base + emit[at + 2];
      face.vertex[2] = base + emit[at + 3];
      feature->mFaceList.push_back(face);
   }
}

// Adds this hull's detail alone, where TSStatic::buildPolyList adds every collision detail. The
// instance is used without a null test, so a piece must not outlive it.
void TSStaticConvex::getPolyList(AbstractPolyList* list)
{
   list->setTransform(&pStatic->getTransform(), pStatic->getScale());
   list->setObject(pStatic);
   TSShapeInstance* instance = pStatic->getShapeInstance();
   const S32 detail = pStatic->mCollisionDetails[hullId];
   instance->animateDetail(detail);
   instance->buildPolyList(list, detail);
}

// --- TSStatic --------------------------------------------------------------------------------

TSStatic::TSStatic()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType | kStaticShapeBit;
   mLightingOverride = false;
}

// The pieces were made with new in collectConvexes and hang on this list; this also covers an
// object destroyed without passing through onRemove.
TSStatic::~TSStatic()
{
   mConvexList.deleteAll();
}

void TSStatic::registerFields()
{
   Parent::registerFields();
   addGroup("Media");
   addField("shapeName", TypeFilename, Offset(mShapeName, TSStatic));
   endGroup("Media");
   addLightingFields();
}

TSShape* TSStatic::getShape() const
{
   return mShape.getObject();
}

// Each failure returns before the instance is made, which leaves the queries switched off.
bool TSStatic::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mShapeName || !*mShapeName)
   {
      Con::errorf("TSStatic::onAdd: no shape name!");
      return false;
   }
   // A ghost's shape name comes from the host: only files inside the mod
   // paths are opened for it.
   if (ResourceManager && ResourceManager->isDataFileAllowed(mShapeName, !isGhost()))
      mShape = ResourceManager->load(mShapeName);
   // A refused name and a failed load both show up here as a null shape.
   TSShape* shape = getShape();
   if (!shape)
   {
      Con::errorf("TSStatic::onAdd: unable to load shape: %s", mShapeName);
      return false;
   }
   // The bounds come first because the world box is derived from them, and both must be set before
   // addToScene places the object.
   mObjBox = shape->bounds;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   mShapeInstance = std::make_unique<TSShapeInstance>(mShape, isGhost());
   shape->findCollisionDetails(mCollisionDetails, mLOSDetails);
   for (S32 detail : mCollisionDetails)
      shape->getAccelerator(detail);
   addToScene();
   return true;
}

void TSStatic::onRemove()
{
   // Pieces may point into the instance's node transforms, so they are deleted before the instance
   // is reset.
   mConvexList.deleteAll();
   removeFromScene();
   mShapeInstance.reset();
   Parent::onRemove();
}

void TSStatic::afterFieldEdit()
{
   Parent::afterFieldEdit();
   // All bits are set so that LightingMask is among them; without it the lighting flag goes out
   // false and the client keeps its old options.
   if (!isGhost())
      markDirty(0xFFFFFFFF);
}

// --- network form ----------------------------------------------------------------------------

U32 TSStatic::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   stream->writeMatrixF(mObjToWorld);
   stream->write(mObjScale.x);
   stream->write(mObjScale.y);
   stream->write(mObjScale.z);
   // The limit of 255 characters plus the terminator fits the 256 byte buffer in unpackUpdate;
   // change both together.
   stream->writeString(mShapeName ? mShapeName : "", 255);
   if (stream->writeFlag(mask & LightingMask))
      packLightingOptions(connection, stream);
   return retMask;
}

void TSStatic::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   Point3F scale;
   char name[256];
   stream->readMatrixF(&transform);
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   stream->readString(name);
   // Nothing read so far has been applied, so a broken stream leaves placement and name as they
   // were.
   if (stream->hasError())
      return;
   // A placement that is not finite would give the shape a box every query
   // overlaps: it is refused, the rest of the update taken.
   if (transform.isFinite() && scale.isFinite())
   {
      setScale(scale);
      setTransform(transform);
   }
   else
      Con::errorf("TSStatic::unpackUpdate: refused a transform or scale that is not finite");
   // The buffer is on the stack, so the member has to take the string table's entry.
   mShapeName = StringTable::insert(name, false);
   if (stream->readFlag())
      unpackLightingOptions(stream);
}

// --- collision -------------------------------------------------------------------------------

void TSStatic::collectConvexes(const Box3F& box, Convex* convex)
{
   if (!mShapeInstance)
      return;
   mConvexList.collectGarbage();

   // The query box in object space, unscaled.
   Box3F realBox = box;
   mMatrixMulBox(mWorldToObj, realBox);
   // At scale 2 an object space range of 2 .. 6 becomes 1 .. 3, which can then be compared with
   // the unscaled object box.
   for (U32 axis = 0; axis < 3; ++axis)
   {
      realBox.minExtents[axis] /= mObjScale[axis];
      realBox.maxExtents[axis] /= mObjScale[axis];
   }
   if (!realBox.isOverlapped(getObjBox()))
      return;

   TSShape* shape = getShape();
   for (S32 hull = 0; hull < S32(mCollisionDetails.size()); ++hull)
   {
      const S32 detail = mCollisionDetails[U32(hull)];
      ConvexHullAccelerator* accel = shape->getAccelerator(detail);
      if (!accel || accel->numVerts == 0)
         continue;
      // A mover keeps its working list between queries, so a hull already on it must not be added
      // again. The type test has to come before the cast to TSStaticConvex.
      bool listed = false;
      for (WorkingListEntry* item = convex->getWorkingList()->wLink.next;
           item != convex->getWorkingList() && !listed; item = item->wLink.next)
      {
         auto* piece = item->mConvex;
         listed = piece->getType() == TSStaticConvex::Type && piece->getObject() == this &&
                  static_cast<TSStaticConvex*>(piece)->hullId == hull;
      }
      if (listed)
         continue;

      auto* piece = new TSStaticConvex;
      piece->mObject = this;
      piece->pStatic = this;
      piece->hullId = hull;
      piece->box = getObjBox();
      mConvexList.linkIntoList(piece);
      convex->addToWorkingList(piece);

      // The node of the first mesh object of the detail's subshape that has
      // a mesh at the detail's object level.
      const TSShape::Detail& d = shape->details[detail];
      const S32 first = shape->subShapeFirstObject[d.subShapeNum];
      const S32 end = first + shape->subShapeNumObjects[d.subShapeNum];
      for (S32 o = first; o < end; ++o)
      {
         const TSShape::Object& object = shape->objects[o];
         // An object with 2 meshes has levels 0 and 1, so at level 2 it is passed over; testing
         // the count first also keeps the mesh index within that object's range.
         if (d.objectDetailNum < object.numMeshes &&
             shape->meshes[object.startMeshIndex + d.objectDetailNum])
         {
            // A node index of -1 or past the instance's transforms leaves nodeTransform null, and
            // the search still ends at this object.
            if (object.nodeIndex >= 0 &&
                U32(object.nodeIndex) < mShapeInstance->mNodeTransforms.size())
               piece->nodeTransform = &mShapeInstance->mNodeTransforms[U32(object.nodeIndex)];
            break;
         }
      }
   }
}

// Ignores the box and sphere and hands over whole details, leaving any clipping to the list. True
// means that collision details exist, not that a polygon was added.
bool TSStatic::buildPolyList(AbstractPolyList* list, const Box3F&, const SphereF&)
{
   if (!mShapeInstance)
      return false;
   list->setTransform(&mObjToWorld, mObjScale);
   list->setObject(this);
   for (S32 detail : mCollisionDetails)
      mShapeInstance->buildPolyList(list, detail);
   return !mCollisionDetails.empty();
}

// The points go to the instance as they come, with no transform applied here. info is written only
// on a hit.
bool TSStatic::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (!mShapeInstance)
      return false;
   RayInfo best;
   best.t = 1.0f;
   bool hit = false;
   for (S32 detail : mLOSDetails)
   {
      mShapeInstance->animateDetail(detail);
      RayInfo candidate;
      // The strict comparison drops a hit at exactly t = 1 and keeps the earlier detail on a tie:
      // 0.6, 0.4, 0.4 ends with the second.
      if (mShapeInstance->castRay(start, end, &candidate, detail) && candidate.t < best.t)
      {
         best = candidate;
         hit = true;
      }
   }
   if (hit)
   {
      *info = best;
      // Set after the copy, which would otherwise overwrite it.
      info->object = this;
   }
   return hit;
}

// --- drawing ---------------------------------------------------------------------------------

bool TSStatic::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   // Recorded before the culling tests, so an object culled once is not tested again for the same
   // state and key. Every path returns false, as the drawing happens directly in this call.
   setLastState(state, stateKey);
   if (!mShapeInstance)
      return false;
   // Reflections see what the camera's frustum leaves out.
   const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
   if (!state->isObjectVisible(this) && !reflecting)
      return false;

   Point3F position;
   getRenderTransform().getColumn(3, position);
   const Point3F& camera = state->getCameraPosition();
   const F32 distance = std::max((position - camera).len(), 0.01f);
   if (state->fogFactor(distance, position.z - camera.z) > 0.99f)
      return false;
   // A shape enlarged 4 times and seen from 100 units picks the detail it would have at 25
   // unscaled. A largest scale of zero or less counts as 1.
   const F32 largest = std::max({mObjScale.x, mObjScale.y, mObjScale.z});
   const F32 invScale = largest > 0.0f ? 1.0f / largest : 1.0f;
   // The instance remembers the chosen detail, and the render call in renderObject takes it from
   // there; a negative result means nothing is to be drawn.
   if (mShapeInstance->selectCurrentDetail(distance * invScale) < 0)
      return false;
   renderObject(state);
   return false;
}

void TSStatic::renderObject(SceneState*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mShapeInstance)
      return;
   // Projection and viewport are outside the world matrix stack, so they are saved here and put
   // back by hand after the draw.
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();
   LightManager::ObjectScope lighting(this);
   TSMesh::RenderObjectScope renderObject(this);
   device->pushWorldMatrix();
   MatrixF world = getRenderTransform();
   // The scale is multiplied in after the render transform, so vertices are scaled in object space
   // before they are rotated and moved.
   world.scale(mObjScale);
   device->multWorldMatrix(world);
   mShapeInstance->animate();
   mShapeInstance->render();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
}
