// The flares' line of sight from the player's camera: clear, blocked by an
// object of a blocking type, not blocked by other types, by an excluded
// object or by one beside or behind the light.
#include "../gameViewTestSupport.h"
#include "game/fx/fxLight.h"

namespace
{
class FlareSightTest : public GameViewTest
{
};

TEST_F(FlareSightTest, ObjectsOnTheWayHideTheFlare)
{
   placeCamera(Point3F(0, 0, 0), 0.0f);
   exchange();
   const Point3F light(0, 20, 0);
   const U32 blocking = StaticShapeObjectType;
   EXPECT_TRUE(fxFlareLineOfSight(light, true, blocking, nullptr));

   ViewProbeBox* wall = addBox(Point3F(0, 10, 0), 1.0f);
   EXPECT_FALSE(fxFlareLineOfSight(light, true, blocking, nullptr));
   // Other types, a box beside the ray and an excluded box do not block.
   EXPECT_TRUE(fxFlareLineOfSight(light, true, TerrainObjectType | InteriorObjectType, nullptr));
   EXPECT_TRUE(fxFlareLineOfSight(light, true, blocking, wall));
   EXPECT_FALSE(wall->isCollisionSuspended());
   wall->place(Point3F(5, 10, 0), 1.0f);
   EXPECT_TRUE(fxFlareLineOfSight(light, true, blocking, nullptr));
   // Behind the light it does not block either.
   wall->place(Point3F(0, 30, 0), 1.0f);
   EXPECT_TRUE(fxFlareLineOfSight(light, true, blocking, nullptr));
}
} // namespace
