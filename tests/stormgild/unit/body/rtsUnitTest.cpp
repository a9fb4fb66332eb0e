// The battle unit body: its update against the goldens of
// tests/fixtures/stormgild/unit/makeUnitFixtures.py read back field by
// field, the warp table of the client's corrections, the action index a
// host may not send, the projectile datablock on the wire, the datablock's
// own form and the script methods.
#include "../unitWorld.h"

#include "core/color.h"
#include "game/projectile/projectile.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <cmath>

namespace
{

// The two helpers work as a pair: ownBits packs an update from the host's unit and reports where
// it ended, and read feeds the same buffer to a ghost, which must stop on exactly that bit.
class RTSUnitTest : public UnitWorld
{
protected:
   // The unit's update for mask: the bits it adds after GameBase's part.
   static std::vector<U8> ownBits(RTSUnit* unit, U32 mask, U8* bytes, U32 size, U32* end)
   {
      NetConnection connection;
      BitStream base(bytes, size);
      // GameBase's part is packed alone first, only to measure it. Its end is where the unit's own
      // bits start in the full update, which holds as long as packUpdate writes that same part
      // first for the same mask.
      unit->GameBase::packUpdate(&connection, mask, &base);
      const U32 start = U32(base.getCurPos());
      // Clearing the buffer keeps bits of the measuring pass out of the update that is compared
      // and read back.
      std::memset(bytes, 0, size);
      BitStream out(bytes, size);
      unit->packUpdate(&connection, mask, &out);
      *end = U32(out.getCurPos());
      // Only the own bits are returned, but bytes keeps the whole update and end counts from its
      // first bit, so a caller can pass both straight to read.
      return bitsBetween(bytes, start, *end);
   }
   static void read(RTSUnit* ghost, U8* bytes, U32 size, U32 end)
   {
      NetConnection connection;
      BitStream in(bytes, size);
      ghost->unpackUpdate(&connection, &in);
      // The stream holds no field boundaries, so a field read with another width than it was
      // written with shows up here as a different end position, even if the values happen to look
      // right.
      EXPECT_EQ(end, U32(in.getCurPos()));
   }
};

TEST_F(RTSUnitTest, AnUpdateMatchesItsGoldenAndReadsBackFieldByField)
{
   UnitProbe* unit = makeUnit(Point3F(10.0f, 20.0f, 5.0f), false);
   unit->mDamage = 57.9f;
   unit->mVelocity.set(300.0f, 0.0f, 0.0f);
   unit->mRot.set(0.0f, 0.0f, 1.0f);
   unit->mImpactSound = 5;
   const U32 mask = U32(ShapeBase::DamageMask) | Player::MoveMask | Player::ImpactMask | ShapeBase::CloakMask |
                    RTSUnit::TeleportMask;
   U8 bytes[256] = {};
   U32 end = 0;
   EXPECT_EQ(unitFixture("rtsUnitUpdate.bin"), ownBits(unit, mask, bytes, sizeof(bytes), &end));

   UnitProbe* ghost = makeUnit(Point3F(0, 0, 0), true);
   read(ghost, bytes, sizeof(bytes), end);
   EXPECT_STREQ("", NetConnection::getPacketError());
   // The fraction of the host's 57.9 does not survive the trip: the ghost gets 57.
   EXPECT_EQ(57.0f, ghost->getDamageLevel());
   EXPECT_EQ(ShapeBase::Enabled, ghost->getDamageState());
   EXPECT_EQ(5, ghost->mImpactSound);
   // The host moves at 300, but the length arrives as 8191 / 32 = 255.97, the cap on the speed an
   // update can carry.
   EXPECT_NEAR(8191.0f / 32.0f, ghost->getVelocity().len(), 1e-3f);
   EXPECT_NEAR(1.0f, ghost->getRotation().z, 1e-6f);
   EXPECT_NEAR(10.0f, ghost->getPosition().x, 1e-4f);
   EXPECT_NEAR(20.0f, ghost->getPosition().y, 1e-4f);
   EXPECT_NEAR(5.0f, ghost->getPosition().z, 1e-4f);
   // CloakMask was part of the update, yet the unit was never cloaked or faded, so the ghost must
   // come out fully visible.
   EXPECT_EQ(1.0f, ghost->getFadeVal());
   EXPECT_FALSE(ghost->getCloakedState());
}

TEST_F(RTSUnitTest, ATeleportAloneWritesOneClearedFlag)
{
   UnitProbe* unit = makeUnit(Point3F(1.0f, 2.0f, 3.0f), false);
   U8 bytes[64] = {};
   U32 end = 0;
   const std::vector<U8> bits = ownBits(unit, RTSUnit::TeleportMask, bytes, sizeof(bytes), &end);
   EXPECT_EQ(unitFixture("rtsUnitTeleportOnly.bin"), bits);
   // The own bits are already copied out, so the buffer can be used again to measure GameBase's
   // part. The update ends one bit later, which means that the cleared flag also ends it and no
   // flags for the single masks follow.
   NetConnection connection;
   BitStream base(bytes, sizeof(bytes));
   unit->GameBase::packUpdate(&connection, RTSUnit::TeleportMask, &base);
   EXPECT_EQ(U32(base.getCurPos()) + 1, end);
}

TEST_F(RTSUnitTest, AFirstUpdateDropsIdleSoundsAndThreads)
{
   UnitProbe* unit = makeUnit(Point3F(1.0f, 2.0f, 3.0f), false);
   U8 bytes[256] = {};
   U32 end = 0;
   // With every mask bit set each part of the update may be written, so what is missing from the
   // golden was left out because of the unit's state and not because of the mask.
   EXPECT_EQ(unitFixture("rtsUnitFirst.bin"), ownBits(unit, 0xFFFFFFFF, bytes, sizeof(bytes), &end));
   UnitProbe* ghost = makeUnit(Point3F(0, 0, 0), true);
   read(ghost, bytes, sizeof(bytes), end);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_NEAR(3.0f, ghost->getPosition().z, 1e-4f);
   // The full mask includes NoWarpMask, so the ghost goes from the origin to (1, 2, 3) at once and
   // has no ticks left to catch up.
   EXPECT_EQ(0, ghost->getTickDelta().catchUpTicks);
}

TEST_F(RTSUnitTest, TheWarpTable)
{
   struct Case
   {
      const char* what;
      // The result follows from offset divided by a tick's travel: 0.64 / 0.32 gives 2 ticks,
      // while 0.16 / 0.32 = 0.5 still gives 0. At zero speed there is no travel to divide by, and
      // the answer is the full 3. For the far correction the quotient is 1e30 / 0.032, about 3e31,
      // which no S32 can hold, so the cap has to work for values of that size too.
      F32 offset, newSpeed, oldSpeed;
      S32 ticks;
   };
   // At 10 and 10 a tick's travel is (10 + 10) x 0.016 = 0.32.
   const Case cases[] = {
      {"under half a tick at once", 0.15f, 10.0f, 10.0f, 0},
      {"exactly half a tick at once", 0.16f, 10.0f, 10.0f, 0},
      {"one tick", 0.32f, 10.0f, 10.0f, 1},
      {"two ticks", 0.64f, 10.0f, 10.0f, 2},
      {"capped at three", 32.0f, 10.0f, 10.0f, 3},
      {"standing spreads over three", 0.001f, 0.0f, 0.0f, 3},
      {"barely moving spreads over three", 1.0f, 0.0003f, 0.0003f, 3},
      {"a far correction", 1e30f, 1.0f, 1.0f, 3},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.ticks, RTSUnit::warpTicksFor(c.offset, c.newSpeed, c.oldSpeed)) << c.what;
}

TEST_F(RTSUnitTest, ACorrectionWarpsTheGhostOrTakesItAtOnce)
{
   struct Case
   {
      const char* what;
      F32 offset;
      S32 ticks;
   };
   // Both speeds are 10, so a tick's travel is 0.32. The small offset is 0.1 / 0.32 = 0.31 ticks
   // and is taken at once; the large one is 3 / 0.32 = 9.4 ticks and is capped at 3.
   for (const Case& c : {Case{"small", 0.1f, 0}, Case{"large", 3.0f, 3}})
   {
      SCOPED_TRACE(c.what);
      UnitProbe* host = makeUnit(Point3F(0, 0, 50), false);
      UnitProbe* ghost = makeUnit(Point3F(0, 0, 0), true);
      host->mVelocity.set(0.0f, 10.0f, 0.0f);
      U8 bytes[256] = {};
      U32 end = 0;
      // NoWarpMask puts the ghost at the host's start without a warp. This first update also gives
      // it the speed of 10 that counts as the old speed in the second one.
      ownBits(host, U32(Player::MoveMask) | ShapeBase::NoWarpMask, bytes, sizeof(bytes), &end);
      read(ghost, bytes, sizeof(bytes), end);
      ASSERT_NEAR(50.0f, ghost->getPosition().z, 1e-4f);
      ghost->mDelta.blendSpan = 1.0f;

      host->setPositionYaw(Point3F(0.0f, c.offset, 50.0f), Point3F(0, 0, 0));
      // Without NoWarpMask the distance between ghost and host now decides between a warp and a
      // jump.
      ownBits(host, Player::MoveMask, bytes, sizeof(bytes), &end);
      read(ghost, bytes, sizeof(bytes), end);
      EXPECT_EQ(c.ticks, ghost->getTickDelta().catchUpTicks);
      if (c.ticks == 0)
         EXPECT_NEAR(c.offset, ghost->getPosition().y, 0.05f);
      else
      {
         // Reading a warp moves nothing yet. It only stores a step of 3.0 / 3 = 1.0 a tick, and
         // the three ticks below walk the ghost to the host's position.
         EXPECT_NEAR(0.0f, ghost->getPosition().y, 1e-4f);
         EXPECT_NEAR(c.offset / 3.0f, ghost->getTickDelta().catchUpStep.y, 0.05f);
         for (S32 i = 0; i < 3; ++i)
            ghost->simulateTick(nullptr);
         EXPECT_NEAR(c.offset, ghost->getPosition().y, 0.05f);
      }
      // Rendering between ticks: position plus position velocity x dt.
      ghost->blendTick(0.0f);
      // With a dt of 0 the velocity term drops out, so the render position must be the base
      // position exactly.
      EXPECT_EQ(ghost->getTickDelta().basePosition, ghost->getRenderPosition());
      host->deleteObject();
      ghost->deleteObject();
   }
}

TEST_F(RTSUnitTest, AnActionBeyondTheListPlaysNothing)
{
   UnitProbe* ghost = makeUnit(Point3F(0, 0, 0), true);
   // The action is noted before the read, since the test needs only that it stays the same,
   // whatever a new unit starts with.
   const S32 before = ghost->getActionAnimation().action;
   U8 bytes[64] = {};
   BitStream out(bytes, sizeof(bytes));
   out.writeFlag(false); // scale
   out.writeFlag(false); // datablock
   // This flag opens the unit's own part. The flags after it must follow in exactly this order, as
   // the reader takes each by its position alone.
   out.writeFlag(true);  // sections
   out.writeFlag(false); // threads
   out.writeFlag(false); // damage
   out.writeFlag(false); // sound
   out.writeFlag(false); // skin
   out.writeFlag(false); // impact
   out.writeFlag(true);  // action
   out.writeInt(500, Player::ActionBits);
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(false); // no position
   for (int i = 0; i < 4; ++i)
      out.writeFlag(false); // move, projectile, cloak, teleport
   const U32 end = U32(out.getCurPos());
   // The refused action must still be consumed in full: read checks that the ghost ends on the
   // last bit written, so the fields behind the action stay aligned. Unlike a wrong projectile id,
   // a wrong action is no packet error.
   read(ghost, bytes, sizeof(bytes), end);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(before, ghost->getActionAnimation().action);
}

TEST_F(RTSUnitTest, TheProjectileDatablockTravelsByIdAndAWrongIdIsAPacketError)
{
   eval("datablock ProjectileData(UnitArrow) { scale = \"1 1 1\"; };");
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), false);
   const std::string id = unit->getIdString();
   EXPECT_EQ("-1", eval("return " + id + ".getProjectileDatablock();"));
   {
      ConsoleCapture capture;
      eval(id + ".setProjectileDatablock(NoSuchArrow);");
      ASSERT_EQ(1u, capture.errors().size());
      EXPECT_EQ("RTSUnit::setProjectileDatablock - failed to find ProjectileData 'NoSuchArrow'",
                capture.errors()[0]);
   }
   eval(id + ".setProjectileDatablock(UnitArrow);");
   SimObject* arrow = Sim::findObject("UnitArrow");
   EXPECT_EQ(std::to_string(arrow->getId()), eval("return " + id + ".getProjectileDatablock();"));

   UnitProbe* ghost = makeUnit(Point3F(0, 0, 0), true);
   U8 bytes[128] = {};
   U32 end = 0;
   ownBits(unit, RTSUnit::ProjectileDataMask, bytes, sizeof(bytes), &end);
   read(ghost, bytes, sizeof(bytes), end);
   // Host and ghost live in the same Sim here, so the id that was sent leads back to the very same
   // object.
   EXPECT_EQ(arrow, static_cast<SimObject*>(ghost->getProjectileData()));

   // The same update naming a datablock that is no projectile: the unit's own.
   U8 wrong[128] = {};
   BitStream out(wrong, sizeof(wrong));
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(true);
   // These seven are threads, damage, sound, skin, impact, action and move, in the order spelled
   // out in the test above; the set flag after them announces the projectile datablock.
   for (int i = 0; i < 7; ++i)
      out.writeFlag(false);
   out.writeFlag(true);
   // The number written is the id less 3. It names a datablock that exists but has the wrong
   // class, so it is the class and not a failed lookup that makes the read fail.
   out.writeInt(S32(Sim::findObject("TestUnitData")->getId() - 3), GameBase::DataBlockIdBits);
   out.writeFlag(false);
   out.writeFlag(false);
   NetConnection connection;
   BitStream in(wrong, sizeof(wrong));
   ghost->unpackUpdate(&connection, &in);
   EXPECT_STREQ("Failed to load projectile datablock.", NetConnection::getPacketError());
   // The ghost held UnitArrow until now. The failed update clears it instead of keeping the old
   // datablock.
   EXPECT_EQ(nullptr, ghost->getProjectileData());
}

