// Thaumarchs::ThaumCamera: the strategy camera turning about a point of the
// ground. Scripts turn it (rotateOrbit: azimuth 0..360, elevation 10..80)
// and zoom it (zoomOrbit: distance 10..80); every call places it again from
// the orbit's values, which stay on the client (only the resulting
// position, pitch, yaw and height travel, in RTSCameraUpdate). Its tick is
// the strategy camera's without ShapeBase's own tick, held inside the
// mission area. ThaumCameraData is RTSCameraData unchanged.
//
// Main thread only.
#pragma once

#include "stormgild/battleview/rtsCamera.h"

namespace Thaumarchs
{
class ThaumCameraData : public RTSCameraData
{
public:
   typedef RTSCameraData Parent;
   DECLARE_CONOBJECT(ThaumCameraData);
};

class ThaumCamera : public RTSCamera
{
public:
   typedef RTSCamera Parent;
   DECLARE_CONOBJECT(ThaumCamera);

   static constexpr F32 TargetHeight = 260.0f;

   ThaumCamera();
   void simulateTick(const MoveRecord* move) override;

   // Steps in degrees; the camera is placed again and its pitch and yaw
   // sent to the controlling connection.
   void rotateOrbit(F32 azimuthStep, F32 elevationStep);
   void zoomOrbit(F32 distanceStep);
   // The target becomes the point the camera looks at.
   void updateOrbitTarget();

   const Point3F& getOrbitTarget() const { return mOrbitTarget; }
   F32 getOrbitAzimuth() const { return mOrbitAzimuth; }
   F32 getOrbitElevation() const { return mOrbitElevation; }
   F32 getOrbitRadius() const { return mOrbitRadius; }

private:
   Point3F mOrbitTarget{0.0f, 0.0f, TargetHeight};
   F32 mOrbitAzimuth = 0.0f;
   F32 mOrbitElevation = 90.0f;
   F32 mOrbitRadius = 20.0f;
};
} // namespace Thaumarchs
