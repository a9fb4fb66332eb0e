// The player's effect hooks, once installed, reach the camera effect list
// and the particle emitters.
#include "../../consoleTestSupport.h"
#include "game/fx/cameraFXMgr.h"
#include "game/fx/playerEffects.h"
#include "game/gameBase.h"
#include "game/player/player.h"

#include <gtest/gtest.h>

namespace
{

TEST(PlayerEffects, ALandingShakeJoinsTheCameraEffectsAndClears)
{
   startConsoleAndSimulation();
   const PlayerHooks saved = gPlayerHooks;
   installPlayerEffectHooks();
   gCameraFXList.clear();
   MatrixF effects;
   EXPECT_FALSE(gPlayerHooks.cameraEffectsTransform(&effects));
   gPlayerHooks.cameraShake(1.5f, Point3F(10, 10, 10), Point3F(1, 1, 1), 10.0f);
   ASSERT_EQ(1u, gCameraFXList.size());
   const auto* shake = dynamic_cast<const CameraShake*>(gCameraFXList.last());
   ASSERT_TRUE(shake);
   EXPECT_FLOAT_EQ(1.5f, shake->duration);
   EXPECT_EQ(Point3F(1, 1, 1), shake->startAmplitude);
   gPlayerHooks.advanceCameraEffects(0.1f);
   EXPECT_TRUE(gPlayerHooks.cameraEffectsTransform(&effects));
   gPlayerHooks.advanceCameraEffects(2.0f); // past its duration
   EXPECT_EQ(0u, gCameraFXList.size());
   gPlayerHooks.cameraShake(1.0f, Point3F(1, 1, 1), Point3F(1, 1, 1), 1.0f);
   gPlayerHooks.clearCameraEffects();
   EXPECT_EQ(0u, gCameraFXList.size());

   // Only an emitter datablock makes an emitter; points go to emitters only.
   GameBaseData notAnEmitter;
   EXPECT_EQ(nullptr, gPlayerHooks.createEmitter(&notAnEmitter));
   gPlayerHooks.emitPoints(&notAnEmitter, Point3F(), Point3F(1, 0, 0), Point3F(0, 0, 1), Point3F(), 32);
   gPlayerHooks = saved;
   stopConsoleAndSimulation();
}

} // namespace
