// A cube whose material has a detail map (tests/fixtures/shapes/makeCubes.py:
// detailCube24.dts, its material list giving the detail scale 4) drawn on
// the OpenGL device (Mesa's llvmpipe headless) through the render bins. Its
// material is self-lit, so the picture shows the grey base times the
// detail checker alone. The side facing the camera maps the base texture
// once; the checker (two cells across) must repeat across it as often as
// the shape's detail scale says.
#include "shapeGLSupport.h"

#include "shapes/tsMaterialList.h"

namespace
{
const std::string kFixtures = std::string(THAUM_FIXTURES) + "/shapes/";
constexpr U32 Side = 128;
constexpr F32 HalfView = 1.25f;

class DetailMapGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      setUpShape(kFixtures, {"detailCube24.dts", "stone.png", "checker.png"}, "detailCube24.dts",
                 Side,
                 "new Material(Detailed) { mapTo = \"detailed\"; emissive[0] = true;"
                 " baseTex[0] = \"common/shapes/stone\";"
                 " detailTex[0] = \"common/shapes/checker\"; };");
      ASSERT_TRUE(shape);
   }
   void TearDown() override { tearDownWorld(); }

   // The cube seen along +y from y = -10, into the target cleared to black.
   std::unique_ptr<GBitmap> draw()
   {
      return drawAlongY(target, Side, HalfView, 10.0f, 0.0f, [&] {
         instance->setCurrentDetail(0, 1.0f);
         instance->animate();
         instance->render();
      });
   }
};

TEST_F(DetailMapGLTest, TheDetailMapRepeatsAsOftenAsTheShapesDetailScale)
{
   const F32 scale = instance->getMaterialList()->getDetailScale(0);
   ASSERT_EQ(4.0f, scale);
   std::unique_ptr<GBitmap> picture = draw();

   // Across the middle row of the side (x from -1 to 1, a little inside its
   // edges), the runs of lit and dark pixels: the checker's cells.
   const U32 first = U32((HalfView - 0.97f) / (2 * HalfView) * Side);
   const U32 last = U32((HalfView + 0.97f) / (2 * HalfView) * Side);
   U32 cells = 0;
   bool previousLit = false;
   U32 lit = 0;
   for (U32 x = first; x <= last; ++x)
   {
      const ColorI c = pixel(*picture, x, Side / 2 + 3);
      const bool isLit = c.red > 48;
      lit += isLit;
      if (x == first || isLit != previousLit)
         ++cells;
      previousLit = isLit;
   }
   EXPECT_EQ(U32(2 * scale), cells) << "the checker's cells across the side";
   // Half the side shows the grey base, half the black cells.
   EXPECT_NEAR(F64(lit), F64(last - first + 1) / 2.0, 6.0);
}
} // namespace
