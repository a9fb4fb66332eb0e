// The shipped mob script "DefaultAI" (vexa/server/scripts/pve/ai/DefaultAI.cs):
// once activated, a mob without a target takes the closest enemy squad that
// its scan finds within the aggro range onto its threat list, and looks
// again every ThinkMs while it lives; a mob deleted between two looks ends
// them.
#include "mobWorld.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace Thaumarchs;

namespace
{
class DefaultAITest : public MobWorld
{
protected:
   void SetUp() override
   {
      MobWorld::SetUp();
      std::ifstream file(THAUM_FIXTURES "/../../data/vexa/server/scripts/pve/ai/DefaultAI.cs");
      std::stringstream text;
      text << file.rdbuf();
      ASSERT_NE("", text.str());
      Con::evaluate(text.str().c_str());
   }
   static void activate(MobSquad* mob)
   {
      Con::evaluate(("DefaultAI::isActivated(" + std::string(mob->getIdString()) + ");").c_str());
   }
};

TEST_F(DefaultAITest, AnActivatedMobTakesTheClosestEnemyWithinItsRanges)
{
   struct Case
   {
      const char* what;
      Point3F enemyAt;
      const char* aggroRange;
      bool targeted;
   } cases[] = {
      {"near", Point3F(5, 0, 0), "40", true},
      {"beyond the scan", Point3F(30, 0, 0), "40", false},
      {"beyond the aggro range", Point3F(5, 0, 0), "3", false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Con::setVariable("$DefaultAI::AggroRange", c.aggroRange);
      MobSquad* wolves = mob();
      Squad* guards = enemy(c.enemyAt);
      activate(wolves);
      EXPECT_EQ(c.targeted ? guards : nullptr, wolves->getTargetSquad());
      EXPECT_EQ(c.targeted, wolves->hasThreat(guards));
      wolves->deleteObject();
      guards->deleteObject();
   }
}

TEST_F(DefaultAITest, ItLooksAgainUntilTheMobIsGone)
{
   Con::setVariable("$DefaultAI::AggroRange", "40");
   Con::setVariable("$DefaultAI::ThinkMs", "100");
   SimObjectPtr<MobSquad> wolves = mob();
   activate(wolves);
   EXPECT_EQ(nullptr, wolves->getTargetSquad());
   // An enemy that arrives later is found by the next look.
   Squad* guards = enemy(Point3F(4, 0, 0));
   Sim::advanceTime(100);
   EXPECT_EQ(guards, wolves->getTargetSquad());
   wolves->deleteObject();
   ASSERT_FALSE(wolves);
   Sim::advanceTime(500);
}
} // namespace
