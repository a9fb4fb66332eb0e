// A host and a client in one process over a local game connection (the
// connection, handshake, ghosting and events of the network path; one
// process cannot hold both ends of a UDP port): a soldier made by
// createFromTemplate walks round a colliding building to its goal and stops
// in Idle while its ghost keeps the host's state within a tick and its
// position within a step; the squad's image mount sent before the squad is
// ghosted reaches the client through the 500 ms retry; the initial images
// reach a client through "mountInitialImages"; a squad made after its units
// reaches the client with all of them and its target.
#include "../soldierWorld.h"

#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "sim/net/netConnection.h"
#include "../../recordSupport.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/squad/unitEvents.h"
#include "stormgild/unit/body/unitImage.h"
#include "../../../localConnectionFrame.h"

using namespace Thaumarchs;

namespace
{
class BuildingRectangle : public SceneObject
{
public:
   static BuildingRectangle* make(const Box3F& box)
   {
      auto* object = new BuildingRectangle;
      object->mObjBox = box;
      MatrixF identity;
      object->setTransform(identity);
      object->setDataField(StringTable::insert("collision"), nullptr, "1");
      return registerOrDelete(object);
   }
};

class UnitHostClient : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      eval("datablock UnitData(UnitTemplateBlock1 : TestSoldierData) { category = \"Units\"; };");
   }
   void SetUp() override
   {
      eval("if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
      owner = keep(new ThaumarchsConnection);
      owner->registerObject();
      owner->setTeam(1);
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
   }
   void TearDown() override
   {
      GameServer::ServerCoupling::destroyInstance();
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      eval("if (isObject(MissionCleanup)) MissionCleanup.delete();");
      SoldierWorld::TearDown();
   }
   void frame() { stepLocalFrame(host, client); }
   // A frame's packets without its time: nothing ticks.
   void netFrame() { sendLocalPackets(host, client); }
   template <class T> T* ghostOf(T* object)
   {
      return dynamic_cast<T*>(client->resolveGhost(host->getGhostIndex(object)));
   }
   Unit* soldier(Squad* squad, const Point3F& at)
   {
      UnitSpawnTemplate spawn;
      spawn.templateId = 1;
      Unit* unit = keep(Unit::createFromTemplate(owner, S32(made.size()), squad, spawn));
      EXPECT_TRUE(unit);
      squad->addUnit(unit);
      unit->setPositionYaw(at, Point3F(0, 0, 0));
      unit->setSpeed(5.0f);
      return unit;
   }
   // Frames until the client knows the squad with the unit.
   bool ghosted(Squad* squad, Unit* unit)
   {
      for (int i = 0; i < 100; ++i)
      {
         Unit* ghost = ghostOf(unit);
         if (ghost && ghostOf(squad) && ghost->getSquad() == ghostOf(squad))
            return true;
         frame();
      }
      return false;
   }

   ThaumarchsConnection* owner = nullptr;
   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
};

TEST_F(UnitHostClient, ASoldierWalksRoundABuildingAndItsGhostFollows)
{
   Squad* squad = makeSquad();
   BattleRoster::get(false).addBuilding(keep(BuildingRectangle::make(Box3F(-1, 2, 0, 1, 4, 3))));
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   Unit* ghost = ghostOf(unit);

   const Point3F goal(2, 6, 0);
   unit->moveToward(Point3F(0, 0, 0), goal);
   unit->setState(UnitStateMove);
   S32 previousState = unit->getState();
   bool walked = false, turned = false;
   for (int tick = 0; tick < 400; ++tick)
   {
      frame();
      ASSERT_TRUE(ghost = ghostOf(unit));
      const S32 state = unit->getState();
      EXPECT_TRUE(ghost->getState() == state || ghost->getState() == previousState)
         << "tick " << tick << ": host " << state << ", ghost " << ghost->getState();
      const F32 gap = (ghost->getPosition() - unit->getPosition()).len();
      EXPECT_LE(gap, 5.0f * 0.032f + 1e-3f) << "tick " << tick;
      const Point3F p = unit->getPosition();
      EXPECT_FALSE(p.x > -1 && p.x < 1 && p.y > 2 && p.y < 4) << "tick " << tick;
      walked |= state == UnitStateMove;
      turned |= unit->getDestination() == Point3F(1, 2, 0);
      if (state == UnitStateIdle && previousState == UnitStateIdle && walked)
         break;
      previousState = state;
   }
   EXPECT_TRUE(turned); // at the building's corner
   EXPECT_EQ(UnitStateIdle, unit->getState());
   EXPECT_STREQ("Idle", ghost->getStateName());
   EXPECT_LT((unit->getPosition() - goal).len(), 0.2f);
   EXPECT_LT((ghost->getPosition() - goal).len(), 0.2f);
}

