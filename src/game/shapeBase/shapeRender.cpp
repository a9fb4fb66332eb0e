// ShapeBase drawn: render preparation once per scene state and key (detail
// choice, fog, mounted images, the shadow instance), the drawing of the
// shape and of each image at its render transform, the dynamic reflection
// map, material copies for retextured units and the engine-wide shadow
// detail level ("setShadowDetailLevel", "$pref::Shadows").
//
// Drawing queues the shape instance's meshes in the render bins from the
// device's world matrix; the bins draw them later in the frame. The shadow
// itself is drawn by the lighting code through sShadowRenderer.
#include "game/shapeBase/shapeBase.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "game/connection/gameConnection.h"
#include "gfx/texture/gfxCubemap.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "lighting/objectShadows.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gui/core/guiTSCtrl.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

ShapeBase::ShadowRenderer ShapeBase::sShadowRenderer = nullptr;
F32 ShapeBase::sShadowDetailLevel = 1.0f;

namespace
{
constexpr U32 kReflectionSize = 256;

// The client's control object is this shape or rides on it: its details
// stay at their finest while it is prepared.
bool isViewedFromInside(const ShapeBase* shape)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   GameBase* control = connection ? connection->getControlObject() : nullptr;
   if (!control)
      return false;
   if (control == shape)
      return true;
   auto* rider = dynamic_cast<ShapeBase*>(control);
   return rider && rider->getObjectMount() == shape;
}

// Restores the detail-adjust factor however preparation ends.
struct DetailAdjustScope
{
   explicit DetailAdjustScope(bool finest) : saved(TSShapeInstance::smDetailAdjust)
   {
      if (finest)
         TSShapeInstance::smDetailAdjust = 0.001f;
   }
   ~DetailAdjustScope() { TSShapeInstance::smDetailAdjust = saved; }
   F32 saved;
};
} // namespace

bool ShapeBase::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!mShapeInstance || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   ShapeBaseData* data = getShapeData();
   if (mDamageState == Destroyed && data && !data->renderWhenDestroyed)
      return false;

   const bool inside = isViewedFromInside(this);
   DetailAdjustScope adjust(inside);
   if (!state->isObjectVisible(this))
      return false;

   mLastRenderFrame = U32(GuiTSCtrl::getFrameCount());
   const Point3F camera = state->getCameraPosition();
   const Point3F position = getRenderPosition();
   const F32 distance = std::max(0.01f, (position - camera).len());
   const F32 fog = state->fogFactor(distance, position.z - camera.z);
   const F32 largest = std::max({mObjScale.x, mObjScale.y, mObjScale.z});
   const F32 inverseScale = largest > 0.0f ? 1.0f / largest : 1.0f;
   mShapeInstance->selectCurrentDetail(distance * inverseScale);
   mShapeInstance->animate();
   if ((fog > 0.99f && !inside) || mShapeInstance->getCurrentDetail() < 0)
      return false;

   for (U32 i = 0; i < MaxMountedImages; ++i)
   {
      MountedImage& image = mMountedImageList[i];
      if (!image.dataBlock || !image.shapeInstance)
         continue;
      image.shapeInstance->selectCurrentDetail(distance * inverseScale);
      if (mCloakLevel == 0.0f && mFadeVal == 1.0f)
         renderImage(state, S32(i));
   }

   if (data && data->shadowEnable && gRenderInstManager.isInitialised())
   {
      RenderInst* inst = gRenderInstManager.allocInst();
      inst->type = RenderInst::Shadow;
      inst->obj = this;
      inst->state = state;
      gRenderInstManager.addInst(inst);
   }
   renderImage(state, -1);
   updateRenderProbe();
   return false;
}

