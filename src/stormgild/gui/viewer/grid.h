// Grid: the model viewer's ground, a 20 x 20 square in the plane z = 0
// centred on the origin with its texture once across it. Client-only; its
// box spans the world, so it is never culled. Without a texture it asks
// for no render instance at all: the ground is gone.
//
// It draws through its own small shader pair ("gridV.hlsl", "gridP.hlsl" in
// the game's shaders folder: object to screen in vertex registers c0-c3,
// the texture in sampler 0), made at the first draw; where the device
// builds no program the square goes to the fixed-function pipeline with the
// same texture. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "sim/sceneObject.h"

class GFXShader;

namespace Thaumarchs
{
namespace Viewer
{
class Grid : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(Grid);

   static constexpr F32 HalfSize = 10.0f;
   static constexpr F32 WorldSpan = 100000.0f;
   static constexpr const char* VertexShader = "gridV.hlsl";
   static constexpr const char* PixelShader = "gridP.hlsl";

   Grid();
   ~Grid() override;

   // Refused unless client-only.
   bool onAdd() override;
   void onRemove() override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // An empty name empties the texture and hides the square.
   void setTexture(const char* fileName);
   GFXTextureObject* getTexture() const { return mTexture.get(); }

private:
   GFXShader* shader();

   GFXTexHandle mTexture;
   GFXShader* mShader = nullptr;
   bool mShaderTried = false;
};
} // namespace Viewer
} // namespace Thaumarchs
