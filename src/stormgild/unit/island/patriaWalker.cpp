// The island map's walker (see patriaWalker.h).
#include "stormgild/unit/island/patriaWalker.h"

#include "math/mRandom.h"
#include "stormgild/unit/unitType.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
// Either part may end up missing, so the other methods test for the path and the figure before
// using them.
PatriaWalker::PatriaWalker(const std::string& name, const UnitType* type) : mName(name)
{
   auto* path = new PatriaSplinePath;
   path->mSpeed = PatriaSplinePath::DefaultSpeed;
   path->assignName(name.c_str());
   // An unregistered path is unknown to the simulation, so it is freed with plain delete; a
   // registered one must go through deleteObject.
   if (path->registerObject())
      mPath = path;
   else
      delete path;
   if (type)
      mFigure = Unit::createDisplayUnit(*type);
   if (mFigure)
      mFigure->setNoInterpolation(true);
}

PatriaWalker::~PatriaWalker()
{
   if (mPath)
      mPath->deleteObject();
   if (mFigure)
      mFigure->deleteObject();
}

bool PatriaWalker::setRoute(const std::vector<Point3F>& points)
{
   return mPath && buildPathCurve(points, *mPath);
}

Point3F PatriaWalker::getPosition() const
{
   return mFigure ? mFigure->getPosition() : Point3F(0.0f, 0.0f, 0.0f);
}

void PatriaWalker::advance(F32 seconds)
{
   // The order matters: animate may override the render yaw that placeFigure has just set. The
   // figure's own threads run below even when the path is inactive.
   if (mPath && mPath->mActive)
   {
      mPath->advance(seconds);
      placeFigure();
      animate(seconds);
   }
   if (mFigure)
   {
      mFigure->advanceAnimThreads(seconds);
      mFigure->advanceActionThread();
   }
}

void PatriaWalker::placeFigure()
{
   Point3F direction = mPath->getDirection();
   const F32 length = direction.len();
   // A route of equal points has no direction: the figure keeps its facing.
   if (length > 0.0f)
   {
      direction *= 1.0f / length;
      // y may land a rounding step beyond 1.
      mYaw = std::acos(std::clamp(direction.y, -1.0f, 1.0f));
      // acos gives 1.57 for both +x and -x, so the sign of x picks the side: +x is 1.57, -x is
      // -1.57, and +y is 0.
      if (direction.x < 0.0f)
         mYaw = -mYaw;
   }
   if (!mFigure)
      return;
   const Point3F position = mPath->getPosition();
   mFigure->setPositionYaw(position, Point3F(0.0f, 0.0f, mYaw));
   mFigure->setRenderPositionYaw(position, Point3F(0.0f, 0.0f, mYaw));
}

void PatriaWalker::animate(F32 seconds)
{
   if (!mFigure)
      return;
   if (!mPath->mArrived)
   {
      mFigure->setActionThreadByName("Move01", true, true, false);
      return;
   }
   if (!mAttacking)
   {
      mFigure->setActionThreadByName("Idle01", true, true, false);
      return;
   }
   // The timer starts at 0, so the first attack comes at once. It counts down only in this branch
   // and keeps its remainder while the walker walks or idles.
   mAttackTimer -= seconds;
   if (mAttackTimer <= 0.0f)
   {
      static const char* const attacks[] = {"Attack01", "Attack02", "Attack03"};
      mFigure->setActionThreadByName(attacks[gRandomGenerator.randI(0, 2)], true, true, false);
      mAttackTimer = AttackInterval;
   }
   const Point3F position = mFigure->getPosition();
   // Only the drawn yaw turns to the enemy side; placeFigure restores the route's yaw each frame,
   // so this is repeated each frame too.
   mFigure->setRenderPositionYaw(position, Point3F(0.0f, 0.0f, AttackYaw));
}
} // namespace Thaumarchs
