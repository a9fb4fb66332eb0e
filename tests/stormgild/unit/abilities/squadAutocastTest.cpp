// A squad's automatic abilities and its pending cast in the tick: the
// ready automatic abilities offered in list order every 9th tick (34th for
// a mob squad), the first one the decision takes posted as a delayed cast
// (a millisecond, half a second for a resurrection) that resolves like a
// client's use; and the pending-cast step that ends the tick when its
// ability is gone or not castable, but lets the modifiers tick while the
// squad walks into range.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <map>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::Modifier;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// The casting decision as a test sets it: which abilities it takes and on
// what; every offer is recorded.
class DecisionProbe : public SquadHooks
{
public:
   bool decideAutocast(Squad& squad, Ability& ability, AutocastChoice& choice) override
   {
      offers.push_back(S32(ability.getAbilityId()));
      offeredBy = &squad;
      auto found = takes.find(S32(ability.getAbilityId()));
      if (found == takes.end())
         return false;
      choice.target = found->second;
      return true;
   }
   std::map<S32, SimObject*> takes;
   std::vector<S32> offers;
   Squad* offeredBy = nullptr;
};

struct ResurrectProbe : AbilityHooks
{
   void resurrect(Squad& target, Squad*, Ability&) override { resurrected = &target; }
   Squad* resurrected = nullptr;
};

class SquadAutocastTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      SquadHooks::install(&decision);
      AbilityHooks::install(&resurrection);
   }
   void TearDown() override
   {
      SquadHooks::install(nullptr);
      AbilityHooks::install(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   std::shared_ptr<Modifier> modifier(S32 id)
   {
      records::ModifierRecord record;
      record.id = id;
      record.duration = 60000.0f;
      std::shared_ptr<Modifier> made = record.read();
      match->mItems.push_back(made);
      return made;
   }
   Ability* ability(U32 id, U32 flags, U32 modifierId = 0, F32 range = 100.0f)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      record.range = range;
      record.reuseTime = 2000.0f;
      record.modifierIds[0] = modifierId;
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }

   Match* match = nullptr;
   DecisionProbe decision;
   ResurrectProbe resurrection;
};

TEST_F(SquadAutocastTest, TheFirstReadyAutomaticAbilityTheDecisionTakesIsCastOncePerPass)
{
   const std::shared_ptr<Modifier> mark = modifier(801);
   constexpr U32 Auto = Ability::AutoCast | Ability::Hostile | Ability::RequiresTarget;
   ability(11, Auto, 801);
   ability(12, Auto, 801);
   ability(13, Auto, 801);
   ability(14, Ability::Hostile | Ability::RequiresTarget, 801);
   struct Case
   {
      bool mob;
      S32 passTick;
   };
   // The pass runs when the counter's old value exceeds the interval (7,
   // 32 for a mob squad): on the 9th and the 34th tick.
   for (const Case& c : {Case{false, 9}, Case{true, 34}})
   {
      decision.offers.clear();
      Squad* casters = c.mob ? squadOf<MobSquad>(2, 9, Point3F(0, 0, 0)) : squadOf(2, 1, Point3F(0, 0, 0));
      Squad* enemies = squadOf(2, 2, Point3F(5, 0, 0));
      casters->addAbilities({11, 12, 13, 14});
      AbilityList& list = casters->getAbilityList();
      ASSERT_EQ(4u, list.size());
      EXPECT_TRUE(list.isAutomatic(0) && list.isAutomatic(1) && list.isAutomatic(2));
      EXPECT_FALSE(list.isAutomatic(3)) << "only autocastable abilities are automatic";
      list.setUsed(0, 11);
      decision.takes = {{12, enemies->getUnits().front()}, {13, enemies->getUnits().front()}};

      for (S32 t = 1; t < c.passTick; ++t)
         casters->simulateTick(nullptr);
      EXPECT_TRUE(decision.offers.empty()) << "no pass before tick " << c.passTick;
      casters->simulateTick(nullptr);
      // 11 is not ready, 12 is taken: 13 is not offered, 14 is not automatic.
      EXPECT_EQ(std::vector<S32>{12}, decision.offers) << (c.mob ? "mob" : "squad");
      EXPECT_EQ(casters, decision.offeredBy);
      EXPECT_TRUE(list.isReady(1)) << "the use is posted, not yet made";
      Sim::advanceTime(1);
      EXPECT_FALSE(list.isReady(1)) << "a millisecond later it resolves like a client's use";
      EXPECT_TRUE(enemies->getStats().hasModifier(mark));
      EXPECT_TRUE(list.isReady(2));
   }
}

