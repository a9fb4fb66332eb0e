// The player-versus-player island's hero figures: the state machine's
// animations and passing states, the banner over the figure and its draw
// distance, and a hero whose datablock is missing.
#include "stormgild/gui/lobby/island/islandUnit.h"

#include "../../unit/soldierWorld.h"

#include "game/player/player.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
// Gives the empty string when the datablock is no PlayerData or the action index lies outside its
// list, so a failed comparison shows a name instead of crashing.
const char* actionOf(const Unit* unit)
{
   auto* data = dynamic_cast<PlayerData*>(unit->getDataBlock());
   const S32 action = unit->getActionAnimation().action;
   return data && action >= 0 && action < data->actionCount ? data->actionList[action].name : "";
}

class IslandUnitTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      // The figure of default customize data needs this datablock; base value 1 finds none.
      eval("datablock UnitData(IslandUnitUnitDataBlock2 : TestSoldierData) { category = \"Units\"; };");
   }
   void TearDown() override
   {
      // The unit goes first, while the datablock its figure uses still exists. The registry is
      // cleared next, so no unit type carries over into another test.
      unit.reset();
      UnitType::clearRegistry();
      eval("IslandUnitUnitDataBlock2.delete();");
      SoldierWorld::TearDown();
   }
   std::unique_ptr<IslandUnit> unit;
};
} // namespace

TEST_F(IslandUnitTest, AppearsIdleAtTheFirstFrameAndGoesAfterDying)
{
   unit = std::make_unique<IslandUnit>(12, 3, std::make_shared<UnitCustomizeData>());
   Unit* figure = unit->getDisplayUnit();
   ASSERT_NE(nullptr, figure);
   // The constructor already picks the state and the animation's name; the figure's action is read
   // only after frames have advanced.
   EXPECT_EQ(IslandUnit::Appearing, unit->mState);
   EXPECT_EQ("Idle01", unit->mAnimation);
   EXPECT_EQ(3, unit->mTerritory);
   unit->advanceFrame(0.016f);
   EXPECT_EQ(IslandUnit::Idle, unit->mState);
   EXPECT_FLOAT_EQ(0.0f, unit->mAppearTime);
   unit->advanceFrame(0.016f);
   EXPECT_STREQ("Idle01", actionOf(figure));

   // The state is set directly, and the next frame turns it into the figure's animation.
   unit->mState = IslandUnit::Attacking;
   unit->advanceFrame(0.016f);
   EXPECT_STREQ("Attack01", actionOf(figure));

   unit->mState = IslandUnit::Dying;
   unit->advanceFrame(0.0f); // no time passed: still dying
   EXPECT_EQ(IslandUnit::Dying, unit->mState);
   // Any time above zero ends the dying state, and a further frame does not leave Gone.
   unit->advanceFrame(0.016f);
   EXPECT_EQ(IslandUnit::Gone, unit->mState);
   unit->advanceFrame(0.016f);
   EXPECT_EQ(IslandUnit::Gone, unit->mState);
   EXPECT_STREQ("Attack01", actionOf(figure)); // gone: the animation stays
}

TEST_F(IslandUnitTest, TheBannerFollowsTheFigureAndFadesBeyondItsDistance)
{
   unit = std::make_unique<IslandUnit>(12, 1, std::make_shared<UnitCustomizeData>());
   IslandUnitBanner* banner = unit->getBanner();
   ASSERT_NE(nullptr, banner);
   EXPECT_EQ(nullptr, banner->getTexture()); // the chat knows no user 12
   // Moving the unit moves its banner as well; only x and y are compared.
   unit->setPosition(Point3F(10, 20, 0), Point3F(0, 0, 1.0f));
   EXPECT_NEAR(10.0f, banner->getPosition().x, 1e-4);
   EXPECT_NEAR(20.0f, banner->getPosition().y, 1e-4);
   // The limit is stored squared, so its root gives the distance in units. The two probes stand
   // 0.1 inside and outside it along x.
   const F32 edge = std::sqrt(IslandUnitBanner::MaxDistanceSquared);
   EXPECT_TRUE(banner->isWithinDrawDistance(Point3F(10 + edge - 0.1f, 20, 0)));
   EXPECT_FALSE(banner->isWithinDrawDistance(Point3F(10 + edge + 0.1f, 20, 0)));

   // Both pointers turn null on deletion, which proves that the unit deletes its banner and its
   // figure with itself.
   SimObjectPtr<SimObject> held = banner;
   SimObjectPtr<SimObject> figure = unit->getDisplayUnit();
   unit.reset();
   EXPECT_EQ(nullptr, held.getObject());
   EXPECT_EQ(nullptr, figure.getObject());
}

TEST_F(IslandUnitTest, WithoutItsDatablockTheUnitHasNoFigure)
{
   auto female = std::make_shared<UnitCustomizeData>();
   female->baseValue = 1; // "FemaleThaumarch", id 1: no datablock here
   unit = std::make_unique<IslandUnit>(5, 2, female);
   EXPECT_EQ(nullptr, unit->getDisplayUnit());
   EXPECT_EQ(nullptr, unit->getBanner());
   // The type is registered even so: what is missing is the datablock, not the unit type.
   UnitType* type = UnitType::findById(1);
   ASSERT_NE(nullptr, type);
   EXPECT_EQ("FemaleThaumarch", type->getUnitModel());
   // Without a figure a frame changes nothing, however long: with one, 0.016 was enough to reach
   // Idle.
   unit->advanceFrame(0.5f);
   EXPECT_EQ(IslandUnit::Appearing, unit->mState);
}
