// Billboard details: the picture a view chooses (poles, heights, the
// equator's wrap at atan2 = pi, degenerate views), the pictures
// billboard24.dts asks for through its packed detail word, and the square
// drawn on a recording device: the chosen picture under a world matrix
// that keeps the translation and turns only about the view axis, at once
// or, while the render bins collect a scene, as a translucent record.
#include "shapes/tsLastDetail.h"
#include "../consoleTestSupport.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "shapeTestSupport.h"
#include "shapes/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr F32 Pi = 3.14159265358979f;
constexpr F32 PolarAngle = 8 * Pi / 128; // billboard24.dts's poles

// An object-to-camera transform whose viewing direction in object space
// is view: the rotation R (Euler angles) with translation R * view.
MatrixF viewing(const Point3F& view, const EulerF& turn = EulerF(0, 0, 0))
{
   MatrixF m(turn);
   Point3F t;
   m.mulPoint(view, t);
   m.setPosition(t);
   return m;
}

// A view at polar angle p from the top and heading h = atan2(y, x) about
// the axis (x, y the first two components).
Point3F direction(F32 polar, F32 heading)
{
   return Point3F(std::sin(polar) * std::sin(heading), std::sin(polar) * std::cos(heading),
                  std::cos(polar));
}

TEST(LastDetailTest, ViewsChooseTheirPictures)
{
   // Equator 4, polar steps 1, poles: 4 x 3 pictures, then top and bottom.
   TSLastDetail poles(nullptr, 4, 1, PolarAngle, true, 0, 0);
   ASSERT_EQ(14u, poles.getNumPictures());
   const F32 polarStep = Pi / 2 - PolarAngle;
   struct Case
   {
      Point3F view;
      EulerF turn;
      S32 picture;
   } cases[] = {
       {Point3F(0, 0, 1), EulerF(0, 0, 0), 12},                        // straight down the top
       {direction(PolarAngle * 0.5f, 1.0f), EulerF(0, 0, 0), 12},      // near the top pole
       {direction(Pi - PolarAngle * 0.5f, 2.0f), EulerF(0, 0, 0), 13}, // near the bottom pole
       {Point3F(0, 0, -1), EulerF(0.3f, 0, 0.2f), 13},
       // Below the equator (height 1): step trunc((heading + pi) * 0.999 / (pi / 2)).
       {direction(Pi / 2 + 0.2f, -2.5f), EulerF(0, 0, 0), 3 * 0 + 1},
       {direction(Pi / 2 + 0.2f, -1.0f), EulerF(0, 0, 0), 3 * 1 + 1},
       {direction(Pi / 2 + 0.2f, 0.5f), EulerF(0, 0, 0), 3 * 2 + 1},
       {direction(Pi / 2 + 0.2f, 2.5f), EulerF(0, 0, 0), 3 * 3 + 1},
       // Just below the top pole's cone: height 0; just above the bottom's: 1.
       {direction(PolarAngle + 0.01f, Pi * 0.5f), EulerF(0, 0, 0), 3 * 2 + 0},
       {direction(PolarAngle + polarStep * 1.5f, Pi * 0.5f), EulerF(0, 0, 0), 3 * 2 + 1},
       {direction(Pi - PolarAngle - 0.01f, Pi * 0.5f), EulerF(0, 0, 0), 3 * 2 + 1},
       // The object turned: the object-space direction still decides.
       {direction(Pi / 2 + 0.2f, 0.5f), EulerF(0.4f, -0.7f, 1.9f), 3 * 2 + 1},
       {Point3F(0, 0, 1), EulerF(1.1f, 0.5f, -2.5f), 12},
   };
   for (const Case& c : cases)
   {
      poles.chooseView(viewing(c.view * 25.0f, c.turn));
      EXPECT_EQ(c.picture, poles.getChosenIndex())
          << c.view.x << " " << c.view.y << " " << c.view.z;
   }

   // Without heights or poles the heading alone decides; atan2 = pi stays
   // in the last of 8 steps, just past -pi is the first.
   TSLastDetail ring(nullptr, 8, 0, 0.0f, false, 0, 0);
   ASSERT_EQ(8u, ring.getNumPictures());
   const struct
   {
      Point3F view;
      S32 picture;
   } ringCases[] = {
       {Point3F(0, -1, 0), 7},       // atan2(+0, -1) = pi
       {Point3F(-0.001f, -1, 0), 0}, // just past -pi
       {Point3F(0, 1, 0.9f), 3},     // atan2 0: pi * 0.999 / (pi / 4); height ignored
       {Point3F(0.9f, 1, -5.0f), 4}, // atan2 0.73
       {Point3F(0, 0, 0), 3},        // the camera at the centre: atan2(0, 0)
   };
   for (const auto& c : ringCases)
   {
      ring.chooseView(viewing(c.view));
      EXPECT_EQ(c.picture, ring.getChosenIndex()) << c.view.x << " " << c.view.y;
   }
}

