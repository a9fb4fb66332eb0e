// Camera effects: the shake's decay and wobble, and the list that combines
// the effects in the order they were added and drops the expired ones.
#include "game/fx/cameraFXMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<CameraShake> makeShake(F32 duration, const Point3F& frequency, const Point3F& amplitude)
{
   auto shake = std::make_unique<CameraShake>();
   shake->duration = duration;
   shake->frequency = frequency;
   shake->startAmplitude = amplitude;
   shake->falloff = 10.0f;
   shake->init();
   return shake;
}

void expectMatrixNear(const MatrixF& expected, const MatrixF& actual)
{
   for (U32 i = 0; i < 16; ++i)
      EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "element " << i;
}

TEST(CameraShake, TheAmplitudeFallsAsTheSquareOfOnePlusTheFalloffShare)
{
   struct Case
   {
      F32 elapsed;
      F32 divisor;
   };
   // Duration 1.5 s, falloff 10: k = 1 + 10 x min(t / 1.5, 1).
   for (const Case c : {Case{0.75f, 36.0f}, Case{1.5f, 121.0f}, Case{3.0f, 121.0f}, Case{0.15f, 4.0f}})
   {
      auto shake = makeShake(1.5f, Point3F(10, 10, 10), Point3F(3, 6, 9));
      shake->update(c.elapsed);
      EXPECT_FLOAT_EQ(3.0f / c.divisor, shake->amplitude.x) << c.elapsed;
      EXPECT_FLOAT_EQ(9.0f / c.divisor, shake->amplitude.z) << c.elapsed;
   }
}

// The offset is amplitude x sin(2 pi (phase + elapsed) frequency) per axis,
// and each unit of it turns the view ten degrees about that axis.
TEST(CameraShake, TheTransformIsTheWobbleAndItsTurn)
{
   auto shake = makeShake(2.0f, Point3F(1.0f, 0.0f, 2.0f), Point3F(1, 1, 1));
   shake->update(0.1f);
   const F32 k = 1.0f + 10.0f * 0.05f;
   const F32 amplitude = 1.0f / (k * k);
   const F32 x = amplitude * std::sin(2.0f * 3.14159265f * (0.0f + 0.1f) * 1.0f);
   const F32 z = amplitude * std::sin(2.0f * 3.14159265f * (shake->phase.z + 0.1f) * 2.0f);
   EXPECT_GT(shake->phase.y, 0.0f);
   EXPECT_LT(shake->phase.y, 1.0f);
   EXPECT_EQ(0.0f, shake->phase.x);
   const Point3F offset = shake->transform.getPosition();
   EXPECT_NEAR(x, offset.x, 1e-5f);
   EXPECT_EQ(0.0f, offset.y); // frequency 0: no wobble, no turn
   EXPECT_NEAR(z, offset.z, 1e-5f);
   MatrixF turn(EulerF(x * 0.17453292519943295f, 0.0f, z * 0.17453292519943295f));
   turn.setPosition(offset);
   expectMatrixNear(turn, shake->transform);
}

TEST(CameraFXList, EffectsMultiplyInTheOrderTheyWereAdded)
{
   CameraFXList list;
   auto first = makeShake(5.0f, Point3F(1, 2, 3), Point3F(1, 0.5f, 2));
   auto second = makeShake(5.0f, Point3F(3, 1, 2), Point3F(2, 1, 0.5f));
   CameraShake* a = first.get();
   CameraShake* b = second.get();
   list.addEffect(std::move(first));
   list.addEffect(std::move(second));
   list.update(0.13f);
   MatrixF expected = a->transform;
   expected.mul(b->transform);
   expectMatrixNear(expected, list.getTransform());
   MatrixF reversed = b->transform;
   reversed.mul(a->transform);
   EXPECT_FALSE(reversed == list.getTransform());
}

// An effect of duration 0 is advanced once, counts once and goes in the
// same update; then the combined transform is the identity again.
TEST(CameraFXList, ExpiredEffectsCountOnceAndLeave)
{
   CameraFXList list;
   auto shake = makeShake(0.0f, Point3F(5, 5, 5), Point3F(1, 1, 1));
   CameraShake* raw = shake.get();
   list.addEffect(std::move(shake));
   list.addEffect(std::make_unique<CameraFX>()); // a plain effect: identity for a second
   (void)raw;
   list.update(0.03f);
   EXPECT_EQ(1u, list.size());
   EXPECT_FALSE(list.getTransform() == MatrixF());
   list.update(1.0f);
   EXPECT_EQ(0u, list.size());
   EXPECT_TRUE(list.getTransform() == MatrixF());
   list.update(0.1f);
   EXPECT_TRUE(list.getTransform() == MatrixF());
}

TEST(CameraFXList, ClearingKeepsTheLastTransformUntilTheNextUpdate)
{
   CameraFXList list;
   list.addEffect(makeShake(5.0f, Point3F(1, 1, 1), Point3F(1, 1, 1)));
   list.update(0.2f);
   const MatrixF last = list.getTransform();
   list.clear();
   EXPECT_EQ(0u, list.size());
   EXPECT_TRUE(last == list.getTransform());
   list.update(0.1f);
   EXPECT_TRUE(list.getTransform() == MatrixF());
}
} // namespace
