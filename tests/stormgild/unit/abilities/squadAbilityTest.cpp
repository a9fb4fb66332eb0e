// A squad's abilities: the resolution by kind (a table: dispel by the
// squad's generator, resurrect, area filters, aura, summon, teleport,
// charge) and a hostile ability on an immune squad; area and aura walks
// whose death callbacks delete what they found; a summon of 1000 ms
// whose units die on its 32nd tick; and a client's use over the local
// battle connection: resolved on the host in range, a pending cast out of
// range, ignored when another connection sends it for that squad.
#include "../soldierWorld.h"

#include "../../../core/consoleCapture.h"
#include "../../recordSupport.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/abilities/abilityHooks.h"
#include "stormgild/unit/squad/squadStats.h"
#include "stormgild/unit/squad/squadSummon.h"
#include "stormgild/unit/abilities/squadUseAbility.h"
#include "../../../localConnectionFrame.h"

using namespace Thaumarchs;
using Thaumarchs::GameServer::Ability;
using Thaumarchs::GameServer::Match;
using Thaumarchs::GameServer::Modifier;
using Thaumarchs::GameServer::ServerCoupling;

namespace
{
// Stands in for the match flow and keeps just the latest call, so a test reads what a resurrection
// or a summon was asked to do without a real one taking place.
struct HookProbe : AbilityHooks
{
   void resurrect(Squad& target, Squad* caster, Ability&) override
   {
      resurrected = &target;
      by = caster;
   }
   void summon(Squad* caster, Ability&, const Point3F& point) override
   {
      by = caster;
      summonedAt = point;
   }
   Squad* resurrected = nullptr;
   // Written by both hooks, so a test that checks one after the other has to clear it in between.
   Squad* by = nullptr;
   Point3F summonedAt{0, 0, 0};
};

// Base for the tests below: a running match, the probe installed as the ability hooks, and helpers
// that make modifiers, abilities and squads known to that match.
class SquadAbilityTest : public SoldierWorld
{
protected:
   void SetUp() override
   {
      match = startBattleMatch(0.2f);
      AbilityHooks::install(&hooks);
   }
   // The probe is a member of the fixture, so it is uninstalled before it dies with the test. The
   // world's objects go next, and the coupling is destroyed last.
   void TearDown() override
   {
      AbilityHooks::install(nullptr);
      SoldierWorld::TearDown();
      ServerCoupling::destroyInstance();
   }
   // Builds a modifier from its record and puts it in the match's items, where an ability naming
   // its id finds it. The pointer returned is the one the tests look for on a squad. Its 60000 ms
   // outlast the few ticks a test runs.
   std::shared_ptr<Modifier> modifier(S32 id, bool harmful, bool dispellable = false)
   {
      records::ModifierRecord record;
      record.id = id;
      record.duration = 60000.0f;
      record.harmful = harmful;
      record.dispellable = dispellable;
      std::shared_ptr<Modifier> made = record.read();
      match->mItems.push_back(made);
      return made;
   }
   // Builds a registered ability and hands it to the match. The record's read() yields an owning
   // pointer, so release() gives that ownership up before adoptAbility takes the object over. A
   // modifier id of 0 leaves the ability without a modifier.
   Ability* ability(U32 id, U32 flags, F32 range = 100.0f, F32 radius = 0.0f, U32 modifierId = 0)
   {
      records::AbilityRecord record;
      record.id = id;
      record.flags = flags;
      record.range = range;
      record.radius = radius;
      record.reuseTime = 2000.0f;
      record.modifierIds[0] = modifierId;
      Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   }
   // Makes a squad whose soldiers stand one unit apart along x from the start point: two soldiers
   // at (60, 0, 0) stand at 60 and 61, with their centre at 60.5.
   Squad* squadOf(S32 count, S32 team, const Point3F& start)
   {
      auto* squad = new Squad("Guards", count, 7);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
         soldier(start + Point3F(F32(i), 0, 0), squad)->setTeam(team);
      // The centre is worked out once the soldiers are in place, since ranges and auras are
      // measured from it.
      squad->calcCenter();
      return squad;
   }
   // A soldier of 100 hit points.
   SoldierProbe* soldier(const Point3F& at, Squad* squad)
   {
      SoldierProbe* unit = makeSoldier(at, squad);
      unit->setMaxDamage(100.0f);
      unit->mHitPoints = 100.0f;
      return unit;
   }
   // Asks for this very modifier object, so another one with similar values would not count.
   static bool carries(Squad* squad, const std::shared_ptr<Modifier>& modifier)
   {
      return squad->getStats().hasModifier(modifier);
   }

