/*
 * Collects the frame's draw records and plays them back bin by bin. Producers take a zeroed record
 * from the chunked allocators, fill it and pass it to addInst, which files the pointer in one or
 * more bins; sort, render and clear then walk those bins in index order. The bins hold pointers to
 * the records rather than own them, so records and matrices must stay untouched until clear
 * recycles their blocks. init has to run first, because it makes the bins that addInst indexes.
 */
#include "gfx/renderInstance/renderInstMgr.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/matInstance.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "math/mBox.h"
#include "platform/platformAssert.h"
#include "sim/sceneObject.h"

#include <new>

RenderInstManager gRenderInstManager;

namespace
{
// The bin of each instance type (when neither translucent, glowing nor
// refracting).
constexpr U32 kTypeBins[RenderInst::NumTypes] = {
    RenderInstManager::BinInterior,   RenderInstManager::BinInteriorDynamicLighting,
    RenderInstManager::BinMesh,       RenderInstManager::BinShadow,
    RenderInstManager::BinSky,        RenderInstManager::BinObject,
    RenderInstManager::BinObject,     RenderInstManager::BinDecal,
    RenderInstManager::BinWater,      RenderInstManager::BinFoliage,
    RenderInstManager::BinObject,     RenderInstManager::BinSunFlare,
};
} // namespace

// Works in the object's own space, where the box is axis-aligned, so clamping each coordinate to
// the box's extents gives the nearest point. A point already inside the box comes back as itself.
void RenderInst::calcNearestBoxPoint(SceneObject* object, const Point3F& point)
{
   Point3F p;
   object->getWorldTransform().mulPoint(point, p);
   const Point3F& scale = object->getScale();
   // The box extents are unscaled, so scale is divided out before the clamp and multiplied back
   // after it. With scale 2, extents -1 to 1 and a transformed x of 5, x becomes 2.5, clamps to 1
   // and returns to 2.
   p.x /= scale.x;
   p.y /= scale.y;
   p.z /= scale.z;
   const Box3F& box = object->getObjBox();
   p.x = p.x < box.minExtents.x ? box.minExtents.x : (p.x > box.maxExtents.x ? box.maxExtents.x : p.x);
   p.y = p.y < box.minExtents.y ? box.minExtents.y : (p.y > box.maxExtents.y ? box.maxExtents.y : p.y);
   p.z = p.z < box.minExtents.z ? box.minExtents.z : (p.z > box.maxExtents.z ? box.maxExtents.z : p.z);
   p.x *= scale.x;
   p.y *= scale.y;
   p.z *= scale.z;
   object->getTransform().mulPoint(p, sortPoint);
}

RenderInstManager::RenderInstManager()
    : mInstAllocator(ChunkSize), mMatrixAllocator(ChunkSize), mExtraAllocator(ChunkSize)
{
}

RenderInstManager::~RenderInstManager()
{
   shutdown();
}

void RenderInstManager::shutdown()
{
   // The bins drop their record pointers before they are deleted. The whole sequence can run on a
   // manager that was never initialised or is already shut down, which init and the destructor
   // rely on.
   clear();
   for (RenderElemMgr* bin : mBins)
      delete bin;
   mBins.clear();
   mWarningMaterial.reset();
   mWarningMaterialWanted = false;
   // The fog texture is the scene's, which may go before the bins come back.
   const F32 noFog[3] = {};
   setFog(nullptr, noFog);
   mInitialised = false;
}

void RenderInstManager::init()
{
   shutdown();
   // The order of these calls must match the Bin enum: addInst uses the enum values as indexes
   // into mBins, and render draws in the same order. A new bin needs its enum value, its place
   // here and NumBins changed together.
   mBins.push_back(new RenderObjectMgr);      // sky
   mBins.push_back(new RenderObjectMgr);      // sun flares
   mBins.push_back(new RenderInteriorMgr);    // interiors
   mBins.push_back(new RenderInteriorMgr);    // interiors, dynamic lights
   mBins.push_back(new RenderMeshMgr);        // meshes
   mBins.push_back(new RenderObjectMgr);      // objects
   mBins.push_back(new RenderObjectMgr);      // shadows
   mBins.push_back(new RenderObjectMgr);      // decals
   mBins.push_back(new RenderRefractMgr);     // refraction
   mBins.push_back(new RenderObjectMgr);      // water
   mBins.push_back(new RenderGlowMgr);        // glow
   mBins.push_back(new RenderObjectMgr);      // foliage
   mBins.push_back(new RenderTranslucentMgr); // translucent

   mWarningMaterial.reset();
   // Only the object's presence is noted here; getWarningMaterial builds the instance when it is
   // first asked for.
   mWarningMaterialWanted = Sim::findObject("WarningMaterial") != nullptr;
   if (!mWarningMaterialWanted)
      Con::errorf("Can't find WarningMaterial");
   mInitialised = true;
}

