// Items: the speed limit, sticking and bouncing, rest and wake-up, the
// light, the datablock and ghost update against
// tests/fixtures/game/player/makePlayerFixtures.py, a bad collision object,
// and a player's touch reaching the item's "onCollision".
#include "../player/playerTestSupport.h"

#include "sim/net/netConnection.h"

namespace
{
class ItemTest : public PlayerWorld
{
protected:
   static void SetUpTestSuite()
   {
      PlayerWorld::SetUpTestSuite();
      // Each block isolates one behaviour. FloatingItem has neither gravity nor drag, so only the
      // speed limit can change its velocity; the sticky and bouncy blocks drop drag to keep the
      // impact speeds exact.
      eval("datablock ItemData(FloatingItem) { gravityMod = 0; drag = 0; maxVelocity = 10; };"
           "datablock ItemData(StickyItem) { sticky = true; drag = 0; };"
           "datablock ItemData(BouncyItem) { elasticity = 0.5; drag = 0; };"
           "datablock ItemData(RestingItem) { drag = 0.5; };"
           "datablock ItemData(ShapedItem) { shapeFile = \"common/shapes/playerTest.dts\"; };");
   }
   // The transform is set before registration, and setting it also takes the item out of its
   // initial rest. A test that needs a resting item has to make one without this helper.
   Item* makeItem(const char* dataBlock, const Point3F& position, bool ghost = false)
   {
      Item* item = ghost ? new GhostItem : new Item;
      item->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
      MatrixF at;
      at.setPosition(position);
      item->setTransform(at);
      // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
      // function that returns one.
      EXPECT_TRUE(item->registerObject());
      return keep(item);
   }
};

TEST_F(ItemTest, AnItemAboveItsSpeedLimitLosesATenthOfTheExcessATick)
{
   Item* item = makeItem("FloatingItem", Point3F(0, 0, 100));
   item->setVelocity(Point3F(20.0f, 0.0f, 0.0f));
   item->simulateTick(nullptr);
   // The excess is 20 - 10 = 10, and a tenth of it is 1.
   EXPECT_FLOAT_EQ(19.0f, item->getVelocity().x);
   EXPECT_NEAR(100.0f, item->getPosition().z, 1e-5f);
   // A tick is 0.032 s. The item moves 19 * 0.032 = 0.608 and not 0.64, so the limit is applied
   // before the move.
   EXPECT_NEAR(19.0f * 0.032f, item->getPosition().x, 1e-4f);
   // Within 5 % of the limit nothing is taken.
   item->setVelocity(Point3F(10.4f, 0.0f, 0.0f));
   item->simulateTick(nullptr);
   // A tenth of the excess of 0.4 would have left 10.36.
   EXPECT_FLOAT_EQ(10.4f, item->getVelocity().x);
}

TEST_F(ItemTest, StickyItemsStickToStaticGroundAndOthersBounce)
{
   eval("$log = \"\"; function StickyItem::onStickyCollision(%db, %obj) { $log = $log @ \"stuck \"; }");
   keep(TestBlock::make(Box3F(-50, -50, -2, 50, 50, 0), true));
   // The ground's top is at z = 0. At 20 units a second the item covers about 0.64 in a tick, so
   // it lands within the first one.
   Item* sticky = makeItem("StickyItem", Point3F(0, 0, 0.2f));
   sticky->setVelocity(Point3F(0.0f, 0.0f, -20.0f));
   sticky->simulateTick(nullptr);
   EXPECT_EQ(Point3F(0, 0, 0), sticky->getVelocity());
   EXPECT_TRUE(sticky->isAtRest());
   // One landing must raise the callback exactly once.
   EXPECT_EQ("stuck ", std::string(Con::getVariable("log")));
   const std::string id = sticky->getIdString();
   EXPECT_EQ("0 0 1", eval("return " + id + ".getLastStickyNormal();"));
   EXPECT_NEAR(0.0f, sticky->getLastStickyPos().z, 1e-4f);
   // A sticky item at rest never wakes by itself.
   for (int i = 0; i < 70; ++i)
      sticky->simulateTick(nullptr);
   EXPECT_TRUE(sticky->isAtRest());

   Item* bouncy = makeItem("BouncyItem", Point3F(5, 0, 0.2f));
   bouncy->setVelocity(Point3F(0.0f, 0.0f, -20.0f));
   bouncy->simulateTick(nullptr);
   // Gravity's tick, then the reflected speed times 1.5 plus 0.002.
   const F32 down = 20.0f + 20.0f * 0.032f;
   // The factor 1.5 is 1 plus the elasticity. The speed on impact is 20.64, and -20.64 + 1.5 *
   // 20.64 = 10.32, to which the 0.002 is added.
   EXPECT_NEAR(down * 0.5f + 0.002f, bouncy->getVelocity().z, 1e-3f);
   EXPECT_FALSE(bouncy->isAtRest());
}

TEST_F(ItemTest, ARestingItemWakesAfterSixtyFourTicksUnlessStatic)
{
   Item* item = makeItem("RestingItem", Point3F(0, 0, 100));
   EXPECT_FALSE(item->isAtRest()); // placed by setTransform
   // At rest as after a landing.
   eval(std::string(item->getIdString()) + ".static = false;");
   // Made by hand and not through makeItem, whose setTransform would end the rest this test counts
   // from.
   Item* resting = new Item;
   resting->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("RestingItem")));
   ASSERT_TRUE(resting->registerObject());
   keep(resting);
   ASSERT_TRUE(resting->isAtRest()); // new items rest
   // 64 ticks leave it at rest; the single tick after the loop, the 65th, wakes it.
   for (int i = 0; i < 64; ++i)
      resting->simulateTick(nullptr);
   EXPECT_TRUE(resting->isAtRest());
   resting->simulateTick(nullptr);
   EXPECT_FALSE(resting->isAtRest());

   // The same datablock as above, so the static flag alone accounts for the different result.
   eval("new Item(StaticItem) { dataBlock = RestingItem; static = true; };");
   auto* fixed = dynamic_cast<Item*>(Sim::findObject("StaticItem"));
   ASSERT_TRUE(fixed);
   keep(fixed);
   for (int i = 0; i < 70; ++i)
      fixed->simulateTick(nullptr);
   EXPECT_TRUE(fixed->isAtRest());
   EXPECT_EQ("1", eval("return StaticItem.isStatic();"));
}

