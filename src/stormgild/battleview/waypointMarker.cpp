// WaypointMarker and MoveMarker: loading, the flags' drawing and the move
// marker's one-shot animation.
#include "stormgild/battleview/waypointMarker.h"

#include "console/consoleTypes.h"
#include "core/resManager.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/unit/soldier/unitQueries.h"

namespace Thaumarchs
{
// --- WaypointMarker ----------------------------------------------------------------------------

WaypointMarker::WaypointMarker()
{
   // With both flags cleared the object is never sent to or scoped for a connection.
   mNetFlags &= ~U32(Ghostable | ScopeAlways);
   mTypeMask |= StaticObjectType;
}

WaypointMarker::~WaypointMarker() = default;

bool WaypointMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The owner has to make the marker client-only before registering it, because such an object
   // counts as a ghost; this constructor does not do it.
   if (!isGhost())
   {
      Con::errorf("WaypointMarker::onAdd: a marker lives on the client only");
      return false;
   }
   if (ResourceManager)
      mShape = ResourceManager->load(FlagShapeFile);
   // Also catches a null ResourceManager, since mShape then stays empty.
   if (!mShape.getObject())
   {
      Con::errorf("WaypointMarker::onAdd: unable to load shape: %s", FlagShapeFile);
      return false;
   }
   mShapeInstance = std::make_unique<TSShapeInstance>(mShape, true);
   mObjBox = Box3F(Point3F(-100000, -100000, -100000), Point3F(100000, 100000, 100000));
   // The world box is derived from mObjBox, so it must be recomputed after the box is set and
   // before the scene takes the object.
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   mVisible = false;
   return true;
}

void WaypointMarker::onRemove()
{
   // Only a ghost can have got as far as addToScene() in onAdd().
   if (isGhost())
      removeFromScene();
   mShapeInstance.reset();
   Parent::onRemove();
}

void WaypointMarker::addFlag(const Point3F& p)
{
   // p.z is a height above the ground, not a world height: 0.5 over ground at 250 stores 250.5.
   // The ground is sampled once here, so the flag does not follow later changes.
   mFlagPoints.emplace_back(p.x, p.y, p.z + getGroundHeightAt(p.x, p.y, p.z, false));
}

bool WaypointMarker::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The scene may ask about the same object several times in a pass; the recorded state and key
   // let only the first request through.
   if (!mVisible || !state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
   // The flags are drawn right here instead of being queued as a render instance, which is why the
   // answer is false even after drawing.
   if (state->isObjectVisible(this) && !reflecting)
      renderFlags(true);
   return false;
}

void WaypointMarker::renderObject(SceneState*, RenderInst*)
{
   renderFlags(false);
}

void WaypointMarker::renderFlags(bool lit)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mShapeInstance)
      return;
   TSMesh::RenderObjectScope renderObject(this);
   std::unique_ptr<LightManager::ObjectScope> lighting;
   // Held by a pointer outside the branch, so that the lighting lasts until the last flag is
   // drawn.
   if (lit)
      lighting = std::make_unique<LightManager::ObjectScope>(this);
   // The device's world matrix holds the camera's view: each flag's place
   // is multiplied onto it.
   for (const Point3F& point : mFlagPoints)
   {
      // All flags share the marker's rotation and scale. The scale is applied on the object's
      // side, so it resizes the flag without moving its point.
      MatrixF world = getRenderTransform();
      world.setPosition(point);
      world.scale(mObjScale);
      // Push and pop around each flag keep its matrix from adding to the next one's.
      device->pushWorldMatrix();
      device->multWorldMatrix(world);
      if (lit)
         mShapeInstance->animate();
      mShapeInstance->render(0, 0.0f);
      device->popWorldMatrix();
   }
}

// --- MoveMarker --------------------------------------------------------------------------------

IMPLEMENT_CONOBJECT(MoveMarker);

MoveMarker::MoveMarker()
{
   // Done in the constructor so that the object is already client-only when it is registered.
   makeClientOnly();
}

bool MoveMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   TSShape* shape = getShape();
   // Without a sequence the thread stays null, and advanceFrame() then never reaches the line that
   // hides the marker.
   mThread = shape && !shape->sequences.empty() ? mShapeInstance->addThread() : nullptr;
   return true;
}

void MoveMarker::onRemove()
{
   mThread = nullptr; // the instance that owns it goes with the removal
   Parent::onRemove();
}

void MoveMarker::playAnimation()
{
   setHidden(false);
   // Position 0 restarts the sequence even in the middle of a run, so a repeated call plays it
   // from the start.
   if (mThread)
      mShapeInstance->setSequence(mThread, 0, 0.0f);
}

void MoveMarker::advanceFrame(F32 seconds)
{
   if (!mShapeInstance || !mThread || isHidden())
      return;
   mShapeInstance->advanceTime(seconds, mThread);
   // The position is a fraction of the sequence, 1 being its end. Once hidden, the marker gets no
   // more time until playAnimation() shows it again.
   if (mShapeInstance->getPos(mThread) >= 1.0f)
      setHidden(true);
}

bool MoveMarker::prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   // Checked ahead of the parent, so a hidden marker submits nothing for drawing.
   if (isHidden())
      return false;
   return Parent::prepareRender(state, stateKey, startZone, modifyBaseState);
}

ConsoleMethod(MoveMarker, playAnimation, void, 2, 2, "()")
{
   object->playAnimation();
}
} // namespace Thaumarchs
