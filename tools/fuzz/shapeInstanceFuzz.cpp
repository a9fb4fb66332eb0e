// libFuzzer target: shape instances over a downloaded shape file, used as
// the game objects that show it use them. Four bytes steer, the rest is the
// ".dts" file:
//   byte 0  bits 0-1 $pref::TS::skipLoadDLs; bit 2 load the materials (the
//           shape's list and its IFL frames, through an empty data root)
//   byte 1  the sequence the first thread plays (modulo the count); bit 7
//           hands the root node's rotation to the caller
//   byte 2  the sequence of the second thread and of the transition
//   byte 3  bits 0-2 the number of steps; bits 3-7 the step length
// An accepted shape is bounded at every detail, gets an instance and, when
// it has sequences, two threads that advance, set positions, transition and
// count triggers and ground motion; each step animates and draws every
// detail (and the cross-fades of the current one) on the null device into
// the render bins, which are then drawn. The instance then chooses details
// by distance, pixel size and error, lists its polygons, casts rays and is
// broken into debris parts.
#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsPartInstance.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/container.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr size_t HeaderBytes = 4;
// Details past these are not drawn or animated one by one: the walks are
// the same for every detail.
constexpr S32 MaxDetails = 8;

void start()
{
   // The empty folder is the data root: materials and IFL lists find nothing.
   enterScratchDirectory("shapeInstanceFuzz");
   startQuietSimulation();
   ResManager::create();
   TSShapeInstance::init();
   GFXNullDevice* device = new GFXNullDevice;
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   device->init(GFXVideoMode());
   gRenderInstManager.init();
}

void drawDetails(TSShapeInstance& instance, S32 details)
{
   for (S32 d = -1; d < details; ++d)
   {
      instance.animateDetail(d);
      instance.render(d, 0.5f);
   }
   for (F32 intra : {0.05f, 0.2f, 1.0f})
   {
      instance.setCurrentDetail(details > 0 ? details - 1 : 0, intra);
      instance.animate();
      instance.render();
   }
   gRenderInstManager.sort();
   gRenderInstManager.render();
   gRenderInstManager.clear();
}

void playThreads(TSShapeInstance& instance, const uint8_t* steer, S32 details)
{
   const U32 sequences = instance.getShape()->sequences.size();
   TSThread* first = sequences ? instance.addThread() : nullptr;
   TSThread* second = sequences ? instance.addThread() : nullptr;
   if (first)
   {
      instance.setSequence(first, steer[1] % sequences, 0.0f);
      instance.setSequence(second, steer[2] % sequences, 0.5f);
   }
   if (steer[1] & 0x80)
      instance.setNodeControl(0, TSShapeInstance::MaskNodeRotation | TSShapeInstance::MaskNodeHandsOff);
   const S32 steps = 1 + (steer[3] & 7);
   const F32 dt = F32(steer[3] >> 3) * (1.0f / 16.0f);
   for (S32 step = 0; step < steps; ++step)
   {
      if (first)
      {
         instance.advanceTime(dt, first);
         instance.advanceAllThreads(dt * 0.5f);
         if (step == 1)
            instance.transitionToSequence(first, steer[2] % sequences, 0.25f, 0.5f, true);
         if (step == 3)
            instance.setPos(second, 0.75f);
         MatrixF motion;
         instance.getThreadGroundMotion(first, 0.0f, 0.9f, motion);
         for (U32 n = 1; n <= 32; ++n)
            instance.testTriggerState(n);
      }
      drawDetails(instance, details);
   }
   if (second)
      instance.removeThread(second);
}

void useInstance(TSShapeInstance& instance, const uint8_t* steer)
{
   const S32 details = std::min(instance.getShape()->details.size(), MaxDetails);
   playThreads(instance, steer, details);
   for (F32 distance : {1.0f, 50.0f, 1000.0f})
      instance.selectCurrentDetail(distance);
   for (F32 pixels : {1.0f, 80.0f, 4000.0f})
      instance.selectCurrentDetail2(pixels);
   instance.selectCurrentDetailEx(0.5f);
   for (S32 d = -1; d < details; ++d)
   {
      ConcretePolyList polys;
      instance.buildPolyList(&polys, d);
      RayInfo info;
      instance.castRay(Point3F(-10, -9, -8), Point3F(10, 9, 8), &info, d);
   }
   Vector<TSPartInstance*> parts;
   const F32 probabilities[2] = {0.3f, 0.6f};
   TSPartInstance::breakShape(&instance, 0, parts, nullptr, nullptr, 0);
   TSPartInstance::breakShape(&instance, 0, parts, probabilities, probabilities + 1, 1);
   for (TSPartInstance* part : parts)
   {
      part->getPolyCount(0);
      delete part;
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool started = (start(), true);
   (void)started;
   if (size < HeaderBytes)
      return 0;
   TSShape::smSkipLoadDLs = data[0] & 3;
   std::vector<U8> bytes(data + HeaderBytes, data + size);
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   std::unique_ptr<ResourceInstance> made(constructTSShape(stream));
   if (!made)
      return 0;
   TSShape* shape = static_cast<TSShape*>(made.get());
   for (S32 d = -1; d < shape->details.size(); ++d)
   {
      Box3F bounds;
      shape->computeBounds(d, bounds);
   }
   TSShapeInstance instance(shape, (data[0] & 4) != 0);
   useInstance(instance, data);
   return 0;
}