   Match* match = nullptr;
   HookProbe hooks;
};

TEST_F(SquadAbilityTest, EachKindOfAbilityResolvesOnItsTarget)
{
   const std::shared_ptr<Modifier> mark = modifier(501, true);
   Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* friendNear = squadOf(2, 1, Point3F(0, 4, 0));
   Squad* enemy = squadOf(2, 2, Point3F(4, 0, 0));
   Squad* enemyFar = squadOf(2, 2, Point3F(60, 0, 0));
   // The uses in this test that are aimed at the enemy share this target unit, so what its squad
   // receives shows whether the final step ran.
   Unit* enemyUnit = enemy->getUnits().front();

   // Area, hostile only, radius 10 round (4, 0): the enemy squad only.
   enemy->handleAbility(ability(1, Ability::AreaEffect | Ability::Hostile, 100, 10, 501), enemyUnit,
                        Point3F(4, 0, 0), caster);
   // The friendly squad at (0, 4) is about 5.7 from the point and so within the radius of 10; its
   // team alone keeps it out. The far squad, 56 away, is out of reach.
   EXPECT_TRUE(carries(enemy, mark));
   EXPECT_FALSE(carries(friendNear, mark));
   EXPECT_FALSE(carries(caster, mark));
   EXPECT_FALSE(carries(enemyFar, mark));
   // Taken off again so that the next case cannot pass on a mark left by this one.
   enemy->getStats().removeModifierWithEffects(mark);

   // Area, friendly only: the caster's team round the point; the target
   // unit's squad takes the modifiers in the final step.
   enemy->handleAbility(ability(2, Ability::AreaEffect | Ability::Friendly, 100, 3, 501), enemyUnit,
                        Point3F(0, 2, 0), caster);
   // The caster and its friend each have a soldier 2 from the point (0, 2), inside the radius of
   // 3. The enemy's nearest soldier is about 4.5 away, so its mark can come from the final step
   // alone.
   EXPECT_TRUE(carries(caster, mark));
   EXPECT_TRUE(carries(friendNear, mark));
   EXPECT_FALSE(carries(enemyFar, mark));
   EXPECT_TRUE(carries(enemy, mark));
   for (Squad* squad : {caster, friendNear, enemy})
      squad->getStats().removeModifierWithEffects(mark);

   // Area naming neither side: nobody, not even the target unit's squad.
   enemy->handleAbility(ability(3, Ability::AreaEffect, 100, 10, 501), enemyUnit, Point3F(4, 0, 0), caster);
   for (Squad* squad : {caster, friendNear, enemy})
      EXPECT_FALSE(carries(squad, mark));

   // Aura (friendly) round the caster's centre with radius 6.
   enemy->handleAbility(ability(4, Ability::TargetInRange | Ability::Friendly, 100, 6, 501), enemyUnit,
                        Point3F(4, 0, 0), caster);
   // The aura is measured from the caster's centre at (0.5, 0), not from the point passed in: the
   // friendly squad's centre is 4 away, within 6. The enemy is closer still, but on the other
   // team.
   EXPECT_TRUE(carries(caster, mark));
   EXPECT_TRUE(carries(friendNear, mark));
   EXPECT_FALSE(carries(enemy, mark)) << "an aura skips the final step";
   caster->getStats().removeModifierWithEffects(mark);
   friendNear->getStats().removeModifierWithEffects(mark);

   // A plain ability: its modifiers go to the target unit's squad.
   enemy->handleAbility(ability(5, Ability::Hostile, 100, 0, 501), enemyUnit, Point3F(4, 0, 0), caster);
   EXPECT_TRUE(carries(enemy, mark));
   enemy->getStats().removeModifierWithEffects(mark);

   // Resurrect and summon go to the match flow.
   enemy->handleAbility(ability(6, Ability::Resurrect), enemyUnit, Point3F(4, 0, 0), caster);
   EXPECT_EQ(enemy, hooks.resurrected);
   EXPECT_EQ(caster, hooks.by);
   // Without this reset the check after the summon would pass on the caster left by the
   // resurrection.
   hooks.by = nullptr;
   caster->handleAbility(ability(7, Ability::Summon), caster->getUnits().front(), Point3F(9, 8, 0), caster);
   EXPECT_EQ(caster, hooks.by);
   EXPECT_EQ(Point3F(9, 8, 0), hooks.summonedAt);

   // Teleport inside the map: the target squad stands at the point; a point
   // outside the map moves nothing.
   OpenSquare map;
   MapBoundary::install(&map);
   enemyFar->handleAbility(ability(9, Ability::Teleport), enemyFar->getUnits().front(), Point3F(20, 200, 0),
                           caster);
   // The y of 200 lies outside the map, so the squad must still be centred on its starting place,
   // between the soldiers at 60 and 61.
   EXPECT_LT((enemyFar->calcCenter(true) - Point3F(60.5f, 0, 0)).len(), 0.01f);
   enemyFar->handleAbility(ability(8, Ability::Teleport), enemyFar->getUnits().front(), Point3F(20, 20, 0),
                           caster);
   // The wider tolerance leaves room for the soldiers to be spread round the point instead of
   // standing exactly on it.
   EXPECT_LT((enemyFar->calcCenter(true) - Point3F(20, 20, 0)).len(), 3.0f);
}

// "onDeath" may delete whatever an area or an aura found further on (the
// unit that died, the caster): the walk skips what is gone and goes on to
// the squads beyond.
TEST_F(SquadAbilityTest, AreaAndAuraWalkOnWhenDeathCallbacksDeleteWhatTheyFound)
{
   // A loss of 1000 health against soldiers of 100 kills at once, so the death callback runs while
   // the walk is still handing out the modifier. The record is filled in here because the
   // fixture's helper sets no health amount.
   records::ModifierRecord lethal;
   lethal.id = 901;
   lethal.harmful = true;
   lethal.armorPiercing = true;
   lethal.duration = 60000.0f;
   lethal.amount(Modifier::Health, -1000.0f);
   match->mItems.push_back(lethal.read());
   struct Case
   {
      U32 kind;
      const char* onDeath;
   };
   // Both kinds of walk meet both deletions: the dying unit itself, and the caster on the first
   // death. The isObject test is needed because later deaths run the same callback when the caster
   // is already gone.
   const Case cases[] = {
      {Ability::AreaEffect, "%this.delete();"},
      {Ability::TargetInRange, "%this.delete();"},
      {Ability::AreaEffect, "if (isObject($caster)) $caster.delete();"},
      {Ability::TargetInRange, "if (isObject($caster)) $caster.delete();"},
   };
   // The match keeps the abilities of earlier cases, so each case takes a fresh id.
   U32 id = 10;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.kind == Ability::AreaEffect ? "area: " : "aura: ") + c.onDeath);
      // Redefines the script callback for this case and sets the death count back to zero.
      eval(std::string("$deaths = 0; function Unit::onDeath(%this) { $deaths++; ") + c.onDeath + " }");
      Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
      Squad* near = squadOf(3, 2, Point3F(4, 0, 0));
      // Within reach of both kinds: about 7.2 from the area's point (4, 0) and 6 from the caster's
      // centre, against a radius of 10.
      Squad* beyond = squadOf(2, 2, Point3F(0, 6, 0));
      Squad* far = squadOf(2, 2, Point3F(60, 0, 0));
      eval("$caster = " + std::string(caster->getIdString()) + ";");
      std::vector<SimObjectPtr<Unit>> spared;
      // Object handles turn null when their object is deleted. Plain pointers taken here could
      // dangle once the callbacks have run, so everything is collected before the ability is used.
      std::vector<SimObjectPtr<SimObject>> everything;
      for (Squad* squad : {caster, near, beyond, far})
      {
         everything.emplace_back(squad);
         for (Unit* unit : squad->getUnits())
         {
            everything.emplace_back(unit);
            // The caster's units and the far squad's must live through the use, even in the cases
            // where the caster's squad is deleted.
            if (squad == caster || squad == far)
               spared.emplace_back(unit);
         }
      }
      near->handleAbility(ability(id++, c.kind | Ability::Hostile, 100, 10, 901), near->getUnits().front(),
                          Point3F(4, 0, 0), caster);
      // Three deaths in the near squad and two in the one beyond make five. A walk that stopped at
      // the first deleted object would count fewer, and one that hit a unit twice might count
      // more.
      EXPECT_EQ("5", eval("return $deaths;")) << "every hostile unit in reach, the squad beyond included";
      for (const SimObjectPtr<Unit>& unit : spared)
         EXPECT_TRUE(unit && !unit->isDead());
      // The empty function replaces the deleting one before the cleanup, so a later death neither
      // deletes nor counts anything.
      eval("function Unit::onDeath(%this) { }");
      // The next case puts its squads on the same spots, so the survivors of this one have to go
      // first. Handles already null belong to objects the callbacks deleted.
      for (SimObjectPtr<SimObject>& object : everything)
         if (object)
            object->deleteObject();
   }
}

