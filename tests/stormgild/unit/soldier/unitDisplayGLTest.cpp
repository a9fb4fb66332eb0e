// Display units of a unit type with the soldier of tools/makeSoldier.py,
// customised with the green and the blue glow pattern of its catalogue,
// drawn on the OpenGL device (Mesa's llvmpipe headless) and read back: the
// head (material 1) shows the pattern's colour. An orthographic camera 5 units in front (at y = -5, looking along
// +y) sees x -1.5..1.5 and z 0.3..3.3 on a 64 x 64 target.
#include "../../../shapes/shapeGLSupport.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/materials/material.h"
#include "gfx/materials/matInstance.h"
#include "shapes/tsMaterialList.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cstdlib>
#include <cstring>

using namespace Thaumarchs;

namespace
{
constexpr U32 Side = 64;
constexpr F32 HalfView = 1.5f;
constexpr F32 ViewCentreZ = 1.8f; // the head's centre

class UnitDisplayGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(setUpGeneratedWorld("makeSoldier.py"));
      data = new UnitData;
      data->shapeName = StringTable::insert("common/shapes/soldier.dts");
      data->assignId();
      ASSERT_TRUE(data->registerObject("GlowUnitDataBlock3"));
      char error[256] = {};
      ASSERT_TRUE(data->preload(false, error)) << error;
      type = new UnitType;
      type->setDatablockPrefix("Glow");
      type->setUnitId(3);
      ASSERT_TRUE(type->registerObject());
   }
   void TearDown() override
   {
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      made.clear();
      if (type)
         type->deleteObject();
      if (data)
         data->deleteObject();
      tearDownWorld();
   }

   Unit* displayUnit(U32 pattern)
   {
      Unit* unit = Unit::createDisplayUnit(*type);
      EXPECT_TRUE(unit);
      if (!unit)
         return nullptr;
      made.push_back(unit);
      auto customization = std::make_shared<UnitCustomizeData>();
      customization->patternIndex = pattern;
      customization->variationIndex = 1;
      unit->setSharedUnitInfo(customization);
      ConsoleCapture quiet; // the catalogue's head textures are not drawn here
      unit->applyCustomization();
      return unit;
   }

   std::unique_ptr<GBitmap> draw(Unit* unit)
   {
      GFXTexHandle target = makeTarget(Side, Side);
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, Side, Side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f, 0);
      mDevice->setOrtho(-HalfView, HalfView, -HalfView, HalfView, 1.0f, 20.0f);
      MatrixF view;
      view.setPosition(Point3F(0, 5, -ViewCentreZ));
      mDevice->setWorldMatrix(view);
      TSShapeInstance* instance = unit->getShapeInstance();
      instance->setCurrentDetail(0, 1.0f);
      instance->animate();
      instance->render();
      gRenderInstManager.sort();
      gRenderInstManager.render();
      gRenderInstManager.clear();
      return read(target);
   }
   // The pixel showing shape point (x, z).
   static ColorI at(const GBitmap& picture, F32 x, F32 z)
   {
      const U32 column = U32((x + HalfView) / (2 * HalfView) * Side);
      const U32 row = U32((ViewCentreZ + HalfView - z) / (2 * HalfView) * Side);
      return pixel(picture, column, row);
   }

   UnitData* data = nullptr;
   UnitType* type = nullptr;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(UnitDisplayGLTest, TheGlowPatternShowsOnMaterialOne)
{
   Unit* green = displayUnit(0);
   ASSERT_TRUE(green);
   // Every material's first stage takes the glow; material 1 takes the head
   // texture in stages 1 and 2, the others the fallback texture in stage 1.
   TSMaterialList* materials = green->getShapeInstance()->getMaterialList();
   Material* body = materials->getMaterialInst(0)->getMaterial();
   Material* head = materials->getMaterialInst(1)->getMaterial();
   EXPECT_STREQ("vexa/client/customization/patterns/green/th_glow_head_2.dds", head->mBaseTexFilename[0]);
   EXPECT_STREQ("heads/plain.png", head->mBaseTexFilename[1]);
   EXPECT_STREQ("heads/plain.png", head->mBaseTexFilename[2]);
   EXPECT_STREQ("vexa/client/customization/patterns/green/th_glow_head_2.dds", body->mBaseTexFilename[0]);
   EXPECT_STREQ("vexa/data/DummyTexture.png", body->mBaseTexFilename[1]);

   Unit* blue = displayUnit(1);
   ASSERT_TRUE(blue);
   EXPECT_EQ(Point3F(0, 0, 0), green->getPosition());

   const std::unique_ptr<GBitmap> greenPicture = draw(green);
   const ColorI greenHead = at(*greenPicture, 0.0f, 1.8f);
   EXPECT_GT(greenHead.green, 60) << S32(greenHead.red) << " " << S32(greenHead.green) << " " << S32(greenHead.blue);
   EXPECT_GT(greenHead.green, 2 * greenHead.red);
   EXPECT_GT(greenHead.green, 2 * greenHead.blue);
   const std::unique_ptr<GBitmap> bluePicture = draw(blue);
   const ColorI blueHead = at(*bluePicture, 0.0f, 1.8f);
   EXPECT_GT(blueHead.blue, 60);
   EXPECT_GT(blueHead.blue, 2 * blueHead.red);
   EXPECT_GT(blueHead.blue, 2 * blueHead.green);
}

// Each unit retextures copies of its own: a second unit customised with
// another pattern leaves the first one's names alone, and customising a
// unit again reuses its own copies.
TEST_F(UnitDisplayGLTest, TwoSoldiersCustomisedDifferentlyKeepTheirOwnTextures)
{
   Unit* green = displayUnit(0);
   Unit* blue = displayUnit(1);
   ASSERT_TRUE(green && blue);
   TSMaterialList* greenList = green->getShapeInstance()->getMaterialList();
   TSMaterialList* blueList = blue->getShapeInstance()->getMaterialList();
   ASSERT_NE(greenList, blueList);
   Material* greenHead = greenList->getMaterialInst(1)->getMaterial();
   Material* blueHead = blueList->getMaterialInst(1)->getMaterial();
   ASSERT_NE(greenHead, blueHead);
   EXPECT_STREQ("vexa/client/customization/patterns/green/th_glow_head_2.dds", greenHead->mBaseTexFilename[0]);
   EXPECT_STREQ("vexa/client/customization/patterns/blue/th_glow_head_2.dds", blueHead->mBaseTexFilename[0]);
   EXPECT_NE(nullptr, std::strstr(greenHead->getName(), "_copy_"));

   green->applyCustomization();
   EXPECT_EQ(greenHead, greenList->getMaterialInst(1)->getMaterial());
   EXPECT_EQ(blueHead, blueList->getMaterialInst(1)->getMaterial());
   EXPECT_STREQ("vexa/client/customization/patterns/blue/th_glow_head_2.dds", blueHead->mBaseTexFilename[0]);

   // Both still draw their own colour.
   const std::unique_ptr<GBitmap> greenPicture = draw(green);
   const ColorI greenPixel = at(*greenPicture, 0.0f, 1.8f);
   EXPECT_GT(greenPixel.green, 2 * greenPixel.blue);
   const std::unique_ptr<GBitmap> bluePicture = draw(blue);
   const ColorI bluePixel = at(*bluePicture, 0.0f, 1.8f);
   EXPECT_GT(bluePixel.blue, 2 * bluePixel.green);
}
} // namespace