// The match makes the army before the player's team is given: the team
// given later reaches the units made for the player and their ghosts; a
// unit the player's connection does not hold keeps its team.
TEST_F(UnitHostClient, ATeamGivenAfterTheArmyWasMadeReachesItsUnitsAndTheirGhosts)
{
   Squad* squad = makeSquad();
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   Unit* stranger = soldier(squad, Point3F(2, 0, 0));
   owner->getUnitSet()->removeObject(stranger);
   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   ASSERT_TRUE(ghosted(squad, stranger));
   ASSERT_EQ(1, ghostOf(unit)->getTeam());

   ASSERT_TRUE(owner->setTeam(0));
   EXPECT_EQ(0, unit->getTeam());
   EXPECT_EQ(1, stranger->getTeam());
   for (int i = 0; i < 100 && ghostOf(unit)->getTeam() != 0; ++i)
      netFrame();
   EXPECT_EQ(0, ghostOf(unit)->getTeam());
   EXPECT_EQ(1, ghostOf(stranger)->getTeam());
}

TEST_F(UnitHostClient, AnImageMountSentBeforeTheSquadIsGhostedArrivesByTheRetry)
{
   Squad* squad = makeSquad();
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   const std::string image = UnitResources::getInstance().getImageNames().front();
   UnitImageData* data = UnitResources::getInstance().findImage(image);
   ASSERT_EQ(-1, squadGhostOn(squad, host));
   const SimTime sent = Sim::getCurrentTime();
   ASSERT_TRUE(squad->mountImageOnUnits(2, data));
   // An image taken off again before the ghost arrives is never sent.
   ASSERT_TRUE(squad->mountImageOnUnits(4, data));
   ASSERT_TRUE(squad->unmountImageFromUnits(4));
   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   Unit* ghost = ghostOf(unit);
   EXPECT_LT(Sim::getCurrentTime() - sent, SquadResendMountEvent::RetryMs);
   EXPECT_EQ(nullptr, ghost->getUnitImage(2)->data); // not before the retry
   while (Sim::getCurrentTime() - sent < 2 * SquadResendMountEvent::RetryMs && !ghost->getUnitImage(2)->data)
      frame();
   ASSERT_NE(nullptr, ghost->getUnitImage(2)->data);
   EXPECT_EQ(image, ghost->getUnitImage(2)->data->name);
   EXPECT_GE(Sim::getCurrentTime() - sent, SquadResendMountEvent::RetryMs);
   for (int i = 0; i < 20; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getUnitImage(4)->data);

   // Ring and unmount events reach the ghost's units directly.
   const std::string ring = "SelectRing";
   ASSERT_TRUE(UnitResources::getInstance().findEntry(ring));
   EXPECT_TRUE(sendSquadRingMount(host, squad, ring));
   EXPECT_TRUE(sendSquadRingMount(host, squad, "")); // an empty name mounts nothing
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_NE(nullptr, ghost->getRing(ring));
   EXPECT_EQ(1u, ghost->getRingCount());
   sendSquadRingUnmount(host, squad, ring);
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getRing(ring));
   sendSquadImageUnmount(squad, host, 2);
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getUnitImage(2)->data);
}