MatInstance* RenderInstManager::getWarningMaterial()
{
   if (mWarningMaterialWanted && !mWarningMaterial)
   {
      // Once; a material deleted since init leaves none, and the records
      // without a material are skipped as when init found none.
      mWarningMaterialWanted = false;
      if (Sim::findObject("WarningMaterial"))
      {
         mWarningMaterial = std::make_unique<MatInstance>("WarningMaterial");
         mWarningMaterial->init(SceneRenderData(), WarningVertexFormat);
      }
   }
   return mWarningMaterial.get();
}

RenderInst* RenderInstManager::allocInst()
{
   static_assert(std::is_trivially_destructible_v<RenderInst>,
                 "render instances are freed with their chunks, never destroyed");
   // The parentheses value-initialise the record, so a recycled block never shows an earlier
   // frame's fields.
   return new (mInstAllocator.alloc(sizeof(RenderInst))) RenderInst();
}

MatrixF* RenderInstManager::allocMatrix(const MatrixF& value)
{
   return new (mMatrixAllocator.alloc(sizeof(MatrixF))) MatrixF(value);
}

void RenderInstManager::setFog(GFXTextureObject* fogTex, const F32 fogData[3])
{
   // The texture pointer is only borrowed, while the three fog values are copied, so the caller's
   // array need not outlive the call.
   mFogTex = fogTex;
   for (U32 i = 0; i < 3; ++i)
      mFogData[i] = fogData[i];
}

void RenderInstManager::addObjectInst(SceneObject* object, SceneState* state, U8 type)
{
   if (!mInitialised)
      return;
   // The record has no material and is not marked translucent, so its type alone picks the bin in
   // addInst.
   RenderInst* inst = allocInst();
   inst->obj = object;
   inst->state = state;
   inst->type = type;
   addInst(inst);
}

void RenderInstManager::addInst(RenderInst* inst)
{
   AssertFatal(mInitialised,
               "RenderInstManager not initialized - call console function 'initRenderInstManager()'");
   if (!mInitialised || !inst)
      return;
   Material* material = inst->matInst ? inst->matInst->getMaterial() : nullptr;
   // Translucent records go into the translucent bin alone, whatever their type, and skip the
   // refraction and glow bins. This test comes before the type check, so their type is never used
   // as an index.
   if (inst->translucent || (material && material->mTranslucent))
   {
      mBins[BinTranslucent]->addElement(inst);
      return;
   }
   AssertWarn(inst->type < RenderInst::NumTypes, "RenderInstManager::addInst - bad instance type");
   if (inst->type >= RenderInst::NumTypes)
      return;
   // An opaque record can be filed up to three times. A Mesh record (type 2) goes to bin 4, again
   // to bin 8 if its custom material refracts, and again to bin 10 if it glows outside a
   // reflection pass.
   mBins[kTypeBins[inst->type]]->addElement(inst);
   if (CustomMaterial* custom = dynamic_cast<CustomMaterial*>(material); custom && custom->mRefract)
      mBins[BinRefraction]->addElement(inst);
   if (inst->matInst && inst->matInst->hasGlow() && !mReflectPass)
      mBins[BinGlow]->addElement(inst);
}

void RenderInstManager::sort()
{
   for (RenderElemMgr* bin : mBins)
      bin->sort();
}

void RenderInstManager::render()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->pushWorldMatrix();
   // The view matrix is kept by value, so whatever the bins set while drawing, the device gets the
   // earlier view back after the loop.
   const MatrixF view = device->getViewMatrix();
   for (RenderElemMgr* bin : mBins)
      bin->render();
   device->popWorldMatrix();
   device->setViewMatrix(view);
}

void RenderInstManager::clear()
{
   // The frame's records go; the blocks stay for the next frame.
   mInstAllocator.recycleBlocks();
   mMatrixAllocator.recycleBlocks();
   mExtraAllocator.recycleBlocks();
   for (RenderElemMgr* bin : mBins)
      bin->clear();
}

ConsoleFunction(initRenderInstManager, void, 1, 1, "()")
{
   gRenderInstManager.init();
}

SceneLight RenderInstManager::lightInCameraSpace(const SceneLight& light) const
{
   // The caller's light stays as it was; only this copy is moved.
   SceneLight moved = light;
   mWorldToCamera.mulPointInPlace(moved.position);
   mWorldToCamera.mulVectorInPlace(moved.direction);
   MatrixF cameraToWorld = mCameraToWorld;
   // Clearing the position leaves just the camera's rotation, so the lighting matrix takes on the
   // change of orientation without the camera's offset.
   cameraToWorld.setPosition(Point3F(0, 0, 0));
   moved.lightingMatrix.mul(cameraToWorld);
   return moved;
}
