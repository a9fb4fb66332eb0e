// AtlasResourceInfo: drawing a loaded chunk through a material. Apart from
// the chunk's loading and queries, which threads without a device use.
#include "atlas/old/atlasResourceInfo.h"

#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "sceneGraph/sceneGraph.h"

void AtlasResourceInfo::render(MatInstance* material, const SceneRenderData& sceneData)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mVB || !mPB)
      return;
   device->setCurrentVertexBuffer(mVB);
   device->setPrimitiveBuffer(mPB);
   material->init(sceneData, VertexFormat);
   while (material->setupPass(sceneData))
   {
      const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
      device->setRenderState(GFXRSCullMode, reflecting ? GFXCullCW : GFXCullCCW);
      device->drawIndexedPrimitive(GFXTriangleList, 0, mVertexCount, 0, mIndexCount / 3);
   }
   device->setCurrentVertexBuffer(nullptr);
   device->setPrimitiveBuffer(nullptr);
}
