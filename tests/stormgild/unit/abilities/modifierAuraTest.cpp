// Modifier auras: made by script, their filters 1 to 6, squads entering and
// leaving, switching off and on, a squad that held the modifier already, a
// deleted squad, an aura without modifier, and a building whose aura keeps
// the gifts of that modifier alive.
#include "../soldierWorld.h"

#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/unit/abilities/modifierAura.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <set>

using namespace Thaumarchs;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::ServerCoupling;
using records::ModifierRecord;
using M = Thaumarchs::GameServer::Modifier;

namespace
{
// A squad with the mob type bit.
class MobSquadProbe : public Squad
{
public:
   // The bit is or'ed in, so the type bits set by the Squad constructor stay.
   MobSquadProbe() { mTypeMask |= MobObjectType; }
};

// Mob squads a player controls.
class ControlHooks : public SquadHooks
{
public:
   // A squad counts as controlled only once a test has inserted its address, so a mob is wild by
   // default.
   bool isPlayerControlled(const Squad& mob) override { return controlled.count(&mob) != 0; }
   // Compared by address and not owned; the fixture keeps the squads.
   std::set<const Squad*> controlled;
};

// Gives each test a registered match that knows one modifier, number 30, worth 10 defence. The
// tests place squads and auras, call tick() themselves and then read the squads' stats.
class ModifierAuraTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = keep(new Match);
      ASSERT_TRUE(match->registerObject());
      ServerCoupling::getInstance()->setMatch(match);
      ModifierRecord record;
      record.id = 30;
      record.name = "Blessing";
      record.amount(M::Defence, 10.0f);
      blessing = record.read();
      // The script function looks a modifier up by its number in the match, so 30 can be found
      // there and 31 cannot.
      match->mItems.push_back(blessing);
   }
   void TearDown() override
   {
      // The hooks go first: they may point to an object on the stack of a test that has already
      // returned, while the base still has squads to clean up.
      SquadHooks::install(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // Units stand one apart along x, starting at the given point. The type parameter lets a test
   // place a mob squad, which it still gets back as a plain Squad.
   template <class T = Squad> Squad* squadAt(const Point3F& at, S32 count = 2)
   {
      Squad* squad = new T;
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
         makeSoldier(at + Point3F(F32(i), 0, 0), squad);
      return squad;
   }
   // Shifts the units and leaves the squad object alone, since the aura judges a squad by where
   // its units stand.
   static void moveSquad(Squad* squad, const Point3F& by)
   {
      for (Unit* unit : squad->getUnits())
         unit->setPosition(unit->getPosition() + by);
   }
   // Switching the aura on hands out nothing yet; squads receive the modifier at its next tick.
   ModifierAura* auraAt(const Point3F& at, F32 radius)
   {
      ModifierAura* aura = ModifierAura::create(at, radius, blessing);
      EXPECT_TRUE(aura);
      keep(aura);
      aura->setEnabled(true);
      return aura;
   }
   // Asks the squad and not the aura, so the same modifier given by another source counts too.
   bool blessed(Squad* squad) const { return squad->getStats().hasModifier(blessing); }

   Match* match = nullptr;
   std::shared_ptr<M> blessing;
};

TEST_F(ModifierAuraTest, ScriptsMakeAurasOfModifiersTheMatchKnows)
{
   // Without a match (setting none deletes the old one), then with a new one.
   ServerCoupling::getInstance()->setMatch(nullptr);
   // "-1" is the answer when no aura could be made: here for want of a match, further down because
   // the match does not know the number.
   EXPECT_EQ("-1", eval("return ModifierAura::createModifierAura(\"1 2 3\", 30, 5);"));
   match = keep(new Match);
   ASSERT_TRUE(match->registerObject());
   match->mItems.push_back(blessing);
   ServerCoupling::getInstance()->setMatch(match);
   EXPECT_EQ("-1", eval("return ModifierAura::createModifierAura(\"1 2 3\", 31, 5);"));
   // The group must exist before the aura is made, because the new aura is expected to be a member
   // of it.
   eval("new SimGroup(MissionCleanup);");
   const std::string id = eval("return ModifierAura::createModifierAura(\"1 2 3\", 30, 5);");
   auto* aura = dynamic_cast<ModifierAura*>(Sim::findObject(id.c_str()));
   ASSERT_TRUE(aura);
   keep(aura);
   EXPECT_TRUE(aura->isEnabled());
   EXPECT_EQ(Point3F(1, 2, 3), aura->getPosition());
   EXPECT_FLOAT_EQ(5.0f, aura->getRadius());
   EXPECT_EQ(blessing, aura->getModifier());
   EXPECT_EQ("1", eval("return MissionCleanup.isMember(" + id + ");"));
   struct Case
   {
      const char* word;
      S32 filter;
   };
   // The words go to one aura in turn, so an expected value can be the one left by the case
   // before: "Mobsquad" with a small s still reads 1 after "PlayerSquad", and "Nobody" still reads
   // 5 after "Everyone".
   for (const Case& c : {Case{"everyone", 5}, Case{"PlayerSquad", 1}, Case{"Mobsquad", 1}, Case{"MobSquad", 2},
                         Case{"Everyone", 5}, Case{"Nobody", 5}})
   {
      eval(id + ".setApplyOnType(\"" + c.word + "\");");
      EXPECT_EQ(c.filter, aura->getFilter()) << c.word;
   }
   eval(id + ".setEnabled(false);");
   EXPECT_FALSE(aura->isEnabled());
   eval("MissionCleanup.delete();");
}

TEST_F(ModifierAuraTest, TheFiltersChooseTheSquads)
{
   ControlHooks hooks;
   SquadHooks::install(&hooks);
   Squad* player = squadAt(Point3F(0, 0, 0));
   player->setPlayerId(3);
   Squad* mob = squadAt<MobSquadProbe>(Point3F(0, 3, 0));
   mob->setPlayerId(4);
   // This number equals the owner id given to the aura below, which is how filter 6 finds this
   // squad.
   mob->setSpawnDataId(77);
   Squad* tamed = squadAt<MobSquadProbe>(Point3F(0, -3, 0));
   tamed->setPlayerId(3);
   // Tamed has the mob type bit but is controlled and shares the player's id 3, so it is expected
   // to go with the player squad in every row.
   hooks.controlled.insert(tamed);
   struct Case
   {
      S32 filter;
      bool player, mob, tamed;
   };
   // Filters 1 and 2 part controlled from wild squads, 3 and 4 part the aura's team 3 from the
   // others, 5 takes everyone and 6 goes by the owner id. 7 lies outside the known filters and
   // reaches nobody.
   const Case cases[] = {
      {1, true, false, true}, {2, false, true, false}, {3, true, false, true},
      {4, false, true, false}, {5, true, true, true}, {6, false, true, false}, {7, false, false, false},
   };
   for (const Case& c : cases)
   {
      ModifierAura* aura = auraAt(Point3F(0, 0, 0), 10.0f);
      aura->setFilter(c.filter);
      aura->setTeam(3);
      aura->setOwnerId(77);
      aura->tick();
      EXPECT_EQ(c.player, blessed(player)) << c.filter;
      EXPECT_EQ(c.mob, blessed(mob)) << c.filter;
      EXPECT_EQ(c.tamed, blessed(tamed)) << c.filter;
      // Every aura stays alive until TearDown, so each must take its modifier back here or the
      // next case would start with blessed squads.
      aura->setEnabled(false);
      EXPECT_FALSE(blessed(player) || blessed(mob) || blessed(tamed)) << c.filter;
   }
}

TEST_F(ModifierAuraTest, SquadsHoldTheModifierWhileAUnitIsInside)
{
   ModifierAura* aura = auraAt(Point3F(0, 0, 0), 10.0f);
   Squad* squad = squadAt(Point3F(8, 0, 0), 3); // units at 8, 9 and 10
   aura->tick();
   EXPECT_TRUE(blessed(squad));
   // These squads get no base stats, so the defence is the modifier's 10 alone.
   for (Unit* unit : squad->getUnits())
      EXPECT_FLOAT_EQ(10.0f, unit->getDefence());
   moveSquad(squad, Point3F(2.5f, 0, 0)); // 10.5 and on: outside
   aura->tick();
   EXPECT_FALSE(blessed(squad));
   EXPECT_FALSE(aura->affects(squad));
   for (Unit* unit : squad->getUnits())
      EXPECT_FLOAT_EQ(0.0f, unit->getDefence());
   // The units now stand at 9.5, 10.5 and 11.5: one inside the radius of 10 is enough for the
   // whole squad.
   moveSquad(squad, Point3F(-1.0f, 0, 0));
   aura->tick();
   EXPECT_TRUE(blessed(squad));
   // Off takes it away at once; on gives it back at the next tick.
   aura->setEnabled(false);
   EXPECT_FALSE(blessed(squad));
   aura->tick();
   EXPECT_FALSE(blessed(squad));
   aura->setEnabled(true);
   aura->tick();
   EXPECT_TRUE(blessed(squad));
   EXPECT_EQ(1u, squad->getStats().getModifierList().size());
   aura->tick();
   EXPECT_EQ(1u, squad->getStats().getModifierList().size());
}

TEST_F(ModifierAuraTest, ASquadThatHeldTheModifierGetsNoSecondAndLosesItOnLeaving)
{
   ModifierAura* aura = auraAt(Point3F(0, 0, 0), 5.0f);
   Squad* squad = squadAt(Point3F(1, 0, 0));
   // Given directly, so the aura meets a squad that already holds its modifier.
   squad->getStats().addModifier(blessing, nullptr, nullptr, false);
   aura->tick();
   EXPECT_EQ(1u, squad->getStats().getModifierList().size());
   // The aura counts the squad as its own although it added no entry, and that is why leaving also
   // ends the gift it did not make.
   EXPECT_TRUE(aura->affects(squad));
   moveSquad(squad, Point3F(50, 0, 0));
   aura->tick();
   EXPECT_FALSE(blessed(squad));
}

TEST_F(ModifierAuraTest, ADeletedSquadIsDroppedWithoutAModifierOperation)
{
   ModifierAura* aura = auraAt(Point3F(0, 0, 0), 5.0f);
   Squad* squad = squadAt(Point3F(1, 0, 0));
   aura->tick();
   ASSERT_EQ(1u, aura->getAffectedCount());
   for (Unit* unit : squad->getUnits())
      unit->deleteObject();
   squad->deleteObject();
   // The capture opens after the deletions, so it holds only what the aura's tick logs.
   ConsoleCapture capture;
   aura->tick();
   EXPECT_EQ(0u, aura->getAffectedCount());
   EXPECT_FALSE(logged(capture, "[UNITBUFF]"));
}

TEST_F(ModifierAuraTest, AnAuraWithoutModifierWarnsEveryTickAndDoesNothing)
{
   // Made with new, because create() returns null when it gets no modifier.
   auto* aura = keep(new ModifierAura);
   ASSERT_TRUE(aura->registerObject());
   Squad* squad = squadAt(Point3F(0, 0, 0));
   aura->tick();
   EXPECT_FALSE(squad->getStats().hasModifier(blessing));
   aura->setEnabled(true);
   // The tick of the disabled aura lies before the capture; the two enabled ticks after it give
   // one warning each.
   ConsoleCapture capture;
   aura->tick();
   aura->tick();
   EXPECT_EQ(2u, capture.warnings().size());
   EXPECT_EQ("Warning, Modifier Aura is disabled. Modifier doesn't exist", capture.warnings()[0]);
   EXPECT_EQ(nullptr, ModifierAura::create(Point3F(0, 0, 0), 4.0f, nullptr));
}

TEST_F(ModifierAuraTest, ABuildingsAuraKeepsTheGiftsOfItsModifierAlive)
{
   // This turns the modifier into a gift that lasts only while a source is near.
   blessing->setAuraReference(10.0f);
   for (bool carried : {true, false})
   {
      Squad* squad = squadAt(Point3F(0, 0, 0));
      UnitProbe* tower = makeUnit(Point3F(3, 0, 0), false);
      tower->addTypeBits(ModifierAura::BuildingObjectType);
      // The aura's own spot at 60 with radius 1 is far from the squad, so only a carrier standing
      // at 3 can keep the gift alive.
      ModifierAura* aura = ModifierAura::create(Point3F(60, 0, 0), 1.0f, blessing);
      keep(aura);
      if (carried)
         aura->setCarrier(tower);
      squad->getStats().addModifier(blessing, nullptr, nullptr, false);
      // 40 ticks of 32 ms are 1.28 s, enough to pass the one-second pulse at which a gift without
      // a source ends.
      for (S32 t = 0; t < 40; ++t)
         squad->getStats().tickModifiers();
      EXPECT_EQ(carried, blessed(squad)) << carried;
      // The tower and aura of the first round must be gone, or they could still serve as a source
      // in the second.
      for (Unit* unit : squad->getUnits())
         unit->deleteObject();
      squad->deleteObject();
      tower->deleteObject();
      aura->deleteObject();
   }
}
} // namespace