TEST_F(ItemTest, PulsingLightsPulseAndAZeroPeriodShinesConstantly)
{
   eval("datablock ItemData(PulseItem) { lightType = \"PulsingLight\"; lightTime = 1000; };"
        "datablock ItemData(BrokenPulseItem) { lightType = \"PulsingLight\"; lightTime = 0; };"
        "datablock ItemData(DarkItem) { drag = 0.5; };");
   Item* pulse = makeItem("PulseItem", Point3F(0, 0, 50), true);
   // The simulation time doesn't advance between making the item and this call, so start is also
   // the moment the item was added.
   const U32 start = U32(Sim::getCurrentTime());
   // The values fit a sine around 0.575 with a swing of 0.425 and a full period of twice
   // lightTime: 1.0 at 500 ms, a quarter of the way, and 0.15 at 1500 ms, three quarters.
   EXPECT_NEAR(0.575f, pulse->getLightIntensity(start), 1e-4f);
   EXPECT_NEAR(1.0f, pulse->getLightIntensity(start + 500), 1e-4f);
   EXPECT_NEAR(0.15f, pulse->getLightIntensity(start + 1500), 1e-4f);
   Item* broken = makeItem("BrokenPulseItem", Point3F(0, 0, 50), true);
   // With a period of zero there is no phase to compute, so the light stays at full strength at
   // any time.
   EXPECT_FLOAT_EQ(1.0f, broken->getLightIntensity(start + 1234));
   EXPECT_FLOAT_EQ(0.0f, makeItem("DarkItem", Point3F(0, 0, 50), true)->getLightIntensity(start));
}

