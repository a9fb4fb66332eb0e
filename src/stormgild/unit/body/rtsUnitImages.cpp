// RTSUnit's mounted unit images: mounting and unmounting descriptions of the
// unit-resource registry in the 32 slots, building a record's content on a
// client (sub-images, shape and animation, texture swap, rings, emitters,
// camera shake), placing, advancing and drawing it.
//
// Slots outside 0..31 are refused on every path (scripts, events of a
// host). Sub-images nest at most MaxImageDepth deep: a description that
// names itself or a parent would otherwise recurse without end; the first
// refusal is reported once per unit.
#include "stormgild/unit/body/rtsUnit.h"

#include "console/console.h"
#include "game/fx/cameraFXMgr.h"
#include "game/fx/particleEmitter.h"
#include "game/connection/gameConnection.h"
#include "gfx/gfxDevice.h"
#include "shapes/tsMesh.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/unit/body/unitImage.h"

#include <cmath>

using Thaumarchs::UnitImage;

namespace
{
// Levels run from 0 for the mounted record to 7 for the deepest sub-image. Building, updating and
// drawing test against this limit; clearImage has no test of its own and relies on the tree having
// been built within it.
constexpr U32 kMaxImageDepth = 8;
constexpr const char* kDummyTexture = "vexa/data/DummyTexture.png";
// Bounds the walk in shakeCamera, so objects mounted on one another in a loop cannot hang the
// client.
constexpr U32 kMaxMountChain = 64;

bool validSlot(S32 slot)
{
   return slot >= 0 && slot < S32(RTSUnit::MaxUnitImages);
}
} // namespace

// The unit keeps ownership of the returned record. A bad slot gives null, while an empty slot
// gives a record whose data is null, so callers have two cases to test.
UnitImage* RTSUnit::getUnitImage(S32 slot) const
{
   return validSlot(slot) ? mImages.at(slot).get() : nullptr;
}

// Slot 3 sets or clears bit 0x8. The shifted one is unsigned so that slot 31 can reach the top bit
// without signed overflow.
void RTSUnit::setMountedSlotBit(S32 slot, bool on)
{
   if (!validSlot(slot))
      return;
   if (on)
      mMountedSlots |= 1u << slot;
   else
      mMountedSlots &= ~(1u << slot);
}

// --- mounting -----------------------------------------------------------------------------------

bool RTSUnit::mountUnitImage(UnitImageData* data, S32 slot, S32 node, bool)
{
   if (!validSlot(slot) || !data)
      return false;
   UnitImage& image = *mImages[slot];
   // Mounting the description already in the slot succeeds without rebuilding it or shaking the
   // camera again, and a different node passed with it is not taken over.
   if (image.data == data)
      return true;
   // A host just records the description. A ghost must leave image.data alone here, because
   // setUnitImageDataAt returns early when the data already matches and would then build nothing.
   if (!isGhost())
      image.data = data;
   else
   {
      image.mountNode = node == -1 ? data->mountPoint : node;
      // Emitter names are resolved before the build because attachEmitter, reached from
      // startImage, takes the datablock from the description and skips an entry whose block is
      // null.
      for (const auto& emitter : data->emitters)
      {
         if (auto* found = dynamic_cast<ParticleEmitterData*>(Sim::findObject(emitter->name.c_str())))
         {
            emitter->dataBlock = found;
            emitter->dataBlockId = S32(found->getId());
         }
         else
            Con::errorf("Could not find emitter: %s", emitter->name.c_str());
      }
      setUnitImageData(image, data);
      shakeCamera(*data);
   }
   setMountedSlotBit(slot, true);
   return true;
}

void RTSUnit::shakeCamera(const UnitImageData& data)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   GameBase* control = connection ? connection->getControlObject() : nullptr;
   if (!data.shake || !control)
      return;
   U32 steps = 0;
   // If the controlled object, or something it is mounted on, uses its objects' eye point, the
   // shake is dropped.
   for (auto* shape = dynamic_cast<ShapeBase*>(control); shape && steps < kMaxMountChain;
        shape = shape->getObjectMount(), ++steps)
      if (shape->useObjectsEyePoint())
         return;
   const F32 distance = (getPosition() - control->getPosition()).len();
   // The negated comparison also returns for a NaN distance and for a radius of zero, so the
   // division below cannot be by zero.
   if (!(distance < data.shakeRadius))
      return;
   // The amplitude falls with the square of the distance: f is 1 at the unit, 1/36 at half the
   // radius (1 + 5, squared) and close to 1/121 at the edge, where the effect stops altogether.
   const F32 f = 1.0f / ((1.0f + 10.0f * distance / data.shakeRadius) * (1.0f + 10.0f * distance / data.shakeRadius));
   auto shake = std::make_unique<CameraShake>();
   shake->duration = data.shakeDuration;
   shake->frequency = data.shakeFrequency;
   shake->startAmplitude = data.shakeAmplitude * f;
   shake->falloff = data.shakeFalloff;
   shake->init();
   gCameraFXList.addEffect(std::move(shake));
}

