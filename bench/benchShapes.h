// Shapes for the shape benchmarks: a fixture of tests/fixtures/shapes read
// through the ".dts" loader, and one frame of instances drawn through the
// render bins on the benchmarks' OpenGL device.
#pragma once

#include "core/memStream.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"

#include <epoxy/gl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The shape of a fixture file (null when missing or refused).
inline std::unique_ptr<TSShape> benchShapeFixture(const char* name)
{
   std::ifstream file(std::string(THAUM_FIXTURES "/shapes/") + name, std::ios::binary);
   std::vector<U8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   if (bytes.empty())
      return nullptr;
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   return std::unique_ptr<TSShape>(static_cast<TSShape*>(constructTSShape(stream)));
}

// One frame: the target cleared, the camera at the origin looking along +y,
// every instance drawn at detail at its place, the bins drawn and the
// device waited for. The seconds it took.
inline double benchDrawShapes(const std::vector<std::unique_ptr<TSShapeInstance>>& instances,
                              const std::vector<MatrixF>& places, S32 detail)
{
   GFXDevice* device = GFXDevice::getActive();
   const auto start = std::chrono::steady_clock::now();
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
   device->setFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 200.0f);
   for (size_t i = 0; i < instances.size(); ++i)
   {
      device->setWorldMatrix(places[i]);
      instances[i]->setCurrentDetail(detail, 1.0f);
      instances[i]->render();
   }
   gRenderInstManager.sort();
   gRenderInstManager.render();
   gRenderInstManager.clear();
   glFinish();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
