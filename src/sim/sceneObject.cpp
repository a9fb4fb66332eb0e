// SceneObject's transforms, boxes, scene membership and base operations;
// the fields and script methods are in sceneObjectScript.cpp, the ground
// light and light groups in sceneObjectLighting.cpp.
#include "sim/sceneObject.h"
#include "sim/sceneObjectMoves.h"

#include "console/simObjects/simSet.h"
#include "math/mMathFn.h"
#include "platform/platformAssert.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CONOBJECT(SceneObject);

namespace
{
SceneObject::CollisionSetProvider gCollisionSetProvider = nullptr;
SceneObjectMovedListener gMovedListener = nullptr;

constexpr const char* kPureVirtualZones =
    "Pure virtual (essentially) function called.  Should never execute this";
constexpr const char* kPureVirtual = "Error, (essentially) pure virtual function called.  Any "
                                     "object this is called on should override this function";
} // namespace

void SceneObject::setCollisionSetProvider(CollisionSetProvider provider)
{
   gCollisionSetProvider = provider;
}

void setSceneObjectMovedListener(SceneObjectMovedListener listener)
{
   gMovedListener = listener;
}

void notifySceneObjectMoved(SceneObject* object)
{
   if (gMovedListener)
      gMovedListener(object);
}

SceneObject::SceneObject() = default;

// A subclass that forgot removeFromScene still leaves no reference to
// itself in a container or scene graph.
SceneObject::~SceneObject()
{
   removeFromScene();
   unlink();
}

bool SceneObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mWorldToObj = mObjToWorld;
   mWorldToObj.inverse();
   resetWorldBox();
   if (mCollisionField && gCollisionSetProvider)
      if (SimSet* set = gCollisionSetProvider())
         set->addObject(this);
   setRenderTransform(mObjToWorld);
   return true;
}

void SceneObject::onRemove()
{
   Parent::onRemove();
}

void SceneObject::afterFieldEdit()
{
   Parent::afterFieldEdit();
   if (isGhost())
      return;
   setTransform(mObjToWorld);
   setScale(mObjScale);
}

// --- transforms and boxes --------------------------------------------------------------------

void SceneObject::setTransform(const MatrixF& transform)
{
   mObjToWorld = transform;
   mWorldToObj = transform;
   mWorldToObj.inverse();
   resetWorldBox();
   // The zones and the container follow the new world box.
   if (mSceneManager && mNumCurrZones)
   {
      mSceneManager->zoneRemove(this);
      mSceneManager->zoneInsert(this);
      if (mContainer)
         mContainer->checkBins(this);
   }
   if (isGhost())
      mGroundLight.resampleRequested = true;
   mRenderCopiesWorld = true;
   setRenderTransform(transform);
   mRenderCopiesWorld = false;
   notifySceneObjectMoved(this);
}

// Called from setTransform with the transform just placed, the render side
// takes the inverse and the boxes just worked out: the same bits as
// computing them again.
void SceneObject::setRenderTransform(const MatrixF& transform)
{
   const bool copyWorld =
       mRenderCopiesWorld && std::memcmp(transform.m, mObjToWorld.m, sizeof(transform.m)) == 0;
   mRenderCopiesWorld = false;
   mRenderObjToWorld = transform;
   if (copyWorld)
   {
      mRenderWorldToObj = mWorldToObj;
      mRenderWorldBox = mWorldBox;
      mRenderWorldSphere = mWorldSphere;
      return;
   }
   mRenderWorldToObj = transform;
   mRenderWorldToObj.inverse();
   resetRenderWorldBox();
}

void SceneObject::setScale(const Point3F& scale)
{
   mObjScale = scale;
   const MatrixF transform = mObjToWorld;
   setTransform(transform);
   onScaleChanged();
   markDirty(ScaleMask);
}

void SceneObject::setPosition(const Point3F& position)
{
   MatrixF transform = mObjToWorld;
   transform.setPosition(position);
   setTransform(transform);
}

void SceneObject::setPositionAndHeading(const Point3F& position, const Point3F& euler)
{
   MatrixF transform(EulerF(0.0f, 0.0f, euler.z));
   transform.setPosition(position);
   setTransform(transform);
}

namespace
{
// The object box scaled and carried by a transform; the sphere around it.
void placeBox(const Box3F& objBox, const Point3F& scale, const MatrixF& transform, Box3F& box,
              SphereF& sphere)
{
   box.minExtents.set(objBox.minExtents.x * scale.x, objBox.minExtents.y * scale.y,
                      objBox.minExtents.z * scale.z);
   box.maxExtents.set(objBox.maxExtents.x * scale.x, objBox.maxExtents.y * scale.y,
                      objBox.maxExtents.z * scale.z);
   mMatrixMulBox(transform, box);
   sphere.center = box.getCenter();
   sphere.radius = box.getExtents().len() * 0.5f;
}
} // namespace