TEST_F(RTSUnitTest, TheDatablockCarriesItsSwitchesAndClassName)
{
   auto* data = dynamic_cast<RTSUnitData*>(Sim::findObject("TestUnitData"));
   ASSERT_TRUE(data);
   data->doWaterInteraction = true;
   data->doLookAnimation = true;
   U8 bytes[4096] = {};
   BitStream out(bytes, sizeof(bytes));
   data->PlayerData::packData(&out);
   const U32 playerPart = U32(out.getCurPos());
   out.setCurPos(0);
   // Packing again from bit 0 leaves playerPart as the place where the unit's own data starts. The
   // next three bits, lowest first, are water 1, shadow 0 and look 1, which together make 0x5.
   data->packData(&out);
   // The three switches follow the player's part, then the class name.
   EXPECT_EQ(std::vector<U8>{0x5}, bitsBetween(bytes, playerPart, playerPart + 3));
   RTSUnitData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   EXPECT_TRUE(copy.doWaterInteraction);
   EXPECT_FALSE(copy.doShadow);
   EXPECT_TRUE(copy.doLookAnimation);
   EXPECT_STREQ("SoldierData", copy.className);
   // The datablock belongs to the world and not to this test, so the switches are put back for
   // whoever uses it next.
   data->doWaterInteraction = data->doLookAnimation = false;
}

