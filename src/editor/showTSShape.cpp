// ShowTSShape: the shape viewer's scene object. Loading runs the shape's
// scripts through "exec" first, so a shape's constructor and its
// directory's materials exist before the file is read; adding switches
// the viewer's camera to orbit it and makes it the current shape.
#include "editor/shapeViewer.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControl.h"
#include "gui/controls/guiSliderCtrl.h"
#include "lighting/lightManager.h"
#include "lighting/sceneLight.h"
#include "sceneGraph/sceneGraph.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The shape file's name, kept as the viewer's fixed buffer held it.
constexpr size_t kMaxShapeName = 255;

void execShapeScript(const std::string& path)
{
   // The path goes to "exec" as an argument of its own, so quotes or spaces in a file name stay
   // part of the name and are not parsed as script.
   Con::executef(2, "exec", path.c_str());
}

// "<dir>/<name>.dts..." runs "<dir>/<name>.cs" and "<dir>/materials.cs".
void runShapeScripts(const std::string& name)
{
   // "data/box/box.dts" runs "data/box/box.cs", then "data/box/materials.cs". The first ".dts" in
   // the name counts and what follows it is dropped; a name without ".dts" or without a slash
   // skips the matching script.
   const size_t dts = name.find(".dts");
   if (dts != std::string::npos)
      execShapeScript(name.substr(0, dts) + ".cs");
   const size_t slash = name.rfind('/');
   if (slash != std::string::npos)
      execShapeScript(name.substr(0, slash) + "/materials.cs");
}
} // namespace

// --- life ------------------------------------------------------------------------------------

ShowTSShape::ShowTSShape(const char* shapeName)
    : mShapeName(std::string(shapeName ? shapeName : "").substr(0, kMaxShapeName))
{
   mTypeMask = StaticObjectType;
   mNetFlags |= IsGhost; // a client-only object: it lives in the client's scene
   // The scripts must run before the load below, which may depend on what they set up. The name is
   // already cut to its limit here, and a null name has become an empty string.
   runShapeScripts(mShapeName);
   Resource<TSShape> resource;
   if (ResourceManager)
      resource = ResourceManager->load(mShapeName.c_str());
   TSShape* shape = resource.getObject();
   if (!shape)
      return;
   // A failed load has returned above and left mInstance null, which is why the other methods test
   // it before touching the shape.
   mInstance = std::make_unique<TSShapeInstance>(resource, true);
   newThread();
   // Set before setPosition, which adds this centre to the position to get mCentre. Bounds from
   // (0, 0, 0) to (2, 4, 6) give (1, 2, 3).
   shape->center = (shape->bounds.minExtents + shape->bounds.maxExtents) * 0.5f;
   mTransform.setIdentity();
   setPosition(ShapeViewer::state().cameraPos);
}

ShowTSShape::~ShowTSShape()
{
   // The viewer's state outlives the shape and may point at it or at its mCentre member, so both
   // pointers are dropped here. Another shape's pointers are left alone.
   ShapeViewer::State& viewer = ShapeViewer::state();
   if (viewer.orbitPoint == &mCentre)
      viewer.orbitPoint = nullptr;
   if (viewer.current == this)
      viewer.current = nullptr;
   // The instance owns the threads, so the list of raw pointers is emptied before the instance
   // frees them.
   mThreads.clear();
   mInstance.reset();
}

bool ShowTSShape::onAdd()
{
   mWorldToObj = mObjToWorld;
   mWorldToObj.affineInverse();
   resetWorldBox();
   if (!Parent::onAdd() || !mInstance)
      return false;
   // The shape becomes current before orbitCurrent is called, since that works on the current
   // shape.
   ShapeViewer::state().current = this;
   ShapeViewer::orbitCurrent();
   // The real bounds replace the object box only now, so the world box worked out above is stale
   // and is computed again before the shape enters the scene.
   mObjBox = mInstance->getShape()->bounds;
   resetWorldBox();
   addToScene();
   SimSet* set = dynamic_cast<SimSet*>(Sim::findObject("showSet"));
   // The first shape to be added creates the set; later ones find it by name.
   if (!set)
   {
      set = new SimSet();
      set->registerObject("showSet");
      Sim::getRootGroup()->addObject(set);
   }
   set->addObject(this);
   return true;
}

void ShowTSShape::onRemove()
{
   removeFromScene();
   // The pointer is cleared before the controls are refreshed, so they no longer see the departing
   // shape. Removing a shape that is not the current one leaves the controls as they are.
   if (ShapeViewer::state().current == this)
   {
      ShapeViewer::state().current = nullptr;
      ShapeViewer::updateThreadControls();
   }
   Parent::onRemove();
}

F32 ShowTSShape::getRadius() const
{
   return mInstance ? mInstance->getShape()->radius : 0.0f;
}

// --- placing ---------------------------------------------------------------------------------

void ShowTSShape::setPosition(const Point3F& point)
{
   Point3F at = point;
   TerrainBlock* terrain =
       gClientSceneGraph ? dynamic_cast<TerrainBlock*>(gClientSceneGraph->getCurrentTerrain()) : nullptr;
   if (mStickToTerrain && terrain)
   {
      Point3F local;
      // The height is looked up in the terrain's own space: the point goes from world to terrain
      // space, takes the height found there, and goes back. Only z is taken from the result; where
      // the terrain gives no height, the caller's z stays.
      terrain->getWorldTransform().mulPoint(at, local);
      F32 height = 0.0f;
      if (terrain->getHeight(Point2F(local.x, local.y), &height))
      {
         local.z = height;
         Point3F world;
         terrain->getTransform().mulPoint(local, world);
         at.z = world.z;
      }
   }
   // Updated in place, because the viewer's camera can hold a pointer to mCentre and so follows
   // the shape as it moves.
   mCentre = at + (mInstance ? mInstance->getShape()->center : Point3F(0, 0, 0));
   mTransform.setPosition(at);
   setTransform(mTransform);
   setRenderTransform(mTransform); // drawn where it stands: the viewer has no interpolation
}

