// ReflectPlane: the mirrored camera, and the oblique projection whose near
// plane lies on the reflection plane.
#include "gfx/reflectPlane.h"

#include "../core/consoleCapture.h"
#include "core/stringTable.h"
#include "gfx/Null/gfxNullDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Point4F transform(const MatrixF& m, const Point3F& p)
{
   Point4F out;
   m.mul(Point4F(p.x, p.y, p.z, 1.0f), out);
   return out;
}
} // namespace

TEST(ReflectPlaneTest, MirrorsTheCameraAboutThePlane)
{
   ReflectPlane plane;
   EXPECT_EQ(512u, plane.getTextureSize());
   plane.setPlane(PlaneF(0, 0, 1, 0));
   MatrixF mirrored = plane.getReflectionMatrix(MatrixF());
   EXPECT_EQ(Point3F(0, 0, -1), mirrored.getColumn(2));
   EXPECT_EQ(Point3F(1, 0, 0), mirrored.getColumn(0));
   EXPECT_EQ(Point3F(0, 0, 0), mirrored.getPosition());

   plane.setPlane(PlaneF(0, 0, 1, -5)); // z = 5
   mirrored = plane.getReflectionMatrix(MatrixF());
   EXPECT_EQ(Point3F(0, 0, 10), mirrored.getPosition());
   // A camera 2 above the plane at z = 5 looks from 3 after mirroring.
   MatrixF camera;
   camera.setPosition(Point3F(4, -1, 7));
   EXPECT_EQ(Point3F(4, -1, 3), plane.getReflectionMatrix(camera).getPosition());
}

TEST(ReflectPlaneTest, NearPlaneLiesOnTheReflectionPlane)
{
   StringTable::create();
   Con::init();
   GFXNullDevice* device = new GFXNullDevice;
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   {
      ConsoleCapture quiet;
      device->init(GFXVideoMode());
   }
   device->setFrustum(-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000.0f);

   ReflectPlane plane;
   plane.setPlane(PlaneF(0, 0, 1, 2)); // the water at z = -2
   const MatrixF view;          // at the origin, looking along +y
   const MatrixF projection = plane.getFrustumClipProj(view);
   // Points on the water in front of the camera sit on the near plane (z 0).
   MatrixF toClip = projection;
   toClip.mul(view);
   for (const Point3F& onWater : {Point3F(0, 10, -2), Point3F(3, 5, -2), Point3F(-7, 40, -2)})
   {
      const Point4F clip = transform(toClip, onWater);
      EXPECT_NEAR(0.0f, clip.z / clip.w, 1e-4f) << onWater.x << " " << onWater.y;
   }
   // Above the water is drawn (depth inside 0..1), below it is cut.
   const Point4F above = transform(toClip, Point3F(0, 10, 1));
   const Point4F below = transform(toClip, Point3F(0, 10, -5));
   EXPECT_GT(above.z / above.w, 0.0f);
   EXPECT_LT(above.z / above.w, 1.0f);
   EXPECT_LT(below.z / below.w, 0.0f);
   // x and y are the device's own projection's.
   MatrixF plainToClip = device->getProjectionMatrix();
   plainToClip.mul(view);
   const Point4F plain = transform(plainToClip, Point3F(3, 5, -2));
   const Point4F oblique = transform(toClip, Point3F(3, 5, -2));
   EXPECT_NEAR(plain.x / plain.w, oblique.x / oblique.w, 1e-5f);
   GFXDevice::destroyAll();
   Con::shutdown();
}