TEST_F(SquadAbilityTest, ADispelTakesOneModifierChosenByTheSquadsGenerator)
{
   // A hostile dispel has two candidates here, because 603 cannot be dispelled and 604 is harmful.
   const std::shared_ptr<Modifier> buffs[] = {modifier(601, false, true), modifier(602, false, true)};
   const std::shared_ptr<Modifier> kept = modifier(603, false, false);
   const std::shared_ptr<Modifier> debuff = modifier(604, true, true);
   Squad* caster = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(1, 2, Point3F(4, 0, 0));
   for (const std::shared_ptr<Modifier>& m : {buffs[0], buffs[1], kept, debuff})
      enemy->getStats().addModifier(m, nullptr, nullptr, false);
   // A copy of the squad's generator, taken before the dispel, draws the number the dispel is
   // about to draw without advancing the squad's own. The remainder by 2 picks among the two buffs
   // in the order they were added, so an extra draw or another order in the dispel would break
   // this test.
   MRandomLCG generator = enemy->getRandom();
   const std::shared_ptr<Modifier>& chosen = buffs[generator.nextRaw() % 2];

   Ability* hostileDispel = ability(1, Ability::Dispel | Ability::Hostile);
   enemy->handleAbility(hostileDispel, enemy->getUnits().front(), Point3F(4, 0, 0), caster);
   EXPECT_FALSE(carries(enemy, chosen));
   EXPECT_TRUE(carries(enemy, chosen == buffs[0] ? buffs[1] : buffs[0]));
   EXPECT_TRUE(carries(enemy, kept)) << "not dispellable";
   EXPECT_TRUE(carries(enemy, debuff)) << "a hostile dispel takes buffs";

   // A friendly dispel takes the debuff; then nothing is left to take.
   Ability* friendlyDispel = ability(2, Ability::Dispel | Ability::Friendly);
   enemy->handleAbility(friendlyDispel, enemy->getUnits().front(), Point3F(4, 0, 0), caster);
   EXPECT_FALSE(carries(enemy, debuff));
   // With the debuff gone no harmful modifier is left, so a second friendly dispel must leave the
   // list at the same length, the remaining buff included.
   const size_t left = enemy->getStats().getModifierList().size();
   enemy->handleAbility(friendlyDispel, enemy->getUnits().front(), Point3F(4, 0, 0), caster);
   EXPECT_EQ(left, enemy->getStats().getModifierList().size());
}

