// The island's territory tints drawn on the OpenGL device (Mesa's llvmpipe
// headless) and read back: the home island of tools/makeIslandShapes.py
// seen straight from above through an orthographic camera that shows x and
// y -64..64 on a 64 x 64 target (two units a pixel).
#include "../../../shapes/shapeGLSupport.h"

#include "console/sim.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gui/lobby/island/island3D.h"

#include <cstdlib>

using namespace Thaumarchs;

namespace
{
constexpr U32 Side = 64;
constexpr F32 HalfView = 64.0f;

class IslandTintGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(setUpGeneratedWorld("makeIslandShapes.py"));
      island = new Island3D;
      island->setStaticField("shapeName", "vexa/data/islands/pve/patria.dts");
      ASSERT_TRUE(island->registerObject());
   }
   void TearDown() override
   {
      if (island)
         island->deleteObject();
      tearDownWorld();
   }

   // The island from 100 above, looking down with +y up on the picture.
   std::unique_ptr<GBitmap> drawFromAbove()
   {
      GFXTexHandle target = makeTarget(Side, Side);
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, Side, Side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
      mDevice->setOrtho(-HalfView, HalfView, -HalfView, HalfView, 1.0f, 200.0f);
      // World to camera: the camera's x is the world's x, its forward the
      // world's -z, its up the world's +y.
      MatrixF view;
      std::fill(view.m, view.m + 16, 0.0f);
      view.m[MatrixF::idx(0, 0)] = 1.0f;
      view.m[MatrixF::idx(1, 2)] = -1.0f;
      view.m[MatrixF::idx(1, 3)] = 100.0f;
      view.m[MatrixF::idx(2, 1)] = 1.0f;
      view.m[MatrixF::idx(3, 3)] = 1.0f;
      mDevice->setWorldMatrix(view);
      island->getShapeInstance()->setCurrentDetail(0, 1.0f);
      island->renderObject(static_cast<SceneState*>(nullptr));
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      return read(target);
   }
   static ColorI at(const GBitmap& picture, F32 x, F32 y)
   {
      return pixel(picture, U32((x + HalfView) / (2 * HalfView) * Side), U32((HalfView - y) / (2 * HalfView) * Side));
   }
   static std::string text(const ColorI& c)
   {
      return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
   }
   static void expectGrey(const ColorI& c)
   {
      EXPECT_LE(std::abs(S32(c.red) - S32(c.green)), 12) << text(c);
      EXPECT_LE(std::abs(S32(c.green) - S32(c.blue)), 12) << text(c);
      EXPECT_GT(c.red, 20) << text(c);
   }
   static void expectOrange(const ColorI& c) { EXPECT_GT(S32(c.red), S32(c.blue) + 40) << text(c); }

   SimObjectPtr<Island3D> island;
};

TEST_F(IslandTintGLTest, SelectedTerritoriesShowOrangeAndClosedOnesGrey)
{
   GameServer::PatriaMapZone zone;
   for (S32 id = 1; id <= 6; id++)
   {
      auto territory = std::make_shared<GameServer::PatriaMapTerritory>();
      territory->id = id;
      territory->isEnabled = id == 1 || id == 2 || id == 4;
      zone.territories[id] = territory;
   }
   island->disableMissingTerritories(zone);
   island->setSelectedTerritory(1);
   std::unique_ptr<GBitmap> picture = drawFromAbove();
   const Point3F one = island->getNodePosition(1), three = island->getNodePosition(3);
   expectOrange(at(*picture, one.x, one.y));
   expectGrey(at(*picture, three.x, three.y));
   const ColorI two = at(*picture, 0.0f, 20.0f);
   expectGrey(two); // plain: the texture's grey
   EXPECT_EQ(ColorI(0, 0, 0, 255), at(*picture, 0.0f, 60.0f)); // beyond the island

   island->setSelectedTerritory(2);
   picture = drawFromAbove();
   expectOrange(at(*picture, 0.0f, 20.0f));
   expectGrey(at(*picture, one.x, one.y));
}
} // namespace