void ShapeBase::renderImage(SceneState*, S32 slot)
{
   GFXDevice* device = GFXDevice::getActive();
   TSShapeInstance* instance = slot < 0 ? mShapeInstance.get()
                               : slot < S32(MaxMountedImages)
                                  ? mMountedImageList[slot].shapeInstance.get()
                                  : nullptr;
   if (!device || !instance || instance->getCurrentDetail() < 0)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   MatrixF world;
   if (slot < 0)
   {
      world = getRenderTransform();
      world.scale(mObjScale);
   }
   else
      getRenderImageTransform(U32(slot), &world);
   // The device's world matrix holds the camera's view; the object's
   // transform goes on top of it.
   device->multWorldMatrix(world);
   LightManager::ObjectScope lighting(this);
   TSMesh::RenderObjectScope renderObject(this);
   instance->animate();
   instance->render();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

ObjectShadows& ShapeBase::getShadows()
{
   if (!mShadows)
      mShadows = std::make_unique<ObjectShadows>();
   return *mShadows;
}

// Shadow instances come back here from the object bin.
void ShapeBase::renderHook(SceneState* state, RenderInst* inst)
{
   renderShadow(state, inst);
}

void ShapeBase::renderShadow(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!sShadowRenderer || !device || !mShapeInstance)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   const F32 distance = (getRenderPosition() - state->getCameraPosition()).len();
   sShadowRenderer(this, state, distance);
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
}

// --- dynamic reflection ------------------------------------------------------------------------

void ShapeBase::setupReflection()
{
   ShapeBaseData* data = getShapeData();
   GFXDevice* device = GFXDevice::getActive();
   if (!isGhost() || !data || !data->dynamicReflection || mReflectionMap)
      return;
   if (auto* set = dynamic_cast<SimSet*>(Sim::getStandardObject("reflectiveSet")))
      set->addObject(this);
   if (!device)
      return;
   mReflectionMap = device->createCubemap();
   if (mReflectionMap)
      mReflectionMap->initDynamic(kReflectionSize);
}

void ShapeBase::updateReflection()
{
   if (mReflectionMap)
      mReflectionMap->updateDynamic(getRenderPosition());
}

// --- material copies ----------------------------------------------------------------------------

namespace
{
// The material the instance may change freely: the material itself when it
// is a copy already (this instance made it), else a new registered copy of
// its own. Copies are never shared between instances: two units customised
// differently keep their own textures.
Material* privateCopy(Material* material)
{
   const char* name = material->getName() ? material->getName() : "";
   if (std::strstr(name, "_copy_"))
      return material;
   const std::string copyName = std::string("_copy_") + name;
   auto* copy = new Material(*material);
   if (!copy->registerObject(copyName.c_str()))
   {
      delete copy;
      return nullptr;
   }
   Sim::getRootGroup()->addObject(copy);
   return copy;
}
} // namespace

void ShapeBase::retextureMaterial(const Vector<const char*>& textures, U32 materialIndex)
{
   if (!mShapeInstance)
      return;
   // The material instances of the shape's list are shared by every
   // instance of the shape: this one gets a list of its own first.
   mShapeInstance->cloneMaterialList();
   TSMaterialList* list = mShapeInstance->getMaterialList();
   MatInstance* inst = list ? list->getMaterialInst(materialIndex) : nullptr;
   Material* material = inst ? inst->getMaterial() : nullptr;
   if (!material)
      return;
   Material* used = privateCopy(material);
   if (!used)
      return;
   for (U32 i = 0; i < U32(textures.size()) && i < Material::MaxStages; ++i)
      if (textures[i] && *textures[i])
         used->mBaseTexFilename[i] = StringTable::insert(textures[i]);
   used->reloadTextures();
   inst->setMaterial(used);
}

void ShapeBase::retextureMaterialByName(const Vector<const char*>& textures, const char* namePart)
{
   TSMaterialList* list = mShapeInstance ? mShapeInstance->getMaterialList() : nullptr;
   if (!list || !namePart)
      return;
   for (U32 i = 0; i < list->getMaterialCount(); ++i)
   {
      const char* name = list->getMaterialName(i);
      if (name && std::strstr(name, namePart))
         return retextureMaterial(textures, i);
   }
}

// --- shadow detail ------------------------------------------------------------------------------

void ShapeBase::setShadowDetailLevel(F32 level)
{
   level = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
   if (std::fabs(level - sShadowDetailLevel) < 0.001f)
      return;
   sShadowDetailLevel = level;
   Con::setFloatVariable("$pref::Shadows", level);
}

ConsoleFunction(setShadowDetailLevel, void, 2, 2, "")
{
   ShapeBase::setShadowDetailLevel(F32(std::atof(argv[1])));
}