bool RTSUnit::unmountUnitImage(S32 slot)
{
   if (!validSlot(slot))
      return false;
   UnitImage& image = *mImages[slot];
   if (!image.data)
      return false;
   // On a ghost the data has to be still set when setUnitImageData is called: clearImage reads it
   // to find which texture slot and which ring to undo.
   if (isGhost())
      setUnitImageData(image, nullptr);
   else
      image.data = nullptr;
   setMountedSlotBit(slot, false);
   return true;
}

void RTSUnit::unmountAllUnitImages()
{
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
      unmountUnitImage(slot);
}

// --- a record's content ------------------------------------------------------------------------

void RTSUnit::setUnitImageData(UnitImage& image, UnitImageData* data)
{
   setUnitImageDataAt(image, data, 0);
}

// Replaces a record's content: the old content is cleared, the named parts are built by recursion,
// then the record's own shape, texture and ring, and startImage comes last. Null data stops after
// the clearing, which is how a ghost unmounts.
void RTSUnit::setUnitImageDataAt(UnitImage& image, UnitImageData* data, U32 depth)
{
   if (data == image.data)
      return;
   clearImage(image);
   if (!data)
      return;

   UnitResources& registry = UnitResources::getInstance();
   image.subImages.clear();
   for (const std::string& name : data->subImages)
   {
      // A female unit prefers the "_female" variant of a sub-image and falls back to the plain
      // name, so a description without a variant still shows.
      UnitImageData* found = isFemale() ? registry.findImage(name + "_female") : nullptr;
      if (!found)
         found = registry.findImage(name);
      if (found)
      {
         // A child would sit at depth + 1, so a record at depth 7 gets no sub-images. The loop
         // goes on, since later names may be rings, which do not nest.
         if (depth + 1 >= kMaxImageDepth)
         {
            if (!mWarnedImageDepth)
               Con::warnf("RTSUnit: the sub-images of \"%s\" nest deeper than %u; the rest are left out",
                          data->name.c_str(), kMaxImageDepth);
            mWarnedImageDepth = true;
            continue;
         }
         auto sub = std::make_shared<UnitImage>();
         sub->mountNode = found->mountPoint;
         image.subImages.push_back(sub);
         setUnitImageDataAt(*sub, found, depth + 1);
      }
      else if (const UnitRingEntry* ring = registry.findEntry(name))
      {
         // Only a ring this record really added is noted in subRings. One that was already on the
         // unit stays out of the list, so clearing this image does not take it away from whoever
         // added it.
         if (!getRing(name))
         {
            addRing(ring, name);
            if (getRing(name))
               image.subRings.push_back(name);
         }
      }
   }

   // Set before startImage, which reads the sequence and emitters through image.data without a
   // null check.
   image.data = data;
   image.shapeInstance.reset();
   image.thread = nullptr;
   if (data->getShape())
   {
      image.shapeInstance = std::make_unique<TSShapeInstance>(data->shape, isGhost());
      if (isGhost())
         image.shapeInstance->cloneMaterialList();
   }
   if (isGhost() && image.shapeInstance && data->hasAnimation)
   {
      image.thread = image.shapeInstance->addThread();
      // The thread starts frozen; startImage sets it running if the description names a sequence.
      if (image.thread)
         image.shapeInstance->setTimeScale(image.thread, 0.0f);
   }
   if (!data->textureFile.empty())
   {
      const std::string base = data->textureFile + (isFemale() ? "_female" : "");
      // For a female unit a base of "cape" gives "cape_female_mask.dds" and "cape_female.dds". The
      // vector holds bare pointers into these strings, so they must outlive the retexture call.
      const std::string mask = base + "_mask.dds", texture = base + ".dds";
      Vector<const char*> textures;
      textures.push_back("");
      textures.push_back(mask.c_str());
      textures.push_back(texture.c_str());
      retextureMaterialByName(textures, data->textureSlot.c_str());
   }
   if (data->ringEntry && !data->ringName.empty())
      addRing(data->ringEntry, data->ringName);
   startImage(image);
}

