// A fake scene for the battle view's selection: a top-down projection of
// 10 pixels per world unit on a 1000 x 1000 screen, the squads and
// buildings a test places, a camera whose distance sets the bars' width,
// and the modifier keys the test holds.
#pragma once

#include "stormgild/battleview/selection.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <vector>

namespace Thaumarchs
{
class FakeScene : public SelectionScene
{
public:
   S32 getLocalTeam() override { return team; }
   bool project(const Point3F& world, Point2F* screen) override
   {
      *screen = Point2F(world.x * 10.0f, world.y * 10.0f);
      return true;
   }
   Point2I getScreenSize() override { return Point2I(1000, 1000); }
   SceneObject* pick(const Point2I&) override { return picked; }
   std::vector<Unit*> getUnits() override
   {
      std::vector<Unit*> all;
      for (Squad* squad : squads)
         for (Unit* unit : squad->getUnits())
            all.push_back(unit);
      return all;
   }
   std::vector<Squad*> getSquads() override { return squads; }
   std::vector<Building*> getBuildings() override { return buildings; }
   bool hasMatch() override { return true; }
   bool isSinglePlayer() override { return singlePlayer; }
   void moveCameraTo(const Point3F& point) override { camera.push_back(point); }
   bool getBattleCameraPosition(Point3F* position) override
   {
      *position = cameraPosition;
      return hasCamera;
   }
   // A bar of length 1 at distance 10 is 20 pixels across.
   F32 projectRadiusPixels(F32 distance, F32 radius) override { return 200.0f * radius / distance; }
   U8 getHeldModifiers() override { return held; }

   std::vector<Squad*> squads;
   std::vector<Building*> buildings;
   bool singlePlayer = false;
   SceneObject* picked = nullptr;
   std::vector<Point3F> camera;
   S32 team = 0;
   Point3F cameraPosition{0.0f, 0.0f, 0.0f};
   bool hasCamera = true;
   U8 held = 0;
};
} // namespace Thaumarchs
