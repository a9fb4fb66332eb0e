#include "stormgild/gui/viewer/grid.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "sceneGraph/sceneState.h"

#include <string>

namespace Thaumarchs
{
namespace Viewer
{
IMPLEMENT_CONOBJECT(Grid);

Grid::Grid()
{
   mTypeMask |= StaticObjectType;
}

Grid::~Grid()
{
   if (mShader)
      if (GFXDevice* device = GFXDevice::getActive())
         device->destroyShader(mShader);
}

bool Grid::onAdd()
{
   // A client-only object counts as a ghost.
   if (!isGhost() || !Parent::onAdd())
      return false;
   mObjBox = Box3F(Point3F(-WorldSpan, -WorldSpan, -WorldSpan), Point3F(WorldSpan, WorldSpan, WorldSpan));
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   return true;
}

void Grid::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void Grid::setTexture(const char* fileName)
{
   if (!fileName || !*fileName)
      mTexture = nullptr;
   else if (!mTexture.setFromFile(fileName, &GFXDefaultStaticDiffuseProfile))
      Con::errorf("Grid: could not load the ground texture %s", fileName);
}

// Drawn among the translucent objects, after the opaque scene: the ground
// is depth tested against the models drawn before it.
bool Grid::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!mTexture || !state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this) && gRenderInstManager.isInitialised())
      submitObjectRender(this, state, nullptr, true);
   return false;
}

// The shader pair from the game's shaders folder, made once; null where it
// cannot be built.
GFXShader* Grid::shader()
{
   GFXDevice* device = GFXDevice::getActive();
   if (mShaderTried || !device)
      return mShader;
   mShaderTried = true;
   const std::string game = Con::getVariable("$Game::Path");
   const std::string folder = game.empty() ? "shaders/" : game + "/shaders/";
   mShader = device->createShader((folder + VertexShader).c_str(), (folder + PixelShader).c_str(), 2.0f);
   return mShader;
}

void Grid::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mTexture)
      return;
   ObjectRenderScope scope(device, inst);
   setBlendedOverlayStates(device, OverlayTexture);
   device->setTexture(0, mTexture.get());
   // The world matrix holds the camera's view here.
   MatrixF toScreen = device->getProjectionMatrix();
   toScreen.mul(device->getWorldMatrix());
   toScreen.mul(getRenderTransform());
   MatrixF transposed;
   toScreen.transposeTo(transposed);
   device->setVertexShaderConstF(0, transposed.m, 4);
   if (GFXShader* program = shader())
      device->setShader(program);
   else
      device->disableShaders();

   // Corners counter-clockwise seen from above, the texture once across.
   const F32 h = HalfSize;
   const Point3F corners[4] = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
   const Point2F uv[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColor4i(255, 255, 255, 255);
   for (U32 i = 0; i < 4; i++)
   {
      GFX::primTexCoord2f(uv[i].x, uv[i].y);
      GFX::primVertex3fv(corners[i]);
   }
   GFX::primEnd();
   device->disableShaders();
   device->setTexture(0, nullptr);
}
} // namespace Viewer
} // namespace Thaumarchs
