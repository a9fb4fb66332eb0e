// The limb fixture (makeInstanceShapes.py) drawn on the OpenGL device
// (Mesa's llvmpipe headless) through the render bins, textured (limb.png,
// orange; flag.png, blue) with default materials made around its textures
// and lit by the meshes' default light, at two poses of its swing: upright,
// and with the lower bone (skin and ball) turned 90 degrees. An
// orthographic camera 5 units in front (at y = -5, looking along +y) sees
// x -2.5..2.5 and z -1.5..3.5 on a 64 x 64 target; pixel probes find the
// moving part where each pose puts it.
#include "shapeGLSupport.h"

#include "shapeTestSupport.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"
#include "sim/sceneObject.h"


namespace
{
constexpr U32 Side = 64;
constexpr F32 HalfView = 2.5f;
constexpr F32 ViewCentreZ = 1.0f;

class ShapeGLTest : public ShapeGLWorld
{
protected:
   void SetUp() override
   {
      setUpShape(kShapes, {"limb24.dts", "limb.ifl", "limb.png", "flag.png"}, "limb24.dts", Side);
      ASSERT_TRUE(shape);
   }
   void TearDown() override { tearDownWorld(); }

   // Draws the instance at detail 0 into the target, cleared to black.
   std::unique_ptr<GBitmap> draw()
   {
      // The camera at (0, -5, 1).
      return drawAlongY(target, Side, HalfView, 5.0f, ViewCentreZ, [&] {
         instance->setCurrentDetail(0, 1.0f);
         instance->animate();
         instance->render();
      });
   }
   // The pixel showing shape point (x, z) (y down in the picture).
   static ColorI at(const GBitmap& picture, F32 x, F32 z)
   {
      const U32 column = U32((x + HalfView) / (2 * HalfView) * Side);
      const U32 row = U32((ViewCentreZ + HalfView - z) / (2 * HalfView) * Side);
      return pixel(picture, column, row);
   }
   static bool isLimb(const ColorI& c) { return c.red > 60 && c.red > 2 * c.blue; }
   static bool isFlag(const ColorI& c) { return c.blue > 60 && c.blue > 2 * c.red; }
   static bool isEmpty(const ColorI& c) { return c.red < 8 && c.green < 8 && c.blue < 8; }
};

TEST_F(ShapeGLTest, TheSwingMovesTheLowerLimbWherePosesPutIt)
{
   TSThread* swing = instance->addThread();
   instance->setSequence(swing, 0, 0.0f); // upright
   std::unique_ptr<GBitmap> upright = draw();
   EXPECT_TRUE(isLimb(at(*upright, 0.0f, 1.8f))) << at(*upright, 0.0f, 1.8f); // the lower end
   EXPECT_TRUE(isLimb(at(*upright, 0.0f, 1.2f))) << at(*upright, 0.0f, 1.2f);
   EXPECT_TRUE(isEmpty(at(*upright, -0.6f, 1.1f))) << at(*upright, -0.6f, 1.1f);
   EXPECT_TRUE(isEmpty(at(*upright, -0.6f, 2.5f))) << at(*upright, -0.6f, 2.5f);
   EXPECT_TRUE(isFlag(at(*upright, 0.7f, 0.5f))) << at(*upright, 0.7f, 0.5f); // in front

   instance->setSequence(swing, 0, 0.25f); // the lower bone turned 90 degrees about y
   std::unique_ptr<GBitmap> turned = draw();
   EXPECT_TRUE(isEmpty(at(*turned, 0.0f, 1.8f))) << at(*turned, 0.0f, 1.8f);
   EXPECT_TRUE(isLimb(at(*turned, -0.6f, 1.1f))) << at(*turned, -0.6f, 1.1f);
   EXPECT_TRUE(isLimb(at(*turned, -0.9f, 1.15f))) << at(*turned, -0.9f, 1.15f); // the ball
   EXPECT_TRUE(isFlag(at(*turned, 0.7f, 0.5f))) << at(*turned, 0.7f, 0.5f);
}

// A scene object showing one instance of the limb: prepared once per state,
// it hands the instance's meshes to the bins under its own transform.
class LimbProp : public SceneObject
{
public:
   LimbProp(TSShapeInstance* instance, const Point3F& position) : mInstance(instance)
   {
      mNetFlags |= IsGhost; // a client's object: the client's scene draws it
      mTypeMask = StaticObjectType;
      mObjBox = Box3F(-1.5f, -1.5f, -0.5f, 1.5f, 1.5f, 3.5f);
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
      setRenderTransform(transform);
   }
   ~LimbProp() override { removeFromScene(); }
   bool prepareRender(SceneState* state, U32 key, U32, bool) override
   {
      if (getLastState() == state && getLastStateKey() == key)
         return false;
      setLastState(state, key);
      GFXDevice* device = GFXDevice::getActive();
      device->pushWorldMatrix();
      device->multWorldMatrix(getRenderTransform());
      mInstance->setCurrentDetail(0, 1.0f);
      mInstance->render();
      device->popWorldMatrix();
      ++prepared;
      return false;
   }
   U32 prepared = 0;

private:
   TSShapeInstance* mInstance;
};

// The scene graph draws a row of limbs within the visible distance, nearer
// in front of farther, and none beyond it.
TEST_F(ShapeGLTest, TheSceneGraphDrawsTheLimbsWithinTheVisibleDistance)
{
   startClientScene();
   instance->setSequence(instance->addThread(), 0, 0.0f); // upright
   instance->animate();
   // Looking along +y from the origin, 0.2 across at distance 1: a limb at
   // distance d and x = ndcX * 0.1 d is seen at that horizontal position;
   // its lower end (shape z 1.5) at the view's middle row.
   const struct
   {
      F32 ndcX, distance;
   } row[] = {{-0.5f, 10.0f}, {0.0f, 30.0f}, {0.5f, 80.0f}};
   std::vector<std::unique_ptr<LimbProp>> props;
   for (const auto& place : row)
   {
      props.push_back(std::make_unique<LimbProp>(
          instance.get(), Point3F(place.ndcX * 0.1f * place.distance, place.distance, -1.5f)));
      props.back()->addToScene();
   }
   auto render = [&](F32 visibleDistance)
   {
      gClientSceneGraph->setVisibleDistance(visibleDistance);
      useTarget(target);
      mDevice->setViewport(RectI(0, 0, Side, Side));
      mDevice->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer, ColorI(0, 0, 0, 255), 1.0f,
                     0);
      mDevice->setFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 1.0f, 1000.0f);
      mDevice->setWorldMatrix(MatrixF());
      gClientSceneGraph->renderScene(U32(-1));
      return read(target);
   };
   // Whether any pixel of the 3 x 3 around a row position shows the limb.
   auto limbNear = [&](const GBitmap& picture, F32 ndcX)
   {
      const S32 column = S32((ndcX + 1.0f) * 0.5f * Side);
      for (S32 dy = -1; dy <= 1; ++dy)
         for (S32 dx = -1; dx <= 1; ++dx)
            if (isLimb(pixel(picture, U32(column + dx), U32(S32(Side / 2) + dy))))
               return true;
      return false;
   };
   std::unique_ptr<GBitmap> shortView = render(50.0f);
   EXPECT_EQ(1u, props[0]->prepared);
   EXPECT_TRUE(limbNear(*shortView, row[0].ndcX));
   EXPECT_TRUE(limbNear(*shortView, row[1].ndcX));
   EXPECT_FALSE(limbNear(*shortView, row[2].ndcX));
   EXPECT_EQ(0u, props[2]->prepared);
   std::unique_ptr<GBitmap> longView = render(200.0f);
   EXPECT_TRUE(limbNear(*longView, row[2].ndcX));

   props.clear();
   stopClientScene();
}
} // namespace