TEST(LastDetailTest, RotationFollowsTheViewAndIndicesStayInRange)
{
   TSLastDetail poles(nullptr, 4, 1, PolarAngle, true, 0, 0);
   // An equator view of a transform turned by 0.3 about the view axis
   // (y): atan2(m[2], m[10]).
   MatrixF turned;
   turned[0] = turned[10] = std::cos(0.3f);
   turned[2] = std::sin(0.3f);
   turned[8] = -std::sin(0.3f);
   turned.setPosition(Point3F(0, 10, 0));
   poles.chooseView(turned);
   EXPECT_NEAR(0.3f, poles.getRotationAngle(), 1e-5f);
   // A pole view: atan2(m[5], m[4]).
   poles.chooseView(viewing(Point3F(0, 0, 5)));
   EXPECT_NEAR(Pi / 2, poles.getRotationAngle(), 1e-5f);

   // Zero equator steps count as one; the camera at the centre of a
   // detail with heights chooses within the pictures.
   TSLastDetail single(nullptr, 0, 2, PolarAngle, false, 0, 0);
   EXPECT_EQ(5u, single.getNumPictures());
   for (const Point3F& view : {Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, -1)})
   {
      single.chooseView(viewing(view));
      EXPECT_GE(single.getChosenIndex(), 0);
      EXPECT_LT(single.getChosenIndex(), 5);
   }
}

class BillboardDrawTest : public ConsoleSuite
{
protected:
   static void SetUpTestSuite()
   {
      ConsoleSuite::SetUpTestSuite();
      TSShapeInstance::init();
   }
   // The bins start shut (a billboard then draws at once) and are left as
   // they were found.
   void SetUp() override
   {
      mBinsWereUp = gRenderInstManager.isInitialised();
      gRenderInstManager.shutdown();
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
   }
   void TearDown() override
   {
      gRenderInstManager.shutdown();
      GFXDevice::destroyAll();
      if (mBinsWereUp)
         gRenderInstManager.init();
   }

   GFXRecordingDevice* device = nullptr;
   bool mBinsWereUp = false;
};

TEST_F(BillboardDrawTest, TheShapesBillboardDetailDrawsItsChosenPictureAsOneSquare)
{
   std::unique_ptr<TSShape> shape = loadShapeFixture("billboard24.dts");
   ASSERT_TRUE(shape);
   ASSERT_EQ(2, shape->details.size());
   ConsoleCapture capture;
   auto instance = std::make_unique<TSShapeInstance>(shape.get(), true);
   ASSERT_EQ(2, shape->billboardDetails.size());
   EXPECT_EQ(nullptr, shape->billboardDetails[0]);
   TSLastDetail* billboard = shape->billboardDetails[1];
   ASSERT_NE(nullptr, billboard);
   EXPECT_EQ(14u, billboard->getNumPictures());
   bool logged = false;
   for (const auto& line : capture.all())
      logged = logged || line.second.rfind("Generated snapshots for TSLastDetail ", 0) == 0;
   EXPECT_TRUE(logged);
   for (U32 i = 0; i < 14; ++i)
      EXPECT_NE(nullptr, billboard->getPicture(i)) << i;
   // A second instance makes no pictures again.
   auto second = std::make_unique<TSShapeInstance>(shape.get(), true);
   EXPECT_EQ(billboard, shape->billboardDetails[1]);

   // Object to camera: 40 units ahead on the equator, turned about the
   // view axis by 0.005 (drawn unrotated) and then by 0.3.
   const Point3F centre = shape->center; // (0, 0, 5)
   for (F32 angle : {0.005f, 0.3f})
   {
      MatrixF world;
      world[0] = world[10] = std::cos(angle);
      world[2] = std::sin(angle);
      world[8] = -std::sin(angle);
      world.setPosition(Point3F(0, 40, 0));
      device->setWorldMatrix(world);
      device->clearLog();
      instance->render(1, 1.0f);

      const auto draws = device->recordsOf(GFXRecord::Draw);
      ASSERT_EQ(1u, draws.size());
      EXPECT_EQ(U32(GFXTriangleFan), draws[0].a);
      EXPECT_EQ(2u, draws[0].c);
      EXPECT_EQ(billboard->getPicture(U32(billboard->getChosenIndex())), draws[0].texture);
      // The world matrix the device had when it drew.
      MatrixF drawn;
      bool found = false;
      for (const GFXRecord& record : device->mLog)
      {
         if (record.kind == GFXRecord::Draw)
            break;
         if (record.kind == GFXRecord::Matrix && record.a == U32(GFXMatrixWorld))
         {
            drawn = record.matrix;
            found = true;
         }
      }
      ASSERT_TRUE(found);
      Point3F expectedPosition;
      world.mulPoint(centre, expectedPosition);
      EXPECT_LT((drawn.getPosition() - expectedPosition).len(), 1e-4f);
      const F32 c = angle > 0.01f ? std::cos(angle) : 1.0f,
                s = angle > 0.01f ? std::sin(angle) : 0.0f;
      EXPECT_NEAR(c, drawn[0], 1e-5f) << angle;
      EXPECT_NEAR(s, drawn[2], 1e-5f) << angle;
      EXPECT_NEAR(-s, drawn[8], 1e-5f) << angle;
      EXPECT_NEAR(1.0f, drawn[5], 1e-5f) << angle;
      // The world matrix is the caller's again afterwards.
      EXPECT_EQ(world, device->getWorldMatrix());
   }
}
TEST_F(BillboardDrawTest, DetailWordsFromTheFileUnpackIntoTheirPictureCounts)
{
   // Bits: 0-6 equator, 7-12 polar steps, 13-18 polar angle, 19-22 the
   // detail shown, 23-30 size, 31 poles. Words a file may hold: zero
   // equator steps, a shown detail beyond the shape's, a picture size of 0.
   const struct
   {
      U32 word;
      U32 pictures;
      bool made; // pictures with a bitmap behind them
   } cases[] = {
       {3u | 2u << 7 | 16u << 13 | 0u << 19 | 8u << 23 | 1u << 31, 3 * 5 + 2, true},
       {5u | 0u << 7 | 0u << 13 | 15u << 19 | 4u << 23, 5, true}, // detail 15: clear pictures
       {0u | 1u << 7 | 63u << 13 | 1u << 19 | 4u << 23, 3, true}, // itself: clear pictures
       {2u | 0u << 7 | 0u << 13 | 0u << 19 | 0u << 23 | 1u << 31, 4, false},
   };
   for (const auto& c : cases)
   {
      std::unique_ptr<TSShape> shape = loadShapeFixture("billboard24.dts");
      ASSERT_TRUE(shape);
      shape->details[1].objectDetailNum = S32(c.word);
      ConsoleCapture quiet;
      auto instance = std::make_unique<TSShapeInstance>(shape.get(), true);
      ASSERT_EQ(2, shape->billboardDetails.size());
      TSLastDetail* billboard = shape->billboardDetails[1];
      ASSERT_NE(nullptr, billboard);
      EXPECT_EQ(c.pictures, billboard->getNumPictures()) << std::hex << c.word;
      EXPECT_EQ(c.made, billboard->getPicture(0) != nullptr) << std::hex << c.word;
      device->clearLog();
      instance->render(1, 1.0f);
      EXPECT_EQ(1u, device->recordsOf(GFXRecord::Draw).size()) << std::hex << c.word;
      EXPECT_GE(billboard->getChosenIndex(), 0);
      EXPECT_LT(U32(billboard->getChosenIndex()), c.pictures);
   }
}