TEST_F(UnitHostClient, InitialImagesReachAClientThatGhostsTheUnit)
{
   Squad* squad = makeSquad();
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   const std::string image = UnitResources::getInstance().getImageNames().front();
   ASSERT_TRUE(unit->mountUnitImage(UnitResources::getInstance().findImage(image), 3, -1, true));
   // Without a ghost nothing is sent.
   unit->sendInitialImages(host);
   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   Unit* ghost = ghostOf(unit);
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getUnitImage(3)->data);
   eval(std::to_string(unit->getId()) + ".mountInitialImages(" + std::to_string(host->getId()) + ");");
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getUnitImage(3)->data); // the method needs a battle connection
   unit->sendInitialImages(host);
   for (int i = 0; i < 10; ++i)
      frame();
   ASSERT_NE(nullptr, ghost->getUnitImage(3)->data);
   EXPECT_EQ(image, ghost->getUnitImage(3)->data->name);
}

// Scope-always objects travel with the highest ghost indices: a squad made
// after its units still reaches the client with every unit and its target.
TEST_F(UnitHostClient, ASquadMadeAfterItsUnitsReachesTheClientWithAllOfThem)
{
   std::vector<SoldierProbe*> units;
   for (S32 i = 0; i < 4; ++i)
      units.push_back(makeSoldier(Point3F(F32(i), 0, 0), nullptr));
   Squad* squad = makeSquad();
   Squad* target = makeSquad();
   makeSoldier(Point3F(40, 0, 0), target)->setTeam(2);
   squad->setTarget(target);
   for (SoldierProbe* unit : units)
   {
      squad->addUnit(unit);
      unit->setSquad(squad);
   }
   host->activateGhosting();
   for (S32 i = 0; i < 200 && !host->isGhosting(); ++i)
      frame();
   ASSERT_TRUE(host->isGhosting());
   for (S32 i = 0; i < 10; ++i)
      frame();
   Squad* ghost = ghostOf(squad);
   ASSERT_TRUE(ghost);
   EXPECT_EQ(4u, ghost->getUnitCount());
   for (SoldierProbe* unit : units)
   {
      Unit* unitGhost = ghostOf<Unit>(unit);
      ASSERT_TRUE(unitGhost);
      EXPECT_EQ(ghost, unitGhost->getSquad());
   }
   ASSERT_EQ(target, squad->getTargetSquad());
   EXPECT_EQ(ghostOf(target), ghost->getTargetSquad());
}

TEST_F(UnitHostClient, TheFirstScopeAlwaysSquadIsNamedBy4094AndNoneKeeps4095)
{
   Squad* first = makeSquad();
   makeSoldier(Point3F(0, 0, 0), first);
   Squad* aiming = makeSquad();
   makeSoldier(Point3F(9, 0, 0), aiming)->setTeam(2);
   Squad* idle = makeSquad();
   aiming->setTarget(first);
   // The target was set frames before ghosting starts.
   NetObject::collapseDirtyList();
   host->activateGhosting();
   {
      // While the phase runs the client may not have loaded the object an
      // index names: the squad keeps its target to send again.
      U8 scratch[256] = {};
      BitStream stream(scratch, sizeof(scratch));
      EXPECT_NE(0u, aiming->packUpdate(host, Squad::TargetMask, &stream) & Squad::TargetMask);
   }
   // Only packets travel: no tick runs that could mark the target again.
   for (S32 i = 0; i < 200 && !(host->isGhosting() && ghostOf(first) && ghostOf(aiming) && ghostOf(idle)); ++i)
      netFrame();
   ASSERT_EQ(4094, host->getGhostIndex(first));
   EXPECT_EQ(nullptr, host->resolveObjectFromGhostIndex(4095));
   EXPECT_EQ(nullptr, client->resolveGhost(4095));

   // The squad's own part of a target update, after GameBase's and the
   // stats block's parts.
   U8 scratch[256] = {};
   BitStream base(scratch, sizeof(scratch));
   aiming->GameBase::packUpdate(host, Squad::TargetMask, &base);
   aiming->getStats().packUpdate(Squad::TargetMask, &base, host);
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   aiming->packUpdate(host, Squad::TargetMask, &out);
   EXPECT_EQ(unitFixture("squadTargetFirstAlways.bin"), bitsBetween(bytes, U32(base.getCurPos()), U32(out.getCurPos())));

   // The ghost-always phase sends the first object last, after the squad
   // that names it: the squad names its target again once ghosting runs.
   for (int i = 0; i < 10; ++i)
      netFrame();
   ASSERT_TRUE(ghostOf(aiming));
   EXPECT_EQ(ghostOf(first), ghostOf(aiming)->getTargetSquad());
   EXPECT_EQ(nullptr, ghostOf(idle)->getTargetSquad());
}