// Undoes a build, sub-images first. The data pointer is reset last because the texture and ring
// steps depend on it. The mount node is left as it was, which lets mountUnitImage set it before
// the rebuild.
void RTSUnit::clearImage(UnitImage& image)
{
   for (const auto& sub : image.subImages)
      clearImage(*sub);
   image.subImages.clear();
   for (const std::string& name : image.subRings)
      removeRing(name);
   image.subRings.clear();
   image.thread = nullptr;
   image.shapeInstance.reset();
   for (const auto& entry : image.emitters)
      if (ParticleEmitter* emitter = entry->emitter)
         emitter->deleteObject();
   image.emitters.clear();
   if (UnitImageData* data = image.data)
   {
      if (!data->textureFile.empty())
      {
         Vector<const char*> textures;
         textures.push_back("");
         textures.push_back(kDummyTexture);
         textures.push_back(kDummyTexture);
         retextureMaterialByName(textures, data->textureSlot.c_str());
      }
      if (data->ringEntry && !data->ringName.empty())
         removeRing(data->ringName);
   }
   image.data = nullptr;
}

void RTSUnit::startImage(UnitImage& image)
{
   TSShapeInstance* instance = image.shapeInstance.get();
   if (instance && image.thread)
   {
      const U32 sequence = instance->getSequence(image.thread);
      const TSShape* shape = image.data->getShape();
      if (sequence < shape->sequences.size() && (shape->sequences[sequence].flags & TSShape::Sequence::Cyclic))
      {
         instance->setPos(image.thread, 0.0f);
         instance->setTimeScale(image.thread, 0.0f);
      }
      // A sequence of -1 leaves the thread at the zero time scale it was created with, so the
      // image holds a still pose.
      if (image.data->sequence != -1)
      {
         instance->setSequence(image.thread, U32(image.data->sequence), 0.0f);
         instance->setTimeScale(image.thread, 1.0f);
      }
   }
   if (isGhost())
      for (const auto& emitter : image.data->emitters)
         attachEmitter(image, *emitter);
}

void RTSUnit::attachEmitter(UnitImage& image, const UnitImageData::EmitterData& emitterData)
{
   ParticleEmitterData* data = emitterData.dataBlock;
   if (!data)
      return;
   ParticleEmitter* emitter = ParticleEmitter::create(data, Sim::findObject("ClientMissionCleanup") != nullptr);
   if (!emitter)
      return;
   emitter->scaleFactor = mObjScale.x;
   auto entry = std::make_shared<UnitImage::ImageEmitter>();
   entry->node = emitterData.node;
   entry->time = emitterData.time;
   entry->emitter = emitter;
   // The record has a single remainingTime, so with several emitters the last one attached decides
   // it.
   image.remainingTime = truncateToS32(emitterData.time);
   image.emitters.push_back(std::move(entry));
}

// --- placement --------------------------------------------------------------------------------------

void RTSUnit::getUnitImageRenderTransform(const UnitImage& image, MatrixF* out)
{
   const UnitImageData* data = image.data;
   MatrixF base = getRenderTransform();
   if (!data)
   {
      *out = base;
      return;
   }
   const S32 mountNode = image.mountNode;
   // A mount point outside the table, or a unit without player data, gives -1. The image is then
   // placed from the unit's own transform and mountTransform alone.
   const S32 node = mountNode >= 0 && mountNode < S32(ShapeBaseData::NumMountPoints) && mPlayerData
                       ? mPlayerData->mountPointNode[mountNode]
                       : -1;
   MatrixF nodeTransform;
   if (node != -1 && getNodeTransform(node, &nodeTransform))
   {
      const Point3F offset = !mCustomization ? Point3F(0.0f, 0.0f, 0.0f)
                             : isFemale()    ? data->femaleOffset
                                             : data->maleOffset;
      // The offset is added in unscaled node space and scaled along with the node: a node at z 1.5
      // with offset 0.5 on a unit of scale 2 ends up at 4.
      Point3F t = nodeTransform.getPosition() + offset;
      t.set(t.x * mObjScale.x, t.y * mObjScale.y, t.z * mObjScale.z);
      nodeTransform.setPosition(t);
      nodeTransform.scale(mObjScale);
      base.mul(nodeTransform);
   }
   out->mul(base, data->mountTransform);
}