TEST_F(SquadAbilityTest, AHostileAbilityHasNoEffectOnAnImmuneSquad)
{
   const std::shared_ptr<Modifier> mark = modifier(701, true);
   Squad* caster = squadOf(1, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(1, 2, Point3F(4, 0, 0));
   enemy->setImmune(true);
   // Built by hand because the fixture's helper sets neither health nor armour piercing. With both
   // a health loss and a modifier, the test sees that immunity holds back the two of them.
   records::AbilityRecord record;
   record.id = 9;
   record.flags = Ability::Hostile;
   record.health = -40.0f;
   record.armorPiercing = true;
   record.modifierIds[0] = 701;
   Ability* strike = record.read().release();
   ASSERT_TRUE(strike->registerObject());
   match->adoptAbility(strike);
   Unit* unit = enemy->getUnits().front();
   const F32 before = unit->getDamageLevel();
   // Set beforehand to show that the mark of being targeted is cleared even when the ability has
   // no effect.
   enemy->setTargetedByAbility(true);
   enemy->handleAbility(strike, unit, unit->getPosition(), caster);
   EXPECT_FLOAT_EQ(before, unit->getDamageLevel());
   EXPECT_FALSE(carries(enemy, mark));
   EXPECT_FALSE(enemy->isTargetedByAbility());

   enemy->setImmune(false);
   enemy->handleAbility(strike, unit, unit->getPosition(), caster);
   // The damage level counts upwards, so a health change of -40 raises it by 40. The same ability
   // object works now, which shows that immunity is looked up at each use.
   EXPECT_FLOAT_EQ(before + 40.0f, unit->getDamageLevel());
   EXPECT_TRUE(carries(enemy, mark));
}

TEST_F(SquadAbilityTest, AChargeNeedsTheMatchsChargeModifier)
{
   Squad* caster = squadOf(2, 1, Point3F(0, 0, 0));
   Squad* enemy = squadOf(2, 2, Point3F(8, 0, 0));
   Ability* charge = ability(1, Ability::SquadCharging | Ability::Hostile);
   {
      // The capture covers the first attempt alone. With no charge modifier named in the match the
      // charge is refused with this error, and the caster can still attack.
      ConsoleCapture capture;
      caster->handleAbility(charge, enemy->getUnits().front(), Point3F(8, 0, 0), caster);
      EXPECT_TRUE(logged(capture, "ERROR; No Charge Modifier is present"));
   }
   EXPECT_TRUE(caster->isAttackEnabled());

   const std::shared_ptr<Modifier> rush = modifier(801, false);
   // The match names the charge modifier by id, so the modifier 801 made above has to be among its
   // items for the charge to find it.
   match->mNamedModifiers["ChargeModifierId"] = 801;
   caster->handleAbility(charge, enemy->getUnits().front(), Point3F(8, 0, 0), caster);
   // A charge changes the caster, not its target: it carries the modifier, keeps the enemy as
   // target squad and remembers the ability, while its attacks and abilities are switched off.
   EXPECT_TRUE(caster->isCharging());
   EXPECT_FALSE(caster->isAttackEnabled());
   EXPECT_FALSE(caster->isAbilitiesEnabled());
   EXPECT_TRUE(carries(caster, rush));
   EXPECT_EQ(enemy, caster->getTargetSquad());
   EXPECT_EQ(charge, caster->getChargeAbility());
}

TEST_F(SquadAbilityTest, ASummonOfOneSecondDiesOnItsThirtySecondTick)
{
   Squad* caster = squadOf(1, 1, Point3F(0, 0, 0));
   auto* summon = new SquadSummon(2, "Wolves", caster, 3);
   summon->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
   ASSERT_TRUE(summon->registerObject());
   keep(summon);
   summon->setLifeTime(1000.0f);
   for (S32 i = 0; i < 2; ++i)
      soldier(Point3F(F32(i), 5, 0), summon)->setTeam(1);
   // A tick is 32 ms: 31 ticks make 992 ms, short of the 1000, and the 32nd makes 1024 and ends
   // the summon's life.
   for (S32 tick = 1; tick <= 31; ++tick)
      summon->simulateTick(nullptr);
   EXPECT_TRUE(summon->hasLivingUnit());
   summon->simulateTick(nullptr);
   EXPECT_FALSE(summon->hasLivingUnit());
   // The script still reads the full life time after the units have died, so the value is the one
   // that was set and not what remains of it.
   EXPECT_EQ("1000", eval("return " + std::string(summon->getIdString()) + ".getLifeTime();"));

   // Its last unit gone, a share of its threat goes to the summoner.
   summon->setThreat(200.0f);
   caster->setThreat(1.0f);
   for (Unit* unit : summon->getUnits())
      summon->removeUnit(unit);
   // The summoner's own 1 grows by 2, one hundredth of the summon's 200.
   EXPECT_FLOAT_EQ(3.0f, caster->getThreat());
}

TEST_F(SquadAbilityTest, AUsesGhostIndexOutsideTheGhostTableIsAPacketError)
{
   ability(1, Ability::Hostile);
   struct Case
   {
      S32 squad;
      S32 target;
      bool error;
   };
   // An index of -1 stands for no object and is accepted; 4095 is the last index of the table and
   // 4096 the first beyond it. The other negative values, down to the lowest 32-bit one, are
   // errors, whether they come as squad or as target.
   for (const Case& c : {Case{-1, -1, false}, Case{4095, 0, false}, Case{4096, -1, true}, Case{-1, -2, true},
                         Case{S32(0x80000000), -1, true}})
   {
      U8 bytes[64] = {};
      BitStream out(bytes, sizeof(bytes));
      // Written in the order unpack reads it: ability id, squad index, target index, then the
      // packed point.
      out.write(S32(1));
      out.write(c.squad);
      out.write(c.target);
      out.writePackedPoint(Point3F(1, 2, 0), SquadUseAbilityEvent::PointScale);
      NetConnection connection;
      BitStream in(bytes, sizeof(bytes));
      // The packet error is shared by all connections, so it is cleared before the read to see
      // this event's error alone, and again afterwards to leave none behind.
      NetConnection::setPacketError("");
      SquadUseAbilityEvent use;
      use.unpack(&connection, &in);
      EXPECT_EQ(c.error, NetConnection::getPacketError()[0] != 0) << c.squad << " " << c.target;
      NetConnection::setPacketError("");
      // A bad ghost index does not keep the ability from being found by its id.
      EXPECT_TRUE(use.mAbility) << "the match's ability 1";
   }
}

// --- a client's use over the host's local battle connection -------------------------------------

class SquadUseOverTheConnection : public SquadAbilityTest
{
protected:
   // The match has to know player 1 as its host before the connection is made. An empty string
   // from connectLocal means success, and the host's end is then found as the battle connection.
   void SetUp() override
   {
      SquadAbilityTest::SetUp();
      // The local connection stands for the host player, 1.
      match->mLocalPlayerId = 1;
      match->addPlayer(1);
      match->setHostPlayer(1);
      eval("if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      client = keep(new ThaumarchsConnection);
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = ThaumarchsConnection::getBattleConnection();
      ASSERT_TRUE(host);
      keep(static_cast<SimObject*>(host));
   }
   // The connections go before the base class takes down the squads and the match. Handles are
   // used because one end may already be gone when its turn comes.
   void TearDown() override
   {
      for (SimObjectPtr<ThaumarchsConnection>* connection : {&client, &host})
         if (*connection)
         {
            (*connection)->enterCombatResolution();
            (*connection)->deleteObject();
         }
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      SquadAbilityTest::TearDown();
   }
   // One tick of simulated time, then the packets waiting between the two ends, so events and
   // ghost updates need frames to get across.
   void frame()
   {
      Sim::advanceTime(32);
      sendLocalPackets(host, client);
   }
   // Finds the client's copy of a host object through its ghost index. The copy has its own object
   // id, and that is the id a client's script call has to use.
   template <class T> T* ghostOf(T* object)
   {
      return dynamic_cast<T*>(client->resolveGhost(host->getGhostIndex(object)));
   }
   // Unlike squadOf, each soldier gets its connection before it joins the squad, since the squad's
   // owning connection comes from its units. A null owner makes a squad that no connection
   // commands.
   Squad* ownedSquad(S32 count, S32 team, const Point3F& start, ThaumarchsConnection* owner)
   {
      auto* squad = new Squad("Owned", count, 8);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
      {
         SoldierProbe* unit = soldier(start + Point3F(F32(i), 0, 0), nullptr);
         unit->setTeam(team);
         unit->setUnitConnection(owner);
         squad->addUnit(unit);
         unit->setSquad(squad);
      }
      squad->calcCenter();
      return squad;
   }
   SimObjectPtr<ThaumarchsConnection> client;
   SimObjectPtr<ThaumarchsConnection> host;
};

TEST_F(SquadUseOverTheConnection, AUseResolvesInRangeIsPendingOutOfRangeAndComesOnlyFromTheOwner)
{
   const std::shared_ptr<Modifier> mark = modifier(901, true);
   Ability* bolt = ability(30, Ability::Hostile, 10.0f, 0.0f, 901);
   // The bolt reaches 10: the near squad at 5 is inside its range, the far one at 80 well outside.
   Squad* mine = ownedSquad(2, 1, Point3F(0, 0, 0), host);
   ASSERT_EQ(host.getObject(), mine->getOwningConnection());
   mine->getAbilityList().addAbility(30);
   Squad* near = ownedSquad(2, 2, Point3F(5, 0, 0), nullptr);
   Squad* far = ownedSquad(2, 2, Point3F(80, 0, 0), nullptr);
   // Records which squad the callback ran on and the ability's id; the check further down shows
   // that it runs on the squad that was hit, not on the caster.
   eval("function Squad::onAbilityActivate(%this, %id) { $activated = %this SPC %id; }");
   Con::setVariable("$activated", "");
   host->activateGhosting();
   // Ghosting starts after an exchange of packets, so frames run until the host reports it, 200 at
   // most so that a failure cannot hang the test. The five after that let the ghosts themselves
   // arrive.
   for (S32 i = 0; i < 200 && !host->isGhosting(); ++i)
      frame();
   ASSERT_TRUE(host->isGhosting());
   for (S32 i = 0; i < 5; ++i)
      frame();
   ASSERT_TRUE(ghostOf(mine) && ghostOf(near->getUnits().front()) && ghostOf(far->getUnits().front()));

   // In range: resolved at once on the host.
   eval("SquadUseAbilityEvent::useAbility(30, " + std::string(ghostOf(mine)->getIdString()) + ", " +
        ghostOf(near->getUnits().front())->getIdString() + ");");
   for (S32 i = 0; i < 3; ++i)
      frame();
   EXPECT_FALSE(mine->getAbilityList().isReady(0));
   EXPECT_EQ(std::string(near->getIdString()) + " 30", Con::getVariable("$activated"));
   EXPECT_TRUE(carries(near, mark));
   EXPECT_EQ(nullptr, mine->getPendingCast());

   // Out of range: a pending cast towards the far squad's unit.
   mine->getAbilityList().setReady(0, 30);
   eval("SquadUseAbilityEvent::useAbility(30, " + std::string(ghostOf(mine)->getIdString()) + ", " +
        ghostOf(far->getUnits().front())->getIdString() + ", \"80 0 0\");");
   for (S32 i = 0; i < 3; ++i)
      frame();
   ASSERT_NE(nullptr, mine->getPendingCast());
   EXPECT_EQ(far->getUnits().front(), mine->getPendingCast()->target.getObject());
   // Waiting to get into range does not use the ability up; it stays ready while the cast is
   // pending.
   EXPECT_TRUE(mine->getAbilityList().isReady(0));
   // Otherwise the check for no pending cast below would find this one.
   mine->dropPendingCast();

   // The same use arriving from a connection that does not own the squad.
   auto* other = keep(new ThaumarchsConnection);
   ASSERT_TRUE(other->registerObject());
   // Built from the host's own objects and passed straight to onReceived, so no packets are
   // involved. The same event is refused from one connection and taken from the other, so the
   // sender alone decides.
   SquadUseAbilityEvent foreign(bolt, mine, near->getUnits().front(), Point3F(5, 0, 0));
   foreign.onReceived(other);
   EXPECT_TRUE(mine->getAbilityList().isReady(0));
   EXPECT_EQ(nullptr, mine->getPendingCast());
   // From the owner it is taken.
   foreign.onReceived(host);
   EXPECT_FALSE(mine->getAbilityList().isReady(0));
}
} // namespace