TEST_F(ItemTest, TheDataBlockAndTheUpdateMatchTheGoldens)
{
   auto* data = new ItemData;
   data->friction = 0.5f;
   data->elasticity = 0.25f;
   data->sticky = true;
   data->gravityMod = 0.5f;
   data->maxVelocity = 20.0f;
   data->lightType = ItemData::PulsingLight;
   data->lightColor = ColorF(1.0f, 0.5f, 0.25f, 1.0f);
   data->lightTime = 1000;
   data->lightRadius = 8.0f;
   ASSERT_TRUE(data->registerObject());
   keep(data);
   U8 bytes[512] = {};
   BitStream out(bytes, sizeof(bytes));
   // The base part is packed alone to learn its length in bits. After the rewind the whole block
   // is packed over it, and only the bits from shapePart on are compared, so the golden covers the
   // item's own fields.
   data->ShapeBaseData::packData(&out);
   const U32 shapePart = U32(out.getCurPos());
   out.setCurPos(0);
   data->packData(&out);
   EXPECT_EQ(playerFixture("itemData.bin"), streamBits(out, bytes, shapePart, U32(out.getCurPos())));
   ItemData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   // Reader and writer must end on the same bit; a field missing on one side would shift whatever
   // follows in a packet.
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   // Friction is sent in 1023 steps and cut down: 0.5 * 1023 = 511.5 becomes 511, which reads back
   // as about 0.4995.
   EXPECT_NEAR(511.0f / 1023.0f, copy.friction, 1e-6f);
   EXPECT_TRUE(copy.sticky);
   EXPECT_FLOAT_EQ(20.0f, copy.maxVelocity);
   EXPECT_EQ(ItemData::PulsingLight, copy.lightType);
   EXPECT_EQ(1000, copy.lightTime);

   eval("new Item(GoldenItem) { dataBlock = RestingItem; rotate2 = true; collideable = true; };");
   auto* item = dynamic_cast<Item*>(Sim::findObject("GoldenItem"));
   ASSERT_TRUE(item);
   keep(item);
   MatrixF at;
   at.setPosition(Point3F(3, 4, 5));
   item->setTransform(at);
   item->setVelocity(Point3F(1, 0, 2));
   NetConnection connection;
   U8 update[512] = {};
   BitStream updateOut(update, sizeof(update));
   // Measured in the same way as the datablock: the base update first, then the full one over it
   // from bit 0.
   item->ShapeBase::packUpdate(&connection, 0xFFFFFFFF, &updateOut);
   const U32 itemShapePart = U32(updateOut.getCurPos());
   updateOut.setCurPos(0);
   item->packUpdate(&connection, 0xFFFFFFFF, &updateOut);
   EXPECT_EQ(playerFixture("itemUpdate.bin"), streamBits(updateOut, update, itemShapePart, U32(updateOut.getCurPos())));

   // The ghost starts at the origin and without the rotation flag, so the values checked below
   // must have come from the update.
   Item* ghost = makeItem("RestingItem", Point3F(0, 0, 0), true);
   BitStream updateIn(update, sizeof(update));
   ghost->unpackUpdate(&connection, &updateIn);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(Point3F(3, 4, 5), ghost->getPosition());
   EXPECT_EQ(Point3F(1, 0, 2), ghost->getVelocity());
   EXPECT_TRUE(ghost->isRotating());
   EXPECT_EQ("0 0 0", eval(std::string("return ") + ghost->getIdString() + ".getLastStickyPos();"));
}

TEST_F(ItemTest, ACollisionObjectThatResolvesToNothingIsAPacketError)
{
   Item* ghost = makeItem("RestingItem", Point3F(1, 2, 3), true);
   Item* server = makeItem("RestingItem", Point3F(0, 0, 0));
   NetConnection connection;
   U8 bytes[256] = {};
   BitStream out(bytes, sizeof(bytes));
   // A base update with an empty mask, followed by the item's part written by hand, since a real
   // item wouldn't send an index without an object.
   server->ShapeBase::packUpdate(&connection, 0, &out);
   out.writeFlag(false); // not a first update
   out.writeFlag(true);  // a collision object
   // Index 7 in ten bits. Nothing was ghosted over this connection, so it resolves to no object.
   out.writeInt(7, 10);
   BitStream in(bytes, sizeof(bytes));
   ghost->unpackUpdate(&connection, &in);
   EXPECT_STREQ("Invalid packet (item collision object 7).", NetConnection::getPacketError());
   EXPECT_EQ(nullptr, ghost->getCollisionObject());
   EXPECT_EQ(Point3F(1, 2, 3), ghost->getPosition());
}

TEST_F(ItemTest, APlayerWalkingOverAnItemRaisesItsCollision)
{
   // The callback logs the class of what was touched, which tells the item apart from the ground.
   eval("$log = \"\"; function PlainPlayer::onCollision(%db, %obj, %col) { $log = $log @ %col.getClassName() @ \" \"; }");
   keep(TestBlock::make(Box3F(-50, -50, -2, 50, 50, 0), true));
   Item* item = makeItem("ShapedItem", Point3F(0, 2, 0));
   // Static, so the item stays where it was put while the player walks towards it along +y.
   eval(std::string(item->getIdString()) + ".static = true;");
   PlayerProbe* player = makePlayer("PlainPlayer", Point3F(0, 0, 0));
   MoveRecord move = neutralMove;
   move.y = 1.0f;
   // At most 30 ticks, just under a second of walking; the loop ends early at the first logged
   // collision.
   for (int i = 0; i < 30 && std::string(Con::getVariable("log")).empty(); ++i)
   {
      player->simulateTick(&move);
      Sim::advanceTime(32);
   }
   // Only the first entry is compared, because one tick may log more than one touch.
   EXPECT_EQ("Item ", std::string(Con::getVariable("log")).substr(0, 5));
   // The thrower is ignored for 15 ticks.
   const std::string id = item->getIdString();
   // The call returns 1 for an object that exists and, below, 0 for an id that finds none.
   EXPECT_EQ("1", eval("return " + id + ".setCollisionTimeout(" + player->getIdString() + ");"));
   EXPECT_EQ(player, item->getCollisionObject());
   EXPECT_EQ("0", eval("return " + id + ".setCollisionTimeout(999999);"));
   for (int i = 0; i < 15; ++i)
      item->simulateTick(nullptr);
   EXPECT_EQ(nullptr, item->getCollisionObject());
}
} // namespace
