// Static shapes with datablocks: the datablock's dynamic type reaches the
// type mask through its low 24 bits, the powered flag is the server's alone,
// the update carries position, powered flag and lighting to a client copy,
// and the always-scoped variant goes to every client.
#include "game/objects/staticShape.h"
#include "../shapeDataRoot.h"

#include "core/bitStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kStatics = std::string(THAUM_FIXTURES) + "/game/statics/";

// A client's copy.
struct GhostShape : StaticShape
{
   GhostShape() { mNetFlags |= IsGhost; }
};

class StaticShapeTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kStatics + "staticPair.dts"});
      Con::evaluate("datablock StaticShapeData(Pillar) { shapeFile = \"common/shapes/staticPair.dts\";"
                    " dynamicType = 0x7F000010; noIndividualDamage = true; };");
   }
   static void TearDownTestSuite() { data.stop(); }
   void TearDown() override { made.clear(); }

   static ShapeDataRoot data;
   PlacedObjects made;
};
ShapeDataRoot StaticShapeTest::data;

TEST_F(StaticShapeTest, TheDataBlocksDynamicTypeAddsItsLow24Bits)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   const U32 type = shape->getType();
   EXPECT_EQ(0x10u, type & 0x10u);        // from the low 24 bits
   EXPECT_EQ(0u, type & 0x7F000000u);     // the high bits stay out
   EXPECT_TRUE(type & StaticShapeObjectType);
   EXPECT_TRUE(type & StaticObjectType);
   // Without a StaticShapeData the shape is not added.
   EXPECT_FALSE(made.place<StaticShape>("StaticShape", ""));
}

TEST_F(StaticShapeTest, ThePoweredFlagIsTheServersAndTravelsWithEveryUpdate)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar; position = \"1 2 3\";");
   ASSERT_TRUE(shape);
   Con::evaluate((std::string(shape->getIdString()) + ".setPoweredState(false);").c_str());
   EXPECT_EQ("0", std::string(Con::evaluate(
                      (std::string("return ") + shape->getIdString() + ".getPoweredState();").c_str())));
   shape->setPowered(true);
   EXPECT_TRUE(shape->isPowered());

   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   shape->packUpdate(nullptr, StaticShape::PositionMask | StaticShape::LightingMask, &out);
   GhostShape ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_EQ(out.getCurPos(), in.getCurPos());
   Point3F position;
   ghost.getTransform().getColumn(3, position);
   EXPECT_EQ(Point3F(1, 2, 3), position);
   // A client never reports power, whatever the server sent.
   EXPECT_FALSE(ghost.isPowered());
   ghost.setPowered(true);
   EXPECT_FALSE(ghost.isPowered());
}

TEST_F(StaticShapeTest, MovingOrEditingMarksWhatMustBeResent)
{
   auto* shape = made.place<StaticShape>("StaticShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   shape->clearMaskBits(0xFFFFFFFF);
   MatrixF moved;
   moved.setPosition(Point3F(5, 0, 0));
   shape->setTransform(moved);
   EXPECT_TRUE(shape->getDirtyMask() & StaticShape::PositionMask);
   shape->clearMaskBits(0xFFFFFFFF);
   shape->afterFieldEdit();
   EXPECT_EQ(0xFFFFFFFFu, shape->getDirtyMask());
}

TEST_F(StaticShapeTest, AnAlwaysScopedShapeIsGhostedEverywhere)
{
   auto* shape = made.place<ScopeAlwaysShape>("ScopeAlwaysShape", "dataBlock = Pillar;");
   ASSERT_TRUE(shape);
   EXPECT_TRUE(shape->getNetFlags() & NetObject::ScopeAlways);
   EXPECT_TRUE(shape->getNetFlags() & NetObject::Ghostable);
   EXPECT_TRUE(shape->getType() & 0x10000000u);
   EXPECT_TRUE(shape->getType() & StaticShapeObjectType);
}

} // namespace