TEST_F(SquadAutocastTest, AResurrectionIsPostedHalfASecondAfterTheDecision)
{
   ability(21, Ability::AutoCast | Ability::Friendly | Ability::Resurrect | Ability::RequiresTarget);
   Squad* casters = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* fallen = squadOf(3, 1, Point3F(4, 0, 0));
   fallen->removeUnit(fallen->getUnits().back());
   casters->addAbilities({21});
   decision.takes = {{21, fallen->getUnits().front()}};
   ASSERT_TRUE(casters->autocastAbility(*match->findAbility(21)));
   Sim::advanceTime(499);
   EXPECT_EQ(nullptr, resurrection.resurrected);
   Sim::advanceTime(1);
   EXPECT_EQ(fallen, resurrection.resurrected);

   // A decision without a target starts nothing.
   decision.takes = {{21, nullptr}};
   EXPECT_FALSE(casters->autocastAbility(*match->findAbility(21)));
}

TEST_F(SquadAutocastTest, APendingCastEndsTheTickWhenItsAbilityCannotBeCast)
{
   const std::shared_ptr<Modifier> lasting = modifier(802);
   enum class Setup
   {
      AbilityGone,
      NotInList,
      NotReady,
      TargetGone,
      OutOfRange,
   };
   struct Case
   {
      Setup setup;
      bool tickEnds;
      bool castKept;
   };
   for (const Case& c : {Case{Setup::AbilityGone, true, true}, Case{Setup::NotInList, true, false},
                         Case{Setup::NotReady, true, false}, Case{Setup::TargetGone, false, true},
                         Case{Setup::OutOfRange, false, true}})
   {
      const U32 id = 30 + U32(c.setup);
      Ability* bolt = ability(id, Ability::Hostile | Ability::RequiresTarget, 0, 10.0f);
      Squad* casters = squadOf(2, 1, Point3F(0, 0, 0));
      Squad* enemies = squadOf(2, 2, Point3F(60, 0, 0));
      if (c.setup != Setup::NotInList)
         casters->addAbilities({S32(id)});
      casters->getStats().addModifier(lasting, nullptr, nullptr, false);
      const F32 before = casters->getStats().getModifierList().front()->getTimeLeft();
      casters->setPendingCast(bolt, enemies->getUnits().front(), Point3F(60, 0, 0), nullptr);
      ASSERT_NE(nullptr, casters->getPendingCast());
      if (c.setup == Setup::AbilityGone)
         bolt->deleteObject();
      if (c.setup == Setup::NotReady)
         casters->getAbilityList().setUsed(0, S32(id));
      if (c.setup == Setup::TargetGone)
         enemies->getUnits().front()->deleteObject();

      casters->simulateTick(nullptr);
      const F32 after = casters->getStats().getModifierList().front()->getTimeLeft();
      EXPECT_EQ(c.tickEnds, after == before) << "case " << S32(c.setup);
      EXPECT_EQ(c.castKept, casters->getPendingCast() != nullptr) << "case " << S32(c.setup);
      EXPECT_EQ(0, casters->getAutocastCounter()) << "no automatic pass beside a pending cast";
   }
}
} // namespace