void RTSUnit::getUnitImageTransform(const UnitImage& image, S32 node, MatrixF* out)
{
   if (!image.data)
   {
      *out = getRenderTransform();
      return;
   }
   getUnitImageRenderTransform(image, out);
   TSShapeInstance* instance = image.shapeInstance.get();
   // A node of -1, or one the instance does not have, yields the transform of the image itself, so
   // an emitter with a bad node still emits from the image.
   if (node != -1 && instance && node >= 0 && node < S32(instance->mNodeTransforms.size()))
   {
      MatrixF render = *out;
      render.scale(mObjScale);
      out->mul(render, instance->mNodeTransforms[node]);
   }
}

// --- frames and drawing -------------------------------------------------------------------------------

void RTSUnit::updateMountedEffects(F32 dt)
{
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
   {
      // Hold the record: an emitter's deletion cannot reach it, but the
      // slot map is the unit's and stays.
      const std::shared_ptr<UnitImage> image = mImages[slot];
      if (image->data)
         updateImageEffects(*image, dt, 0);
   }
}

void RTSUnit::updateImageEffects(UnitImage& image, F32 dt, U32 depth)
{
   if (depth >= kMaxImageDepth)
      return;
   for (const auto& sub : image.subImages)
      updateImageEffects(*sub, dt, depth + 1);
   if (image.thread && image.shapeInstance)
      image.shapeInstance->advanceTime(dt, image.thread);
   // Seconds become whole milliseconds, 0.25 giving 250. The cap of 60 keeps a huge step within
   // the integer's range, and a negative or NaN step gives 0.
   const U32 ms = dt > 0.0f ? U32(std::min(dt, 60.0f) * 1000.0f) : 0;
   for (auto it = image.emitters.begin(); it != image.emitters.end();)
   {
      UnitImage::ImageEmitter& entry = **it;
      ParticleEmitter* emitter = entry.emitter;
      if (!emitter)
      {
         ++it;
         continue;
      }
      // The emitter is handed over to delete itself once its particles are gone, whereas
      // clearImage deletes at once. Dropping the entry keeps clearImage from reaching it
      // afterwards.
      if (entry.time < 0.0f)
      {
         emitter->setDeleteWhenEmpty();
         entry.emitter = nullptr;
         it = image.emitters.erase(it);
         continue;
      }
      MatrixF at;
      getUnitImageTransform(image, entry.node, &at);
      Point3F axis = at.getColumn(1);
      // The transform can carry scale, so the axis is brought back to unit length. A nearly zero
      // axis is passed on unchanged to avoid dividing by it.
      const F32 length = axis.len();
      if (length > 0.0001f)
         axis *= 1.0f / length;
      emitter->emitFromLastPosition(at.getPosition(), true, axis, mVelocity, ms);
      ++it;
   }
}

void RTSUnit::renderUnitImage(SceneState* state, UnitImage& image)
{
   renderImageAt(state, image, 0);
}

void RTSUnit::renderImageAt(SceneState* state, UnitImage& image, U32 depth)
{
   if (depth >= kMaxImageDepth)
      return;
   // Sub-images are drawn before the checks below, so a record without a shape of its own still
   // shows its parts.
   for (const auto& sub : image.subImages)
      renderImageAt(state, *sub, depth + 1);
   GFXDevice* device = GFXDevice::getActive();
   TSShapeInstance* instance = image.shapeInstance.get();
   if (!image.data || !instance || !device)
      return;
   const RectI viewport = device->getViewport();
   const MatrixF projection = device->getProjectionMatrix();
   device->pushWorldMatrix();
   TSMesh::RenderObjectScope renderObject(this);
   MatrixF world;
   getUnitImageRenderTransform(image, &world);
   const S32 mountNode = image.mountNode;
   if (mCustomization)
      world.scale(isFemale() ? image.data->femaleScale : image.data->maleScale);
   else if (mountNode < S32(ShapeBaseData::NumMountPoints) &&
            !(mountNode >= 0 && mPlayerData && mPlayerData->mountPointNode[mountNode] != -1))
      world.scale(mObjScale);
   device->multWorldMatrix(world);
   instance->animate();
   instance->render();
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
}