void ShowTSShape::transformBy(const MatrixF& matrix)
{
   // Going through setPosition afterwards puts the moved shape back on the terrain and passes the
   // new matrix on to the scene object.
   mTransform.mul(matrix);
   setPosition(mTransform.getPosition());
}

// --- threads ---------------------------------------------------------------------------------

void ShowTSShape::newThread()
{
   if (!mInstance || mInstance->getShape()->sequences.empty())
      return;
   TSThread* thread = mInstance->addThread();
   if (!thread)
      return;
   // The three lists run in parallel: one index means the same thread in each, so they must grow
   // and shrink together. A new thread plays at normal speed.
   mThreads.push_back(thread);
   mPlay.push_back(true);
   mTimeScales.push_back(1.0f);
}

void ShowTSShape::deleteThread(S32 index)
{
   if (!isValidThread(index))
      return;
   mInstance->removeThread(mThreads[size_t(index)]);
   // Later threads move down by one: after deleting index 1 of three, the old thread 2 answers to
   // index 1. Indices kept elsewhere are out of date after this.
   mThreads.erase(mThreads.begin() + index);
   mPlay.erase(mPlay.begin() + index);
   mTimeScales.erase(mTimeScales.begin() + index);
}

void ShowTSShape::advance(U32 elapsedMs)
{
   if (!mInstance)
      return;
   // Milliseconds become seconds: a 20 ms frame gives 0.02, and a thread with time scale 2
   // advances by 0.04. Paused threads are skipped and hold their position.
   const F32 factor = F32(elapsedMs) * mTimeMultiplier * 0.001f;
   for (size_t i = 0; i < mThreads.size(); ++i)
      if (mPlay[i])
         mInstance->advanceTime(mTimeScales[i] * factor, mThreads[i]);
   if (mAnimateGround)
   {
      // Ground motion is computed after the threads have advanced, so it belongs to this frame's
      // step.
      mInstance->computeGroundTransform();
      transformBy(mInstance->getGroundTransform());
   }
   mInstance->animate();
}

// --- drawing ---------------------------------------------------------------------------------

bool ShowTSShape::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // One scene state and key draw the shape once, however often this is called with them. The
   // drawing is done right here, so the result is false on both paths.
   if (!state || (mLastState == state && mLastPass == S32(stateKey)))
      return false;
   mLastState = state;
   mLastPass = S32(stateKey);
   drawShape(state);
   return false;
}

void ShowTSShape::chooseDetail()
{
   auto* control = dynamic_cast<GuiControl*>(Sim::findObject("showDetailSlider"));
   auto* slider = dynamic_cast<GuiSliderCtrl*>(control);
   if (Con::getBoolVariable("$showAutoDetail", false))
   {
      // The slider shows detail and blend as one number: detail 2 with an intra-detail of 0.75
      // shows 2 + 1 - 0.75 = 2.25. The manual path below reverses this.
      mInstance->selectCurrentDetail();
      if (slider && slider->isAwake())
         slider->setValue(F32(mInstance->getCurrentDetail()) + 1.0f -
                              mInstance->getCurrentIntraDetail(),
                          true);
      return;
   }
   if (!control)
      return;
   // A control that is not a slider gives its value as text; a missing text counts as 0. A value
   // of 2.25 then splits into detail 2 and intra-detail 1 - 0.25 = 0.75.
   const char* text = control->getDataField(StringTable::insert("value"), nullptr);
   const F32 value = slider ? slider->getValue() : F32(std::atof(text ? text : "0"));
   const F32 whole = std::trunc(value);
   mInstance->setCurrentDetail(S32(whole), 1.0f - (value - whole));
}

void ShowTSShape::drawShape(SceneState*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mInstance)
      return;
   const ShapeViewer::State& viewer = ShapeViewer::state();
   // The light is filled from the viewer's state at each draw, so a changed colour or direction
   // shows the next time the shape is drawn.
   if (LightManager* lights = LightManager::of(this))
   {
      SceneLight* light = lights->getGlobalLight(0);
      light->type = SceneLight::Vector;
      light->direction = -viewer.lightVector;
      const Point3F& c = viewer.lightColour;
      const Point3F& a = viewer.ambientColour;
      light->color = ColorF(c.x, c.y, c.z, 1.0f);
      light->ambient = ColorF(a.x, a.y, a.z, 1.0f);
   }
   // Projection and viewport are saved here and put back at the end, so whatever is drawn next
   // finds the device as it was. The two scopes below end with the function.
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();
   LightManager::ObjectScope lighting(this);
   TSMesh::RenderObjectScope renderObject(this);
   device->pushWorldMatrix();
   MatrixF world = getRenderTransform();
   world.scale(getScale());
   device->multWorldMatrix(world);
   // The detail is settled before animate and render, so both work on the one chosen for this
   // draw.
   chooseDetail();
   mInstance->animate();
   mInstance->render();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
}
