// What abilities and modifiers show on a squad's units on the host: the
// caster and target images of an activated ability in the lowest free slot,
// taken off when the image's time-out runs (a table of images with and
// without time-out, an aura, a name the registry lacks, a full first unit,
// a slot emptied by others);
// a modifier's image while the squad carries it, and an image that outlived
// its modifier's image time-out is not taken off by the modifier's removal.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/squad/squadStats.h"
#include "stormgild/unit/body/unitImage.h"

#include <bitset>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::Modifier;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// "Glow" has a time-out of 1500 ms, "Plain" and "Spark" none; "SelectRing"
// is a ring, no image.
constexpr S32 kGlowMs = 1500;

class SquadVisualsTest : public SoldierWorld
{
protected:
   void SetUp() override { match = startBattleMatch(0.2f); }
   void TearDown() override
   {
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   Ability* ability(U32 id, U32 flags, const std::string& caster, const std::string& target)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      record.castEffect = caster;
      record.hitEffect = target;
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   std::shared_ptr<Modifier> modifier(S32 id, const std::string& effect)
   {
      records::ModifierRecord record;
      record.id = id;
      record.duration = 60000.0f;
      record.effectName = effect;
      std::shared_ptr<Modifier> made = record.read();
      match->mItems.push_back(made);
      return made;
   }
   Squad* squadOf(S32 count, S32 team, const Point3F& start)
   {
      Squad* squad = makeSquad();
      for (S32 i = 0; i < count; ++i)
         makeSoldier(start + Point3F(F32(i), 0, 0), squad)->setTeam(team);
      squad->calcCenter();
      return squad;
   }
   // The image name every unit of the squad shows in slot, "" for none,
   // "mixed" when they differ.
   static std::string shown(Squad* squad, S32 slot)
   {
      std::string name = "?";
      for (Unit* unit : squad->getUnits())
      {
         UnitImageData* data = unit->getUnitImage(slot)->data;
         const std::string here = data ? data->name : "";
         if (name != "?" && name != here)
            return "mixed";
         name = here;
      }
      return name;
   }
   static void advance(S32 ms)
   {
      for (S32 left = ms; left > 0; left -= 32)
         Sim::advanceTime(std::min(left, 32));
   }

   Match* match = nullptr;
};

TEST_F(SquadVisualsTest, AbilityImagesTakeTheLowestFreeSlotAndLeaveWithTheirTimeOut)
{
   struct Case
   {
      const char* what;
      U32 flags;
      const char* caster;
      const char* target;
      const char* casterShown; // in slot 1 after activation
      const char* targetShown;
      bool casterTimed;
   } cases[] = {
      {"timed caster, lasting target", 0, "Glow", "Plain", "Glow", "Plain", true},
      {"lasting caster, timed target", 0, "Plain", "Glow", "Plain", "Glow", false},
      {"an aura shows none", Ability::TargetInRange, "Glow", "Plain", "", "", false},
      {"names the registry lacks", 0, "Nothing", "SelectRing", "", "", false},
   };
   U32 id = 1;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
      Squad* enemy = squadOf(2, 2, Point3F(10, 0, 0));
      caster->onAbilityActivated(ability(id++, c.flags, c.caster, c.target), enemy->getUnits().front());
      EXPECT_EQ(c.casterShown, shown(caster, 1));
      EXPECT_EQ(c.targetShown, shown(enemy, 1));
      EXPECT_EQ(std::string(c.casterShown).empty() ? 0u : 1u, caster->getCasterImageSlots().count(1));
      EXPECT_EQ(std::string(c.targetShown).empty() ? 0u : 1u, enemy->getTargetImageSlots().count(1));
      EXPECT_EQ(0, caster->getUnits().front()->getMountedSlotMask() & 1u); // slot 0 is not the squad's

      advance(kGlowMs + 32);
      const bool targetTimed = std::string(c.targetShown) == "Glow";
      EXPECT_EQ(c.casterTimed ? "" : c.casterShown, shown(caster, 1));
      EXPECT_EQ(targetTimed ? "" : c.targetShown, shown(enemy, 1));
      if (c.casterTimed)
         EXPECT_TRUE(caster->getCasterImageSlots().empty());
      if (targetTimed)
         EXPECT_TRUE(enemy->getTargetImageSlots().empty());
      // A slot without time-out keeps no event.
      for (const auto& [slot, timeout] : caster->getCasterImageSlots())
         EXPECT_EQ(0u, timeout) << slot;
   }
}

