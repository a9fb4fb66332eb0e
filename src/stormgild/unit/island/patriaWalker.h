// The island folder (stormgild/unit/island/): figures of the lobby's island
// maps, outside battle: the walker that carries a display unit along its
// route (this header) and the animated static prop that the island scenes
// and their territory guards build on (animatedStatic.h). The island
// controls own what they make from here. Main thread only. A newcomer starts
// with this header.
//
// PatriaWalker: a figure of the single-player island map that walks its
// route (a PatriaSplinePath) and then stands idle or fights. The island
// control owns one walker for the hero and advances it every frame; the
// walker alone places its figure (the figure's tick interpolation is off).
//
// Animations: "Move01" while walking; on arrival "Idle01", or, while the
// attack flag is set, one of "Attack01", "Attack02", "Attack03" at once and
// then every AttackInterval seconds, facing +x.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/spline.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class UnitType;

class PatriaWalker
{
public:
   static constexpr F32 AttackInterval = 2.0f;
   static constexpr F32 AttackYaw = 1.5707964f;

   // Registers a path named name (speed 6) and makes the figure from the
   // type's display unit (none when the type's datablock is missing).
   PatriaWalker(const std::string& name, const UnitType* type);
   // Deletes the path and the figure.
   ~PatriaWalker();
   PatriaWalker(const PatriaWalker&) = delete;
   PatriaWalker& operator=(const PatriaWalker&) = delete;

   // A new route; fewer than two points keep the old one (false).
   bool setRoute(const std::vector<Point3F>& points);
   void advance(F32 seconds);

   bool hasArrived() const { return mPath && mPath->mArrived; }
   Point3F getPosition() const;
   Unit* getFigure() const { return mFigure; }
   PatriaSplinePath* getPath() const { return mPath; }
   const std::string& getName() const { return mName; }

   // The territory the walker stands on or started from, -1 for none.
   S32 mTerritory = -1;
   bool mAttacking = false;
   F32 mAttackTimer = 0.0f;

private:
   void placeFigure();
   void animate(F32 seconds);

   SimObjectPtr<Unit> mFigure;
   SimObjectPtr<PatriaSplinePath> mPath;
   std::string mName;
   F32 mYaw = 0.0f; // kept when the route gives no direction
};
} // namespace Thaumarchs