TEST_F(RTSUnitTest, ScriptMethodsTeamsConnectionAndStop)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), false);
   const std::string id = unit->getIdString();
   EXPECT_EQ("-1", eval("return " + id + ".getTeam();"));
   eval(id + ".setTeam(3);");
   EXPECT_EQ("3", eval("return " + id + ".getTeam();"));
   EXPECT_EQ("1", eval("return " + id + ".isUnit();"));
   eval(id + ".flash();");

   auto* connection = keep(new ThaumarchsConnection);
   ASSERT_TRUE(connection->registerObject());
   eval(id + ".setControllingConnection(" + std::to_string(connection->getId()) + ");");
   EXPECT_EQ(connection, unit->getUnitConnection());
   eval(id + ".setControllingConnection(" + id + ");"); // not a connection: ignored
   EXPECT_EQ(connection, unit->getUnitConnection());

   unit->mVelocity.set(1.0f, 2.0f, 3.0f);
   // Clearing the mask first makes sure that the bits found after stop were set by stop.
   unit->clearMaskBits(0xFFFFFFFF);
   eval(id + ".stop();");
   EXPECT_EQ(Point3F(0, 0, 0), unit->getVelocity());
   EXPECT_EQ(Player::MoveMask | Player::ImpactMask, unit->getDirtyMask() & (Player::MoveMask | Player::ImpactMask));
   EXPECT_TRUE(unit->getType() & RTSUnit::RTSUnitObjectType);
}