TEST_F(SquadVisualsTest, ASecondImageTakesTheNextSlotAndAFullFirstUnitShowsNone)
{
   Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(1, 2, Point3F(10, 0, 0));
   Ability* used = ability(1, 0, "Plain", "Spark");
   caster->onAbilityActivated(used, enemy->getUnits().front());
   caster->onAbilityActivated(used, enemy->getUnits().front());
   EXPECT_EQ("Plain", shown(caster, 1));
   EXPECT_EQ("Plain", shown(caster, 2));
   EXPECT_EQ("Spark", shown(enemy, 2));

   // Slots 1..31 in use on the first unit: nothing more is shown anywhere.
   Unit* first = caster->getUnits().front();
   for (S32 slot = 3; slot < 32; ++slot)
      ASSERT_TRUE(first->mountUnitImage(UnitResources::getInstance().findImage("Spark"), slot, -1, true));
   ASSERT_EQ(-1, caster->findFreeImageSlot());
   caster->onAbilityActivated(used, nullptr);
   EXPECT_EQ(2u, caster->getCasterImageSlots().size());
   EXPECT_EQ(2u, std::bitset<32>(caster->getUnits().back()->getMountedSlotMask()).count());

   // Expiring a slot takes it off every unit.
   caster->expireCasterImage(1);
   EXPECT_EQ("", shown(caster, 1));
   EXPECT_EQ(1u, caster->getCasterImageSlots().count(2));
}

TEST_F(SquadVisualsTest, ASlotEmptiedBehindTheSquadsBackKeepsNoOldTimeOut)
{
   Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
   Ability* glowing = ability(1, 0, "Glow", "Glow");
   caster->onAbilityActivated(glowing, nullptr);
   ASSERT_EQ("Glow", shown(caster, 1));
   advance(kGlowMs / 2);
   for (Unit* unit : caster->getUnits())
      unit->unmountUnitImage(1);
   // The slot now holds a target image: the old caster entry is gone.
   caster->mountTargetImage(glowing);
   ASSERT_EQ("Glow", shown(caster, 1));
   EXPECT_EQ(0u, caster->getCasterImageSlots().count(1));
   EXPECT_EQ(1u, caster->getTargetImageSlots().count(1));
   advance(kGlowMs / 2 + 64); // past the first image's time-out
   EXPECT_EQ("Glow", shown(caster, 1));
   advance(kGlowMs / 2);
   EXPECT_EQ("", shown(caster, 1));
}

TEST_F(SquadVisualsTest, AModifiersImageLastsWhileTheSquadCarriesIt)
{
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   const std::shared_ptr<Modifier> lasting = modifier(601, "Plain");
   squad->getStats().addModifier(lasting, nullptr, nullptr, false);
   EXPECT_EQ("Plain", shown(squad, 1));
   ASSERT_EQ(1u, squad->getModifierVisuals().count(601));
   EXPECT_EQ(1, squad->getModifierVisuals().at(601).slot);
   // Refreshing the modifier shows nothing twice.
   squad->getStats().addModifier(lasting, nullptr, nullptr, false);
   EXPECT_EQ("", shown(squad, 2));

   squad->getStats().removeModifierWithEffects(lasting);
   EXPECT_EQ("", shown(squad, 1));
   EXPECT_TRUE(squad->getModifierVisuals().empty());
   EXPECT_TRUE(squad->getCasterImageSlots().empty());

   // A ring name shows no image on the host.
   squad->getStats().addModifier(modifier(602, "SelectRing"), nullptr, nullptr, false);
   EXPECT_EQ(0u, squad->getUnits().front()->getMountedSlotMask());
}

TEST_F(SquadVisualsTest, AModifierWhoseImageRanOutLeavesTheSlotsNextImageInPlace)
{
   Squad* squad = squadOf(2, 1, Point3F(0, 0, 0));
   const std::shared_ptr<Modifier> timed = modifier(603, "Glow");
   squad->getStats().addModifier(timed, nullptr, nullptr, false);
   ASSERT_EQ("Glow", shown(squad, 1));
   advance(kGlowMs + 32);
   ASSERT_EQ("", shown(squad, 1));
   EXPECT_TRUE(squad->getModifierVisuals().empty());
   EXPECT_TRUE(squad->getStats().hasModifier(timed)); // the modifier itself lasts a minute

   // The free slot 1 now shows an ability's image; the modifier's removal
   // leaves it.
   squad->onAbilityActivated(ability(7, 0, "Plain", ""), nullptr);
   ASSERT_EQ("Plain", shown(squad, 1));
   squad->getStats().removeModifierWithEffects(timed);
   EXPECT_EQ("Plain", shown(squad, 1));
   EXPECT_EQ(1u, squad->getCasterImageSlots().count(1));
}
} // namespace