TEST_F(UnitHostClient, AClientPlaysTheAbilitysSoundAndNothingWithoutOne)
{
   GameServer::Match* match = startBattleMatch(0.2f);
   auto adopt = [&](U32 id, const std::string& sound) {
      records::AbilityRecord record;
      record.id = id;
      record.soundProfile = sound;
      GameServer::Ability* made = record.read().release();
      EXPECT_TRUE(made->registerObject());
      match->adoptAbility(made);
      return made;
   };
   GameServer::Ability* loud = adopt(31, "AbilityBoomForTest");
   GameServer::Ability* quiet = adopt(32, "");
   Squad* squad = makeSquad();
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
   const U64 before = sounds->getWarningCount();

   squad->onAbilityActivated(quiet, nullptr);
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(before, sounds->getWarningCount());
   // The test's sound manager holds no profile: the client asked it for the
   // ability's and left the warning that names it.
   squad->onAbilityActivated(loud, nullptr);
   for (int i = 0; i < 10; ++i)
      frame();
   ASSERT_EQ(before + 1, sounds->getWarningCount());
   EXPECT_NE(std::string::npos, sounds->getWarnings().back().find("\"AbilityBoomForTest\""));
}

TEST_F(UnitHostClient, ARingMountedBeforeTheSquadIsGhostedArrivesLaterAndTheModifierStays)
{
   GameServer::Match* match = startBattleMatch(0.2f);
   const std::string ring = "SelectRing";
   std::vector<std::shared_ptr<GameServer::Modifier>> ringed;
   for (S32 i = 0; i <= S32(Squad::MaxRingResends); ++i)
   {
      records::ModifierRecord record;
      record.id = 700 + i;
      record.duration = 60000.0f;
      record.effectName = ring;
      record.effects = i == 0 ? GameServer::Modifier::DisablesMovement : 0;
      ringed.push_back(record.read());
      match->mItems.push_back(ringed.back());
   }
   Squad* squad = makeSquad();
   Unit* unit = soldier(squad, Point3F(0, 0, 0));
   ASSERT_EQ(-1, squadGhostOn(squad, host));
   const SimTime sent = Sim::getCurrentTime();
   for (const auto& modifier : ringed)
      squad->getStats().addModifier(modifier, nullptr, nullptr, false);
   // Every modifier stays with its effects; the resends waiting are capped.
   for (const auto& modifier : ringed)
      EXPECT_TRUE(squad->getStats().hasModifier(modifier));
   EXPECT_FALSE(squad->isMovementEnabled());
   EXPECT_EQ(Squad::MaxRingResends, squad->getPendingRingResends());

   host->activateGhosting();
   ASSERT_TRUE(ghosted(squad, unit));
   ASSERT_LT(Sim::getCurrentTime() - sent, SquadResendRingEvent::RetryMs);
   Unit* ghost = ghostOf(unit);
   ghost->removeRing(ring); // what the squad's update may have shown already
   while (Sim::getCurrentTime() - sent < 3 * SquadResendRingEvent::RetryMs && squad->getPendingRingResends())
      frame();
   EXPECT_EQ(0u, squad->getPendingRingResends());
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_NE(nullptr, ghost->getRing(ring));
   EXPECT_FALSE(squad->isMovementEnabled());

   // Removing the modifier takes its ring off the client and its counter back.
   for (const auto& modifier : ringed)
      squad->getStats().removeModifierWithEffects(modifier);
   for (int i = 0; i < 10; ++i)
      frame();
   EXPECT_EQ(nullptr, ghost->getRing(ring));
   EXPECT_TRUE(squad->isMovementEnabled());
}
} // namespace
