// ThaumCamera: the orbit and the mission-area limits of its tick.
#include "stormgild/battleview/thaumCamera.h"

#include "console/console.h"
#include "game/objects/missionArea.h"
#include "game/connection/moveRecord.h"
#include "platform/platformString.h"
#include "stormgild/battleview/groundHeight.h"

#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CO_DATABLOCK_V1(ThaumCameraData);
IMPLEMENT_CO_NETOBJECT_V1(ThaumCamera);

namespace
{
constexpr F32 OrbitPi = 3.14159265f;
constexpr F32 LowestElevation = 10.0f;
constexpr F32 HighestElevation = 80.0f;
constexpr F32 NearestOrbit = 10.0f;
constexpr F32 FarthestOrbit = 80.0f;

// Above the highest: the highest; at or below the lowest: the lowest.
F32 holdOrbit(F32 value, F32 lowest, F32 highest)
{
   return value > highest ? highest : (value <= lowest ? lowest : value);
}
} // namespace

ThaumCamera::ThaumCamera()
{
   // Only x and y come from the point looked at; the target's height is the constant TargetHeight,
   // not the ground there.
   const Point3F lookAt = getLookAtPoint();
   mOrbitTarget.set(lookAt.x, lookAt.y, TargetHeight);
}

void ThaumCamera::simulateTick(const MoveRecord* move)
{
   stepTowardTargets();
   const RectI& area = MissionArea::getGlobalArea();
   const F32 x0 = F32(area.point.x), y0 = F32(area.point.y);
   const F32 x1 = x0 + F32(area.extent.x), y1 = y0 + F32(area.extent.y);
   const Point2F held = BattleGround::insideMissionArea(mPosX, mPosY);
   const bool limitedX = held.x != mPosX, limitedY = held.y != mPosY;
   // The previous position is set along with the current one, so no step from outside the area
   // remains between the two.
   if (limitedX)
      mPosX = mPrevPosX = held.x;
   if (limitedY)
      mPosY = mPrevPosY = held.y;
   // Places the camera at the held position before this tick's move is added, with the previous
   // pitch and yaw.
   placeTransform(mPrevPitch, mPrevYaw, mPosX, mPosY, mCurrentHeight);
   if (move)
   {
      const Point2F step = moveStep(*move);
      const F32 x = mPosX + step.x, y = mPosY + step.y;
      // An axis that was just held takes a step only if it ends strictly inside the area. An axis
      // that was not held takes any step, even one across the edge, and the next tick holds it.
      if (!limitedX || (x > x0 && x < x1))
         mPosX = x;
      if (!limitedY || (y > y0 && y < y1))
         mPosY = y;
      sendPlacementToServer();
   }
   updateContainerIfControlled();
}

void ThaumCamera::rotateOrbit(F32 azimuthStep, F32 elevationStep)
{
   // Wraps once, which suffices for steps up to a full turn: 350 plus 20 becomes 10, and 10 minus
   // 20 becomes 350.
   mOrbitAzimuth += azimuthStep;
   if (mOrbitAzimuth > 360.0f)
      mOrbitAzimuth -= 360.0f;
   else if (mOrbitAzimuth < 0.0f)
      mOrbitAzimuth += 360.0f;
   // The elevation is measured from the vertical, so 10 is almost overhead and 80 is low. The
   // starting value of 90 drops to 80 on the first call.
   mOrbitElevation = holdOrbit(mOrbitElevation + elevationStep, LowestElevation, HighestElevation);

   const F32 e = mOrbitElevation * OrbitPi / 180.0f, a = mOrbitAzimuth * OrbitPi / 180.0f;
   // With radius 20, elevation 30 and azimuth 0 the camera stands 10 units along +x from the
   // target and about 17.3 above it.
   const F32 cameraX = std::sin(e) * std::cos(a) * mOrbitRadius + mOrbitTarget.x;
   const F32 cameraY = std::sin(a) * mOrbitRadius * std::sin(e) + mOrbitTarget.y;
   Point3F dir(mOrbitTarget.x - cameraX, mOrbitTarget.y - cameraY, -mOrbitRadius * std::cos(e));
   dir.normalize();
   // Yaw counts from +y towards +x, hence the order of arguments. In the example above the view
   // runs along -x, giving -90 degrees, wrapped to 270.
   F32 yaw = std::atan2(dir.x, dir.y);
   if (yaw < 0.0f)
      yaw += 2.0f * OrbitPi;
   const F32 flat = std::sqrt(dir.x * dir.x + dir.y * dir.y);
   F32 pitch = flat > 0.0f ? std::atan2(std::fabs(dir.z) / flat, 1.0f) : OrbitPi / 2.0f;
   // After both sign changes a downward view has a positive pitch; the example comes to 60
   // degrees.
   if (dir.z < 0.0f)
      pitch = -pitch;
   pitch = -pitch;

   placeAt(cameraX, cameraY);
   setPitch(pitch * 180.0f / OrbitPi, true, false);
   setYaw(yaw * 180.0f / OrbitPi, true, false);
   placeAt(cameraX, cameraY);
}

void ThaumCamera::zoomOrbit(F32 distanceStep)
{
   // Radius 20 with a step of -15 stops at 10. The zero rotation at the end then places the camera
   // anew from the changed radius.
   mOrbitRadius = holdOrbit(mOrbitRadius + distanceStep, NearestOrbit, FarthestOrbit);
   mOrbitDistance = mOrbitRadius;
   sendHeightUpdate();
   rotateOrbit(0.0f, 0.0f);
}

void ThaumCamera::updateOrbitTarget()
{
   // Moves only the target; the camera itself stays until the next rotateOrbit() or zoomOrbit()
   // places it around the new point.
   const Point3F lookAt = getLookAtPoint();
   mOrbitTarget.set(lookAt.x, lookAt.y, TargetHeight);
}

ConsoleMethod(ThaumCamera, rotateOrbit, void, 4, 4, "(azimuthStep, elevationStep)")
{
   object->rotateOrbit(F32(strToInt(argv[2])), F32(strToInt(argv[3])));
}

ConsoleMethod(ThaumCamera, updateOrbitTarget, void, 2, 2, "()")
{
   object->updateOrbitTarget();
}

ConsoleMethod(ThaumCamera, zoomOrbit, void, 3, 3, "(distanceStep)")
{
   object->zoomOrbit(F32(strToInt(argv[2])));
}
} // namespace Thaumarchs