TEST_F(BillboardDrawTest, WhileTheBinsCollectTheSquareGoesAmongTheTranslucentDraws)
{
   {
      ConsoleCapture quiet;
      gRenderInstManager.init();
   }
   std::unique_ptr<TSShape> shape = loadShapeFixture("billboard24.dts");
   ASSERT_TRUE(shape);
   std::unique_ptr<TSShapeInstance> instance;
   {
      ConsoleCapture quiet; // the box's texture is not beside it
      instance = std::make_unique<TSShapeInstance>(shape.get(), true);
   }
   ASSERT_EQ(2, shape->billboardDetails.size());
   TSLastDetail* billboard = shape->billboardDetails[1];
   ASSERT_NE(nullptr, billboard);

   MatrixF world;
   world.setPosition(Point3F(3, 40, -2));
   device->setWorldMatrix(world);
   device->clearLog();
   instance->render(1, 1.0f);
   EXPECT_TRUE(device->recordsOf(GFXRecord::Draw).empty());
   EXPECT_TRUE(device->recordsOf(GFXRecord::DrawIndexed).empty());
   const auto& elements =
       gRenderInstManager.getBin(RenderInstManager::BinTranslucent)->getElements();
   ASSERT_EQ(1u, elements.size());
   const RenderInst* inst = elements[0].inst;
   EXPECT_TRUE(inst->translucent);
   EXPECT_TRUE(inst->alphaBlend);
   EXPECT_EQ(1u, inst->primBuffIndex); // one quad
   EXPECT_EQ(billboard->getPicture(U32(billboard->getChosenIndex())), inst->miscTex);
   ASSERT_NE(nullptr, inst->worldXform);
   Point3F centre;
   world.mulPoint(shape->center, centre);
   EXPECT_LT((inst->worldXform->getPosition() - centre).len(), 1e-4f);
   // The quad: the square of the shape's radius in the xz plane, white.
   ASSERT_TRUE(inst->vertBuff && *inst->vertBuff);
   const auto* quad = static_cast<const GFXVertexPCT*>(inst->vertBuff->lock(0, 4));
   ASSERT_NE(nullptr, quad);
   const F32 r = shape->radius;
   const Point3F corners[4] = {{-r, 0, r}, {r, 0, r}, {r, 0, -r}, {-r, 0, -r}};
   for (U32 i = 0; i < 4; ++i)
   {
      EXPECT_EQ(corners[i], quad[i].point) << i;
      EXPECT_EQ(GFXVertexColor(ColorI(255, 255, 255, 255)), quad[i].color) << i;
   }
   inst->vertBuff->unlock();
   EXPECT_EQ(world, device->getWorldMatrix());
}
} // namespace