// The container's references keep a box around the world box.
void SceneObject::resetWorldBox()
{
   placeBox(mObjBox, mObjScale, mObjToWorld, mWorldBox, mWorldSphere);
   if (mContainer)
      mContainer->updateRefBoxes(this);
   else if (Container::renewRefBox(this))
      for (Container::BinRef* ref = mBinRefHead; ref; ref = ref->nextInChain)
         ref->box = mRefBox;
}

void SceneObject::resetRenderWorldBox()
{
   placeBox(mObjBox, mObjScale, mRenderObjToWorld, mRenderWorldBox, mRenderWorldSphere);
}

// --- scene membership --------------------------------------------------------------------------

void SceneObject::addToScene()
{
   const bool client = isGhost();
   (client ? gClientContainer : gServerContainer).addObject(this);
   if (SceneGraph* graph = client ? gClientSceneGraph : gServerSceneGraph)
      graph->addObjectToScene(this);
}

void SceneObject::removeFromScene()
{
   if (mSceneManager)
      mSceneManager->removeObjectFromScene(this);
   if (mContainer)
      mContainer->removeObject(this);
}

bool SceneObject::onSceneAdd(SceneGraph* graph)
{
   mSceneManager = graph;
   graph->zoneInsert(this);
   return true;
}

void SceneObject::onSceneRemove()
{
   if (mSceneManager)
      mSceneManager->zoneRemove(this);
   mSceneManager = nullptr;
}

// --- base operations ----------------------------------------------------------------------------

void SceneObject::getRenderDescriptor(RenderDescriptor* out)
{
   *out = RenderDescriptor();
}

void SceneObject::suspendCollision()
{
   ++mCollisionCount;
}

void SceneObject::resumeCollision()
{
   if (mCollisionCount > 0)
      --mCollisionCount;
}

// The slab test of the segment against the object box: the entry parameter
// starts at -1 and the exit at 1; the largest entry and the smallest exit
// win. A segment starting inside the box (entry below 0) is no hit.
bool SceneObject::castRayCoarse(const Point3F& start, const Point3F& end, RayInfo* info)
{
   F32 enter = -1.0f, exit = 1.0f;
   Point3F normal;
   for (U32 axis = 0; axis < 3; ++axis)
   {
      const F32 s = start[axis], e = end[axis];
      const F32 min = mObjBox.minExtents[axis], max = mObjBox.maxExtents[axis];
      const bool rising = s < e;
      if (rising ? (s > max || e < min) : (s < min || e > max))
         return false;
      const F32 entryFace = rising ? min : max, exitFace = rising ? max : min;
      if (rising ? s < min : s > max)
      {
         const F32 t = (entryFace - s) / (e - s);
         if (t > enter)
         {
            enter = t;
            normal.set(0.0f, 0.0f, 0.0f);
            normal[axis] = rising ? -1.0f : 1.0f;
         }
      }
      if (rising ? e > max : e < min)
         exit = std::min(exit, (exitFace - s) / (e - s));
   }
   if (enter > exit || enter < 0.0f)
      return false;
   info->object = this;
   info->t = enter;
   info->face = 0;
   mObjToWorld.mulVector(normal, info->normal);
   return true;
}

void SceneObject::renderObject(SceneState*, RenderInst*) {}

// --- what only zone managers and portal owners answer --------------------------------------------

bool SceneObject::listOverlappedZones(SceneObject*, U32*, U32* count)
{
   AssertFatal(false, kPureVirtualZones);
   *count = 0;
   return false;
}

U32 SceneObject::getZoneOfPoint(const Point3F&)
{
   AssertFatal(false, kPureVirtual);
   return 0;
}

void SceneObject::transformPortalView(U32, const MatrixF&, MatrixF*)
{
   AssertFatal(false, kPureVirtual);
}

void SceneObject::transformPortalPoint(U32, Point3F*)
{
   AssertFatal(false, kPureVirtual);
}

bool SceneObject::computePortalFrustum(U32, const F64*, F64, F64, const RectI&, F64*, RectI*, bool)
{
   AssertFatal(false, kPureVirtual);
   return false;
}

void SceneObject::beginPortal(U32, SceneState*, SceneObject*)
{
   AssertFatal(false, kPureVirtual);
}

void SceneObject::endPortal(U32, SceneState*, SceneObject*)
{
   AssertFatal(false, kPureVirtual);
}

void SceneObject::getPortalPlane(U32, PlaneF*)
{
   AssertFatal(false, kPureVirtual);
}