TEST_F(RTSUnitTest, AnimationTimeScaleAndStatusColours)
{
   UnitProbe* unit = makeUnit(Point3F(0, 0, 0), false);
   unit->setMoveAnimationTimeScale(2.5f);
   // The scale applies to names that begin with "move" in any mix of case. The names in the second
   // loop fall short of that or, like "amove", have it in a later place, and keep the normal scale
   // of 1.
   for (const char* name : {"Move", "moveForward", "MOVE_run", "mOvE"})
      EXPECT_EQ(2.5f, unit->getAnimationTimeScale(name)) << name;
   for (const char* name : {"Mov", "", "Run", "amove"})
      EXPECT_EQ(1.0f, unit->getAnimationTimeScale(name)) << name;

   unit->setTeam(1);
   ColorF colour;
   // The last argument is the team that looks at the unit. Another team than the unit's own gets
   // red; its own gets green while the unit is undamaged and orange from a damage of 1 on.
   RTSUnit::getStatusColor(&colour, *unit, 2);
   EXPECT_EQ(ColorF(0.92f, 0.25f, 0.25f, 1.0f), colour);
   RTSUnit::getStatusColor(&colour, *unit, 1);
   EXPECT_EQ(ColorF(0.29f, 0.74f, 0.17f, 1.0f), colour);
   unit->mDamage = 1.0f;
   RTSUnit::getStatusColor(&colour, *unit, 1);
   EXPECT_EQ(ColorF(1.0f, 0.6313f, 0.0f, 1.0f), colour);
}

} // namespace
