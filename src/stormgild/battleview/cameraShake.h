// Thaumarchs::CameraShakeData: a camera shake's datablock, and
// shakeCameraAt, behind the script function "shakeCamera": a shake whose
// amplitude falls off linearly with the distance between its origin and the
// object the battle camera follows, up to maxdistance. The shake joins the
// camera effect list, which the advanced camera applies every frame.
//
// Network form after SimDataBlock's: F32 duration, F32 falloff (raw),
// frequency and amplitude as packed points (scale 0.01). maxdistance does not
// travel, so a client's copy of a host's datablock shakes nothing.
//
// Main thread only.
#pragma once

#include "console/simObjects/simDataBlock.h"
#include "math/mPoint.h"

namespace Thaumarchs
{
class CameraShakeData : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(CameraShakeData);
   static constexpr F32 PointScale = 0.01f;
   static void registerFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 duration = 0.0f;
   F32 falloff = 0.0f;
   F32 maxdistance = 0.0f;
   Point3F frequency{0.0f, 0.0f, 0.0f};
   Point3F amplitude{0.0f, 0.0f, 0.0f};
};

// Starts a shake of data at origin for the battle camera's followed object.
// False when nothing starts: no battle connection, no advanced camera or no
// followed object, a distance beyond maxdistance, or a maxdistance of 0 or
// less (no distance can be measured against it).
bool shakeCameraAt(const Point3F& origin, const CameraShakeData& data);
} // namespace Thaumarchs
